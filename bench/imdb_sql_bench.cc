// SQL statements of the in-memory database beside SQLite in memory, each
// statement given as a text and prepared anew, as callers of both do.
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "imdb/imdb.h"

namespace {

using vexo::imdb::CImdb;

// Sends the same work to the in-memory database and to SQLite, as SQL text on both sides. Each
// benchmark takes a flag `ours` that picks the side: OurExec and OurQuery on one, a Judge on the
// other. The vexo side shares the one database that this function opens on its first call and
// keeps for the whole process, so table names carry a counter and the tables are dropped after
// use. The query benchmarks fill their tables, time one statement and abort when the number of
// rows is not the expected one, so that a wrong result never yields a time.
CImdb& Ours() {
  static CImdb db;
  static const bool opened = db.Open(nullptr, ("sqlbench" + std::to_string(::getpid())).c_str()) == 1;
  if (!opened) std::abort();
  return db;
}

// A failed statement ends the program with its text and error number, rather than leaving a time
// for work that was not done.
void OurExec(const std::string& sql) {
  CImdb& db = Ours();
  if (!db.ExecSql(sql.c_str())) {
    std::fprintf(stderr, "%s: %u\n", sql.c_str(), db.GetLastError());
    std::abort();
  }
}

// Runs a query and walks its rows; returns the row count.
int OurQuery(const std::string& sql) {
  CImdb& db = Ours();
  OurExec(sql);
  int rows = 0;
  // MoveFirst gives null when there is no row, so an empty result counts as 0.
  for (const void* row = db.MoveFirst(); row; row = db.MoveNext()) ++rows;
  // Closed in each call, so that no cursor is still open when the next statement runs.
  db.CloseCursor();
  return rows;
}

// Owns a SQLite connection. Every ":memory:" connection is a database of its own that vanishes
// when it is closed, so unlike the vexo side its tables need no drop.
struct Judge {
  sqlite3* db = nullptr;
  Judge() { sqlite3_open(":memory:", &db); }
  ~Judge() { sqlite3_close(db); }
  void Exec(const std::string& sql) const {
    char* message = nullptr;
    if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &message) != SQLITE_OK) {
      std::fprintf(stderr, "%s: %s\n", sql.c_str(), message);
      std::abort();
    }
  }
  int Query(const std::string& sql) const {
    sqlite3_stmt* statement = nullptr;
    // The return code is not looked at here: after a failed prepare the statement is null, the
    // first step reports an error, and the count of 0 fails the caller's check.
    sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr);
    int rows = 0;
    while (sqlite3_step(statement) == SQLITE_ROW) ++rows;
    sqlite3_finalize(statement);
    return rows;
  }
};

// Row("t", 5, 2) gives "insert into t values (5, 2, 'name5')". There is no column list, so the
// table needs exactly three columns in this order.
std::string Row(const char* table, int64_t k, int64_t v) {
  return std::string("insert into ") + table + " values (" + std::to_string(k) + ", " + std::to_string(v) + ", 'name" +
         std::to_string(k) + "')";
}

// Fills a table of `rows` rows whose v column holds `v(k)`.
template <class Exec, class Value>
void Fill(Exec exec, const char* table, int64_t rows, Value v) {
  // Keys go in ascending, one statement per row. `exec` is the caller's function for the chosen
  // side, so both sides get the same texts.
  for (int64_t k = 0; k < rows; ++k) exec(Row(table, k, v(k)));
}

constexpr int64_t kPointRows = 200000;
constexpr int64_t kJoinRows = 100000;

