// LET aggregates over generated documents: outside a FOR, inside one, and
// worked out again from the rows of the document's table, in every place
// that a LET value can stand.
#include <gtest/gtest.h>

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "imdb/imdb.h"
#include "imdb/storage/result.h"

namespace vexo::imdb {
namespace {

std::string Show(const ImdbValue& v) {
  char buffer[64];
  switch (v.kind) {
    case ImdbValue::kInt:
      return std::to_string(v.i);
    case ImdbValue::kDouble:
      std::snprintf(buffer, sizeof buffer, "%.12g", v.d + 0.0);
      return buffer;
    case ImdbValue::kText:
      return v.s;
    default:
      return "NULL";
  }
}

// One element `a`, as the generator writes it and as the paths read it.
struct Element {
  std::string value;  // empty: no value
  bool marked = false;
  bool nested = false;  // inside a `b`, found only by `//`
};

struct Path {
  const char* suffix;  // after the root `r`
  bool any;            // `//a`
  bool marked;         // `[@p = 1]`
  enum Function { kNone, kText, kNumber } function;
  const char* bound;  // the same nodes without their type function
};

constexpr Path kPaths[] = {
    {"/a", false, false, Path::kNone, "/a"},
    {"/a/text()", false, false, Path::kText, "/a"},
    {"/a/number()", false, false, Path::kNumber, "/a"},
    {"//a", true, false, Path::kNone, "//a"},
    {"//a/number()", true, false, Path::kNumber, "//a"},
    {"//a/text()", true, false, Path::kText, "//a"},
    {"/a[@p = 1]", false, true, Path::kNone, "/a[@p = 1]"},
    {"/a[@p = 1]/number()", false, true, Path::kNumber, "/a[@p = 1]"},
    {"//a[@p = '1']/text()", true, true, Path::kText, "//a[@p = '1']"},
};

constexpr const char* kAggregates[] = {"count", "sum", "avg", "min", "max"};

// An aggregate as the language defines it over the VALUEs of the nodes:
// count takes the nodes with a value under a type function, all without;
// number() reads whole numbers, every other path doubles; NULLs are left
// out; min and max of nothing are NULL, avg of nothing is 0.
struct Figure {
  uint32_t error = 0;
  std::string shown;    // as a result row shows it, "NULL" for none
  std::string literal;  // the exact number, to compare with
  bool integral = false;
};

Figure Expect(const std::string& aggregate, const Path& path, const std::vector<std::string>& values) {
  Figure f;
  if (aggregate == "count") {
    int64_t n = 0;
    for (const std::string& v : values) n += path.function == Path::kNone || !v.empty();
    f.integral = true;
    f.shown = f.literal = std::to_string(n);
    return f;
  }
  if (path.function == Path::kText) {
    f.error = 251;
    return f;
  }
  f.integral = path.function == Path::kNumber;
  int64_t isum = 0, ibest = 0;
  double rsum = 0, rbest = 0;
  int64_t n = 0;
  for (const std::string& v : values) {
    if (v.empty()) continue;
    const int64_t i = std::strtoll(v.c_str(), nullptr, 10);
    const double r = std::strtod(v.c_str(), nullptr);
    if (n == 0) {
      ibest = i;
      rbest = r;
    } else if (aggregate == "min") {
      ibest = std::min(ibest, i);
      rbest = std::min(rbest, r);
    } else if (aggregate == "max") {
      ibest = std::max(ibest, i);
      rbest = std::max(rbest, r);
    }
    isum += i;
    rsum += r;
    ++n;
  }
  if ((aggregate == "min" || aggregate == "max") && n == 0) {
    f.shown = "NULL";
    return f;
  }
  const int64_t divisor = n ? n : 1;
  ImdbValue v;
  if (f.integral) {
    v = ImdbValue::Int(aggregate == "sum" ? isum : aggregate == "avg" ? isum / divisor : ibest);
  } else {
    v = ImdbValue::Double(aggregate == "sum" ? rsum : aggregate == "avg" ? rsum / static_cast<double>(divisor) : rbest);
  }
  f.shown = Show(v);
  char exact[64];
  std::snprintf(exact, sizeof exact, "%.17g", v.d);
  f.literal = f.integral ? f.shown : exact;
  return f;
}

class LetAggregatesTest : public ::testing::TestWithParam<uint32_t> {
 protected:
  void SetUp() override { ASSERT_EQ(db_.HoldPrivate(), 1); }
  void TearDown() override {
    db_.CloseCursor();
    db_.Close();
  }

