#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "database/db_cursor.h"
#include "database/engine_value.h"
#include "database/published_settings.h"
#include "database/sqlite/sqlite_database.h"
#include "database/sqlite/sqlite_server.h"
#include "foundation/date_time.h"
#include "support/outside_tool.h"
#include "support/temp_folder.h"

// A relation over a date kept as text in SQLite: a child is found under a
// parent exactly when the engine's reader of dates reads the two as the same
// moment, whichever of the spellings that programs write each one has.
namespace vexo {
namespace {

using test::PublishedSettings;

struct Moment {
  int year, month, day, hour, minute, second;
};

std::string Number(int value, bool padded) { return (padded && value < 10 ? "0" : "") + std::to_string(value); }

// Spellings of a moment as programs write them: ISO with a blank or a "T"
// (and milliseconds), month/day/year with "/", day.month.year with "." (a
// two-digit year too), each field with and without its leading zero, with
// hours and minutes alone, and the date alone.
std::vector<std::string> Spellings(const Moment& m) {
  std::vector<std::string> times;
  for (bool ph : {true, false}) {
    for (bool pm : {true, false}) {
      const std::string minutes = Number(m.hour, ph) + ":" + Number(m.minute, pm);
      times.push_back(minutes);
      for (bool ps : {true, false}) times.push_back(minutes + ":" + Number(m.second, ps));
    }
  }
  std::vector<std::string> out;
  for (bool pd : {true, false}) {
    for (bool pmo : {true, false}) {
      const std::string iso = std::to_string(m.year) + "-" + Number(m.month, pmo) + "-" + Number(m.day, pd);
      const std::string slashed = Number(m.month, pmo) + "/" + Number(m.day, pd) + "/" + std::to_string(m.year);
      const std::string dotted = Number(m.day, pd) + "." + Number(m.month, pmo) + "." + std::to_string(m.year);
      const std::string short_dotted =
          Number(m.day, pd) + "." + Number(m.month, pmo) + "." + Number(m.year % 100, true);
      for (const std::string& date : {iso, slashed, dotted, short_dotted}) {
        out.push_back(date);
        for (const std::string& time : times) out.push_back(date + " " + time);
      }
      for (const std::string& time : times) {
        out.push_back(iso + "T" + time);
        if (time.size() > 5) out.push_back(iso + " " + time + ".000");
      }
    }
  }
  return out;
}

// Moments and their neighbours a day, a minute and a second away, with
// fields below and above ten and at midnight.
std::vector<Moment> Moments(uint32_t seed) {
  std::mt19937 random(seed);
  auto pick = [&random](std::initializer_list<int> values) {
    return *(values.begin() + std::uniform_int_distribution<size_t>(0, values.size() - 1)(random));
  };
  std::vector<Moment> moments;
  for (int i = 0; i < 6; ++i) {
    const bool timed = i % 3 != 0;
    Moment m{pick({2005, 2024, 2031}),         pick({1, 6, 11, 12}),         pick({3, 9, 14, 28}),
             timed ? pick({0, 9, 10, 23}) : 0, timed ? pick({0, 5, 30}) : 0, timed ? pick({0, 7}) : 0};
    moments.push_back(m);
    moments.push_back({m.year, m.month, m.day + 1, m.hour, m.minute, m.second});
    if (timed) {
      moments.push_back({m.year, m.month, m.day, m.hour, m.minute == 59 ? 0 : m.minute + 1, m.second});
      moments.push_back({m.year, m.month, m.day, m.hour, m.minute, m.second + 1});
    }
  }
  return moments;
}

// The moment that the engine reads from a text; -1 for none.
int64_t ReadAsTheEngineDoes(const std::string& text) {
  CTypedValue value;
  SetDateText(value, text, CEngineReadForm{true, true});
  return value.IsEmpty() || value.GetType() != AdoType::kDate ? -1 : value.GetDateTime().GetTicks();
}

TEST(SqliteDateRelation, FindsEachChildThatTheReaderReadsAsTheParentsMomentAndNoOther) {
  for (const auto region : {PublishedSettings::Region::kGerman, PublishedSettings::Region::kEnglish}) {
    PublishedSettings settings(region);
    test::TempFolder folder;
    const std::string path = folder / "dates.db";
    std::vector<std::string> children;
    std::set<std::string> seen;
    for (const Moment& moment : Moments(region == PublishedSettings::Region::kGerman ? 17 : 29)) {
      for (const std::string& spelling : Spellings(moment)) {
        if (seen.insert(spelling).second) children.push_back(spelling);
      }
    }
    std::string sql = "create table Item(BatchDay TEXT); insert into Item values ";
    for (size_t i = 0; i < children.size(); ++i) sql += (i == 0 ? "('" : ", ('") + children[i] + "')";
    const test::ToolResult made = test::RunTool("sqlite3", {path, sql + ";"});
    ASSERT_EQ(made.exit_code, 0) << made.output;

    std::unique_ptr<CDBServer> server(CreateDBServerSQLite());
    auto* database = static_cast<CDBDatabaseSQLite*>(server->OpenDatabase(path, ""));
    ASSERT_TRUE(database->Open());
    // Every third spelling as the parent: each spelling form and field
    // width stands as a parent for some moment.
    for (size_t p = 0; p < children.size(); p += 3) {
      const std::string& parent = children[p];
      const int64_t moment = ReadAsTheEngineDoes(parent);
      if (moment < 0) continue;
      CTypedValue key;
      SetDateText(key, parent, CEngineReadForm{true, true});
      std::set<std::string> expected;
      for (const std::string& child : children) {
        if (ReadAsTheEngineDoes(child) == moment) expected.insert(child);
      }
      std::unique_ptr<CDBCursor> cursor(database->CreateCursor());
      const std::string statement =
          "select BatchDay from Item where " + database->MakeEquality("BatchDay", key, CStringEx(parent));
      ASSERT_TRUE(cursor->SetStatement(statement));
      ASSERT_TRUE(cursor->Open()) << cursor->GetError().GetText();
      std::set<std::string> found;
      for (bool row = cursor->MoveFirst(); row; row = cursor->MoveNext()) {
        CTypedValue value;
        ASSERT_TRUE(cursor->GetFieldValue(0, value));
        found.insert(value.GetText());
      }
      EXPECT_EQ(found, expected) << "parent " << parent;
    }
  }
}

}  // namespace
}  // namespace vexo
