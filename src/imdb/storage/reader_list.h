#pragma once

#include <cstdint>
#include <string>

namespace vexo::imdb {

// Who holds the read locks of the shared tables: a named object beside the
// mapping with one entry per instance and table, so that the read locks of
// a process that died can be given back by whoever meets them. The table
// records keep the counts; this list only says whose they are. Every call
// runs under the database's named lock. One instance per process.
class CImdbReaderList {
 public:
  CImdbReaderList() = default;
  ~CImdbReaderList();
  CImdbReaderList(const CImdbReaderList&) = delete;
  CImdbReaderList& operator=(const CImdbReaderList&) = delete;

  // Opens the list of a full database name; `fresh` empties it. Without the
  // list the locks work as before, only a dead process's read locks stay.
  void Open(const std::string& fullName, bool fresh);
  // `last`: nobody else is attached, and the name goes.
  void Close(bool last);

  // One more or one less read lock of `owner` on the table at that offset.
  // A lock that finds no room is not listed.
  void Add(uint32_t owner, uint32_t table);
  void Remove(uint32_t owner, uint32_t table);
  // Takes out the entries of the table whose owners fail `runs`, and returns
  // the number of read locks that they held.
  uint32_t TakeAbandoned(uint32_t table, bool (*runs)(uint32_t owner));

  static CImdbReaderList& Process();

 private:
  struct Entry {
    uint32_t owner;
    uint32_t table;
    uint32_t locks;
  };
  struct Header {
    uint32_t count;
    uint32_t reserved;
  };
  static constexpr uint32_t kEntries = 4096;
  static constexpr size_t kBytes = sizeof(Header) + kEntries * sizeof(Entry);

  Entry* Find(uint32_t owner, uint32_t table);
  void Erase(Entry* entry);
  // The count, bounded by the room, whatever the object holds.
  [[nodiscard]] uint32_t Count() const;

  std::string objectName_;
  Header* header_ = nullptr;
  Entry* entries_ = nullptr;
};

}  // namespace vexo::imdb
