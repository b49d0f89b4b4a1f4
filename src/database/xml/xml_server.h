#pragma once

#include <memory>
#include <vector>

#include "database/db_server.h"

namespace vexo {

class CDBServerSQLite;

// Engine 6: a folder of XML files read as the tables of an ER model, through
// an SQLite mirror in memory or in a temporary file.
class CDBServerXML : public CDBServer {
 public:
  CDBServerXML(bool in_memory, const CStringEx& temporary_path);
  ~CDBServerXML() override;

  bool Initialise() override { return true; }
  bool ListDatabases(std::vector<CStringEx>& names) override;
  CDBDatabase* OpenDatabase(const CStringEx& folder, const CStringEx& model) override;
  CDBDatabase* CreateDatabase(const CStringEx& name, const CStringEx& parameter, bool& flag) override;
  bool DropDatabase(const CStringEx& name) override;
  CDBErrorHolder* GetErrorHolder() override { return &holder_; }
  CDBError& GetError() override { return error_; }
  void SetNativeError(int32_t native_code) override;

  [[nodiscard]] bool IsInMemory() const { return in_memory_; }
  [[nodiscard]] const CStringEx& GetTemporaryPath() const { return temporary_path_; }
  [[nodiscard]] CDBServerSQLite* GetSQLiteServer() const { return sqlite_.get(); }

 private:
  bool in_memory_;
  CStringEx temporary_path_;
  CDBError error_{DBEngine::kXML};
  CDBErrorHolder holder_{DBEngine::kXML};
  std::unique_ptr<CDBServerSQLite> sqlite_;
};

[[nodiscard]] CDBServer* CreateDBServerXML(bool in_memory, const CStringEx& temporary_path);
// The flag as a text: true when it reads as a non-zero number.
[[nodiscard]] CDBServer* CreateDBServerXMLFromText(const CStringEx& in_memory, const CStringEx& temporary_path);

}  // namespace vexo
