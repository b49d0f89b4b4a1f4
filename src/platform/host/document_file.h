#pragma once

#include <memory>
#include <string>

#include "platform/host/document.h"

namespace vexo::host {

// The document file: one XML format for saving, opening and dumping. Text is
// written as UTF-8; paragraph ends as "&#13;" and the markers that XML cannot
// carry as empty <u c="HEX"/> elements.
[[nodiscard]] std::string WriteDocumentXml(const CHostDocument& document);
// Writes through a neighbour file; false when that failed.
bool SaveDocument(CHostDocument& document, const std::string& path);
// The document read from a file, or null with the reason.
[[nodiscard]] std::unique_ptr<CHostDocument> OpenDocument(const std::string& path, std::string& error);
[[nodiscard]] std::unique_ptr<CHostDocument> ReadDocumentXml(const std::string& xml, const std::string& name,
                                                             std::string& error);

}  // namespace vexo::host
