#pragma once

#include <string>
#include <vector>

#include "pdf/document/pdf_document.h"
#include "pdf/document/pdf_text.h"
#include "support/outside_tool.h"
#include "support/temp_folder.h"

namespace vexo::pdf::test {

// A document of the registry's kind: one A4 page, compression on.
struct PdfFixture {
  PdfFixture();
  CPdfDocumentRegistry registry;
  CPdfDocument* document = nullptr;
  vexo::test::TempFolder folder;

  // Saves the document and writes the file; returns its path.
  std::string Save(const std::string& name = "out.pdf");
  // Writes text lines at (x, y) points of page `page` in the current font.
  void WriteLine(const std::string& text, float x, float y, float size = 12);
  void WriteLine(const std::u16string& text, float x, float y, float size = 12);
  void WriteText(const PdfText& text, float x, float y, float size);
};

// qpdf's verdict: empty when the file is sound and draws no warning.
std::string QpdfProblems(const std::string& path);
// The text that pdftotext reads from the file, in reading order.
std::string PdfToText(const std::string& path);

// A file of the given object bodies, numbered from 1, with its table; the
// first object is the catalog.
std::string BuildPdf(const std::vector<std::string>& objects);
// A stream object's value with the data uncompressed.
std::string Stream(const std::string& data);

}  // namespace vexo::pdf::test