// Here the whole life of the table is timed: its creation, 200,000 inserts, and as many selects
// that find one row each.
void InsertAndPointSelect(benchmark::State& state, bool ours) {
  int counter = 0;
  for (auto _ : state) {
    const std::string table = "p" + std::to_string(counter++);
    Judge judge;
    const std::string create = "create table " + table + " (k int primary key, v int, s varchar(20))";
    ours ? OurExec(create) : judge.Exec(create);
    for (int64_t k = 0; k < kPointRows; ++k) {
      const std::string sql = Row(table.c_str(), k, k % 97);
      ours ? OurExec(sql) : judge.Exec(sql);
    }
    int found = 0;
    for (int64_t k = 0; k < kPointRows; ++k) {
      // 7919 has no common factor with 200,000, so the keys come scattered but each exactly once:
      // 0, 7919, 15838 and so on, and k = 26 gives 205894 - 200000 = 5894. That is why the number
      // found has to equal the number of rows.
      const std::string sql = "select v, s from " + table + " where k = " + std::to_string((k * 7919) % kPointRows);
      found += ours ? OurQuery(sql) : judge.Query(sql);
    }
    if (found != kPointRows) std::abort();
    if (ours) OurExec("drop table " + table);
  }
}

// Two unindexed tables of 100,000 rows whose keys meet one to one.
void Join(benchmark::State& state, bool ours, bool left) {
  Judge judge;
  static int counter = 0;
  // The static counter gives each call of the function a new pair, ja0 and jb0, then ja1 and jb1.
  // The library may call a benchmark more than once, and the vexo database is the same each time.
  const std::string a = "ja" + std::to_string(counter), b = "jb" + std::to_string(counter++);
  auto exec = [&](const std::string& sql) { ours ? OurExec(sql) : judge.Exec(sql); };
  exec("create table " + a + " (k int, v int, s varchar(20))");
  exec("create table " + b + " (k int, v int, s varchar(20))");
  Fill(exec, a.c_str(), kJoinRows, [](int64_t k) { return k; });
  // 31 and 100,000 have no common factor, so v takes each value below 100,000 once: row 3 holds
  // 93, and row 3226 holds 100006 - 100000 = 6. Each key of the first table therefore meets one
  // row of the second, and the inner and the left join both return 100,000 rows.
  Fill(exec, b.c_str(), kJoinRows, [](int64_t k) { return (k * 31) % kJoinRows; });
  const std::string sql = "select " + a + ".k, " + b + ".s from " + a + (left ? " left join " : " join ") + b + " on " +
                          a + ".k = " + b + ".v";
  for (auto _ : state) {
    const int rows = ours ? OurQuery(sql) : judge.Query(sql);
    if (rows != kJoinRows) std::abort();
  }
  if (ours) {
    OurExec("drop table " + a);
    OurExec("drop table " + b);
  }
}

// Two keyed tables of `rows` rows, joined on their keys, with a filter on
// one of them that leaves a tenth of its rows, or only ten (`few`): the
// join looks the other table's key up for the rows left rather than
// reading that table whole.
void FilteredKeyJoin(benchmark::State& state, bool ours, int64_t rows, bool few) {
  Judge judge;
  static int counter = 0;
  const std::string a = "fa" + std::to_string(counter), b = "fb" + std::to_string(counter++);
  auto exec = [&](const std::string& sql) { ours ? OurExec(sql) : judge.Exec(sql); };
  // Puts SQLite's inserts into one transaction, which spares it a commit for each row.
  if (!ours) judge.Exec("begin");
  // Both tables get the same rows, so each row that passes the filter finds exactly one partner
  // and the join returns as many rows as the filter leaves.
  for (const std::string& t : {a, b}) {
    exec("create table " + t + " (k int primary key, i int, j int, v varchar(20))");
    // The third value decides what passes "j < 10". With `few` it is the key itself, so keys 0 to
    // 9 pass. Otherwise it is k * 7 % 100, which takes each value from 0 to 99 once in a hundred
    // rows, so ten of every hundred pass: 1,000 of 10,000.
    for (int64_t k = 0; k < rows; ++k)
      exec("insert into " + t + " values (" + std::to_string(k) + ", " + std::to_string(k * 3) + ", " +
           std::to_string(few ? k : (k * 7) % 100) + ", 'name" + std::to_string(k) + "')");
  }
  if (!ours) judge.Exec("commit");
  const std::string sql = "select " + a + ".k, " + b + ".i from " + a + " join " + b + " on " + b + ".k = " + a +
                          ".k where " + a + ".j < 10";
  for (auto _ : state) {
    const int found = ours ? OurQuery(sql) : judge.Query(sql);
    // rows / 10 is exact only for a multiple of 100 rows, which the registered sizes are.
    if (found != (few ? 10 : rows / 10)) std::abort();
  }
  if (ours) {
    OurExec("drop table " + a);
    OurExec("drop table " + b);
  }
}

