/*
 * Maps error codes to their names and keeps the code, native code and text of a record in step.
 */
#include "database/db_error.h"

#include <array>

namespace vexo {

namespace {

// Indexed by the code itself, so the order must follow DBErrorCode.
constexpr std::array<std::string_view, 18> kErrorNames = {
    "",
    "DB_ERR_CALL_NOT_IMPLEMENTED",
    "DB_ERR_DB_LIBRARY_NOT_LOADED",
    "DB_ERR_SERVER_NOT_INITIALISED",
    "DB_ERR_DATABASE_NOT_INITIALISED",
    "DB_ERR_CURSOR_NOT_INITIALISED",
    "DB_ERR_DB_SPECIFIC",
    "DB_ERR_NO_DATA",
    "DB_ERR_INVALID_PATH",
    "DB_ERR_INVALID_OBJECT",
    "DB_ERR_ALLOCMEM",
    "DB_ERR_OBJECT_ALREADY_EXISTS",
    "DB_ERR_INVALID_OPTION",
    "DB_ERR_VARIABLES_NOT_BOUND",
    "DB_ERR_DATABASE_NOT_FOUND",
    "DB_ERR_CANNOT_CREATE_OBJECT",
    "DB_ERR_SQL_COMMAND",
    "DB_ERR_INDEX_OUT_OF_SCOPE",
};

}  // namespace

std::string_view DBErrorName(int32_t code) {
  if (code <= 0 || code == DB_ERR_DB_SPECIFIC || code >= static_cast<int32_t>(kErrorNames.size())) return {};
  return kErrorNames[static_cast<size_t>(code)];
}

void CDBError::SetCode(int32_t code) {
  code_ = code;
  // Returns before the clearing below, so the engine's number and text survive.
  if (code == DB_ERR_DB_SPECIFIC) return;
  SetNativeCode(0);
  text_ = CStringEx(DBErrorName(code));
}

void CDBError::SetNativeCode(int32_t native_code) {
  native_code_ = native_code;
  if (native_code == 0) text_.clear();
}

void CDBError::CopyAsSpecific(const CDBError& other) {
  const int32_t native = other.GetNativeCode();
  const CStringEx text = other.GetText();
  SetCode(DB_ERR_DB_SPECIFIC);
  // The number goes in before the text, because a native code of 0 would empty a text set earlier.
  SetNativeCode(native);
  SetText(text);
}

}  // namespace vexo
