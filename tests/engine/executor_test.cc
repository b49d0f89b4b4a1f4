/*
 * Tests the executor from outside: a ShopProject is written to a temporary folder, IfsRun opens it
 * and runs one IFS, and the checks compare the messages, result and log with what the shop's rows
 * must give. The categories have the Ids 3, 2 and 1 in the order of their names, with 0, 1 and 2
 * products, and many expected lists follow from this. Some tests look at the database or the log
 * through sqlite3 and xmllint, so that the engine does not vouch for itself. Run durations,
 * parameter texts and the message counter are tested without a project.
 */
#include "engine/run/executor.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "foundation/xml_document.h"
#include "platform/os/file_system.h"
#include "shop_project.h"
#include "support/outside_tool.h"
#include "support/temp_folder.h"

namespace vexo::engine {
namespace {

using test::RecordingListener;
using test::ShopProject;
using ::testing::ElementsAre;

// One run of an IFS of a project, with a listener and a log.
struct IfsRun {
  // The constructor does the whole run, so a test sets up its ShopProject before and finds
  // everything finished afterwards.
  explicit IfsRun(const std::string& project, const std::string& ifs = "Catalogue", const std::string& log = "",
                  const std::string& parameters = "", bool dynamic = false) {
    executor.dynamic = dynamic;
    // A process-wide setting, which stays as it is after this object is gone.
    XmlLocalCodePage = 65001;
    executor.user_name = "User";
    executor.session_id = "session";
    executor.production = true;
    executor.log().SetLogPath(log);
    opened = executor.OpenProject(project);
    // With no project open both flags stay false and the execution is never begun, so there is
    // nothing to end.
    if (!opened) return;
    // The parameters are set after the project is open and before the IFS runs.
    executor.SetParameters(parameters);
    executor.BeginExecution(&listener, nullptr, 0);
    // A log file is asked for only when a path was given.
    result = executor.RunIFS(true, !log.empty(), ifs);
    executor.EndExecution();
  }

