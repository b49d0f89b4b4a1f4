#pragma once

#include <array>
#include <string>

namespace vexo::pdf {

enum class ColorType : int { kUnset = -1, kRgb = 1, kCmyk = 2 };

// A colour with the texts that content streams need ready made.
class CPdfColor {
 public:
  CPdfColor() = default;

  void SetRGB(float red, float green, float blue);
  void SetCMYK(float cyan, float magenta, float yellow, float black);

  [[nodiscard]] ColorType GetType() const { return type_; }
  [[nodiscard]] const std::array<float, 4>& GetComponents() const { return components_; }
  [[nodiscard]] const std::string& GetValueText() const { return value_text_; }
  [[nodiscard]] const std::string& GetFillText() const { return fill_text_; }
  [[nodiscard]] const std::string& GetStrokeText() const { return stroke_text_; }

 private:
  std::array<float, 4> components_{};
  ColorType type_ = ColorType::kUnset;
  std::string value_text_;
  std::string fill_text_;
  std::string stroke_text_;
};

}  // namespace vexo::pdf
