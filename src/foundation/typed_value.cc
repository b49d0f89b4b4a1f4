/*
 * Keeps a value in two forms, a typed number, date, boolean or character and its text, and
 * converts between them. A setter stores the value and marks the text as pending; the first
 * request for the text writes it and keeps it for later calls. The text of doubles and dates
 * follows regional settings, so copying and moving must see to it that a pending text is still
 * written with the settings of the value it came from. The file form written by GetTextAndType and
 * read by SetFromTypedText is fixed and does not depend on those settings.
 */
#include "foundation/typed_value.h"

#include <memory>
#include <string>

#include "foundation/date_pattern_format.h"
#include "foundation/number_format.h"
#include "foundation/number_text.h"

namespace vexo {
namespace {

// Six decimals, as stored files and the engines expect them.
constexpr int kPlainDecimals = 6;

// The types whose pending text depends on regional settings. Copies and moves of other types need
// not carry any settings along.
bool IsRegionalType(AdoType type) { return type == AdoType::kDouble || type == AdoType::kDate; }

// "%f", the decimal symbol for the point, and the grouping symbol before
// every third digit left of the decimal symbol.
CStringEx RegionalNumberText(double number, const CRegionalSettingsRecord& settings) {
  // With a decimal symbol "," and a grouping symbol ".", 1234567.25 goes from "1234567.250000" to
  // "1234567,250000" and ends as "1.234.567,250000".
  CStringEx text = FixedText(number, kPlainDecimals);
  const size_t point = text.find('.');
  if (point != std::string::npos) text.replace(point, 1, settings.decimal_symbol);
  const size_t decimal_at = text.find(settings.decimal_symbol);
  if (decimal_at == std::string::npos || settings.digit_grouping_symbol.empty()) return text;
  // The first position that may not get a symbol in front of it. For "-123,000000" it is 1, so the
  // grouping stops before it would write "-.123".
  const auto start = static_cast<int64_t>(text[0] == '-' ? 1 : 0);
  // Going from right to left keeps the positions still to come valid, since each insertion moves
  // only what lies to its right. The position is signed because the last step may take it below
  // zero: 4, 1, -2 for seven digits.
  for (auto pos = static_cast<int64_t>(decimal_at) - 3; pos > start; pos -= 3) {
    text.insert(static_cast<size_t>(pos), settings.digit_grouping_symbol);
  }
  return text;
}

// The grouping symbols dropped, the decimal symbol read as the point.
double ReadRegionalNumber(std::string_view text, const CRegionalSettingsRecord& settings) {
  CStringEx plain(text);
  // Grouping symbols must go first. If "," became "." before that, a grouping symbol "." would
  // remove the decimal point as well: "1.234,5" has to pass through "1234,5" to become 1234.5.
  plain.Replace(settings.digit_grouping_symbol, "");
  plain.Replace(settings.decimal_symbol, ".");
  return ReadLeadingDouble(plain);
}

bool ContainsTrue(std::string_view text) {
  constexpr std::string_view kTrue = "true";
  // The end of the window is compared, rather than a length subtracted, because the sizes are
  // unsigned and a text shorter than four characters would wrap around.
  for (size_t pos = 0; pos + kTrue.size() <= text.size(); ++pos) {
    if (EqualsNoCase(text.substr(pos, kTrue.size()), kTrue)) return true;
  }
  return false;
}

CStringEx IntegerText(int64_t value) { return CStringEx(DecimalText(value)); }

}  // namespace

// The category decides how FormatWithPattern treats a value. Decimal and numeric codes count as
// integers, while currency counts as a floating-point type; codes not listed give kOther.
ValueCategory GetValueTypeCategory(AdoType type) {
  switch (type) {
    case AdoType::kEmpty:
      return ValueCategory::kEmpty;
    case AdoType::kBSTR:
    case AdoType::kBinary:
    case AdoType::kVarBinary:
    case AdoType::kLongVarBinary:
      return ValueCategory::kBytes;
    case AdoType::kSmallInt:
    case AdoType::kInteger:
    case AdoType::kSingle:
    case AdoType::kBoolean:
    case AdoType::kDecimal:
    case AdoType::kTinyInt:
    case AdoType::kUnsignedTinyInt:
    case AdoType::kUnsignedSmallInt:
    case AdoType::kUnsignedInt:
    case AdoType::kBigInt:
    case AdoType::kUnsignedBigInt:
    case AdoType::kNumeric:
    case AdoType::kVarNumeric:
      return ValueCategory::kInteger;
    case AdoType::kDouble:
    case AdoType::kCurrency:
      return ValueCategory::kFloat;
    case AdoType::kDate:
    case AdoType::kFileTime:
    case AdoType::kDBDate:
    case AdoType::kDBTime:
    case AdoType::kDBTimeStamp:
      return ValueCategory::kDateTime;
    case AdoType::kChar:
    case AdoType::kWChar:
    case AdoType::kVarChar:
    case AdoType::kLongVarChar:
    case AdoType::kVarWChar:
    case AdoType::kLongVarWChar:
      return ValueCategory::kText;
    default:
      return ValueCategory::kOther;
  }
}

// GetValueTypeCategory maps each type returned here back to the category it was chosen for. The
// reverse does not hold: kSmallInt has the category kInteger, which gives kBigInt.
AdoType GetTypeOfCategory(ValueCategory category) {
  switch (category) {
    case ValueCategory::kOther:
      return AdoType::kError;
    case ValueCategory::kBytes:
      return AdoType::kLongVarBinary;
    case ValueCategory::kInteger:
      return AdoType::kBigInt;
    case ValueCategory::kFloat:
      return AdoType::kDouble;
    case ValueCategory::kDateTime:
      return AdoType::kDate;
    case ValueCategory::kText:
      return AdoType::kVarChar;
    default:
      return AdoType::kEmpty;
  }
}

// Fixed, variable and long texts stay apart; only the width changes. Any other type, narrow ones
// included, comes back as it is.
AdoType ToNarrowStringType(AdoType type) {
  switch (type) {
    case AdoType::kWChar:
      return AdoType::kChar;
    case AdoType::kVarWChar:
      return AdoType::kVarChar;
    case AdoType::kLongVarWChar:
      return AdoType::kLongVarChar;
    default:
      return type;
  }
}

CTypedValue::CTypedValue(const CTypedValue& other) { CopyFrom(other); }

// The new value has not taken settings of its own, so settings_taken_ keeps its default of false
// even if the other value had taken some.
CTypedValue::CTypedValue(CTypedValue&& other) noexcept
    : text_(std::move(other.text_)), type_(other.type_), text_pending_(other.text_pending_), value_(other.value_) {
  // Settings are lent only while a text still has to be written with them. The new value takes its
  // own when it first needs them for something else.
  if (text_pending_ && IsRegionalType(type_)) settings_ = other.settings_;
}

CTypedValue::CTypedValue(int32_t value) { SetLong(value); }

CTypedValue::CTypedValue(bool value) { SetBool(value); }

CTypedValue::CTypedValue(const CDateTime& value) { SetDateTime(value); }

CTypedValue::CTypedValue(std::string_view text) { SetString(text); }

// Null must be caught here, since a string_view cannot be built from a null pointer. Unlike
// SetString(nullptr), which leaves a value alone, this gives a VarChar with an empty text.
CTypedValue::CTypedValue(const char* text) { SetString(text == nullptr ? std::string_view() : text); }

CTypedValue::CTypedValue(std::string_view text, AdoType type) { SetFromText(text, type); }

CTypedValue& CTypedValue::operator=(const CTypedValue& other) {
  if (this != &other) CopyFrom(other);
  return *this;
}

CTypedValue& CTypedValue::operator=(CTypedValue&& other) noexcept {
  if (this == &other) return *this;
  if (other.text_pending_ && IsRegionalType(other.type_) && settings_taken_ && !settings_.SameAs(other.settings_)) {
    CopyFrom(other);  // the text must be written with the other's settings
    return *this;
  }
  text_ = std::move(other.text_);
  type_ = other.type_;
  value_ = other.value_;
  text_pending_ = other.text_pending_;
  if (text_pending_ && IsRegionalType(type_) && !settings_taken_) settings_ = other.settings_;
  return *this;
}

// Copies type and value, and settles which settings the text will be written with. A finished
// text, or a pending one that is not regional, is copied together with its flag. A pending
// regional text stays pending if this value can borrow the other's settings or already has the
// same ones. Otherwise it is written now with the other's settings, because this value must keep
// its own.
void CTypedValue::CopyFrom(const CTypedValue& other) {
  type_ = other.type_;
  value_ = other.value_;
  if (!other.text_pending_ || !IsRegionalType(other.type_)) {
    text_ = other.text_;
    text_pending_ = other.text_pending_;
  } else if (!settings_taken_) {
    settings_ = other.settings_;  // lent, to write the pending text alike
    text_pending_ = true;
  } else if (settings_.SameAs(other.settings_)) {
    text_pending_ = true;
  } else {
    text_ = other.RenderText(other.settings_);
    text_pending_ = false;
  }
}

CTypedValue& CTypedValue::operator=(int16_t value) {
  SetShort(value);
  return *this;
}

CTypedValue& CTypedValue::operator=(int32_t value) {
  SetLong(value);
  return *this;
}

CTypedValue& CTypedValue::operator=(double value) {
  SetDouble(value);
  return *this;
}

CTypedValue& CTypedValue::operator=(const CDateTime& value) {
  SetDateTime(value);
  return *this;
}

CTypedValue& CTypedValue::operator=(bool value) {
  SetBool(value);
  return *this;
}

// The type also tells which union member is valid, so a setter must pass the type that matches the
// member it wrote. The old text stays in text_ until GetText replaces it.
void CTypedValue::MakeTextPending(AdoType type) {
  type_ = type;
  text_pending_ = true;
}

void CTypedValue::SetShort(int16_t value) {
  value_.small = value;
  MakeTextPending(AdoType::kSmallInt);
}

void CTypedValue::SetLong(int32_t value) {
  value_.integer = value;
  MakeTextPending(AdoType::kInteger);
}

void CTypedValue::SetDouble(double value) {
  // Taken now, so that the text shows the settings in force when the double was set, even if it is
  // first asked for after they changed. SetDateTime does the same.
  TakeSettings();
  value_.real = value;
  MakeTextPending(AdoType::kDouble);
}

void CTypedValue::SetDateTime(const CDateTime& value) {
  TakeSettings();
  value_.ticks = value.GetTicks();
  MakeTextPending(AdoType::kDate);
}

void CTypedValue::SetBool(bool value) {
  value_.boolean = value;
  MakeTextPending(AdoType::kBoolean);
}

void CTypedValue::SetChar(char value) {
  value_.character = value;
  MakeTextPending(AdoType::kChar);
}

// The union keeps its old content, which no longer counts: for a VarChar the getters read the text
// or, as GetDateTime does, return a fixed result.
void CTypedValue::SetString(std::string_view text) {
  text_.assign(text);
  type_ = AdoType::kVarChar;
  text_pending_ = false;
}

void CTypedValue::SetString(const char* text) {
  if (text != nullptr) SetString(std::string_view(text));
}

// Settings that were taken stay with the value, so a number set after this is written in the same
// regional form as before.
void CTypedValue::Clear() {
  text_.clear();
  type_ = AdoType::kEmpty;
  text_pending_ = false;
}

// Runs once per value; later calls return at once, so the regional form of a value does not change
// during its life. The settings are mutable because const getters may be the first to need them.
void CTypedValue::TakeSettings() const {
  if (settings_taken_) return;
  settings_ = CRegionalSettingsRef::TakeFromThread();
  settings_taken_ = true;
}

bool CTypedValue::EnsureFormatSettings() const {
  if (!settings_taken_) {
    // The text must be written before TakeSettings replaces settings_, which may still hold the
    // settings lent by another value.
    static_cast<void>(GetText());  // a pending text that came with a copy keeps its settings
    TakeSettings();
  }
  return true;
}

// Writes the text from the value without storing it, so CopyFrom can call it on the source and
// leave that one pending. Types without a union member return the text they already have.
CStringEx CTypedValue::RenderText(const CRegionalSettingsRef& settings) const {
  switch (type_) {
    case AdoType::kSmallInt:
      return IntegerText(value_.small);
    case AdoType::kInteger:
      return IntegerText(value_.integer);
    case AdoType::kDouble:
      return RegionalNumberText(value_.real, settings.Get());
    case AdoType::kDate:
      return CDateTime(value_.ticks).GetRegionalText(settings.Get());
    case AdoType::kBoolean:
      return value_.boolean ? "1" : "0";
    case AdoType::kChar:
      return CStringEx(1, value_.character);
    default:
      return text_;
  }
}

// Writes a pending text once and keeps it, so a const call may change the text and the flag. The
// reference shows the value's own text, which a later setter changes.
const CStringEx& CTypedValue::GetText() const {
  if (text_pending_) {
    text_ = RenderText(settings_);
    text_pending_ = false;
  }
  return text_;
}

int32_t CTypedValue::GetLong() const {
  switch (type_) {
    case AdoType::kSmallInt:
      return value_.small;
    case AdoType::kInteger:
      return value_.integer;
    case AdoType::kDouble:
      return TruncateToInt32(value_.real);
    case AdoType::kDate:
      // The detour through unsigned types keeps the low 32 bits whatever the size of the ticks:
      // 0x100000005 gives 5.
      return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(value_.ticks)));
    case AdoType::kBoolean:
      return value_.boolean ? 1 : 0;
    default:
      // A character is read as text too, so '7' gives 7 and not its character code.
      return ReadLeadingInt32(GetText());
  }
}

