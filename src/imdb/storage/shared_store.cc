#include "imdb/storage/shared_store.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "imdb/storage/reader_list.h"
#include "platform/os/native_path.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#endif

namespace vexo::imdb {

uint8_t* ImdbSharedBase = nullptr;

namespace {

// The first page of the named object says where the image is: in the object
// itself, after this page, or in the backing file whose path it holds.
struct MappingRecord {
  char magic[8];
  uint32_t fileBacked;
  uint32_t mappingSize;
  char path[kPageSize - 16];
};
static_assert(sizeof(MappingRecord) == kPageSize);

constexpr char kMagic[8] = {'V', 'E', 'X', 'O', 'I', 'M', 'D', 'B'};
constexpr uint32_t kLargestMapping = 0x80000000u;

bool LockObject(int fd, int operation) {
  while (::flock(fd, operation) != 0) {
    if (errno != EINTR) return false;
  }
  return true;
}

// A stored header that this process can use without running off the file.
bool HeaderIsOurs(const ImdbSharedHeader& header, uint64_t fileSize) {
  if (header.lowestBreak != kHeaderSize) return false;
  if (header.breakOffset < kHeaderSize || header.breakOffset > fileSize) return false;
  if (header.mappingSize < header.breakOffset || header.mappingSize > kLargestMapping) return false;
  if (header.rootsOffset < kHeaderSize || uint64_t{header.rootsOffset} + sizeof(ImdbTrieRoots) > header.breakOffset)
    return false;
  if (header.top != 32 && (header.top < kHeaderSize || header.top >= header.breakOffset)) return false;
  if (header.breakBase != -1 && (header.breakBase < static_cast<int32_t>(kHeaderSize) ||
                                 static_cast<uint32_t>(header.breakBase) >= header.breakOffset))
    return false;
  return true;
}

}  // namespace

std::string ImdbObjectName(const std::string& fullName, const char* suffix) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string name = "/vexo-imdb-";
  for (const char c : fullName) {
    const auto byte = static_cast<unsigned char>(c);
    if ((byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') || (byte >= '0' && byte <= '9') || byte == '_' ||
        byte == '-') {
      name += c;
    } else {
      name += '%';
      name += kHex[byte >> 4];
      name += kHex[byte & 15];
    }
  }
  name += suffix;
  if (name.size() > 250) return {};
  return name;
}

// The process's reader list is made before the store, so that it outlives
// the store and every close that runs as the process exits.
CImdbStore::CImdbStore() : CImdbStoreBase(8) {
  CImdbReaderList::Process();
  KeepEntryCache();
}

CImdbStore::~CImdbStore() { Close(); }

CImdbStore& CImdbStore::Process() {
  static CImdbStore store;
  return store;
}

void CImdbStore::ForgetShadow() const {
#if defined(__SANITIZE_ADDRESS__)
  if (IsOpen()) ASAN_UNPOISON_MEMORY_REGION(Base(), mapped_);
#endif
}

int CImdbStore::Open(const char* fileName, const std::string& fullName, uint32_t mappingSize) {
  Close();
  fresh_ = wasLast_ = false;
  objectName_ = ImdbObjectName(fullName, ".map");
  if (objectName_.empty()) return 15;
  for (int attempt = 0; attempt < 3; ++attempt) {
    int fd = ::shm_open(objectName_.c_str(), O_RDWR | O_CLOEXEC, 0);
    if (fd >= 0) {
      if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        objectFd_ = fd;
        const int attached = Attach();
        if (attached != 0) {
          Release();
          return attached;
        }
        CImdbReaderList::Process().Open(fullName, false);
        if (repairWaiting_ || Header()->repairPending == kRepairDue) Repair();
        return 0;
      }
      // Nobody alive is attached: what the name holds is left over.
      ::shm_unlink(objectName_.c_str());
      ::close(fd);
    }
    fd = ::shm_open(objectName_.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0660);
    if (fd < 0 && errno == EEXIST) continue;
    if (fd < 0) return 15;
    ::fchmod(fd, 0660);
    objectFd_ = fd;
    if (!LockObject(fd, LOCK_EX)) {
      ::shm_unlink(objectName_.c_str());
      Release();
      wasLast_ = true;
      return 15;
    }
    const int created = CreateImage(fileName, mappingSize);
    if (created == 812) return created;  // repaired and closed again
    if (created != 0) {
      ::shm_unlink(objectName_.c_str());
      Release();
      wasLast_ = true;  // nobody else is attached either
      return created;
    }
    LockObject(objectFd_, LOCK_SH);
    CImdbReaderList::Process().Open(fullName, true);
    return 0;
  }
  return 15;
}

