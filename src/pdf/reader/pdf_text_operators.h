#pragma once

#include <array>
#include <exception>
#include <string>
#include <vector>

namespace vexo::pdf {

class CPdfFile;

// A matrix a b c d e f of the PDF imaging model.
using PdfTextMatrix = std::array<float, 6>;
inline constexpr PdfTextMatrix kIdentityMatrix{1, 0, 0, 1, 0, 0};
// The product A x B of the two matrices ("A then B").
[[nodiscard]] PdfTextMatrix MultiplyMatrices(const PdfTextMatrix& a, const PdfTextMatrix& b);

// A text-showing operator's result: where and what it showed.
struct CPdfTextObject {
  const CPdfFile* file = nullptr;
  PdfTextMatrix matrix = kIdentityMatrix;
  std::string raw_text;  // the operand, with its delimiters
  std::u16string text;
  std::string font_name;
  std::string base_font_name;
  float font_size = 0;
  float word_spacing = 0;
  float char_spacing = 0;
  float scaling = 100;
  int page_index = 0;
  float width = 0;
};

// Orders text objects from the top of the page down, then from the left.
struct TextPositionOrder {
  bool operator()(const PdfTextMatrix& a, const PdfTextMatrix& b) const {
    return a[5] != b[5] ? a[5] > b[5] : a[4] < b[4];
  }
};

// The text state of content-stream interpretation.
struct PdfTextState {
  PdfTextMatrix text_matrix = kIdentityMatrix;
  PdfTextMatrix line_matrix = kIdentityMatrix;
  PdfTextMatrix base_matrix = kIdentityMatrix;
  float leading = 0;
  float word_spacing = 0;
  float char_spacing = 0;
  float scaling = 100;
  std::string font_name;
  float font_size = 0;
  int page_index = 0;
  struct Saved {
    float leading, word_spacing, char_spacing, scaling;
  };
  std::vector<Saved> saved;
};

// A rejected operand; the message is a constant text.
class PdfOperatorError : public std::exception {
 public:
  explicit PdfOperatorError(const char* message) : message_(message) {}
  [[nodiscard]] const char* what() const noexcept override { return message_; }

 private:
  const char* message_;
};

// A handler of a content-stream operator: the file and the operands in front
// of the operator; it throws PdfOperatorError on bad operands.
using PdfOperatorHandler = void (*)(CPdfFile& file, const std::vector<std::string>& operands);

}  // namespace vexo::pdf
