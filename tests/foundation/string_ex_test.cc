/*
 * Covers the string classes, the guess between UTF-8 and ANSI that their conversions rest on, and
 * the CRC-32 checksum. Narrow text is decoded as UTF-8 when its bytes form valid sequences and as
 * single-byte text otherwise. The editing methods change the string in place, while the substring
 * and token methods return a new one and answer out-of-range requests without failing. The
 * checksum is compared with the published check value and with zlib.
 */
#include "foundation/string_ex.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include "foundation/crc32.h"
#include "foundation/string_ex_w.h"
#include "foundation/utf8.h"

namespace vexo {
namespace {

TEST(Utf8Text, TellsUtf8FromAnsiAndControlText) {
  struct Case {
    std::string bytes;
    int length;
    bool utf8;
  };
  // Plain ASCII is not reported as UTF-8; at least one multi-byte sequence is needed. An encoded
  // surrogate (ED A0 80) passes, but the overlong C0 80, the lead byte F5, control bytes and a
  // zero within the length do not. The literal with \x01 is split because the hex escape would
  // otherwise take in the B.
  const Case cases[] = {
      {"abc", 3, false},
      {"\xC3\xA4", 2, true},
      {"\xC3", 1, false},
      {"\xED\xA0\x80", 3, true},
      {"A\x01"
       "B",
       3, false},
      {"\xC0\x80", 2, false},
      {"\xF5\x80\x80\x80", 4, false},
      {std::string("\xC3\xA4\0A", 4), 4, false},
      {"", 0, false},
  };
  for (const Case& c : cases) EXPECT_EQ(IsUtf8Text(c.bytes.c_str(), c.length), c.utf8) << c.bytes;
}

TEST(StringConversion, NarrowTextIsDecodedByItsLikelyEncoding) {
  // A lone FC is no valid UTF-8 sequence, so it is read as a single-byte character and gives the
  // same letter as the pair C3 BC.
  EXPECT_EQ(CStringExW(std::string("\xFC")), u"\u00FC");
  EXPECT_EQ(CStringExW(std::string("\xC3\xBC")), u"\u00FC");
  EXPECT_EQ(CStringEx(std::u16string(u"\u00FC")), "\xC3\xBC");
  CStringEx ansi;
  ansi.FromWide(u"\u00FC\u20AC", 1252);
  EXPECT_EQ(ansi, "\xFC\x80");
}

TEST(StringFormat, FormatsPrintfStyleAtAnyLength) {
  CStringEx text = "old";
  text.Format("%s-%d", "a", 5);
  EXPECT_EQ(text, "a-5");
  text.Format("%s", std::string(100000, 'x').c_str());
  EXPECT_EQ(text.size(), 100000u);
}

TEST(StringTrim, RemovesBlanksSetsAndRepeatedTexts) {
  CStringEx text = "\t a b \r\n";
  text.Trim();
  EXPECT_EQ(text, "a b");
  // Strip removes its argument as a unit and repeatedly: one "xx" at the front, two at the back.
  // TrimChars below treats its argument as a set of single characters.
  text = "xxaxxxx";
  text.Strip("xx");
  EXPECT_EQ(text, "a");
  text = "--a-b--";
  text.TrimChars("-");
  EXPECT_EQ(text, "a-b");
  text = "   ";
  text.Trim();
  EXPECT_EQ(text, "");
  text = "keep";
  text.Strip(nullptr);
  EXPECT_EQ(text, "keep");
  CStringExW wide = u"\t w \n";
  wide.Trim();
  EXPECT_EQ(wide, u"w");
}

TEST(StringTokens, CountsAndPicksFields) {
  EXPECT_EQ(CStringEx("").CountTokens(';'), 0);
  EXPECT_EQ(CStringEx("a").CountTokens(';'), 1);
  // Empty fields count, also the one after a trailing separator: "a", "", "b" and "" make four.
  // Only the empty text has no field at all.
  EXPECT_EQ(CStringEx("a;;b;").CountTokens(';'), 4);
  EXPECT_EQ(CStringEx("a::b").CountTokens("::"), 2);
  EXPECT_EQ(CStringEx("a;;b").GetToken(';', 1), "");
  EXPECT_EQ(CStringEx("a;;b").GetToken(';', 2), "b");
  EXPECT_EQ(CStringEx("a;;b").GetToken(';', 5), "");
  EXPECT_EQ(CStringEx("x::y").GetToken("::", 1), "y");
}

TEST(StringSubstrings, ClampAtTheEnds) {
  EXPECT_EQ(CStringEx("abc").Left(10), "abc");
  // A negative count means the whole text, not an empty one.
  EXPECT_EQ(CStringEx("abc").Left(-1), "abc");
  EXPECT_EQ(CStringEx("abcdef").Mid(1, 10), "bcdef");
  EXPECT_EQ(CStringEx("abcdef").Mid(7), "");
  EXPECT_EQ(CStringEx("abcdef").Mid(0, 6), "abcdef");
}

TEST(StringCase, ComparesFindsAndReplacesWithoutRegardToCase) {
  EXPECT_EQ(CStringEx("ABC").CompareNoCase("abd"), -1);
  EXPECT_EQ(CStringEx("abc").CompareNoCase("ABC"), 0);
  // The order is that of both texts in lower case: "Z" comes after "_", a
  // longer text after its start, and bytes above 127 after every letter.
  struct Case {
    const char* a;
    const char* b;
    int order;
  };
  for (const Case& c : {Case{"Z", "_", 1}, Case{"ab", "AB", 0}, Case{"ab", "A", 1}, Case{"", "a", -1},
                        Case{"\xC3\xA4", "z", 1}, Case{"a\xC3\xA4", "A\xC3\xA4", 0}}) {
    EXPECT_EQ(CStringEx(c.a).CompareNoCase(c.b), c.order) << c.a << " " << c.b;
  }
  EXPECT_EQ(CStringEx("aBc").FindNoCase("B", 0), 1u);
  // The search has to go on behind the inserted text; starting again at its beginning would find
  // the new "a" each time and never end.
  CStringEx text = "aXa";
  text.Replace("a", "aa");
  EXPECT_EQ(text, "aaXaa");
  text = "One one ONE";
  text.ReplaceNoCase("one", "1");
  EXPECT_EQ(text, "1 1 1");
  text = "unchanged";
  // An empty search text would match everywhere, so it must leave the string as it is.
  text.Replace("", "x");
  EXPECT_EQ(text, "unchanged");
}

TEST(Crc32, AgreesWithTheStandardCheckValue) {
  CCrc32 crc;
  crc.Update("123456789", 9);
  EXPECT_EQ(crc.GetValue(), 0xCBF43926u);
  // The state carries over between calls, so two pieces give the value of the whole.
  CCrc32 pieces;
  pieces.Update("1234", 4);
  pieces.Update("56789", 5);
  EXPECT_EQ(pieces.GetValue(), 0xCBF43926u);
}

TEST(Crc32, AgreesWithZlibAcrossBlockBordersAndSplits) {
  std::string bytes;
  for (int i = 0; i < 70000; ++i) bytes.push_back(static_cast<char>((i * 131 + 7) % 256));
  for (const size_t size : {0, 1, 3, 4, 7, 8, 63, 64, 65, 255, 256, 257, 4095, 4096, 4097, 65535, 65536, 70000}) {
    const uint32_t reference =
        static_cast<uint32_t>(crc32(0L, reinterpret_cast<const Bytef*>(bytes.data()), static_cast<uInt>(size)));
    CCrc32 whole;
    whole.Update(bytes.data(), static_cast<uint32_t>(size));
    EXPECT_EQ(whole.GetValue(), reference) << size;
    // Splitting at a third moves the second piece to odd offsets and lengths: 65 bytes become 21
    // and 44. Sizes 0 and 1 give an empty first piece, which must leave the state unchanged.
    CCrc32 split;
    split.Update(bytes.data(), static_cast<uint32_t>(size / 3));
    split.Update(bytes.data() + size / 3, static_cast<uint32_t>(size - size / 3));
    EXPECT_EQ(split.GetValue(), reference) << size;
  }
}

}  // namespace
}  // namespace vexo
