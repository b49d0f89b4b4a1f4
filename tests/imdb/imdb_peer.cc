// A second process for the tests: it opens a database by name, does one job
// and prints what it saw.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "imdb/imdb.h"
#include "imdb/storage/instance.h"
#include "imdb/storage/local_store.h"
#include "imdb/storage/named_lock.h"
#include "imdb/storage/shared_store.h"
#include "imdb_fixture.h"

using namespace vexo::imdb;

namespace {

int64_t SlotInt(const uint8_t* row, uint32_t offset) {
  int64_t v;
  std::memcpy(&v, row + offset, 8);
  return v;
}

int Fail(const char* what, uint32_t code) {
  std::printf("fail %s %u\n", what, code);
  return 1;
}

// Checks that a table made by another process holds rows 0..count-1 with
// id, grp = id % 4 and name "row<id>", found through both indexes.
int CheckTable(CImdbInstance& db, const char* name, int64_t count) {
  CImdbTable* table = db.FindTable(name);
  if (!table) return Fail("missing", 0);
  if (table->count != count) return Fail("count", table->count);
  for (int64_t id = 0; id < count; ++id) {
    uint8_t* row = db.FindUniqueRow(table, 0, ImdbKeyValue{ImdbStorageClass::kInteger, id});
    if (!row || SlotInt(row, 72) != id) return Fail("unique", static_cast<uint32_t>(id));
    const std::string text = "row" + std::to_string(id);
    const int64_t at = SlotInt(row, 88);
    if (text != reinterpret_cast<const char*>(row + at + 4)) return Fail("name", static_cast<uint32_t>(id));
  }
  for (int64_t group = 0; group < 4; ++group) {
    const auto rows = db.FindIndexedRows(table, 1, ImdbKeyValue{ImdbStorageClass::kInteger, group});
    if (static_cast<int64_t>(rows.size()) != (count + 3 - group) / 4) return Fail("multi", rows.size());
  }
  return 0;
}

}  // namespace

int FillTable(CImdbInstance& db, bool shared, const char* name, int64_t count) {
  CImdbTable* table = test::MakeTable(db, shared, name,
                                      {{"id", kTypeInt, 0, test::IndexKind::kUnique},
                                       {"grp", kTypeInt, 0, test::IndexKind::kMulti},
                                       {"name", kTypeVarchar, 20}});
  if (!table) return Fail("create", 0);
  for (int64_t id = 0; id < count; ++id) {
    int64_t group = id % 4;
    const std::string text = "row" + std::to_string(id);
    const ImdbValueEntry values[3] = {{&id, 8, 0}, {&group, 8, 0}, {text.data(), uint32_t(text.size()), 0}};
    uint32_t error = 0;
    if (!db.BuildRow(table, values, &error)) return Fail("insert", error);
  }
  return 0;
}

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: imdb_peer BASE FILE|- COMMAND...\n");
    return 2;
  }
  // Lands this process's mapping somewhere else than the parent's.
  ::mmap(nullptr, size_t{64} << 20, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  const char* base = argv[1];
  const char* file = std::strcmp(argv[2], "-") == 0 ? nullptr : argv[2];
  const std::string command = argv[3];
  if (command == "die-holding-lock") {
    // Attaches and dies while it holds the database's lock.
    CImdbNamedLock lock;
    if (!lock.Open(std::string("Global\\") + base)) return Fail("lock", 0);
    lock.Lock();
    if (const int opened = CImdbStore::Process().Open(file, std::string("Global\\") + base, 16 << 20))
      return Fail("open", static_cast<uint32_t>(opened));
    std::printf("holding\n");
    std::fflush(stdout);
    ::pause();
    return 0;
  }
  CImdb facade;
  if (!facade.Open(file, base)) return Fail("open", facade.GetLastError());
  CImdbInstance& db = facade.Instance();
  std::printf("base %p\n", static_cast<void*>(ImdbSharedBase));
  int result = 0;
  if (command == "exchange") {
    // Looks up the parent's shared table, fills its own, and keeps a
    // private one that nobody else may see.
    result = CheckTable(db, argv[4], std::atoll(argv[5]));
    if (result == 0) result = FillTable(db, true, argv[6], std::atoll(argv[7]));
    if (result == 0) result = FillTable(db, false, "PeerPrivate", 10);
  } else if (command == "check") {
    result = CheckTable(db, argv[4], std::atoll(argv[5]));
  } else {
    result = Fail("command", 0);
  }
  facade.Close();
  if (result == 0) std::printf("ok\n");
  return result;
}
