#pragma once

#include <vector>

#include "database/db_server.h"

namespace vexo {

// Engine 7: SQLite database files (or ":memory:"). The server holds no
// connection data.
class CDBServerSQLite : public CDBServer {
 public:
  CDBServerSQLite();
  ~CDBServerSQLite() override;

  bool Initialise() override { return true; }
  bool ListDatabases(std::vector<CStringEx>& names) override;
  CDBDatabase* OpenDatabase(const CStringEx& name, const CStringEx& parameter) override;
  // existed tells whether the file was there already.
  CDBDatabase* CreateDatabase(const CStringEx& name, const CStringEx& parameter, bool& existed) override;
  // Deletes the file; false in every case.
  bool DropDatabase(const CStringEx& name) override;
  CDBErrorHolder* GetErrorHolder() override { return &holder_; }
  CDBError& GetError() override { return error_; }
  void SetNativeError(int32_t native_code) override;

 private:
  CDBError error_{DBEngine::kSQLite};
  CDBErrorHolder holder_{DBEngine::kSQLite};
};

[[nodiscard]] CDBServer* CreateDBServerSQLite();

}  // namespace vexo
