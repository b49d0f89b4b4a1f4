/*
 * Keeps one connection to a MySQL server and uses it to list and open databases. Library calls go
 * through the function table from GetMySQLApi, so each method tests that table for null before
 * using it. The constructor and destructor share a locked count of live servers, which decides
 * when the library's process-wide state ends. Initialise must succeed before ListDatabases or
 * OpenDatabase can work, because they read from the connection it makes through Connect.
 */
#include <mysql.h>

#include <cstdlib>
#include <mutex>
#include <new>

#include "database/mysql/mysql_engine.h"

namespace vexo {

namespace {

// The library's process-wide state ends with the last server.
std::mutex server_count_lock;
// Read and changed only under server_count_lock. A server is counted even when the library did not
// load, so that the destructor's decrement always has its match.
int32_t server_count = 0;

// Gives the client library a null pointer for an empty text, which it takes as "not specified".
// The pointer lives only as long as the string passed in, so it must not outlast the call it is
// made for.
const char* OrNull(const CStringEx& text) { return text.empty() ? nullptr : text.c_str(); }

}  // namespace

CDBServerMySQL::CDBServerMySQL(const CStringEx& host, int32_t port, const CStringEx& user, const CStringEx& password,
                               bool compress)
    : CDBServer(DBEngine::kMySQL), host_(host), port_(port), user_(user), password_(password), compress_(compress) {
  // The lock covers both the count and server_init, so a server being destroyed on another thread
  // cannot end the library between the two.
  const std::lock_guard guard(server_count_lock);
  ++server_count;
  if (LoadMySQLLibrary()) GetMySQLApi()->server_init(-1, nullptr, nullptr);
}

CDBServerMySQL::~CDBServerMySQL() {
  // The order matters: the databases hold a pointer to this server and go first, then its
  // connection, and the library's own state last. With two servers alive, the first destructor
  // takes the count from 2 to 1 and leaves the library running for the other.
  DeleteDatabases();
  const MySQLApi* api = GetMySQLApi();
  if (api != nullptr && connection_ != nullptr) {
    api->close(connection_);
    api->thread_end();
  }
  const std::lock_guard guard(server_count_lock);
  if (--server_count == 0 && api != nullptr) api->server_end();
}

// Returns a new connection that the caller must close, or null with the reason in record. The
// caller picks init_failure, the code reported when the library cannot allocate a connection at
// all.
st_mysql* CDBServerMySQL::Connect(const CStringEx& database, CDBError& record, int32_t init_failure) const {
  const MySQLApi* api = GetMySQLApi();
  if (api == nullptr) {
    record.SetCode(DB_ERR_DB_LIBRARY_NOT_LOADED);
    return nullptr;
  }
  MYSQL* connection = api->init(nullptr);
  if (connection == nullptr) {
    record.SetCode(init_failure);
    return nullptr;
  }
  // An empty host and "localhost" would go to the local socket and ignore the
  // port; both mean the server on this machine by TCP.
  CStringEx host = host_;
  CStringEx lower = host;
  lower.MakeLower();
  if (host.empty() || lower == "localhost") host = "127.0.0.1";
  // Port 0 means "not given" and becomes 3306, the MySQL default.
  const unsigned int port = port_ == 0 ? 3306U : static_cast<unsigned int>(port_);
  const unsigned long flags = compress_ ? CLIENT_COMPRESS : 0UL;
  if (api->real_connect(connection, host.c_str(), OrNull(user_), OrNull(password_), OrNull(database), port, nullptr,
                        flags) == nullptr) {
    record.SetCode(DB_ERR_DB_SPECIFIC);
    // The error number and text belong to the connection, so both are read before close frees it.
    const unsigned int number = api->errno_(connection);
    record.SetNativeCode(static_cast<int32_t>(number));
    record.SetText(number != 0 ? api->error(connection) : "");
    api->close(connection);
    return nullptr;
  }
  return connection;
}

bool CDBServerMySQL::Initialise() {
  const MySQLApi* api = GetMySQLApi();
  if (api == nullptr) {
    SetError(DB_ERR_DB_LIBRARY_NOT_LOADED);
    return false;
  }
  // A second call keeps the connection already made.
  if (connection_ != nullptr) return true;
  api->thread_init();
  static_cast<void>(api->thread_safe());
  connection_ = Connect("", error_, DB_ERR_SERVER_NOT_INITIALISED);
  return connection_ != nullptr;
}

bool CDBServerMySQL::ListDatabases(std::vector<CStringEx>& names) {
  names.clear();
  const MySQLApi* api = GetMySQLApi();
  if (api == nullptr || connection_ == nullptr) {
    SetError(api == nullptr ? DB_ERR_DB_LIBRARY_NOT_LOADED : DB_ERR_SERVER_NOT_INITIALISED);
    return false;
  }
  MYSQL_RES* result = api->list_dbs(connection_, nullptr);
  if (result == nullptr) return true;
  while (MYSQL_ROW row = api->fetch_row(result)) {
    if (row[0] == nullptr || row[0][0] == '\0') continue;
    CStringEx name(row[0]);
    name.MakeLower();
    names.push_back(std::move(name));
  }
  api->free_result(result);
  return true;
}

// The name is matched without regard to case, since ListDatabases returns lower-case names:
// "Sales" finds a database listed as "SALES". The new object still receives the name as the caller
// wrote it.
CDBDatabase* CDBServerMySQL::OpenDatabase(const CStringEx& name, const CStringEx& parameter) {
  std::vector<CStringEx> names;
  if (!ListDatabases(names)) {
    // Replaces the code that ListDatabases set, so the caller sees one error for both cases.
    SetError(DB_ERR_DATABASE_NOT_FOUND);
    return nullptr;
  }
  CStringEx wanted = name;
  wanted.MakeLower();
  bool found = false;
  for (const CStringEx& listed : names) found = found || listed == wanted;
  if (!found) {
    SetError(DB_ERR_DATABASE_NOT_FOUND);
    return nullptr;
  }
  auto database = std::unique_ptr<CDBDatabaseMySQL>(new (std::nothrow) CDBDatabaseMySQL(this, name, parameter));
  if (!database) {
    SetError(DB_ERR_CANNOT_CREATE_OBJECT);
    return nullptr;
  }
  return Adopt(std::move(database));
}

CDBDatabase* CDBServerMySQL::CreateDatabase(const CStringEx& /*name*/, const CStringEx& /*parameter*/, bool& /*flag*/) {
  SetError(DB_ERR_CALL_NOT_IMPLEMENTED);
  return nullptr;
}

bool CDBServerMySQL::DropDatabase(const CStringEx& /*name*/) {
  SetError(DB_ERR_CALL_NOT_IMPLEMENTED);
  return false;
}

void CDBServerMySQL::SetNativeError(int32_t native_code) {
  GetError().SetNativeCode(native_code);
  const MySQLApi* api = GetMySQLApi();
  GetError().SetText(native_code != 0 && api != nullptr && connection_ != nullptr ? api->error(connection_) : "");
}

CDBServer* CreateDBServerMySQL(const CStringEx& host, int32_t port, const CStringEx& user, const CStringEx& password,
                               bool compress) {
  return new (std::nothrow) CDBServerMySQL(host, port, user, password, compress);
}

CDBServer* CreateDBServerMySQLFromText(const CStringEx& host, const CStringEx& port, const CStringEx& user,
                                       const CStringEx& password, const CStringEx& compress) {
  // Parsing stops at the first character that is not a digit: "3307x" gives 3307, while "" and
  // "abc" give 0, which Connect turns into the default port. In the same way compress is on for
  // "1" but off for "true".
  const auto port_number = static_cast<int32_t>(std::strtoul(port.c_str(), nullptr, 10));
  const bool compressed = std::strtol(compress.c_str(), nullptr, 10) != 0;
  return CreateDBServerMySQL(host, port_number, user, password, compressed);
}

}  // namespace vexo
