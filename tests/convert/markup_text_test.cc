/*
 * Pins how markup text becomes values, in two layers. The free functions turn an attribute's text
 * into twips, a colour or decoded text, and they answer bad input with a value (0, or -1 from
 * ToRGB) or leave it as it stands. CTagAttributes finds names and words in one tag and hands out
 * their values as text. Fixed cases cover the single rules, and the last test compares the lookups
 * with a slow, plain search over generated tags.
 */
#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

#include "convert/tag/markup_values.h"
#include "convert/tag/tag_attributes.h"

namespace vexo {
namespace {

TEST(MarkupValues, LengthsTruncateInTheirUnit) {
  // A twip is 1/1440 inch, so 12 mm is 12 * 1440 / 25.4 = 680.3, cut to 680. The fraction is
  // dropped toward zero, which makes -170.08 into -170.
  EXPECT_EQ(ParseLength("12", LengthUnit::kMillimetre), 680);
  EXPECT_EQ(ParseLength("-3", LengthUnit::kMillimetre), -170);
  // The comma ends the number: 12.5 mm would give 708.
  EXPECT_EQ(ParseLength("12,5", LengthUnit::kMillimetre), 680);
  EXPECT_EQ(ParseLength("1", LengthUnit::kInch), 1440);
  EXPECT_EQ(ParseLength("2", LengthUnit::kPica), 480);
  // A pica is 240 twips here, so this is 2,160,000,000, past the 2,147,483,647 of 32 bits. The
  // result is 0, not the bound.
  EXPECT_EQ(ParseLength("9000000", LengthUnit::kPica), 0);
  EXPECT_EQ(ParseLength("", LengthUnit::kMillimetre), 0);
}

TEST(MarkupValues, LengthsAreHeldToTheLayoutBoundAndBeyondThirtyTwoBitsAreZero) {
  // 4,734,900 mm is just below the bound, 37,000,000 mm just inside the range of 32 bits.
  EXPECT_EQ(ParseLength("4734900", LengthUnit::kMillimetre), 268435275);
  EXPECT_EQ(ParseLength("37000000", LengthUnit::kMillimetre), kMaxLengthTwips);
  EXPECT_EQ(ParseLength("-37000000", LengthUnit::kMillimetre), -kMaxLengthTwips);
  EXPECT_EQ(ParseLength("1400000", LengthUnit::kInch), kMaxLengthTwips);
  EXPECT_EQ(ParseLength("-8947000", LengthUnit::kPica), -kMaxLengthTwips);
  // 38,000,000 mm is about 2,154,330,708 twips. Unlike 37,000,000 mm (2,097,637,795), which is
  // held to the bound, it no longer fits 32 bits and gives 0.
  EXPECT_EQ(ParseLength("38000000", LengthUnit::kMillimetre), 0);
  EXPECT_EQ(ParseLength(std::string(400, '9'), LengthUnit::kMillimetre), 0);
}

// Red is the low byte of ToRGB, so RGB(1,2,3) reads 0x030201. The start of a name is enough
// ("re"), but a trailing space or a missing component gives -1. The German name is accepted with
// its umlaut in UTF-8 or as a single Latin-1 byte.
TEST(MarkupValues, ColoursByNamePrefixRgbAndCmyk) {
  struct Case {
    const char* text;
    int32_t rgb;
  } cases[] = {
      {"re", 0x0000FF},
      {"", 0},
      {"Blau", 0x800000},
      {"fuchsia", 0x8080FF},
      {"Gr\xC3\xBCn", 0x008000},
      {"Gr\xFCn", 0x008000},
      {"RGB(1,2,3)", 0x030201},
      {"RGB(1,2)", -1},
      {"red ", -1},
      {"CMYK(0,0,0,255)", 0},
  };
  for (const Case& c : cases) EXPECT_EQ(ParseColor(c.text).ToRGB(), c.rgb) << c.text;
}

TEST(MarkupValues, EntitiesDecodeInOrderAndKeepUtf8RunsUtf8) {
  // Decoded output is not read again: "&amp;lt;" stops at "&lt;". An unknown entity stays as
  // written.
  EXPECT_EQ(DecodeTextEntities("&amp;lt; &amp; &foo;"), "&lt; & &foo;");
  // Line breaks and tabs vanish, and so does a backslash followed by the letter n.
  EXPECT_EQ(DecodeTextEntities("a\nb\\nc\td\r"), "abcd");
  EXPECT_EQ(DecodeTextEntities("&#228;"), "\xE4");
  // The same entity gives the single byte E4 when alone, but two UTF-8 bytes here, where the text
  // already holds UTF-8.
  EXPECT_EQ(DecodeTextEntities("\xC3\xB6 &#228;"), "\xC3\xB6 \xC3\xA4");
  EXPECT_EQ(DecodeValueEntities("A &amp;amp; B &lt;"), "A &amp; B <");
}

TEST(TagAttributes, NamesInsideQuotedValuesAndLongerNamesDoNotCount) {
  const CTagAttributes tag(R"(<table bgimage="header.png delete" cellcolor=red>)");
  EXPECT_FALSE(tag.HasWord("header"));
  EXPECT_FALSE(tag.HasWord("delete"));
  EXPECT_TRUE(tag.Has("cellcolor="));
  // An unquoted value runs on through the closing bracket, so callers get "red>".
  EXPECT_EQ(tag.Whole("cellcolor="), "red>");
  const CTagAttributes font(R"(<font bgcolor="red">)");
  EXPECT_FALSE(font.Has("color="));
  EXPECT_EQ(font.Whole("bgcolor="), "red");
  const CTagAttributes unquoted("<metrics name=Inch>");
  EXPECT_EQ(unquoted.Part("name="), "Inch>");
  const CTagAttributes parts(R"(<table rowcol="2,3">)");
  // Parts are split at commas and counted from 0.
  EXPECT_EQ(parts.Part("rowcol=", 1), "3");
  // Later names are found behind rejected ones, without regard to case; an "=" inside quotes is no name's end.
  const CTagAttributes later(R"(<font bgcolor=red title="a color=b" x-Size=3 ,COLOR=green Color=blue>)");
  EXPECT_TRUE(later.Has("color="));
  EXPECT_TRUE(later.Has("SIZE="));
  EXPECT_EQ(later.Whole("color="), "blue>");
  // Has accepts the name after the hyphen of "x-Size", since no letter stands there, yet Whole
  // finds no value for it. Likewise Whole passes over ",COLOR=green" and returns the later blue.
  EXPECT_EQ(later.Whole("size="), "");
  EXPECT_FALSE(later.Has("a color="));
  EXPECT_TRUE(CTagAttributes("color=red").Has("color="));
}

TEST(TagAttributes, NamesBehindManyOthersAreFoundAsTheFirstAre) {
  std::string text = "<table";
  for (int i = 0; i < 40; ++i) text += " a" + std::to_string(i) + "=\"x=" + std::to_string(i) + "\"";
  text += " valign=top>";
  const CTagAttributes tag(text);
  EXPECT_TRUE(tag.Has("a0="));
  EXPECT_EQ(tag.Whole("a39="), "x=39");
  EXPECT_EQ(tag.Part("valign="), "top>");
  EXPECT_FALSE(tag.Has("x="));
}

TEST(TagAttributes, NamesAndWordsAreFoundWhereAPlainSearchFindsThem) {
  // The reference: the tag lower-cased outside quotes, quoted contents blanked,
  // searched from every place; a name counts where no letter stands before it.
  const auto masked = [](std::string_view tag) {
    std::string out(tag);
    bool quoted = false;
    for (char& c : out) {
      if (c == '"') {
        quoted = !quoted;
      } else if (quoted) {
        c = '\x01';
      } else {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      }
    }
    return out;
  };
  const auto lowered = [](std::string_view text) {
    std::string out(text);
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
  };
  const auto has = [&](const std::string& text, std::string_view name, bool name_rule) {
    const std::string wanted = lowered(name);
    // A hit rejected for the letter before it does not end the search: behind "bgcolor=" a later "
    // color=" still counts.
    for (size_t at = text.find(wanted); at != std::string::npos; at = text.find(wanted, at + 1)) {
      if (!name_rule || at == 0 || !std::isalpha(static_cast<unsigned char>(text[at - 1]))) return true;
    }
    return false;
  };
  // Fragments, not whole attributes: a lone quote turns later pieces inside out, and "x" before
  // "a=" puts a letter in front of a name.
  const std::vector<std::string> pieces = {"<table",
                                           " addrow",
                                           " keeprow",
                                           " Header=1",
                                           " rowcol=\"-1,2\"",
                                           " valign=\"top\"",
                                           "</table>",
                                           " bgcolor=red",
                                           " COLOR=",
                                           "=",
                                           "\"",
                                           " ",
                                           "x",
                                           "a=",
                                           "Ab"};
  const std::vector<std::string> names = {"addrow", "header", "keeprow", "</table>", "rowcol=", "valign=",
                                          "color=", "COLOR=", "Header=", "a=",       "x",       "ab",
                                          "=",      "top",    "bgcolor", "l="};
  // The fixed seed makes each run build the same tags, so a failure can be repeated.
  uint64_t state = 99;
  for (int round = 0; round < 3000; ++round) {
    std::string tag;
    // Short tags are masked in place, long ones (past 96 bytes) apart.
    const int count = 1 + static_cast<int>((state = state * 6364136223846793005ULL + 1) >> 60) * 3;
    for (int i = 0; i < count; ++i) {
      state = state * 6364136223846793005ULL + 1442695040888963407ULL;
      tag += pieces[(state >> 33) % pieces.size()];
    }
    const CTagAttributes attributes(tag);
    const std::string reference = masked(tag);
    ASSERT_EQ(attributes.unquoted(), reference) << tag;
    for (const std::string& name : names) {
      ASSERT_EQ(attributes.Has(name), has(reference, name, true)) << tag << " / " << name;
      ASSERT_EQ(attributes.HasWord(name), has(reference, name, false)) << tag << " / " << name;
    }
  }
}

}  // namespace
}  // namespace vexo
