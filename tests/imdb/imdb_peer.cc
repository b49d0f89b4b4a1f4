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
#include "imdb/storage/named_lock.h"
#include "imdb/storage/shared_store.h"
#include "imdb_fixture.h"

using namespace vexo::imdb;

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
    // Attaches and waits to be killed while it holds the database's lock.
    CImdbNamedLock lock;
    if (!lock.Open(std::string("Global\\") + base)) return 1;
    lock.Lock();
    if (const int opened = CImdbStore::Process().Open(file, std::string("Global\\") + base, 16 << 20)) {
      std::printf("fail open %d\n", opened);
      return 1;
    }
    std::printf("holding\n");
    std::fflush(stdout);
    ::pause();
    return 0;
  }
  CImdb facade;
  if (!facade.Open(file, base)) {
    std::printf("fail open %u\n", facade.GetLastError());
    return 1;
  }
  CImdbInstance& db = facade.Instance();
  std::printf("base %p\n", static_cast<void*>(ImdbSharedBase));
  std::string failure;
  if (command == "exchange" && argc == 8) {
    // Looks up the parent's shared table, fills one of its own, and keeps a
    // private one that nobody else may see.
    failure = test::CheckTable(db, argv[4], std::atoll(argv[5]));
    if (failure.empty()) failure = test::FillTable(db, true, argv[6], std::atoll(argv[7]));
    if (failure.empty()) failure = test::FillTable(db, false, "PeerPrivate", 10);
  } else if (command == "replace" && argc == 7) {
    // Under the lock, as statements run: removes rows [from, to) of a shared
    // table and adds as many new ones, which take over their room.
    CImdbLockGuard guard(CImdbNamedLock::Process());
    CImdbTable* table = db.FindTable(argv[4]);
    const int64_t from = std::atoll(argv[5]);
    const int64_t to = std::atoll(argv[6]);
    for (int64_t id = from; table && id < to; ++id)
      db.DeleteRow(table, db.FindUniqueRow(table, 0, ImdbKeyValue{ImdbStorageClass::kInteger, id}));
    for (int64_t id = from; table && id < to; ++id) {
      int64_t newId = id + 100000;
      int64_t group = id % 4;
      const std::string text = "new" + std::to_string(id);
      const ImdbValueEntry values[3] = {{&newId, 8, 0}, {&group, 8, 0}, {text.data(), uint32_t(text.size()), 0}};
      uint32_t error = 0;
      if (!db.BuildRow(table, values, &error)) failure = "insert " + std::to_string(error);
    }
    if (!table) failure = "missing table";
  } else if (command == "hold-locks" && argc == 6) {
    // Keeps a private table, write-locks one shared table through a GRAB and
    // read-locks another through a query, and waits to be killed.
    CImdb reader;
    if (!facade.ExecSql("create table PeerOwn (a int)") ||
        !facade.ExecSql(("grab k from " + std::string(argv[4])).c_str()) ||
        !reader.ExecSql(("select k from " + std::string(argv[5])).c_str())) {
      std::printf("fail lock %u %u\n", facade.GetLastError(), reader.GetLastError());
      return 1;
    }
    std::printf("holding %d\n", static_cast<int>(::getpid()));
    std::fflush(stdout);
    ::pause();
  } else if (command == "attach") {
    // Opening is the whole job.
  } else if (command == "check" && argc == 6) {
    failure = test::CheckTable(db, argv[4], std::atoll(argv[5]));
  } else {
    failure = "bad command";
  }
  facade.Close();
  std::printf("%s\n", failure.empty() ? "ok" : ("fail " + failure).c_str());
  return failure.empty() ? 0 : 1;
}
