#include "pdf/document/pdf_color.h"

#include "pdf/writer/pdf_format.h"

namespace vexo::pdf {

void CPdfColor::SetRGB(float red, float green, float blue) {
  type_ = ColorType::kRgb;
  components_[0] = red, components_[1] = green, components_[2] = blue;
  value_text_ = PdfFormat("%.5f %.5f %.5f", red, green, blue);
  fill_text_ = value_text_ + " rg ";
  stroke_text_ = value_text_ + " RG ";
}

void CPdfColor::SetCMYK(float cyan, float magenta, float yellow, float black) {
  type_ = ColorType::kCmyk;
  components_ = {cyan, magenta, yellow, black};
  value_text_ = PdfFormat("%.5f %.5f %.5f %.5f", cyan, magenta, yellow, black);
  fill_text_ = value_text_ + " k ";
  stroke_text_ = value_text_ + " K ";
}

}  // namespace vexo::pdf