  // The rows of a statement, values joined by '|', or "error CODE".
  std::vector<std::string> Run(const std::string& statement, bool xql) {
    const int ok = xql ? db_.ExecXql(statement.c_str()) : db_.ExecSql(statement.c_str());
    if (!ok) return {"error " + std::to_string(db_.GetLastError())};
    std::vector<std::string> rows;
    if (const CImdbResult* result = db_.Result()) {
      for (size_t r = 0; r < result->RowCount(); ++r) {
        std::string line;
        for (size_t c = 0; c < result->ColumnCount(); ++c) line += (c ? "|" : "") + Show(result->Value(r, c));
        rows.push_back(line);
      }
    }
    db_.CloseCursor();
    return rows;
  }
  std::vector<std::string> Xql(const std::string& statement) { return Run(statement, true); }
  std::vector<std::string> Sql(const std::string& statement) { return Run(statement, false); }

  // A random document under `r`: elements `a` with numbers, decimals, texts
  // or no value, some marked with p="1", some inside a `b`.
  std::string Document(std::mt19937& random) {
    static const char* const kValues[] = {"", "", "1", "2", "7", "-3", "2.5", "10.25", "x", "07", "0"};
    elements_.clear();
    const int count = static_cast<int>(random() % 7);
    std::string xml = "<r>";
    for (int i = 0; i < count; ++i) {
      Element a;
      a.value = kValues[random() % std::size(kValues)];
      a.marked = random() % 2 == 0;
      a.nested = random() % 4 == 0;
      elements_.push_back(a);
      std::string tag = std::string("<a") + (a.marked ? " p=\"1\"" : "");
      tag += a.value.empty() ? "/>" : ">" + a.value + "</a>";
      xml += a.nested ? "<b>" + tag + "</b>" : tag;
      if (random() % 3 == 0) xml += "<c>5</c>";
    }
    return xml + "</r>";
  }

  // The VALUEs of the path's nodes in the generated document.
  std::vector<std::string> ModelValues(const Path& path) const {
    std::vector<std::string> values;
    for (const Element& a : elements_)
      if ((path.any || !a.nested) && (!path.marked || a.marked)) values.push_back(a.value);
    return values;
  }

  // The VALUEs of the path's nodes read by SQL from the document's table,
  // the nodes named by their NODEID.
  std::vector<std::string> TableValues(const Path& path) {
    std::map<std::string, std::string> byId;
    for (const std::string& row : Sql("select nodeid, value from x where level = 2 or level = 3")) {
      const size_t bar = row.find('|');
      const std::string value = row.substr(bar + 1);
      byId[row.substr(0, bar)] = value == "NULL" ? "" : value;
    }
    std::vector<std::string> values;
    for (const std::string& id : Xql(std::string("for $y in x/r") + path.bound + " return $y/node()"))
      values.push_back(byId.at(id));
    return values;
  }

