/*
 * Runs small shop projects through the engine and checks the messages that come back, in one test
 * also the XML log on disk. The path is the same throughout: members of ShopProject are set,
 * WriteTo turns them into project files and an SQLite database, the ShopRun constructor opens and
 * executes the project, and the recording listener is then queried. Folders and projects are not
 * shared between runs. Expected values follow from the three categories and three products of the
 * standard data.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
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

size_t CountOf(const std::vector<std::string>& texts, const std::string& text) {
  return static_cast<size_t>(std::count(texts.begin(), texts.end(), text));
}

// Columns count from 0 (Id, CategoryId, Sku, Name, ...), so FieldValue[3] is the product name and
// FieldName[2] is Sku. Categories are sorted by Name: Empty, Garden & Home, Tools. Empty has no
// products, so the Gießkanne is the first row reached.
TEST(FieldVariables, FieldValueFieldNameAndFieldCountReadTheCurrentRow) {
  struct Case {
    std::string value;
    std::string first;  // the content of the first product row (Gießkanne)
  };
  const std::vector<Case> cases = {
      {"FieldValue[3]", "Wert='Gießkanne'"},
      {"FieldValue['Name']", "Wert='Gießkanne'"},
      {"FieldName[2]", "Wert='Sku'"},
      {"FieldCount", "Wert='7'"},
  };
  // A fresh folder per case, because creating the tables a second time in the same shop.db would
  // fail.
  for (const Case& c : cases) {
    test::TempFolder folder;
    ShopProject shop;
    shop.assign_target = "'Categories.Total'";
    shop.assign_value = c.value;
    test::ShopRun run(shop.WriteTo(folder.path().string()));
    ASSERT_TRUE(run.result) << c.value << ::testing::PrintToString(run.listener.AllTexts());
    const std::vector<std::string> contents = run.listener.TextsOf("Inhalt");
    ASSERT_EQ(contents.size(), 3U) << c.value;
    EXPECT_EQ(contents[0], c.first) << c.value;
  }
}

TEST(ConditionPath, CountsTheRowsAndProcessesTheEntityOnceWhenOneHeld) {
  test::TempFolder folder;
  ShopProject shop;
  shop.product_condition = "Stock > 0";
  shop.products_attributes = "ReadMethod=\"1\"";
  test::ShopRun run(shop.WriteTo(folder.path().string()));
  ASSERT_TRUE(run.result) << ::testing::PrintToString(run.listener.AllTexts());
  // Tools and Garden & Home have a product in stock; Empty has none.
  EXPECT_THAT(run.listener.TextsOf("Hauptbedingung"),
              ElementsAre("Wert=True, Lesemethode=Bedingungspfad", "Wert=True, Lesemethode=Bedingungspfad"));
  // TrueRows matches keywords that begin with "Hauptbedingung (", so the two plain entries above
  // do not count; an empty result means no message of the longer form was recorded for Products.
  EXPECT_TRUE(test::TrueRows(run.listener, "Products").empty());
}

TEST(ProjectConstants, GlobalNamesAConstantThatMayNameAnother) {
  test::TempFolder folder;
  ShopProject shop;
  // The constants sit in the production section because ShopRun sets production to true. Limit
  // resolves through Base to 2 * 6 = 12, which leaves out the Gießkanne at 0.99.
  shop.project_constants = "<ProjectConstants>\r\n<ProjectConstantsTest/>\r\n<ProjectConstantsProduction>\r\n" +
                           std::string("<ProjectConstant Name=\"Base\">") +
                           test::ExpressionElement("ProjConstant_Assignment", "2") +
                           "</ProjectConstant>\r\n<ProjectConstant Name=\"Limit\">" +
                           test::ExpressionElement("ProjConstant_Assignment", "global.Base * 6") +
                           "</ProjectConstant>\r\n</ProjectConstantsProduction>\r\n</ProjectConstants>\r\n";
  shop.product_condition = "Price > global.Limit";
  test::ShopRun run(shop.WriteTo(folder.path().string()));
  ASSERT_TRUE(run.result) << ::testing::PrintToString(run.listener.AllTexts());
  EXPECT_EQ(test::TrueRows(run.listener, "Products").size(), 2U);  // Hammer 12.5 and Anvil 1234.5 over 12
}

TEST(Executor, AMissingERModelOrDatabaseDefinitionFailsWithItsTextAndWritesTheLog) {
  struct Case {
    std::string er_model;
    std::string reference;
    std::string text;
  };
  const std::vector<Case> cases = {
      {"Nothing", "ShopDB",
       "Das in der Informationssicht 'Catalogue' eingestellte ER-Modell 'Nothing' wurde im Projekt nicht gefunden."},
      {"Shop", "Nowhere", "Für eingegebenem Datenbankverweis 'Nowhere' im ER-Modell existiert keine Datenbank."},
  };
  for (const Case& c : cases) {
    test::TempFolder folder;
    ShopProject shop;
    shop.er_model_name = c.er_model;
    shop.db_reference = c.reference;
    const std::string log = folder / "run.xml";
    test::ShopRun::Options options;
    options.log = log;
    test::ShopRun run(shop.WriteTo(folder.path().string()), options);
    EXPECT_FALSE(run.result);
    EXPECT_EQ(CountOf(run.listener.TextsOf("Vorverarbeitung"), c.text), 1U)
        << ::testing::PrintToString(run.listener.AllTexts());
    // XPath string() uses the first matching node, so the error must be the first Vorverarbeitung
    // entry in the log. xmllint ends its output with a newline, hence the one added to the
    // expected text.
    const test::ToolResult text =
        test::RunTool("xmllint", {"--xpath", "string(//OutEntry[@MsgKeyword='Vorverarbeitung']/@MsgText)", log});
    EXPECT_EQ(text.output, c.text + "\n");
  }
}

TEST(Assignments, TheLogDescribesTheExpressionAndEveryNameItRead) {
  test::TempFolder folder;
  ShopProject shop;
  shop.assign_target = "'Categories.Total'";
  shop.assign_value = "Categories.Total + Price";
  test::ShopRun run(shop.WriteTo(folder.path().string()));
  ASSERT_TRUE(run.result) << ::testing::PrintToString(run.listener.AllTexts());
  const std::vector<std::string> descriptions = run.listener.DescriptionsOf("Inhalt");
  ASSERT_EQ(descriptions.size(), 3U);
  // Garden & Home is the first category with a product, so Total is still 0 when the Gießkanne's
  // price of 0.99 is added to it.
  EXPECT_EQ(descriptions[0],
            "Expression: 'Categories.Total + Price'\r\nCategories.Total = '0,000000' (Double)\r\n.Price = '0,990000' "
            "(Double)\r\n");
}

}  // namespace
}  // namespace vexo::engine
