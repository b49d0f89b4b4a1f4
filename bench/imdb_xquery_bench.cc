// XML tables of the in-memory database: loading a key file beside a bare
// expat parse of it, key look-ups in a small and a large key file, and
// deleting siblings, a distinct set and a subselect over the outer variable
// at two sizes.
#include <benchmark/benchmark.h>
#include <expat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "imdb/compiled/engine.h"
#include "imdb/compiled/statement_run.h"
#include "imdb/imdb.h"

namespace {

using vexo::imdb::CImdb;

// Runs the same kinds of work over two roads: the CImdb facade, through Exec and Rows, and
// CImdbCompiledSql, through CompiledRows. Both work on the one database held here, and they reuse
// table names such as lookup, sib and dis, so each benchmark drops and recreates its tables before
// loading them. Input comes from XML files generated in the temporary directory under names that
// carry the process id. A statement that must succeed aborts the program when it fails, and the
// look-up benchmarks also check their row totals.
CImdb& Ours() {
  static CImdb db;
  static const bool held = db.HoldPrivate() == 1;
  if (!held) std::abort();
  return db;
}

// For statements that must succeed. Drops of a table that may not exist call ExecXql directly
// instead, since a failure here ends the program.
void Exec(const std::string& statement) {
  CImdb& db = Ours();
  if (!db.ExecXql(statement.c_str())) {
    std::fprintf(stderr, "%s: %u\n", statement.c_str(), db.GetLastError());
    std::abort();
  }
}

// Counts by walking the cursor to its end, so a timed call includes fetching every row and closing
// the cursor.
int Rows(const std::string& statement) {
  CImdb& db = Ours();
  Exec(statement);
  int rows = 0;
  for (const void* row = db.MoveFirst(); row; row = db.MoveNext()) ++rows;
  db.CloseCursor();
  return rows;
}

// A key file of `records` records in ten translation tables.
std::string KeyFile(int records) {
  // The record count is part of the name, so files of different sizes stand side by side and each
  // is written only once per process.
  const std::string path = (std::filesystem::temp_directory_path() /
                            ("vexo_keys_" + std::to_string(::getpid()) + "_" + std::to_string(records) + ".xml"))
                               .string();
  if (std::filesystem::exists(path)) return path;
  std::ofstream out(path, std::ios::binary);
  out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<tables>\n";
  // Numbering restarts at 0 in every table, so a record is identified by table name and Nr
  // together. The count should be a multiple of ten: 5,000 records give ten tables of 500.
  const int perTable = records / 10;
  for (int t = 0; t < 10; ++t) {
    out << " <table name=\"T" << t << "\">\n";
    for (int r = 0; r < perTable; ++r)
      out << "  <record><Nr>" << r << "</Nr><Land>DE</Land><Text>Wert " << t << "-" << r
          << " gr\xc3\xbc\xc3\x9f</Text><Note>a longer note that pads the record out</Note></record>\n";
    out << " </table>\n";
  }
  out << "</tables>\n";
  return path;
}

void Reload(const std::string& table, const std::string& file) {
  CImdb& db = Ours();
  // The result is not checked because the table is missing on the first run; the create and load
  // below do abort on failure.
  db.ExecXql(("drop table " + table).c_str());
  db.GetLastError();
  Exec("create table " + table);
  Exec("load '" + file + "' into " + table);
}

// About 20 MB of key file.
constexpr int kLoadRecords = 150000;

void LoadKeyFile(benchmark::State& state, bool ours) {
  const std::string file = KeyFile(kLoadRecords);
  std::string text;
  // The reference side reads the file into memory before the clock starts, so its time is parsing
  // alone, while the other side's load statement is given the path.
  if (!ours) {
    std::ifstream in(file, std::ios::binary);
    text.assign(std::istreambuf_iterator<char>(in), {});
  }
  for (auto _ : state) {
    if (ours) {
      // Dropping the previous copy and creating an empty table stay off the clock, leaving the
      // load statement as the timed work.
      state.PauseTiming();
      CImdb& db = Ours();
      db.ExecXql("drop table keys");
      db.GetLastError();
      Exec("create table keys");
      state.ResumeTiming();
      Exec("load '" + file + "' into keys");
    } else {
      XML_Parser parser = XML_ParserCreate(nullptr);
      // The whole text goes in as one final piece with no handlers set. The length is passed as an
      // int, so the file has to stay below 2 GiB.
      XML_Parse(parser, text.data(), static_cast<int>(text.size()), 1);
      XML_ParserFree(parser);
    }
  }
  // A plain counter without a rate flag: it reports the file's size, not bytes per second.
  state.counters["bytes"] = static_cast<double>(std::filesystem::file_size(file));
}

void KeyLookups(benchmark::State& state) {
  const int records = static_cast<int>(state.range(0));
  // Loading happens once, before the timed loop; the look-ups leave the table unchanged.
  Reload("lookup", KeyFile(records));
  const int perTable = records / 10;
  // The first statement makes the table's view; the look-ups then share it.
  Rows("for $b in lookup/tables/table, $t in $b/record where $b/@name = 'T0' and $t/Nr = '0' return $t/Text/text()");
  for (auto _ : state) {
    int found = 0;
    for (int i = 0; i < 10000; ++i) {
      const int t = i % 10;
      // Scatters the look-ups while keeping Nr below perTable, so each finds exactly one record.
      // For i = 1 this is table T1 with Nr 419 of 500, or 2919 of 5,000. The pattern repeats after
      // perTable steps: the small file sees 500 different keys 20 times each, the large one 5,000
      // keys twice each. The largest product, 9999 * 7919, is about 79 million and fits an int.
      const int r = (i * 7919) % perTable;
      found += Rows("for $b in lookup/tables/table, $t in $b/record where $b/@name = 'T" + std::to_string(t) +
                    "' and $t/Nr = '" + std::to_string(r) + "' return $t/Text/text()");
    }
    // Each look-up must return one row, so any other total means that a key was missed or matched
    // more than once.
    if (found != 10000) std::abort();
  }
}

// The same look-ups on the compiled statement road.
int CompiledRows(vexo::imdb::compiled::CImdbCompiledSql& road, const std::string& statement) {
  // The error number is read from the shared instance, because this road runs on it directly.
  if (!road.Run(statement.c_str())) {
    std::fprintf(stderr, "%s: %u\n", statement.c_str(), Ours().Instance().error);
    std::abort();
  }
  // A statement that leaves no result counts as 0 rows, which lets create, load and delete go
  // through this helper too. The count is taken before CloseResult gives the result up.
  const int rows = road.Result() ? static_cast<int>(road.Result()->RowCount()) : 0;
  road.CloseResult();
  return rows;
}

// A table made and loaded on the compiled road, with its indexes.
void CompiledReload(vexo::imdb::compiled::CImdbCompiledSql& road, const std::string& table, const std::string& file) {
  // Run directly and unchecked, since CompiledRows would abort when there is no such table yet.
  road.Run(("drop table " + table).c_str());
  CompiledRows(road, "create table " + table);
  CompiledRows(road, "load '" + file + "' into " + table);
}

// Uses the same files, keys and expected total as KeyLookups, so the two times compare the roads.
// Loading and the first statement are outside the timed loop.
void CompiledKeyLookups(benchmark::State& state) {
  const int records = static_cast<int>(state.range(0));
  const int perTable = records / 10;
  vexo::imdb::compiled::CImdbCompiledSql road(Ours().Instance());
  // Switched on before the first statement, as in every benchmark of this road.
  road.SetXquery(true);
  CompiledReload(road, "lookup", KeyFile(records));
  // The first statement ranks the table's nodes; the look-ups then share that order.
  CompiledRows(road,
               "for $b in lookup/tables/table, $t in $b/record where $b/@name = 'T0' and $t/Nr = '0' return "
               "$t/Text/text()");
  for (auto _ : state) {
    int found = 0;
    for (int i = 0; i < 10000; ++i) {
      const int t = i % 10;
      const int r = (i * 7919) % perTable;
      found +=
          CompiledRows(road, "for $b in lookup/tables/table, $t in $b/record where $b/@name = 'T" + std::to_string(t) +
                                 "' and $t/Nr = '" + std::to_string(r) + "' return $t/Text/text()");
    }
    if (found != 10000) std::abort();
  }
}

// Loading, deleting siblings and a distinct set through statements of the
// compiled road.
void CompiledLoadKeyFile(benchmark::State& state) {
  const std::string file = KeyFile(kLoadRecords);
  vexo::imdb::compiled::CImdbCompiledSql road(Ours().Instance());
  road.SetXquery(true);
  for (auto _ : state) {
    // As on the facade road, only the load is timed; the drop may fail on the first iteration and
    // is not checked.
    state.PauseTiming();
    road.Run("drop table keys");
    CompiledRows(road, "create table keys");
    state.ResumeTiming();
    CompiledRows(road, "load '" + file + "' into keys");
  }
  state.counters["bytes"] = static_cast<double>(std::filesystem::file_size(file));
}

// Declared ahead because the compiled benchmarks use it above its definition.
std::string Siblings(int count);

void CompiledDeleteSiblings(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  const std::string file = Siblings(count);
  vexo::imdb::compiled::CImdbCompiledSql road(Ours().Instance());
  road.SetXquery(true);
  for (auto _ : state) {
    state.PauseTiming();
    // The delete removes every s node, so each iteration needs a newly loaded table; the reload is
    // not timed.
    CompiledReload(road, "sib", file);
    state.ResumeTiming();
    CompiledRows(road, "for $r in sib/r delete $r/s");
  }
}

void CompiledDistinctValues(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  vexo::imdb::compiled::CImdbCompiledSql road(Ours().Instance());
  road.SetXquery(true);
  // One load serves all iterations, because the query only reads.
  CompiledReload(road, "dis", Siblings(count));
  for (auto _ : state)
    if (CompiledRows(road, "for $s in dis/r/s return distinct $s/v/text()") < 0) std::abort();
}

// Unlike KeyFile, writes its file anew on every call. The stream is closed when the function
// returns, so callers can load the path at once.
std::string Siblings(int count) {
  const std::string path = (std::filesystem::temp_directory_path() /
                            ("vexo_siblings_" + std::to_string(::getpid()) + "_" + std::to_string(count) + ".xml"))
                               .string();
  std::ofstream out(path, std::ios::binary);
  out << "<r>";
  // Every value occurs twice: a count of 5,000 writes 0 to 2499 two times over, leaving 2,500
  // distinct values. The count must be at least 2, or the modulus would be zero.
  for (int i = 0; i < count; ++i) out << "<s><v>" << i % (count / 2) << "</v></s>";
  out << "</r>";
  return path;
}

// The facade's counterpart of CompiledDeleteSiblings, with the same file, table name and
// statement.
void DeleteSiblings(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  const std::string file = Siblings(count);
  for (auto _ : state) {
    state.PauseTiming();
    Reload("sib", file);
    state.ResumeTiming();
    Exec("for $r in sib/r delete $r/s");
  }
}

void DistinctValues(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  Reload("dis", Siblings(count));
  for (auto _ : state)
    if (Rows("for $s in dis/r/s return distinct $s/v/text()") < 0) std::abort();
}

// An SQL subselect that names the outer variable, run for every node.
void CorrelatedSubselect(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  Reload("cor", Siblings(count));
  CImdb& db = Ours();
  // The table stays behind after a run, so the large run meets the one made by the small run; on
  // the first run there is none, and the result is ignored.
  db.ExecSql("drop table corkeys");
  db.GetLastError();
  if (!db.ExecSql("create table corkeys (k int, v varchar(8))")) std::abort();
  // Fills keys 0 to 49 with 'v0' to 'v49'. The query takes each node's number modulo 50, so a key
  // is there for each node: 2499 gives 49 and finds 'v49'. The outer loop should therefore return
  // one row per s node, which the check against count relies on.
  for (int k = 0; k < 50; ++k)
    if (!db.ExecSql(("insert into corkeys values (" + std::to_string(k) + ", 'v" + std::to_string(k) + "')").c_str()))
      std::abort();
  for (auto _ : state)
    if (Rows("for $s in cor/r/s return (select v from corkeys where k = $s/v/number() % 50)") != count) std::abort();
}

}  // namespace

