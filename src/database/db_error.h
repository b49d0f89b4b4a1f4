#pragma once

#include <cstdint>
#include <string_view>

#include "foundation/string_ex.h"

namespace vexo {

// The engines of the database layer, by the code that a database definition
// stores (its "DBTypeToUse").
enum class DBEngine : int32_t {
  kMySQL = 1,
  kADO = 2,
  kIMDB = 3,
  kDataProvider = 4,
  kFirebird = 5,
  kXML = 6,
  kSQLite = 7,
};

// The layer's error codes; each takes its own name as text, except
// DB_ERR_DB_SPECIFIC, which keeps the engine's text.
enum DBErrorCode : int32_t {
  DB_ERR_NONE = 0,
  DB_ERR_CALL_NOT_IMPLEMENTED = 1,
  DB_ERR_DB_LIBRARY_NOT_LOADED = 2,
  DB_ERR_SERVER_NOT_INITIALISED = 3,
  DB_ERR_DATABASE_NOT_INITIALISED = 4,
  DB_ERR_CURSOR_NOT_INITIALISED = 5,
  DB_ERR_DB_SPECIFIC = 6,
  DB_ERR_NO_DATA = 7,
  DB_ERR_INVALID_PATH = 8,
  DB_ERR_INVALID_OBJECT = 9,
  DB_ERR_ALLOCMEM = 10,
  DB_ERR_OBJECT_ALREADY_EXISTS = 11,
  DB_ERR_INVALID_OPTION = 12,
  DB_ERR_VARIABLES_NOT_BOUND = 13,
  DB_ERR_DATABASE_NOT_FOUND = 14,
  DB_ERR_CANNOT_CREATE_OBJECT = 15,
  DB_ERR_SQL_COMMAND = 16,
  DB_ERR_INDEX_OUT_OF_SCOPE = 17,
};

// The name of a code, or an empty text for 0, 6 and codes outside 1 to 17.
[[nodiscard]] std::string_view DBErrorName(int32_t code);

// The error record that every server, database and cursor carries: the
// layer's code, the engine's own number and a text. Each new failure
// replaces the previous content.
class CDBError {
 public:
  explicit CDBError(DBEngine engine) : engine_(engine) {}
  virtual ~CDBError() = default;

  [[nodiscard]] virtual int32_t GetCode() const { return code_; }
  [[nodiscard]] virtual int32_t GetNativeCode() const { return native_code_; }
  [[nodiscard]] virtual const CStringEx& GetText() const { return text_; }
  // Code 6 leaves native code and text to the engine; any other code clears
  // the native code and takes the code's name as text.
  virtual void SetCode(int32_t code);
  // 0 also empties the text.
  virtual void SetNativeCode(int32_t native_code);
  virtual void SetText(std::string_view text) { text_ = CStringEx(text); }

  [[nodiscard]] DBEngine GetEngine() const { return engine_; }
  // Takes code, native code and text of another record as an engine failure
  // of this object: DB_ERR_DB_SPECIFIC, the other's native code and text.
  void CopyAsSpecific(const CDBError& other);

 private:
  int32_t code_ = DB_ERR_NONE;
  int32_t native_code_ = 0;
  CStringEx text_;
  DBEngine engine_;
};

// The holder that every server carries beside its own record; only its own
// operations change it.
class CDBErrorHolder {
 public:
  explicit CDBErrorHolder(DBEngine engine) : engine_(engine), error_(engine) {}
  virtual ~CDBErrorHolder() = default;

  [[nodiscard]] virtual int32_t GetErrorCode() const { return error_.GetCode(); }
  [[nodiscard]] virtual int32_t GetNativeErrorCode() const { return error_.GetNativeCode(); }
  [[nodiscard]] virtual CDBError& GetError() { return error_; }
  virtual void SetError(int32_t code) { error_.SetCode(code); }
  virtual void SetNativeError(int32_t native_code) {
    error_.SetNativeCode(native_code);
    error_.SetText("");
  }

  [[nodiscard]] DBEngine GetEngine() const { return engine_; }

 private:
  DBEngine engine_;
  CDBError error_;
};

}  // namespace vexo
