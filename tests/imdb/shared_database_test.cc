#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "imdb/imdb.h"
#include "imdb/storage/instance.h"
#include "imdb/storage/named_lock.h"
#include "imdb/storage/shared_store.h"
#include "imdb_fixture.h"
#include "support/temp_folder.h"

namespace vexo::imdb {
namespace {

// A peer process with its standard output on a pipe.
class Peer {
 public:
  explicit Peer(const std::vector<std::string>& arguments) {
    int pipeEnds[2];
    if (::pipe(pipeEnds) != 0) return;
    pid_ = ::fork();
    if (pid_ == 0) {
      ::dup2(pipeEnds[1], 1);
      ::close(pipeEnds[0]);
      std::vector<char*> argv{const_cast<char*>(IMDB_PEER)};
      for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
      argv.push_back(nullptr);
      ::execv(IMDB_PEER, argv.data());
      ::_exit(127);
    }
    ::close(pipeEnds[1]);
    out_ = ::fdopen(pipeEnds[0], "r");
  }
  ~Peer() {
    if (out_) std::fclose(out_);
    if (pid_ > 0) Wait();
  }
  std::string ReadLine() {
    char line[256];
    if (!out_ || !std::fgets(line, sizeof line, out_)) return {};
    std::string text(line);
    if (!text.empty() && text.back() == '\n') text.pop_back();
    return text;
  }
  std::string ReadAll() {
    std::string all;
    for (std::string line = ReadLine(); !line.empty(); line = ReadLine()) all += line + "\n";
    return all;
  }
  void Kill() { ::kill(pid_, SIGKILL); }
  // Waits until the process has ended and leaves it uncollected.
  void AwaitEnd() {
    siginfo_t info{};
    while (::waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOWAIT) != 0 && errno == EINTR) {
    }
  }
  int Wait() {
    int status = 0;
    ::waitpid(pid_, &status, 0);
    pid_ = -1;
    return status;
  }

