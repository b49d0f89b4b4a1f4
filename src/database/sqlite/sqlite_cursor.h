#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "database/db_cursor.h"
#include "database/engine_value.h"

struct sqlite3;
struct sqlite3_stmt;

namespace vexo {

class CDBDatabaseSQLite;
class CERNode;

// A cursor of engine 7. A query of a single table is read at once into memory
// (table mode) and can be written back by rowid; any other statement is
// stepped (statement mode).
class CDBCursorSQLite : public CDBCursor {
 public:
  explicit CDBCursorSQLite(CDBDatabaseSQLite* database);
  ~CDBCursorSQLite() override;

  bool SetStatement(const CStringEx& statement) override;
  [[nodiscard]] int32_t GetFieldCount() override { return field_count_; }
  bool GetFieldName(int32_t index, CStringEx& name) override;
  bool GetFieldTypeByName(const char* name, int32_t& type) override;
  bool GetFieldType(int32_t index, int32_t& type) override;
  bool GetFieldValue(const char* name, CTypedValue& value) override;
  using CDBCursor::GetFieldValue;
  bool GetFieldValue(int32_t index, CTypedValue& value) override;
  bool GetFieldStoredText(const CStringEx& name, CStringEx& text) override;
  bool SetFieldValue(const char* name, const CTypedValue& value) override;
  using CDBCursor::SetFieldValue;
  bool SetFieldValue(int32_t index, const CTypedValue& value) override;
  bool InsertRow(const CDBFieldValues& values) override;
  bool ReservedOperation(void* argument) override;
  bool ExecuteProcedure(const CStringEx& procedure, const std::vector<CProcedureParameter>& parameters) override;
  bool Open() override;
  [[nodiscard]] bool IsOpen() override { return true; }
  [[nodiscard]] int32_t GetRowCount() override { return row_count_; }
  bool MoveFirst() override;
  bool MoveNext() override;
  bool GetFieldNames(std::vector<CStringEx>& names) override;
  CDBError& GetError() override { return error_; }
  void SetNativeError(int32_t native_code) override;

  // Bulk loading of the XML mirror.
  bool CloseResult();
  bool DeleteAllRows(const CStringEx& table);
  bool PrepareInsert(const CStringEx& table, int32_t count);
  // The statement keeps its own copy of the text.
  bool BindText(const char* text, int32_t length, int32_t index);
  bool ExecuteInsert();

  [[nodiscard]] bool IsTableMode() const { return table_mode_; }

 private:
  // One value of the result table.
  struct Cell {
    union {
      int64_t integer;
      double real;
      uint64_t offset;
    };
    uint32_t length;
    CEngineValue::Kind kind;
  };

  void EngineError(int result);
  bool TakeHandle();
  bool ReadTable(const std::string& statement);
  bool OpenStatement();
  void CacheColumns();
  // The column of that name: exact, then ignoring case; -1 when none.
  [[nodiscard]] int32_t FindTableColumn(const char* name) const;
  [[nodiscard]] CEngineValue CellValue(int32_t row, int32_t column) const;
  // The type of one result column, the same in both modes: the ER field's
  // type when the model has the column's table and field, else the type
  // that its declaration names (TEXT and VARCHAR 200, NUMERIC, INTEGER and
  // INTEGER PRIMARY KEY 20, BLOB 205, none 200, any other 0).
  [[nodiscard]] int32_t ColumnType(sqlite3_stmt* statement, int column) const;
  [[nodiscard]] std::optional<int32_t> ModelType(sqlite3_stmt* statement, int column) const;

  CDBError error_{DBEngine::kSQLite};
  sqlite3* handle_ = nullptr;
  CStringEx statement_text_;
  int32_t field_count_ = 0;
  int32_t row_count_ = 0;

  // Table mode.
  bool table_mode_ = false;
  bool rowid_ = false;
  CStringEx table_name_;
  CERNode* node_ = nullptr;
  int32_t column_count_ = 0;
  int32_t current_row_ = 0;
  std::vector<CStringEx> column_names_;
  std::vector<int32_t> column_types_;
  std::vector<Cell> cells_;
  std::string arena_;
  std::unordered_map<std::string, int32_t> exact_names_;
  std::unordered_map<std::string, int32_t> lower_names_;

  // Statement mode (and the bulk insert).
  sqlite3_stmt* statement_ = nullptr;
  bool has_columns_ = false;
  std::unordered_map<std::string, int32_t> statement_names_;
  std::vector<int32_t> statement_types_;
};

}  // namespace vexo
