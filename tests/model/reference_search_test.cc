/*
 * Checks the text search behind reference hits and the replacement that follows it. The finders
 * return offsets of whole-word matches in an expression and in its values text. The replacers take
 * those offsets back with one selection flag per pair, and verify them before changing anything.
 * The last tests cover the stored list of ranges, which has to move along when a name changes
 * length.
 */
#include "model/reference_search.h"

#include <gtest/gtest.h>

#include <vector>

namespace vexo {
namespace {

using Offsets = std::vector<int32_t>;

TEST(ReferenceSearchTest, FindsWholeWordsOnlyInTextAndValues) {
  Offsets text;
  Offsets values;
  // The underscore counts as part of a word, so Name_1 is passed over like MyName, while the
  // bracket before offset 20 ends a word.
  EXPECT_TRUE(FindNameOccurrences("Name", "Name;MyName;Name_1;(Name)", "Name", text, values));
  EXPECT_EQ(text, (Offsets{0, 20}));
  EXPECT_EQ(values, (Offsets{0}));
  EXPECT_TRUE(FindNameOccurrences("Order", "x+Order", "v", text, values));
  EXPECT_EQ(text, (Offsets{2}));
  EXPECT_TRUE(values.empty());
  // The values text does match here, but the result depends on the expression, where no whole word
  // with the same case exists.
  EXPECT_FALSE(FindNameOccurrences("Order", "OrderLine+My_Order+order", "Order", text, values));
  EXPECT_TRUE(text.empty());
  for (const auto& [name, expression, values_text] :
       std::vector<std::tuple<const char*, const char*, const char*>>{{"", "a", "a"}, {"a", "", "a"}, {"a", "a", ""}}) {
    // Old contents show that the offset lists are emptied even when the search is refused at once.
    text = {9};
    values = {9};
    EXPECT_FALSE(FindNameOccurrences(name, expression, values_text, text, values));
    EXPECT_TRUE(text.empty() && values.empty());
  }
}

TEST(ReferenceSearchTest, QualifiersCountAlsoAtTheStart) {
  // The offset is that of the name's first character; the qualifier is the word before the dot
  // directly in front of it.
  EXPECT_EQ(GetQualifierBeforeDot("Orders.Amount", 7), "Orders");
  EXPECT_EQ(GetQualifierBeforeDot("a.Amount", 2), "a");
  EXPECT_EQ(GetQualifierBeforeDot("x+.Amount", 3), "");
  EXPECT_EQ(GetQualifierBeforeDot("Amount", 0), "");
  Offsets text;
  Offsets values;
  EXPECT_FALSE(FindNameInTokenLists("b", "Amount", "a.Amount", "a.Amount", text, values));
  // Unqualified names count along with those qualified by "a": offsets 2 and 9 match, while
  // b.Amount at 18 does not.
  EXPECT_TRUE(FindNameInTokenLists("a", "Amount", "a.Amount+Amount+b.Amount", "Amount", text, values));
  EXPECT_EQ(text, (Offsets{2, 9}));
  EXPECT_EQ(values, (Offsets{0}));
  EXPECT_TRUE(FindNameInTokenLists("Supplier", "Total", "Customer.Total*Total", "Total", text, values));
  EXPECT_EQ(text, (Offsets{15}));
  // Without a registry every whole field occurrence counts.
  EXPECT_TRUE(FindNameReferences("IFS", "Shop", "Article", "Price", "A.Price*2", "Price", text, values));
  EXPECT_EQ(text, (Offsets{2}));
}

TEST(ReferenceSearchTest, ReplacesSelectedOccurrencesLastFirst) {
  CStringEx text = "ab + ab + ab";
  CStringEx values = "ab;ab;ab";
  // Working from the back keeps the earlier offsets valid: replacing at 0 first would push the
  // third name from 10 to 11.
  EXPECT_TRUE(ReplaceNameInExpression("ab", "xyz", text, values, {0, 5, 10}, {0, 3, 6}, {true, false, true}));
  EXPECT_EQ(text, "xyz + ab + xyz");
  EXPECT_EQ(values, "xyz;ab;xyz");

  // Unequal counts, empty parts, or a name that no longer stands at a
  // selected offset: nothing changes.
  struct Refused {
    CStringEx text;
    CStringEx values;
    Offsets text_offsets;
    Offsets value_offsets;
    std::vector<bool> selected;
  };
  for (Refused c : std::vector<Refused>{{"ab+ab", "ab", {0, 3}, {0}, {true, true}},
                                        {"", "ab", {0}, {0}, {true}},
                                        {"ab", "", {0}, {0}, {true}},
                                        {"xyz+ab", "ab;ab", {0, 4}, {0, 3}, {true, true}},
                                        {"ab", "ab", {0}, {7}, {true}},
                                        {"ab", "ab", {-1}, {0}, {true}}}) {
    // The copy reveals partial changes. In the fourth row the name does stand at offset 4, so
    // replacing before all offsets are verified would leave "xyz+xyz".
    const Refused before = c;
    EXPECT_FALSE(ReplaceNameInExpression("ab", "xyz", c.text, c.values, c.text_offsets, c.value_offsets, c.selected));
    EXPECT_EQ(c.text, before.text);
    EXPECT_EQ(c.values, before.values);
  }
  // A hit applied twice changes the expression once.
  text = "ab*2";
  values = "ab";
  EXPECT_TRUE(ReplaceNameInExpression("ab", "a", text, values, {0}, {0}, {true}));
  // The text is now "a*2", so the two characters at offset 0 are "a*" and no longer the old name.
  EXPECT_FALSE(ReplaceNameInExpression("ab", "a", text, values, {0}, {0}, {true}));
  EXPECT_EQ(text, "a*2");
  // A delete leaves the operators standing.
  text = "x+ab";
  values = "x;ab";
  EXPECT_TRUE(ReplaceNameInExpression("ab", "", text, values, {2}, {2}, {true}));
  EXPECT_EQ(text, "x+");
  EXPECT_EQ(values, "x;");
}

TEST(ReferenceSearchTest, RewritesOffsetRanges) {
  // The name grows by 2 at position 11. The range 1,2 ends before it and stays, 10,4 contains it
  // and becomes 10,6, and 20,3 lies behind it and moves to 22,3.
  EXPECT_EQ(COffsetListRewriter().Rewrite("1,2 10,4;20,3", "ab", "abcd", 11), "1,2 10,6;22,3");
  // Entries that start at 0 or are not numeric pass through unchanged, and a lone start gets the
  // length 0.
  EXPECT_EQ(COffsetListRewriter().Rewrite("0,5 x,3;;7", "ab", "abcd", 1), "0,5 x,3;;9,0");
  EXPECT_EQ(COffsetListRewriter().Rewrite(";1,2", "ab", "a", 5), "1,2");
  EXPECT_EQ(COffsetListRewriter().Rewrite("", "ab", "a", 5), "");
}

TEST(ReferenceSearchTest, OffsetsTextCountsCharacters) {
  // "Größe+Preis": Preis starts at byte 8 and at character 6.
  CStringEx text =
      "Gr\xC3\xB6\xC3\x9F"
      "e+Preis";
  CStringEx values = "Preis";
  CStringEx offsets = "1,5 7,5";
  // The search offset 8 counts bytes from zero, but the stored ranges count characters from one,
  // so Preis is found under 7,5.
  EXPECT_TRUE(ReplaceNameAtOffsets("Preis", "Betrag", text, values, offsets, {8}, {0}, {true}));
  EXPECT_EQ(text,
            "Gr\xC3\xB6\xC3\x9F"
            "e+Betrag");
  EXPECT_EQ(offsets, "1,5 7,6");
  // An umlaut in the new name adds one character, not two.
  offsets = "7,6 1,5";
  values = "Betrag";
  // Both names take 6 bytes, so a byte count would leave 7,6. In characters the name shrinks from
  // 6 to 5. The ranges also need not be sorted.
  EXPECT_TRUE(ReplaceNameAtOffsets("Betrag", "M\xC3\xBCnze", text, values, offsets, {8}, {0}, {true}));
  EXPECT_EQ(offsets, "7,5 1,5");
}

}  // namespace
}  // namespace vexo
