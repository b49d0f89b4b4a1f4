/*
 * Runs SQL through the compiled statement object and turns its typed rows into strings, so that
 * tests can compare plain text. The statement object is built on the facade's own instance, so the
 * error code is read from there. Run copies the linked rows out before it closes the result, and
 * ExpectRows compares them.
 */
#include "compiled_rows.h"

#include <algorithm>
#include <cstdio>

#include "imdb/storage/instance.h"

namespace vexo::imdb::compiled::test {

namespace {

std::string ShowDouble(double d) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%.12g", d);
  return buffer;
}

}  // namespace

CompiledRows::CompiledRows(CImdb& facade)
    : facade_(facade), compiled_(std::make_unique<CImdbCompiledSql>(facade.Instance())) {}

RoadResult CompiledRows::Run(const std::string& sql) {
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
            // Integers print through double as well, so integer 2 and double 2.0 both give "2".
            line += ShowDouble(static_cast<double>(value.integer));
            break;
          case kValueDouble:
            line += ShowDouble(value.real);
            break;
          case kValueText:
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
  // Closed only now, since the loop above reads from the rows it holds.
  compiled_->CloseResult();
  return out;
}

void ExpectRows(CompiledRows& road, const std::string& sql, std::vector<std::string> want, bool ordered) {
  RoadResult got = road.Run(sql);
  ASSERT_EQ(got.error, 0u) << sql;
  if (!ordered) {
    // Sorting keeps duplicates, so a row that comes twice must be wanted twice.
    std::sort(want.begin(), want.end());
    std::sort(got.rows.begin(), got.rows.end());
  }
  EXPECT_EQ(got.rows, want) << sql;
}

}  // namespace vexo::imdb::compiled::test