void GroupBy(benchmark::State& state, bool ours) {
  Judge judge;
  static int counter = 0;
  const std::string t = "g" + std::to_string(counter++);
  auto exec = [&](const std::string& sql) { ours ? OurExec(sql) : judge.Exec(sql); };
  exec("create table " + t + " (k int, v int, s varchar(20))");
  // 200,000 keys over 50,000 values make groups of four: group 7 holds the keys 7, 50007, 100007
  // and 150007, and the last is its max(k).
  Fill(exec, t.c_str(), 200000, [](int64_t k) { return k % 50000; });
  const std::string sql = "select v, count(*), max(k) from " + t + " group by v";
  for (auto _ : state) {
    const int rows = ours ? OurQuery(sql) : judge.Query(sql);
    if (rows != 50000) std::abort();
  }
  if (ours) OurExec("drop table " + t);
}

void OrderBy(benchmark::State& state, bool ours) {
  Judge judge;
  static int counter = 0;
  const std::string t = "o" + std::to_string(counter++);
  auto exec = [&](const std::string& sql) { ours ? OurExec(sql) : judge.Exec(sql); };
  exec("create table " + t + " (k int, v int, s varchar(20))");
  if (!ours) judge.Exec("begin");
  // 1000003 is a prime above the number of rows, so the values are all different and far from
  // sorted: the sort has no ties and finds little order to use.
  Fill(exec, t.c_str(), 1000000, [](int64_t k) { return (k * 7919) % 1000003; });
  if (!ours) judge.Exec("commit");
  const std::string sql = "select k, v from " + t + " order by v";
  for (auto _ : state) {
    const int rows = ours ? OurQuery(sql) : judge.Query(sql);
    if (rows != 1000000) std::abort();
  }
  if (ours) OurExec("drop table " + t);
}

// TOP 10 of a keyed table of `rows` rows, ordered by its key or by a column
// of no index (with the key breaking ties).
void Top(benchmark::State& state, bool ours, int64_t rows, bool byKey) {
  Judge judge;
  static int counter = 0;
  const std::string t = "tp" + std::to_string(counter++);
  auto exec = [&](const std::string& sql) { ours ? OurExec(sql) : judge.Exec(sql); };
  exec("create table " + t + " (k int primary key, j int, s varchar(20))");
  if (!ours) judge.Exec("begin");
  // Keys in a scattered order, so that the table's order is not the key's.
  for (int64_t n = 0; n < rows; ++n) {
    // A permutation of the keys, as 7919 shares no factor with the registered sizes. The primary
    // key thus never meets a duplicate.
    const int64_t k = (n * 7919) % rows;
    exec("insert into " + t + " values (" + std::to_string(k) + ", " + std::to_string((k * 31) % 1000) + ", 'name" +
         std::to_string(k) + "')");
  }
  if (!ours) judge.Exec("commit");
  // j has 1,000 different values, so at 100,000 rows each is shared by 100 of them. All ten rows
  // of the result have j = 999, and only the second column of the order decides which ten they
  // are.
  const std::string order = byKey ? " order by k" : " order by j desc, k";
  // The two sides write the limit differently, "top 10" in front or "limit 10" at the end; the
  // rows asked for are the same.
  const std::string sql = ours ? "select top 10 k, j from " + t + order : "select k, j from " + t + order + " limit 10";
  for (auto _ : state) {
    const int found = ours ? OurQuery(sql) : judge.Query(sql);
    if (found != 10) std::abort();
  }
  if (ours) OurExec("drop table " + t);
}

