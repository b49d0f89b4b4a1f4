/*
 * Turns delimited text into a database file with a single table, and finds out whether a database
 * file belongs to a project. The import describes the table as a model node, creates it in a
 * temporary file, writes the lines through one reusable record and finally renames the file. It
 * does not check the target against a project itself, so a caller has to ask IsDatabaseOfProject
 * first and can show ProjectDatabaseRefusal.
 */
#include "indesign/ui/csv_import.h"

#include <unistd.h>

#include <filesystem>
#include <memory>
#include <system_error>
#include <vector>

#include "database/db_database.h"
#include "database/db_server.h"
#include "database/defined_database.h"
#include "database/sqlite/sqlite_server.h"
#include "foundation/ado_type.h"
#include "foundation/delimited_text_reader.h"
#include "model/database_definitions.h"
#include "model/er/er_field.h"
#include "model/er/er_node.h"
#include "platform/os/file_system.h"
#include "platform/os/native_path.h"
#include "repository/db_stone.h"
#include "repository/er_model_file.h"
#include "repository/project.h"

namespace vexo {
namespace {

constexpr const char* kTableName = "ImportedTable";
constexpr int32_t kColumnSize = 255;
constexpr int32_t kInsert = 1;

// Generated names count from zero, so the first column is "Field0". A name from the header line
// may be empty, which the import allows for when it sets the field expressions.
CStringEx ColumnName(CDelimitedTextReader& reader, bool first_line_names, int32_t column) {
  if (first_line_names) return reader.GetField(0, column);
  CStringEx name;
  name.Format("Field%d", column);
  return name;
}

// The neighbour file that the import fills; removed unless it was renamed.
class BuildFile {
 public:
  // The file lies beside the target because a rename cannot cross file systems. With process id
  // 1234, "data.db" is built as "data.db.~import1234", so two processes do not share a build file;
  // a leftover of the same name is removed first.
  explicit BuildFile(const CStringEx& database_file) : path_(database_file + ".~import" + std::to_string(::getpid())) {
    static_cast<void>(RemoveFile(path_));
  }
  ~BuildFile() {
    if (!kept_) static_cast<void>(RemoveFile(path_));
  }
  BuildFile(const BuildFile&) = delete;
  BuildFile& operator=(const BuildFile&) = delete;
  [[nodiscard]] const CStringEx& path() const { return path_; }
  bool MoveOver(const CStringEx& target) {
    // A failed rename leaves kept_ false, so the destructor still removes the build file.
    kept_ = ::rename(NativePath(path_).c_str(), NativePath(target).c_str()) == 0;
    return kept_;
  }

 private:
  CStringEx path_;
  bool kept_ = false;
};

}  // namespace

CStringEx ImportCsvIntoSQLite(CDelimitedTextReader& reader, const CStringEx& database_file, bool first_line_names) {
  if (!reader.IsOpen()) return "Error on CSV file open!";
  const int32_t lines = reader.GetLineCount();
  // A file with just a header line passes this test and gives a table without rows.
  if (lines <= 0) return "Nothing in CSV file!";
  const int32_t columns = reader.GetFieldCount();

  CERModelFile model("CSV2SQLite", true);
  CERNode* node = model.CreateNode();
  if (node == nullptr) return "New table not created!";
  node->SetName(kTableName);
  std::vector<CStringEx> names;
  for (int32_t c = 0; c < columns; ++c) {
    names.push_back(ColumnName(reader, first_line_names, c));
    CERField field(&model.GetModule());
    field.SetName(names.back());
    field.SetType(static_cast<int32_t>(AdoType::kVarChar));
    field.SetDefinedSize(kColumnSize);
    node->AddField(&field);
  }
  node = model.FindNode(kTableName);

  std::unique_ptr<CDBServer> server(CreateDBServerSQLite());
  if (server == nullptr) return "CDBServer not created!";
  // From here on, every early return removes the unfinished file through the destructor of build.
  BuildFile build(database_file);
  bool existed = false;
  CDBDatabase* database = server->CreateDatabase(build.path(), "", existed);
  if (database == nullptr) return "CDBDatabase not created!";
  if (!database->Open()) return "Error in InitialiseDatabase!";
  if (node == nullptr || !database->CreateTable(kTableName, node)) return "Error in CreateTable!";

  CDBStone stone(&model.GetModule());
  stone.SetProcessingType(kInsert);
  // The fields are added in column order, because the row loop below finds the field for column c
  // by that same index.
  for (int32_t c = 0; c < columns; ++c) {
    CDBStoneField field(&stone, &model.GetModule());
    field.SetFieldName(names[static_cast<size_t>(c)]);
    // The engine writes only fields with an expression; a column whose header
    // cell is empty is written as well.
    field.expression.SetText(names[static_cast<size_t>(c)].empty() ? CStringEx("\"\"") : names[static_cast<size_t>(c)]);
    stone.AddField(field);
  }
  // All rows share one transaction, and the first row that fails rolls it back.
  if (!database->BeginTransaction()) return "Error in Process Record!";
  CTypedValue value;
  for (int32_t r = first_line_names ? 1 : 0; r < lines; ++r) {
    for (int32_t c = 0; c < columns; ++c) {
      // Each cell is stored as text, matching the column type above. Every field is set again for
      // each row, so the reused record carries no value over from the row before.
      value.SetFromText(reader.GetField(r, c), AdoType::kVarChar);
      stone.GetField(static_cast<size_t>(c))->SetValue(value);
    }
    if (!database->WriteRecord(kTableName, &stone)) {
      database->RollbackTransaction();
      return "Error in Process Record!";
    }
  }
  if (!database->CommitTransaction()) return "Error in Process Record!";
  // The server is destroyed before the rename, so that the database is no longer in use through it
  // when the build file takes the name of the target.
  server.reset();
  if (!build.MoveOver(database_file)) return "Error in InitialiseDatabase!";
  return {};
}

bool IsDatabaseOfProject(const CStringEx& project_file, const CStringEx& database_file) {
  if (project_file.empty() || database_file.empty()) return false;
  CProject project;
  if (!project.Load(project_file, false)) return false;
  const std::filesystem::path target(NativePath(database_file));
  for (int32_t n = 0; n < project.db_definitions.GetCount(); ++n) {
    const CDBDefinition* definition = project.db_definitions.GetAt(n);
    CStringEx name;
    switch (static_cast<DBEngine>(definition->GetDBTypeToUse())) {
      case DBEngine::kSQLite:
        name = ApplyProjectFolderRule(project.GetProjectFolder(), definition->GetSQLite_DatabaseFileName());
        break;
      case DBEngine::kADO:
        name = ApplyProjectFolderRule(project.GetProjectFolder(), definition->GetMSADO_DBName());
        break;
      default:
        continue;
    }
    std::error_code error;
    // equivalent compares the files themselves, so another spelling of the path or a link to the
    // file matches too. A path that does not exist sets error or gives false, so a target yet to
    // be created matches nothing.
    if (!name.empty() && std::filesystem::equivalent(target, std::filesystem::path(NativePath(name)), error)) {
      return true;
    }
  }
  return false;
}

CStringEx ProjectDatabaseRefusal(const CStringEx& database_file) {
  return "Import refused: the selected project reads its data from " + NativePath(database_file) +
         ", which an import would replace. Name a database file of its own for the import (DBForImport)!";
}

}  // namespace vexo
