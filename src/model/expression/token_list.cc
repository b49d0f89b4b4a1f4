/*
 * Cuts token lists into pieces and identifiers into their two parts. Splitting and replacing walk
 * the text once and ask a NestingState about each character, so both agree on which separators
 * count. The identifier functions look only for the first dot and pay no heed to quotes or
 * brackets.
 */
#include "model/expression/token_list.h"

namespace vexo {
namespace {

constexpr std::string_view kTokenSpace = " \t\r\n";

// Tracks whether a position lies inside quotes or brackets.
class NestingState {
 public:
  // Returns whether `c` stands at the outermost level (after taking it in).
  bool Take(char c) {
    if (c == '\'') {
      in_quotes_ = !in_quotes_;
      return false;
    }
    // Tested before the brackets, so a bracket inside quotes changes no depth: after 'a[b' it is
    // still 0.
    if (in_quotes_) return false;
    if (c == '[') {
      ++depth_;
      return false;
    }
    if (c == ']') {
      // A stray "]" at depth 0 is ignored; a negative depth would hide the separators after it.
      if (depth_ > 0) --depth_;
      return false;
    }
    return depth_ == 0;
  }

 private:
  bool in_quotes_ = false;
  int depth_ = 0;
};

}  // namespace

std::string_view TrimTokenSpace(std::string_view text) {
  const size_t begin = text.find_first_not_of(kTokenSpace);
  if (begin == std::string_view::npos) return {};
  const size_t end = text.find_last_not_of(kTokenSpace);
  return text.substr(begin, end - begin + 1);
}

std::vector<CStringEx> SplitTokenList(std::string_view text, char separator) {
  std::vector<CStringEx> pieces;
  NestingState state;
  size_t start = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    // Take stands first in the test because it must see each character to keep its state. Split at
    // a comma, "a,f[b,c]" gives "a" and "f[b,c]".
    if (state.Take(text[i]) && text[i] == separator) {
      pieces.emplace_back(TrimTokenSpace(text.substr(start, i - start)));
      start = i + 1;
    }
  }
  if (start < text.size()) pieces.emplace_back(TrimTokenSpace(text.substr(start)));
  return pieces;
}

CStringEx ReplaceOutsideQuotes(std::string_view text, char from, char to) {
  CStringEx out(text);
  NestingState state;
  for (char& c : out) {
    if (state.Take(c) && c == from) c = to;
  }
  return out;
}

CStringEx GetModulePart(std::string_view identifier) {
  const size_t dot = identifier.find('.');
  return dot == std::string_view::npos ? CStringEx() : CStringEx(identifier.substr(0, dot));
}

CStringEx GetMemberPart(std::string_view identifier) {
  const size_t dot = identifier.find('.');
  return CStringEx(dot == std::string_view::npos ? identifier : identifier.substr(dot + 1));
}

}  // namespace vexo