// What a TOP 10 is ordered by: a primary key, a unique index that is no
// primary key, a counter, or a primary key with a WHERE term that most rows
// pass.
enum class TopKey { kPrimary, kUnique, kCounter, kWhere };

// TOP 10 of `rows` rows loaded in a shuffled order, in either direction.
void TopOrder(benchmark::State& state, bool ours, int64_t rows, TopKey kind, bool descending) {
  Judge judge;
  static int counter = 0;
  const std::string t = "tq" + std::to_string(counter++);
  auto exec = [&](const std::string& sql) { ours ? OurExec(sql) : judge.Exec(sql); };
  // The kinds kPrimary and kWhere share the second form. With kUnique, k is a plain column and the
  // index is on u.
  const char* key = kind == TopKey::kUnique ? "k int, u int unique" : "k int primary key, u int";
  // In both forms the database numbers c by itself. An "integer primary key" is SQLite's own row
  // id, so there it needs no further index.
  if (kind == TopKey::kCounter)
    key = ours ? "c counter primary key, k int, u int" : "c integer primary key, k int, u int";
  exec("create table " + t + " (" + key + ", j int, s varchar(20))");
  if (!ours) judge.Exec("begin");
  for (int64_t n = 0; n < rows; ++n) {
    const int64_t k = (n * 7919) % rows;
    // The columns are named so that c can be left out. u = rows - k is different for each row and
    // runs against the key: of 20,000 rows, the one with k = 7919 has u = 12081.
    exec("insert into " + t + " (k, u, j, s) values (" + std::to_string(k) + ", " + std::to_string(rows - k) + ", " +
         std::to_string((k * 31) % 1000) + ", 'name" + std::to_string(k) + "')");
  }
  if (!ours) judge.Exec("commit");
  const char* column = kind == TopKey::kUnique ? "u" : kind == TopKey::kCounter ? "c" : "k";
  // j is k * 31 % 1000, and 899 of its 1,000 values are above 100. Keys 0 to 3 fail with 0, 31, 62
  // and 93, and keys 4 to 13 all pass, so in ascending order the ten rows are found within the
  // first fourteen keys.
  const std::string where = kind == TopKey::kWhere ? " where " + t + ".j > 100" : "";
  const std::string order = " order by " + t + "." + column + (descending ? " desc" : "");
  const std::string sql =
      ours ? "select top 10 " + t + ".k from " + t + where + order : "select k from " + t + where + order + " limit 10";
  for (auto _ : state) {
    const int found = ours ? OurQuery(sql) : judge.Query(sql);
    if (found != 10) std::abort();
  }
  if (ours) OurExec("drop table " + t);
}

// Every row of a table, in its own order or sorted by an integer or a text
// column, walked to the end.
enum class WholeOrder { kNone, kInteger, kText };

