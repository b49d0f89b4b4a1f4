#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "imdb/imdb.h"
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

}  // namespace
}  // namespace vexo::imdb
