#include "workpaper/styles/color_value.h"

#include <algorithm>

namespace vexo {

namespace {

int32_t Pack(int32_t red, int32_t green, int32_t blue) {
  return (red & 0xFF) | ((green & 0xFF) << 8) | ((blue & 0xFF) << 16);
}

// Truncated toward zero as a cast does; a value beyond 32 bits is held at
// their ends, and none is 0, so that any component packs soundly.
int32_t Whole(double value) {
  if (value != value) return 0;
  return static_cast<int32_t>(std::clamp(value, -2147483648.0, 2147483647.0));
}

int32_t CmykChannel(double x, double k_share) {
  return Whole((1.0 - (x / 255.0 * (1.0 - k_share) + k_share)) * 255.0 + 0.5);
}

}  // namespace

CColorValue::CColorValue(int32_t packed_rgb) {
  if (packed_rgb == -1) return;
  space = ColorSpace::kRgb;
  components[0] = packed_rgb & 0xFF;
  components[1] = (packed_rgb >> 8) & 0xFF;
  components[2] = (packed_rgb >> 16) & 0xFF;
}

int32_t CColorValue::ToRGB() const {
  switch (space) {
    case ColorSpace::kRgb:
      return Pack(Whole(components[0]), Whole(components[1]), Whole(components[2]));
    case ColorSpace::kCmyk:
      return ConvertCMYKToRGB(components[0], components[1], components[2], components[3]);
    default:
      return -1;
  }
}

int32_t ConvertCMYKToRGB(double c, double m, double y, double k) {
  const double k_share = k / 255.0;
  return Pack(CmykChannel(c, k_share), CmykChannel(m, k_share), CmykChannel(y, k_share));
}

}  // namespace vexo
