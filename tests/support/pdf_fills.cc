/*
 * Lists the filled paths of a PDF as coloured boxes, measured from the top of the page. qpdf first
 * unpacks the file into plain text, in which the page heights and then the content streams are
 * found by qpdf's marks. A small interpreter runs each stream: numbers collect as operands, path
 * operators widen a box through the current matrix, and a fill operator records that box with the
 * current colour.
 */
#include "support/pdf_fills.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <regex>
#include <string_view>

#include "support/outside_tool.h"
#include "support/temp_folder.h"

namespace vexo::test {
namespace {

using Matrix = std::array<double, 6>;  // a b c d e f

// Applies m first and n second, with points as row vectors; swapping the arguments changes the
// result.
Matrix Multiply(const Matrix& m, const Matrix& n) {
  return {m[0] * n[0] + m[1] * n[2], m[0] * n[1] + m[1] * n[3],        m[2] * n[0] + m[3] * n[2],
          m[2] * n[1] + m[3] * n[3], m[4] * n[0] + m[5] * n[2] + n[4], m[4] * n[1] + m[5] * n[3] + n[5]};
}

// What q saves and Q brings back. The path box is kept outside it, so neither operator touches a
// path.
struct State {
  Matrix ctm{1, 0, 0, 1, 0, 0};
  std::array<int, 3> fill{0, 0, 0};
};

// Clamps before scaling, so the result stays within 0 to 255; 0.5 becomes 127.5 and rounds to 128.
int Part(double value) { return static_cast<int>(std::lround(std::clamp(value, 0.0, 1.0) * 255)); }

// Reads one page's content: operands go on a stack that each operator takes.
class ContentReader {
 public:
  ContentReader(int page, double height, std::vector<PdfFill>* out) : page_(page), height_(height), out_(out) {}

  void Read(std::string_view content) {
    size_t at = 0;
    while (at < content.size()) {
      const char c = content[at];
      if (std::isspace(static_cast<unsigned char>(c))) {
        ++at;
      } else if (c == '%') {
        while (at < content.size() && content[at] != '\n' && content[at] != '\r') ++at;
      } else if (c == '(') {
        at = SkipString(content, at);
        operands_.clear();
      } else if (c == '<' && at + 1 < content.size() && content[at + 1] == '<') {
        at = content.find(">>", at);
        at = at == std::string_view::npos ? content.size() : at + 2;
      } else if (c == '<') {
        at = content.find('>', at);
        at = at == std::string_view::npos ? content.size() : at + 1;
        operands_.clear();
      } else if (c == '[' || c == ']') {
        // Brackets are passed over and the numbers between them land on the operand stack, where
        // the next operator clears them.
        ++at;
      } else if (c == '/') {
        ++at;
        while (at < content.size() && !IsDelimiter(content[at])) ++at;
      } else {
        const size_t start = at;
        while (at < content.size() && !IsDelimiter(content[at])) ++at;
        // A stray ')' or '>' is a delimiter that no branch above takes; without this step the loop
        // would stand still.
        if (at == start) ++at;
        Token(content.substr(start, at - start));
      }
    }
  }

