#include "platform/os/code_page.h"

#include <gtest/gtest.h>

#include <vector>

namespace vexo {
namespace {

TEST(CodePage, WesternKeepsEveryByteThroughARoundTrip) {
  std::string all;
  for (int byte = 0; byte < 256; ++byte) all.push_back(static_cast<char>(byte));
  const std::u16string wide = MultiByteToWide(all, CodePage::kWestern);
  ASSERT_EQ(wide.size(), 256u);
  EXPECT_EQ(wide[0x80], u'\u20AC');
  EXPECT_EQ(wide[0x81], u'\u0081');  // unassigned bytes map to themselves
  EXPECT_EQ(wide[0x9F], u'\u0178');
  EXPECT_EQ(wide[0xFC], u'\u00FC');
  EXPECT_EQ(WideToMultiByte(wide, CodePage::kWestern), all);
  EXPECT_EQ(WideToMultiByte(wide, CodePage::kAnsi), all);
}

TEST(CodePage, CharactersOutsideTheTargetBecomeQuestionMarks) {
  EXPECT_EQ(WideToMultiByte(u"a\u4E2Db", CodePage::kWestern), "a?b");
  EXPECT_EQ(WideToMultiByte(u"a\U0001F600b", CodePage::kWestern), "a?b");
  EXPECT_EQ(WideToMultiByte(u"\u00E4\u0101", 28591), "\xE4?");
}

TEST(CodePage, Utf8DecodesAndEncodesAllPlanes) {
  const std::string text = "a\xC3\xA4\xE2\x82\xAC\xF0\x9F\x98\x80";
  const std::u16string wide = MultiByteToWide(text, CodePage::kUtf8);
  EXPECT_EQ(wide, u"a\u00E4\u20AC\U0001F600");
  EXPECT_EQ(WideToMultiByte(wide, CodePage::kUtf8), text);
}

TEST(CodePage, BrokenInputNeverReadsPastItsEnd) {
  struct Case {
    std::string utf8;
    std::u16string wide;
  };
  const Case cases[] = {
      {"\xC3", u"\uFFFD"},                      // truncated sequence
      {"\xE2\x82", u"\uFFFD\uFFFD"},            // truncated three-byte sequence
      {"\xC0\x80", u"\uFFFD\uFFFD"},            // overlong
      {"\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},  // encoded surrogate
      {"\xFF"
       "a",
       u"\uFFFDa"},
  };
  for (const Case& c : cases) EXPECT_EQ(MultiByteToWide(c.utf8, CodePage::kUtf8), c.wide);
  // A high surrogate as the last unit.
  const std::u16string lone = {u'a', char16_t{0xD800}};
  EXPECT_EQ(WideToMultiByte(lone, CodePage::kUtf8), "a\xEF\xBF\xBD");
}

TEST(CodePage, Utf16InBothByteOrders) {
  const std::u16string wide = u"\u00E4z";
  EXPECT_EQ(WideToMultiByte(wide, CodePage::kUtf16Le), std::string("\xE4\x00z\x00", 4));
  EXPECT_EQ(WideToMultiByte(wide, CodePage::kUtf16Be), std::string("\x00\xE4\x00z", 4));
  EXPECT_EQ(MultiByteToWide(std::string("\x00\xE4\x00z", 4), CodePage::kUtf16Be), wide);
}

TEST(CodePage, OtherPagesGoThroughTheSystemConverter) {
  EXPECT_EQ(MultiByteToWide("\xE4", 1250), u"\u00E4");
  EXPECT_EQ(MultiByteToWide("\xC0", 1251), u"\u0410");
  EXPECT_EQ(WideToMultiByte(u"\u0410", 1251), "\xC0");
  EXPECT_TRUE(MultiByteToWide("x", 987654).empty());
}

// Every code page that the markup's character sets name, and those that the
// converter names itself, keep the last character of a text whatever kind it
// is: a letter of the page, one that a decoder may hold back for a combining
// mark, a mark, a digit or a blank.
TEST(CodePage, EveryPageKeepsTheLastCharacterOfEveryText) {
  struct Page {
    uint32_t code_page;
    std::u16string letters;  // characters of the page, the last ones of the texts
  };
  const Page pages[] = {
      {1252, u"\u00FC\u00DF\u20AC"},
      {1250, u"\u0159\u0161\u0142"},
      {1251, u"\u0436\u0410\u044F"},
      {1253, u"\u03A9\u03B1\u03CE"},
      {1254, u"\u011F\u015F\u0131"},
      {1255, u"\u05E9\u05DC\u05D5\u05DD"},
      {1256, u"\u0645\u0631\u062D\u0628\u0627"},
      {1257, u"\u0101\u0173\u017E"},
      {1258, u"\u01B0\u0111\u0103"},
      {874, u"\u0E2A\u0E27\u0E31"},
      {932, u"\u65E5\u672C\u8A9E\u30C6\u30AD\u30B9\u30C8"},
      {936, u"\u4E2D\u6587\u5B57"},
      {949, u"\uD55C\uAD6D\uC5B4"},
      {950, u"\u4E2D\u6587\u5B57"},
      {20127, u"az"},
      {28591, u"\u00E4\u00FF"},
      {28605, u"\u20AC\u0161"},
      {65001, u"\u00FC\U0001F600"},
      {1200, u"\u00FC\u4E2D"},
      {1201, u"\u00FC\u4E2D"},
  };
  for (const Page& page : pages) {
    std::vector<std::u16string> endings = {u"x", u"7", u" ", u"."};
    for (size_t i = 0; i < page.letters.size(); ++i) {
      const bool pair = page.letters[i] >= 0xD800 && page.letters[i] <= 0xDBFF;
      endings.push_back(page.letters.substr(i, pair ? 2 : 1));
      if (pair) ++i;
    }
    endings.push_back(page.letters);
    for (const std::u16string& ending : endings) {
      const std::u16string text = u"one tw" + ending;
      const std::string bytes = WideToMultiByte(text, page.code_page);
      ASSERT_EQ(bytes.find('?'), std::string::npos) << page.code_page;
      EXPECT_EQ(MultiByteToWide(bytes, page.code_page), text) << page.code_page;
    }
  }
  // The bytes as a Hebrew text stores them.
  EXPECT_EQ(MultiByteToWide("\xF9\xEC\xE5\xED", 1255), u"\u05E9\u05DC\u05D5\u05DD");
  EXPECT_EQ(MultiByteToWide("one two", 1258), u"one two");
  // A combining mark at the end joins the letter before it, or stands alone.
  EXPECT_EQ(MultiByteToWide(WideToMultiByte(u"a\u0300", 1258), 1258), u"\u00E0");
  EXPECT_EQ(MultiByteToWide(WideToMultiByte(u"a \u0300", 1258), 1258), u"a \u0300");
}

}  // namespace
}  // namespace vexo
