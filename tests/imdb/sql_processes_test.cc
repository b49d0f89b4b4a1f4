#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "endless_driver.h"
#include "imdb/imdb.h"
#include "imdb/storage/instance.h"
#include "imdb/storage/named_lock.h"
#include "imdb_fixture.h"
#include "support/outside_tool.h"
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
  // A writer that meets the read lock marks the table as its own and tries
  // again; one that went past it would add its row under the same hold of
  // the database lock, so the row is counted under that lock.
  const CImdbTable* seen = reader.Instance().FindTable("T");
  while (__atomic_load_n(&seen->writeOwner, __ATOMIC_SEQ_CST) == 0 &&
         __atomic_load_n(&seen->count, __ATOMIC_SEQ_CST) == 1)
    std::this_thread::yield();
  {
    CImdbLockGuard hold(CImdbNamedLock::Process());
    const CImdbTable* t = reader.Instance().FindTable("T");
    EXPECT_NE(t->writeOwner, 0u);
    EXPECT_EQ(t->count, 1u);  // not yet written
  }
  EXPECT_EQ(reader.CloseCursor(), 1);
  // The writer waited for the reader and then got through.
  EXPECT_EQ(Finish(writer), "ok\n");
  CImdb counter;
  counter.Open(nullptr, base.c_str());  // counted beside the reader
  EXPECT_EQ(CountRows(counter, "select count(*) from t"), 2);
  counter.Close();
}

// A statement that waits for a reader is analysed again for each try from
// the text that the caller gave, so a correct statement never fails with a
// syntax code, and after the last try only the lock's code remains.
TEST(SqlProcessesTest, AWriterThatWaitsForAReaderKeepsItsStatementWhole) {
  const std::string base = test::UniqueBaseName("retry");
  CImdb reader;
  ASSERT_EQ(reader.Open(nullptr, base.c_str()), 1);
  ASSERT_EQ(reader.ExecSql("create shared table t (k int primary key, v int, s text)"), 1);
  CImdb writer;
  ASSERT_EQ(writer.Open(nullptr, base.c_str()), 0);  // counted beside the reader
  writer.Instance().retryCount = 3;
  const char* statements[] = {"insert into t values (1, 0, 'a')", "update t set v = v + 1 where (k = 1)",
                              "delete from t where (k = 1) and (v < 3)",
                              "insert into t select k + 10, v, s from t where (k < 5)"};
  for (const char* statement : statements) {
    SCOPED_TRACE(statement);
    ASSERT_EQ(reader.ExecSql("select count(*) from t"), 1);  // keeps t read-locked
    EXPECT_EQ(writer.ExecSql(statement), 0);
    EXPECT_EQ(writer.GetLastError(), 94u);
    reader.CloseCursor();
    EXPECT_EQ(writer.ExecSql(statement), 1) << writer.GetLastError();
  }
  writer.Close();
}

// A statement driver whose standard input is a pipe that the test feeds and
// whose output goes to a file.
struct FedDriver {
  pid_t pid = -1;
  int in = -1;
  std::string output;
};

