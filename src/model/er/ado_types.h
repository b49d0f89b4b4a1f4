#pragma once

#include <cstdint>

#include "foundation/string_ex.h"

namespace vexo {

// Column types of ER fields, in the ADO data-type numbering that the stored
// models and the database layer share.
enum class ADOType : int32_t {
  kEmpty = 0,
  kSmallInt = 2,
  kInteger = 3,
  kSingle = 4,
  kDouble = 5,
  kCurrency = 6,
  kDate = 7,
  kBSTR = 8,
  kIDispatch = 9,
  kError = 10,
  kBoolean = 11,
  kVariant = 12,
  kIUnknown = 13,
  kDecimal = 14,
  kTinyInt = 16,
  kUnsignedTinyInt = 17,
  kUnsignedSmallInt = 18,
  kUnsignedInt = 19,
  kBigInt = 20,
  kUnsignedBigInt = 21,
  kFileTime = 64,
  kGUID = 72,
  kBinary = 128,
  kChar = 129,
  kWChar = 130,
  kNumeric = 131,
  kUserDefined = 132,
  kDBDate = 133,
  kDBTime = 134,
  kDBTimeStamp = 135,
  kChapter = 136,
  kPropVariant = 138,
  kVarNumeric = 139,
  kVarChar = 200,
  kLongVarChar = 201,
  kVarWChar = 202,
  kLongVarWChar = 203,
  kVarBinary = 204,
  kLongVarBinary = 205,
};

// The name shown for a type code; "UNKNOWN" for a code outside the table.
[[nodiscard]] CStringEx ADOTypeToName(int32_t code);
// The name, with "(size)" for the types whose text shows a size.
[[nodiscard]] CStringEx ADOTypeText(int32_t code, int32_t size);

// The types whose text shows a size (not the long variants).
[[nodiscard]] bool IsADOTypeWithSize(int32_t code);
[[nodiscard]] bool IsADOStringType(int32_t code);
// Date and time types, without the time stamp.
[[nodiscard]] bool IsADODateType(int32_t code);

}  // namespace vexo
