#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "imdb/imdb.h"
#include "imdb_fixture.h"
#include "support/temp_folder.h"

namespace vexo::imdb {
namespace {

class TextFilesTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(db_.Open(nullptr, base_.c_str()), 1); }
  void TearDown() override { db_.Close(); }
  uint32_t Run(const std::string& sql) { return db_.ExecSql(sql.c_str()) ? 0 : db_.GetLastError(); }
  int Count(const std::string& sql) {
    EXPECT_EQ(db_.ExecSql(sql.c_str()), 1) << db_.GetLastError();
    db_.MoveFirst();
    const int n = db_.GetInt(1);
    db_.CloseCursor();
    return n;
  }
  std::string base_ = test::UniqueBaseName("files");
  CImdb db_;
  vexo::test::TempFolder folder_;
};

// A SAVE that runs out of room fails with 55 and leaves the file that was
// there as it was, with no neighbour beside it.
TEST_F(TextFilesTest, ASaveThatRunsOutOfRoomKeepsTheOldFile) {
  const std::string path = folder_.Write("t.txt", "old content\r\n");
  ASSERT_EQ(Run("create table t (k int, s text)"), 0u);
  for (int k = 0; k < 2000; ++k)
    ASSERT_EQ(Run("insert into t values (" + std::to_string(k) + ", 'some text of the row')"), 0u);
  const pid_t child = ::fork();
  if (child == 0) {
    // Writing past 4 KiB fails as a full disk does.
    ::signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{4096, 4096};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    _exit(static_cast<int>(Run("save t into '" + path + "'")));
  }
  ASSERT_GT(child, 0);
  int status = 0;
  ::waitpid(child, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 55);
  EXPECT_EQ(vexo::test::ReadFile(path), "old content\r\n");
  size_t files = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder_.path())) ++files;
  EXPECT_EQ(files, 1u);
  // With room the rows replace the old content.
  ASSERT_EQ(Run("save t into '" + path + "'"), 0u);
  const std::string saved = vexo::test::ReadFile(path);
  EXPECT_EQ(saved.substr(0, 28), "0\tsome text of the row\r\n1\tso");
  EXPECT_EQ(saved.size(), 2000 * 23 + 6890u);
}

// A SAVE that fails, in either form, leaves the old file byte for byte and
// no neighbour beside it: of a table without rows, of a table that cannot be
// saved, where the neighbour cannot be made (its name would be too long)
// and on a full disk; with room, rows replace the old content.
TEST_F(TextFilesTest, AFailedSaveOfEitherFormKeepsTheOldFileByteForByte) {
  for (const char* sql : {"create table e (k int)", "create table one (k int, s text)",
                          "insert into one values (1, 'a')", "create table big (k int, s text)"})
    ASSERT_EQ(Run(sql), 0u) << sql;
  for (int k = 0; k < 400; ++k)
    ASSERT_EQ(Run("insert into big values (" + std::to_string(k) + ", 'some text of the row')"), 0u);
  for (const char* xql :
       {"create table xe", "create table xone", "insert into xone '<a><b>1</b></a>'", "create table xbig"})
    ASSERT_EQ(db_.ExecXql(xql), 1) << xql << " " << db_.GetLastError();
  for (int k = 0; k < 100; ++k) {
    const std::string insert = "insert into xbig '<b n=\"" + std::to_string(k) + "\">some text of the node</b>'";
    ASSERT_EQ(db_.ExecXql(insert.c_str()), 1) << db_.GetLastError();
  }

  enum class Where { kFolder, kNoNeighbour, kFullDisk };
  struct Case {
    const char* statement;  // SAVE of a table into '%'
    Where where;
    uint32_t code;  // 0: saved
  };
  const Case cases[] = {
      {"save e into '%'", Where::kFolder, 56},          {"save one into '%'", Where::kFolder, 0},
      {"save missing into '%'", Where::kFolder, 127},   {"save one into '%'", Where::kNoNeighbour, 55},
      {"save e into '%'", Where::kNoNeighbour, 55},     {"save big into '%'", Where::kFullDisk, 55},
      {"xql save xe into '%'", Where::kFolder, 1028},   {"xql save xone into '%'", Where::kFolder, 0},
      {"xql save one into '%'", Where::kFolder, 1029},  {"xql save xone into '%'", Where::kNoNeighbour, 55},
      {"xql save xbig into '%'", Where::kFullDisk, 55},
  };
  const std::string old("OLD\r\n\0bytes\xff", 12);
  for (const Case& c : cases) {
    std::string statement = c.statement;
    SCOPED_TRACE(statement + " " + std::to_string(static_cast<int>(c.where)));
    std::filesystem::remove_all(folder_ / "s");
    std::filesystem::create_directory(folder_ / "s");
    // A name that fits while the neighbour's, which adds the process id and
    // a number, does not.
    const std::string name = c.where == Where::kNoNeighbour ? std::string(250, 'n') : std::string("out.txt");
    const std::string path = folder_.Write("s/" + name, old);
    statement.replace(statement.find('%'), 1, path);
    const bool xql = statement.rfind("xql ", 0) == 0;
    const auto save = [&] {
      if (xql ? db_.ExecXql(statement.c_str() + 4) : db_.ExecSql(statement.c_str())) return 0u;
      return db_.GetLastError();
    };
    uint32_t code = 0;
    if (c.where == Where::kFullDisk) {
      const pid_t child = ::fork();
      if (child == 0) {
        // Writing past 1 KiB fails as a full disk does.
        ::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{1024, 1024};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        _exit(static_cast<int>(save() & 0xFF));
      }
      ASSERT_GT(child, 0);
      int status = 0;
      ::waitpid(child, &status, 0);
      ASSERT_TRUE(WIFEXITED(status));
      code = static_cast<uint32_t>(WEXITSTATUS(status));
    } else {
      code = save();
    }
    EXPECT_EQ(code, c.code);
    size_t files = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder_ / "s")) ++files;
    EXPECT_EQ(files, 1u);
    const std::string now = vexo::test::ReadFile(path);
    if (c.code != 0) {
      EXPECT_EQ(now, old);
    } else {
      EXPECT_NE(now, old);
      EXPECT_FALSE(now.empty());
    }
  }
}