FedDriver StartFedDriver(const std::string& base, const std::string& output) {
  FedDriver driver;
  driver.output = output;
  int ends[2];
  if (::pipe2(ends, O_CLOEXEC) != 0) return driver;
  driver.pid = ::fork();
  if (driver.pid == 0) {
    const int out = ::open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ::dup2(ends[0], 0);
    ::dup2(out, 1);
    ::execl(IMDB_QUERY, IMDB_QUERY, "--base", base.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::close(ends[0]);
  // A small pipe keeps the statements that wait in it few, so the drivers end
  // soon after the last one is fed.
  ::fcntl(ends[1], F_SETPIPE_SZ, 4096);
  driver.in = ends[1];
  return driver;
}

bool Feed(int in, const std::string& line) {
  const std::string text = line + "\n";
  size_t sent = 0;
  while (sent < text.size()) {
    const ssize_t put = ::write(in, text.data() + sent, text.size() - sent);
    if (put <= 0) return false;
    sent += static_cast<size_t>(put);
  }
  return true;
}

// Eight writers, each on a key range of its own, and four readers run on one
// shared table for a minute. No statement fails but by a lock's time-out
// (93, 94), and the table ends with exactly the rows that the acknowledged
// statements make.
TEST(SqlProcessesTest, WritersAndReadersOnOneTableLeaveExactlyTheAcknowledgedRows) {
  const std::string base = test::UniqueBaseName("mixed");
  CImdb db;
  // The first process sets the mapping's size: room for the rows of the
  // most statements that the writers are given.
  db.Instance().sharedMemorySize = 256u << 20;
  ASSERT_EQ(db.Open(nullptr, base.c_str()), 1);
  ASSERT_EQ(db.ExecSql("create shared table t (k int primary key, v int, s text)"), 1);
  vexo::test::TempFolder folder;
  constexpr int kWriters = 8;
  constexpr int kReaders = 4;
  std::vector<FedDriver> drivers;
  for (int d = 0; d < kWriters + kReaders; ++d) {
    drivers.push_back(StartFedDriver(base, folder / ("out" + std::to_string(d) + ".txt")));
    ASSERT_GT(drivers.back().pid, 0);
  }
  // The statements of writer w: an insert, two updates and every other time
  // a delete, on keys of its own range.
  const auto statement = [](int w, int64_t i) {
    const int64_t key = (w + 1) * int64_t{10000000} + i / 4 * 4;
    const std::string k = std::to_string(key);
    switch (i % 4) {
      case 0:
        return "insert into t values (" + k + ", 0, 'w')";
      case 1:
        return "update t set v = v + 1 where k = " + k;
      case 2:
        return "update t set v = v + 10, s = 'written twice' where k = " + k;
      default:
        return i % 8 == 7 ? "delete from t where k = " + k : "update t set v = v + 100 where k = " + k;
    }
  };
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  std::vector<int64_t> sent(kWriters + kReaders, 0);
  std::vector<std::thread> feeders;
  for (int d = 0; d < kWriters + kReaders; ++d) {
    feeders.emplace_back([&, d] {
      constexpr int64_t kMostStatements = 200000;
      for (int64_t i = 0; i < kMostStatements && std::chrono::steady_clock::now() < deadline; ++i) {
        const std::string line =
            d < kWriters ? statement(d, i)
            : i % 2      ? "select count(*) from t"
                         : "select k, v from t where k >= " + std::to_string((d - kWriters + 1) * int64_t{10000000}) +
                          " and k < " + std::to_string((d - kWriters + 1) * int64_t{10000000} + 2000);
        if (!Feed(drivers[d].in, line)) break;
        sent[d] = i + 1;
      }
      ::close(drivers[d].in);
    });
  }
  for (std::thread& feeder : feeders) feeder.join();
  for (const FedDriver& driver : drivers) {
    int status = 0;
    ::waitpid(driver.pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  // What the acknowledged statements make: key -> v.
  std::map<int64_t, int64_t> expected;
  int64_t acknowledged = 0;
  int64_t timedOut = 0;
  for (int d = 0; d < kWriters + kReaders; ++d) {
    SCOPED_TRACE("driver " + std::to_string(d));
    const std::vector<std::string> lines = vexo::test::SplitLines(vexo::test::ReadFile(drivers[d].output));
    int64_t i = 0;
    for (const std::string& line : lines) {
      if (line.rfind("error ", 0) == 0) {
        const bool lock = line.rfind("error 93 ", 0) == 0 || line.rfind("error 94 ", 0) == 0;
        EXPECT_TRUE(lock) << line;
        timedOut += lock;
        ++i;
        continue;
      }
      if (d >= kWriters) continue;  // a reader's rows
      ASSERT_EQ(line, "ok");
      const int64_t key = (d + 1) * int64_t{10000000} + i / 4 * 4;
      switch (i % 4) {
        case 0:
          expected[key] = 0;
          break;
        case 1:
          if (expected.count(key)) expected[key] += 1;
          break;
        case 2:
          if (expected.count(key)) expected[key] += 10;
          break;
        default:
          if (i % 8 == 7) {
            expected.erase(key);
          } else if (expected.count(key)) {
            expected[key] += 100;
          }
      }
      ++acknowledged;
      ++i;
    }
    if (d < kWriters) {
      EXPECT_EQ(i, sent[d]) << "every statement is answered";
    }
  }
  ASSERT_EQ(db.ExecSql("select k, v from t order by k"), 1) << db.GetLastError();
  std::map<int64_t, int64_t> stored;
  for (const void* row = db.MoveFirst(); row; row = db.MoveNext()) {
    stored[db.GetInt(1)] = db.GetInt(2);
  }
  db.CloseCursor();
  EXPECT_EQ(stored.size(), expected.size());
  EXPECT_TRUE(stored == expected);
  EXPECT_GT(acknowledged, 1000);
  std::printf("%lld statements acknowledged, %lld timed out, %zu rows\n", static_cast<long long>(acknowledged),
              static_cast<long long>(timedOut), stored.size());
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
  std::mt19937 random(29);
  for (int round = 0; round < 50; ++round) {
    SCOPED_TRACE(round);
    // The writer never runs out of statements, so the kill always meets it
    // at work; its first answer says that it has begun.
    std::string statements;
    for (int n = 0; n < 1000; ++n) {
      statements +=
          "insert into w values (" + std::to_string((round + 1) * 100000 + n) + ", " + std::to_string(n % 7) + ")\n";
      if (n % 500 == 499) statements += "select k, v from w where v = 3\n";
    }
    statements += "delete from w where k > " + std::to_string((round + 1) * 100000 - 1) + "\n";
    test::EndlessDriver writer(IMDB_QUERY, base, "", statements);
    ASSERT_TRUE(writer.WaitUntilBegun()) << "the writer ended before it began";
    // Where the kill lands; the writer works until it is killed.
    std::this_thread::sleep_for(std::chrono::microseconds(std::uniform_int_distribution<int>(0, 350000)(random)));
    ASSERT_TRUE(writer.Kill()) << "the writer ended before it was killed";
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
