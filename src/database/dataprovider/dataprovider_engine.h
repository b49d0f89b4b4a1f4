#pragma once

#include <memory>
#include <string>
#include <vector>

#include "database/db_database.h"
#include "database/db_server.h"
#include "foundation/string_ex.h"

namespace vexo {

class CNamedSemaphore;
class CSharedMemoryBlock;

// The named objects through which the engine reaches the provider process.
struct DataProviderObjectNames {
  CStringEx memory = "VexoComService_DataProviderMemory";
  CStringEx clients = "VexoComService_DataProviderSemaphoreClients";
  CStringEx server = "VexoComService_DataProviderSemaphoreServer";
};

// Engine 4: a separate provider process tells which engine and which
// connection data serve a provider and database. The engine asks it through
// a shared block guarded by two semaphores, opens the database on a server
// of the engine named in the answer and forwards every database operation to
// it. A database that is deleted tells the provider with a close request.
class CDBServerDataProvider : public CDBServer {
 public:
  explicit CDBServerDataProvider(const CStringEx& provider,
                                 const DataProviderObjectNames& names = DataProviderObjectNames());
  ~CDBServerDataProvider() override;

  bool Initialise() override;
  // Sends the close request for the database's token and unlinks it.
  bool RemoveDatabase(CDBDatabase* database) override;
  bool ListDatabases(std::vector<CStringEx>& names) override;
  // The create exchange: asks the provider, creates the engine server it
  // names and opens the database there.
  CDBDatabase* OpenDatabase(const CStringEx& name, const CStringEx& parameter) override;
  CDBDatabase* CreateDatabase(const CStringEx& name, const CStringEx& parameter, bool& flag) override;
  bool DropDatabase(const CStringEx& name) override;
  CDBErrorHolder* GetErrorHolder() override { return &holder_; }
  CDBError& GetError() override { return error_; }
  void SetNativeError(int32_t native_code) override;

  [[nodiscard]] const CStringEx& GetProvider() const { return provider_; }
  // The engine server of the latest successful create exchange; it belongs
  // to the database opened on it.
  [[nodiscard]] CDBServer* GetEngineServer() const { return engine_server_; }

 private:
  friend class CDBDatabaseDataProvider;

  // DB_ERR_DB_SPECIFIC, native code 0 and the text.
  void Fail(std::string_view text);
  // Waits for the provider's answer to the request at the block's start;
  // false when no provider took the request in time, or the one that took
  // it ended without answering.
  [[nodiscard]] bool AwaitAnswer(const std::string& request);
  // Takes the clients' semaphore, which the system gives back should this
  // process end holding it, and settles what an ended holder left behind.
  void TakeClients();
  // Whether the block starts with a create or close request.
  [[nodiscard]] bool HoldsRequest();
  // The text at the block's start, up to its zero byte.
  [[nodiscard]] std::string BlockText();
  // The close exchange; nothing before a successful Initialise.
  void SendClose(const CStringEx& token);
  // Fills the whole data area with zero bytes; the block is mapped.
  void ClearDataArea();
  // The same, and unmaps it.
  void WipeDataArea();
  void Forget(CDBServer* engine_server);

  CStringEx provider_;
  DataProviderObjectNames names_;
  CDBServer* engine_server_ = nullptr;
  std::unique_ptr<CSharedMemoryBlock> block_;
  std::unique_ptr<CNamedSemaphore> clients_;
  std::unique_ptr<CNamedSemaphore> server_semaphore_;
  CDBError error_{DBEngine::kDataProvider};
  CDBErrorHolder holder_{DBEngine::kDataProvider};
};

// A database opened through the provider. It owns the engine server of its
// create exchange and forwards to the database opened there; cursors made
// through it belong to that database.
class CDBDatabaseDataProvider : public CDBDatabase {
 public:
  CDBDatabaseDataProvider(CDBServerDataProvider* server, const CStringEx& name, const CStringEx& parameter,
                          std::unique_ptr<CDBServer> engine_server, CDBDatabase* forwarded, const CStringEx& token);
  ~CDBDatabaseDataProvider() override;

  bool Open() override;
  bool CreateTables(const NodeList& nodes, bool drop_first, bool& created) override;
  bool CreateTable(const CStringEx& name, CERNode* node) override;
  bool DropTables(const NodeList& nodes) override;
  bool DropTable(const CStringEx& name) override;
  CDBCursor* CreateCursor() override;
  bool CloseCursor(CDBCursor* cursor) override;
  bool ExecuteSQL(const CStringEx& statement) override;
  bool InsertRecord(const CStringEx& table, const CDBFieldValues& values) override;
  bool WriteRecord(const CStringEx& table, const CDBStone* stone) override;
  CDBError& GetError() override { return error_; }
  void SetNativeError(int32_t native_code) override;
  [[nodiscard]] CStringEx QuoteName(const CStringEx& name) const override;
  [[nodiscard]] CStringEx MakeLiteral(const CTypedValue& value) const override;
  [[nodiscard]] CStringEx MakeEquality(const CStringEx& quoted_name, const CTypedValue& value,
                                       const CStringEx& own_spelling) const override;
  bool BeginTransaction() override;
  bool CommitTransaction() override;
  bool RollbackTransaction() override;

  [[nodiscard]] CDBDatabase* GetForwarded() const { return forwarded_; }
  [[nodiscard]] const CStringEx& GetToken() const { return token_; }

 private:
  // Without a forwarded database: DB_ERR_DATABASE_NOT_INITIALISED.
  bool Missing();
  // Takes over the forwarded database's record after a failure.
  bool Forwarded(bool result);

  CDBError error_{DBEngine::kDataProvider};
  std::unique_ptr<CDBServer> engine_server_;
  CDBDatabase* forwarded_ = nullptr;
  CStringEx token_;
};

// Null when memory runs out.
[[nodiscard]] CDBServer* CreateDBServerDataProvider(const CStringEx& provider);

}  // namespace vexo
