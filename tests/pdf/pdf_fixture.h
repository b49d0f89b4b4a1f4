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

// Words with their boxes in points, as pdftotext -bbox reads them: y from the top of the page.
struct WordBox {
  std::string word;
  int page;
  double x_min, y_min, x_max, y_max;
};
std::vector<WordBox> WordBoxes(const std::string& path);
const WordBox* Find(const std::vector<WordBox>& words, const std::string& text);

// pdftotext measures from the top of the media box, which the file gives in whole points: an A4 page of
// 16837 twips (841.85 points) is 842 points high, so the layout's top edge lies this far below the box's.
constexpr double kMediaBoxTopGap = 842 - 16837 / 20.0;

// A black picture of 30 x 20 pixels, 600 x 400 twips at 72 dots per inch; returns its path.
std::string WriteBlackPng(const std::string& path);
// A grey picture of that many pixels, in colour type `color_type` of PNG
// (0 grey, 2 RGB, 6 RGBA), without a resolution; returns its path.
std::string WritePng(const std::string& path, int width, int height, int color_type = 0);

// qpdf's verdict: empty when the file is sound and draws no warning.
std::string QpdfProblems(const std::string& path, const std::string& password = {});
// The text that pdftotext reads from the file, in reading order.
std::string PdfToText(const std::string& path);

// A file of the given object bodies, numbered from 1, with its table; the
// first object is the catalog.
std::string BuildPdf(const std::vector<std::string>& objects);
// The same with the trailer dictionary's entries as given.
std::string BuildPdfWithTrailer(const std::vector<std::string>& objects, const std::string& trailer);
// A stream object's value with the data uncompressed.
std::string Stream(const std::string& data);

}  // namespace vexo::pdf::test
