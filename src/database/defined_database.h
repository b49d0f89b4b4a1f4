#pragma once

#include <memory>

#include "database/db_server.h"
#include "foundation/string_ex.h"

namespace vexo {

class CDBDatabase;
class CDBDefinition;

// A name without "\" or "/" is taken relative to the project: the project
// folder (which ends with its separator) is put in front, nothing added.
[[nodiscard]] CStringEx ApplyProjectFolderRule(const CStringEx& project_folder, const CStringEx& name);

// The server of a definition's engine, not yet connected, and the name of
// the database to open on it; null for an engine code without a creation
// function here.
[[nodiscard]] std::unique_ptr<CDBServer> CreateDefinedServer(const CDBDefinition& definition,
                                                             const CStringEx& project_folder, CStringEx& database_name);

// The server and the open database of a definition, or the error record of
// the step that failed.
struct DefinedDatabase {
  std::unique_ptr<CDBServer> server;  // owns the database
  CDBDatabase* database = nullptr;
  int32_t error_code = 0;
  int32_t native_code = 0;
  CStringEx error_text;
};

// Creates the server, initialises it, opens the database with the ER model's
// text and opens it; on failure the server is gone and the failing object's
// record is reported.
[[nodiscard]] DefinedDatabase OpenDefinedDatabase(const CDBDefinition& definition, const CStringEx& project_folder,
                                                  const CStringEx& er_model_text);

}  // namespace vexo
