// Importing a delimited text file of 10 columns into a new SQLite table, at
// 100,000 and 1,000,000 lines, beside the sqlite3 tool's .import of the same
// file.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "foundation/delimited_text_reader.h"
#include "indesign/ui/csv_import.h"

namespace {

// Times two ways of loading the same generated text file into SQLite: ImportOurs drives a
// CDelimitedTextReader into ImportCsvIntoSQLite, and ImportReference starts the sqlite3 tool
// through the shell. Both take the line count from the benchmark's argument and get the file from
// TextFile before their timed loop. Both write to the one path of DatabaseFile, so two runs must
// not overlap.
constexpr int kColumns = 10;

// The line count is part of the file name, and a file already there is reused as it is. After a
// change to the columns or texts below, the old files have to be deleted first.
std::string TextFile(int lines) {
  const std::string path =
      (std::filesystem::temp_directory_path() / ("vexo_import_bench_" + std::to_string(lines) + ".csv")).string();
  if (std::filesystem::exists(path)) return path;
  std::ofstream out(path, std::ios::binary);
  for (int c = 0; c < kColumns; ++c) out << (c == 0 ? "" : ";") << "Column" << c;
  out << "\r\n";
  for (int line = 0; line < lines; ++line) {
    for (int c = 0; c < kColumns; ++c) out << (c == 0 ? "" : ";") << "Wert " << line << "-" << c;
    out << "\r\n";
  }
  return path;
}

std::string DatabaseFile() { return (std::filesystem::temp_directory_path() / "vexo_import_bench.db").string(); }

void ImportOurs(benchmark::State& state) {
  const std::string file = TextFile(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    vexo::CDelimitedTextReader reader;
    if (!reader.Open(file)) state.SkipWithError("open");
    reader.SetAnsiCodePage(1252);
    reader.SetDelimiter(u';');
    reader.SetQuoteChar(u'"');
    reader.ComputeFieldCount(true);
    const vexo::CStringEx message = vexo::ImportCsvIntoSQLite(reader, DatabaseFile(), true);
    if (!message.empty()) state.SkipWithError(message.c_str());
  }
}

void ImportReference(benchmark::State& state) {
  const std::string file = TextFile(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    // The tool's .import appends to an existing table and then takes the header line for data, so
    // each pass starts without a database.
    std::filesystem::remove(DatabaseFile());
    const std::string command =
        "sqlite3 " + DatabaseFile() + " \".mode csv\" \".separator ;\" \".import " + file + " ImportedTable\"";
    if (std::system(command.c_str()) != 0) state.SkipWithError("sqlite3");
  }
}

}  // namespace

BENCHMARK(ImportOurs)->Name("CsvImport/vexo")->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(ImportReference)->Name("CsvImport/reference")->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