 private:
  static bool IsDelimiter(char c) {
    return std::isspace(static_cast<unsigned char>(c)) || c == '(' || c == ')' || c == '<' || c == '>' || c == '[' ||
           c == ']' || c == '/' || c == '%';
  }
  // Expects `at` on the opening parenthesis and returns the position behind its partner. Nested
  // pairs are counted and a backslash hides the byte after it, so "(a(b)\))" is one string. An
  // unclosed string runs to the end of the content.
  static size_t SkipString(std::string_view content, size_t at) {
    int depth = 0;
    for (; at < content.size(); ++at) {
      if (content[at] == '\\') {
        ++at;
      } else if (content[at] == '(') {
        ++depth;
      } else if (content[at] == ')' && --depth == 0) {
        return at + 1;
      }
    }
    return at;
  }
  void Token(std::string_view token) {
    char* end = nullptr;
    const std::string text(token);
    const double value = std::strtod(text.c_str(), &end);
    // A token is a number only if strtod uses all of it; anything else is an operator, which ends
    // the life of the operands before it.
    if (end != text.c_str() && *end == '\0') {
      operands_.push_back(value);
      return;
    }
    Operator(text);
    operands_.clear();
  }
  // The matrix in force now is applied at once, so a later cm does not move points already in the
  // box.
  void Point(double x, double y) {
    const Matrix& m = state_.ctm;
    const double px = m[0] * x + m[2] * y + m[4];
    const double py = m[1] * x + m[3] * y + m[5];
    box_[0] = std::min(box_[0], px);
    box_[1] = std::min(box_[1], py);
    box_[2] = std::max(box_[2], px);
    box_[3] = std::max(box_[3], py);
  }
  void ClearPath() {
    // An inside-out box marks an empty path: the first point replaces all four sides, and the fill
    // branch recognises the state by left being greater than right.
    box_ = {std::numeric_limits<double>::max(), std::numeric_limits<double>::max(),
            std::numeric_limits<double>::lowest(), std::numeric_limits<double>::lowest()};
  }
  void Operator(const std::string& op) {
    const auto n = operands_.size();
    // Counts from the top of the stack, so surplus operands below are ignored. With fewer than six
    // the index would wrap; the cm branch checks n first.
    const auto arg = [&](size_t i) { return operands_[n - (6 - i)]; };  // for six operands
    if (op == "q") {
      saved_.push_back(state_);
    } else if (op == "Q") {
      if (!saved_.empty()) {
        state_ = saved_.back();
        saved_.pop_back();
      }
    } else if (op == "cm" && n >= 6) {
      // The new matrix goes in front of the current one: after a scaling by 2, a shift by 10 moves
      // the origin by 20.
      state_.ctm = Multiply({arg(0), arg(1), arg(2), arg(3), arg(4), arg(5)}, state_.ctm);
    } else if (op == "rg" && n >= 3) {
      state_.fill = {Part(operands_[n - 3]), Part(operands_[n - 2]), Part(operands_[n - 1])};
    } else if (op == "g" && n >= 1) {
      state_.fill = {Part(operands_[n - 1]), Part(operands_[n - 1]), Part(operands_[n - 1])};
    } else if (op == "re" && n >= 4) {
      const double x = operands_[n - 4];
      const double y = operands_[n - 3];
      // Two opposite corners are enough for min and max to sort out, also when width or height is
      // negative.
      Point(x, y);
      Point(x + operands_[n - 2], y + operands_[n - 1]);
    } else if ((op == "m" || op == "l") && n >= 2) {
      Point(operands_[n - 2], operands_[n - 1]);
    } else if ((op == "c" && n >= 6) || ((op == "v" || op == "y") && n >= 4)) {
      // Control points count as well, so the box of a curve encloses it but can be larger than the
      // curve.
      for (size_t i = n - (op == "c" ? 6 : 4); i + 1 < n; i += 2) Point(operands_[i], operands_[i + 1]);
    } else if (op == "f" || op == "F" || op == "f*" || op == "B" || op == "B*" || op == "b" || op == "b*") {
      if (box_[0] <= box_[2]) {
        // PDF measures y upwards, the result downwards, so top and bottom trade places: on a page
        // 800 high, a box from y 100 to 150 becomes 650 to 700.
        out_->push_back({page_, state_.fill[0], state_.fill[1], state_.fill[2], box_[0], height_ - box_[3], box_[2],
                         height_ - box_[1]});
      }
      ClearPath();
    } else if (op == "n" || op == "S" || op == "s") {
      // These end a path without filling it; its points must not leak into the next fill's box.
      ClearPath();
    }
  }

  int page_;
  double height_;
  std::vector<PdfFill>* out_;
  std::vector<double> operands_;
  State state_;
  std::vector<State> saved_;
  std::array<double, 4> box_{std::numeric_limits<double>::max(), std::numeric_limits<double>::max(),
                             std::numeric_limits<double>::lowest(), std::numeric_limits<double>::lowest()};
};

}  // namespace

std::vector<PdfFill> PdfFills(const std::string& path) {
  // Through a file: qpdf's warnings would otherwise fall into the content.
  const std::string unpacked = path + ".qdf";
  const ToolResult qdf = RunTool("qpdf", {"--qdf", "--object-streams=disable", path, unpacked});
  // qpdf exits with 3 when it succeeded with warnings. A failed expectation is recorded, but the
  // function still goes on.
  EXPECT_TRUE(qdf.exit_code == 0 || qdf.exit_code == 3) << qdf.output;
  const std::string text = ReadFile(unpacked);
  std::vector<PdfFill> fills;
  // qpdf marks each page object and each of its content streams.
  const std::regex page_mark("%% Page (\\d+)\\n");
  const std::regex media("/MediaBox\\s*\\[\\s*([-\\d.]+)\\s+([-\\d.]+)\\s+([-\\d.]+)\\s+([-\\d.]+)\\s*\\]");
  std::vector<double> heights;
  for (auto it = std::sregex_iterator(text.begin(), text.end(), page_mark); it != std::sregex_iterator(); ++it) {
    std::smatch box;
    // The media box is sought only in the 2000 characters from the page's mark. Its height is the
    // fourth number minus the second; without a match the fallback height stands in, so that
    // `heights` keeps one entry per page.
    const std::string object = text.substr(static_cast<size_t>(it->position()), 2000);
    heights.push_back(std::regex_search(object, box, media) ? std::stod(box[4]) - std::stod(box[2]) : 841.89);
  }
  const std::string contents = "%% Contents for page ";
  for (size_t at = text.find(contents); at != std::string::npos; at = text.find(contents, at + 1)) {
    // The marks count pages from 1 and the results from 0. Text that is no number gives -1 here
    // and is skipped below.
    const int page = std::atoi(text.c_str() + at + contents.size()) - 1;
    const size_t begin = text.find("stream\n", at);
    const size_t end = text.find("\nendstream", begin);
    if (begin == std::string::npos || end == std::string::npos || page < 0) continue;
    const double height = page < static_cast<int>(heights.size()) ? heights[static_cast<size_t>(page)] : 841.89;
    ContentReader reader(page, height, &fills);
    // The 7 is the length of "stream" and its line end, so the reader sees only the bytes between
    // the two keywords.
    reader.Read(std::string_view(text).substr(begin + 7, end - begin - 7));
  }
  return fills;
}

}  // namespace vexo::test
