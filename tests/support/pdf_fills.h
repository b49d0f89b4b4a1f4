#pragma once

#include <string>
#include <vector>

namespace vexo::test {

// A shape that a PDF page fills, as qpdf gives the page's content: its fill
// colour in 8-bit parts and the box of its path.
struct PdfFill {
  int page;  // from 0
  int red, green, blue;
  double x_min, y_min, x_max, y_max;  // points from the page's top-left corner, as pdftotext measures
};

// Every filled path of every page, in the order drawn. Paths are read
// through the transforms of the page's graphics states; text, pictures and
// paths that are only stroked or clipped are skipped.
[[nodiscard]] std::vector<PdfFill> PdfFills(const std::string& path);

}  // namespace vexo::test