  void ExpectInEveryPlace(const std::string& aggregate, const Path& path, const Figure& want) {
    const std::string outside = "let $n := " + aggregate + "(x/r" + path.suffix + ") ";
    const std::string inside = "for $t in x/r let $n := " + aggregate + "($t" + path.suffix + ") ";
    const std::vector<std::string> error = {"error " + std::to_string(want.error)};
    const char* const type = want.integral ? "int" : "double";
    for (const std::string& form : {outside, inside}) {
      SCOPED_TRACE(form);
      auto expect = [&](const std::vector<std::string>& got, const std::vector<std::string>& rows) {
        EXPECT_EQ(got, want.error ? error : rows);
      };
      expect(Xql(form + "return $n"), {want.shown});
      const bool none = want.shown == "NULL";
      expect(Xql(form + "where $n = " + (none ? "null" : want.literal) + " return 'y'"),
             none ? std::vector<std::string>{} : std::vector<std::string>{"y"});
      expect(Xql(form + "where $n <> " + (none ? "0" : want.literal) + " return 'y'"), {});
      // Nested INSERT: the value in each column position, with and without
      // a column list; nested UPDATE SET.
      const std::string table = "g" + std::to_string(++tables_);
      ASSERT_EQ(Sql("create table " + table + " (a " + type + ", b " + type + ", c " + type + ")"),
                std::vector<std::string>{});
      const char* const names[] = {"a", "b", "c"};
      for (int p = 0; p < 3; ++p) {
        std::string values, shown;
        for (int c = 0; c < 3; ++c) {
          values += std::string(c ? ", " : "") + (c == p ? "$n" : "0");
          shown += std::string(c ? "|" : "") + (c == p ? want.shown : "0");
        }
        const std::string other = names[(p + 1) % 3];
        std::string listed = (p % 2 ? "(" + other + ", " + names[p] + ") values (0, $n)"
                                    : std::string("(") + names[p] + ", " + other + ") values ($n, 0)");
        std::string listedShown;
        for (int c = 0; c < 3; ++c)
          listedShown += std::string(c ? "|" : "") + (c == p ? want.shown : names[c] == other ? "0" : "NULL");
        const struct {
          std::string insert;
          std::string row;
        } inserts[] = {{"insert into " + table + " values (" + values + ")", shown},
                       {"insert into " + table + " " + listed, listedShown}};
        for (const auto& insert : inserts) {
          expect(Xql(form + "return (" + insert.insert + ")"), {"NULL"});
          if (!want.error) {
            EXPECT_EQ(Sql("select a, b, c from " + table), std::vector<std::string>{insert.row});
          }
          ASSERT_EQ(Sql("delete from " + table), std::vector<std::string>{});
        }
      }
      // A number goes into no text column, as in SQL; no row is stored.
      const std::string texts = "s" + std::to_string(tables_);
      ASSERT_EQ(Sql("create table " + texts + " (i int, s varchar(20))"), std::vector<std::string>{});
      EXPECT_EQ(Xql(form + "return (insert into " + texts + " (s, i) values ($n, 1))"),
                std::vector<std::string>{want.error ? error : std::vector<std::string>{"error 538"}});
      EXPECT_EQ(Xql(form + "return (insert into " + texts + " values (1, $n))"),
                std::vector<std::string>{want.error ? error : std::vector<std::string>{"error 538"}});
      EXPECT_EQ(Sql("select * from " + texts), std::vector<std::string>{});
      ASSERT_EQ(Sql("insert into " + table + " values (0, 0, 0)"), std::vector<std::string>{});
      expect(Xql(form + "return (update " + table + " set b = $n)"), {"NULL"});
      if (!want.error) {
        EXPECT_EQ(Sql("select a, b, c from " + table), std::vector<std::string>{"0|" + want.shown + "|0"});
      }
      // INTO a new SQL table, and into an XML table, which takes texts alone.
      const std::string made = "o" + std::to_string(++tables_);
      expect(Xql(form + "return 'a', $n into sqltable " + made), {});
      if (!want.error) {
        EXPECT_EQ(Sql("select * from " + made), std::vector<std::string>{"a|" + want.shown});
      }
      if (!want.error) {
        EXPECT_EQ(Sql("insert into " + made + " values ('b', 1)"), std::vector<std::string>{});
        EXPECT_EQ(Xql(form + "return $n into table x" + std::to_string(tables_)),
                  std::vector<std::string>{"error 552"});
      }
    }
  }

  CImdb db_;
  std::vector<Element> elements_;
  int tables_ = 0;
};

TEST_P(LetAggregatesTest, AgreeOutsideAndInsideAForAndWithTheTableInEveryPlace) {
  std::mt19937 random(GetParam());
  for (int round = 0; round < 4; ++round) {
    SCOPED_TRACE(round);
    ASSERT_EQ(Xql("create table x"), std::vector<std::string>{});
    const std::string document = Document(random);
    SCOPED_TRACE(document);
    ASSERT_EQ(Xql("insert into x '" + document + "'"), std::vector<std::string>{});
    for (const Path& path : kPaths) {
      SCOPED_TRACE(path.suffix);
      std::vector<std::string> model = ModelValues(path);
      std::vector<std::string> table = TableValues(path);
      std::sort(model.begin(), model.end());
      std::sort(table.begin(), table.end());
      ASSERT_EQ(table, model);
      for (const char* aggregate : kAggregates) {
        SCOPED_TRACE(aggregate);
        ASSERT_NO_FATAL_FAILURE(ExpectInEveryPlace(aggregate, path, Expect(aggregate, path, table)));
      }
    }
    ASSERT_EQ(Sql("drop table x"), std::vector<std::string>{});
  }
}

INSTANTIATE_TEST_SUITE_P(Seeds, LetAggregatesTest, ::testing::Values(1u, 2u, 3u, 4u, 5u, 6u));

}  // namespace
}  // namespace vexo::imdb