 private:
  pid_t pid_ = -1;
  FILE* out_ = nullptr;
};

std::string AddressText(const void* address) {
  char text[32];
  std::snprintf(text, sizeof text, "%p", address);
  return text;
}

TEST(SharedDatabase, TwoProcessesAtDifferentAddressesShareTablesButNotPrivateOnes) {
  const std::string base = test::UniqueBaseName("two");
  CImdb facade;
  ASSERT_EQ(facade.Open(nullptr, base.c_str()), 1);
  CImdbInstance& db = facade.Instance();
  ASSERT_EQ(test::FillTable(db, true, "ParentTable", 1000), "");
  ASSERT_EQ(test::FillTable(db, false, "ParentPrivate", 5), "");

  Peer peer({base, "-", "exchange", "ParentTable", "1000", "PeerTable", "700"});
  const std::string output = peer.ReadAll();
  EXPECT_EQ(peer.Wait(), 0) << output;
  EXPECT_NE(output.find("ok"), std::string::npos) << output;
  EXPECT_EQ(output.find(AddressText(ImdbSharedBase)), std::string::npos) << "same map address: " << output;

  EXPECT_EQ(test::CheckTable(db, "PeerTable", 700), "");
  EXPECT_EQ(db.FindTable("PeerPrivate"), nullptr);
  // The peer's private tables left the catalog with it; ours are there.
  CImdbTable* catalog = db.FindTable("QSYS_TABLE_INFO");
  ASSERT_NE(catalog, nullptr);
  std::vector<std::string> names;
  for (uint8_t* row = db.FirstRow(catalog); row; row = db.NextRow(catalog, row)) {
    int64_t at;
    std::memcpy(&at, row + 80, 8);
    names.emplace_back(reinterpret_cast<const char*>(row + at + 4));
  }
  EXPECT_EQ(names, (std::vector<std::string>{"ParentTable", "ParentPrivate", "PeerTable"}));
  facade.Close();
  EXPECT_EQ(test::CountNamedObjects(base), 0);
}

TEST(SharedDatabase, IndexListsStayRightWhenProcessesTakeTurnsUnderTheLock) {
  const std::string base = test::UniqueBaseName("turns");
  CImdb facade;
  ASSERT_EQ(facade.Open(nullptr, base.c_str()), 1);
  CImdbInstance& db = facade.Instance();
  const auto deleteRange = [&](int64_t from, int64_t to) {
    CImdbLockGuard guard(CImdbNamedLock::Process());
    CImdbTable* table = db.FindTable("Turns");
    for (int64_t id = from; id < to; ++id) {
      uint8_t* row = db.FindUniqueRow(table, 0, ImdbKeyValue{ImdbStorageClass::kInteger, id});
      ASSERT_NE(row, nullptr) << id;
      db.DeleteRow(table, row);
    }
  };
  {
    CImdbLockGuard guard(CImdbNamedLock::Process());
    ASSERT_EQ(test::FillTable(db, true, "Turns", 1000), "");
  }
  deleteRange(0, 100);
  Peer peer({base, "-", "replace", "Turns", "100", "600"});
  const std::string output = peer.ReadAll();
  ASSERT_EQ(peer.Wait(), 0) << output;
  deleteRange(600, 1000);
  deleteRange(100100, 100600);
  CImdbLockGuard guard(CImdbNamedLock::Process());
  CImdbTable* table = db.FindTable("Turns");
  EXPECT_EQ(table->count, 0u);
  for (int64_t group = 0; group < 4; ++group)
    EXPECT_TRUE(db.FindIndexedRows(table, 1, ImdbKeyValue{ImdbStorageClass::kInteger, group}).empty());
  const auto entries = db.ListIndexEntries(table, 1);
  EXPECT_TRUE(!entries || entries->heads.empty());
  EXPECT_EQ(CImdbStore::Process().VerifyHeap(), "");
}

TEST(SharedDatabase, ClosedBackingFileHoldsTheImageAndReopensInANewProcess) {
  vexo::test::TempFolder folder;
  const std::string file = folder / "base.imdb";
  const std::string base = test::UniqueBaseName("file");
  {
    CImdb facade;
    ASSERT_EQ(facade.Open(file.c_str(), base.c_str()), 1);
    ASSERT_EQ(test::FillTable(facade.Instance(), true, "Kept", 3000), "");
    facade.Close();
  }
  EXPECT_EQ(test::CountNamedObjects(base), 0);
  const std::string image = vexo::test::ReadFile(file);
  ASSERT_GE(image.size(), kHeaderSize);
  ImdbSharedHeader header;
  std::memcpy(&header, image.data(), sizeof header);
  EXPECT_EQ(header.breakOffset, image.size());
  EXPECT_EQ(header.lowestBreak, 1076u);
  EXPECT_EQ(header.trimThreshold, 1024u * 1024);
  EXPECT_EQ(header.openCount, 0u);
  EXPECT_EQ(header.mappingSize, 16u * 1024 * 1024);
  EXPECT_EQ(header.breakBase, 1076);
  EXPECT_EQ(header.bins[1][0] == 32 + 16 || header.bins[1][0] >= 1076, true);
  ASSERT_LT(header.rootsOffset + sizeof(ImdbTrieRoots), image.size());

  // Another process, at another address, finds rows and indexes.
  Peer peer({base, file, "check", "Kept", "3000"});
  const std::string output = peer.ReadAll();
  EXPECT_EQ(peer.Wait(), 0) << output;
  EXPECT_NE(output.find("ok"), std::string::npos) << output;
  EXPECT_EQ(vexo::test::ReadFile(file).size(), image.size());
}

TEST(SharedDatabase, AKilledLockHolderBlocksNobodyAndItsFileGives812Once) {
  vexo::test::TempFolder folder;
  const std::string file = folder / "crashed.imdb";
  const std::string base = test::UniqueBaseName("kill");
  {
    Peer peer({base, file, "die-holding-lock"});
    ASSERT_EQ(peer.ReadLine(), "holding");
    peer.Kill();
    peer.Wait();
  }
  CImdb facade;
  EXPECT_EQ(facade.Open(file.c_str(), base.c_str()), 0);
  EXPECT_EQ(facade.GetLastError(), 812u);
  ASSERT_EQ(facade.Open(file.c_str(), base.c_str()), 1) << facade.GetLastError();
  EXPECT_NE(facade.Instance().FindTable("QSYS_COLUMN_INFO"), nullptr);
  facade.Close();
  EXPECT_EQ(test::CountNamedObjects(base), 0);
  EXPECT_EQ(facade.Open(file.c_str(), base.c_str()), 1);
  facade.Close();
}

// Every row of a result, one text per row with tabs between the values.
std::vector<std::string> ResultRows(CImdb& db) {
  std::vector<std::string> rows;
  for (const void* row = db.MoveFirst(); row; row = db.MoveNext()) {
    std::string text;
    for (int c = 1; c <= db.GetColumnCount(); ++c) {
      const char* value = db.GetValue(c);
      text += (c > 1 ? "\t" : "") + std::string(value ? value : "\\N");
    }
    rows.push_back(text);
  }
  return rows;
}

// Results of this process hold rows out of their tables (GRABs of every form)
// and an XML result is open while a holder of the lock is killed and another
// process repairs: the rows that the results hold stay theirs, each close
// gives them back once, and every process goes on.
TEST(SharedDatabase, ARepairLeavesTheRowsThatALiveProcessesResultsHold) {
  const std::string base = test::UniqueBaseName("taken");
  CImdb db;
  ASSERT_EQ(db.Open(nullptr, base.c_str()), 1);
  for (const char* name : {"t", "u", "v", "w"}) ASSERT_EQ(test::FillTable(db.Instance(), true, name, 300), "");
  for (const char* sql : {"create shared table g (k int)", "create shared table h (k int)", "insert into g values (1)",
                          "insert into g values (2)", "insert into h values (1)"})
    ASSERT_EQ(db.ExecSql(sql), 1) << sql << " " << db.GetLastError();
  for (const char* sql : {"create shared table x", "insert into x '<a><b>1</b><b>2</b><c n=\"3\"/></a>'"})
    ASSERT_EQ(db.ExecXql(sql), 1) << sql << " " << db.GetLastError();
  struct Held {
    const char* statement;
    bool xml;
    CImdb facade;
    std::vector<std::string> rows;
  };
  Held held[] = {{"grab id, grp, name from t", false, {}, {}},
                 {"grab name, id from u where grp = 1 order by id desc", false, {}, {}},
                 {"grab v.id, w.name from v, w where v.id = w.id and v.grp = 2", false, {}, {}},
                 {"for $b in x/a/b return $b", true, {}, {}}};
  for (Held& h : held) {
    ASSERT_EQ(h.xml ? h.facade.ExecXql(h.statement) : h.facade.ExecSql(h.statement), 1)
        << h.statement << " " << h.facade.GetLastError();
    h.rows = ResultRows(h.facade);
    ASSERT_FALSE(h.rows.empty()) << h.statement;
  }
  // A holder that only read dies holding the lock, and one that changed
  // tables: the next process to take the lock repairs after each.
  for (const bool changed : {false, true}) {
    SCOPED_TRACE(changed);
    if (changed) {
      Peer grabber({base, "-", "hold-locks", "g", "h"});
      std::string holding = grabber.ReadLine();
      if (holding.rfind("base ", 0) == 0) holding = grabber.ReadLine();
      grabber.Kill();
      ASSERT_EQ(holding.rfind("holding ", 0), 0u) << holding;
    }
    Peer holder({base, "-", "die-holding-lock"});
    ASSERT_EQ(holder.ReadLine(), "holding");
    holder.Kill();
    holder.Wait();
    const std::string repaired = Peer({base, "-", "check", "T", "0"}).ReadAll();
    EXPECT_NE(repaired.find("ok\n"), std::string::npos) << repaired;
  }
  for (Held& h : held) {
    EXPECT_EQ(ResultRows(h.facade), h.rows) << h.statement;
    h.facade.CloseCursor();
  }
  // What the GRABs took is gone, the rest is as it was, and no record of
  // taken rows outlives its result or its process.
  const std::pair<const char*, int> counts[] = {{"t", 0}, {"u", 225}, {"v", 225}, {"w", 225}, {"g", 0}, {"h", 1}};
  for (const auto& [table, count] : counts) {
    const std::string sql = std::string("select * from ") + table;
    ASSERT_EQ(db.ExecSql(sql.c_str()), 1) << sql << " " << db.GetLastError();
    EXPECT_EQ(db.GetRowCount(), count) << sql;
    db.CloseCursor();
  }
  for (const char* name : {"T", "U", "V", "W", "X"}) EXPECT_EQ(test::RowsAgreeWithTheirKeys(db.Instance(), name), "");
  {
    CImdbLockGuard guard(CImdbNamedLock::Process());
    EXPECT_EQ(CImdbStore::Process().Roots()->roots[kTakenRoot], 0u);
  }
  const std::string next = Peer({base, "-", "check", "T", "0"}).ReadAll();
  EXPECT_NE(next.find("ok\n"), std::string::npos) << next;
  db.Close();
}

std::string ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteBytes(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

void PutWord(std::string& image, uint32_t at, uint32_t value) { std::memcpy(image.data() + at, &value, sizeof value); }

// Opens a file image as the first process would, the open that repairs an
// image left not closed (812) and the next: the code of a refusal (0: it
// opened), and the rows that the first open's repair dropped.
std::pair<uint32_t, uint64_t> OpenImage(CImdb& db, const std::string& file) {
  const std::string base = test::UniqueBaseName("image");
  if (db.Open(file.c_str(), base.c_str()) == 1) return {0, db.GetDroppedRows()};
  const uint32_t code = db.GetLastError();
  const uint64_t dropped = db.GetDroppedRows();
  if (code != 812) return {code, dropped};
  return {db.Open(file.c_str(), base.c_str()) == 1 ? 0 : db.GetLastError(), dropped};
}

// A damaged file image, closed or left by a killed user, is made whole
// before anything in it is followed: a row that does not fit its block goes
// and is counted, a broken link or free list loses no row, a table record
// that does not hold takes its table with it, and an image whose trie cannot
// be walked is refused with 14. What is left works.
TEST(SharedDatabase, ADamagedFileImageIsMadeWholeOrRefusedAndSaysWhatItDropped) {
  vexo::test::TempFolder folder;
  const std::string good = folder / "good.db";
  constexpr int kRows = 300;
  uint32_t record = 0, row = 0, nameSlot = 0, roots = 0;
  std::vector<uint32_t> torn;    // two rows a third and two thirds down the chain
  std::vector<uint32_t> strand;  // the rows 200 to 231 of the chain
  {
    CImdb db;
    ASSERT_EQ(db.Open(good.c_str(), test::UniqueBaseName("good").c_str()), 1);
    ASSERT_EQ(test::FillTable(db.Instance(), true, "T", kRows), "");
    CImdbStore& store = CImdbStore::Process();
    CImdbTable* table = db.Instance().FindTable("T");
    ASSERT_NE(table, nullptr);
    record = store.ToOffset(table);
    uint8_t* middle = db.Instance().FirstRow(table);
    for (int i = 0; i < kRows / 2; ++i) middle = db.Instance().NextRow(table, middle);
    row = store.ToOffset(middle);
    uint8_t* at = db.Instance().FirstRow(table);
    for (int i = 0; at != nullptr && torn.size() < 2; ++i, at = db.Instance().NextRow(table, at)) {
      if (i == kRows / 3 || i == 2 * kRows / 3) torn.push_back(store.ToOffset(at));
    }
    at = db.Instance().FirstRow(table);
    for (int i = 0; at != nullptr && i < 232; ++i, at = db.Instance().NextRow(table, at))
      if (i >= 200) strand.push_back(store.ToOffset(at));
    nameSlot = table->slotOffset[2];
    roots = store.Header()->rootsOffset;
    db.Close();
  }
  const std::string image = ReadBytes(good);
  struct Damage {
    const char* name;
    std::function<void(std::string&)> apply;
    uint32_t refused;  // the code of a refusal, else 0
    int rows;          // -1: the table is gone
    uint64_t dropped;
  };
  const Damage damages[] = {
      {"a text value that points out of its row", [&](std::string& i) { PutWord(i, row + nameSlot, 0x7FFFFFF0u); }, 0,
       kRows - 1, 1},
      {"a text length past its row",
       [&](std::string& i) {
         uint32_t at = 0;
         std::memcpy(&at, i.data() + row + nameSlot, sizeof at);
         PutWord(i, row + at, 0x00FFFFFFu);
       },
       0, kRows - 1, 1},
      {"a next link into nowhere", [&](std::string& i) { PutWord(i, row - 8, 0x0FFFFFF8u); }, 0, kRows, 0},
      // Past a row that is not whole and links nowhere, the chain goes on at
      // the row that links back to it, however many such rows there are.
      {"two rows that are not whole and link nowhere",
       [&](std::string& i) {
         for (const uint32_t r : torn) {
           PutWord(i, r + nameSlot, 0x7FFFFFF0u);
           PutWord(i, r - 8, 0x0FFFFFF8u);
         }
       },
       0, kRows - 2, 2},
      // A copy read at two moments: past a row that is not whole the chain
      // goes on at a row that no longer links back to the thirty rows
      // between, whose own links still join them to each other.
      {"a run of whole rows that no chain reaches",
       [&](std::string& i) {
         PutWord(i, strand.front() + nameSlot, 0x7FFFFFF0u);
         PutWord(i, strand.front() - 8, 0x0FFFFFF8u);
         PutWord(i, strand[1] - 4, 0);
         PutWord(i, strand.back() - 4, strand.front() - 8);
       },
       0, kRows - 1, 1},
      {"a next link back to the first row",
       [&](std::string& i) {
         uint32_t first = 0;
         std::memcpy(&first, i.data() + record, sizeof first);
         PutWord(i, row - 8, first);
       },
       0, kRows, 0},
      {"free lists of the heap into nowhere",
       [&](std::string& i) {
         for (uint32_t at = 48; at < 1064; at += 4) PutWord(i, at, 0x00FFFFF0u + at);
       },
       0, kRows, 0},
      {"free lists of the trie's pools into nowhere",
       [&](std::string& i) {
         PutWord(i, roots + 4, 0x0FFFFFF0u);
         PutWord(i, roots + 12, 0x0FFFFFF4u);
       },
       0, kRows, 0},
      {"a table record with too many columns", [&](std::string& i) { PutWord(i, record + 48, 9999); }, 0, -1, 0},
      {"a storage class that does not exist", [&](std::string& i) { PutWord(i, record + 60 + 4, 77); }, 0, -1, 0},
      {"pools of the trie into nowhere", [&](std::string& i) { PutWord(i, roots, 0x0FFFFFF0u); }, 14, 0, 0},
  };
  for (const Damage& damage : damages) {
    for (const bool killed : {false, true}) {
      SCOPED_TRACE(std::string(damage.name) + (killed ? ", left by a killed user" : ", closed"));
      std::string damaged = image;
      damage.apply(damaged);
      if (killed) PutWord(damaged, 1068, 1);
      const std::string file = folder / "damaged.db";
      WriteBytes(file, damaged);
      CImdb db;
      const auto [refused, dropped] = OpenImage(db, file);
      EXPECT_EQ(refused, damage.refused);
      if (refused != 0) continue;
      EXPECT_EQ(dropped, damage.dropped);
      if (damage.rows < 0) {
        EXPECT_EQ(db.ExecSql("select * from t"), 0);
      } else {
        ASSERT_EQ(db.ExecSql("select id from t"), 1) << db.GetLastError();
        EXPECT_EQ(db.GetRowCount(), damage.rows);
        db.CloseCursor();
        EXPECT_EQ(test::RowsAgreeWithTheirKeys(db.Instance(), "T"), "");
        for (const char* sql : {"insert into t values (1000, 1, 'new')", "delete from t where id < 10",
                                "update t set name = 'changed' where id > 100"})
          EXPECT_EQ(db.ExecSql(sql), 1) << sql << " " << db.GetLastError();
        EXPECT_EQ(test::RowsAgreeWithTheirKeys(db.Instance(), "T"), "");
      }
      EXPECT_EQ(db.ExecSql("create shared table after (k int)"), 1) << db.GetLastError();
      db.Close();
    }
  }
}

// An XML table whose deletion of all its nodes was cut off is finished by
// the repair, and each of the names that go with it is followed once, inside
// the trie's pools, however a damaged image links them.
TEST(SharedDatabase, ADeletionOfAllNodesLeftInADamagedImageIsFinishedInsideTheTrie) {
  vexo::test::TempFolder folder;
  const std::string file = folder / "image.db";
  const std::string doc = folder / "doc.xml";
  WriteBytes(doc, "<r><a n=\"1\">one<i>1</i></a><a n=\"2\">two<i>2</i></a></r>");
  uint32_t record = 0, name = 0;
  std::string key;
  {
    CImdb db;
    ASSERT_EQ(db.Open(file.c_str(), test::UniqueBaseName("cutall").c_str()), 1);
    ASSERT_EQ(db.ExecXql("create shared table x"), 1) << db.GetLastError();
    ASSERT_EQ(db.ExecXql(("load '" + doc + "' into x").c_str()), 1) << db.GetLastError();
    CImdbStore& store = CImdbStore::Process();
    CImdbTable* table = db.Instance().FindTable("X");
    ASSERT_NE(table, nullptr);
    record = store.ToOffset(table);
    key = std::string(table->keyTag) + ".T.a";
    uint32_t terminator = 0;
    ASSERT_NE(store.TrieFindNode(key.c_str(), &terminator), 0u);
    db.Close();
  }
  std::string image = ReadBytes(file);
  const auto word = [&](uint32_t at) {
    uint32_t value = 0;
    std::memcpy(&value, image.data() + at, sizeof value);
    return value;
  };
  // The node of the name's last letter, as the trie's lookup walks to it.
  uint32_t roots = word(1064);
  uint32_t node = word(roots + 16 + 4 * static_cast<uint32_t>(key[0]));
  for (size_t at = 1; node != 0 && at < key.size();) {
    const auto split = static_cast<int8_t>(image[node]);
    const auto letter = static_cast<int8_t>(key[at]);
    if (letter == split) {
      if (at + 1 == key.size()) break;
      node = word(node + 8);
      ++at;
    } else {
      node = word(node + (letter < split ? 4 : 12));
    }
  }
  ASSERT_NE(node, 0u);
  name = node;
  uint32_t flags = 0;
  std::memcpy(&flags, image.data() + record + 4356, sizeof flags);
  PutWord(image, record + 4356, flags | 16);
  // The letter's link to the rest of the name leads into the middle of a
  // node.
  PutWord(image, name + 8, (word(name + 8) & ~0xFFu) | 10);
  PutWord(image, 1068, 1);
  WriteBytes(file, image);
  CImdb db;
  const auto [refused, dropped] = OpenImage(db, file);
  if (refused != 0) {
    EXPECT_EQ(refused, 14u);
    return;
  }
  ASSERT_EQ(db.ExecSql("select * from x"), 1) << db.GetLastError();
  EXPECT_EQ(db.GetRowCount(), 0);
  db.CloseCursor();
  EXPECT_EQ(db.ExecXql(("load '" + doc + "' into x").c_str()), 1) << db.GetLastError();
  db.Close();
}

// A copy of an image taken while a statement rewrote every row holds the
// pages of two moments. The open keeps every whole row that it finds, each
// row once (old or new), and says how many of the rows that the table
// counted it dropped: none goes unsaid. A statement whose new rows take the
// blocks that the old ones left strands runs of rows that no chain reaches;
// a copy read front to back holds a header older than the rows cut from the
// top behind it. A copy whose header is newer than its trie may be refused.
TEST(SharedDatabase, ATornCopyKeepsItsWholeRowsAndSaysHowManyItDropped) {
  constexpr int kRows = 2000;
  constexpr int64_t kMoved = 100000;
  for (const char* statement :
       {"update t set name = name + ' and a longer text'", "update t set id = id + 100000, name = name + 'y'",
        "update t set id = id + 100000, name = name + 'y' where id < 3"}) {
    SCOPED_TRACE(statement);
    vexo::test::TempFolder folder;
    const std::string file = folder / "image.db";
    std::string before;
    std::string after;
    {
      CImdb db;
      ASSERT_EQ(db.Open(file.c_str(), test::UniqueBaseName("torn").c_str()), 1);
      // Made through SQL, so that the catalog describes the table at both
      // moments.
      ASSERT_EQ(db.ExecSql("create shared table t (id int primary key, grp int key, name varchar(40))"), 1);
      for (int id = 0; id < kRows; ++id) {
        const std::string insert = "insert into t values (" + std::to_string(id) + ", " + std::to_string(id % 4) +
                                   ", 'row" + std::to_string(id) + "')";
        ASSERT_EQ(db.ExecSql(insert.c_str()), 1) << insert << " " << db.GetLastError();
      }
      db.Close();
      before = ReadBytes(file);
      ASSERT_EQ(db.Open(file.c_str(), test::UniqueBaseName("torn").c_str()), 1);
      ASSERT_EQ(db.ExecSql(statement), 1) << db.GetLastError();
      db.Close();
      after = ReadBytes(file);
    }
    after.resize(std::max(before.size(), after.size()), '\0');
    before.resize(after.size(), '\0');
    constexpr size_t kPage = 4096;
    // A copy read front to back while the statement ran holds its front
    // from before and its back from after; one read the other way holds
    // the opposite.
    int opened = 0;
    for (size_t split = kPage; split < after.size(); split += after.size() / 9 / kPage * kPage + kPage)
      for (const bool oldFront : {true, false}) {
        SCOPED_TRACE(std::to_string(split) + (oldFront ? " old front" : " new front"));
        std::string torn =
            oldFront ? before.substr(0, split) + after.substr(split) : after.substr(0, split) + before.substr(split);
        PutWord(torn, 1068, 1);
        const std::string copy = folder / "torn.db";
        WriteBytes(copy, torn);
        CImdb db;
        const auto [refused, dropped] = OpenImage(db, copy);
        if (refused != 0) {
          EXPECT_EQ(refused, 14u);
          continue;
        }
        ++opened;
        ASSERT_EQ(db.ExecSql("select id from t"), 1) << db.GetLastError();
        std::set<int64_t> rows;
        for (const void* r = db.MoveFirst(); r; r = db.MoveNext())
          EXPECT_TRUE(rows.insert(db.GetInt(1) % kMoved).second) << db.GetInt(1);
        db.CloseCursor();
        // A new version linked behind the row that the record names as its
        // last goes while its old version stays: it is counted as dropped
        // though its row is there, so the sum may pass the rows made.
        EXPECT_GE(rows.size() + dropped, static_cast<size_t>(kRows));
        // Only the rows on the page where the two moments meet can be torn,
        // not those cut from the top since the header was read.
        EXPECT_LE(dropped, 4u);
        EXPECT_EQ(test::RowsAgreeWithTheirKeys(db.Instance(), "T"), "");
        db.Close();
      }
    EXPECT_GT(opened, 0) << "every copy was refused";
  }
}

// The locks and catalog rows of a process that was killed go with the next
// process that meets them, while others stay attached: as soon as its
// parent has seen the kill, before the process is collected, and after.
TEST(SharedDatabase, TheLocksAndCatalogRowsOfAKilledProcessGoWithTheNextThatMeetsThem) {
  const std::string base = test::UniqueBaseName("dead");
  CImdb db;
  ASSERT_EQ(db.Open(nullptr, base.c_str()), 1);
  for (const char* sql : {"create shared table w (k int primary key)", "create shared table r (k int)",
                          "create shared table d (k int)", "insert into w values (1)", "insert into r values (1)"})
    ASSERT_EQ(db.ExecSql(sql), 1) << sql << " " << db.GetLastError();
  db.Instance().retryCount = 20;  // a lock left behind fails at once
  for (const bool collected : {false, true}) {
    SCOPED_TRACE(collected);
    Peer peer({base, "-", "hold-locks", "w", "r"});
    std::string holding = peer.ReadLine();
    if (holding.rfind("base ", 0) == 0) holding = peer.ReadLine();
    if (holding.rfind("holding ", 0) != 0) {
      peer.Kill();
      FAIL() << holding;
    }
    const std::string pid = holding.substr(8);
    EXPECT_EQ(db.ExecSql("insert into w values (2)"), 0);
    EXPECT_EQ(db.GetLastError(), 93u);
    EXPECT_EQ(db.ExecSql("insert into r values (2)"), 0);
    EXPECT_EQ(db.GetLastError(), 94u);
    peer.Kill();
    if (collected) {
      peer.Wait();
    } else {
      // Dead, but not collected yet.
      peer.AwaitEnd();
    }
    // A running writer's lock stays while a dead reader's goes.
    CImdb writer;
    CImdbTable* r = db.Instance().FindTable("R");
    ASSERT_NE(r, nullptr);
    r->writeOwner = writer.Instance().Id();
    EXPECT_EQ(db.ExecSql("select k from r"), 0);
    EXPECT_EQ(db.GetLastError(), 93u);
    r->writeOwner = 0;
    EXPECT_EQ(db.ExecSql("insert into w values (2)"), 1) << db.GetLastError();
    EXPECT_EQ(db.ExecSql("insert into r values (2)"), 1) << db.GetLastError();
    EXPECT_EQ(db.ExecSql("delete from w where k = 2"), 1) << db.GetLastError();
    // Its private table's catalog rows go with the next process that attaches.
    const std::string rows = "select tname from qsys_table_info where processid = " + pid;
    ASSERT_EQ(db.ExecSql(rows.c_str()), 1);
    EXPECT_EQ(db.GetRowCount(), 1);
    db.CloseCursor();
    const std::string attached = Peer({base, "-", "attach"}).ReadAll();
    EXPECT_NE(attached.find("\nok\n"), std::string::npos) << attached;
    ASSERT_EQ(db.ExecSql(rows.c_str()), 1);
    EXPECT_EQ(db.GetRowCount(), 0);
    db.CloseCursor();
    if (!collected) peer.Wait();
  }
  EXPECT_EQ(db.ExecSql("drop table r"), 1) << db.GetLastError();
  db.Close();
  EXPECT_EQ(test::CountNamedObjects(base), 0);
}

TEST(SharedDatabase, AForeignFileIsRefusedAndLeftUntouched) {
  vexo::test::TempFolder folder;
  std::string content(5000, 'x');
  for (size_t i = 0; i < content.size(); ++i) content[i] = static_cast<char>(i * 7);
  const std::string file = folder.Write("foreign.bin", content);
  const std::string base = test::UniqueBaseName("foreign");
  CImdb facade;
  EXPECT_EQ(facade.Open(file.c_str(), base.c_str()), 0);
  EXPECT_EQ(facade.GetLastError(), 14u);
  EXPECT_EQ(vexo::test::ReadFile(file), content);
  EXPECT_EQ(test::CountNamedObjects(base), 0);
}

TEST(SharedDatabase, AFullMappingGives8ChangesNothingAndWorksAfterDeletes) {
  const std::string base = test::UniqueBaseName("full");
  CImdb facade;
  ASSERT_EQ(facade.Open(nullptr, base.c_str()), 1);
  CImdbInstance& db = facade.Instance();
  CImdbTable* table =
      test::MakeTable(db, true, "Big", {{"id", kTypeInt, 0, test::IndexKind::kUnique}, {"text", kTypeVarchar, 4000}});
  ASSERT_NE(table, nullptr);
  const std::string text(3000, 'q');
  uint32_t error = 0;
  int64_t id = 0;
  for (;; ++id) {
    const ImdbValueEntry values[2] = {{&id, 8, 0}, {text.data(), uint32_t(text.size()), 0}};
    if (!db.BuildRow(table, values, &error)) break;
  }
  EXPECT_EQ(error, 8u);
  const uint32_t rows = table->count;
  EXPECT_GT(rows, 4000u);
  EXPECT_EQ(CImdbStore::Process().VerifyHeap(), "");
  for (int64_t probe = 0; probe < id; probe += 97)
    EXPECT_NE(db.FindUniqueRow(table, 0, ImdbKeyValue{ImdbStorageClass::kInteger, probe}), nullptr);
  for (int64_t gone = 0; gone < 50; ++gone)
    db.DeleteRow(table, db.FindUniqueRow(table, 0, ImdbKeyValue{ImdbStorageClass::kInteger, gone}));
  const ImdbValueEntry values[2] = {{&id, 8, 0}, {text.data(), uint32_t(text.size()), 0}};
  EXPECT_NE(db.BuildRow(table, values, &error), nullptr);
  EXPECT_EQ(table->count, rows - 49);
  EXPECT_EQ(CImdbStore::Process().VerifyHeap(), "");
}

// A node or a node's content replaced with XML text in a base that runs out of
// room in the middle of the statement: every target keeps what it had or has
// its replacement, and the statement fails with 8.
class ReplaceOutOfRoomTest : public ::testing::TestWithParam<const char*> {};

TEST_P(ReplaceOutOfRoomTest, KeepsTheNodesItWouldReplace) {
  const std::string base = test::UniqueBaseName("replace");
  CImdb db;
  ASSERT_EQ(db.Open(nullptr, base.c_str()), 1);
  const auto run = [&](const std::string& statement, bool xql = false) {
    const int ran = xql ? db.ExecXql(statement.c_str()) : db.ExecSql(statement.c_str());
    const uint32_t code = ran ? 0 : db.GetLastError();
    db.CloseCursor();
    return code;
  };
  const auto count = [&](const std::string& sql) {
    if (db.ExecSql(sql.c_str()) != 1) return -1;
    const int n = db.MoveFirst() ? db.GetInt(1) : 0;
    db.CloseCursor();
    return n;
  };
  ASSERT_EQ(run("create shared table x", true), 0u);
  for (int n = 0; n < 40; ++n)
    ASSERT_EQ(run("insert into x '<a n=\"" + std::to_string(n) + "\"><b>one</b><c><b>two</b></c></a>'", true), 0u);
  ASSERT_EQ(run("create shared table fill (k int, s text)"), 0u);
  const std::string text(200, 'f');
  int rows = 0;
  while (run("insert into fill values (" + std::to_string(rows) + ", '" + text + "')") == 0) ++rows;
  const std::string replace = std::string("for $a in x/a replace ") + GetParam() +
                              " with '<b>a replacement longer than the text it replaces</b>'";
  constexpr uint32_t kOutOfMemory = 8;
  uint32_t code = kOutOfMemory;
  int failed = 0;
  for (int freed = 0; code != 0 && freed < rows; freed += 4) {
    ASSERT_EQ(run("delete from fill where k >= " + std::to_string(freed) + " and k < " + std::to_string(freed + 4)),
              0u);
    code = run(replace, true);
    ASSERT_TRUE(code == 0 || code == kOutOfMemory) << code;
    if (code != 0) ++failed;
    ASSERT_EQ(count("select count(*) from x where token = 3"), 80) << "after " << freed << " rows freed";
    ASSERT_EQ(CImdbStore::Process().VerifyHeap(), "");
  }
  EXPECT_EQ(code, 0u);
  EXPECT_GT(failed, 0);
  EXPECT_EQ(count("select count(*) from x where value = 'a replacement longer than the text it replaces'"), 40);
}

INSTANTIATE_TEST_SUITE_P(NodeAndContent, ReplaceOutOfRoomTest, ::testing::Values("$a/b", "$a/c/children()"));

// A repair that lacked room leaves its table failing with 8; it runs again
// at the first take of the lock after a block was freed, not at every take.
TEST(SharedDatabase, ARepairShortOfRoomRunsAgainOnceABlockWasFreed) {
  const std::string base = test::UniqueBaseName("short");
  CImdb db;
  ASSERT_EQ(db.Open(nullptr, base.c_str()), 1);
  const auto run = [&](const std::string& sql) {
    const uint32_t code = db.ExecSql(sql.c_str()) ? 0 : db.GetLastError();
    db.CloseCursor();
    return code;
  };
  ASSERT_EQ(run("create shared table w (k int primary key, v int)"), 0u);
  ASSERT_EQ(run("create index on w (v)"), 0u);
  for (int k = 0; k < 300; ++k) ASSERT_EQ(run("insert into w values (" + std::to_string(k) + ", 1)"), 0u);
  ASSERT_EQ(run("create shared table fill (k int, s text)"), 0u);
  const std::string text(200, 'f');
  for (int k = 0; run("insert into fill values (" + std::to_string(k) + ", '" + text + "')") == 0; ++k) {
  }
  const auto state = [&] {
    CImdbLockGuard guard(CImdbNamedLock::Process());
    return std::pair{CImdbStore::Process().Header()->repairPending, db.Instance().FindTable("W")->changeMark};
  };
  {
    // What a repair that ran out of room leaves.
    CImdbLockGuard guard(CImdbNamedLock::Process());
    db.Instance().FindTable("W")->changeMark = kUnrepairedMark;
    CImdbStore::Process().Header()->repairPending = kRepairShortOfRoom;
  }
  for (int take = 0; take < 3; ++take) {
    EXPECT_EQ(run("update w set v = 2 where k = 1"), 8u);
    EXPECT_EQ(run("select count(*) from fill"), 0u);
    EXPECT_EQ(state(), std::pair(uint32_t{kRepairShortOfRoom}, kUnrepairedMark));
  }
  ASSERT_EQ(run("delete from fill where k < 5"), 0u);
  EXPECT_EQ(state(), std::pair(uint32_t{kRepairNone}, uint32_t{0}));
  EXPECT_EQ(run("update w set v = 2 where k = 1"), 0u);
  EXPECT_EQ(test::RowsAgreeWithTheirKeys(db.Instance(), "W"), "");
}

TEST(Facade, AnInnerFacadesCloseLeavesTheOuterOneWorking) {
  const std::string base = test::UniqueBaseName("inner");
  CImdb outer;
  ASSERT_EQ(outer.Open(nullptr, base.c_str()), 1);
  {
    CImdb inner;
    EXPECT_EQ(inner.Open(nullptr, base.c_str()), 0);
    EXPECT_EQ(inner.GetLastError(), 1u);
    EXPECT_EQ(inner.StatementState(), 0u);
    CImdb other;
    EXPECT_EQ(other.Open(nullptr, "another"), 0);
    EXPECT_EQ(other.StatementState(), 1u);  // it would read the wrong database
    inner.Close();
  }
  EXPECT_EQ(outer.StatementState(), 0u);
  EXPECT_EQ(test::FillTable(outer.Instance(), true, "StillThere", 10), "");
  EXPECT_EQ(test::CheckTable(outer.Instance(), "StillThere", 10), "");
  outer.Close();
  EXPECT_EQ(outer.StatementState(), 20u);
  EXPECT_EQ(test::CountNamedObjects(base), 0);
}

// A host may hold its database in a static object, closed as the process
// exits: the close finds what it shares with the other holders still there,
// and as the last holder it leaves no named object behind.
TEST(Facade, AFacadeClosedAtProcessExitRemovesItsNamedObjects) {
  const std::string base = test::UniqueBaseName("atexit");
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    static CImdb held;
    if (held.Open(nullptr, base.c_str()) != 1 || !held.ExecSql("create table t (a int)") ||
        !held.ExecSql("insert into t values (1)") || !held.ExecSql("select a from t"))
      ::_exit(3);
    std::exit(0);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(test::CountNamedObjects(base), 0);
}

TEST(Facade, NoBaseNameOrAnEmptyOneMeansTheDefaultName) {
  for (const char* name : {static_cast<const char*>(nullptr), ""}) {
    CImdb facade;
    ASSERT_EQ(facade.Open(nullptr, name), 1) << facade.GetLastError();
    EXPECT_EQ(test::CountNamedObjects("Global%5CLazwumm9x.map"), 1);
    EXPECT_EQ(test::CountNamedObjects("Global%5CLazwumm9x.lock"), 1);
    facade.Close();
  }
}

TEST(Facade, APrivateHolderKeepsItsTablesAndCatalogWithoutABaseName) {
  const std::string base = test::UniqueBaseName("private");
  CImdb lookup;
  ASSERT_EQ(lookup.HoldPrivate(), 1);
  EXPECT_EQ(lookup.StatementState(), 0u);
  ASSERT_EQ(test::FillTable(lookup.Instance(), false, "Lookup", 50), "");
  EXPECT_EQ(test::CountNamedObjects(base), 0);
  {
    CImdb cursor;  // the database layer opens the shared base later
    ASSERT_EQ(cursor.Open(nullptr, base.c_str()), 1) << cursor.GetLastError();
    CImdbTable* catalog = cursor.Instance().FindTable("QSYS_TABLE_INFO");
    ASSERT_NE(catalog, nullptr);
    EXPECT_EQ(catalog->shared, 1u);
    ASSERT_NE(cursor.Instance().FirstRow(catalog), nullptr);
    EXPECT_EQ(cursor.Instance().FirstRow(catalog), cursor.Instance().LastRow(catalog));
    cursor.Close();
  }
  EXPECT_EQ(test::CheckTable(lookup.Instance(), "Lookup", 50), "");  // the inner close kept it
  lookup.Close();
  EXPECT_EQ(lookup.StatementState(), 20u);
  EXPECT_EQ(test::CountNamedObjects(base), 0);
}

TEST(Facade, NamesAreUsedWholeAndObjectsAreClosedToOthers) {
  // Names that differ in one character are two databases.
  const std::string base = test::UniqueBaseName("name");
  CImdb first;
  ASSERT_EQ(first.Open(nullptr, (base + "/a").c_str()), 1);
  EXPECT_EQ(test::FillTable(first.Instance(), true, "OnlyHere", 3), "");
  for (const auto& entry : std::filesystem::directory_iterator("/dev/shm")) {
    if (entry.path().filename().string().find(base) == std::string::npos) continue;
    EXPECT_NE(entry.path().filename().string().find("%2Fa"), std::string::npos);
    EXPECT_EQ(std::filesystem::status(entry).permissions() & std::filesystem::perms::others_all,
              std::filesystem::perms::none);
  }
  first.Close();
  Peer peer({base + "/b", "-", "check", "OnlyHere", "3"});
  const std::string output = peer.ReadAll();
  EXPECT_NE(peer.Wait(), 0);
  EXPECT_NE(output.find("missing table"), std::string::npos) << output;
}

}  // namespace
}  // namespace vexo::imdb
