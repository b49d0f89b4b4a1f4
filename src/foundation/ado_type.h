#pragma once

#include <cstdint>

namespace vexo {

// Value and column type codes, numbered as ADO numbers its data types. The
// codes are stored in project files and exchanged with the database engines.
enum class AdoType : int32_t {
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

}  // namespace vexo