  // Members are destroyed in reverse order, so the listener goes before the executor that was
  // given its address; the execution has been ended by then.
  CExecutor executor{60, false, true, nullptr, nullptr};
  RecordingListener listener;
  bool opened = false;
  bool result = false;
};

// A unit appears once the duration reaches it, and the smaller ones then stay even when they are
// zero: 3600 seconds show 0 minutes and 0 seconds. 3725 is 3600 + 2 * 60 + 5.
TEST(RunDuration, ShowsHoursMinutesAndSeconds) {
  EXPECT_EQ(FormatRunDuration(0), "");
  EXPECT_EQ(FormatRunDuration(5), "5 Sek.");
  EXPECT_EQ(FormatRunDuration(65), "1 Min. 5 Sek.");
  EXPECT_EQ(FormatRunDuration(3600), "1 St. 0 Min. 0 Sek.");
  EXPECT_EQ(FormatRunDuration(3725), "1 St. 2 Min. 5 Sek.");
}

// The text is cut at semicolons without a backslash before them. Blanks around a name are dropped;
// of a value the trailing blank goes but the leading one stays, so "c = 2 " gives " 2". A piece
// without an equals sign makes no parameter.
TEST(ParameterText, SplitsAtUnescapedSemicolons) {
  const ParameterMap parameters = ParseParameterText("a=1; b=x\\;y;c = 2 ;d");
  EXPECT_EQ(parameters.size(), 3U);
  EXPECT_EQ(parameters.at("a"), "1");
  EXPECT_EQ(parameters.at("b"), "x;y");
  EXPECT_EQ(parameters.at("c"), " 2");
  EXPECT_EQ(parameters.count("d"), 0U);
}

// Escaping and parsing must be each other's inverse, also for values made of backslashes,
// semicolons, line ends or nothing at all.
TEST(ParameterText, EscapedValuesReadBackExactlyAndOldTextsReadAsBefore) {
  const std::vector<std::string> values = {"x\\",         "\\",       "\\\\",        ";",   "\\;", "a;b\\c",
                                           "C:\\dir\\;x", "Pr\teise", "line\r\nend", "k=v", "",    "\\n"};
  std::string text;
  for (size_t i = 0; i < values.size(); ++i) {
    text += "p" + std::to_string(i) + "=" + std::string(EscapeParameterValue(CStringEx(values[i]))) + ";";
  }
  text += "last=2;";
  const ParameterMap parameters = ParseParameterText(CStringEx(text));
  // One more than the values, for "last": had a value swallowed its separator, two parameters
  // would have merged and the count would be short.
  ASSERT_EQ(parameters.size(), values.size() + 1) << text;
  for (size_t i = 0; i < values.size(); ++i) {
    EXPECT_EQ(parameters.at(CStringEx("p" + std::to_string(i))), values[i]) << text;
  }
  EXPECT_EQ(parameters.at("last"), "2");
  // A backslash before any other character, or at the end, stands for itself.
  const ParameterMap plain = ParseParameterText("path=C:\\data\\x;end=y\\");
  // Texts written without doubled backslashes keep their meaning, because a backslash counts as an
  // escape only before a semicolon or another backslash.
  EXPECT_EQ(plain.at("path"), "C:\\data\\x");
  EXPECT_EQ(plain.at("end"), "y\\");
  EXPECT_EQ(std::string(EscapeParameterValue("a\\b;c")), "a\\\\b\\;c");
}

// The outer query runs once and the inner one once for each category, with the parent's Id put in
// through the relation.
TEST(Executor, RunsEveryCategoryAndQueriesItsProductsThroughTheRelation) {
  test::TempFolder folder;
  ShopProject shop;
  IfsRun run(shop.WriteTo(folder.path().string()));
  ASSERT_TRUE(run.opened);
  EXPECT_TRUE(run.result) << ::testing::PrintToString(run.listener.AllTexts());
  EXPECT_THAT(run.listener.TextsOf("SQL-Abfrage"),
              ElementsAre("SELECT * FROM \"Category\" ORDER BY Name ASC",
                          "SELECT * FROM \"Product\" WHERE  (  (\"CategoryId\" = 3)  )  ORDER BY Name ASC",
                          "SELECT * FROM \"Product\" WHERE  (  (\"CategoryId\" = 2)  )  ORDER BY Name ASC",
                          "SELECT * FROM \"Product\" WHERE  (  (\"CategoryId\" = 1)  )  ORDER BY Name ASC"));
  EXPECT_THAT(run.listener.TextsOf("Products"),
              ElementsAre("Tabelle='Product', Zeilen=0", "Tabelle='Product', Zeilen=1", "Tabelle='Product', Zeilen=2"));
  EXPECT_THAT(run.listener.started, ElementsAre("Catalogue"));
  EXPECT_THAT(run.listener.ended, ElementsAre("Catalogue"));
  EXPECT_EQ(run.listener.messages.back().entry.text, "IFS 'Catalogue' wurde ohne Fehler ausgeführt.");
  // Each message group that was opened has been closed again.
  EXPECT_EQ(run.listener.depth, 0);
  const auto anvil = std::find_if(run.listener.messages.begin(), run.listener.messages.end(), [](const auto& m) {
    return m.entry.entity == "Products" && m.entry.description.find("Anvil") != std::string::npos;
  });
  // Stops the test here when no row was found, as the lines below dereference the iterator.
  ASSERT_NE(anvil, run.listener.messages.end());
  EXPECT_EQ(anvil->entry.description.rfind("Entität: Products\r\nTabelle: Product\r\nId              = 2", 0), 0U)
      << anvil->entry.description;
  EXPECT_NE(
      anvil->entry.description.find("\r\nName            = Anvil <XL>" + std::string(12, ' ') + " (VarChar) \r\n"),
      std::string::npos)
      << anvil->entry.description;
}

// A condition may be passed to the database or evaluated by the engine row by row; both ways must
// find the same rows. The cases cover a constant on the left, a field with its entity's name and
// the wildcard *.
TEST(Executor, CountsTrueRowsOfTheMainConditionWithAndWithoutPushDown) {
  struct Case {
    std::string condition;
    std::vector<std::string> true_rows;  // "Hauptbedingung (n)" keywords of Products
  };
  const std::vector<Case> cases = {
      {"Stock == 0", {"Hauptbedingung (1)"}},
      {"0 == Stock", {"Hauptbedingung (1)"}},
      {"5 < Stock", {"Hauptbedingung (1)"}},
      {"Products.Price > 12.4", {"Hauptbedingung (1)", "Hauptbedingung (2)"}},
      {"Name == 'Ham*'", {"Hauptbedingung (1)"}},
      {"Name != 'Ham*'", {"Hauptbedingung (1)", "Hauptbedingung (1)"}},
      {"Name == 'Hammer'", {"Hauptbedingung (1)"}},
  };
  // The number in the keyword counts true rows within one category, not row positions. Hammer is
  // the second of its category by name, yet it is reported as (1) with the optimisation off too.
  // "Name != 'Ham*'" gives (1) twice because its two rows lie in different categories.
  for (const Case& c : cases) {
    for (const bool dont_optimize : {false, true}) {
      test::TempFolder folder;
      ShopProject shop;
      shop.product_condition = c.condition;
      shop.dont_optimize = dont_optimize;
      IfsRun run(shop.WriteTo(folder.path().string()));
      ASSERT_TRUE(run.result) << c.condition << ::testing::PrintToString(run.listener.AllTexts());
      std::vector<std::string> product_hits;
      for (const auto& message : run.listener.messages) {
        if (message.entry.entity == "Products" && message.entry.keyword.rfind("Hauptbedingung", 0) == 0) {
          product_hits.push_back(message.entry.keyword);
        }
      }
      // Sorted, so that the comparison does not depend on the order of the categories.
      std::sort(product_hits.begin(), product_hits.end());
      EXPECT_EQ(product_hits, c.true_rows) << c.condition << ", optimisation off: " << dont_optimize;
    }
  }
}

// The failure comes before any entity is run, and still the end message is sent and the log is
// written and announced to the listener. The folder "logs" does not exist beforehand.
TEST(Executor, MissingIFSFailsWithItsTextAndWritesTheLog) {
  test::TempFolder folder;
  ShopProject shop;
  const std::string log = folder / "logs/run.xml";
  IfsRun run(shop.WriteTo(folder.path().string()), "Nothing", log);
  EXPECT_FALSE(run.result);
  EXPECT_THAT(run.listener.TextsOf("ExecuteIFSModule"),
              ElementsAre("Die Informationssicht 'Nothing' wurde im Projekt nicht gefunden."));
  EXPECT_EQ(run.listener.messages.back().entry.text, "IFS 'Nothing' wurde mit Fehler ausgeführt.");
  ASSERT_EQ(run.listener.files.size(), 1U);
  EXPECT_EQ(run.listener.files[0].full_name, log);
  EXPECT_EQ(run.listener.files[0].saved_in_format, 15);
  // With --noout xmllint just parses the log; exit code 0 means that it is well-formed.
  const test::ToolResult lint = test::RunTool("xmllint", {"--noout", log});
  EXPECT_EQ(lint.exit_code, 0) << lint.output;
}

TEST(Executor, BadSqlFailsTheRunAndIsLoggedWithTheStatement) {
  test::TempFolder folder;
  ShopProject shop;
  // This goes into the statement unchanged, and the database refuses it.
  shop.product_where = "Stock >>> 1";
  const std::string log = folder / "run.xml";
  IfsRun run(shop.WriteTo(folder.path().string()), "Catalogue", log);
  EXPECT_FALSE(run.result);
  EXPECT_FALSE(run.listener.TextsOf("Datenbank Fehler").empty());
  const test::ToolResult count =
      test::RunTool("xmllint", {"--xpath", "count(//OutEntry[@MsgKeyword='SQL-Abfrage'])", log});
  // One query for the categories and one for the products of the first category. A run that went
  // on after the error would have logged four.
  EXPECT_EQ(count.output, "2\n");
  // The path also proves the nesting: the products stand under the row of the category that was
  // being worked on.
  const test::ToolResult nested =
      test::RunTool("xmllint", {"--xpath",
                                "string(//OutEntry[@MsgKeyword='Categories']/OutEntry[@MsgKeyword='Hauptbedingung (1)']"
                                "/OutEntry[@MsgKeyword='Products']/@Entity)",
                                log});
  EXPECT_EQ(nested.output, "Products\n");
}

// Types 0 and 1 both count as errors and type 2 as a warning; type 3 adds to neither, so four
// messages give 2 and 1.
TEST(Executor, TypeZeroErrorsAreCountedInTheEndMessage) {
  CListenerForwarder forwarder;
  RecordingListener listener;
  forwarder.SetTarget(&listener);
  forwarder.OnMessage(0, COutEntry(0, 8));
  forwarder.OnMessage(0, COutEntry(1, 10));
  forwarder.OnMessage(0, COutEntry(2, 10));
  forwarder.OnMessage(0, COutEntry(3, 10));
  EXPECT_EQ(forwarder.GetErrorCount(), 2);
  EXPECT_EQ(forwarder.GetWarningCount(), 1);
}

// Both calls answer false when no project is open, so a caller may make them in any state.
TEST(Executor, EndExecutionWithoutProjectIsFalse) {
  CExecutor executor(60, false, true, nullptr, nullptr);
  EXPECT_FALSE(executor.EndExecution());
  EXPECT_FALSE(executor.RunIFS(true, true, "X"));
}

}  // namespace
}  // namespace vexo::engine