// Unlike the benchmarks that only count rows, this one fetches the values of each row, so the cost
// of reaching them is in the time.
void WholeResult(benchmark::State& state, bool ours, int64_t rows, WholeOrder order) {
  Judge judge;
  static int counter = 0;
  const std::string t = "w" + std::to_string(counter++);
  auto exec = [&](const std::string& sql) { ours ? OurExec(sql) : judge.Exec(sql); };
  exec("create table " + t + " (k int, v int, s varchar(20))");
  if (!ours) judge.Exec("begin");
  // v holds each number below `rows` once, in a scattered order. The texts follow the key, but
  // sort differently from it, as "name10" comes before "name2".
  Fill(exec, t.c_str(), rows, [rows](int64_t k) { return (k * 7919) % rows; });
  if (!ours) judge.Exec("commit");
  const std::string by = order == WholeOrder::kInteger ? " order by " + t + ".v"
                         : order == WholeOrder::kText  ? " order by " + t + ".s"
                                                       : "";
  const std::string sql = "select " + t + ".k, " + t + ".v, " + t + ".s from " + t + by;
  // Each value is read, as a caller reads it: two integers and a text.
  const auto ourRows = [&]() {
    CImdb& db = Ours();
    OurExec(sql);
    int found = 0;
    int64_t sum = 0;
    for (const void* row = db.MoveFirst(); row; row = db.MoveNext()) {
      uint32_t length = 0;
      // Columns count from 1 here and from 0 in SQLite, so GetInt(1) and
      // sqlite3_column_int(statement, 0) both read k.
      sum += db.GetInt(1) + db.GetInt(2);
      db.GetValue(3, &length);
      sum += length;
      ++found;
    }
    db.CloseCursor();
    // Uses the sum, so that the compiler cannot drop the reads that made it.
    benchmark::DoNotOptimize(sum);
    return found;
  };
  const auto theirRows = [&]() {
    sqlite3_stmt* statement = nullptr;
    sqlite3_prepare_v2(judge.db, sql.c_str(), -1, &statement, nullptr);
    int found = 0;
    int64_t sum = 0;
    while (sqlite3_step(statement) == SQLITE_ROW) {
      sum += sqlite3_column_int(statement, 0) + sqlite3_column_int(statement, 1);
      // The text is asked for before its length, so that the bytes counted are those of the UTF-8
      // text.
      sqlite3_column_text(statement, 2);
      sum += sqlite3_column_bytes(statement, 2);
      ++found;
    }
    sqlite3_finalize(statement);
    benchmark::DoNotOptimize(sum);
    return found;
  };
  for (auto _ : state) {
    const int found = ours ? ourRows() : theirRows();
    if (found != rows) std::abort();
  }
  if (ours) OurExec("drop table " + t);
}

// UPDATE that swaps two text columns of every row.
void SwapTexts(benchmark::State& state, bool ours, int64_t rows) {
  Judge judge;
  static int counter = 0;
  const std::string t = "x" + std::to_string(counter++);
  auto exec = [&](const std::string& sql) { ours ? OurExec(sql) : judge.Exec(sql); };
  exec("create table " + t + " (k int, a varchar(20), b varchar(20))");
  if (!ours) judge.Exec("begin");
  for (int64_t k = 0; k < rows; ++k)
    exec("insert into " + t + " values (" + std::to_string(k) + ", 'a" + std::to_string(k) + "', 'bb" +
         std::to_string(k) + "')");
  if (!ours) judge.Exec("commit");
  // Both right-hand sides mean the values from before the update: 'a5' and 'bb5' become 'bb5' and
  // 'a5'. Setting one column and then reading it for the other would leave 'bb5' in both. The two
  // texts differ in length, so each column's text changes its size as well.
  const std::string sql = "update " + t + " set a = " + t + ".b, b = " + t + ".a";
  // Every pass swaps the same table again, so the second pass puts the texts back as they were.
  for (auto _ : state) exec(sql);
  if (ours) OurExec("drop table " + t);
}

void DeleteHalf(benchmark::State& state, bool ours) {
  static int counter = 0;
  for (auto _ : state) {
    // A delete uses up its table, so each pass makes a new one, with the clock stopped while it is
    // filled.
    state.PauseTiming();
    Judge judge;
    const std::string t = "d" + std::to_string(counter++);
    auto exec = [&](const std::string& sql) { ours ? OurExec(sql) : judge.Exec(sql); };
    exec("create table " + t + " (k int, v int, s varchar(20))");
    // v is 0 for even keys and 1 for odd ones, so the delete takes every second row and has to
    // leave 100,000.
    Fill(exec, t.c_str(), 200000, [](int64_t k) { return k % 2; });
    state.ResumeTiming();
    exec("delete from " + t + " where v = 1");
    state.PauseTiming();
    if ((ours ? OurQuery("select k from " + t) : judge.Query("select k from " + t)) != 100000) std::abort();
    if (ours) OurExec("drop table " + t);
    state.ResumeTiming();
  }
}

