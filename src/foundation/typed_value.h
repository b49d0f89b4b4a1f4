#pragma once

#include <cstdint>
#include <string_view>

#include "foundation/ado_type.h"
#include "foundation/date_time.h"
#include "foundation/regional_settings.h"
#include "foundation/string_ex.h"

namespace vexo {

// How the system treats a type code.
enum class ValueCategory : int32_t {
  kEmpty = 1,
  kOther = 2,
  kBytes = 3,
  kInteger = 4,  // single precision (4) counts as integer too
  kFloat = 5,
  kDateTime = 6,
  kText = 7,
};

[[nodiscard]] ValueCategory GetValueTypeCategory(AdoType type);
// A representative type of a category: kOther gives kError (10).
[[nodiscard]] AdoType GetTypeOfCategory(ValueCategory category);
// The narrow counterpart of a wide text type.
[[nodiscard]] AdoType ToNarrowStringType(AdoType type);

// The value that the system passes around: a type code, the value and its
// text. Values of the types 0, 2, 3, 5, 7, 11, 129 and 200 are held; the text
// reflects the value set last. Numbers and dates are written and read in the
// regional form that the thread had published when the value first needed it
// (regional_settings.h); the storage and exchange forms do not depend on it.
//
// Copies are cheap: the text of a number or date is made only when it is
// asked for, and the value holds no settings object, only a weak hold on the
// published settings. A copy carries text, type and value, and takes its own
// settings when it first needs them. A value belongs to one thread at a time.
class CTypedValue {
 public:
  CTypedValue() = default;
  CTypedValue(const CTypedValue& other);
  CTypedValue(CTypedValue&& other) noexcept;
  explicit CTypedValue(int32_t value);
  explicit CTypedValue(bool value);
  explicit CTypedValue(const CDateTime& value);
  explicit CTypedValue(std::string_view text);  // a VarChar
  explicit CTypedValue(const char* text);       // the same; null gives an empty text
  // The text read in the regional form as the given type (SetFromText).
  CTypedValue(std::string_view text, AdoType type);
  virtual ~CTypedValue() = default;

  // Copies text, type and value; keeps this value's settings.
  CTypedValue& operator=(const CTypedValue& other);
  CTypedValue& operator=(CTypedValue&& other) noexcept;
  CTypedValue& operator=(int16_t value);
  CTypedValue& operator=(int32_t value);
  CTypedValue& operator=(double value);
  CTypedValue& operator=(const CDateTime& value);
  CTypedValue& operator=(bool value);
  CTypedValue& operator=(const char*) = delete;  // would pick the boolean; use SetString

  void SetShort(int16_t value);
  void SetLong(int32_t value);
  void SetDouble(double value);  // text 1.234.567,250000 with the defaults
  void SetDateTime(const CDateTime& value);
  void SetBool(bool value);
  void SetChar(char value);  // always a one-character text, also for '\0'
  void SetString(std::string_view text);
  void SetString(const char* text);  // null changes nothing
  void Clear();

  [[nodiscard]] const CStringEx& GetText() const;
  [[nodiscard]] const CStringEx& GetText(AdoType /*ignored*/) const { return GetText(); }
  [[nodiscard]] AdoType GetType() const { return type_; }
  [[nodiscard]] bool IsEmpty() const { return type_ == AdoType::kEmpty; }

  // A date gives the low 32 bits of its ticks and a double its integer part;
  // everything else the leading integer of its text.
  [[nodiscard]] int32_t GetLong() const;
  [[nodiscard]] uint32_t GetUnsignedLong() const;
  // True when the text contains "true" in any case or starts with a
  // non-zero integer.
  [[nodiscard]] bool GetBool() const;
  // Whether the value's truth equals `b`; never for a date.
  [[nodiscard]] bool MatchesBool(bool b) const;
  // A double itself; any other value's text read in the regional form.
  [[nodiscard]] double GetDouble() const;
  // The date; ticks 0 for any other type.
  [[nodiscard]] CDateTime GetDateTime() const;

  // The file form: "%f" doubles, month.day.year dates; an empty text for a
  // type that the value does not hold.
  void GetTextAndType(AdoType& type, CStringEx& text) const;
  void SetFromTypedText(AdoType type, std::string_view text);

  // The exchange form towards the database engines, when `type` is the
  // value's own: "%f" doubles, month/day/year dates. Otherwise the text.
  [[nodiscard]] CStringEx GetTextForType(AdoType type) const;
  // Reads texts delivered by database cursors: dates as month/day/year
  // hh:mm:ss; other types as SetFromText.
  void SetFromStorageText(std::string_view text, AdoType type);

  // Reads a text in the regional form; an unreadable date or an unknown type
  // clears the value.
  void SetFromText(std::string_view text, AdoType type);

  // The display form under a user's number or date pattern.
  [[nodiscard]] CStringEx FormatWithPattern(std::string_view pattern) const;

 private:
  union Value {
    int16_t small;
    int32_t integer;
    double real;
    int64_t ticks;
    bool boolean;
    char character;
  };

  // Takes the thread's settings for this value unless it holds its own.
  // Returns whether settings are now present, which they always are.
  bool EnsureFormatSettings() const;
  void TakeSettings() const;
  void MakeTextPending(AdoType type);
  void CopyFrom(const CTypedValue& other);
  [[nodiscard]] CStringEx RenderText(const CRegionalSettingsRef& settings) const;
  [[nodiscard]] CStringEx FormatNumber(double number, std::string_view pattern) const;

  mutable CStringEx text_;
  AdoType type_ = AdoType::kEmpty;
  // The text has still to be made from the value.
  mutable bool text_pending_ = false;
  // settings_ was taken for this value. Without it, settings_ may hold what
  // a copied pending text is to be written with.
  mutable bool settings_taken_ = false;
  Value value_{};
  mutable CRegionalSettingsRef settings_;
};

}  // namespace vexo
