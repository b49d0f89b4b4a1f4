/*
 * Checks that cuts, erasures and appends on a PdfText respect its bounds and character kind, and
 * that DeflateString packs a string in place.
 */
#include "pdf/document/pdf_text.h"

#include <gtest/gtest.h>

namespace vexo::pdf {
namespace {

TEST(PdfText, CutsErasesAndAppendsWithinBounds) {
  PdfText text("abcde");
  PdfText out;
  EXPECT_EQ(text.Substring(out, 2, 3), 1);
  EXPECT_EQ(*out.GetNarrow(), "cde");
  // Three characters from index 3 would need a text of six, so the call is refused and out is
  // emptied.
  EXPECT_EQ(text.Substring(out, 3, 3), 0);
  EXPECT_TRUE(out.IsEmpty());
  PdfChar wide;
  wide.SetWide(u'x');
  EXPECT_EQ(text.AppendChar(wide), 0);
  EXPECT_EQ(*text.GetNarrow(), "abcde");
  EXPECT_EQ(text.Erase(1, 2), 1);
  EXPECT_EQ(*text.GetNarrow(), "ade");
  EXPECT_EQ(PdfText(u"a b  ").CountSpaces(), 3u);
  EXPECT_TRUE(PdfText().IsAllSpaces());
  EXPECT_FALSE(PdfText().EndsWithSpace());
  EXPECT_TRUE(PdfText("a ").EndsWithSpace());
  EXPECT_FALSE(text.CharAt(7).IsSet());
}

TEST(PdfText, DeflatesIntoAZlibStream) {
  std::string bytes(1000, 'a');
  EXPECT_EQ(DeflateString(bytes), 1);
  EXPECT_LT(bytes.size(), 100u);
  // 0x78 is the usual first byte of a zlib header.
  EXPECT_EQ(static_cast<unsigned char>(bytes[0]), 0x78);
  std::string empty;
  EXPECT_EQ(DeflateString(empty), 1);
  EXPECT_TRUE(empty.empty());
}

}  // namespace
}  // namespace vexo::pdf
