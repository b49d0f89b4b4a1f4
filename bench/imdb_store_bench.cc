// Inserting, finding and removing keyed rows of a private table: a unique
// key, and a multi-value key of only four values whose lists grow long.
// "small" is 20,000 rows, "large" ten times as many; linear work keeps the
// ratio near ten.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

#include "imdb/imdb.h"
#include "imdb/storage/instance.h"

namespace {

using namespace vexo::imdb;

// Times the whole life of a table: an iteration creates it, fills it, looks rows up, deletes them
// one by one and drops it, all inside the measured time. KeyedRows drives storage directly, with
// MakeTable laying out the columns by hand instead of running a create statement. Both variants
// share one instance, opened on first use under a name that carries the process id.
CImdbInstance& Database() {
  static CImdb facade;
  static const bool opened = facade.Open(nullptr, ("bench" + std::to_string(::getpid())).c_str()) == 1;
  if (!opened) std::abort();
  return facade.Instance();
}

CImdbTable* MakeTable(CImdbInstance& db, bool withUniqueKey) {
  uint32_t error = 0;
  CImdbTable* table = db.CreateTable(false, "bench", 0, &error);
  table->flags = kTableSql;
  table->columnCount = 3;
  const int32_t types[3] = {kTypeInt, kTypeInt, kTypeVarchar};
  const ImdbStorageClass classes[3] = {ImdbStorageClass::kInteger, ImdbStorageClass::kInteger,
                                       ImdbStorageClass::kCharacter};
  const char* names[3] = {"id", "grp", "name"};
  for (uint32_t c = 0; c < 3; ++c) {
    std::strcpy(table->columnNames[c], names[c]);
    table->typeToken[c] = types[c];
    table->storageClass[c] = static_cast<uint32_t>(classes[c]);
    table->slotOffset[c] = 72 + 8 * c;
    table->maxLength[c] = 20;
  }
  // Column 0 is keyed only on request, while column 1 always has its multi-value key, so the
  // unique variant maintains both.
  if (withUniqueKey) SetBit(table->uniqueColumns, 0);
  SetBit(table->multiColumns, 1);
  db.AddToCatalog(table);
  return table;
}

void KeyedRows(benchmark::State& state, int64_t count, bool withUniqueKey) {
  CImdbInstance& db = Database();
  for (auto _ : state) {
    CImdbTable* table = MakeTable(db, withUniqueKey);
    std::vector<uint8_t*> rows;
    rows.reserve(static_cast<size_t>(count));
    for (int64_t id = 0; id < count; ++id) {
      // Gives groups 0 to 3, so 20,000 rows make four lists of 5,000 and 200,000 rows four of
      // 50,000.
      int64_t group = id % 4;
      const std::string name = "name" + std::to_string(id);
      const ImdbValueEntry values[3] = {{&id, 8, 0}, {&group, 8, 0}, {name.data(), uint32_t(name.size()), 0}};
      uint32_t error = 0;
      rows.push_back(db.BuildRow(table, values, &error));
    }
    size_t found = 0;
    // One variant does a look-up per row, the other four look-ups whose list sizes are summed;
    // both reach count when every row is found.
    if (withUniqueKey) {
      for (int64_t id = 0; id < count; ++id)
        found += db.FindUniqueRow(table, 0, ImdbKeyValue{ImdbStorageClass::kInteger, id}) != nullptr;
    } else {
      for (int64_t group = 0; group < 4; ++group)
        found += db.FindIndexedRows(table, 1, ImdbKeyValue{ImdbStorageClass::kInteger, group}).size();
    }
    benchmark::DoNotOptimize(found);
    // Oldest first: each row's entry is at the far end of its list.
    for (uint8_t* row : rows) db.DeleteRow(table, row);
    uint32_t error = 0;
    // The next iteration creates a table of the same name, so this one has to go first.
    db.DropTableByName("bench", 0, &error);
  }
  state.SetItemsProcessed(state.iterations() * count);
}

// Initialising this constant registers the benchmarks before main starts; the trailing arguments
// become count and withUniqueKey.
const bool registered = [] {
  for (const auto& [name, unique] : {std::pair{"KeyedRows", true}, std::pair{"FourValueIndex", false}}) {
    benchmark::RegisterBenchmark((std::string(name) + "/small").c_str(), KeyedRows, 20000, unique)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark((std::string(name) + "/large").c_str(), KeyedRows, 200000, unique)
        ->Unit(benchmark::kMillisecond);
  }
  return true;
}();

}  // namespace

BENCHMARK_MAIN();