uint32_t CTypedValue::GetUnsignedLong() const {
  switch (type_) {
    case AdoType::kSmallInt:
      // Widened with its sign first, so -1 becomes 4294967295 and not 65535.
      return static_cast<uint32_t>(int32_t{value_.small});
    case AdoType::kInteger:
      return static_cast<uint32_t>(value_.integer);
    case AdoType::kDouble:
      return TruncateToUint32(value_.real);
    case AdoType::kBoolean:
      return value_.boolean ? 1 : 0;
    default:
      return ReadLeadingUint32(GetText());
  }
}

// Works on the text for every type, so the character '0' is false here, while MatchesBool tests
// the character code and finds it true.
bool CTypedValue::GetBool() const {
  const CStringEx& text = GetText();
  return ContainsTrue(text) || ReadLeadingInt32(text) != 0;
}

// Tests the stored value directly where there is one, without writing a pending text.
bool CTypedValue::MatchesBool(bool b) const {
  bool truth = false;
  switch (type_) {
    case AdoType::kSmallInt:
      truth = value_.small != 0;
      break;
    case AdoType::kInteger:
      truth = value_.integer != 0;
      break;
    case AdoType::kChar:
      truth = value_.character != 0;
      break;
    case AdoType::kDouble:
      truth = value_.real != 0;
      break;
    case AdoType::kDate:
      // A date has no truth value, so it matches neither true nor false.
      return false;
    case AdoType::kBoolean:
      truth = value_.boolean;
      break;
    default: {
      const CStringEx& text = GetText();
      // The whole text must be "true" here, whereas GetBool also accepts the word inside a longer
      // text.
      truth = EqualsNoCase(text, "true") || ReadLeadingInt32(text) != 0;
      break;
    }
  }
  return truth == b;
}

