#pragma once

#include <vector>

#include "database/db_error.h"
#include "database/db_record.h"
#include "foundation/string_ex.h"
#include "foundation/typed_value.h"

namespace vexo {

class CDBDatabase;

// One statement on a database and its result rows. Callers call Open, then
// MoveFirst before reading, and MoveNext until it is false.
class CDBCursor {
 public:
  CDBCursor(DBEngine engine, CDBDatabase* database) : engine_(engine), database_(database) {}
  CDBCursor(const CDBCursor&) = delete;
  CDBCursor& operator=(const CDBCursor&) = delete;
  virtual ~CDBCursor();

  // Releases any previous result and keeps the text.
  virtual bool SetStatement(const CStringEx& statement) = 0;
  [[nodiscard]] virtual int32_t GetFieldCount() = 0;
  virtual bool GetFieldName(int32_t index, CStringEx& name) = 0;
  virtual bool GetFieldTypeByName(const char* name, int32_t& type) = 0;
  virtual bool GetFieldType(int32_t index, int32_t& type) = 0;
  virtual bool GetFieldValue(const char* name, CTypedValue& value) = 0;
  virtual bool GetFieldValue(const CStringEx& name, CTypedValue& value) { return GetFieldValue(name.c_str(), value); }
  virtual bool GetFieldValue(int32_t index, CTypedValue& value) = 0;
  // The text that the engine holds for a field of the current row, exactly as
  // stored; false when it holds no text there (or keeps none of its own).
  virtual bool GetFieldStoredText(const CStringEx& /*name*/, CStringEx& /*text*/) { return false; }
  virtual bool SetFieldValue(const char* name, const CTypedValue& value) = 0;
  virtual bool SetFieldValue(const CStringEx& name, const CTypedValue& value) {
    return SetFieldValue(name.c_str(), value);
  }
  virtual bool SetFieldValue(int32_t index, const CTypedValue& value) = 0;
  virtual bool InsertRow(const CDBFieldValues& values) = 0;
  // Kept in its place; no engine gives it a meaning.
  virtual bool ReservedOperation(void* argument) = 0;
  virtual bool ExecuteProcedure(const CStringEx& procedure, const std::vector<CProcedureParameter>& parameters) = 0;
  virtual bool Open() = 0;
  [[nodiscard]] virtual bool IsOpen() = 0;
  [[nodiscard]] virtual int32_t GetRowCount() = 0;
  virtual bool MoveFirst() = 0;
  virtual bool MoveNext() = 0;
  // The second entry of GetFieldCount.
  [[nodiscard]] virtual int32_t GetFieldCountOfResult() { return GetFieldCount(); }
  virtual bool GetFieldNames(std::vector<CStringEx>& names) = 0;
  [[nodiscard]] virtual int32_t GetErrorCode() { return GetError().GetCode(); }
  [[nodiscard]] virtual int32_t GetNativeErrorCode() { return GetError().GetNativeCode(); }
  virtual CDBError& GetError() = 0;
  virtual void SetError(int32_t code) { GetError().SetCode(code); }
  virtual void SetNativeError(int32_t native_code) = 0;

  [[nodiscard]] DBEngine GetEngine() const { return engine_; }
  [[nodiscard]] CDBDatabase* GetDatabase() const { return database_; }

 protected:
  // Unlinks this cursor from its database; engines call it in their destructor.
  void LeaveDatabase();
  // Records DB_ERR_CALL_NOT_IMPLEMENTED and returns false.
  bool NotImplemented() {
    SetError(DB_ERR_CALL_NOT_IMPLEMENTED);
    return false;
  }

 private:
  friend class CDBDatabase;

  DBEngine engine_;
  CDBDatabase* database_;
};

}  // namespace vexo
