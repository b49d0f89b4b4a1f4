/*
 * Declares the cursor that answers queries on XML folders through an inner SQLite cursor. A caller
 * sets a statement, calls Open and then moves and reads; the overrides pass these calls on once
 * the inner cursor exists. Errors are kept in the cursor's own error_.
 */
#pragma once

#include <memory>

#include "database/db_cursor.h"
#include "database/xml/select_splitter.h"

namespace vexo {

class CDBCursorSQLite;
class CDBDatabaseSQLite;
class CDBDatabaseXML;
class CERNode;

// A cursor of engine 6: loads the tables that its query names into the
// mirror, then runs the query there, unchanged.
class CDBCursorXML : public CDBCursor {
 public:
  explicit CDBCursorXML(CDBDatabaseXML* database);
  ~CDBCursorXML() override;

  bool SetStatement(const CStringEx& statement) override;
  [[nodiscard]] int32_t GetFieldCount() override;
  bool GetFieldName(int32_t index, CStringEx& name) override;
  bool GetFieldTypeByName(const char* name, int32_t& type) override;
  bool GetFieldType(int32_t index, int32_t& type) override;
  bool GetFieldValue(const char* name, CTypedValue& value) override;
  using CDBCursor::GetFieldValue;
  bool GetFieldValue(int32_t index, CTypedValue& value) override;
  bool SetFieldValue(const char* name, const CTypedValue& value) override;
  bool SetFieldValue(const CStringEx& name, const CTypedValue& value) override;
  bool SetFieldValue(int32_t index, const CTypedValue& value) override;
  bool InsertRow(const CDBFieldValues& values) override;
  bool ReservedOperation(void* argument) override;
  bool ExecuteProcedure(const CStringEx& procedure, const std::vector<CProcedureParameter>& parameters) override;
  bool Open() override;
  [[nodiscard]] bool IsOpen() override { return true; }
  [[nodiscard]] int32_t GetRowCount() override;
  bool MoveFirst() override;
  bool MoveNext() override;
  bool GetFieldNames(std::vector<CStringEx>& names) override;
  CDBError& GetError() override { return error_; }
  void SetNativeError(int32_t native_code) override;

  // The mirror went away: the inner cursor with it.
  void ForgetMirror();

 private:
  bool Fail(int32_t native_code, const CStringEx& text);
  bool FailIndex(int32_t index);
  bool FailName(const char* name);
  bool NoSQLite();
  bool LoadTables();

  CDBError error_{DBEngine::kXML};
  CSelectSplitter splitter_;
  CStringEx statement_;
  // Points into the database's model and is not owned. Open sets it when the query names exactly
  // one table, and SetStatement makes it null again.
  CERNode* node_ = nullptr;
  // Not owned. Noted at construction and null after ForgetMirror; Open compares it with the
  // database's present mirror.
  CDBDatabaseSQLite* mirror_;
  // Made by the first Open that gets past loading, and reused by later ones.
  std::unique_ptr<CDBCursorSQLite> inner_;
  CStringEx folder_;
};

}  // namespace vexo