double CTypedValue::GetDouble() const {
  if (type_ == AdoType::kDouble) return value_.real;
  // Must come before GetText: it finishes a text that is pending with lent settings, and then
  // makes sure that settings_ belongs to this value for the reading.
  EnsureFormatSettings();
  return ReadRegionalNumber(GetText(), settings_.Get());
}

CDateTime CTypedValue::GetDateTime() const { return CDateTime(type_ == AdoType::kDate ? value_.ticks : 0); }

// SetFromTypedText reads this form back. The type is reported even where the text is left empty,
// and doubles get a point and no grouping whatever the settings are.
void CTypedValue::GetTextAndType(AdoType& type, CStringEx& text) const {
  type = type_;
  switch (type_) {
    case AdoType::kSmallInt:
    case AdoType::kInteger:
    case AdoType::kBoolean:
    case AdoType::kChar:
    case AdoType::kVarChar:
      text = GetText();
      break;
    case AdoType::kDouble:
      text = FixedText(value_.real, kPlainDecimals);
      break;
    case AdoType::kDate:
      text = CDateTime(value_.ticks).GetDottedText();
      break;
    default:
      text.clear();
      break;
  }
}

void CTypedValue::SetFromTypedText(AdoType type, std::string_view text) {
  switch (type) {
    case AdoType::kSmallInt:
      // Numbers outside the 16-bit range keep their low 16 bits, so "70000" is stored as 4464.
      SetShort(static_cast<int16_t>(ReadLeadingInt32(text)));
      break;
    case AdoType::kInteger:
      SetLong(ReadLeadingInt32(text));
      break;
    case AdoType::kDouble:
      SetDouble(ReadLeadingDouble(text));
      break;
    case AdoType::kDate: {
      CDateTime date;
      date.SetFromDottedText(text);
      SetDateTime(date);
      break;
    }
    case AdoType::kBoolean:
      SetBool(ReadLeadingInt32(text) != 0);
      break;
    case AdoType::kChar:
      SetChar(text.empty() ? '\0' : text[0]);
      break;
    // All four text types are stored as kVarChar, so GetType does not give back the long or wide
    // type that was passed in.
    case AdoType::kVarChar:
    case AdoType::kLongVarChar:
    case AdoType::kVarWChar:
    case AdoType::kLongVarWChar:
      SetString(text);
      break;
    default:
      Clear();
      break;
  }
}

