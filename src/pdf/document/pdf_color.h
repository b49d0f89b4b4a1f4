#pragma once

#include <array>
#include <string>

namespace vexo::pdf {

enum class ColorType : int { kUnset = -1, kRgb = 1, kCmyk = 2 };

// A colour, and the texts that content streams need for it. Only the
// components are kept: every text and every cell holds colours, so the texts
// are made when they are written.
class CPdfColor {
 public:
  CPdfColor() = default;
  void SetRGB(float red, float green, float blue);
  void SetCMYK(float cyan, float magenta, float yellow, float black);
  [[nodiscard]] ColorType GetType() const { return type_; }
  [[nodiscard]] const std::array<float, 4>& GetComponents() const { return components_; }
  // "r g b" or "c m y k", empty for no colour.
  [[nodiscard]] std::string GetValueText() const;
  // The fill ("rg" or "k") and stroke ("RG" or "K") operators, each followed by a blank.
  [[nodiscard]] std::string GetFillText() const;
  [[nodiscard]] std::string GetStrokeText() const;
  friend bool operator==(const CPdfColor& a, const CPdfColor& b) {
    return a.type_ == b.type_ && (a.type_ == ColorType::kUnset || a.components_ == b.components_);
  }

 private:
  std::array<float, 4> components_{};
  ColorType type_ = ColorType::kUnset;
};

}  // namespace vexo::pdf
