/*
 * Turns a stored colour into the operands and the fill or stroke operators of a PDF content
 * stream, and gives an empty text for an unset colour.
 */
#include "pdf/document/pdf_color.h"

#include "pdf/writer/pdf_format.h"

namespace vexo::pdf {

void CPdfColor::SetRGB(float red, float green, float blue) {
  type_ = ColorType::kRgb;
  // The fourth component is zeroed because equality compares all four: a value left from an
  // earlier CMYK colour would make two equal RGB colours differ.
  components_ = {red, green, blue, 0};
}

void CPdfColor::SetCMYK(float cyan, float magenta, float yellow, float black) {
  type_ = ColorType::kCmyk;
  components_ = {cyan, magenta, yellow, black};
}

std::string CPdfColor::GetValueText() const {
  const auto& c = components_;
  switch (type_) {
    case ColorType::kRgb:
      return PdfFormat("%.5f %.5f %.5f", c[0], c[1], c[2]);
    case ColorType::kCmyk:
      return PdfFormat("%.5f %.5f %.5f %.5f", c[0], c[1], c[2], c[3]);
    case ColorType::kUnset:
      break;
  }
  return std::string();
}

std::string CPdfColor::GetFillText() const {
  if (type_ == ColorType::kUnset) return std::string();
  return GetValueText() + (type_ == ColorType::kRgb ? " rg " : " k ");
}

std::string CPdfColor::GetStrokeText() const {
  if (type_ == ColorType::kUnset) return std::string();
  return GetValueText() + (type_ == ColorType::kRgb ? " RG " : " K ");
}

}  // namespace vexo::pdf
