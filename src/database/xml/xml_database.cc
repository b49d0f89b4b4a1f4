/*
 * Presents a folder of XML files as a database by keeping an SQLite mirror of it. Open builds the
 * mirror from the ER model text, with a table for each model node; cursors fill the tables later
 * as queries need them, and loaded_ records which are done. The other operations check for the
 * mirror with NoMirror and then act on it, so the XML files are not written. The mirror lives
 * until DropMirror, which first detaches the cursors.
 */
#include "database/xml/xml_database.h"

#include <filesystem>
#include <new>
#include <system_error>

#include "database/sqlite/sqlite_database.h"
#include "database/sqlite/sqlite_server.h"
#include "database/xml/xml_cursor.h"
#include "database/xml/xml_server.h"
#include "platform/os/file_system.h"
#include "platform/os/native_path.h"

namespace vexo {

// The error_code overload is used so that a missing path gives false instead of an exception.
bool IsFolder(const CStringEx& path) {
  std::error_code error;
  return std::filesystem::is_directory(NativePath(path), error);
}

CDBDatabaseXML::CDBDatabaseXML(CDBServerXML* server, const CStringEx& folder, const CStringEx& model)
    : CDBDatabase(DBEngine::kXML, server, folder, model), xml_server_(server), model_("DB", false) {}

// Cursors go first, as each may hold an inner cursor on the mirror; the mirror goes last.
CDBDatabaseXML::~CDBDatabaseXML() {
  DeleteCursors();
  LeaveServer();
  DropMirror();
}

// The cursors let go before the delete, or they would keep inner cursors on a dead database.
// loaded_ is emptied with the mirror because a remembered name would keep its table from being
// loaded into the next one.
void CDBDatabaseXML::DropMirror() {
  for (const auto& cursor : GetCursorList()) static_cast<CDBCursorXML*>(cursor.get())->ForgetMirror();
  delete mirror_;
  mirror_ = nullptr;
  loaded_.clear();
}

void CDBDatabaseXML::SetNativeError(int32_t native_code) {
  GetError().SetNativeCode(native_code);
  GetError().SetText(native_code != 0 ? "???" : "");
}

void CDBDatabaseXML::Fail(int32_t native_code, const CStringEx& text) {
  SetError(DB_ERR_DB_SPECIFIC);
  SetNativeError(native_code);
  GetError().SetText(text);
}

bool CDBDatabaseXML::Open() {
  if (!IsFolder(GetName())) {
    CStringEx text;
    text.Format("Folder '%s' could not be found.", GetName().c_str());
    Fail(1, text);
    return false;
  }
  model_.SetXMLText(GetParameter());
  CDBServerSQLite* inner = xml_server_ != nullptr ? xml_server_->GetSQLiteServer() : nullptr;
  if (inner == nullptr) {
    Fail(kNativeNoSQLite, kSQLiteNotInitialised);
    return false;
  }
  DropMirror();
  CStringEx mirror_name(":memory:");
  if (!xml_server_->IsInMemory()) {
    mirror_name = xml_server_->GetTemporaryPath();
    // The old mirror was dropped above, so it no longer uses this file. A file left over would
    // bring its old tables into the new mirror. That there is none is normal, so the result is
    // ignored.
    static_cast<void>(RemoveFile(mirror_name));
  }
  auto* mirror = static_cast<CDBDatabaseSQLite*>(inner->OpenDatabase(mirror_name, GetParameter()));
  if (mirror == nullptr) {
    GetError().CopyAsSpecific(inner->GetError());
    return false;
  }
  mirror_ = mirror;
  if (!mirror_->Open()) {
    GetError().CopyAsSpecific(mirror_->GetError());
    DropMirror();
    return false;
  }
  for (size_t i = 0;; ++i) {
    CERNode* node = model_.GetNode(i);
    // A null node marks the end of the model's list.
    if (node == nullptr) break;
    if (!mirror_->CreateTreeTable(node)) {
      GetError().CopyAsSpecific(mirror_->GetError());
      return false;
    }
  }
  return true;
}

// True means that there is no mirror and the error is recorded. Callers therefore test !NoMirror()
// first, and the null pointer is not followed.
bool CDBDatabaseXML::NoMirror() {
  if (mirror_ != nullptr) return false;
  Fail(kNativeNoSQLite, kSQLiteNotInitialised);
  return true;
}

bool CDBDatabaseXML::CreateTables(const NodeList& nodes, bool drop_first, bool& created) {
  return !NoMirror() && mirror_->CreateTables(nodes, drop_first, created);
}

bool CDBDatabaseXML::CreateTable(const CStringEx& name, CERNode* node) {
  return !NoMirror() && mirror_->CreateTable(name, node);
}

bool CDBDatabaseXML::DropTables(const NodeList& nodes) { return !NoMirror() && mirror_->DropTables(nodes); }

bool CDBDatabaseXML::DropTable(const CStringEx& name) { return !NoMirror() && mirror_->DropTable(name); }

// The cursor takes the mirror as it is now; one made before Open has none and cannot be opened
// later.
CDBCursor* CDBDatabaseXML::CreateCursor() {
  auto cursor = std::unique_ptr<CDBCursorXML>(new (std::nothrow) CDBCursorXML(this));
  if (!cursor) {
    SetError(DB_ERR_ALLOCMEM);
    return nullptr;
  }
  return Adopt(std::move(cursor));
}

bool CDBDatabaseXML::ExecuteSQL(const CStringEx& statement) { return !NoMirror() && mirror_->ExecuteSQL(statement); }

bool CDBDatabaseXML::InsertRecord(const CStringEx& table, const CDBFieldValues& values) {
  return !NoMirror() && mirror_->InsertRecord(table, values);
}

bool CDBDatabaseXML::WriteRecord(const CStringEx& table, const CDBStone* stone) {
  return !NoMirror() && mirror_->WriteRecord(table, stone);
}

// Without a mirror the base class rules apply and no error is recorded; the two methods below do
// the same.
CStringEx CDBDatabaseXML::QuoteName(const CStringEx& name) const {
  return mirror_ != nullptr ? mirror_->QuoteName(name) : CDBDatabase::QuoteName(name);
}

CStringEx CDBDatabaseXML::MakeLiteral(const CTypedValue& value) const {
  return mirror_ != nullptr ? mirror_->MakeLiteral(value) : CDBDatabase::MakeLiteral(value);
}

CStringEx CDBDatabaseXML::MakeEquality(const CStringEx& quoted_name, const CTypedValue& value,
                                       const CStringEx& own_spelling) const {
  return mirror_ != nullptr ? mirror_->MakeEquality(quoted_name, value, own_spelling)
                            : CDBDatabase::MakeEquality(quoted_name, value, own_spelling);
}

bool CDBDatabaseXML::BeginTransaction() { return !NoMirror() && mirror_->BeginTransaction(); }
bool CDBDatabaseXML::CommitTransaction() { return !NoMirror() && mirror_->CommitTransaction(); }
bool CDBDatabaseXML::RollbackTransaction() { return !NoMirror() && mirror_->RollbackTransaction(); }

}  // namespace vexo
