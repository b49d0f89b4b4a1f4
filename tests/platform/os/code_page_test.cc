#include "platform/os/code_page.h"

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace vexo