namespace vexo::engine {
namespace {

// The target is itself an expression, hence the inner quotes around the variable's name. The sum
// runs on across categories: 0.99 from the first one with a product, then 0.99 + 1234.50 =
// 1235.49, then 1235.49 + 12.50 = 1247.99. If the variable started again for each category, the
// second value would be 1234.50.
TEST(Assignments, StoreIntoTheVariableOfTheParentEntityRowByRow) {
  test::TempFolder folder;
  ShopProject shop;
  shop.assign_target = "'Categories.Total'";
  shop.assign_value = "Categories.Total + Price";
  IfsRun run(shop.WriteTo(folder.path().string()));
  ASSERT_TRUE(run.result) << ::testing::PrintToString(run.listener.AllTexts());
  EXPECT_THAT(run.listener.TextsOf("Inhalt"),
              ElementsAre("Wert='0,990000'", "Wert='1.235,490000'", "Wert='1.247,990000'"));
  EXPECT_THAT(run.listener.TextsOf("Zuweisung(1)"),
              ElementsAre("Variable/Feld='Categories.Total'", "Variable/Feld='Categories.Total'",
                          "Variable/Feld='Categories.Total'"));
}

}  // namespace
}  // namespace vexo::engine

namespace vexo::engine {
namespace {

TEST(WhereReferences, InsertTheParentValueOnceAsALiteral) {
  test::TempFolder folder;
  ShopProject shop;
  // A category name with a quote and a dot, and a product named like it: the
  // reference to the parent becomes one literal that is not read again.
  shop.sql =
      "CREATE TABLE Category(Id INTEGER PRIMARY KEY, Name TEXT);"
      "CREATE TABLE Product(Id INTEGER PRIMARY KEY, CategoryId INTEGER, Sku TEXT, Name TEXT, Description TEXT, "
      "Price REAL, Stock INTEGER);"
      "INSERT INTO Category VALUES(1,'St. John''s \\ 9.5');"
      "INSERT INTO Product VALUES(1,1,'a','St. John''s \\ 9.5','',1,1),(2,1,'b','Other','',2,2);";
  // Name without an entity remains a column of the product, while Categories.Name is replaced by
  // the current parent's value. The dot in 1.5 must not be taken for such a reference.
  shop.product_where = "Name <> Categories.Name AND Price > 1.5";
  IfsRun run(shop.WriteTo(folder.path().string()));
  ASSERT_TRUE(run.result) << ::testing::PrintToString(run.listener.AllTexts());
  // The quote inside the value is doubled and the backslash stays as it is. The 9.5 within the
  // literal is left alone, because text that was put in is not searched for references again.
  EXPECT_THAT(run.listener.TextsOf("SQL-Abfrage"),
              ElementsAre("SELECT * FROM \"Category\" ORDER BY Name ASC",
                          "SELECT * FROM \"Product\" WHERE  ( Name <> 'St. John''s \\ 9.5' AND Price > 1.5 ) AND (  "
                          "(\"CategoryId\" = 1)  )  ORDER BY Name ASC"));
  // Product 1 has the category's own name and falls out; product 2 remains.
  EXPECT_THAT(run.listener.TextsOf("Products"), ElementsAre("Tabelle='Product', Zeilen=1"));
}

// Products lies directly below the main entity, so parent and root both mean the row of Categories
// here. The condition holds for the two products of Tools.
TEST(Levels, ParentAndRootReadTheRowsOfTheLevelsBelow) {
  test::TempFolder folder;
  ShopProject shop;
  shop.product_condition = "parent.Name == 'Tools' && root.Id == CategoryId";
  IfsRun run(shop.WriteTo(folder.path().string()));
  ASSERT_TRUE(run.result) << ::testing::PrintToString(run.listener.AllTexts());
  std::vector<std::string> true_rows;
  for (const auto& message : run.listener.messages) {
    if (message.entry.entity == "Products" && message.entry.keyword.rfind("Hauptbedingung", 0) == 0) {
      true_rows.push_back(message.entry.keyword);
    }
  }
  EXPECT_THAT(true_rows, ElementsAre("Hauptbedingung (1)", "Hauptbedingung (2)"));
}

// The message comes once for each of the three product rows. The run itself still counts as
// successful, unlike one with a missing table.
TEST(Levels, UnknownEntityIsReportedOnEveryRowAndMakesTheConditionFalse) {
  test::TempFolder folder;
  ShopProject shop;
  shop.product_condition = "Nobody.Name == 1";
  IfsRun run(shop.WriteTo(folder.path().string()));
  EXPECT_TRUE(run.result);
  const std::string text = "Die Entität 'Nobody' wurde im Ausführungspfad nicht gefunden.";
  EXPECT_THAT(run.listener.TextsOf("Feldauswertung"), ElementsAre(text, text, text));
}

}  // namespace
}  // namespace vexo::engine