// The captured flag selects the side inside LoadKeyFile: true times the load statement, false the
// expat parse. A fixed iteration count replaces the library's own search for one.
BENCHMARK_CAPTURE(LoadKeyFile, vexo, true)->Name("LoadKeyFile20MB/vexo")->Iterations(2)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(LoadKeyFile, reference, false)
    ->Name("LoadKeyFile20MB/reference")
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(CompiledLoadKeyFile)->Name("CompiledLoadKeyFile20MB/vexo")->Iterations(2)->Unit(benchmark::kMillisecond);
// The argument is the number of siblings; small and large differ by a factor of ten, so a ratio
// far above ten points to more than linear work.
BENCHMARK(CompiledDeleteSiblings)
    ->Name("CompiledDeleteSiblings/small")
    ->Arg(5000)
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(CompiledDeleteSiblings)
    ->Name("CompiledDeleteSiblings/large")
    ->Arg(50000)
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(CompiledDistinctValues)
    ->Name("CompiledDistinctValues/small")
    ->Arg(5000)
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(CompiledDistinctValues)
    ->Name("CompiledDistinctValues/large")
    ->Arg(50000)
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);
// The argument is the number of records in the file, not of look-ups. One iteration is a batch of
// 10,000 look-ups, so a reported 50 ms means 5 microseconds for each. As the number of look-ups is
// the same for both sizes, the ratio shows how the cost of one depends on the size of the table.
BENCHMARK(KeyLookups)->Name("KeyLookups10000/small")->Arg(5000)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(KeyLookups)->Name("KeyLookups10000/large")->Arg(50000)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(CompiledKeyLookups)
    ->Name("CompiledKeyLookups10000/small")
    ->Arg(5000)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(CompiledKeyLookups)
    ->Name("CompiledKeyLookups10000/large")
    ->Arg(50000)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(DeleteSiblings)->Name("DeleteSiblings/small")->Arg(5000)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(DeleteSiblings)->Name("DeleteSiblings/large")->Arg(50000)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(DistinctValues)->Name("DistinctValues/small")->Arg(5000)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(DistinctValues)->Name("DistinctValues/large")->Arg(50000)->Iterations(3)->Unit(benchmark::kMillisecond);
// Both sizes query the same 50 keys; only the number of outer nodes, and with it the number of
// subselect runs, grows tenfold.
BENCHMARK(CorrelatedSubselect)
    ->Name("CorrelatedSubselect/small")
    ->Arg(5000)
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(CorrelatedSubselect)
    ->Name("CorrelatedSubselect/large")
    ->Arg(50000)
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
