// The example price list (IFS Text) over generated shops: 100,000 products as
// 1,000 categories of 100 and as one category, without a log, beside a bare
// SQLite loop that makes the same queries and the same bytes; and its growth
// from 10,000 to 100,000 products, and with a log from 2,000 to 20,000.
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <sys/resource.h>

#include <charconv>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "engine/run/executor.h"
#include "foundation/xml_document.h"

namespace {

namespace fs = std::filesystem;

// A copy of the example with a shop.db of `categories` categories of
// `per_category` products each; made once per shape.
const fs::path& Shop(int categories, int per_category) {
  // Kept for the life of the process. A new entry starts with an empty path, which is how the test
  // below tells a shape that has not been made yet.
  static std::map<std::pair<int, int>, fs::path> made;
  // A reference into a std::map stays valid when other entries are added, so callers can hold on
  // to the returned path.
  fs::path& folder = made[{categories, per_category}];
  if (!folder.empty()) return folder;
  folder = fs::temp_directory_path() /
           ("vexo_fill_bench_" + std::to_string(categories) + "x" + std::to_string(per_category));
  // The folder's name depends on the shape alone, so an earlier run may have left one behind. It
  // has to go, because fs::copy without an overwrite option fails on files that exist.
  fs::remove_all(folder);
  fs::copy(fs::path(VEXO_SOURCE_DIR) / "examples/catalogue", folder, fs::copy_options::recursive);
  sqlite3* db = nullptr;
  sqlite3_open((folder / "shop.db").c_str(), &db);
  // The trailing BEGIN puts all the inserts below into one transaction, closed by the COMMIT at
  // the end; without it SQLite would commit each row to disk on its own.
  sqlite3_exec(db,
               "CREATE TABLE Category(Id INTEGER PRIMARY KEY, Name TEXT NOT NULL);"
               "CREATE TABLE Product(Id INTEGER PRIMARY KEY, CategoryId INTEGER NOT NULL, Sku TEXT NOT NULL, "
               "Name TEXT NOT NULL, Description TEXT, Price REAL NOT NULL, Stock INTEGER NOT NULL);"
               "CREATE INDEX ProductCategory ON Product(CategoryId); BEGIN;",
               nullptr, nullptr, nullptr);
  sqlite3_stmt* category = nullptr;
  sqlite3_stmt* product = nullptr;
  sqlite3_prepare_v2(db, "INSERT INTO Category VALUES(?, ?)", -1, &category, nullptr);
  sqlite3_prepare_v2(db, "INSERT INTO Product VALUES(?, ?, ?, ?, ?, ?, ?)", -1, &product, nullptr);
  int id = 0;
  for (int c = 1; c <= categories; ++c) {
    // The factor scatters the names, so that ORDER BY Name differs from the order of the ids:
    // category 1 gets 7919, category 13 gets 102947 % 100003 = 2944. The "&" gives the output
    // something to escape.
    const std::string name = "Kategorie " + std::to_string(c * 7919 % 100003) + " & Co";
    sqlite3_bind_int(category, 1, c);
    // SQLITE_TRANSIENT makes SQLite take its own copy of the text.
    sqlite3_bind_text(category, 2, name.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_step(category);
    sqlite3_reset(category);
    for (int p = 0; p < per_category; ++p) {
      ++id;
      const std::string sku = "SKU-" + std::to_string(id);
      const std::string title = "Artikel <" + std::to_string(id * 104729 % 1000003) + "> Größe";
      sqlite3_bind_int(product, 1, id);
      sqlite3_bind_int(product, 2, c);
      sqlite3_bind_text(product, 3, sku.c_str(), -1, SQLITE_TRANSIENT);
      sqlite3_bind_text(product, 4, title.c_str(), -1, SQLITE_TRANSIENT);
      sqlite3_bind_text(product, 5, "Aus Stahl, für Äpfel und Möhren", -1, SQLITE_STATIC);
      // Prices run from 0.99 to 6249.74, so that some need a thousands separator: product 1 costs
      // 2.24, product 4999 the most.
      sqlite3_bind_double(product, 6, (id % 5000) * 1.25 + 0.99);
      // Every seventh product has a stock of 0, which the reference marks as "(ausverkauft)".
      sqlite3_bind_int(product, 7, id % 7);
      sqlite3_step(product);
      sqlite3_reset(product);
    }
  }
  // Both statements are finalized before the close, as sqlite3_close refuses a connection that
  // still has open ones.
  sqlite3_finalize(category);
  sqlite3_finalize(product);
  sqlite3_exec(db, "COMMIT;", nullptr, nullptr, nullptr);
  sqlite3_close(db);
  return folder;
}

void RunText(benchmark::State& state, int categories, int per_category, bool log) {
  const fs::path& folder = Shop(categories, per_category);
  // 65001 is the Windows code page number of UTF-8. The setting is global and stays after the run.
  vexo::XmlLocalCodePage = 65001;
  for (auto _ : state) {
    // Each pass pays for a new executor, opening the project and the run itself. BeginExecution
    // and EndExecution enclose RunIFS, and the project has to be open before them.
    vexo::engine::CExecutor executor(60, false, true, nullptr, nullptr);
    executor.user_name = "User";
    executor.session_id = "session";
    executor.log().SetLogPath(log ? (folder / "out/Text.log.xml").string() : std::string());
    if (!executor.OpenProject((folder / "Catalogue.vexoproj").string())) state.SkipWithError("open");
    executor.BeginExecution(nullptr, nullptr, 0);
    if (!executor.RunIFS(log, log, "Text")) state.SkipWithError("run");
    executor.EndExecution();
  }
  // Read from the file that the last pass left, in units of a million bytes.
  state.counters["output_mb"] = static_cast<double>(fs::file_size(folder / "out/catalogue.txt")) / 1e6;
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  // Linux gives ru_maxrss in kilobytes. It is the peak of the whole process so far, so a benchmark
  // that runs after a larger one reports at least the larger one's peak.
  state.counters["peak_rss_mb"] = static_cast<double>(usage.ru_maxrss) / 1024.0;
}

void AppendEscaped(std::string& out, const unsigned char* text) {
  // Works on bytes: those of a multi-byte UTF-8 character are never equal to one of the three
  // signs and pass through unchanged. "<7> ß" becomes "&lt;7&gt; ß". The text must not be null,
  // which holds for the columns that Shop fills.
  for (const unsigned char* c = text; *c != 0; ++c) {
    switch (*c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      default:
        out += static_cast<char>(*c);
    }
  }
}

// #.##0,00
void AppendPrice(std::string& out, double price) {
  // Rounds to whole cents, for prices that are not negative: 1234.5 becomes 123450, which is
  // written as "1.234,50".
  const long long cents = static_cast<long long>(price * 100.0 + 0.5);
  const std::string whole = std::to_string(cents / 100);
  for (size_t i = 0; i < whole.size(); ++i) {
    // A point goes in wherever a multiple of three digits is left: in "1234" at i = 1, with 4 - 1
    // = 3 digits to go, and never before the first digit.
    if (i != 0 && (whole.size() - i) % 3 == 0) out += '.';
    out += whole[i];
  }
  char rest[24];
  std::snprintf(rest, sizeof rest, ",%02lld", cents % 100);
  out += rest;
}

// The same queries and bytes by hand: the categories by name, each one's
// products by name through the index, one line each.
void RunReference(benchmark::State& state, int categories, int per_category) {
  const fs::path& folder = Shop(categories, per_category);
  for (auto _ : state) {
    sqlite3* db = nullptr;
    sqlite3_open_v2((folder / "shop.db").c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* outer = nullptr;
    sqlite3_prepare_v2(db, "SELECT * FROM \"Category\" ORDER BY Name ASC", -1, &outer, nullptr);
    std::string out = "<bold>Preisliste</bold><p>";
    while (sqlite3_step(outer) == SQLITE_ROW) {
      // The product query is built and prepared anew for each category, 1,000 times for the shape
      // of 1,000 categories.
      const std::string statement =
          "SELECT * FROM \"Product\" WHERE  (  (\"CategoryId\" = " + std::to_string(sqlite3_column_int(outer, 0)) +
          ")  )  ORDER BY Name ASC";
      out += "<bold>";
      AppendEscaped(out, sqlite3_column_text(outer, 1));
      out += "</bold><p>";
      sqlite3_stmt* inner = nullptr;
      sqlite3_prepare_v2(db, statement.c_str(), -1, &inner, nullptr);
      while (sqlite3_step(inner) == SQLITE_ROW) {
        // The column numbers count from 0 and follow the CREATE TABLE in Shop: 2 is Sku, 3 Name, 4
        // Description, 5 Price and 6 Stock. A column put between them there shifts the numbers
        // here.
        AppendEscaped(out, sqlite3_column_text(inner, 2));
        out += "<tab>";
        AppendEscaped(out, sqlite3_column_text(inner, 3));
        out += "<tab>";
        AppendEscaped(out, sqlite3_column_text(inner, 4));
        out += "<tab>";
        AppendPrice(out, sqlite3_column_double(inner, 5));
        if (sqlite3_column_int(inner, 6) == 0) out += " (ausverkauft)";
        out += "<p>";
      }
      sqlite3_finalize(inner);
    }
    sqlite3_finalize(outer);
    sqlite3_close(db);
    // The stream is a temporary that closes at the end of the statement, so the file is complete
    // before it is read back below.
    std::ofstream(folder / "reference.txt", std::ios::binary) << out;
  }
  // The comparison is outside the timed loop. It needs the output that RunText leaves in the
  // folder of the same shape, so that benchmark has to have run first.
  std::ifstream ours(folder / "out/catalogue.txt", std::ios::binary);
  std::stringstream ours_bytes;
  ours_bytes << ours.rdbuf();
  std::ifstream theirs(folder / "reference.txt", std::ios::binary);
  std::stringstream their_bytes;
  their_bytes << theirs.rdbuf();
  if (ours_bytes.str() != their_bytes.str()) state.SkipWithError("the reference made other bytes");
}

// BENCHMARK takes a function of the state alone, so each shape has its own small wrapper.
void Text100kBy1000Ours(benchmark::State& state) { RunText(state, 1000, 100, false); }
void Text100kBy1000Reference(benchmark::State& state) { RunReference(state, 1000, 100); }
void Text100kInOneOurs(benchmark::State& state) { RunText(state, 1, 100000, false); }
void Text100kInOneReference(benchmark::State& state) { RunReference(state, 1, 100000); }
void TextGrowthSmall(benchmark::State& state) { RunText(state, 100, 100, false); }
// The same shape as Text100kBy1000, so the shop made for that one is used again.
void TextGrowthLarge(benchmark::State& state) { RunText(state, 1000, 100, false); }
void LoggedGrowthSmall(benchmark::State& state) { RunText(state, 20, 100, true); }
void LoggedGrowthLarge(benchmark::State& state) { RunText(state, 200, 100, true); }

}  // namespace

// Benchmarks run in the order of their registration, which puts each vexo run ahead of the
// reference that compares its bytes with it.
BENCHMARK(Text100kBy1000Ours)->Name("Text100kBy1000/vexo")->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(Text100kBy1000Reference)->Name("Text100kBy1000/reference")->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(Text100kInOneOurs)->Name("Text100kInOne/vexo")->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(Text100kInOneReference)->Name("Text100kInOne/reference")->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(TextGrowthSmall)->Name("TextGrowth/small")->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(TextGrowthLarge)->Name("TextGrowth/large")->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(LoggedGrowthSmall)->Name("LoggedGrowth/small")->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(LoggedGrowthLarge)->Name("LoggedGrowth/large")->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_MAIN();