// BENCHMARK_CAPTURE passes the arguments after the label on to the function, behind the state. The
// label itself, vexo or reference, does not reach the report, because Name replaces the whole
// name.
BENCHMARK_CAPTURE(InsertAndPointSelect, vexo, true)
    ->Name("InsertAndPointSelect/vexo")
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(InsertAndPointSelect, reference, false)
    ->Name("InsertAndPointSelect/reference")
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
// The flags are `ours` and then `left`: true, false is the inner join on the vexo side.
BENCHMARK_CAPTURE(Join, vexo, true, false)->Name("InnerJoin/vexo")->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Join, reference, false, false)
    ->Name("InnerJoin/reference")
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Join, vexo, true, true)->Name("LeftJoin/vexo")->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Join, reference, false, true)
    ->Name("LeftJoin/reference")
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);
// The last argument is `few`, and the iterations are fixed: 20 at 10,000 rows and 5 at 100,000.
BENCHMARK_CAPTURE(FilteredKeyJoin, vexo, true, 10000, false)
    ->Name("FilteredKeyJoin10k/vexo")
    ->Iterations(20)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(FilteredKeyJoin, reference, false, 10000, false)
    ->Name("FilteredKeyJoin10k/reference")
    ->Iterations(20)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(FilteredKeyJoin, vexo, true, 100000, false)
    ->Name("FilteredKeyJoin100k/vexo")
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(FilteredKeyJoin, reference, false, 100000, false)
    ->Name("FilteredKeyJoin100k/reference")
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(FilteredKeyJoin, vexo, true, 10000, true)
    ->Name("FilteredKeyJoinFew10k/vexo")
    ->Iterations(20)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(FilteredKeyJoin, reference, false, 10000, true)
    ->Name("FilteredKeyJoinFew10k/reference")
    ->Iterations(20)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(FilteredKeyJoin, vexo, true, 100000, true)
    ->Name("FilteredKeyJoinFew100k/vexo")
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(FilteredKeyJoin, reference, false, 100000, true)
    ->Name("FilteredKeyJoinFew100k/reference")
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(GroupBy, vexo, true)->Name("GroupBy/vexo")->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(GroupBy, reference, false)->Name("GroupBy/reference")->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(OrderBy, vexo, true)->Name("OrderBy/vexo")->Iterations(2)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(OrderBy, reference, false)->Name("OrderBy/reference")->Iterations(2)->Unit(benchmark::kMillisecond);
// Without Iterations the library chooses the count itself, and it may call the function several
// times with growing counts. Each call fills a table of its own before its timed loop.
BENCHMARK_CAPTURE(Top, vexo, true, 100000, true)->Name("TopByKey100k/vexo")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Top, reference, false, 100000, true)->Name("TopByKey100k/reference")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Top, vexo, true, 1000000, true)->Name("TopByKey1M/vexo")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Top, reference, false, 1000000, true)->Name("TopByKey1M/reference")->Unit(benchmark::kMillisecond);
// With false for `byKey` the order is by j, which has no index, so the ten rows cannot be read off
// an index as they can by key.
BENCHMARK_CAPTURE(Top, vexo, true, 100000, false)->Name("TopByColumn100k/vexo")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Top, reference, false, 100000, false)
    ->Name("TopByColumn100k/reference")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Top, vexo, true, 1000000, false)->Name("TopByColumn1M/vexo")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Top, reference, false, 1000000, false)
    ->Name("TopByColumn1M/reference")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(DeleteHalf, vexo, true)->Name("DeleteHalf/vexo")->Iterations(2)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(DeleteHalf, reference, false)
    ->Name("DeleteHalf/reference")
    ->Iterations(2)
    ->Unit(benchmark::kMillisecond);

