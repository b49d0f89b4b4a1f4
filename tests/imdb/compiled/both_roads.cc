/*
 * Executes a statement through either engine on the same CImdbInstance and flattens the result
 * into row strings that can be compared. OldRoad does the analysis, locking, execution, rendering
 * and freeing step by step, while NewRoad leaves the work to CImdbCompiledSql::Run and then reads
 * and closes the result. ExpectSameRows calls the old road first and the new one second, so a
 * statement that changes data would meet already changed tables on its second run.
 */
#include "both_roads.h"

#include <algorithm>
#include <cstdio>

#include "imdb/storage/instance.h"
#include "imdb/storage/local_store.h"
#include "reference/engine.h"

namespace vexo::imdb::compiled::test {

namespace {

// Twelve significant digits make an integer 3 and a double 3.0 both read "3", and hide rounding
// noise such as 0.1 + 0.2 against 0.3.
std::string ShowDouble(double d) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%.12g", d);
  return buffer;
}

}  // namespace

BothRoads::BothRoads(CImdb& facade)
    : facade_(facade),
      compiled_(std::make_unique<CImdbCompiledSql>(facade.Instance())),
      old_(std::make_unique<CImdbSqlEngine>(facade.Instance())) {}

BothRoads::~BothRoads() = default;

RoadResult BothRoads::OldRoad(const std::string& sql) {
  RoadResult out;
  CImdbInstance& db = facade_.Instance();
  db.preparedArguments.clear();
  uint32_t position = 0;
  if (!old_->Analyze(sql.c_str(), &out.error, &position)) return out;
  if (!old_->HasStatement()) return out;
  std::vector<CImdbTable*> tables = old_->Tables();
  tables.push_back(nullptr);
  const bool writes = old_->Writes();
  if (!(writes ? db.AcquireWriteLocks(tables, &out.error) : db.AcquireReadLocks(tables, &out.error))) {
    old_->Clear();
    return out;
  }
  db.writeFlag = writes ? 1 : 0;
  db.Touch(tables);
  std::unique_ptr<vexo::imdb::CImdbCursor> result;
  const int ran = old_->Execute(&result, &out.error);
  if (ran && result) {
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
      out.rows.push_back(line);
    }
  }
  // A cursor is cleaned up even if Execute failed. Taken rows are released first, because that
  // call still needs the cursor, and the locks go last.
  if (result) {
    if (result->flags & kCursorTookRows) CImdbLocalStore::Process().ReleaseTakenRows(*result);
    CImdbLocalStore::FreeCursor(*result);
  }
  db.ReleaseLocks();
  // Success is judged by the return value alone, so whatever code out.error holds after a
  // successful run is dropped.
  if (ran) out.error = 0;
  return out;
}

RoadResult BothRoads::NewRoad(const std::string& sql) {
  RoadResult out;
  CImdbInstance& db = facade_.Instance();
  if (!compiled_->Run(sql.c_str())) {
    out.error = db.error;
    return out;
  }
  if (const CImdbCursor* result = compiled_->Result()) {
    for (void* member = result->first; member; member = CImdbCursor::Next(member)) {
      std::string line;
      for (uint32_t c = 0; c < result->columnCount; ++c) {
        if (c) line += '|';
        ImdbToken value{};
        result->Read(member, c, &value);
        switch (value.kind) {
          case kValueInteger:
          case kValueBoolean:
            line += ShowDouble(static_cast<double>(value.integer));
            break;
          case kValueDouble:
            line += ShowDouble(value.real);
            break;
          case kValueText:
            // A text value with a null pointer is rendered as an empty string, which stays
            // distinct from NULL.
            line.append(value.text ? value.text : "", value.text ? static_cast<size_t>(value.length) : 0);
            break;
          default:
            line += "NULL";
            break;
        }
      }
      out.rows.push_back(line);
    }
  }
  compiled_->CloseResult();
  return out;
}

void ExpectSameRows(BothRoads& roads, const std::string& sql, bool ordered) {
  RoadResult want = roads.OldRoad(sql);
  RoadResult got = roads.NewRoad(sql);
  // Differing codes end the comparison here; two roads that fail with the same code and no rows
  // agree.
  ASSERT_EQ(got.error, want.error) << sql;
  if (!ordered) {
    std::sort(want.rows.begin(), want.rows.end());
    std::sort(got.rows.begin(), got.rows.end());
  }
  EXPECT_EQ(got.rows, want.rows) << sql;
}

}  // namespace vexo::imdb::compiled::test
