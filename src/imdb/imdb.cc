#include "imdb/imdb.h"

#include <mutex>
#include <string>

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
  std::string fullName;
};

ProcessState& State() {
  static ProcessState state;
  return state;
}

std::string FullName(const char* baseName) {
  std::string name = baseName && *baseName ? baseName : kDefaultBaseName;
  return ImdbIsTerminalServer() ? "Global\\" + name : name;
}

void ForgetSharedImage() { CImdbStore::Process().OthersChanged(); }

}  // namespace

// The process-wide objects are made before the first facade, so that they
// outlive every facade, static ones included.
CImdb::CImdb()
    : instance_((State(), CImdbLocalStore::Process(), CImdbStore::Process(), std::make_unique<CImdbInstance>())) {}

CImdb::~CImdb() {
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
    CImdbLocalStore::Process().Reset();
    instance_->error = 7;
    return 0;
  }
  state.open = state.privateOnly = true;
  state.facades = 1;
  counted_ = true;
  foreignName_ = false;
  return 1;
}

int CImdb::Open(const char* filePath, const char* baseName) {
  ProcessState& state = State();
  std::lock_guard<std::recursive_mutex> hold(state.mutex);
  const std::string fullName = FullName(baseName);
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
  state.lock.onOthersChanged = &ForgetSharedImage;
  uint32_t code = 0;
  {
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
      if (shared.Fresh()) instance_->ClearLeftovers();
      if (!instance_->MoveCatalogToShared()) code = instance_->error ? instance_->error : 8;
    }
    if (code != 0 && shared.IsOpen()) {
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
  state.facades = state.privateOnly ? state.facades + (counted_ ? 0 : 1) : 1;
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
  if (!counted_) return;
  counted_ = false;
  foreignName_ = false;
  if (!state.open) return;
  {
    CImdbLockGuard guard(state.lock);
    instance_->ReleaseLocks();
    if (--state.facades > 0) return;
    // The last facade closes the process's database: no instance of the
    // process keeps a lock on what is about to go.
    ImdbForEachInstance([](CImdbInstance& instance) { instance.ReleaseLocks(); });
    CImdbStore& shared = CImdbStore::Process();
    if (shared.IsOpen()) instance_->RemoveProcessTables();
    CImdbLocalStore::Process().Reset();
    if (shared.IsOpen()) {
      shared.Close();
      if (shared.WasLast()) state.lock.RemoveName();
    }
    state.open = state.privateOnly = false;
    state.fullName.clear();
  }
  state.lock.Close();
}

uint32_t CImdb::GetLastError() {
  const uint32_t code = instance_->error;
  instance_->error = 0;
  return code;
}

const char* CImdb::GetErrorText(uint32_t code) { return ImdbErrorText(code); }

void CImdb::SetXmlMode(uint32_t mode) { instance_->xmlMode = mode; }

uint32_t CImdb::StatementState() const {
  ProcessState& state = State();
  std::lock_guard<std::recursive_mutex> hold(state.mutex);
  if (!state.open) return 20;
  if (foreignName_) return 1;
  return 0;
}

}  // namespace vexo::imdb