// LOAD's codes say what happened: a file that cannot be opened or read is
// 47, a line longer than the read buffer ends the import after the rows in
// front of it, and a file without a row is 59.
TEST_F(TextFilesTest, LoadGivesTheCodeOfWhatHappened) {
  ASSERT_EQ(Run("create table t (k int, v int)"), 0u);
  const std::string longLine(1024 * 1024 + 10, '7');
  std::filesystem::create_directory(folder_ / "folder");
  const struct {
    const char* name;
    std::string content;  // empty: no file is written
    uint32_t code;
    int rows;  // the table's rows after the load
  } cases[] = {
      {"missing.txt", "", 47, 0},
      {"folder", "", 47, 0},
      {"long-after-rows.txt", "1\t2\r\n3\t4\r\n" + longLine, 0, 2},
      {"long-then-rows.txt", longLine + "\r\n5\t6\r\n", 59, 0},
      {"no-rows.txt", "just one field\r\n", 59, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(Run("delete from t"), 0u);
    const std::string path = c.content.empty() ? folder_ / c.name : folder_.Write(c.name, c.content);
    EXPECT_EQ(Run("load '" + path + "' into t"), c.code);
    EXPECT_EQ(Count("select count(*) from t"), c.rows);
  }
  EXPECT_EQ(Count("select sum(k) from t where k < 5"), 0);
}

// CREATE INDEX enters every row that the table holds, a first column of 0
// among them, so the key finds them and a unique key refuses a second row.
TEST_F(TextFilesTest, CreateIndexEntersEveryRowOfTheTable) {
  const struct {
    const char* index;
    std::vector<const char*> rows;
    int zeros;          // rows found under k = 0
    const char* again;  // a row that the index must refuse, or none
  } cases[] = {
      {"create primary index on w (k)", {"(0, 1)", "(5, 1)", "(-3, 0)"}, 1, "(0, 2)"},
      {"create unique index on w (k)", {"(0, 1)", "(5, 1)", "(-3, 0)"}, 1, "(0, 2)"},
      {"create index on w (k)", {"(0, 1)", "(5, 1)", "(-3, 0)", "(0, 7)"}, 2, nullptr},
      {"create unique index on w (k, v)", {"(0, 1)", "(5, 1)", "(-3, 0)", "(0, 7)"}, 2, "(0, 1)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.index);
    ASSERT_EQ(Run("create table w (k int, v int)"), 0u);
    for (const char* row : c.rows) ASSERT_EQ(Run(std::string("insert into w values ") + row), 0u);
    ASSERT_EQ(Run(c.index), 0u);
    EXPECT_EQ(Count("select count(*) from w where k = 0"), c.zeros);
    EXPECT_EQ(Count("select count(*) from w where k = -3"), 1);
    if (c.again) {
      EXPECT_EQ(Run(std::string("insert into w values ") + c.again), 10u);
    }
    ASSERT_EQ(Run("drop table w"), 0u);
  }
}

// In a table that a statement makes, indexed on PATH, a document nested
// deeper than an index key can hold its PATH stops the load with 30 at the
// first element whose key would pass 255 bytes; the elements above it stay,
// each with its own level, and the table stays usable.
TEST_F(TextFilesTest, AnXmlLoadDeeperThanAKeyHoldsStopsWithTheKeyCode) {
  constexpr int kLevels = 100000;
  std::string document;
  document.reserve(7 * kLevels);
  for (int i = 0; i < kLevels; ++i) document += "<a>";
  for (int i = 0; i < kLevels; ++i) document += "</a>";
  const std::string path = folder_.Write("deep.xml", document);
  ASSERT_EQ(db_.ExecXql("create table x"), 1);
  ASSERT_EQ(db_.ExecXql(("load '" + path + "' into x").c_str()), 0);
  EXPECT_EQ(db_.GetLastError(), 30u);
  // The token of "a" is 1, so the PATH of level n has 2n - 1 characters; the
  // PATH key adds the table's key prefix in front.
  EXPECT_EQ(Count("select count(*) from x where level > 0"), 123);
  EXPECT_EQ(Count("select count(*) from x where level = 123"), 1);
  EXPECT_EQ(Count("select count(*) from x where level > 123"), 0);
  ASSERT_EQ(Run("delete from x"), 0u);
  EXPECT_EQ(Count("select count(*) from x"), 0);
}

}  // namespace
}  // namespace vexo::imdb
