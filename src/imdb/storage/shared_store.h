#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "imdb/storage/store_base.h"

namespace vexo::imdb {

// The address at which this process maps the shared image; every offset
// stored in the image counts from here.
extern uint8_t* ImdbSharedBase;

// The shared tables: one named mapping that every process of the same base
// name maps, optionally backed by a database file that holds exactly the
// image (header and heap up to the break). Each attached process holds a
// shared lock on the named object, so a process that finds no such lock
// knows that nobody alive is attached and starts afresh. Every call runs under
// the database's named lock. One instance per process.
class CImdbStore : public CImdbStoreBase {
 public:
  CImdbStore();
  ~CImdbStore() override;

  // Creates or attaches to the mapping of `fullName`. Returns 0 or the code:
  // 12 the file cannot be opened, 13 an existing mapping cannot be mapped, 14
  // the file cannot be read or holds no image of ours, 15/61 the mapping cannot
  // be made or mapped, 812 the file was not closed properly (it has been
  // repaired and the next open succeeds).
  int Open(const char* fileName, const std::string& fullName, uint32_t mappingSize);
  // Detaches; the last process to leave removes the named object and cuts the
  // backing file to the used size.
  void Close();

  // True when this process started the image afresh: nobody else was
  // attached, so nothing that dead processes left behind is still in use.
  [[nodiscard]] bool Fresh() const { return fresh_; }
  // True when this process was the last to leave at its Close, or when an
  // Open failed with nobody else attached.
  [[nodiscard]] bool WasLast() const { return wasLast_; }
  [[nodiscard]] const std::string& BackingFile() const { return filePath_; }
  // Forgets what the address sanitizer knows of the image.
  void ForgetShadow() const;
  // Other processes have changed the image since this process last held the
  // lock: what it remembers of the image's heap and index lists is stale.
  void OthersChanged() {
    ForgetShadow();
    ForgetEntryCache();
  }

  // This process took the database lock (take numbers as the lock counts
  // them); when the holder before it died holding the lock, or a repair is
  // pending in the image, the image is made whole again now, or right after
  // this process attaches.
  void Taken(uint64_t take, uint64_t deadHolderTake);
  // This process is about to let the lock go with every change whole.
  void Releasing() { ClearChangeMarks(); }

  static CImdbStore& Process();

 protected:
  bool Commit(uint32_t from, uint32_t to) override;
  void Decommit(uint32_t from, uint32_t to) override;
  [[nodiscard]] bool FileBacked() const override { return fileFd_ >= 0; }

 private:
  int CreateImage(const char* fileName, uint32_t mappingSize);
  // Makes the image whole after a process died in the middle of a change:
  // the heap's free lists, every marked table, the table in flux, and what
  // nothing reachable holds. It depends on the image alone, so a repair that
  // is cut off is run again from the start by the next process.
  void Repair();
  // The same for a file image that this process opens first, whatever its
  // state, every table counting as changed. False when its heap or its trie
  // cannot be walked: then nothing of it can be used.
  bool RepairWholeImage(uint64_t length);
  void RepairTables(const std::vector<uint32_t>& inUse, bool* complete);
  int Attach();
  void Release();

  std::string objectName_;
  std::string filePath_;
  int objectFd_ = -1;
  int fileFd_ = -1;
  uint32_t mapped_ = 0;
  bool fresh_ = false;
  bool wasLast_ = false;
  bool repairWaiting_ = false;  // a dead holder was met before the image was open
};

// The low 32 bits of a take of the database lock, never 0: the mark that a
// table gets when it changes under that take.
[[nodiscard]] inline uint32_t ImdbTakeMark(uint64_t take) {
  const auto mark = static_cast<uint32_t>(take);
  return mark != 0 && mark != kUnrepairedMark ? mark : 1;
}

// Visits the two catalog tables, then every shared table that the table
// catalog names; the catalog tables are visited first, so that the visit can
// make them whole before their rows are read.
void ImdbForEachSharedTable(CImdbStoreBase& shared, const std::function<void(CImdbTable*)>& visit);
// Whether the table catalog holds a shared row for the table.
bool ImdbCataloguedShared(CImdbStoreBase& shared, const CImdbTable* table);
// After a dead holder: the catalog's shared rows describe the `named` tables
// only, and each of the `changed` ones by exactly its rows under the name that
// its record holds. False when a row does not fit (the repair has to run
// again).
bool ImdbReconcileSharedCatalog(CImdbStoreBase& shared, const std::vector<CImdbTable*>& named,
                                const std::vector<CImdbTable*>& changed);

// The name of a named object of the database: the full name escaped so that it
// cannot form a path, with a suffix for the kind of object. Empty when the name
// would be too long.
std::string ImdbObjectName(const std::string& fullName, const char* suffix);

}  // namespace vexo::imdb
