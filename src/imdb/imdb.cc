/*
 * Opens and closes the one database that a process has, runs statements against it and reads their
 * results. The facades of a process share one state record, so each call that touches that state
 * takes its recursive mutex first and the named lock between processes second. A statement goes
 * through RunCompiled, which wraps the produced set as the current result; the Move and Get calls
 * then read that result until CloseResult drops it together with its table locks. The database
 * lasts until the last counted facade closes.
 */
#include "imdb/imdb.h"

#include <chrono>
#include <cmath>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>

#include "imdb/compiled/compiled_result.h"
#include "imdb/compiled/statement_run.h"
#include "imdb/storage/imdb_error.h"
#include "imdb/storage/instance.h"
#include "imdb/storage/local_store.h"
#include "imdb/storage/named_lock.h"
#include "imdb/storage/shared_store.h"
#include "imdb/storage/text_helpers.h"

namespace vexo::imdb {
namespace {

constexpr const char* kDefaultBaseName = "Lazwumm9x";
constexpr uint32_t kSmallestSharedMemory = 1024 * 1024;

// What all facades of the process share.
struct ProcessState {
  std::recursive_mutex mutex;  // guards the fields below
  CImdbNamedLock& lock = CImdbNamedLock::Process();
  bool open = false;
  bool privateOnly = false;  // open without a shared store
  int facades = 0;           // facades that called Open while the database is open
  uint64_t opening = 0;      // counts the openings of the process's database
  std::string fullName;
};

ProcessState& State() {
  // Made on first use. The constructor calls this before anything else, so the record is complete
  // before a static facade is, and is destroyed after it.
  static ProcessState state;
  return state;
}

std::string FullName(const char* baseName) {
  std::string name = baseName && *baseName ? baseName : kDefaultBaseName;
  // The "Global\" prefix puts a kernel object name into the namespace that all sessions of a
  // terminal server share. The default name becomes "Global\Lazwumm9x" there and stays "Lazwumm9x"
  // elsewhere.
  return ImdbIsTerminalServer() ? "Global\\" + name : name;
}

void ForgetSharedImage() { CImdbStore::Process().OthersChanged(); }

void TakenByThisProcess(uint64_t take, uint64_t deadHolderTake) { CImdbStore::Process().Taken(take, deadHolderTake); }

void ReleasingByThisProcess() {
  // The lock is also let go when the store is not open: after Open was refused with 65, and at the
  // end of the last Close, which closes the store while its guard still holds the lock.
  if (CImdbStore::Process().IsOpen()) CImdbStore::Process().Releasing();
}

}  // namespace

// The process-wide objects are made before the first facade, so that they
// outlive every facade, static ones included.
CImdb::CImdb()
    : instance_((State(), CImdbLocalStore::Process(), CImdbStore::Process(), std::make_unique<CImdbInstance>())) {}

CImdb::~CImdb() {
  // The result goes first, because CloseResult still calls into sql_. Then sql_ goes, as it refers
  // to the instance, and Close gives up this facade's count. If other facades keep the named lock
  // open, the instance shuts down under it.
  CloseCursor();
  sql_.reset();
  Close();
  ProcessState& state = State();
  std::lock_guard<std::recursive_mutex> hold(state.mutex);
  if (state.lock.IsOpen()) {
    CImdbLockGuard guard(state.lock);
    instance_->Shutdown();
  } else {
    instance_->Shutdown();
  }
}

int CImdb::HoldPrivate() {
  ProcessState& state = State();
  std::lock_guard<std::recursive_mutex> hold(state.mutex);
  // Any open database will do for a private holder, shared or not, so this succeeds where Open
  // would report 1. The counted_ flag lets a facade add itself to the count once, however often it
  // calls.
  if (state.open) {
    if (!counted_) {
      counted_ = true;
      ++state.facades;
    }
    return 1;
  }
  CImdbLockGuard guard(state.lock);
  if (CImdbLocalStore::Process().Init() != 0) {
    instance_->error = 7;
    return 0;
  }
  if (!instance_->CreateCatalog(false)) {
    // Undoes the Init above. state.open is still false, so the next call starts from the
    // beginning.
    CImdbLocalStore::Process().Reset();
    instance_->error = 7;
    return 0;
  }
  state.open = state.privateOnly = true;
  ++state.opening;
  state.facades = 1;
  counted_ = true;
  foreignName_ = false;
  return 1;
}

int CImdb::Open(const char* filePath, const char* baseName) {
  ProcessState& state = State();
  std::lock_guard<std::recursive_mutex> hold(state.mutex);
  const std::string fullName = FullName(baseName);
  // A facade refused here still keeps the database open. With "A" open, a second facade that asks
  // for "A" gets code 1 but may run statements, while one that asks for "B" is marked foreign and
  // StatementState answers 1 to it.
  if (state.open && !state.privateOnly) {
    if (!counted_) {
      counted_ = true;
      ++state.facades;
      foreignName_ = fullName != state.fullName;
    }
    instance_->error = 1;
    return 0;
  }
  if (!state.lock.Open(fullName)) {
    instance_->error = 3;
    return 0;
  }
  // The hooks are set before the guard below takes the lock, so they are in place for that first
  // taking too.
  state.lock.onOthersChanged = &ForgetSharedImage;
  state.lock.onTaken = &TakenByThisProcess;
  state.lock.onReleasing = &ReleasingByThisProcess;
  uint32_t code = 0;
  {
    // The inner block ends the guard before the failure path below closes the lock that it holds.
    CImdbLockGuard guard(state.lock);
    CImdbStore& shared = CImdbStore::Process();
    if (instance_->sharedMemorySize < kSmallestSharedMemory) {
      code = 65;
    } else if (const int opened = shared.Open(filePath, fullName, instance_->sharedMemorySize); opened != 0) {
      code = static_cast<uint32_t>(opened);
      if (shared.WasLast()) state.lock.RemoveName();
    } else if (!state.privateOnly && CImdbLocalStore::Process().Init() != 0) {
      code = 7;
    } else {
      if (shared.Fresh()) {
        instance_->ClearLeftovers();
      } else {
        instance_->RemoveEndedProcessRows();
      }
      if (!instance_->MoveCatalogToShared()) code = instance_->error ? instance_->error : 8;
    }
    if (code != 0 && shared.IsOpen()) {
      // The private store is reset only when no private holder had it before this call; such
      // holders go on using theirs after a failed Open.
      if (!state.privateOnly) CImdbLocalStore::Process().Reset();
      shared.Close();
      if (shared.WasLast()) state.lock.RemoveName();
    }
  }
  if (code != 0) {
    state.lock.Close();
    instance_->error = code;
    return 0;
  }
  // Private holders keep their counts when the shared store joins them. With two holders, an Open
  // by one of them leaves 2, and an Open by a third facade makes 3. With nothing open before, the
  // count starts at 1.
  state.facades = state.privateOnly ? state.facades + (counted_ ? 0 : 1) : 1;
  if (!state.open) ++state.opening;
  state.open = true;
  state.privateOnly = false;
  state.fullName = fullName;
  counted_ = true;
  foreignName_ = false;
  return 1;
}

void CImdb::Close() {
  ProcessState& state = State();
  std::lock_guard<std::recursive_mutex> hold(state.mutex);
  // A second Close, or one without an Open or HoldPrivate before it, does nothing and cannot take
  // away another facade's count.
  if (!counted_) return;
  counted_ = false;
  foreignName_ = false;
  if (!state.open) return;
  {
    CImdbLockGuard guard(state.lock);
    CloseResult();
    instance_->ReleaseLocks();
    if (--state.facades > 0) return;
    // The last facade closes the process's database: no instance of the
    // process keeps a lock on what is about to go.
    // Results that refer to table rows take copies first.
    ImdbForEachInstance([](CImdbInstance& instance) {
      if (instance.result) instance.result->Materialize();
      instance.ReleaseLocks();
    });
    CImdbStore& shared = CImdbStore::Process();
    // The process's tables are removed while the shared store is still open. The private store can
    // go only now, after the results above have taken their copies.
    if (shared.IsOpen()) instance_->RemoveProcessTables();
    CImdbLocalStore::Process().Reset();
    if (shared.IsOpen()) {
      shared.Close();
      if (shared.WasLast()) state.lock.RemoveName();
    }
    state.open = state.privateOnly = false;
    state.fullName.clear();
  }
  // Closed outside the block, once the guard has let the lock go.
  state.lock.Close();
}

uint64_t CImdb::GetDroppedRows() const { return CImdbStore::Process().DroppedRows(); }

uint32_t CImdb::GetLastError() {
  const uint32_t code = instance_->error;
  instance_->error = 0;
  return code;
}

const char* CImdb::GetErrorText(uint32_t code) { return ImdbErrorText(code); }

void CImdb::SetXmlMode(uint32_t mode) { instance_->xmlMode = mode; }

uint32_t CImdb::StatementState() const {
  ProcessState& state = State();
  // The mutex is recursive because BeginStatement calls this while RunCompiled already holds it.
  std::lock_guard<std::recursive_mutex> hold(state.mutex);
  if (!state.open) return 20;
  if (foreignName_) return 1;
  return 0;
}

namespace {

const char kEmpty[1] = {0};

// Public type codes of result columns.
int PublicType(int32_t token) {
  switch (token) {
    case kTypeYesNo:
    case kTypeBool:
    case kTypeBoolean:
    case compiled::kValueBoolean:
      return 1;
    case kTypeDate:
    case kTypeTime:
    case kTypeDateTime:
      return 2;
    case kTypeSmallInt:
    case kTypeShort:
    case kTypeLong:
    case kTypeInteger:
    case kTypeInt:
    case kTypeCounter:
    case kValueInteger:
      return 3;
    case kTypeSingle:
    case kTypeFloat:
    case kTypeDouble:
    case kTypeCurrency:
    case kTypeReal:
    case kValueDouble:
      return 4;
    case kTypeChar:
    case kTypeCharacter:
    case kTypeVarchar:
    case kTypeText:
    case kValueString:
    case compiled::kValueXmlText:
      return 5;
    case kTypeBlob:
    case kTypeLongBinary:
      return 6;
    case kTypeGuid:
      return 7;
    default:
      return 0;
  }
}

}  // namespace

void CImdb::CloseResult() {
  if (sqlResult_) {
    // The compiled road frees its set, gives the rows that a GRAB took back
    // to their stores and lets the locks go; a copy made at the process's
    // last Close has none of these left.
    if (!sqlResult_->Materialized()) sql_->CloseResult();
    sqlResult_.reset();
    instance_->ReleaseLocks();
  }
  result_ = nullptr;
  row_ = -1;
  // The instance was given the same result pointer by SetResult and must drop it along with the
  // object.
  instance_->ClearResult();
}

bool CImdb::BeginStatement() {
  instance_->error = 0;
  if (const uint32_t code = StatementState(); code != 0) {
    instance_->error = code;
    return false;
  }
  instance_->preparedArguments.clear();
  return true;
}

int CImdb::ExecSql(const char* statement) { return RunCompiled(statement, false); }

int CImdb::ExecXql(const char* statement) { return RunCompiled(statement, true); }

int CImdb::RunCompiled(const char* statement, bool xquery) {
  ProcessState& state = State();
  std::lock_guard<std::recursive_mutex> hold(state.mutex);
  if (!BeginStatement()) return 0;
  if (!sql_) {
    sql_ = std::make_unique<compiled::CImdbCompiledSql>(*instance_);
    sql_->closePrevious = [this] { CloseResult(); };
  }
  sql_->SetXquery(xquery);
  CImdbLockGuard guard(state.lock);
  // The callback is the pause between tries for table locks. It lets the named lock go for a
  // millisecond so that other processes can finish and free their tables. The process mutex stays
  // held, so other threads of this process keep waiting.
  const int ran = sql_->Run(statement, [&state] {
    state.lock.Unlock();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    state.lock.Lock();
  });
  // If the run never closed the previous result, sqlResult_ is still set and stays the current
  // one.
  if (compiled::CImdbCursor* set = sql_->Result(); set && !sqlResult_) {
    sqlResult_ = std::make_unique<compiled::CImdbCompiledResult>(*sql_, *set);
    result_ = sqlResult_.get();
    resultOpening_ = state.opening;
    row_ = -1;
    instance_->ClearResult();
    instance_->SetResult(result_);
  }
  return ran;
}

const void* CImdb::MoveFirst() {
  const void* row = instance_->MoveFirst();
  // GetInt reads row_ while GetValue goes through the instance, so both move calls copy the index
  // to keep the two on the same row.
  row_ = instance_->rowIndex;
  return row;
}

const void* CImdb::MoveNext() {
  const void* row = instance_->MoveNext();
  row_ = instance_->rowIndex;
  return row;
}

int CImdb::GetColumnCount() {
  if (!result_) {
    instance_->error = 32;
    return -1;
  }
  return static_cast<int>(result_->ColumnCount());
}

const char* CImdb::GetColumnName(int column) {
  // The comma expression stores the code and then yields the null pointer as the return value.
  if (!result_) return instance_->error = 32, nullptr;
  if (column < 1 || column > static_cast<int>(result_->ColumnCount())) return instance_->error = 33, nullptr;
  return result_->ColumnName(static_cast<size_t>(column - 1));
}

int CImdb::GetColumnType(int column) {
  if (!result_) return instance_->error = 32, 0;
  if (column < 1 || column > static_cast<int>(result_->ColumnCount())) return instance_->error = 33, 0;
  return PublicType(result_->ColumnType(static_cast<size_t>(column - 1)));
}

int CImdb::ColumnIndex(const char* name) {
  if (!result_) return instance_->error = 32, 0;
  // The answer counts from 1, which leaves 0 for "not found". A null name skips the loop and ends
  // in code 34 like an unknown one.
  for (size_t c = 0; name && c < result_->ColumnCount(); ++c)
    if (std::strcmp(result_->ColumnName(c), name) == 0) return static_cast<int>(c + 1);
  instance_->error = 34;
  return 0;
}

int CImdb::GetColumnTypeByName(const char* name) {
  const int column = ColumnIndex(name);
  return column ? GetColumnType(column) : 0;
}

int32_t CImdb::GetInt(int column) {
  if (!result_ || row_ < 0) return instance_->error = 32, 0;
  if (column < 1 || column > static_cast<int>(result_->ColumnCount())) return instance_->error = 33, 0;
  const ImdbValue v = result_->Value(static_cast<size_t>(row_), static_cast<size_t>(column - 1));
  // Keeps the low 32 bits, so 4294967297 reads as 1.
  if (v.kind == ImdbValue::kInt) return static_cast<int32_t>(static_cast<uint32_t>(v.i));
  if (v.kind == ImdbValue::kDouble) {
    // A double in range is cut toward zero. One beyond it goes through 64 bits and keeps the low
    // 32, so 4294967297.0 gives 1. Written with "!", the test also sends NaN this way; NaN,
    // infinities and magnitudes from 9.2e18 up give 0, since casting them would be undefined.
    if (!(v.d > -2147483649.0 && v.d < 2147483648.0))
      return static_cast<int32_t>(static_cast<uint32_t>(
          static_cast<uint64_t>(static_cast<int64_t>(std::isfinite(v.d) && v.d > -9.2e18 && v.d < 9.2e18 ? v.d : 0))));
    return static_cast<int32_t>(v.d);
  }
  return 0;
}

int32_t CImdb::GetIntByName(const char* name) {
  const int column = ColumnIndex(name);
  return column ? GetInt(column) : 0;
}

const char* CImdb::GetValue(int column, uint32_t* length) {
  // A negative column becomes 0 instead of wrapping round to a huge unsigned number.
  return instance_->GetValue(column < 0 ? 0U : static_cast<uint32_t>(column), length);
}

const char* CImdb::GetValueByName(const char* name, uint32_t* length) {
  if (length) *length = 0;
  const int column = ColumnIndex(name);
  return column ? GetValue(column, length) : kEmpty;
}

int CImdb::GetRowCount() { return result_ ? static_cast<int>(result_->RowCount()) : 0; }

int CImdb::CloseCursor() {
  if (!result_) return 1;
  ProcessState& state = State();
  std::lock_guard<std::recursive_mutex> hold(state.mutex);
  if (state.lock.IsOpen()) {
    CImdbLockGuard guard(state.lock);
    CloseResult();
  } else {
    // A database of private tables alone has no named lock, but the result's
    // table locks go all the same.
    CloseResult();
  }
  return 1;
}

}  // namespace vexo::imdb
