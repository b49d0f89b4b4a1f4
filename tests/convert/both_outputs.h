// Converts markup through both output workers in this process, so that the
// sanitizers watch every step, and reads the results back as words.
#pragma once

#include <string>
#include <vector>

#include "support/temp_folder.h"

namespace vexo::test {

// The RTF text of the markup.
std::string RtfOfMarkup(const std::string& markup);
// The PDF file of the markup, written into the folder; empty when the worker
// gave no output.
std::string PdfOfMarkup(const TempFolder& folder, const std::string& markup, const std::string& name = "out.pdf");
// pdftotext's text of a PDF file.
std::string PdfFileText(const std::string& path);
// LibreOffice's conversion of RTF texts, in one run: plain text, or the flat
// document ("fodt", "fodt"), which also holds the text of frames.
std::vector<std::string> RtfReadBackAll(const TempFolder& folder, const std::vector<std::string>& rtfs,
                                        const std::string& format = "txt:Text", const std::string& ending = "txt");
std::string RtfReadBack(const TempFolder& folder, const std::string& rtf);
// The words of a text that match w<digits>x, in their order.
std::vector<std::string> MarkedWords(const std::string& text);

}  // namespace vexo::test