int CImdbStore::Attach() {
  MappingRecord record{};
  if (::pread(objectFd_, &record, sizeof record, 0) != static_cast<ssize_t>(sizeof record) ||
      std::memcmp(record.magic, kMagic, sizeof kMagic) != 0 || record.mappingSize < kHeaderSize)
    return 13;
  record.path[sizeof record.path - 1] = 0;
  void* view = MAP_FAILED;
  if (record.fileBacked) {
    fileFd_ = ::open(record.path, O_RDWR | O_CLOEXEC);
    if (fileFd_ < 0) return 13;
    filePath_ = record.path;
    view = ::mmap(nullptr, record.mappingSize, PROT_READ | PROT_WRITE, MAP_SHARED, fileFd_, 0);
  } else {
    view = ::mmap(nullptr, record.mappingSize, PROT_READ | PROT_WRITE, MAP_SHARED, objectFd_, kPageSize);
  }
  if (view == MAP_FAILED) return 13;
  mapped_ = record.mappingSize;
  SetImage(static_cast<uint8_t*>(view));
  ImdbSharedBase = Base();
  if (!LockObject(objectFd_, LOCK_SH)) return 13;
  Header()->openCount += 1;
  return 0;
}

int CImdbStore::CreateImage(const char* fileName, uint32_t mappingSize) {
  bool image = false;
  uint64_t fileLength = 0;
  uint32_t size = mappingSize;
  void* view = MAP_FAILED;
  if (fileName) {
    const std::string path = NativePath(fileName);
    fileFd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0660);
    if (fileFd_ < 0) return 12;
    char resolved[PATH_MAX];
    filePath_ = ::realpath(path.c_str(), resolved) ? resolved : path;
    if (filePath_.size() >= sizeof(MappingRecord::path)) return 12;
    ImdbSharedHeader stored{};
    const ssize_t read = ::pread(fileFd_, &stored, kHeaderSize, 0);
    struct stat status {};
    if (read < 0 || ::fstat(fileFd_, &status) != 0) return 14;
    if (read == static_cast<ssize_t>(kHeaderSize)) {
      // A file that does not hold an image of ours is left as it is.
      if (!HeaderIsOurs(stored, static_cast<uint64_t>(status.st_size))) return 14;
      image = true;
      fileLength = static_cast<uint64_t>(status.st_size);
      if (stored.mappingSize > size) size = stored.mappingSize;
    }
    view = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fileFd_, 0);
  } else {
    if (::ftruncate(objectFd_, kPageSize) != 0) return 15;
    view = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, objectFd_, kPageSize);
  }
  if (view == MAP_FAILED) return 61;
  mapped_ = size;
  SetImage(static_cast<uint8_t*>(view));
  ImdbSharedBase = Base();

  MappingRecord record{};
  std::memcpy(record.magic, kMagic, sizeof kMagic);
  record.fileBacked = fileFd_ >= 0;
  record.mappingSize = size;
  std::memcpy(record.path, filePath_.data(), filePath_.size());
  if (::pwrite(objectFd_, &record, sizeof record, 0) != static_cast<ssize_t>(sizeof record)) return 15;

  ImdbSharedHeader* header = Header();
  repairWaiting_ = false;
  if (image) {
    const bool notClosed = header->openCount != 0;
    // A file is outside input: nothing in it is followed before the whole
    // image has been made whole. When the last process that had it open
    // died, that is all that happens before the file is closed again.
    if (!RepairWholeImage(fileLength)) return 14;
    if (notClosed) {
      header->openCount = 1;
      Close();
      return 812;
    }
    if (header->mappingSize < size) header->mappingSize = size;
    header->openCount = 1;
    fresh_ = true;
    return 0;
  }
  if (!Commit(0, kHeaderSize)) return 15;
  if (InitImage(size) != 0) return 15;
  header->openCount = 1;
  fresh_ = true;
  return 0;
}