namespace vexo::engine {
namespace {

// The products are read from a table that is made for the run. The second pass breaks the
// statement on purpose, to show that the table is removed after an error too.
TEST(GlobalTables, ATemporaryTableIsReadUnderItsOwnNameAndGoneAfterTheRunEvenAFailedOne) {
  for (const bool fail : {false, true}) {
    test::TempFolder folder;
    ShopProject shop;
    shop.products_from_global_table = true;
    if (fail) shop.product_where = "Stock >>> 1";
    IfsRun run(shop.WriteTo(folder.path().string()));
    EXPECT_EQ(run.result, !fail) << ::testing::PrintToString(run.listener.AllTexts());
    const std::vector<std::string> queries = run.listener.TextsOf("SQL-Abfrage");
    ASSERT_GE(queries.size(), 2U);
    // The statement carries the generated name, T and 20 digits, so the global table was really
    // read and not Product itself.
    EXPECT_THAT(queries[1], ::testing::MatchesRegex("SELECT \\* FROM \"T[0-9]{20}\" WHERE .*"));
    // sqlite3 opens the database on its own and lists what is left: just the two tables of the
    // shop.
    const test::ToolResult tables = test::RunTool("sqlite3", {folder / "shop.db", ".tables"});
    EXPECT_THAT(tables.output, ::testing::MatchesRegex("Category +Product\\s*"))
        << tables.output << ::testing::PrintToString(run.listener.AllTexts());
  }
}

}  // namespace
}  // namespace vexo::engine

