#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "imdb/imdb.h"
#include "imdb/storage/result.h"
#include "imdb_fixture.h"
#include "sql_generator.h"

namespace vexo::imdb {
namespace {

std::string ShowDouble(double d) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%.12g", d);
  return buffer;
}

std::vector<std::string> OurRows(CImdb& db, const std::string& sql, uint32_t* error) {
  std::vector<std::string> rows;
  *error = 0;
  if (!db.ExecSql(sql.c_str())) {
    *error = db.GetLastError();
    return rows;
  }
  if (const CImdbResult* result = db.Result()) {
    for (size_t r = 0; r < result->RowCount(); ++r) {
      std::string line;
      for (size_t c = 0; c < result->ColumnCount(); ++c) {
        if (c) line += '|';
        const ImdbValue v = result->Value(r, c);
        if (v.kind == ImdbValue::kNull) line += "NULL";
        if (v.kind == ImdbValue::kInt) line += ShowDouble(static_cast<double>(v.i));
        if (v.kind == ImdbValue::kDouble) line += ShowDouble(v.d);
        if (v.kind == ImdbValue::kText) line += v.s;
      }
      rows.push_back(line);
    }
  }
  db.CloseCursor();
  return rows;
}

std::vector<std::string> JudgeRows(sqlite3* judge, const std::string& sql) {
  std::vector<std::string> rows;
  sqlite3_stmt* statement = nullptr;
  EXPECT_EQ(sqlite3_prepare_v2(judge, sql.c_str(), -1, &statement, nullptr), SQLITE_OK) << sql;
  if (!statement) return rows;
  while (sqlite3_step(statement) == SQLITE_ROW) {
    std::string line;
    for (int c = 0; c < sqlite3_column_count(statement); ++c) {
      if (c) line += '|';
      switch (sqlite3_column_type(statement, c)) {
        case SQLITE_NULL:
          line += "NULL";
          break;
        case SQLITE_INTEGER:
        case SQLITE_FLOAT:
          line += ShowDouble(sqlite3_column_double(statement, c));
          break;
        default:
          line += reinterpret_cast<const char*>(sqlite3_column_text(statement, c));
          break;
      }
    }
    rows.push_back(line);
  }
  sqlite3_finalize(statement);
  return rows;
}

void JudgeExec(sqlite3* judge, const std::string& sql) {
  char* message = nullptr;
  ASSERT_EQ(sqlite3_exec(judge, sql.c_str(), nullptr, nullptr, &message), SQLITE_OK) << sql << ": " << message;
}

class SqlJudgeTest : public ::testing::TestWithParam<int> {};

TEST_P(SqlJudgeTest, RandomQueriesAgreeWithTheJudge) {
  const bool indexed = GetParam() & 1;
  const bool shared = GetParam() & 2;
  CImdb db;
  ASSERT_EQ(db.Open(nullptr, test::UniqueBaseName("judge").c_str()), 1);
  sqlite3* judge = nullptr;
  ASSERT_EQ(sqlite3_open(":memory:", &judge), SQLITE_OK);
  test::SqlGenerator gen(1234 + static_cast<uint32_t>(GetParam()));
  for (int t = 0; t < 4; ++t) {
    const std::string name = "t" + std::to_string(t);
    const std::string columns = indexed ? "(k int key, v int, s varchar(5))" : "(k int, v int, s varchar(5))";
    ASSERT_EQ(db.ExecSql(((shared ? "create shared table " : "create table ") + name + " " + columns).c_str()), 1)
        << db.GetLastError();
    JudgeExec(judge, "create table " + name + " (k int, v int, s varchar(5))");
    for (int r = 0; r < 12; ++r) {
      const std::string insert =
          "insert into " + name + " values (" + gen.Value() + ", " + gen.Value() + ", " + gen.Text() + ")";
      ASSERT_EQ(db.ExecSql(insert.c_str()), 1) << insert << " " << db.GetLastError();
      JudgeExec(judge, insert);
    }
  }
  for (int q = 0; q < 400; ++q) {
    const auto [ours, theirs] = gen.Query();
    uint32_t error = 0;
    std::vector<std::string> got = OurRows(db, ours, &error);
    ASSERT_EQ(error, 0u) << ours;
    std::vector<std::string> want = JudgeRows(judge, theirs);
    if (!gen.ordered) {
      std::sort(got.begin(), got.end());
      std::sort(want.begin(), want.end());
    }
    ASSERT_EQ(got, want) << ours;
  }
  // Random changes leave the same tables.
  for (int q = 0; q < 60; ++q) {
    bool subselect = true;
    std::string change;
    if (gen.Pick(5) == 0) {
      // GRAB hands back the rows that it takes out of the table.
      std::string condition = gen.Condition(1, 1, subselect);
      for (size_t at = 0; (at = condition.find("t0.", at)) != std::string::npos; at += 3)
        condition.replace(at, 2, "t2");
      uint32_t error = 0;
      std::vector<std::string> got = OurRows(db, "grab k, v, s from t2 where " + condition, &error);
      ASSERT_EQ(error, 0u) << condition;
      std::vector<std::string> want =
          JudgeRows(judge, test::SqlGenerator::JudgeForm("select k, v, s from t2 where " + condition));
      std::sort(got.begin(), got.end());
      std::sort(want.begin(), want.end());
      ASSERT_EQ(got, want) << condition;
      JudgeExec(judge, test::SqlGenerator::JudgeForm("delete from t2 where " + condition));
      continue;
    }
    switch (gen.Pick(3)) {
      case 0:
        change = "update t1 set v = v - 1 where " + gen.Condition(1, 1, subselect);
        break;
      case 1:
        change = "delete from t2 where " + gen.Condition(1, 1, subselect);
        break;
      default:
        change = "insert into t1 (k, v, s) select k, v, s from t0 where " + gen.Condition(1, 1, subselect);
        break;
    }
    // The generated conditions name t0; point them at the changed table.
    std::string fixed = change;
    const std::string target = change.rfind("delete", 0) == 0 ? "t2" : change.rfind("update", 0) == 0 ? "t1" : "t0";
    for (size_t at = 0; (at = fixed.find("t0.", at)) != std::string::npos; at += 3) fixed.replace(at, 2, target);
    ASSERT_EQ(db.ExecSql(fixed.c_str()), 1) << fixed << " " << db.GetLastError();
    JudgeExec(judge, test::SqlGenerator::JudgeForm(fixed));
    for (const char* table : {"t0", "t1", "t2"}) {
      const std::string all = std::string("select k, v, s from ") + table;
      uint32_t error = 0;
      std::vector<std::string> got = OurRows(db, all, &error);
      std::vector<std::string> want = JudgeRows(judge, all);
      std::sort(got.begin(), got.end());
      std::sort(want.begin(), want.end());
      ASSERT_EQ(got, want) << fixed;
    }
  }
  sqlite3_close(judge);
  db.Close();
}

INSTANTIATE_TEST_SUITE_P(Tables, SqlJudgeTest, ::testing::Values(0, 1, 2, 3));

}  // namespace
}  // namespace vexo::imdb
