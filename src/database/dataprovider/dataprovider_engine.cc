#include "database/dataprovider/dataprovider_engine.h"

#include <array>
#include <chrono>
#include <new>
#include <string>
#include <string_view>
#include <thread>

#include "database/ado/ado_engine.h"
#include "database/db_cursor.h"
#include "database/firebird/firebird_engine.h"
#include "database/imdb/imdb_engine.h"
#include "database/mysql/mysql_engine.h"
#include "database/sqlite/sqlite_server.h"
#include "database/xml/xml_server.h"
#include "platform/os/named_semaphore.h"
#include "platform/os/process_state.h"
#include "platform/os/shared_memory_block.h"

namespace vexo {

namespace {

constexpr std::string_view kNoObjects = "Speicherproblem - SYNC Objekte nicht erzeugt!";
constexpr std::string_view kNotStarted = "DataProvider wurde nicht angesprochen - wahrscheinlich nicht gestartet!";
constexpr std::string_view kTooSmall = "DataProvider buffer für ERModel zu klein!";
constexpr std::string_view kBadAnswer = "Antwortformat hat unerwartetem Format!";
constexpr std::string_view kUnsupported = "Provider meldet einem DB Stystem, der nicht unterstützt ist!";
constexpr std::string_view kNoServer = "GetServerInstance fehlgeschlagen!";
constexpr std::string_view kBadField =
    "Provider und Datenbankname dürfen keinen Tabulator und kein Nullbyte enthalten!";

constexpr std::string_view kCreate = "CREATE\t";
constexpr std::string_view kClose = "CLOSE\t";

constexpr size_t kConnectionFields = 5;
constexpr uint32_t kAnswerSliceMilliseconds = 100;  // how often a taken request looks at its provider
// A provider waits on its semaphore before any client signals: a request that
// nobody takes for this long has no provider.
constexpr std::chrono::seconds kUntakenLimit{1};

// Code, native code and text of another record, as they are.
void CopyRecord(CDBError& target, const CDBError& source) {
  const int32_t code = source.GetCode();
  const int32_t native = source.GetNativeCode();
  const CStringEx text = source.GetText();
  target.SetCode(code);
  target.SetNativeCode(native);
  target.SetText(text);
}

bool HasSeparator(const CStringEx& text) {
  return text.find_first_of(std::string_view("\t\0", 2)) != std::string::npos;
}

// Reads the answer from the start of the data area; the end of the area
// counts as a zero byte.
class AnswerReader {
 public:
  explicit AnswerReader(std::string bytes) : bytes_(std::move(bytes)) {
    const size_t zero = bytes_.find('\0');
    if (zero != std::string::npos) bytes_.resize(zero);
  }
  [[nodiscard]] bool AtEnd() const { return position_ >= bytes_.size(); }
  // Up to `count` bytes.
  std::string Take(size_t count) {
    std::string taken = bytes_.substr(position_, count);
    position_ += taken.size();
    return taken;
  }
  // The bytes up to the next tab; `ended` tells whether a tab ended them.
  std::string Field(bool& ended) {
    const size_t tab = bytes_.find('\t', position_);
    ended = tab != std::string::npos;
    const size_t end = ended ? tab : bytes_.size();
    std::string field = bytes_.substr(position_, end - position_);
    position_ = ended ? end + 1 : end;
    return field;
  }
  std::string Rest() { return Take(std::string::npos); }

