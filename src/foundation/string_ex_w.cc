#include "foundation/string_ex_w.h"

#include "foundation/utf8.h"
#include "platform/os/code_page.h"

namespace vexo {

namespace {

bool IsBlank(char16_t c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n'; }

uint32_t GuessCodePage(std::string_view narrow) {
  const std::string text(narrow);
  return static_cast<uint32_t>(IsUtf8Text(text.c_str(), static_cast<int>(text.size())) ? CodePage::kUtf8
                                                                                       : CodePage::kAnsi);
}

}  // namespace

CStringExW::CStringExW(std::string_view narrow) { FromMultiByte(narrow, GuessCodePage(narrow)); }

CStringExW& CStringExW::operator=(std::string_view narrow) {
  FromMultiByte(narrow, GuessCodePage(narrow));
  return *this;
}

CStringExW& CStringExW::operator=(const char16_t* units) {
  if (units == nullptr) {
    clear();
  } else {
    assign(units);
  }
  return *this;
}

void CStringExW::FromMultiByte(std::string_view narrow, uint32_t code_page) {
  assign(MultiByteToWide(narrow, code_page));
}

void CStringExW::Trim() {
  TrimRight();
  TrimLeft();
}

void CStringExW::TrimLeft() {
  size_t start = 0;
  while (start < size() && IsBlank((*this)[start])) ++start;
  erase(0, start);
}

void CStringExW::TrimRight() {
  size_t end = size();
  while (end > 0 && IsBlank((*this)[end - 1])) --end;
  erase(end);
}

}  // namespace vexo