// The fixed form is used only if the type asked for is the value's own. A double asked for as
// kVarChar therefore gives its regional text.
CStringEx CTypedValue::GetTextForType(AdoType type) const {
  if (type != type_) return GetText();
  switch (type_) {
    case AdoType::kDouble:
      return CStringEx(FixedText(value_.real, kPlainDecimals));
    case AdoType::kDate:
      return CDateTime(value_.ticks).GetSlashedText();
    default:
      return GetText();
  }
}

// Dates are read with fixed separators and a fixed order, so the thread's regional settings play
// no part in the reading.
void CTypedValue::SetFromStorageText(std::string_view text, AdoType type) {
  if (type != AdoType::kDate) {
    SetFromText(text, type);
    return;
  }
  const int64_t ticks = DateTimePartsToFileTime(
      ReadDateTimeParts(text, "/", ":", static_cast<int32_t>(LongDateFormat::kMonthDayYear), false));
  // A date that cannot be read leaves the value empty rather than keeping the previous one.
  if (ticks == CDateTime::kInvalidTicks) {
    Clear();
  } else {
    SetDateTime(CDateTime(ticks));
  }
}

void CTypedValue::SetFromText(std::string_view text, AdoType type) {
  switch (type) {
    case AdoType::kSmallInt:
      SetShort(static_cast<int16_t>(ReadLeadingInt32(text)));
      break;
    case AdoType::kInteger:
    // These types are held as kInteger, and GetType reports that afterwards. The text is read as a
    // 32-bit integer for kBigInt as well.
    case AdoType::kTinyInt:
    case AdoType::kBigInt:
      SetLong(ReadLeadingInt32(text));
      break;
    case AdoType::kDouble:
      // The text is read before SetDouble is called, so the settings have to be taken here
      // already. The call inside SetDouble then changes nothing.
      TakeSettings();
      SetDouble(ReadRegionalNumber(text, settings_.Get()));
      break;
    case AdoType::kDate: {
      TakeSettings();
      const CRegionalSettingsRecord& r = settings_.Get();
      const int64_t ticks = DateTimePartsToFileTime(
          ReadDateTimeParts(text, r.date_separator, r.time_separator, r.long_date_format, true));
      if (ticks == CDateTime::kInvalidTicks) {
        Clear();
      } else {
        SetDateTime(CDateTime(ticks));
      }
      break;
    }
    case AdoType::kBoolean:
      SetBool(ContainsTrue(text) || ReadLeadingInt32(text) != 0);
      break;
    case AdoType::kChar:
      SetChar(text.empty() ? '\0' : text[0]);
      break;
    case AdoType::kVarChar:
    case AdoType::kLongVarChar:
    case AdoType::kVarWChar:
    case AdoType::kLongVarWChar:
      SetString(text);
      break;
    default:
      Clear();
      break;
  }
}

