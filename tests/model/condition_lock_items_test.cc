/*
 * Loads one XML text into the five lists of CConditionLockItems and looks items up again by key.
 * The numbered Name attributes of an item become its levels, and the level names joined by dots
 * form the key that the finders compare exactly. Loading adds to what is there, so a container is
 * reused only after Clear. The last test builds such a path by hand and watches the key follow
 * each added or removed level.
 */
#include "model/ifs/condition_lock_items.h"

#include <gtest/gtest.h>

#include <string>

namespace vexo {
namespace {

// Every list filled; levels as the host writes them.
constexpr const char* kDocument =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\r\n"
    "<ConditionLockItems>\r\n"
    "<ConditionItems>\r\n"
    "<ConditionItem Name0=\"Katalog\" OpenedName0=\"Katalog offen\" Type0=\"1\" ShowSubIFS0=\"1\" "
    "ShowBehaviour0=\"5\" Name1=\"Artikel\" Type1=\"2\" ShowBehaviour1=\"3\" ShowAddCondition1=\"1\" "
    "ConditionType=\"2\" ConditionIndex=\"4\" ConditionName=\"ignored\" DontOptimizeCondition=\"1\">\r\n"
    "<HierarchyItem_Condition Expression=\"Preis &gt; 100\" ExpressionValues=\"Preis;100;&gt;\" "
    "ExpressionSymbols=\"IDENTIFIER;DECIMAL;&gt;\"/>\r\n"
    "</ConditionItem>\r\n"
    "<ConditionItem Name0=\"Katalog\" ConditionType=\"3\" ConditionIndex=\"9\" ConditionName=\"Neu\" "
    "DontOptimizeCondition=\"1\"><HierarchyItem_Condition Expression=\"x\"/></ConditionItem>\r\n"
    "<ConditionItem Name0=\"Katalog\" Name1=\"Preise\" ConditionType=\"5\" ConditionIndex=\"9\" "
    "ConditionName=\"n\"><HierarchyItem_Condition Expression=\"y\"/></ConditionItem>\r\n"
    "</ConditionItems>\r\n"
    "<LockItems>\r\n"
    "<LockItem Name0=\"Katalog\" Name1=\"Artikel\" Name3=\"Gap\" ShowBehaviour=\"5\"/>\r\n"
    "<LockItem Name0=\"Katalog\" Name1=\"Artikel\" ShowBehaviour=\"2\"/>\r\n"
    "<LockItem Name0=\"Katalog\" Name1=\"\" Name2=\"Nie\" ShowBehaviour=\"6\"/>\r\n"
    "</LockItems>\r\n"
    "<ParametersItems>\r\n"
    "<ParametersItem Name0=\"Katalog\"><Parameters Name=\"P\" TextFormOfParameters=\"ab\" ShowTextForm=\"0\" "
    "SPSQLAttached=\"1\"><ParameterConstants/></Parameters></ParametersItem>\r\n"
    "</ParametersItems>\r\n"
    "<FreeSelectionsItems>\r\n"
    "<FreeSelectionsItem Name0=\"Katalog\" Name1=\"Artikel\" Name=\"Eigene\" SQLCommand=\"SELECT 1\">"
    "<FreeSelectionData>a &amp; b</FreeSelectionData></FreeSelectionsItem>\r\n"
    "</FreeSelectionsItems>\r\n"
    "<ShowExpandedItems>\r\n"
    "<ShowExpandedItem Name0=\"Katalog\" ShowExpanded=\"0\"/>\r\n"
    "<ShowExpandedItem Name0=\"Katalog\"/>\r\n"
    "</ShowExpandedItems>\r\n"
    "</ConditionLockItems>\r\n";

// Walks through the lists in the order of the document, then checks failed lookups, a second load
// and clearing.
TEST(ConditionLockItemsTest, FindersHitByDottedKey) {
  CConditionLockItems items;
  ASSERT_TRUE(items.LoadFromString(kDocument));

  const CConditionItem* condition = items.FindConditionItem("Katalog.Artikel");
  ASSERT_NE(condition, nullptr);
  // The type decides which attributes are kept. Type 2 keeps index, expression and the optimise
  // flag but drops the name; type 3 keeps only the name, although its element carries the others
  // as well; type 5 keeps the expression alone.
  EXPECT_EQ(condition->ConditionType, 2);
  EXPECT_EQ(condition->ConditionIndex, 4);
  EXPECT_EQ(condition->GetConditionName(), "");
  // The parser has turned the entity &gt; back into a plain character, in the text and in the
  // symbol list.
  EXPECT_EQ(condition->Condition.GetText(), "Preis > 100");
  EXPECT_EQ(condition->Condition.GetSymbols(), "IDENTIFIER;DECIMAL;>");
  EXPECT_TRUE(condition->DontOptimizeCondition);
  ASSERT_EQ(condition->GetLevels().size(), 2U);
  const CConditionLockLevel& top = condition->GetLevels()[0];
  EXPECT_EQ(top.OpenedName, "Katalog offen");
  EXPECT_TRUE(top.ShowSubIFS);
  EXPECT_EQ(top.ShowBehaviour, 0);  // 5 is out of range for a level
  EXPECT_EQ(condition->GetLevels()[1].ShowBehaviour, 3);
  EXPECT_TRUE(condition->GetLevels()[1].ShowAddCondition);

  const CConditionItem* by_name = items.FindConditionItem("Katalog");
  ASSERT_NE(by_name, nullptr);
  EXPECT_EQ(by_name->GetConditionName(), "Neu");
  EXPECT_EQ(by_name->ConditionIndex, 0);
  EXPECT_EQ(by_name->Condition.GetText(), "");
  EXPECT_FALSE(by_name->DontOptimizeCondition);
  const CConditionItem* own = items.FindConditionItem("Katalog.Preise");
  ASSERT_NE(own, nullptr);
  EXPECT_EQ(own->Condition.GetText(), "y");
  // One sum covers both members: the element holds index 9 and a name of one letter, and either of
  // them kept would make it differ from 0.
  EXPECT_EQ(own->ConditionIndex + static_cast<int32_t>(own->ConditionName.size()), 0);
  EXPECT_FALSE(own->DontOptimizeCondition);

  // levels end at the first missing name; the first of two equal keys wins
  const CLockItem* lock = items.FindLockItem("Katalog.Artikel");
  ASSERT_NE(lock, nullptr);
  // A lock item accepts 5 for its own ShowBehaviour, unlike a level above.
  EXPECT_EQ(lock->ShowBehaviour, 5);
  // Name2 is missing, so reading stops after two levels and Name3 is not reached.
  EXPECT_EQ(lock->GetLevels().size(), 2U);
  const CLockItem* single = items.FindLockItem("Katalog");
  // This is the third lock item: its empty Name1 ends the path as a missing one would, which
  // leaves the key Katalog and drops Nie. Its ShowBehaviour of 6 is out of range and reads as 0.
  ASSERT_NE(single, nullptr);
  EXPECT_EQ(single->ShowBehaviour, 0);
  // Items with equal keys are all kept; only the lookup prefers the first.
  EXPECT_EQ(items.GetLockItems().size(), 3U);

  const CParametersItem* parameters = items.FindParametersItem("Katalog");
  ASSERT_NE(parameters, nullptr);
  EXPECT_EQ(parameters->Parameters.GetName(), "P");
  EXPECT_EQ(parameters->Parameters.GetTextFormOfParameters(), "ab");
  EXPECT_FALSE(parameters->Parameters.ShowTextForm);

  const CFreeSelectionsItem* selection = items.FindFreeSelectionsItem("Katalog.Artikel");
  ASSERT_NE(selection, nullptr);
  EXPECT_EQ(selection->FreeSelection.GetName(), "Eigene");
  EXPECT_EQ(selection->FreeSelection.GetSQLCommand(), "SELECT 1");
  EXPECT_EQ(selection->FreeSelection.GetFreeSelectionData(), "a & b");

  // These items are reached by position, as both carry the same key.
  ASSERT_EQ(items.GetShowExpandedItems().size(), 2U);
  EXPECT_FALSE(items.GetShowExpandedItems()[0]->ShowExpanded);
  EXPECT_FALSE(items.GetShowExpandedItems()[1]->ShowExpanded);  // absent reads as 0

  // Keys are case-sensitive, and a longer path does not fall back to an item stored for its first
  // level.
  EXPECT_EQ(items.FindLockItem("katalog.artikel"), nullptr);
  EXPECT_EQ(items.FindParametersItem("Katalog.Artikel"), nullptr);

  // a second text appends; clearing empties every list
  ASSERT_TRUE(items.LoadFromString(kDocument));
  EXPECT_EQ(items.GetLockItems().size(), 6U);
  // The same address as before: appending leaves existing items where they are, and the older of
  // two equal keys still wins.
  EXPECT_EQ(items.FindLockItem("Katalog.Artikel"), lock);
  // Comes last because the pointers found above belong to items that are now gone.
  items.Clear();
  EXPECT_EQ(items.FindLockItem("Katalog.Artikel"), nullptr);
  EXPECT_TRUE(items.GetConditionItems().empty() && items.GetShowExpandedItems().empty());
}

// Covers empty input, a foreign root, a text cut off inside a list, and plain words. A refused
// text must leave no lock items behind, not even from the part that could be read.
TEST(ConditionLockItemsTest, RefusesTextsThatAreNoConditionLockDocument) {
  for (const char* text : {"", "<Other/>", "<ConditionLockItems><LockItems>", "not xml at all"}) {
    CConditionLockItems items;
    EXPECT_FALSE(items.LoadFromString(text)) << text;
    EXPECT_TRUE(items.GetLockItems().empty());
  }
  // The root element alone is enough; the lists are optional.
  CConditionLockItems empty;
  EXPECT_TRUE(empty.LoadFromString("<ConditionLockItems/>"));
}

TEST(ConditionLockItemTest, PathKeepsItsKeyInStep) {
  CConditionLockItem path;
  EXPECT_EQ(path.GetKey(), "");
  // Removing from an empty path does nothing, so callers need not check the level count first.
  path.RemoveLastLevel();
  path.AddLevelType3("Offen", "Artikel", true, 1, false, false);
  ASSERT_EQ(path.GetLevels().size(), 1U);
  EXPECT_TRUE(path.GetLevels()[0].ShowSubIFS);
  EXPECT_TRUE(path.GetLevels()[0].ShowHierarchical);
  EXPECT_EQ(path.GetLevels()[0].Type, 3);
  path.RemoveLastLevel();

  // The second argument supplies the key; the first is the opened name and does not enter it.
  path.AddLevel("K", "Katalog", false, true, false, 2, true, false);
  path.AddLevelType2("A", "Artikel", true, 0, false, true);
  path.AddLevelType4("P", "Preise", false, 4, false, false);
  EXPECT_EQ(path.GetKey(), "Katalog.Artikel.Preise");
  EXPECT_FALSE(path.GetLevels()[2].ShowSubIFS);
  // Type 4 switches ShowHierarchical on by itself: each bool passed for this level was false.
  EXPECT_TRUE(path.GetLevels()[2].ShowHierarchical);
  EXPECT_EQ(path.GetLevels()[1].Type, 2);
  EXPECT_EQ(path.GetLevels()[2].Type, 4);
  path.RemoveLastLevel();
  EXPECT_EQ(path.GetKey(), "Katalog.Artikel");
  // Two more removals empty the path, and no dot may stay behind in the key.
  path.RemoveLastLevel();
  path.RemoveLastLevel();
  EXPECT_EQ(path.GetKey(), "");
}

}  // namespace
}  // namespace vexo
