#include "model/er/ado_types.h"

#include <algorithm>
#include <array>
#include <initializer_list>
#include <utility>

namespace vexo {

namespace {

constexpr std::array<std::pair<ADOType, const char*>, 39> kNames = {{
    {ADOType::kEmpty, "Empty"},
    {ADOType::kSmallInt, "SmallInt"},
    {ADOType::kInteger, "Integer"},
    {ADOType::kSingle, "Single"},
    {ADOType::kDouble, "Double"},
    {ADOType::kCurrency, "Currency"},
    {ADOType::kDate, "Date"},
    {ADOType::kBSTR, "BSTR"},
    {ADOType::kIDispatch, "IDispatch"},
    {ADOType::kError, "Error"},
    {ADOType::kBoolean, "Boolean"},
    {ADOType::kVariant, "Variant"},
    {ADOType::kIUnknown, "IUnknown"},
    {ADOType::kDecimal, "Decimal"},
    {ADOType::kTinyInt, "TinyInt"},
    {ADOType::kUnsignedTinyInt, "UnsignedTinyInt"},
    {ADOType::kUnsignedSmallInt, "UnsignedSmallInt"},
    {ADOType::kUnsignedInt, "UnsignedInt"},
    {ADOType::kBigInt, "BigInt"},
    {ADOType::kUnsignedBigInt, "UnsignedBigInt"},
    {ADOType::kFileTime, "FileTime"},
    {ADOType::kGUID, "GUID"},
    {ADOType::kBinary, "Binary"},
    {ADOType::kChar, "Char"},
    {ADOType::kWChar, "WChar"},
    {ADOType::kNumeric, "Numeric"},
    {ADOType::kUserDefined, "UserDefined"},
    {ADOType::kDBDate, "DBDate"},
    {ADOType::kDBTime, "DBTime"},
    {ADOType::kDBTimeStamp, "DBTimeStamp"},
    {ADOType::kChapter, "Chapter"},
    {ADOType::kPropVariant, "PropVariant"},
    {ADOType::kVarNumeric, "VarNumeric"},
    {ADOType::kVarChar, "VarChar"},
    {ADOType::kLongVarChar, "LongVarChar"},
    {ADOType::kVarWChar, "VarWChar"},
    {ADOType::kLongVarWChar, "LongVarWChar"},
    {ADOType::kVarBinary, "VarBinary"},
    {ADOType::kLongVarBinary, "LongVarBinary"},
}};

bool IsOneOf(int32_t code, std::initializer_list<ADOType> types) {
  return std::any_of(types.begin(), types.end(), [code](ADOType type) { return static_cast<int32_t>(type) == code; });
}

}  // namespace

CStringEx ADOTypeToName(int32_t code) {
  for (const auto& [type, name] : kNames) {
    if (static_cast<int32_t>(type) == code) return name;
  }
  return "UNKNOWN";
}

CStringEx ADOTypeText(int32_t code, int32_t size) {
  CStringEx text = ADOTypeToName(code);
  if (IsADOTypeWithSize(code)) {
    const CStringEx name = text;
    text.Format("%s(%ld)", name.c_str(), static_cast<long>(size));
  }
  return text;
}

bool IsADOTypeWithSize(int32_t code) {
  return IsOneOf(code, {ADOType::kBSTR, ADOType::kBinary, ADOType::kChar, ADOType::kWChar, ADOType::kUserDefined,
                        ADOType::kVarChar, ADOType::kVarWChar, ADOType::kVarBinary});
}

bool IsADOStringType(int32_t code) {
  return IsOneOf(code, {ADOType::kBSTR, ADOType::kChar, ADOType::kWChar, ADOType::kVarChar, ADOType::kLongVarChar,
                        ADOType::kVarWChar, ADOType::kLongVarWChar});
}

bool IsADODateType(int32_t code) { return IsOneOf(code, {ADOType::kDate, ADOType::kDBDate, ADOType::kDBTime}); }

}  // namespace vexo
