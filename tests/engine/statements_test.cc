/*
 * Runs whole IFSs of a generated shop against a SQLite file and checks the SQL that the engine
 * reports under the keyword SQL-Abfrage, along with row counts and error messages. CheapProducts
 * builds the project that the SqlCommands tests share; the other tests set up a table name or a
 * procedure node themselves. Each case writes its project into a fresh folder, and ShopRun
 * executes it in its constructor, so the listener is complete when the checks begin. A full run
 * reports four queries: Categories first, then Products for the categories in name order, whose
 * ids are 3, 2 and 1. That is why queries[3] is the one for category 1.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/run/executor.h"
#include "foundation/xml_document.h"
#include "shop_project.h"
#include "support/outside_tool.h"
#include "support/temp_folder.h"

namespace vexo::engine {
namespace {

using test::RecordingListener;
using test::ShopProject;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

// The columns that an ER node over Product declares, shared by the stored command Cheap and the
// procedure node Proc. The types use the same codes as Parameter: in the queries below a parameter
// of type 200 arrives as a quoted text, one of type 5 as a number.
std::string ProductFields() {
  std::string fields = "<Fields>\r\n";
  for (const auto& [name, type] : std::vector<std::pair<std::string, int>>{{"Id", 3},
                                                                           {"CategoryId", 3},
                                                                           {"Sku", 200},
                                                                           {"Name", 200},
                                                                           {"Description", 200},
                                                                           {"Price", 5},
                                                                           {"Stock", 3}}) {
    fields += "<Field Name=\"" + name + "\" Type=\"" + std::to_string(type) + "\"/>\r\n";
  }
  return fields + "</Fields>\r\n";
}

// Writes one parameter with a fixed value, or with an assignment expression when infix is given;
// ExpressionElement adds nothing for an empty infix. Only the value is escaped, the name goes in
// as it is.
std::string Parameter(const std::string& name, int type, const std::string& value, const std::string& infix = "") {
  return "<ParameterConstant Name=\"" + name + "\" FieldType=\"" + std::to_string(type) + "\" Value=\"" +
         test::XmlEscaped(value) + "\">" + test::ExpressionElement("ParameterForTextForm_Assignment", infix) +
         "</ParameterConstant>\r\n";
}

// Products read the stored SQL command Cheap with three parameters.
ShopProject CheapProducts(const std::string& who, const std::string& max) {
  ShopProject shop;
  // The command sits in an XML attribute, so its < and <> are written as entities and appear as
  // plain signs in the queries that the tests compare.
  shop.extra_er_nodes =
      "<Node ObjectType=\"2\" Name=\"Cheap\" SQLCommand=\"SELECT * FROM Product WHERE CategoryId = :cat AND Name "
      "&lt;&gt; :who AND Price &lt; :max ORDER BY Name\">\r\n" +
      ProductFields() + "<NodeUI X=\"1\" Y=\"1\" CX=\"1\" CY=\"1\"/>\r\n</Node>\r\n";
  shop.products_table = "Cheap";
  // :cat takes its value from the current category, which is what makes the three Products queries
  // of a run differ. :who and :max stay the same for the whole run.
  shop.products_elements = "<Parameters Name=\"\">\r\n<ParameterConstants>\r\n" +
                           Parameter(":cat", 3, "", "Categories.Id") + Parameter(":who", 200, who) +
                           Parameter(":max", 5, max) + "</ParameterConstants>\r\n</Parameters>\r\n";
  return shop;
}

// An inserted value is not searched for parameters again: the first case puts ":max" inside :who,
// and it must stay there as text while the real :max becomes 100. The quote in O'Neil is doubled
// and the backslash is left as it is.
TEST(SqlCommands, ParametersAreSubstitutedOnceAsLiteralsOfTheEngine) {
  struct Case {
    std::string who;
    std::string max;
    std::string filter;  // the statement for category 1, after "CategoryId = 1 AND "
    std::vector<std::string> rows;
  };
  // The rows are listed for the categories 3, 2 and 1. Below 100 lie the prices 12.5 and 0.99, so
  // the counts are 0, 1 and 1; below 2000 category 1 gives both its products. The <> compares
  // literally, so 'Ham%' excludes no product, although it looks like a pattern.
  const std::vector<Case> cases = {
      {"O'Neil :max \\",
       "100",
       "Name <> 'O''Neil :max \\' AND Price < 100 ORDER BY Name",
       {"Tabelle='Cheap', Zeilen=0", "Tabelle='Cheap', Zeilen=1", "Tabelle='Cheap', Zeilen=1"}},
      // Quoted by the author already; "*" becomes "%".
      {"'Ham*'",
       "2000",
       "Name <> 'Ham%' AND Price < 2000 ORDER BY Name",
       {"Tabelle='Cheap', Zeilen=0", "Tabelle='Cheap', Zeilen=1", "Tabelle='Cheap', Zeilen=2"}},
  };
  for (const Case& c : cases) {
    test::TempFolder folder;
    test::ShopRun run(CheapProducts(c.who, c.max).WriteTo(folder.path().string()));
    ASSERT_TRUE(run.result) << c.who << ::testing::PrintToString(run.listener.AllTexts());
    const std::vector<std::string> queries = run.listener.TextsOf("SQL-Abfrage");
    // One query of Categories and one of Products for each of three categories. This must be an
    // assertion, because the next line indexes the list.
    ASSERT_EQ(queries.size(), 4U);
    EXPECT_EQ(queries[3], "SELECT * FROM Product WHERE CategoryId = 1 AND " + c.filter);
    std::vector<std::string> counts;
    for (const std::string& text : run.listener.TextsOf("Products")) {
      // Products also report empty texts; without them one row count per category is left.
      if (!text.empty()) counts.push_back(text);
    }
    EXPECT_EQ(counts, c.rows) << c.who;
  }
}

// Reads each text with the German symbols set below and compares what reaches the SQL. Blanks
// around the number and a leading plus disappear, a negative number is put in parentheses and an
// empty text becomes 0. Grouping points count only in front of full groups of three digits, so
// 1.234.567,5 passes while 1.2345 and .123 are refused.
TEST(SqlCommands, ANumberParameterIsReadInTheProjectsRegionalFormOrRefusedByName) {
  // The standard shop's prices are 1234.5, 12.5 and 0.99.
  struct Case {
    std::string max;
    std::string filter;  // empty: refused
    std::vector<std::string> rows;
  };
  // The limits lie close to the prices: 12,5 leaves out the product that costs exactly 12.5, so
  // category 1 gives no row, while 1234.6 just lets in the one at 1234.5 and gives two. 1e3 lies
  // between both prices of that category and gives one.
  const std::vector<Case> cases = {
      {"12,5", "Price < 12.5", {"Zeilen=0", "Zeilen=1", "Zeilen=0"}},
      {" 1.234,6 ", "Price < 1234.6", {"Zeilen=0", "Zeilen=1", "Zeilen=2"}},
      {"+1e3", "Price < 1e3", {"Zeilen=0", "Zeilen=1", "Zeilen=1"}},
      {"-1", "Price < (-1)", {"Zeilen=0", "Zeilen=0", "Zeilen=0"}},
      {"", "Price < 0", {"Zeilen=0", "Zeilen=0", "Zeilen=0"}},
      {"1e999", "", {}},
      {"inf", "", {}},
      {"nan", "", {}},
      {"1 OR 1=1", "", {}},
      {"12,5,1", "", {}},
      {"1.234.567,5", "Price < 1234567.5", {"Zeilen=0", "Zeilen=1", "Zeilen=2"}},
      {"8.99", "", {}},  // a decimal point typed in a German project, not 899
      {"1.2345", "", {}},
      {"12,5.0", "", {}},
      {".123", "", {}},
  };
  for (const Case& c : cases) {
    test::TempFolder folder;
    ShopProject shop = CheapProducts("x", c.max);
    shop.project_attributes = " DecimalSymbol=\",\" DigitGroupingSymbol=\".\"";
    test::ShopRun run(shop.WriteTo(folder.path().string()));
    const std::vector<std::string> queries = run.listener.TextsOf("SQL-Abfrage");
    // A refused value ends the run while the parameters of Products are filled in, after
    // Categories were read and before a query of Products is reported.
    if (c.filter.empty()) {
      EXPECT_FALSE(run.result) << c.max;
      EXPECT_THAT(run.listener.TextsOf("Feldauswertung"),
                  ::testing::Contains("Der Parameter ':max' ist eine Zahl, sein Wert '" + c.max + "' aber nicht."))
          << c.max << ::testing::PrintToString(run.listener.AllTexts());
      EXPECT_EQ(queries.size(), 1U) << c.max;  // only the categories were read
      continue;
    }
    ASSERT_TRUE(run.result) << c.max << ::testing::PrintToString(run.listener.AllTexts());
    ASSERT_EQ(queries.size(), 4U);
    EXPECT_EQ(queries[3],
              "SELECT * FROM Product WHERE CategoryId = 1 AND Name <> 'x' AND " + c.filter + " ORDER BY Name");
    std::vector<std::string> counts;
    for (const std::string& text : run.listener.TextsOf("Products")) {
      // Cuts "Tabelle='Cheap', Zeilen=1" down to "Zeilen=1". A text without that part would make
      // substr throw, as find then returns npos.
      if (!text.empty()) counts.push_back(text.substr(text.find("Zeilen=")));
    }
    EXPECT_EQ(counts, c.rows) << c.max;
  }
}

// The shop still passes :who and :max, which neither variation mentions; parameters without a
// place in the chosen command must not fail the run.
TEST(SqlCommands, TheActiveVariationOrTheOneAVariableChoosesReplacesTheCommand) {
  test::TempFolder folder;
  ShopProject shop = CheapProducts("x", "100");
  // Categories by name: Empty, Garden & Home, Tools; their @counttrue 1, 2
  // and 3 choose v1 and no variation, which keeps the active v0.
  shop.products_elements +=
      "<SQLCommandVariations ActiveSQLCommand=\"\" UseDetermineViaEntityAndVariable=\"1\" "
      "DetermineViaEntity=\"Categories\" DetermineViaVariable=\"@counttrue\">\r\n"
      "<SQLCommandVariation Name=\"v0\" SQLCommand=\"SELECT * FROM Product WHERE 0\"/>\r\n"
      "<SQLCommandVariation Name=\"v1\" SQLCommand=\"SELECT * FROM Product WHERE CategoryId = :cat\"/>\r\n"
      "</SQLCommandVariations>\r\n";
  test::ShopRun run(shop.WriteTo(folder.path().string()));
  ASSERT_TRUE(run.result) << ::testing::PrintToString(run.listener.AllTexts());
  const std::vector<std::string> queries = run.listener.TextsOf("SQL-Abfrage");
  // Leaves out the query of Categories at the front. The first of the rest belongs to Empty, whose
  // id is 3 and whose count 1 picks v1.
  EXPECT_THAT(std::vector<std::string>(queries.begin() + 1, queries.end()),
              ElementsAre("SELECT * FROM Product WHERE CategoryId = 3", "SELECT * FROM Product WHERE 0",
                          "SELECT * FROM Product WHERE 0"));
}

// The command uses Product as a table and as the qualifier of a column, and both must turn into
// the physical name. The literal 'ProductX' merely begins with the same letters and must come
// through unchanged.
TEST(SqlCommands, ATemporaryGlobalTableIsNamedByItsPhysicalName) {
  test::TempFolder folder;
  ShopProject shop = CheapProducts("x", "100");
  shop.extra_er_nodes =
      "<Node ObjectType=\"2\" Name=\"Cheap\" SQLCommand=\"SELECT * FROM Product WHERE Product.Id &gt; 0 AND "
      "'ProductX' &lt;&gt; ''\">\r\n" +
      ProductFields() + "<NodeUI X=\"1\" Y=\"1\" CX=\"1\" CY=\"1\"/>\r\n</Node>\r\n";
  // The main entity gets a global table shaped like Product, although Products go on reading the
  // command Cheap. This is what gives the name Product a physical counterpart in the command.
  shop.main_global_table = true;
  test::ShopRun run(shop.WriteTo(folder.path().string()));
  ASSERT_TRUE(run.result) << ::testing::PrintToString(run.listener.AllTexts());
  const std::vector<std::string> queries = run.listener.TextsOf("SQL-Abfrage");
  ASSERT_EQ(queries.size(), 4U);
  EXPECT_THAT(queries[1],
              ::testing::MatchesRegex("SELECT \\* FROM T[0-9]{20} WHERE T[0-9]{20}.Id > 0 AND 'ProductX' <> ''"));
}

// The evaluated text replaces the table's name in the query only if it is an identifier. A plain
// name gains double quotes, a name quoted already is not quoted twice, and one with a schema goes
// in as written. A list of tables or a name followed by a condition is refused.
TEST(RealTableName, AnExpressionNamesTheTableWhenItIsAName) {
  struct Case {
    std::string expression;
    bool result;
    std::string table;  // in the query of category 1
  };
  const std::vector<Case> cases = {
      {"'main.Product'", true, "main.Product"}, {"'Product'", true, "\"Product\""},
      {"'\"Product\"'", true, "\"Product\""},   {"'Product, Category'", false, ""},
      {"'Product WHERE 1=1 --'", false, ""},
  };
  for (const Case& c : cases) {
    test::TempFolder folder;
    ShopProject shop;
    shop.products_elements = test::ExpressionElement("ERTableRealName_Condition", c.expression);
    test::ShopRun run(shop.WriteTo(folder.path().string()));
    EXPECT_EQ(run.result, c.result) << c.expression << ::testing::PrintToString(run.listener.AllTexts());
    const std::vector<std::string> queries = run.listener.TextsOf("SQL-Abfrage");
    if (c.result) {
      ASSERT_EQ(queries.size(), 4U);
      // rfind from position 0 can match only at the very start, so this tests for a prefix.
      EXPECT_EQ(queries[3].rfind("SELECT * FROM " + c.table + " WHERE ", 0), 0U) << queries[3];
    } else {
      // Just Categories were read; the refused name never got into a query.
      EXPECT_EQ(queries.size(), 1U);
      EXPECT_THAT(run.listener.TextsOf("Reale Tabellenname"),
                  ::testing::Contains(HasSubstr("ist kein gültiger Bezeichner.")));
      // Asks the sqlite3 tool and not the engine whether the database still has its tables after
      // the refusal.
      const test::ToolResult tables = test::RunTool("sqlite3", {folder / "shop.db", ".tables"});
      EXPECT_THAT(tables.output, HasSubstr("Category"));
    }
  }
}

// The same procedure node once without and once with a declaration of p. Undeclared, the parameter
// is refused by looking at the ER model alone. Declared, the call goes on to SQLite, which has no
// stored procedures, and a database error ends the run.
TEST(StoredProcedures, AParameterThatTheTableLacksAndAnEngineWithoutProceduresFail) {
  for (const bool declared : {false, true}) {
    test::TempFolder folder;
    ShopProject shop;
    shop.extra_er_nodes =
        "<Node ObjectType=\"1\" Name=\"Proc\">\r\n" + ProductFields() +
        (declared ? "<Params>\r\n<Param Name=\"p\" Type=\"3\" DefinedSize=\"4\"/>\r\n</Params>\r\n" : "") +
        "<NodeUI X=\"1\" Y=\"1\" CX=\"1\" CY=\"1\"/>\r\n</Node>\r\n";
    shop.products_table = "Proc";
    shop.products_elements = "<Parameters Name=\"\">\r\n<ParameterConstants>\r\n" + Parameter("p", 3, "7") +
                             "</ParameterConstants>\r\n</Parameters>\r\n";
    test::ShopRun run(shop.WriteTo(folder.path().string()));
    EXPECT_FALSE(run.result);
    if (declared) {
      EXPECT_FALSE(run.listener.TextsOf("Datenbank Fehler").empty())
          << ::testing::PrintToString(run.listener.AllTexts());
    } else {
      EXPECT_THAT(run.listener.TextsOf("Feldauswertung"),
                  ElementsAre("Das eingestellte Feld 'p' aus 'Proc' ist im ER-Modell nicht vorhanden."));
    }
  }
}

// p has type 5 here, so its value must be a number as a whole: 12x is refused despite its leading
// digits, and 1e999 because it is beyond the range of a double.
TEST(StoredProcedures, ANumberParameterThatIsNoNumberIsRefusedBeforeTheCall) {
  for (const std::string value : {"inf", "nan", "1e999", "12x"}) {
    test::TempFolder folder;
    ShopProject shop;
    shop.extra_er_nodes = "<Node ObjectType=\"1\" Name=\"Proc\">\r\n" + ProductFields() +
                          "<Params>\r\n<Param Name=\"p\" Type=\"5\" DefinedSize=\"8\"/>\r\n</Params>\r\n"
                          "<NodeUI X=\"1\" Y=\"1\" CX=\"1\" CY=\"1\"/>\r\n</Node>\r\n";
    shop.products_table = "Proc";
    shop.products_elements = "<Parameters Name=\"\">\r\n<ParameterConstants>\r\n" + Parameter("p", 5, value) +
                             "</ParameterConstants>\r\n</Parameters>\r\n";
    test::ShopRun run(shop.WriteTo(folder.path().string()));
    EXPECT_FALSE(run.result) << value;
    EXPECT_THAT(run.listener.TextsOf("Feldauswertung"),
                ElementsAre("Der Parameter 'p' ist eine Zahl, sein Wert '" + value + "' aber nicht."))
        << value;
    // A call that got as far as SQLite would have left a database error, as the test before this
    // one shows. None here means that the value was refused earlier.
    EXPECT_TRUE(run.listener.TextsOf("Datenbank Fehler").empty()) << value;
  }
}

}  // namespace
}  // namespace vexo::engine
