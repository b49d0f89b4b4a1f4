/*
 * Runs queries over XML files by filling an SQLite mirror on demand and leaving the rest to an
 * inner SQLite cursor. SetStatement splits the SELECT to learn its table names, and Open loads
 * those tables through CXmlTableLoader before it hands over the query. Reads, writes and row moves
 * then go to the inner cursor, which exists once an Open has got past loading. Field types come
 * from the ER model instead of SQLite. The mirror belongs to the database, which calls
 * ForgetMirror on its cursors before deleting it.
 */
#include "database/xml/xml_cursor.h"

#include "database/sqlite/sqlite_cursor.h"
#include "database/sqlite/sqlite_database.h"
#include "database/xml/xml_database.h"
#include "database/xml/xml_table_loader.h"
#include "model/er/er_field.h"
#include "model/er/er_node.h"
#include "repository/er_model_file.h"

namespace vexo {

CDBCursorXML::CDBCursorXML(CDBDatabaseXML* database)
    : CDBCursor(DBEngine::kXML, database), mirror_(database->GetMirror()), folder_(database->GetName()) {
  splitter_.SetModel(&database->GetModel());
}

CDBCursorXML::~CDBCursorXML() {
  ForgetMirror();
  LeaveDatabase();
}

// Must run while the mirror still exists, because the inner cursor works on it. Afterwards the
// counts are 0 and Open fails with native code 18.
void CDBCursorXML::ForgetMirror() {
  if (inner_) inner_->CloseResult();
  inner_.reset();
  mirror_ = nullptr;
}

void CDBCursorXML::SetNativeError(int32_t native_code) {
  GetError().SetNativeCode(native_code);
  GetError().SetText(native_code != 0 ? "error" : "");
}

// The text is set last because SetNativeError overwrites it with a general one.
bool CDBCursorXML::Fail(int32_t native_code, const CStringEx& text) {
  SetError(DB_ERR_DB_SPECIFIC);
  SetNativeError(native_code);
  GetError().SetText(text);
  return false;
}

bool CDBCursorXML::FailIndex(int32_t index) {
  CStringEx text;
  text.Format("Field with index '%ld' does not exist.", static_cast<long>(index));
  return Fail(11, text);
}

bool CDBCursorXML::FailName(const char* name) {
  CStringEx text;
  text.Format("Field with name '%s' does not exist.", name != nullptr ? name : "");
  return Fail(12, text);
}

bool CDBCursorXML::NoSQLite() { return Fail(kNativeNoSQLite, kSQLiteNotInitialised); }

// The old result is closed and the old table forgotten before the split, so this also holds when
// the new statement cannot be split.
bool CDBCursorXML::SetStatement(const CStringEx& statement) {
  auto* database = static_cast<CDBDatabaseXML*>(GetDatabase());
  splitter_.Reset();
  splitter_.SetModel(database != nullptr ? &database->GetModel() : nullptr);
  statement_ = statement;
  node_ = nullptr;
  if (inner_) inner_->CloseResult();
  if (!splitter_.SplitSelectStatement(statement)) {
    const CDBError& error = splitter_.GetError();
    SetError(error.GetCode());
    GetError().SetNativeCode(error.GetNativeCode());
    GetError().SetText(error.GetText());
    return false;
  }
  return true;
}

int32_t CDBCursorXML::GetFieldCount() { return inner_ ? inner_->GetFieldCount() : 0; }

int32_t CDBCursorXML::GetRowCount() { return inner_ ? inner_->GetRowCount() : 0; }

bool CDBCursorXML::GetFieldName(int32_t index, CStringEx& name) {
  if (!inner_) return FailIndex(index);
  return inner_->GetFieldName(index, name);
}

bool CDBCursorXML::GetFieldValue(int32_t index, CTypedValue& value) {
  if (!inner_) return FailIndex(index);
  return inner_->GetFieldValue(index, value);
}

bool CDBCursorXML::GetFieldValue(const char* name, CTypedValue& value) {
  if (!inner_) return FailName(name);
  return inner_->GetFieldValue(name, value);
}

// The model can give a type only when the query names one table. For a join, or before Open has
// found the table, node_ is null and any name, even an unknown one, is reported as kVarChar.
bool CDBCursorXML::GetFieldTypeByName(const char* name, int32_t& type) {
  if (node_ == nullptr) {
    type = static_cast<int32_t>(AdoType::kVarChar);
    return true;
  }
  const CERField* field = name != nullptr ? node_->FindField(name) : nullptr;
  if (field == nullptr) return FailName(name);
  type = field->GetType();
  return true;
}

// The index counts the columns of the result, not the fields of the model, so it is turned into a
// name first. A column whose name is no field of the table fails with code 11.
bool CDBCursorXML::GetFieldType(int32_t index, int32_t& type) {
  if (node_ == nullptr) {
    type = static_cast<int32_t>(AdoType::kVarChar);
    return true;
  }
  CStringEx name;
  if (!GetFieldName(index, name)) return false;
  const CERField* field = node_->FindField(name);
  if (field == nullptr) return FailIndex(index);
  type = field->GetType();
  return true;
}

bool CDBCursorXML::SetFieldValue(const char* name, const CTypedValue& value) {
  return inner_ ? inner_->SetFieldValue(name, value) : NoSQLite();
}

bool CDBCursorXML::SetFieldValue(const CStringEx& name, const CTypedValue& value) {
  return inner_ ? inner_->SetFieldValue(name, value) : NoSQLite();
}

bool CDBCursorXML::SetFieldValue(int32_t index, const CTypedValue& value) {
  return inner_ ? inner_->SetFieldValue(index, value) : NoSQLite();
}

bool CDBCursorXML::InsertRow(const CDBFieldValues& values) { return inner_ ? inner_->InsertRow(values) : NoSQLite(); }

bool CDBCursorXML::ReservedOperation(void* argument) {
  return inner_ ? inner_->ReservedOperation(argument) : NoSQLite();
}

bool CDBCursorXML::ExecuteProcedure(const CStringEx& procedure, const std::vector<CProcedureParameter>& parameters) {
  return inner_ ? inner_->ExecuteProcedure(procedure, parameters) : NoSQLite();
}

bool CDBCursorXML::MoveFirst() { return inner_ ? inner_->MoveFirst() : NoSQLite(); }

bool CDBCursorXML::MoveNext() { return inner_ ? inner_->MoveNext() : NoSQLite(); }

bool CDBCursorXML::GetFieldNames(std::vector<CStringEx>& names) {
  return inner_ ? inner_->GetFieldNames(names) : NoSQLite();
}

bool CDBCursorXML::LoadTables() {
  auto* database = static_cast<CDBDatabaseXML*>(GetDatabase());
  CERModelFile& model = database->GetModel();
  CXmlTableLoader loader(&model);
  const auto loader_failed = [&] { return Fail(loader.GetErrorCode(), loader.GetErrorText()); };
  const std::vector<CStringEx>& names = splitter_.GetTableNames();
  // A single table may be a child in a hierarchy, as SetTable climbs to its root. SetTables
  // accepts several names only if the root of each is named too.
  if (names.size() == 1) {
    node_ = model.FindNode(names.front());
    if (node_ == nullptr) {
      CStringEx text;
      text.Format("Table '%s' was not found in ER-Model.", names.front().c_str());
      return Fail(6, text);
    }
    if (!loader.SetTable(names.front())) return loader_failed();
  } else if (!loader.SetTables(names)) {
    return loader_failed();
  }
  // Must precede NeedsLoad, which asks the database what is already loaded; without it each table
  // with an XML source would count as missing.
  loader.SetDatabase(database);
  if (loader.NeedsLoad()) {
    loader.SetMirror(mirror_);
    loader.SetFolder(folder_);
    if (!loader.LoadNeeded()) return loader_failed();
  }
  return true;
}

bool CDBCursorXML::Open() {
  auto* database = static_cast<CDBDatabaseXML*>(GetDatabase());
  // The mirror was noted when the cursor was made, so a cursor from before the database was opened
  // or reopened is refused.
  if (database == nullptr || mirror_ == nullptr || database->GetMirror() != mirror_) return NoSQLite();
  if (!LoadTables()) return false;
  // Not earlier: LoadTables works on a reference to the splitter's table names.
  splitter_.Reset();
  if (!inner_) {
    inner_.reset(static_cast<CDBCursorSQLite*>(mirror_->CreateCursor()));
    if (!inner_) {
      GetError().CopyAsSpecific(mirror_->GetError());
      return false;
    }
  }
  if (!inner_->SetStatement(statement_) || !inner_->Open()) {
    GetError().CopyAsSpecific(inner_->GetError());
    return false;
  }
  return true;
}

}  // namespace vexo
