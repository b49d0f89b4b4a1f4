/*
 * Turns the numeric type codes of ADO columns into names and display texts, and sorts them into
 * groups. Codes arrive as plain integers and may be unknown: they then get the name "UNKNOWN" and
 * belong to no group.
 */
#include "model/er/ado_types.h"

#include <algorithm>
#include <array>
#include <initializer_list>
#include <utility>

namespace vexo {

namespace {

// The size must follow the number of entries. Too small does not compile; too large leaves
// trailing entries with a null name.
constexpr std::array<std::pair<AdoType, const char*>, 39> kNames = {{
    {AdoType::kEmpty, "Empty"},
    {AdoType::kSmallInt, "SmallInt"},
    {AdoType::kInteger, "Integer"},
    {AdoType::kSingle, "Single"},
    {AdoType::kDouble, "Double"},
    {AdoType::kCurrency, "Currency"},
    {AdoType::kDate, "Date"},
    {AdoType::kBSTR, "BSTR"},
    {AdoType::kIDispatch, "IDispatch"},
    {AdoType::kError, "Error"},
    {AdoType::kBoolean, "Boolean"},
    {AdoType::kVariant, "Variant"},
    {AdoType::kIUnknown, "IUnknown"},
    {AdoType::kDecimal, "Decimal"},
    {AdoType::kTinyInt, "TinyInt"},
    {AdoType::kUnsignedTinyInt, "UnsignedTinyInt"},
    {AdoType::kUnsignedSmallInt, "UnsignedSmallInt"},
    {AdoType::kUnsignedInt, "UnsignedInt"},
    {AdoType::kBigInt, "BigInt"},
    {AdoType::kUnsignedBigInt, "UnsignedBigInt"},
    {AdoType::kFileTime, "FileTime"},
    {AdoType::kGUID, "GUID"},
    {AdoType::kBinary, "Binary"},
    {AdoType::kChar, "Char"},
    {AdoType::kWChar, "WChar"},
    {AdoType::kNumeric, "Numeric"},
    {AdoType::kUserDefined, "UserDefined"},
    {AdoType::kDBDate, "DBDate"},
    {AdoType::kDBTime, "DBTime"},
    {AdoType::kDBTimeStamp, "DBTimeStamp"},
    {AdoType::kChapter, "Chapter"},
    {AdoType::kPropVariant, "PropVariant"},
    {AdoType::kVarNumeric, "VarNumeric"},
    {AdoType::kVarChar, "VarChar"},
    {AdoType::kLongVarChar, "LongVarChar"},
    {AdoType::kVarWChar, "VarWChar"},
    {AdoType::kLongVarWChar, "LongVarWChar"},
    {AdoType::kVarBinary, "VarBinary"},
    {AdoType::kLongVarBinary, "LongVarBinary"},
}};

// The listed types are converted to integers, not the code to AdoType, so any code can be passed.
bool IsOneOf(int32_t code, std::initializer_list<AdoType> types) {
  return std::any_of(types.begin(), types.end(), [code](AdoType type) { return static_cast<int32_t>(type) == code; });
}

}  // namespace

CStringEx ADOTypeToName(int32_t code) {
  for (const auto& [type, name] : kNames) {
    if (static_cast<int32_t>(type) == code) return name;
  }
  return "UNKNOWN";
}

// Code VarChar with size 50 gives "VarChar(50)"; Integer gives "Integer" and ignores the size.
CStringEx ADOTypeText(int32_t code, int32_t size) {
  CStringEx text = ADOTypeToName(code);
  if (IsADOTypeWithSize(code)) {
    // Format overwrites text, so its argument has to come from a separate copy.
    const CStringEx name = text;
    text.Format("%s(%ld)", name.c_str(), static_cast<long>(size));
  }
  return text;
}

// The long types, such as LongVarChar, are left out, so ADOTypeText shows them without a size.
bool IsADOTypeWithSize(int32_t code) {
  return IsOneOf(code, {AdoType::kBSTR, AdoType::kBinary, AdoType::kChar, AdoType::kWChar, AdoType::kUserDefined,
                        AdoType::kVarChar, AdoType::kVarWChar, AdoType::kVarBinary});
}

// Unlike the test for a size, this one includes the long character types and leaves out the binary
// ones.
bool IsADOStringType(int32_t code) {
  return IsOneOf(code, {AdoType::kBSTR, AdoType::kChar, AdoType::kWChar, AdoType::kVarChar, AdoType::kLongVarChar,
                        AdoType::kVarWChar, AdoType::kLongVarWChar});
}

bool IsADODateType(int32_t code) { return IsOneOf(code, {AdoType::kDate, AdoType::kDBDate, AdoType::kDBTime}); }

}  // namespace vexo