namespace vexo::engine {
namespace {

// With the run's MinPrice of 12 the prices 12.50 and 1234.50 pass, both in one category, which
// gives (1) and (2). With the stored value 0.99 passes as well, in another category, which adds a
// second (1).
TEST(Parameters, ADynamicRunReadsTheRunsValuesAndAStaticRunTheStoredOnes) {
  struct Case {
    bool dynamic;
    std::vector<std::string> true_rows;
  };
  for (const Case& c : {Case{true, {"Hauptbedingung (1)", "Hauptbedingung (2)"}},
                        Case{false, {"Hauptbedingung (1)", "Hauptbedingung (1)", "Hauptbedingung (2)"}}}) {
    test::TempFolder folder;
    ShopProject shop;
    shop.product_condition = "Price > Params.MinPrice";
    // The Label holds an escaped semicolon, so reading MinPrice also depends on the text being
    // split correctly.
    IfsRun run(shop.WriteTo(folder.path().string()), "Catalogue", "", "MinPrice=12;Label=x\\;y", c.dynamic);
    ASSERT_TRUE(run.result) << ::testing::PrintToString(run.listener.AllTexts());
    std::vector<std::string> true_rows;
    for (const auto& message : run.listener.messages) {
      if (message.entry.entity == "Products" && message.entry.keyword.rfind("Hauptbedingung", 0) == 0) {
        true_rows.push_back(message.entry.keyword);
      }
    }
    std::sort(true_rows.begin(), true_rows.end());
    EXPECT_EQ(true_rows, c.true_rows) << "dynamic " << c.dynamic;
  }
}

}  // namespace
}  // namespace vexo::engine

