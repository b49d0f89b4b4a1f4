#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "imdb/imdb.h"
#include "imdb/storage/instance.h"
#include "imdb/storage/named_lock.h"
#include "imdb_fixture.h"
#include "support/temp_folder.h"

namespace vexo::imdb {
namespace {

// Starts the statement driver on a file of statements; its output is read
// when it ends.
FILE* StartDriver(const std::string& base, const std::string& statements) {
  const std::string command = std::string(IMDB_QUERY) + " --base " + base + " < " + statements;
  return ::popen(command.c_str(), "r");
}

std::string Finish(FILE* driver) {
  std::string output;
  char buffer[4096];
  size_t got;
  while ((got = std::fread(buffer, 1, sizeof buffer, driver)) > 0) output.append(buffer, got);
  ::pclose(driver);
  return output;
}

int CountRows(CImdb& db, const char* sql) {
  EXPECT_EQ(db.ExecSql(sql), 1) << db.GetLastError();
  db.MoveFirst();
  const int count = db.GetInt(1);
  db.CloseCursor();
  return count;
}

TEST(SqlProcessesTest, FourProcessesInsertIntoOneSharedTableAndLoseNothing) {
  const std::string base = test::UniqueBaseName("procs");
  CImdb db;
  ASSERT_EQ(db.Open(nullptr, base.c_str()), 1);
  ASSERT_EQ(db.ExecSql("create shared table hits (process int, n int, primary key (process, n))"), 1);
  vexo::test::TempFolder folder;
  constexpr int kRows = 500;
  std::vector<FILE*> drivers;
  for (int p = 0; p < 4; ++p) {
    const std::string path = folder / ("p" + std::to_string(p) + ".sql");
    std::ofstream out(path);
    for (int n = 0; n < kRows; ++n) out << "insert into hits values (" << p << ", " << n << ")\n";
    out.close();
    drivers.push_back(StartDriver(base, path));
    ASSERT_NE(drivers.back(), nullptr);
  }
  for (FILE* driver : drivers) {
    const std::string output = Finish(driver);
    EXPECT_EQ(output.find("error"), std::string::npos) << output.substr(0, 200);
  }
  EXPECT_EQ(CountRows(db, "select count(*) from hits"), 4 * kRows);
  EXPECT_EQ(CountRows(db, "select count(*) from hits where process = 3"), kRows);
}

TEST(SqlProcessesTest, AReaderHoldsOffAWriterOfAnotherProcessUntilCloseCursor) {
  const std::string base = test::UniqueBaseName("hold");
  CImdb reader;
  ASSERT_EQ(reader.Open(nullptr, base.c_str()), 1);
  ASSERT_EQ(reader.ExecSql("create shared table t (a int)"), 1);
  ASSERT_EQ(reader.ExecSql("insert into t values (1)"), 1);
  ASSERT_EQ(reader.ExecSql("select a from t"), 1);  // keeps t read-locked
  vexo::test::TempFolder folder;
  const std::string path = folder / "w.sql";
  std::ofstream(path) << "insert into t values (2)\n";
  FILE* writer = StartDriver(base, path);
  ASSERT_NE(writer, nullptr);
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  EXPECT_EQ(reader.Instance().FindTable("T")->count, 1u);  // not yet written
  EXPECT_EQ(reader.CloseCursor(), 1);
  // The writer waited for the reader and then got through.
  EXPECT_EQ(Finish(writer), "ok\n");
  CImdb counter;
  counter.Open(nullptr, base.c_str());  // counted beside the reader
  EXPECT_EQ(CountRows(counter, "select count(*) from t"), 2);
  counter.Close();
}

// Every row that a full scan of the table finds is found through its key.
std::string RowsAgreeWithTheKey(CImdb& db, const char* name) {
  CImdbLockGuard guard(CImdbNamedLock::Process());
  CImdbInstance& instance = db.Instance();
  CImdbTable* table = instance.FindTable(name);
  if (!table) return "no table";
  const uint32_t slot = table->slotOffset[0];
  size_t rows = 0;
  for (uint8_t* row = instance.FirstRow(table); row; row = instance.NextRow(table, row), ++rows) {
    int64_t key = 0;
    std::memcpy(&key, row + slot, sizeof key);
    if (instance.FindUniqueRow(table, 0, ImdbKeyValue{ImdbStorageClass::kInteger, key}) != row)
      return "row " + std::to_string(key) + " is not found through the key";
  }
  if (rows != table->count) return std::to_string(rows) + " rows in the chain, counted " + std::to_string(table->count);
  return {};
}

// A writer killed at any moment, also in the middle of a statement or while
// it reads a result, leaves no lock behind: the statements of the process
// that stays attached go through at once, and the table's rows agree with
// its key.
TEST(SqlProcessesTest, AWriterKilledAtAnyMomentLeavesNoLockBehind) {
  const std::string base = test::UniqueBaseName("killed");
  CImdb db;
  ASSERT_EQ(db.Open(nullptr, base.c_str()), 1);
  ASSERT_EQ(db.ExecSql("create shared table w (k int primary key, v int)"), 1);
  // A lock left behind makes a statement fail with 93 or 94 after these
  // tries, about a second.
  db.Instance().retryCount = 1000;
  vexo::test::TempFolder folder;
  std::mt19937 random(29);
  for (int round = 0; round < 50; ++round) {
    SCOPED_TRACE(round);
    const std::string path = folder / "writer.sql";
    {
      std::ofstream out(path);
      // Enough statements that the writer is still running when the longest
      // wait ends: 60,000 took about 0.37 s, beside waits of up to 0.35 s.
      for (int n = 0; n < 150000; ++n) {
        out << "insert into w values (" << (round + 1) * 100000 + n << ", " << n % 7 << ")\n";
        if (n % 500 == 499) out << "select k, v from w where v = 3\n";
      }
    }
    const pid_t writer = ::fork();
    if (writer == 0) {
      const int in = ::open(path.c_str(), O_RDONLY);
      const int out = ::open("/dev/null", O_WRONLY);
      ::dup2(in, 0);
      ::dup2(out, 1);
      ::execl(IMDB_QUERY, IMDB_QUERY, "--base", base.c_str(), static_cast<char*>(nullptr));
      ::_exit(127);
    }
    ASSERT_GT(writer, 0);
    std::this_thread::sleep_for(std::chrono::microseconds(std::uniform_int_distribution<int>(2000, 350000)(random)));
    ::kill(writer, SIGKILL);
    int status = 0;
    ::waitpid(writer, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the writer ended before it was killed";
    const std::string insert = "insert into w values (" + std::to_string(-round - 1) + ", 0)";
    ASSERT_EQ(db.ExecSql(insert.c_str()), 1) << db.GetLastError();
    ASSERT_EQ(db.ExecSql("update w set v = v + 1 where k < 0"), 1) << db.GetLastError();
    ASSERT_EQ(CountRows(db, "select count(*) from w where k < 0"), round + 1);
    ASSERT_EQ(RowsAgreeWithTheKey(db, "W"), "");
    // The writer's rows go, so that the mapping keeps room for the next.
    ASSERT_EQ(db.ExecSql("delete from w where k > 0"), 1) << db.GetLastError();
  }
}

}  // namespace
}  // namespace vexo::imdb
