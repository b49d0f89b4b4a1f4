/*
 * Runs the shop project with conditions and locks laid over those it was saved with, and judges
 * the outcome by the messages of the run. A document of condition items and lock items is handed
 * over through the run's options, and each item finds its target by a path of names and types. The
 * products' condition variations are part of the project itself, so an item may choose one of them
 * or bring its own expression. TrueProducts reduces a run to the product names that passed, while
 * the lock test counts messages and SQL queries instead.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/run/executor.h"
#include "foundation/xml_document.h"
#include "shop_project.h"
#include "support/temp_folder.h"

namespace vexo::engine {
namespace {

using test::RecordingListener;
using test::ShopProject;
using ::testing::ElementsAre;

// The names of the products whose main condition held, sorted.
std::vector<std::string> TrueProducts(const RecordingListener& listener) {
  std::vector<std::string> names;
  for (const auto& message : listener.messages) {
    // Other entities and other kinds of message are recorded in the same list, so both the entity
    // and the start of the keyword must fit.
    if (message.entry.entity != "Products" || message.entry.keyword.rfind("Hauptbedingung (", 0) != 0) continue;
    const std::string& row = message.entry.description;
    const size_t at = row.find("\r\nName            = ");
    if (at == std::string::npos) continue;
    // 20 is the length of the text searched for: the line end, the name padded to 15 columns and "
    // = ".
    const size_t start = at + 20;
    // The name ends at the first blank or line end, so the expected product names must be single
    // words.
    names.push_back(row.substr(start, row.find_first_of(" \r", start) - start));
  }
  // Sorting makes the result independent of the order of the rows. Duplicates stay, so a product
  // that passed twice would fail the comparison.
  std::sort(names.begin(), names.end());
  return names;
}

test::ShopRun::Options Overriding(const std::string& document) {
  test::ShopRun::Options options;
  options.overridden_conditions = document;
  return options;
}

// Both lists are written even when empty, so a test can fill one and leave the other without
// items.
std::string Document(const std::string& condition_items, const std::string& lock_items) {
  return "<ConditionLockItems><ConditionItems>" + condition_items + "</ConditionItems><LockItems>" + lock_items +
         "</LockItems></ConditionLockItems>";
}

// Level 0 of the path names the IFS, level 1 the entity in it. A path that stops at level 0 means
// the IFS as a whole.
const char* const kProductsPath = "Name0=\"Catalogue\" Type0=\"1\" Name1=\"Products\" Type1=\"2\"";

std::string Variations(const std::string& attributes) {
  std::string text = "<ConditionVariations ActiveCondition=\"\" " + attributes + ">\r\n";
  int i = 0;
  // Each condition selects a different set of products, so the result shows which variation was
  // used: v1 leaves Anvil, v2 leaves Gießkanne. Names and indexes both count from 0.
  for (const char* condition : {"Price > 100000", "Stock == 0", "Price < 1"}) {
    text += "<ConditionVariation Name=\"v" + std::to_string(i++) + "\">\r\n" +
            test::ExpressionElement("OneConditionVariation_Condition", condition) + "</ConditionVariation>\r\n";
  }
  return text + "</ConditionVariations>\r\n";
}

TEST(OverriddenConditions, AConditionItemOfTheEntitysPathReplacesItsMainCondition) {
  struct Case {
    std::string item;
    std::vector<std::string> products;
  };
  // The first case has no item and shows that variations alone change nothing. After it,
  // ConditionType 5 brings its own expression, 3 picks a variation by name and 1 by index: index 1
  // is v1, "Stock == 0", which leaves Anvil.
  const std::vector<Case> cases = {
      {"", {"Anvil", "Gießkanne", "Hammer"}},
      {std::string("<ConditionItem ") + kProductsPath + " ConditionType=\"5\" DontOptimizeCondition=\"0\">" +
           test::ExpressionElement("HierarchyItem_Condition", "Stock == 0") + "</ConditionItem>",
       {"Anvil"}},
      {std::string("<ConditionItem ") + kProductsPath + " ConditionType=\"3\" ConditionName=\"v2\"/>", {"Gießkanne"}},
      {std::string("<ConditionItem ") + kProductsPath + " ConditionType=\"1\" ConditionIndex=\"1\"/>", {"Anvil"}},
      // A variation that does not exist keeps the main condition.
      {std::string("<ConditionItem ") + kProductsPath + " ConditionType=\"1\" ConditionIndex=\"7\"/>",
       {"Anvil", "Gießkanne", "Hammer"}},
      // Another path does not apply.
      {"<ConditionItem Name0=\"Other\" Type0=\"1\" Name1=\"Products\" Type1=\"2\" ConditionType=\"5\">" +
           test::ExpressionElement("HierarchyItem_Condition", "Stock == 0") + "</ConditionItem>",
       {"Anvil", "Gießkanne", "Hammer"}},
  };
  for (const Case& c : cases) {
    test::TempFolder folder;
    ShopProject shop;
    shop.products_attributes = "OpenedEntity=\"1\"";
    shop.products_elements = Variations("");
    test::ShopRun run(shop.WriteTo(folder.path().string()), Overriding(Document(c.item, "")));
    ASSERT_TRUE(run.result) << c.item << ::testing::PrintToString(run.listener.AllTexts());
    EXPECT_EQ(TrueProducts(run.listener), c.products) << c.item;
  }
}

TEST(OverriddenConditions, AVariableOfAnotherEntityChoosesTheVariation) {
  test::TempFolder folder;
  ShopProject shop;
  // Categories by name: Empty, Garden & Home, Tools; their @counttrue 1, 2
  // and 3 choose "Stock == 0", "Price < 1" and no variation.
  shop.product_condition = "Price > 100000";
  shop.products_elements = Variations(
      "UseDetermineViaEntityAndVariable=\"1\" DetermineViaEntity=\"Categories\" DetermineViaVariable=\"@counttrue\"");
  // No document is passed here; the choice comes from the attributes in the project.
  test::ShopRun run(shop.WriteTo(folder.path().string()));
  ASSERT_TRUE(run.result) << ::testing::PrintToString(run.listener.AllTexts());
  // Gießkanne passes under the second category, where index 2 means "Price < 1". Under the third,
  // index 3 is past the end, so the main condition applies and lets nothing through. A choice
  // stuck at index 1 would give Anvil instead.
  EXPECT_THAT(TrueProducts(run.listener), ElementsAre("Gießkanne"));
}

TEST(OverriddenConditions, LockItemsSwitchAnEntityOrTheWholeIFSOff) {
  {
    test::TempFolder folder;
    ShopProject shop;
    shop.products_attributes = "OpenedEntity=\"1\" ShowBehaviour=\"1\"";
    test::ShopRun run(shop.WriteTo(folder.path().string()),
                      Overriding(Document("", std::string("<LockItem ") + kProductsPath + " ShowBehaviour=\"2\"/>")));
    // Switching an entity off is no failure: the run still succeeds.
    ASSERT_TRUE(run.result);
    const std::vector<std::string> texts = run.listener.TextsOf("Products");
    // The message comes once for each of the three categories, as Products is reached anew under
    // each of them.
    EXPECT_EQ(std::count(texts.begin(), texts.end(), "Die Entität ist von Ausführung ausgeschaltet!"), 3);
    // The one query left shows that the locked entity did not read its rows.
    EXPECT_EQ(run.listener.TextsOf("SQL-Abfrage").size(), 1U);
  }
  // The unlocked run is the control: it must send queries and leave no message under the name of
  // the IFS, so the difference in the second run is due to the lock.
  for (const bool locked : {false, true}) {
    test::TempFolder folder;
    ShopProject shop;
    shop.ifs_main_attributes = "ShowBehaviour=\"1\"";
    test::ShopRun run(
        shop.WriteTo(folder.path().string()),
        Overriding(Document("", locked ? "<LockItem Name0=\"Catalogue\" Type0=\"1\" ShowBehaviour=\"4\"/>" : "")));
    ASSERT_TRUE(run.result);
    EXPECT_EQ(run.listener.TextsOf("Catalogue").size(), locked ? 1U : 0U);
    EXPECT_EQ(run.listener.TextsOf("SQL-Abfrage").empty(), locked);
  }
}

}  // namespace
}  // namespace vexo::engine
