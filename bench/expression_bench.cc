// A nine-token condition with one call over 1,000,000 rows, beside the same
// condition as a WHERE clause in SQLite; and hit trees of 20,000 and 200,000
// entries built, written and freed.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <string>
#include <vector>

#include "foundation/xml_document.h"
#include "model/expression/expression_evaluator.h"
#include "model/hit_entry.h"

namespace {

// Holds two separate measurements. ConditionOurs and ConditionReference count the rows of the same
// static table that meet one condition, the first by evaluating prepared tokens row by row, the
// second by a query in SQLite; both report the count as "hits", so the two results can be
// compared. HitTree builds a tree of CHitEntry objects, writes it as XML and frees it within each
// pass.
constexpr int kRows = 1000000;

struct Row {
  std::string name;
  int32_t price;
};

const std::vector<Row>& Rows() {
  static const std::vector<Row> rows = [] {
    std::vector<Row> out;
    out.reserve(kRows);
    for (int i = 0; i < kRows; ++i) {
      // Every third row is named "abc", and prices run from 0 to 199. Row 9 is a hit, with "abc"
      // and 63, as 63 * 2 = 126 is over 100; row 3 has the name but only 21, and row 10 has 70 but
      // the name "name 10".
      out.push_back({i % 3 == 0 ? "abc" : "name " + std::to_string(i % 1000), (i * 7) % 200});
    }
    return out;
  }();
  return rows;
}

// UCASE(Name) == 'ABC' && Price * 2 > 100, as the editor writes it.
constexpr const char* kText = "UCASE(Name) == 'ABC' && Price * 2 > 100";
// Kinds and values are two lists of nine entries that belong together by position, with operands
// ahead of their operator. A token added to one needs its partner at the same place in the other.
constexpr const char* kSymbols = "FUNCTION[IDENTIFIER];STRING;==;IDENTIFIER;DECIMAL;*;DECIMAL;>;&&";
constexpr const char* kValues = "UCASE[Name];'ABC';==;Price;2;*;100;>;&&";
constexpr const char* kQuery = "SELECT count(*) FROM t WHERE UPPER(Name) = 'ABC' AND Price * 2 > 100";

class RowCallBack : public vexo::CVariableValueCallBack {
 public:
  bool GetVariableValue(const vexo::CStringEx& /*module*/, const vexo::CStringEx& name,
                        vexo::CTypedValue& value) override {
    if (name == "Name") {
      value.SetString(row->name);
      return true;
    }
    if (name == "Price") {
      value.SetLong(row->price);
      return true;
    }
    return false;
  }

  // Has to point to a row whenever a value is asked for; ConditionOurs moves it on before each
  // evaluation.
  const Row* row = nullptr;
};

void ConditionOurs(benchmark::State& state) {
  const std::vector<Row>& rows = Rows();
  RowCallBack callback;
  vexo::CExpressionEvaluator evaluator(0, &callback);
  // The evaluator is built once, outside the timed loop; a row then costs only the callback's new
  // pointer and EvaluateTokens.
  if (!evaluator.Evaluate(kText, kSymbols, kValues)) state.SkipWithError("not built");
  for (auto _ : state) {
    int64_t hits = 0;
    vexo::CTypedValue result;
    for (const Row& row : rows) {
      callback.row = &row;
      evaluator.EvaluateTokens(false, result);
      // The sum is reported as the number of hits, which takes a result of 1 for a match and 0 for
      // a miss.
      hits += result.GetLong();
    }
    benchmark::DoNotOptimize(hits);
    state.counters["hits"] = static_cast<double>(hits);
  }
  state.SetItemsProcessed(state.iterations() * kRows);
}

void ConditionReference(benchmark::State& state) {
  sqlite3* db = nullptr;
  sqlite3_open(":memory:", &db);
  sqlite3_exec(db, "CREATE TABLE t (Name TEXT, Price INTEGER); BEGIN", nullptr, nullptr, nullptr);
  sqlite3_stmt* insert = nullptr;
  sqlite3_prepare_v2(db, "INSERT INTO t VALUES (?, ?)", -1, &insert, nullptr);
  for (const Row& row : Rows()) {
    // SQLITE_STATIC lets SQLite use the text without a copy, which holds because the rows are
    // static and outlive the statement.
    sqlite3_bind_text(insert, 1, row.name.c_str(), static_cast<int>(row.name.size()), SQLITE_STATIC);
    sqlite3_bind_int(insert, 2, row.price);
    sqlite3_step(insert);
    // A stepped statement has to be reset before new values can be bound to it.
    sqlite3_reset(insert);
  }
  sqlite3_finalize(insert);
  sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
  sqlite3_stmt* query = nullptr;
  sqlite3_prepare_v2(db, kQuery, -1, &query, nullptr);
  for (auto _ : state) {
    // The reset makes the next step run the whole count again. The single result row is read
    // before the following reset ends it.
    sqlite3_reset(query);
    if (sqlite3_step(query) != SQLITE_ROW) state.SkipWithError(sqlite3_errmsg(db));
    state.counters["hits"] = static_cast<double>(sqlite3_column_int64(query, 0));
  }
  sqlite3_finalize(query);
  sqlite3_close(db);
  state.SetItemsProcessed(state.iterations() * kRows);
}

// A root with `entries` children in groups of ten: one realised child holding
// nine not-realised ones, as an entity loop records them.
void HitTree(benchmark::State& state, int entries) {
  for (auto _ : state) {
    vexo::CHitEntry root("ROOT");
    vexo::CHitEntry hit("Artikel");
    hit.WPName = "Artikelzeile";
    hit.TargetEntityName = "Katalog";
    for (int i = 0; i < entries; ++i) {
      hit.OutHit_X_Point = i;
      // Entries 0 to 8 collect under `hit`, and entry 9 adds it to the root with its nine
      // children. 20,000 entries thus make 2,000 children of the root.
      if (i % 10 == 9) {
        root.AddRealised(hit);
        // The same `hit` starts the next group, which would otherwise carry the children of this
        // one too.
        hit.ClearChildren();
      } else {
        hit.AddNotRealised(vexo::CHitEntry("Preis"));
      }
    }
    vexo::CXmlDocument doc;
    doc.SetDocument("<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\r\n<HitMessages/>");
    doc.FindElement("HitMessages");
    root.WriteXML(doc, true);
    benchmark::DoNotOptimize(doc.text().size());
  }
  state.SetItemsProcessed(state.iterations() * entries);
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::RegisterBenchmark("Condition1M/vexo", ConditionOurs)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("Condition1M/reference", ConditionReference)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("HitTree/small", HitTree, 20000)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("HitTree/large", HitTree, 200000)->Unit(benchmark::kMillisecond);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
