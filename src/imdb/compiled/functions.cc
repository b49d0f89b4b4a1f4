// Scalar function steps. The first argument is always a column of the
// current row; further arguments are integer or text values.

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "imdb/compiled/handlers.h"
#include "imdb/compiled/operand.h"
#include "imdb/storage/date_time.h"
#include "imdb/storage/instance.h"

namespace vexo::imdb::compiled {

namespace {

// The text of the column operand, or false when it is NULL (or no text).
bool ColumnText(const CImdbEngine& e, const ImdbToken* column, std::string_view* text) {
  if (!IsColumnRef(column)) return false;
  const ImdbColumnAt at = ColumnAt(e, column);
  if (at.IsNull() || at.storageClass != kClassText) return false;
  uint32_t length = 0;
  const char* bytes = at.Text(&length);
  *text = {bytes, length};
  return true;
}

std::string_view ValueText(const ImdbToken* value) {
  if (!IsTextValue(value) || !value->text) return {};
  return {value->text, static_cast<size_t>(value->length)};
}

int PushText(CImdbEngine& e, ImdbToken* slot, std::string_view text) {
  if (!e.SetSlotText(slot, text.data(), static_cast<uint32_t>(text.size()))) return 0;
  e.Push(slot);
  return 1;
}

int PushNull(CImdbEngine& e, ImdbToken* slot, int32_t type) {
  e.SetSlotNull(slot, type);
  e.Push(slot);
  return 1;
}

int PushInteger(CImdbEngine& e, ImdbToken* slot, int64_t value) {
  e.ReleaseSlotText(slot);
  SetInteger(slot, value);
  e.Push(slot);
  return 1;
}

// A step over one text argument, the column.
template <class Apply>
int TextStep(Apply apply) {
  CImdbEngine& e = *ImdbCurrentEngine();
  const ImdbToken* column = e.Pop();
  ImdbToken* slot = e.TakeSlot();
  if (!slot) return 0;
  std::string_view text;
  if (!ColumnText(e, column, &text)) return PushNull(e, slot, kValueText);
  return apply(e, slot, text);
}

// A step over the column and one text argument.
template <class Apply>
int SearchStep(Apply apply) {
  CImdbEngine& e = *ImdbCurrentEngine();
  const ImdbToken* needle = e.Pop();
  const ImdbToken* column = e.Pop();
  ImdbToken* slot = e.TakeSlot();
  if (!slot) return 0;
  std::string_view text;
  if (!ColumnText(e, column, &text) || IsNullValue(needle)) return PushNull(e, slot, kValueText);
  return apply(e, slot, text, ValueText(needle));
}

std::string CaseCopy(std::string_view text, bool upper) {
  std::string out(text);
  for (char& c : out) {
    if (upper && c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (!upper && c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

}  // namespace

int ImdbOpLtrim() {
  return TextStep([](CImdbEngine& e, ImdbToken* slot, std::string_view text) {
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    return PushText(e, slot, text);
  });
}

int ImdbOpRtrim() {
  return TextStep([](CImdbEngine& e, ImdbToken* slot, std::string_view text) {
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    return PushText(e, slot, text);
  });
}

int ImdbOpUpper() {
  return TextStep([](CImdbEngine& e, ImdbToken* slot, std::string_view text) {
    const std::string out = CaseCopy(text, true);
    return PushText(e, slot, out);
  });
}

int ImdbOpLower() {
  return TextStep([](CImdbEngine& e, ImdbToken* slot, std::string_view text) {
    const std::string out = CaseCopy(text, false);
    return PushText(e, slot, out);
  });
}

int ImdbOpToDate() {
  return TextStep([](CImdbEngine& e, ImdbToken* slot, std::string_view text) {
    CImdbDateTime dates;
    uint32_t code = 0;
    const int64_t when =
        dates.ParseDateTime(text.data(), static_cast<uint32_t>(text.size()), e.instance->dateOrder, &code);
    if (code) return PushNull(e, slot, kValueInteger);
    return PushInteger(e, slot, when);
  });
}

int ImdbOpNchar() {
  return TextStep([](CImdbEngine& e, ImdbToken* slot, std::string_view text) {
    return PushInteger(e, slot, static_cast<int64_t>(text.size()));
  });
}

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The decimal number at the start of a text: blanks, an optional sign,
// digits with '.' as the decimal point and an optional exponent. Reading
// stops at the first character that does not fit, so hexadecimal, "inf" and
// "nan" are no numbers; a text without one gives 0.0. A value beyond the
// doubles' range is infinite, one below it 0.0, both with their sign.
double LeadingDecimal(std::string_view text) {
  size_t at = 0;
  while (at < text.size() && std::strchr(" \t\n\v\f\r", text[at]) && text[at] != 0) ++at;
  bool negative = false;
  if (at < text.size() && (text[at] == '+' || text[at] == '-')) negative = text[at++] == '-';
  const size_t start = at;
  size_t leadingZeros = 0, integerDigits = 0;
  bool significant = false;
  for (; at < text.size() && IsDigit(text[at]); ++at) {
    significant = significant || text[at] != '0';
    significant ? ++integerDigits : ++leadingZeros;
  }
  size_t fractionDigits = 0, fractionZeros = 0;  // zeros after the point before any other digit
  if (at < text.size() && text[at] == '.') {
    size_t after = at + 1;
    while (after < text.size() && IsDigit(text[after])) ++after;
    fractionDigits = after - at - 1;
    if (integerDigits == 0)
      while (fractionZeros < fractionDigits && text[at + 1 + fractionZeros] == '0') ++fractionZeros;
    if (integerDigits + leadingZeros + fractionDigits > 0) at = after;
  }
  if (integerDigits + leadingZeros + fractionDigits == 0) return 0.0;
  int64_t exponent = 0;
  if (at < text.size() && (text[at] == 'e' || text[at] == 'E')) {
    size_t after = at + 1;
    const bool minus = after < text.size() && text[after] == '-';
    if (after < text.size() && (text[after] == '+' || text[after] == '-')) ++after;
    if (after < text.size() && IsDigit(text[after])) {
      for (; after < text.size() && IsDigit(text[after]); ++after)
        exponent = std::min<int64_t>(exponent * 10 + (text[after] - '0'), 1'000'000'000);
      if (minus) exponent = -exponent;
      at = after;
    }
  }
  double value = 0.0;
  const auto [end, ec] = std::from_chars(text.data() + start, text.data() + at, value, std::chars_format::general);
  if (ec == std::errc::result_out_of_range) {
    // The decimal exponent of the first significant digit tells which end.
    const int64_t magnitude = static_cast<int64_t>(integerDigits) - static_cast<int64_t>(fractionZeros) + exponent;
    value = magnitude > 0 ? HUGE_VAL : 0.0;
  } else if (ec != std::errc{} || end != text.data() + at) {
    value = 0.0;
  }
  return negative ? -value : value;
}

}  // namespace

int ImdbOpToNumber() {
  return TextStep([](CImdbEngine& e, ImdbToken* slot, std::string_view text) {
    const double value = LeadingDecimal(text);
    e.ReleaseSlotText(slot);
    SetReal(slot, value);
    e.Push(slot);
    return 1;
  });
}

namespace {

int LeftOrRight(bool left) {
  CImdbEngine& e = *ImdbCurrentEngine();
  const ImdbToken* count = e.Pop();
  const ImdbToken* column = e.Pop();
  ImdbToken* slot = e.TakeSlot();
  if (!slot) return 0;
  std::string_view text;
  if (!ColumnText(e, column, &text) || IsNullValue(count) || count->integer < 1) return PushNull(e, slot, kValueText);
  const size_t take = std::min<uint64_t>(static_cast<uint64_t>(count->integer), text.size());
  return PushText(e, slot, left ? text.substr(0, take) : text.substr(text.size() - take));
}

}  // namespace

int ImdbOpLeft() { return LeftOrRight(true); }
int ImdbOpRight() { return LeftOrRight(false); }

int ImdbOpMid() {
  CImdbEngine& e = *ImdbCurrentEngine();
  const ImdbToken* count = e.Pop();
  const ImdbToken* start = e.Pop();
  const ImdbToken* column = e.Pop();
  ImdbToken* slot = e.TakeSlot();
  if (!slot) return 0;
  std::string_view text;
  if (!ColumnText(e, column, &text) || IsNullValue(count) || IsNullValue(start) || count->integer < 1 ||
      start->integer < 1)
    return PushNull(e, slot, kValueText);
  const auto length = static_cast<int64_t>(text.size());
  const int64_t p = start->integer - 1;
  int64_t n = count->integer;
  if (p > length) return PushNull(e, slot, kValueText);
  if (n > length - p) n = length - p;
  if (n <= 0) return PushNull(e, slot, kValueText);
  return PushText(e, slot, text.substr(static_cast<size_t>(p), static_cast<size_t>(n)));
}

int ImdbOpRegexp() {
  return SearchStep([](CImdbEngine& e, ImdbToken* slot, std::string_view text, std::string_view needle) {
    if (text.find(needle) == std::string_view::npos) return PushNull(e, slot, kValueText);
    return PushText(e, slot, needle);
  });
}

int ImdbOpSubstring() {
  return SearchStep([](CImdbEngine& e, ImdbToken* slot, std::string_view text, std::string_view needle) {
    const size_t at = text.find(needle);
    if (at == std::string_view::npos) return PushNull(e, slot, kValueText);
    return PushText(e, slot, text.substr(at));
  });
}

namespace {

int IndexStep() {
  CImdbEngine& e = *ImdbCurrentEngine();
  const ImdbToken* needle = e.Pop();
  const ImdbToken* column = e.Pop();
  ImdbToken* slot = e.TakeSlot();
  if (!slot) return 0;
  std::string_view text;
  if (!ColumnText(e, column, &text)) return PushNull(e, slot, kValueInteger);
  if (IsNullValue(needle)) return PushInteger(e, slot, 0);
  const size_t at = text.find(ValueText(needle));
  return PushInteger(e, slot, at == std::string_view::npos ? 0 : static_cast<int64_t>(at) + 1);
}

}  // namespace

int ImdbOpCharindex() { return IndexStep(); }
int ImdbOpRegindex() { return IndexStep(); }

}  // namespace vexo::imdb::compiled
