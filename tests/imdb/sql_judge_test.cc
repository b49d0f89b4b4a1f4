#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "imdb/imdb.h"
#include "imdb/language/engine.h"
#include "imdb_fixture.h"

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
  if (const CImdbCursor* result = db.Result()) {
    for (size_t r = 0; r < result->RowCount(); ++r) {
      std::string line;
      for (size_t c = 0; c < result->columns.size(); ++c) {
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

// Writes random queries over three small tables in the common part of both
// dialects. Conditions are fully parenthesised, since AND and OR share one
// precedence here; SUM is judged by TOTAL, which is also 0 over NULLs only.
class Generator {
 public:
  explicit Generator(uint32_t seed) : random_(seed) {}

  int Pick(int n) { return static_cast<int>(random_() % static_cast<uint32_t>(n)); }

  std::string Value() {
    if (Pick(6) == 0) return "null";
    return std::to_string(Pick(7) - 2);
  }
  std::string Text() {
    if (Pick(6) == 0) return "null";
    static const char* const words[] = {"'a'", "'b'", "'ab'", "'ba'", "'c'"};
    return words[Pick(5)];
  }

  std::string Column(int tables) { return "t" + std::to_string(Pick(tables)) + "." + (Pick(2) ? "k" : "v"); }

  std::string Condition(int tables, int depth, bool& subselect) {
    const int kind = Pick(depth > 1 ? 6 : 9);
    static const char* const ops[] = {"=", "<>", "<", "<=", ">", ">="};
    switch (kind) {
      case 6:
      case 7:
        return "(" + Condition(tables, depth + 1, subselect) + (Pick(2) ? " and " : " or ") +
               Condition(tables, depth + 1, subselect) + ")";
      case 8:
        return "not (" + Condition(tables, depth + 1, subselect) + ")";
      case 0:
        return "(" + Column(tables) + " is " + (Pick(2) ? "not " : "") + "null)";
      case 1:
        return "(" + Column(tables) + " between " + std::to_string(Pick(3) - 1) + " and " + std::to_string(Pick(4)) +
               ")";
      case 2:
        return "(" + Column(tables) + (Pick(2) ? " not" : "") + " in (" + std::to_string(Pick(5) - 1) + ", " +
               std::to_string(Pick(5) - 1) + "))";
      case 3:
        if (!subselect) {
          subselect = true;
          const std::string c = Column(tables);
          switch (Pick(3)) {
            case 2:
              return "(" + c + " >= (select min(t3.k) from t3 where t3.v = " + c + "))";
            case 0:
              return "(" + c + (Pick(2) ? " not" : "") + " in (select k from t3 where t3.v > " +
                     std::to_string(Pick(3)) + "))";
            default:
              return "(exists (select k from t3 where t3.k = " + c + "))";
          }
        }
        [[fallthrough]];
      case 4:
        return "(t0.s like '" + std::string(Pick(2) ? "a%" : "_b") + "')";
      default:
        return "(" + Column(tables) + " " + ops[Pick(6)] + " " +
               (Pick(2) ? Column(tables) : std::to_string(Pick(5) - 1)) + ")";
    }
  }

  // A query and its form for the judge.
  bool ordered = false;

  std::pair<std::string, std::string> Query() {
    ordered = false;
    const int tables = 1 + Pick(4);
    std::string from = "t0";
    for (int t = 1; t < tables; ++t) {
      static const char* const joins[] = {" join ",      " left join ",  " right join ",
                                          " full join ", " inner join ", " left outer join "};
      const std::string name = "t" + std::to_string(t);
      const std::string earlier = "t" + std::to_string(Pick(t));
      const int j = Pick(8);
      if (j == 6) {
        from += ", " + name;
      } else if (j == 7) {
        from += " cross join " + name;
      } else {
        std::string on = Pick(2) ? name + ".k = " + earlier + ".k" : earlier + ".k = " + name + ".k";
        if (Pick(4) == 0) on += " and " + name + ".v " + (Pick(2) ? "<" : ">=") + " " + std::to_string(Pick(4));
        from += std::string(joins[j]) + name + " on " + on;
      }
    }
    bool subselect = false;
    const std::string where = Pick(4) ? " where " + Condition(tables, 0, subselect) : "";
    std::string ours, theirs;
    if (Pick(3) == 0) {
      const std::string key = Column(tables);
      const std::string arg = Column(tables);
      const std::string head =
          "select " + key + ", count(*), count(distinct " + arg + "), min(" + arg + "), max(" + arg + "), ";
      const std::string tail = Pick(3) == 0 ? " having count(*) > 1" : "";
      ours = head + "sum(" + arg + ") from " + from + where + " group by " + key + tail;
      theirs = head + "total(" + arg + ") from " + from + where + " group by " + key + tail;
    } else {
      std::string list;
      for (int t = 0; t < tables; ++t)
        list += std::string(t ? ", " : "") + "t" + std::to_string(t) + ".k, t" + std::to_string(t) + ".v, t" +
                std::to_string(t) + ".s";
      if (Pick(4) == 0) list += ", (select max(t3.v) from t3 where t3.k = t0.v)";
      if (Pick(5) == 0) list += ", t0.k * 2 - t0.v, t0.v / 2, t0.k % 3";
      ours = theirs = "select " + list + " from " + from + where;
      if (Pick(3) == 0) {
        // Ordered by every listed table column, so that the order is total.
        // NULLs come last in both directions, which the judge is told.
        std::string keys, judged;
        for (int t = 0; t < tables; ++t)
          for (const char* c : {".k", ".v", ".s"}) {
            const std::string column = "t" + std::to_string(t) + c;
            const std::string direction = Pick(2) ? " desc" : "";
            keys += (keys.empty() ? "" : ", ") + column + direction;
            judged += (judged.empty() ? "" : ", ") + column + " is null, " + column + direction;
          }
        ours += " order by " + keys;
        theirs += " order by " + judged;
        ordered = true;
      }
    }
    return {ours, theirs};
  }

 private:
  std::mt19937 random_;
};

class SqlJudgeTest : public ::testing::TestWithParam<int> {};

TEST_P(SqlJudgeTest, RandomQueriesAgreeWithTheJudge) {
  const bool indexed = GetParam() & 1;
  const bool shared = GetParam() & 2;
  CImdb db;
  ASSERT_EQ(db.Open(nullptr, test::UniqueBaseName("judge").c_str()), 1);
  sqlite3* judge = nullptr;
  ASSERT_EQ(sqlite3_open(":memory:", &judge), SQLITE_OK);
  Generator gen(1234 + static_cast<uint32_t>(GetParam()));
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
      std::vector<std::string> want = JudgeRows(judge, "select k, v, s from t2 where " + condition);
      std::sort(got.begin(), got.end());
      std::sort(want.begin(), want.end());
      ASSERT_EQ(got, want) << condition;
      JudgeExec(judge, "delete from t2 where " + condition);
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
    JudgeExec(judge, fixed);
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