 private:
  std::string bytes_;
  size_t position_ = 0;
};

}  // namespace

// --- server ----------------------------------------------------------------

CDBServerDataProvider::CDBServerDataProvider(const CStringEx& provider, const DataProviderObjectNames& names)
    : CDBServer(DBEngine::kDataProvider), provider_(provider), names_(names) {}

CDBServerDataProvider::~CDBServerDataProvider() {
  // Each database closes its engine database and tells the provider.
  while (!GetDatabaseList().empty()) delete GetDatabaseList().back().get();
  server_semaphore_.reset();
  clients_.reset();
  block_.reset();
}

void CDBServerDataProvider::Fail(std::string_view text) {
  SetError(DB_ERR_DB_SPECIFIC);
  SetNativeError(0);
  GetError().SetText(text);
}

void CDBServerDataProvider::SetNativeError(int32_t native_code) {
  GetError().SetNativeCode(native_code);
  GetError().SetText("");
}

bool CDBServerDataProvider::Initialise() {
  block_.reset(new (std::nothrow) CSharedMemoryBlock());
  clients_.reset(new (std::nothrow) CNamedSemaphore());
  server_semaphore_.reset(new (std::nothrow) CNamedSemaphore());
  if (!block_ || !clients_ || !server_semaphore_) {
    block_.reset();
    clients_.reset();
    server_semaphore_.reset();
    Fail(kNoObjects);
    return false;
  }
  bool opened = block_->Open(names_.memory);
  if (!opened) block_.reset();
  if (opened) {
    opened = clients_->Open(names_.clients);
    if (!opened) clients_.reset();
  }
  if (opened) {
    opened = server_semaphore_->Open(names_.server);
    if (!opened) server_semaphore_.reset();
  }
  if (!opened) {
    Fail(kNotStarted);
    return false;
  }
  return true;
}

bool CDBServerDataProvider::ListDatabases(std::vector<CStringEx>& names) {
  names.clear();
  return true;
}

CDBDatabase* CDBServerDataProvider::CreateDatabase(const CStringEx&, const CStringEx&, bool&) {
  SetError(DB_ERR_CALL_NOT_IMPLEMENTED);
  return nullptr;
}

bool CDBServerDataProvider::DropDatabase(const CStringEx&) {
  SetError(DB_ERR_CALL_NOT_IMPLEMENTED);
  return false;
}

bool CDBServerDataProvider::RemoveDatabase(CDBDatabase* database) {
  const auto* provided = dynamic_cast<CDBDatabaseDataProvider*>(database);
  if (provided == nullptr || !CDBServer::RemoveDatabase(database)) return false;
  SendClose(provided->GetToken());
  return true;
}

void CDBServerDataProvider::Forget(CDBServer* engine_server) {
  if (engine_server_ == engine_server) engine_server_ = nullptr;
}

void CDBServerDataProvider::ClearDataArea() {
  block_->Map();
  const std::string zeros(static_cast<size_t>(block_->capacity()), '\0');
  block_->Write(zeros.data(), zeros.size(), nullptr, false);
}

void CDBServerDataProvider::WipeDataArea() {
  ClearDataArea();
  block_->Unmap();
}

bool CDBServerDataProvider::AwaitAnswer(const std::string& request) {
  // A release that the provider was not yet waiting for comes back to this
  // wait: the block then still holds the request, and the signal goes out
  // again until the provider has taken it, for a bounded time. A provider
  // that took the request is waited for as long as its process runs.
  using Clock = std::chrono::steady_clock;
  const Clock::time_point untaken_until = Clock::now() + kUntakenLimit;
  for (;;) {
    if (!server_semaphore_->Wait(kAnswerSliceMilliseconds)) {
      if (!ProcessRuns(server_semaphore_->LastOperator())) return false;
      continue;
    }
    if (!block_->Map()) return true;
    std::string head(request.size(), '\0');
    size_t read = 0;
    block_->Read(head.data(), head.size(), &read);
    block_->Unmap();
    if (read != request.size() || head != request) return true;
    if (Clock::now() >= untaken_until) return false;
    server_semaphore_->Release();
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
}

bool CDBServerDataProvider::HoldsRequest() {
  if (!block_->Map()) return false;
  std::string head(kCreate.size(), '\0');
  size_t read = 0;
  block_->Read(head.data(), head.size(), &read);
  block_->Unmap();
  return head.rfind(kCreate, 0) == 0 || head.rfind(kClose, 0) == 0;
}

std::string CDBServerDataProvider::BlockText() {
  std::string bytes;
  if (block_->Map()) {
    bytes.resize(static_cast<size_t>(block_->capacity()));
    size_t read = 0;
    block_->Read(bytes.data(), bytes.size(), &read);
    bytes.resize(read);
    block_->Unmap();
  }
  const size_t zero = bytes.find('\0');
  if (zero != std::string::npos) bytes.resize(zero);
  return bytes;
}

// A clean exchange leaves no signal and no request behind. A client that
// ended in its exchange (the system gave its hold back) can leave either:
// its answer's signal is taken away, and its request is seen to its end, so
// that the provider's late answer never lands on the next request.
void CDBServerDataProvider::TakeClients() {
  clients_->Take(CNamedSemaphore::kInfinite);
  if (!HoldsRequest()) {
    static_cast<void>(server_semaphore_->Wait(0));
    return;
  }
  // A signal still out ends the exchange: either it is the request's, which
  // the provider then never took, or the answer's.
  if (server_semaphore_->Wait(0)) {
    WipeDataArea();
    return;
  }
  // The provider has it, or it was never signalled: signal it (a signal that
  // is out already stays one) and wait for its answer.
  const std::string left = BlockText();
  server_semaphore_->Release();
  static_cast<void>(AwaitAnswer(left));
  WipeDataArea();
}

void CDBServerDataProvider::SendClose(const CStringEx& token) {
  if (!block_ || !clients_ || !server_semaphore_) return;
  TakeClients();
  const std::string request = std::string(kClose) + std::string(token);
  if (block_->Map()) {
    block_->Write(request.data(), request.size(), nullptr, true);
    block_->Unmap();
  }
  server_semaphore_->Release();
  // A provider that is gone has nothing left to close.
  if (!AwaitAnswer(request)) WipeDataArea();
  clients_->GiveBack();
}

CDBDatabase* CDBServerDataProvider::OpenDatabase(const CStringEx& name, const CStringEx& parameter) {
  if (!block_ || !clients_ || !server_semaphore_) {
    Fail(kNoObjects);
    return nullptr;
  }
  // A tab or zero byte would shift the provider's fields.
  if (HasSeparator(provider_) || HasSeparator(name)) {
    Fail(kBadField);
    return nullptr;
  }

  TakeClients();
  bool whole = false;
  const std::string request = std::string(kCreate) + std::string(provider_) + "\t" + std::string(name) + "\t";
  if (block_->Map()) {
    block_->Write(request.data(), request.size(), nullptr, false);
    size_t written = 0;
    block_->Write(parameter.data(), parameter.size(), &written, true);
    whole = written == parameter.size() + 1;
    block_->Unmap();
  }
  if (!whole) {
    WipeDataArea();
    Fail(kTooSmall);
    clients_->GiveBack();
    return nullptr;
  }

  server_semaphore_->Release();
  if (!AwaitAnswer(request)) {
    WipeDataArea();
    clients_->GiveBack();
    Fail(kNotStarted);
    return nullptr;
  }
  AnswerReader answer(BlockText());
  // The answer can carry a password: nobody reads it from the block after us.
  auto finish = [this] {
    ClearDataArea();
    block_->Unmap();
    clients_->GiveBack();
  };

  if (answer.Take(3) != "OK\t") {
    bool ended = false;
    answer.Field(ended);
    const std::string message = ended ? answer.Rest() : std::string();
    finish();
    Fail(message);
    return nullptr;
  }
  std::array<std::string, 3> head;
  for (std::string& field : head) {
    bool ended = false;
    field = answer.Field(ended);
    if (!ended) {
      finish();
      Fail(kBadAnswer);
      return nullptr;
    }
  }
  std::array<CStringEx, kConnectionFields> fields;
  for (CStringEx& field : fields) {
    if (answer.AtEnd()) break;
    bool ended = false;
    field = CStringEx(answer.Field(ended));
    if (!ended) break;
  }
  finish();

  const CStringEx token(head[0]);
  const std::string& digit = head[1];
  const CStringEx database_name(head[2]);
  CDBServer* created = nullptr;
  if (digit == "1") {
    created = CreateDBServerMySQLFromText(fields[0], fields[1], fields[2], fields[3], fields[4]);
  } else if (digit == "2") {
    created = CreateDBServerADO(fields[0], fields[1], fields[2]);
  } else if (digit == "3") {
    created = CreateDBServerIMDB();
  } else if (digit == "5") {
    created = CreateDBServerFirebird(fields[0], fields[1], fields[2]);
  } else if (digit == "6") {
    created = CreateDBServerXMLFromText(fields[0], fields[1]);
  } else if (digit == "7") {
    created = CreateDBServerSQLite();
  } else {
    SendClose(token);
    Fail(kUnsupported);
    return nullptr;
  }
  std::unique_ptr<CDBServer> engine_server(created);
  if (!engine_server) {
    SendClose(token);
    Fail(kNoServer);
    return nullptr;
  }

  CDBDatabase* forwarded = nullptr;
  if (engine_server->Initialise()) forwarded = engine_server->OpenDatabase(database_name, parameter);
  if (forwarded == nullptr) {
    SendClose(token);
    CopyRecord(GetError(), engine_server->GetError());
    return nullptr;
  }

  CDBServer* engine = engine_server.get();
  auto database = std::unique_ptr<CDBDatabaseDataProvider>(
      new (std::nothrow) CDBDatabaseDataProvider(this, name, parameter, std::move(engine_server), forwarded, token));
  if (!database) {
    // The allocation failed before the engine server was handed over.
    engine_server.reset();
    SendClose(token);
    SetError(DB_ERR_CANNOT_CREATE_OBJECT);
    return nullptr;
  }
  engine_server_ = engine;
  return Adopt(std::move(database));
}

CDBServer* CreateDBServerDataProvider(const CStringEx& provider) {
  return new (std::nothrow) CDBServerDataProvider(provider);
}

// --- database --------------------------------------------------------------

CDBDatabaseDataProvider::CDBDatabaseDataProvider(CDBServerDataProvider* server, const CStringEx& name,
                                                 const CStringEx& parameter, std::unique_ptr<CDBServer> engine_server,
                                                 CDBDatabase* forwarded, const CStringEx& token)
    : CDBDatabase(DBEngine::kDataProvider, server, name, parameter),
      engine_server_(std::move(engine_server)),
      forwarded_(forwarded),
      token_(token) {}

CDBDatabaseDataProvider::~CDBDatabaseDataProvider() {
  DeleteCursors();
  // The engine server deletes the forwarded database: its cursors first, then
  // its connection.
  if (auto* server = static_cast<CDBServerDataProvider*>(GetServer()); server != nullptr) {
    server->Forget(engine_server_.get());
  }
  forwarded_ = nullptr;
  engine_server_.reset();
  LeaveServer();
}

bool CDBDatabaseDataProvider::Missing() {
  SetError(DB_ERR_DATABASE_NOT_INITIALISED);
  return false;
}

bool CDBDatabaseDataProvider::Forwarded(bool result) {
  if (!result) CopyRecord(GetError(), forwarded_->GetError());
  return result;
}

void CDBDatabaseDataProvider::SetNativeError(int32_t native_code) {
  GetError().SetNativeCode(native_code);
  GetError().SetText("");
}

bool CDBDatabaseDataProvider::Open() { return forwarded_ == nullptr ? Missing() : Forwarded(forwarded_->Open()); }

bool CDBDatabaseDataProvider::CreateTables(const NodeList& nodes, bool drop_first, bool& created) {
  return forwarded_ == nullptr ? Missing() : Forwarded(forwarded_->CreateTables(nodes, drop_first, created));
}

bool CDBDatabaseDataProvider::CreateTable(const CStringEx& name, CERNode* node) {
  return forwarded_ == nullptr ? Missing() : Forwarded(forwarded_->CreateTable(name, node));
}

bool CDBDatabaseDataProvider::DropTables(const NodeList& nodes) {
  return forwarded_ == nullptr ? Missing() : Forwarded(forwarded_->DropTables(nodes));
}

bool CDBDatabaseDataProvider::DropTable(const CStringEx& name) {
  return forwarded_ == nullptr ? Missing() : Forwarded(forwarded_->DropTable(name));
}

CDBCursor* CDBDatabaseDataProvider::CreateCursor() {
  if (forwarded_ == nullptr) {
    Missing();
    return nullptr;
  }
  CDBCursor* cursor = forwarded_->CreateCursor();
  Forwarded(cursor != nullptr);
  return cursor;
}

bool CDBDatabaseDataProvider::CloseCursor(CDBCursor* cursor) {
  return forwarded_ == nullptr ? Missing() : Forwarded(forwarded_->CloseCursor(cursor));
}

bool CDBDatabaseDataProvider::ExecuteSQL(const CStringEx& statement) {
  return forwarded_ == nullptr ? Missing() : Forwarded(forwarded_->ExecuteSQL(statement));
}

bool CDBDatabaseDataProvider::InsertRecord(const CStringEx& table, const CDBFieldValues& values) {
  return forwarded_ == nullptr ? Missing() : Forwarded(forwarded_->InsertRecord(table, values));
}

bool CDBDatabaseDataProvider::WriteRecord(const CStringEx& table, const CDBStone* stone) {
  return forwarded_ == nullptr ? Missing() : Forwarded(forwarded_->WriteRecord(table, stone));
}

CStringEx CDBDatabaseDataProvider::QuoteName(const CStringEx& name) const {
  return forwarded_ == nullptr ? CDBDatabase::QuoteName(name) : forwarded_->QuoteName(name);
}

CStringEx CDBDatabaseDataProvider::MakeLiteral(const CTypedValue& value) const {
  return forwarded_ == nullptr ? CDBDatabase::MakeLiteral(value) : forwarded_->MakeLiteral(value);
}

CStringEx CDBDatabaseDataProvider::MakeEquality(const CStringEx& quoted_name, const CTypedValue& value,
                                                const CStringEx& own_spelling) const {
  return forwarded_ == nullptr ? CDBDatabase::MakeEquality(quoted_name, value, own_spelling)
                               : forwarded_->MakeEquality(quoted_name, value, own_spelling);
}

bool CDBDatabaseDataProvider::BeginTransaction() {
  return forwarded_ == nullptr ? Missing() : Forwarded(forwarded_->BeginTransaction());
}

bool CDBDatabaseDataProvider::CommitTransaction() {
  return forwarded_ == nullptr ? Missing() : Forwarded(forwarded_->CommitTransaction());
}

bool CDBDatabaseDataProvider::RollbackTransaction() {
  return forwarded_ == nullptr ? Missing() : Forwarded(forwarded_->RollbackTransaction());
}

}  // namespace vexo