// Registers a vexo and a reference benchmark with the same arguments, so that a pair cannot drift
// apart. NAME becomes a string, so TopKeyAsc20k gives "TopKeyAsc20k/vexo" and
// "TopKeyAsc20k/reference". The semicolon comes from the line that uses the macro.
#define VEXO_TOP_ORDER(NAME, ROWS, KIND, DESCENDING)                                                                   \
  BENCHMARK_CAPTURE(TopOrder, vexo, true, ROWS, KIND, DESCENDING)->Name(#NAME "/vexo")->Unit(benchmark::kMillisecond); \
  BENCHMARK_CAPTURE(TopOrder, reference, false, ROWS, KIND, DESCENDING)                                                \
      ->Name(#NAME "/reference")                                                                                       \
      ->Unit(benchmark::kMillisecond)
// Each order is run at 20,000 and 200,000 rows: a query that follows an index to its first ten
// rows should take about the same time at both, one that reads the table about ten times as long.
// A new size must share no factor with 7919, or keys repeat.
VEXO_TOP_ORDER(TopKeyAsc20k, 20000, TopKey::kPrimary, false);
VEXO_TOP_ORDER(TopKeyAsc200k, 200000, TopKey::kPrimary, false);
VEXO_TOP_ORDER(TopKeyDesc20k, 20000, TopKey::kPrimary, true);
VEXO_TOP_ORDER(TopKeyDesc200k, 200000, TopKey::kPrimary, true);
VEXO_TOP_ORDER(TopUniqueAsc20k, 20000, TopKey::kUnique, false);
VEXO_TOP_ORDER(TopUniqueAsc200k, 200000, TopKey::kUnique, false);
VEXO_TOP_ORDER(TopUniqueDesc20k, 20000, TopKey::kUnique, true);
VEXO_TOP_ORDER(TopUniqueDesc200k, 200000, TopKey::kUnique, true);
VEXO_TOP_ORDER(TopCounterAsc20k, 20000, TopKey::kCounter, false);
VEXO_TOP_ORDER(TopCounterAsc200k, 200000, TopKey::kCounter, false);
VEXO_TOP_ORDER(TopCounterDesc20k, 20000, TopKey::kCounter, true);
VEXO_TOP_ORDER(TopCounterDesc200k, 200000, TopKey::kCounter, true);
VEXO_TOP_ORDER(TopWhereAsc20k, 20000, TopKey::kWhere, false);
VEXO_TOP_ORDER(TopWhereAsc200k, 200000, TopKey::kWhere, false);
VEXO_TOP_ORDER(TopWhereDesc20k, 20000, TopKey::kWhere, true);
VEXO_TOP_ORDER(TopWhereDesc200k, 200000, TopKey::kWhere, true);

#define VEXO_WHOLE(NAME, ROWS, ORDER)                                                                          \
  BENCHMARK_CAPTURE(WholeResult, vexo, true, ROWS, ORDER)->Name(#NAME "/vexo")->Unit(benchmark::kMillisecond); \
  BENCHMARK_CAPTURE(WholeResult, reference, false, ROWS, ORDER)->Name(#NAME "/reference")->Unit(benchmark::kMillisecond)
// These return every row, so their time grows with the table on both sides; setting the sorted
// runs beside Scan at the same size shows what the sort adds.
VEXO_WHOLE(Scan20k, 20000, WholeOrder::kNone);
VEXO_WHOLE(Scan200k, 200000, WholeOrder::kNone);
VEXO_WHOLE(SortInt20k, 20000, WholeOrder::kInteger);
VEXO_WHOLE(SortInt200k, 200000, WholeOrder::kInteger);
VEXO_WHOLE(SortText20k, 20000, WholeOrder::kText);
VEXO_WHOLE(SortText200k, 200000, WholeOrder::kText);
BENCHMARK_CAPTURE(SwapTexts, vexo, true, 200000)->Name("SwapTexts200k/vexo")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(SwapTexts, reference, false, 200000)->Name("SwapTexts200k/reference")->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