namespace vexo::engine {
namespace {

// The exit condition is evaluated for each category and is true just for Tools, the category with
// Id 1. Children on branch 3 run when it is true, those on branch 4 when it is false.
TEST(ExitCondition, ChoosesTheBranchWhoseChildrenRun) {
  struct Case {
    int branch;
    std::vector<std::string> queries;
  };
  const std::string query = "SELECT * FROM \"Product\" WHERE  (  (\"CategoryId\" = %)  )  ORDER BY Name ASC";
  // Puts the Id in the place of the % in the expected query.
  const auto for_category = [&](const char* id) {
    std::string text = query;
    text.replace(text.find('%'), 1, id);
    return text;
  };
  for (const Case& c : {Case{3, {for_category("1")}}, Case{4, {for_category("3"), for_category("2")}}}) {
    test::TempFolder folder;
    ShopProject shop;
    shop.categories_exit = "Name == 'Tools'";
    shop.products_branch = c.branch;
    IfsRun run(shop.WriteTo(folder.path().string()));
    ASSERT_TRUE(run.result) << ::testing::PrintToString(run.listener.AllTexts());
    std::vector<std::string> queries = run.listener.TextsOf("SQL-Abfrage");
    // The first query reads the categories themselves and is the same for both branches.
    queries.erase(queries.begin());
    EXPECT_EQ(queries, c.queries) << "branch " << c.branch;
    // The condition is reported for each category whichever branch the children hang on.
    EXPECT_THAT(run.listener.TextsOf("Ausgangbedingung"), ElementsAre("Wert='false'", "Wert='false'", "Wert='true'"));
  }
}

}  // namespace
}  // namespace vexo::engine

