/*
 * Counts locks per owner and table in a shared-memory object, as a header with the number of
 * entries followed by a packed array. Open maps the object; while nothing is mapped, adding and
 * removing do nothing and the counts are zero. Nothing here synchronises access, so callers must
 * serialise their calls across processes.
 */
#include "imdb/storage/reader_list.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

#include "imdb/storage/shared_store.h"

namespace vexo::imdb {

CImdbReaderList::~CImdbReaderList() { Close(false); }

CImdbReaderList& CImdbReaderList::Process() {
  static CImdbReaderList list;
  return list;
}

void CImdbReaderList::Open(const std::string& fullName, bool fresh) {
  Close(false);
  const std::string name = ImdbObjectName(fullName, ".readers");
  if (name.empty()) return;
  const int fd = ::shm_open(name.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0660);
  if (fd < 0) return;
  // Kept before sizing and mapping, so that Close(true) can still remove the name if either fails.
  objectName_ = name;
  ::fchmod(fd, 0660);
  struct stat status {};
  const bool sized =
      ::fstat(fd, &status) == 0 && (status.st_size >= static_cast<off_t>(kBytes) || ::ftruncate(fd, kBytes) == 0);
  void* view = sized ? ::mmap(nullptr, kBytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0) : MAP_FAILED;
  ::close(fd);
  if (view == MAP_FAILED) return;
  header_ = static_cast<Header*>(view);
  entries_ = reinterpret_cast<Entry*>(header_ + 1);
  if (fresh) std::memset(view, 0, kBytes);
}

void CImdbReaderList::Close(bool last) {
  if (header_) ::munmap(header_, kBytes);
  header_ = nullptr;
  entries_ = nullptr;
  if (last && !objectName_.empty()) ::shm_unlink(objectName_.c_str());
  objectName_.clear();
}

uint32_t CImdbReaderList::Count() const {
  if (!header_) return 0;
  // The count is read from shared memory; the cap keeps indexes inside the mapping.
  return header_->count < kEntries ? header_->count : kEntries;
}

CImdbReaderList::Entry* CImdbReaderList::Find(uint32_t owner, uint32_t table) {
  const uint32_t count = Count();
  for (uint32_t i = 0; i < count; ++i)
    if (entries_[i].owner == owner && entries_[i].table == table) return &entries_[i];
  return nullptr;
}

// Fills the gap with the last entry, so order is not kept. The list must not be empty, or count -
// 1 wraps.
void CImdbReaderList::Erase(Entry* entry) {
  const uint32_t count = Count();
  *entry = entries_[count - 1];
  header_->count = count - 1;
}

void CImdbReaderList::Add(uint32_t owner, uint32_t table) {
  if (!header_) return;
  if (Entry* entry = Find(owner, table)) {
    ++entry->locks;
    return;
  }
  const uint32_t count = Count();
  if (count >= kEntries) return;
  entries_[count] = {owner, table, 1};
  header_->count = count + 1;
}

void CImdbReaderList::Remove(uint32_t owner, uint32_t table) {
  Entry* entry = header_ ? Find(owner, table) : nullptr;
  if (!entry) return;
  if (entry->locks > 1) {
    --entry->locks;
    return;
  }
  Erase(entry);
}

uint32_t CImdbReaderList::TakeAbandoned(uint32_t table, bool (*runs)(uint32_t owner)) {
  uint32_t taken = 0;
  // Runs backwards because Erase moves the last entry into slot i: of three entries, erasing 1
  // brings in entry 2, already checked, and the walk goes on to 0.
  for (uint32_t i = Count(); i-- > 0;) {
    Entry& entry = entries_[i];
    if (entry.table != table || runs(entry.owner)) continue;
    taken += entry.locks;
    Erase(&entry);
  }
  return taken;
}

}  // namespace vexo::imdb
