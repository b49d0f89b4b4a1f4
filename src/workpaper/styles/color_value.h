#pragma once

#include <cstdint>

namespace vexo {

enum class ColorSpace : int32_t { kNone = 0, kCmyk = 1, kRgb = 2 };

// A colour as the markup gives it: RGB uses the first three components,
// CMYK all four, each on the scale 0 to 255.
class CColorValue {
 public:
  CColorValue() = default;
  // Space RGB from a packed value (red in the low byte); -1 gives no colour.
  explicit CColorValue(int32_t packed_rgb);
  CColorValue(ColorSpace space, double c0, double c1, double c2, double c3)
      : space(space), components{c0, c1, c2, c3} {}

  // Packed 24-bit RGB, red in the low byte; -1 for a space without conversion.
  [[nodiscard]] int32_t ToRGB() const;

  ColorSpace space = ColorSpace::kNone;
  double components[4] = {-1.0, -1.0, -1.0, -1.0};
};

[[nodiscard]] int32_t ConvertCMYKToRGB(double c, double m, double y, double k);

}  // namespace vexo