void CImdbStore::Taken(uint64_t take, uint64_t deadHolderTake) {
  SetChangeMark(ImdbTakeMark(take));
  if (deadHolderTake != 0) repairWaiting_ = true;
  if (IsOpen() && (repairWaiting_ || Header()->repairPending == kRepairDue)) Repair();
}

void CImdbStore::Repair() {
  repairWaiting_ = false;
  ImdbSharedHeader* header = Header();
  // From here until the repair has finished, whoever takes the lock after
  // this process repairs again, even when this process lets it go alive.
  header->repairPending = kRepairDue;
  std::atomic_signal_fence(std::memory_order_seq_cst);
  OthersChanged();
  // Without blocks that can be walked nothing is known to be whole, and
  // the tables are left as they are.
  const std::optional<std::vector<uint32_t>> inUse = RebuildFreeLists();
  if (!inUse) {
    header->repairPending = kRepairNone;
    return;
  }
  bool complete = true;
  RepairTables(*inUse, &complete);
  // What the dead and the cut-off left taken goes back, heap blocks and the
  // slots of the trie's pools alike (a cut can leave a pool's free list
  // short); with that room, keys that did not fit may fit now.
  if (const std::optional<std::vector<uint32_t>> swept = RebuildFreeLists()) {
    SweepUnreachable(*swept);
    if (!complete) {
      complete = true;
      if (const std::optional<std::vector<uint32_t>> again = RebuildFreeLists()) RepairTables(*again, &complete);
    }
  }
  // Short of room, it runs again only once a block was freed (Free), not at
  // every take.
  header->repairPending = complete ? kRepairNone : kRepairShortOfRoom;
}

bool CImdbStore::RepairWholeImage(uint64_t length) {
  ClearDroppedRows();
  ImdbSharedHeader* header = Header();
  header->repairPending = kRepairDue;
  std::atomic_signal_fence(std::memory_order_seq_cst);
  OthersChanged();
  ReclaimPastTop(length);
  // The free lists of the heap and of the trie's pools are filed anew from
  // what can be walked, before any of them is used; then every table counts
  // as changed by a holder that died.
  // The names are settled first (a cut rename may have left a record that
  // no name leads to yet), and the chains, which take up whole rows that
  // only their last row's back links reach, so that the sweep keeps every
  // table and every row.
  std::optional<std::vector<uint32_t>> inUse = RebuildFreeLists();
  if (!inUse || !TrieCanBeWalked(*inUse)) return false;
  const std::vector<CImdbTable*> tables = NamedTables(*inUse);
  std::vector<uint32_t> cut;
  for (CImdbTable* table : tables) CutRowsPastLast(table, *inUse, cut);
  std::vector<std::pair<CImdbTable*, ChainRepair>> torn;
  for (CImdbTable* table : tables) {
    ChainRepair outcome;
    RepairChain(table, *inUse, &outcome);
    if (outcome.torn) torn.emplace_back(table, outcome);
  }
  KeepStrandedRuns(torn, tables, *inUse, cut);
  // Nobody else has the file open: no result holds rows taken out of it.
  Roots()->roots[kTakenRoot] = 0;
  SweepUnreachable(*inUse);
  for (CImdbTable* table : tables)
    if (table->changeMark == 0) table->changeMark = ImdbTakeMark(0);
  inUse = RebuildFreeLists();
  if (!inUse) return false;
  if (const uint32_t flux = header->tableInFlux; flux >= 8 && flux % 8 == 0 && flux < header->breakOffset &&
                                                 std::binary_search(inUse->begin(), inUse->end(), flux - 8))
    if (CImdbTable* table = At<CImdbTable>(flux); ImdbRecordHolds(table) && table->changeMark == 0)
      table->changeMark = ImdbTakeMark(0);
  Repair();
  return true;
}