namespace vexo::engine {
namespace {

// The three product rows are all true, so Other runs three times. It starts and ends inside the
// run of Catalogue, which is therefore the last to end.
TEST(SubIFS, RunsWithinTheRunOnEveryTrueRowAndSharesTheDatabase) {
  test::TempFolder folder;
  ShopProject shop;
  shop.products_run_sub_ifs = true;
  IfsRun run(shop.WriteTo(folder.path().string()));
  ASSERT_TRUE(run.result) << ::testing::PrintToString(run.listener.AllTexts());
  EXPECT_THAT(run.listener.started, ElementsAre("Catalogue", "Other", "Other", "Other"));
  EXPECT_THAT(run.listener.ended, ElementsAre("Other", "Other", "Other", "Catalogue"));
  EXPECT_THAT(run.listener.TextsOf("SubIFS ausgeführt"),
              ElementsAre("Informationssicht 'Other' wird ausgeführt.", "Informationssicht 'Other' wird ausgeführt.",
                          "Informationssicht 'Other' wird ausgeführt."));
  for (const auto& message : run.listener.messages) {
    if (message.entry.entity == "Once") {
      // Messages from inside the called IFS carry its own name as the module, not that of the
      // caller.
      EXPECT_EQ(message.entry.module, "Other");
    }
  }
}

}  // namespace
}  // namespace vexo::engine

namespace vexo::engine {
namespace {

// The called IFS would put Products into the data pool while the calling one still has it there.
// The engine refuses at that point, so the recursion never gets going, and the single message
// shows that the run stops at the first refusal.
TEST(SubIFS, AnIFSThatCallsItselfIsRefusedAsACycle) {
  test::TempFolder folder;
  ShopProject shop;
  shop.products_run_sub_ifs = true;
  shop.sub_ifs = "Catalogue";
  IfsRun run(shop.WriteTo(folder.path().string()));
  EXPECT_FALSE(run.result);
  EXPECT_THAT(run.listener.TextsOf("Childausführung"),
              ElementsAre("Die Entität 'Products' ist bereits im DataPool. Zyklische Aufrufe sind nicht erlaubt."));
  // The open groups are closed on this error path too.
  EXPECT_EQ(run.listener.depth, 0);
}

}  // namespace
}  // namespace vexo::engine

namespace vexo::engine {
namespace {

// The error arises while the level is prepared, before a product query is sent. It is expected
// once, so the run does not go on to the other categories, and the log must hold the same text as
// the listener got.
TEST(Executor, MissingTableFailsWithItsTextAndWritesTheLog) {
  test::TempFolder folder;
  ShopProject shop;
  shop.products_table = "Nothing";
  const std::string log = folder / "run.xml";
  IfsRun run(shop.WriteTo(folder.path().string()), "Catalogue", log);
  EXPECT_FALSE(run.result);
  EXPECT_THAT(run.listener.TextsOf("Levelvorbereitung"), ElementsAre("Die Tabelle 'Nothing' wurde nicht gefunden."));
  const test::ToolResult text =
      test::RunTool("xmllint", {"--xpath", "string(//OutEntry[@MsgKeyword='Levelvorbereitung']/@MsgText)", log});
  EXPECT_EQ(text.output, "Die Tabelle 'Nothing' wurde nicht gefunden.\n");
}

}  // namespace
}  // namespace vexo::engine

