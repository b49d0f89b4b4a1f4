// Processes killed at random moments while they change shared tables: the
// process that stays attached goes on at once, and every row that a table
// holds is whole and found through each of its keys.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <functional>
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

constexpr int kRows = 20000;
constexpr int kTrials = 50;

// One kind of work: what the holder prepares, what the writer runs (its
// statements are repeated until it is killed), and the tables to check.
struct Work {
  const char* name;
  std::function<std::string(int trial)> prepare;  // statements the holder runs first
  std::string writer;                             // the writer's statements, one a line
  std::vector<const char*> tables;
  int maxDelayMicroseconds;
};

class KilledWriterTest : public ::testing::TestWithParam<int> {
 protected:
  void SetUp() override {
    ASSERT_EQ(db_.Open(nullptr, base_.c_str()), 1);
    // A lock left behind makes a statement fail with 93 or 94 after these
    // tries, about a second.
    db_.Instance().retryCount = 1000;
    rows_ = folder_ / "rows.txt";
    std::ofstream out(rows_, std::ios::binary);
    for (int k = 0; k < kRows; ++k) out << k << '\t' << k % 2 << "\ttext of row " << k << "\r\n";
  }
  void TearDown() override { db_.Close(); }

  uint32_t Run(const std::string& sql) { return db_.ExecSql(sql.c_str()) ? 0 : db_.GetLastError(); }
  // Runs lines of statements; the first failure, or empty.
  std::string RunAll(const std::string& lines) {
    size_t at = 0;
    while (at < lines.size()) {
      const size_t end = lines.find('\n', at);
      const std::string line = lines.substr(at, end - at);
      at = end == std::string::npos ? lines.size() : end + 1;
      if (line.empty()) continue;
      if (const uint32_t code = Run(line)) return line + ": " + std::to_string(code);
      db_.CloseCursor();
    }
    return {};
  }
  int Count(const std::string& table) {
    if (db_.ExecSql(("select count(*) from " + table).c_str()) != 1) return -1;
    db_.MoveFirst();
    const int count = db_.GetInt(1);
    db_.CloseCursor();
    return count;
  }
  bool Exists(const char* table) {
    CImdbLockGuard guard(CImdbNamedLock::Process());
    return db_.Instance().FindTable(table) != nullptr;
  }

  // Starts the statement driver on the writer's statements, kills it after
  // the delay, and checks what it left.
  void KillAndCheck(const Work& work, std::mt19937& random) {
    const std::string path = folder_ / "writer.sql";
    {
      std::ofstream out(path);
      for (int repeat = 0; repeat < 200; ++repeat) out << work.writer;
    }
    const pid_t writer = ::fork();
    if (writer == 0) {
      const int in = ::open(path.c_str(), O_RDONLY);
      const int out = ::open("/dev/null", O_WRONLY);
      ::dup2(in, 0);
      ::dup2(out, 1);
      ::execl(IMDB_QUERY, IMDB_QUERY, "--base", base_.c_str(), static_cast<char*>(nullptr));
      ::_exit(127);
    }
    ASSERT_GT(writer, 0);
    std::this_thread::sleep_for(
        std::chrono::microseconds(std::uniform_int_distribution<int>(2000, work.maxDelayMicroseconds)(random)));
    ::kill(writer, SIGKILL);
    int status = 0;
    ::waitpid(writer, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the writer ended before it was killed";
    for (const char* table : work.tables) {
      SCOPED_TRACE(table);
      if (!Exists(table)) continue;  // a DROP that went through
      // The next statements go through at once, and the rows agree with the keys.
      const auto started = std::chrono::steady_clock::now();
      const std::string t = table;
      ASSERT_EQ(Run("insert into " + t + " values (-1, 5, 'holder')"), 0u);
      ASSERT_EQ(Run("update " + t + " set v = 6 where k = -1"), 0u);
      ASSERT_EQ(Run("delete from " + t + " where v = 6"), 0u);
      ASSERT_GE(Count(t), 0) << db_.GetLastError();
      EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(1));
      ASSERT_EQ(test::RowsAgreeWithTheirKeys(db_.Instance(), table), "");
    }
  }

