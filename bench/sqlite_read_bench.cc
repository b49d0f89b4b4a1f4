// Reading every value of 1,000,000 rows of 8 mixed columns through a cursor,
// beside a bare sqlite3_step loop that reads the same values.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <filesystem>
#include <memory>
#include <string>

#include "database/db_cursor.h"
#include "database/db_database.h"
#include "database/sqlite/sqlite_server.h"

namespace {

// Builds a temporary SQLite file once and times two ways of reading the whole of it. DatabaseFile
// fills the file on its first call and afterwards only hands back the path, so both cases read the
// same rows and the filling stays ahead of their timed loops. Each iteration opens the database
// anew and runs the same select, which puts the opening cost into both figures. Main deletes the
// file after the last case has run.
constexpr int kRows = 1000000;

// The node name and the eight field names repeat, in the same order, the table and columns that
// DatabaseFile creates; a change to one has to be made in the other.
const char* const kModel =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\r\n<Vexo-Layout-ER><ER-Model><Properties/><Nodes>"
    "<Node Name=\"Item\"><Fields>"
    "<Field Name=\"Id\" Type=\"3\"/><Field Name=\"Big\" Type=\"20\"/><Field Name=\"Price\" Type=\"5\"/>"
    "<Field Name=\"Name\" Type=\"200\"/><Field Name=\"Note\" Type=\"200\"/><Field Name=\"Made\" Type=\"7\"/>"
    "<Field Name=\"Share\" Type=\"131\"/><Field Name=\"Flag\" Type=\"11\"/>"
    "</Fields><NodeUI/></Node></Nodes></ER-Model></Vexo-Layout-ER>\r\n";

const std::string& DatabaseFile() {
  static const std::string path = [] {
    const std::string file = (std::filesystem::temp_directory_path() / "vexo_sqlite_bench.db").string();
    // sqlite3_exec stops at the first statement that fails, so with a leftover table the create
    // would fail and the begin after it would not run.
    std::filesystem::remove(file);
    sqlite3* db = nullptr;
    sqlite3_open(file.c_str(), &db);
    // The open transaction spans all the inserts; without it SQLite would commit each row on its
    // own, which is far slower.
    sqlite3_exec(db,
                 "create table Item(Id NUMERIC, Big NUMERIC, Price NUMERIC, Name TEXT, Note TEXT, Made TEXT, "
                 "Share NUMERIC, Flag NUMERIC); begin;",
                 nullptr, nullptr, nullptr);
    sqlite3_stmt* insert = nullptr;
    sqlite3_prepare_v2(db, "insert into Item values(?, ?, ?, ?, ?, ?, ?, ?)", -1, &insert, nullptr);
    for (int i = 0; i < kRows; ++i) {
      const std::string name = "Artikel " + std::to_string(i);
      // Month runs from 01 to 09 and day from 10 to 19, so the text is 19 characters in every row:
      // i = 13 gives "05/13/2006 14:05:09".
      const std::string made = "0" + std::to_string(1 + i % 9) + "/1" + std::to_string(i % 10) + "/2006 14:05:09";
      sqlite3_bind_int64(insert, 1, i);
      sqlite3_bind_int64(insert, 2, 5000000000LL + i);
      sqlite3_bind_double(insert, 3, i * 0.25);
      // SQLite has to copy this text, because the string dies at the end of the round; the literal
      // bound to column 5 lives on and needs no copy.
      sqlite3_bind_text(insert, 4, name.c_str(), -1, SQLITE_TRANSIENT);
      sqlite3_bind_text(insert, 5, "Größe \xC3\xBC und Maß", -1, SQLITE_STATIC);
      sqlite3_bind_text(insert, 6, made.c_str(), -1, SQLITE_TRANSIENT);
      sqlite3_bind_double(insert, 7, 12.5);
      sqlite3_bind_int64(insert, 8, i % 2);
      sqlite3_step(insert);
      sqlite3_reset(insert);
    }
    // The statement goes before the connection, since sqlite3_close refuses to close while one is
    // still open.
    sqlite3_finalize(insert);
    sqlite3_exec(db, "commit;", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    return file;
  }();
  return path;
}

void ReadOurs(benchmark::State& state) {
  const std::string& path = DatabaseFile();
  for (auto _ : state) {
    std::unique_ptr<vexo::CDBServer> server(vexo::CreateDBServerSQLite());
    vexo::CDBDatabase* database = server->OpenDatabase(path, kModel);
    if (!database->Open()) state.SkipWithError("open");
    vexo::CDBCursor* cursor = database->CreateCursor();
    cursor->SetStatement("select * from Item");
    if (!cursor->Open()) state.SkipWithError("cursor");
    size_t total = 0;
    vexo::CTypedValue value;
    for (bool more = cursor->MoveFirst(); more; more = cursor->MoveNext()) {
      const int32_t fields = cursor->GetFieldCount();
      for (int32_t i = 0; i < fields; ++i) {
        cursor->GetFieldValue(i, value);
        // Summing the type codes gives each fetched value a use, so the reads have a visible
        // result.
        total += static_cast<size_t>(value.GetType());
      }
    }
    benchmark::DoNotOptimize(total);
  }
}

void ReadReference(benchmark::State& state) {
  const std::string& path = DatabaseFile();
  for (auto _ : state) {
    sqlite3* db = nullptr;
    sqlite3_open(path.c_str(), &db);
    sqlite3_stmt* select = nullptr;
    sqlite3_prepare_v2(db, "select * from Item", -1, &select, nullptr);
    size_t total = 0;
    while (sqlite3_step(select) == SQLITE_ROW) {
      total += static_cast<size_t>(sqlite3_column_int64(select, 0));
      total += static_cast<size_t>(sqlite3_column_int64(select, 1));
      total += static_cast<size_t>(sqlite3_column_double(select, 2));
      // The length plus one for a non-null pointer: "Artikel 7" adds 9 + 1 = 10.
      total += static_cast<size_t>(sqlite3_column_bytes(select, 3)) + (sqlite3_column_text(select, 3) != nullptr);
      total += static_cast<size_t>(sqlite3_column_bytes(select, 4)) + (sqlite3_column_text(select, 4) != nullptr);
      total += static_cast<size_t>(sqlite3_column_bytes(select, 5)) + (sqlite3_column_text(select, 5) != nullptr);
      total += static_cast<size_t>(sqlite3_column_double(select, 6));
      total += static_cast<size_t>(sqlite3_column_int64(select, 7));
    }
    sqlite3_finalize(select);
    sqlite3_close(db);
    benchmark::DoNotOptimize(total);
  }
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::RegisterBenchmark("ReadSqlite1M/vexo", ReadOurs)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("ReadSqlite1M/reference", ReadReference)->Unit(benchmark::kMillisecond);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  std::filesystem::remove(DatabaseFile());
  return 0;
}