void CImdbStore::RepairTables(const std::vector<uint32_t>& inUse, bool* complete) {
  const std::vector<CImdbTable*> tables = NamedTables(inUse);
  // The catalog's chains first: they tell which record is in the catalog.
  for (CImdbTable* table : tables)
    if (table->changeMark != 0) RepairChain(table, inUse);
  // A table that was being made or dropped and is in no catalog goes.
  const CImdbTable* dropped =
      DropTableInFlux(inUse, [this](const CImdbTable* table) { return ImdbCataloguedShared(*this, table); });
  std::vector<CImdbTable*> named;
  std::vector<CImdbTable*> repaired;
  for (CImdbTable* table : tables) {
    if (table == dropped) continue;
    named.push_back(table);
    if (table->changeMark == 0) continue;
    if (RepairTable(table, inUse) == 0) {
      repaired.push_back(table);
    } else {
      table->changeMark = kUnrepairedMark;
      *complete = false;
    }
    ForgetMarked(table);
  }
  // The marks stay until the catalog agrees with the names, so that a repair
  // cut off before then finds the same tables to describe.
  if (!ImdbReconcileSharedCatalog(*this, named, repaired)) {
    *complete = false;
    return;
  }
  for (CImdbTable* table : repaired) table->changeMark = 0;
}

void CImdbStore::Close() {
  if (!IsOpen()) {
    Release();
    return;
  }
  ClearChangeMarks();
  ImdbSharedHeader* header = Header();
  if (header->openCount > 0) header->openCount -= 1;
  const uint32_t used = header->breakOffset;
  wasLast_ = ::flock(objectFd_, LOCK_EX | LOCK_NB) == 0;
  if (wasLast_) header->openCount = 0;
  CImdbReaderList::Process().Close(wasLast_);
  ForgetShadow();
  ::munmap(Base(), mapped_);
  SetImage(nullptr);
  ImdbSharedBase = nullptr;
  if (wasLast_) {
    ::shm_unlink(objectName_.c_str());
    if (fileFd_ >= 0 && ::ftruncate(fileFd_, used) != 0) {
      // The image stays whole; only its unused tail remains in the file.
    }
  }
  Release();
}

void CImdbStore::Release() {
  if (IsOpen()) {
    ForgetShadow();
    ::munmap(Base(), mapped_);
    SetImage(nullptr);
    ImdbSharedBase = nullptr;
  }
  if (fileFd_ >= 0) ::close(fileFd_);
  if (objectFd_ >= 0) ::close(objectFd_);
  fileFd_ = objectFd_ = -1;
  mapped_ = 0;
}

bool CImdbStore::Commit(uint32_t from, uint32_t to) {
  if (to > mapped_) return false;
  if (fileFd_ >= 0) return ::posix_fallocate(fileFd_, from, to - from) == 0;
  return ::posix_fallocate(objectFd_, off_t{kPageSize} + from, to - from) == 0;
}

void CImdbStore::Decommit(uint32_t from, uint32_t to) {
  if (fileFd_ < 0 && from < to)
    ::fallocate(objectFd_, FALLOC_FL_PUNCH_HOLE | FALLOC_FL_KEEP_SIZE, off_t{kPageSize} + from, to - from);
}

}  // namespace vexo::imdb