  void RunTrials(const Work& work) {
    std::mt19937 random(36 + GetParam());
    for (int trial = 0; trial < kTrials; ++trial) {
      SCOPED_TRACE("trial " + std::to_string(trial));
      // After a kill, the table that it left goes at once too.
      for (const char* table : work.tables) {
        if (Exists(table)) {
          const auto started = std::chrono::steady_clock::now();
          ASSERT_EQ(Run(std::string("drop table ") + table), 0u) << table;
          EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(1)) << table;
        }
      }
      ASSERT_EQ(RunAll(work.prepare(trial)), "");
      KillAndCheck(work, random);
      if (HasFatalFailure()) return;
    }
    for (const char* table : work.tables) {
      if (Exists(table)) {
        EXPECT_EQ(Run(std::string("drop table ") + table), 0u) << table;
      }
    }
  }

  std::string Load(const char* table) { return "load '" + rows_ + "' into " + table + "\n"; }

  std::string base_ = test::UniqueBaseName("kill");
  CImdb db_;
  vexo::test::TempFolder folder_;
  std::string rows_;
};

TEST_P(KilledWriterTest, LeavesEveryTableWholeAndFoundThroughItsKeys) {
  const std::string keyed = "create shared table w (k int primary key, v int, s text)\n";
  const std::string plain = "create shared table w (k int, v int, s text)\n";
  const std::vector<Work> works = {
      {"single inserts",
       [&](int) { return keyed; },
       [] {
         std::string lines;
         for (int n = 1; n <= 400; ++n) lines += "insert into w values (" + std::to_string(n) + ", 1, 'new row')\n";
         return lines + "delete from w where k > 0\n";
       }(),
       {"W"},
       300000},
      {"an update of every row",
       [&](int) { return keyed + Load("w"); },
       "update w set v = v + 1, s = 'a longer text than the row had before'\nupdate w set k = k + 100000\n"
       "update w set k = k - 100000, s = 'short'\n",
       {"W"},
       300000},
      {"a delete of half the rows",
       [&](int) { return keyed + Load("w"); },
       "delete from w where v = 0\ninsert into w select k - 1, 0, s from w where v = 1\n",
       {"W"},
       200000},
      {"insert from a select",
       [&](int) {
         return keyed + Load("w") + "create shared table u (k int primary key, v int, s text)\n" + Load("u");
       },
       "delete from u\ninsert into u select * from w\n",
       {"W", "U"},
       300000},
      {"delete and load again", [&](int) { return keyed + Load("w"); }, "delete from w\n" + Load("w"), {"W"}, 300000},
      {"create primary index",
       [&](int) { return plain + Load("w"); },
       "create primary index on w (k)\nselect count(*) from w where s like '%9%'\n",
       {"W"},
       40000},
      {"create unique and multi-value indexes",
       [&](int) { return plain + Load("w"); },
       "create unique index on w (s)\ncreate index on w (v)\nselect count(*) from w where s like '%9%'\n",
       {"W"},
       60000},
      {"create and drop tables",
       [&](int) { return keyed + Load("w"); },
       "create shared table c (k int primary key, v int, s text)\ninsert into c select * from w where k < 3000\n"
       "drop table c\n",
       {"W", "C"},
       300000},
      {"a reader inside a long select",
       [&](int) { return keyed + Load("w"); },
       "select a.k, b.s from w a, w b where a.k = b.k and a.s like '%7%' order by b.s\n",
       {"W"},
       300000},
  };
  const Work& work = works[static_cast<size_t>(GetParam())];
  SCOPED_TRACE(work.name);
  RunTrials(work);
}

INSTANTIATE_TEST_SUITE_P(EachKindOfWork, KilledWriterTest, ::testing::Range(0, 9));

}  // namespace
}  // namespace vexo::imdb