// The settings must be present before the format object is built from them, also for a value that
// holds only text and never needed any.
CStringEx CTypedValue::FormatNumber(double number, std::string_view pattern) const {
  EnsureFormatSettings();
  CNumberFormat format(settings_.Get());
  format.ParsePattern(pattern);
  return format.Format(number);
}

CStringEx CTypedValue::FormatWithPattern(std::string_view pattern) const {
  const ValueCategory category = GetValueTypeCategory(type_);
  // Without a pattern every type shows its normal text.
  if (pattern.empty()) return GetText();
  switch (category) {
    case ValueCategory::kFloat:
      return FormatNumber(type_ == AdoType::kDouble ? value_.real : GetDouble(), pattern);
    // Booleans fall into this category as well and are formatted as the number 1 or 0.
    case ValueCategory::kInteger:
      return FormatNumber(GetLong(), pattern);
    case ValueCategory::kDateTime:
      // Ticks outside every calendar fall back to the text.
      if (type_ != AdoType::kDate || value_.ticks == CDateTime::kInvalidTicks) return GetText();
      return CDatePatternFormat(CDateTime(value_.ticks)).ExpandDatePattern(pattern);
    case ValueCategory::kText:
      // A leading '#' marks a number pattern, so the text is read as a regional number and
      // formatted. With any other pattern a text is shown unchanged.
      if (pattern.front() == '#') return FormatNumber(GetDouble(), pattern);
      return GetText();
    default:
      return GetText();
  }
}

}  // namespace vexo
