/*
 * Turns a stored database definition into an open database. CreateDefinedServer picks the engine
 * and reports which name to open; OpenDefinedDatabase then initialises the server, asks it for a
 * database object and opens that. When a step fails, the result carries error values copied out
 * before the server is destroyed. On success the result owns the server, and through it the
 * database.
 */
#include "database/defined_database.h"

#include "database/ado/ado_engine.h"
#include "database/dataprovider/dataprovider_engine.h"
#include "database/db_database.h"
#include "database/firebird/firebird_engine.h"
#include "database/imdb/imdb_engine.h"
#include "database/mysql/mysql_engine.h"
#include "database/sqlite/sqlite_database.h"
#include "database/sqlite/sqlite_server.h"
#include "database/xml/xml_server.h"
#include "model/database_definitions.h"

namespace vexo {

namespace {

// Copies the values instead of keeping a reference, because the record's owner is destroyed when
// the opening function returns early.
void TakeError(DefinedDatabase& result, CDBError& error) {
  result.error_code = error.GetCode();
  result.native_code = error.GetNativeCode();
  result.error_text = error.GetText();
}

}  // namespace

CStringEx ApplyProjectFolderRule(const CStringEx& project_folder, const CStringEx& name) {
  // With the folder "C:\app\", the name "data.db" gives "C:\app\data.db", while "sub/data.db"
  // comes back unchanged. An empty name gives the folder itself.
  if (name.find_first_of("\\/") != std::string::npos) return name;
  return project_folder + name;
}

std::unique_ptr<CDBServer> CreateDefinedServer(const CDBDefinition& definition, const CStringEx& project_folder,
                                               CStringEx& database_name) {
  // A stored number outside the enum survives the cast and ends in the default branch, which
  // returns null and leaves database_name untouched.
  switch (static_cast<DBEngine>(definition.GetDBTypeToUse())) {
    case DBEngine::kMySQL:
      database_name = definition.GetMySQL_DBName();
      return std::unique_ptr<CDBServer>(CreateDBServerMySQL(
          definition.GetMySQL_DBHostNameOrIP(), definition.GetMySQL_DBPort(), definition.GetMySQL_DBUser(),
          definition.GetMySQL_DBPassword(), definition.GetMySQL_DBCompress()));
    case DBEngine::kADO:
      database_name = ApplyProjectFolderRule(project_folder, definition.GetMSADO_DBName());
      return std::unique_ptr<CDBServer>(CreateDBServerADO(
          definition.GetMSADO_DBProvider(), definition.GetMSADO_DBUser(), definition.GetMSADO_DBPassword()));
    case DBEngine::kFirebird:
      database_name = definition.GetFirebird_DatabaseName();
      return std::unique_ptr<CDBServer>(CreateDBServerFirebird(definition.GetFirebird_ServerName(),
                                                               definition.GetFirebird_UserName(),
                                                               definition.GetFirebird_UserPassword()));
    case DBEngine::kSQLite:
      database_name = ApplyProjectFolderRule(project_folder, definition.GetSQLite_DatabaseFileName());
      return std::unique_ptr<CDBServer>(CreateDBServerSQLite());
    case DBEngine::kXML:
      database_name = definition.GetXMLEngine_Folder();
      // An empty setting means the project folder. A folder given as a bare name is not put under
      // the project folder, unlike the temporary file name below.
      if (database_name.empty()) database_name = project_folder;
      return std::unique_ptr<CDBServer>(
          CreateDBServerXML(definition.GetXMLEngine_UseInMemoryDatabase(),
                            ApplyProjectFolderRule(project_folder, definition.GetXMLEngine_TempDatabaseFileName())));
    case DBEngine::kDataProvider:
      database_name = definition.GetDataProvider_ProviderSpecific();
      return std::unique_ptr<CDBServer>(CreateDBServerDataProvider(definition.GetDataProvider_Provider()));
    case DBEngine::kIMDB:
      database_name = definition.GetIMDB_SharedMemoryName();
      return std::unique_ptr<CDBServer>(CreateDBServerIMDB());
    default:
      return nullptr;
  }
}

DefinedDatabase OpenDefinedDatabase(const CDBDefinition& definition, const CStringEx& project_folder,
                                    const CStringEx& er_model_text) {
  DefinedDatabase result;
  CStringEx name;
  std::unique_ptr<CDBServer> server = CreateDefinedServer(definition, project_folder, name);
  if (!server) {
    // No server exists to ask for an error here, so the values are filled in directly, with the
    // code's name as text.
    result.error_code = DB_ERR_CANNOT_CREATE_OBJECT;
    result.error_text = CStringEx(DBErrorName(DB_ERR_CANNOT_CREATE_OBJECT));
    return result;
  }
  if (!server->Initialise()) {
    TakeError(result, server->GetError());
    return result;
  }
  CDBDatabase* database = server->OpenDatabase(name, er_model_text);
  if (database == nullptr) {
    TakeError(result, server->GetError());
    return result;
  }
  // A run reads the project's database: a missing file is an error, and
  // no empty one is left in its place.
  if (auto* file = dynamic_cast<CDBDatabaseSQLite*>(database)) file->SetCreateWhenMissing(false);
  if (!database->Open()) {
    TakeError(result, database->GetError());
    return result;
  }
  // Moving the unique_ptr does not move the server object, so the raw database pointer stays valid
  // for as long as result.server holds it.
  result.server = std::move(server);
  result.database = database;
  return result;
}

}  // namespace vexo