namespace vexo::engine {
namespace {

// A database stone of each product row, delivered into the main entity's
// fixed global table Tmp, which is the table Product itself: it raises the
// stock of the row by ten.
ShopProject RestockingShop() {
  ShopProject shop;
  shop.main_global_table = true;
  // A fixed global table stands for an existing table of the database, so what is written into it
  // stays after the run.
  shop.global_table_temporary = false;
  const auto value = [](const char* infix) { return test::ExpressionElement("DBStoneValue_Assignment", infix); };
  // Id is marked as the key and picks the row to be changed; Stock receives the new value. Both
  // values are expressions that are evaluated on the current product row.
  shop.db_stones = {
      {"Restock", std::string("<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\r\n<DBStoneFile>\r\n"
                              "<DBStone ERModel=\"Shop\" Table=\"Product\" ProcessingType=\"2\">\r\n"
                              "<Fields>\r\n<Field FieldName=\"Id\" FieldIsKey=\"1\" VariantType=\"3\">\r\n") +
                      value("Products.Id") +
                      "</Field>\r\n<Field FieldName=\"Stock\" FieldIsKey=\"0\" VariantType=\"3\">\r\n" +
                      value("Stock + 10") + "</Field>\r\n</Fields>\r\n</DBStone>\r\n</DBStoneFile>\r\n"}};
  // The hit joins the two: its assignment gives Restock, the name under which the stone was stored
  // above, and StoneOrTemplate names the global table that receives it.
  shop.products_lists =
      "<HitNames>\r\n<HitName HitType=\"1\" OverloadProperties=\"1\" UseStoneOrTemplate=\"1\" "
      "StoneOrTemplate=\"Tmp\">\r\n" +
      test::ExpressionElement("HitName_Assignment", "Restock") + "</HitName>\r\n</HitNames>\r\n";
  return shop;
}

// The first run raises the stocks 3, 0 and 7 to 13, 10 and 17. The second meets a locked database
// and must leave exactly these numbers, not 23, 20 and 27.
TEST(GlobalTables, ADatabaseStoneUpdatesATableThroughAGlobalTable) {
  test::TempFolder folder;
  ShopProject shop = RestockingShop();
  const std::string project = shop.WriteTo(folder.path().string());
  // The stone names its global table by the hit's target.
  {
    // The inner scope destroys the executor before sqlite3 opens the same database.
    IfsRun run(project);
    EXPECT_TRUE(run.result) << ::testing::PrintToString(run.listener.AllTexts());
  }
  EXPECT_EQ(test::RunTool("sqlite3", {folder / "shop.db", "select Id, Stock from Product order by Id"}).output,
            "1|13\n2|10\n3|17\n");

  // Another process holds the write lock: the rows are read, the writes
  // fail, and the run is false. The holder says on a named pipe when it has
  // the lock; the pipe's text ends when it goes back to its output.
  const std::string ready = folder / "ready";
  ASSERT_EQ(::mkfifo(ready.c_str(), 0600), 0);
  // Opened for writing, so what is printed to the holder becomes its input, while its process and
  // its lock last until it is told to quit.
  FILE* holder = ::popen(("sqlite3 '" + (folder / "shop.db") + "'").c_str(), "w");
  ASSERT_NE(holder, nullptr);
  // BEGIN IMMEDIATE takes the write lock at once but still lets others read. The update sets each
  // name to itself and changes no data.
  std::fputs(
      ("BEGIN IMMEDIATE; update Product set Name = Name;\n.output '" + ready + "'\nselect 'ready';\n.output stdout\n")
          .c_str(),
      holder);
  // Without the flush the commands could stay in this process's buffer, and the read of the pipe
  // below would wait for a writer that never comes.
  std::fflush(holder);
  // Reading the pipe blocks until the holder has opened it, written and closed it again; by then
  // the lock is held, so the run below cannot get in first.
  ASSERT_EQ(test::ReadFile(ready), "ready\n");
  {
    IfsRun run(project);
    EXPECT_FALSE(run.result);
  }
  // The lock is given up before the last check, and pclose waits until the holder has ended.
  std::fputs("ROLLBACK;\n.quit\n", holder);
  EXPECT_EQ(::pclose(holder), 0);
  EXPECT_EQ(test::RunTool("sqlite3", {folder / "shop.db", "select Id, Stock from Product order by Id"}).output,
            "1|13\n2|10\n3|17\n");
}

}  // namespace
}  // namespace vexo::engine
