#include "platform/os/code_page.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/outside_tool.h"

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

// iconv's reading of bytes that it takes whole, as UTF-16LE, and the
// position of the first byte that it refuses (npos when none).
std::pair<std::u16string, size_t> IconvRun(const std::string& bytes, const std::string& name) {
  const test::ToolResult read = test::RunTool(
      "sh",
      {"-c",
       "iconv -f \"$1\" -t UTF-16LE 2>/dev/null | od -An -v -tx1; "
       "echo \"stop $(printf '%s' \"$2\" | iconv -f \"$1\" -t UTF-16LE 2>&1 >/dev/null | sed -n 's/.*position //p')\"",
       "sh", name, bytes},
      bytes);
  const size_t stop_at = read.output.rfind("stop ");
  std::vector<unsigned> octets;
  for (size_t i = 0; i < stop_at;) {
    const size_t digit = read.output.find_first_not_of(" \n", i);
    if (digit == std::string::npos || digit >= stop_at) break;
    octets.push_back(static_cast<unsigned>(std::stoul(read.output.substr(digit, 2), nullptr, 16)));
    i = digit + 2;
  }
  std::u16string units;
  for (size_t i = 0; i + 1 < octets.size(); i += 2)
    units.push_back(static_cast<char16_t>(octets[i] | (octets[i + 1] << 8)));
  const std::string position = read.output.substr(stop_at + 5);
  return {units, position.empty() || position == "\n" ? std::string::npos : std::stoul(position)};
}

// iconv's own reading of bytes in a page; a byte that it refuses is U+FFFD,
// as ours is. iconv stops at a refused byte and says where, and what it held
// back for a combining mark is lost with the stop: the bytes before it are
// read again on their own, and the rest after it.
std::u16string IconvReading(const std::string& bytes, const std::string& name) {
  std::u16string out;
  for (size_t start = 0; start < bytes.size();) {
    const auto [whole, refused] = IconvRun(bytes.substr(start), name);
    if (refused == std::string::npos) return out + whole;
    out += IconvRun(bytes.substr(start, refused), name).first;
    out += u'\uFFFD';
    start += refused + 1;
  }
  return out;
}

// Every byte of each single-byte page alone, and runs of letters with bytes
// that the page leaves out between them, at the start and at the end, read
// as iconv reads them: the same characters in the same order.
TEST(CodePage, EveryByteAndRunReadsAsTheSystemConverterReadsIt) {
  const std::pair<uint32_t, const char*> pages[] = {
      {874, "CP874"},   {1250, "CP1250"},  {1251, "CP1251"},      {1253, "CP1253"},       {1254, "CP1254"},
      {1255, "CP1255"}, {1256, "CP1256"},  {1257, "CP1257"},      {1258, "CP1258"},       {866, "CP866"},
      {437, "CP437"},   {20866, "KOI8-R"}, {28592, "ISO-8859-2"}, {28605, "ISO-8859-15"},
  };
  for (const auto& [code_page, name] : pages) {
    SCOPED_TRACE(name);
    std::string all;
    for (int b = 0x20; b < 0x100; ++b) all.push_back(static_cast<char>(b));
    // Each byte alone, and all of them as one run.
    std::u16string alone;
    for (char byte : all) {
      const std::u16string one = MultiByteToWide(std::string(1, byte), code_page);
      ASSERT_FALSE(one.empty()) << static_cast<int>(static_cast<unsigned char>(byte));
      alone += one;
    }
    EXPECT_EQ(alone.size(), all.size());  // one character a byte
    EXPECT_EQ(MultiByteToWide(all, code_page), IconvReading(all, name));
  }
  // Letters held back for a combining mark keep their place before a
  // byte that the page leaves out.
  EXPECT_EQ(MultiByteToWide("\xF9\xEC\xE5\xED\xFF", 1255), u"\u05E9\u05DC\u05D5\u05DD\uFFFD");
  EXPECT_EQ(MultiByteToWide("xa\x8A"
                            "b",
                            1258),
            u"xa\uFFFDb");
  EXPECT_EQ(MultiByteToWide("\xFF"
                            "ab\xFF",
                            1255),
            u"\uFFFDab\uFFFD");
  // Pages without a Windows character set read by their own tables.
  EXPECT_EQ(MultiByteToWide("x\xA4y", 28605), u"x\u20ACy");
  EXPECT_EQ(MultiByteToWide("\xC1", 20866), u"\u0430");
  EXPECT_EQ(MultiByteToWide("\xA3", 28592), u"\u0141");
  EXPECT_EQ(MultiByteToWide("\x80", 866), u"\u0410");
  EXPECT_EQ(MultiByteToWide("\x81", 437), u"\u00FC");
  EXPECT_TRUE(IsKnownCodePage(28592));
  EXPECT_FALSE(IsKnownCodePage(987654));
}

}  // namespace
}  // namespace vexo
