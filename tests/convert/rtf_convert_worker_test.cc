/*
 * Calls the RTF writer's methods directly, or feeds it markup through a connected tag reader, and
 * searches the RTF it returns for control words and the numbers behind them. Each test builds its
 * own workers, so no tables, styles or text carry over from one test to another. Many inputs sit
 * at or beyond a limit: the ends of a 32-bit integer, impossible table sizes, nesting thousands
 * deep. The tests expect either a refusal through the return value or output held to a bound, with
 * the text around it still written.
 */
#include "convert/rtf/rtf_convert_worker.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <string>
#include <vector>

#include "convert/tag/tag_convert_worker.h"
#include "pdf/layout/text_layout.h"
#include "pdf_fixture.h"
#include "support/temp_folder.h"
#include "workpaper/styles/style_definition.h"

namespace vexo {
namespace {

// The output is fetched in two steps. A call with a null buffer reports the length of the text; a
// second call takes the capacity in the same variable, needs one byte more than the text, and sets
// the variable back to the text's length.
TEST(RtfWorker, OutputBufferNeedsOneByteMoreThanTheText) {
  CRtfConvertWorker worker(nullptr);
  worker.InsertText("x", 2);
  int64_t length = 0;
  ASSERT_TRUE(worker.GetOutputBuffer(2, nullptr, length));
  std::vector<uint8_t> buffer(static_cast<size_t>(length) + 1);
  // A copy, because the call may write to its length argument and the reported length is still
  // needed for the comparison below.
  int64_t exact = length;
  EXPECT_FALSE(worker.GetOutputBuffer(2, buffer.data(), exact));
  int64_t roomy = length + 1;
  EXPECT_TRUE(worker.GetOutputBuffer(2, buffer.data(), roomy));
  EXPECT_EQ(roomy, length);
  EXPECT_TRUE(worker.HasOutputBuffer(2));
  EXPECT_FALSE(worker.HasOutputBuffer(6));
}

TEST(RtfWorker, FieldCodesAsWordWritesThem) {
  // A backslash of a field switch is escaped once for RTF and once more for C++: four in these
  // literals are two in the output and one in the field code. Some cases give only a part of the
  // field, as the check is a search.
  struct Case {
    const char* tag;
    const char* code;
  } cases[] = {
      {"<field date=\"dd.MM.yyyy\">", "{\\*\\fldinst DATE \\\\@ \"dd.MM.yyyy\"  \\\\* MERGEFORMAT}{\\fldrslt }"},
      {"<field symbol=254>", "{\\*\\fldinst SYMBOL 254 \\\\a \\\\f Wingdings \\\\h  \\\\* MERGEFORMAT}"},
      {"<field name=NUMPAGES>", "{\\*\\fldinst NUMPAGES \\\\* MERGEFORMAT}{\\fldrslt *}"},
      {"<field name=SECTIONPAGES>", "{\\*\\fldinst SECTIONPAGES \\\\* MERGEFORMAT}"},
      {"<field formel=2*3>", "{\\*\\fldinst =2*3 \\\\* MERGEFORMAT}{\\fldrslt *******}"},
      {"<field hyperlink=http://x>", "{\\*\\fldinst HYPERLINK http://x \\\\* MERGEFORMAT}"},
      {"<field hyperlink=\"http://x\">", "HYPERLINK \"http://x\"\\\\* MERGEFORMAT"},
      {"<mergefield name=\"NextRecord\">", "{\\*\\fldinst NEXT \\\\* MERGEFORMAT}{\\fldrslt \\u171?N\\u228?chster"},
      {"<mergefield name=\"Kunde\">",
       "{\\*\\fldinst MERGEFIELD Kunde \\\\* MERGEFORMAT}{\\fldrslt \\u171?Kunde\\u187?}"},
  };
  // A new worker for each case, so a match cannot come from the field of an earlier one.
  for (const Case& c : cases) {
    CRtfConvertWorker worker(nullptr);
    const std::string tag = c.tag;
    if (tag.rfind("<mergefield", 0) == 0) {
      EXPECT_TRUE(worker.InsertMergeField(tag));
    } else {
      EXPECT_TRUE(worker.InsertField(tag));
    }
    const std::string rtf = worker.GetOutputText(2);
    EXPECT_NE(rtf.find(c.code), std::string::npos) << c.tag << "\n" << rtf;
  }
}

// The comma in the title must not cut the value short, and its entity is decoded. The name
// addComment ends in another name, comment, and must fill only its own entry.
TEST(RtfWorker, InformationTakesWholeDecodedValuesAndKeepsLongerNamesApart) {
  CRtfConvertWorker worker(nullptr);
  EXPECT_TRUE(
      worker.SetDocumentInformation("<information title=\"A, B &amp; C\" addComment=\"extra\" company=\"Firma\">"));
  EXPECT_TRUE(worker.SetDocumentInfo(4, "op"));
  // Number 9 is accepted but leaves no trace in the output, unlike number 4, which fills the
  // operator entry.
  EXPECT_TRUE(worker.SetDocumentInfo(9, "nothing"));
  const std::string rtf = worker.GetOutputText(2);
  EXPECT_NE(rtf.find("{\\title A, B & C}"), std::string::npos) << rtf;
  EXPECT_NE(rtf.find("{\\doccomm extra}"), std::string::npos);
  EXPECT_EQ(rtf.find("{\\comment"), std::string::npos);
  EXPECT_NE(rtf.find("{\\company Firma}"), std::string::npos);
  EXPECT_NE(rtf.find("{\\operator op}"), std::string::npos);
  EXPECT_EQ(rtf.find("nothing"), std::string::npos);
}

TEST(RtfWorker, TablesRejectEmptySizesAndNestedEndsRestoreTheOuterCell) {
  CRtfConvertWorker worker(nullptr);
  // Refused sizes return -1: no columns at all, a product beyond 32 bits, and 12,000,000 cells.
  EXPECT_EQ(worker.CreateTable(3, 0), -1);
  EXPECT_EQ(worker.CreateTable(2, 2147483647), -1);
  EXPECT_EQ(worker.CreateTable(2000000, 6), -1);
  const int32_t outer = worker.CreateTable(2, 2);
  ASSERT_GT(outer, 0);
  worker.SetCurrentTable(outer);
  worker.SetCurrentRow(2);
  worker.SetCurrentColumn(1);
  worker.SetCurrentCell(outer, 2, 1, 1);
  // The inner table is made while the position is row 2, column 1 of the outer one. Ending it must
  // bring back that position, not the 1, 1 that was current inside it.
  const int32_t inner = worker.CreateTable(1, 1);
  EXPECT_EQ(inner, outer + 1);
  worker.SetCurrentTable(inner);
  worker.SetCurrentRow(1);
  worker.SetCurrentColumn(1);
  EXPECT_TRUE(worker.EndTable(inner));
  EXPECT_EQ(worker.GetCurrentTable(), outer);
  EXPECT_EQ(worker.GetCurrentRow(), 2);
  EXPECT_EQ(worker.GetCurrentColumn(), 1);
  EXPECT_TRUE(worker.SetKeepRow(outer, 2, 3, 1));
  EXPECT_FALSE(worker.SetCellVerticalAlignment(outer, 1, 1, 4));
}

size_t Count(const std::string& text, const std::string& part) {
  size_t count = 0;
  // The search goes on one character behind each match, so overlapping matches count too: "aa"
  // occurs twice in "aaa".
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

// Every number that follows `word` in the RTF.
std::vector<int64_t> NumbersAfter(const std::string& rtf, const std::string& word) {
  // The numbers are kept in 64 bits so that a value beyond 32 bits shows up as too large instead
  // of wrapping into range.
  std::vector<int64_t> numbers;
  for (size_t at = rtf.find(word); at != std::string::npos; at = rtf.find(word, at + 1)) {
    const size_t from = at + word.size();
    size_t to = from;
    if (to < rtf.size() && rtf[to] == '-') ++to;
    while (to < rtf.size() && rtf[to] >= '0' && rtf[to] <= '9') ++to;
    // Digits end at the first other character, so \cellx2409\cellx4818 gives 2409 and 4818. A word
    // with no number behind it adds nothing.
    if (to > from) numbers.push_back(std::stoll(rtf.substr(from, to - from)));
  }
  return numbers;
}

TEST(RtfWorker, FramesAndPicturesNearTheEndsOfIntAreWrittenWithinTheLayoutBound) {
  vexo::test::TempFolder folder;
  const std::string picture = pdf::test::WriteBlackPng(folder / "black.png");
  CRtfConvertWorker worker(nullptr);
  // The same length serves as position and size. Even 1 << 30 is too much for a plain 32-bit sum:
  // twice that is 2147483648, one more than INT32_MAX.
  for (const int32_t length : {INT32_MAX, INT32_MIN, 1 << 30}) {
    worker.CreateTextFrame("", "", length, length, length, length, 3, 1, 1, length, CColorValue(0), CColorValue(-1), 1,
                           0);
    worker.InsertText("framed", 2);
    worker.MoveToBody(2, 0);
  }
  // Held to the layout's bound, a picture is larger than its page and left out.
  EXPECT_FALSE(worker.InsertImage(picture, 3e9f, 3e9f, -1, 0));
  EXPECT_FALSE(worker.InsertImage(picture, 1e30f, -1.0f, -1, 0));
  EXPECT_FALSE(worker.InsertImage(picture, -1.0f, -1.0f, INT32_MAX, 0));
  // The lowest integer is accepted here although the highest was refused just above. This picture
  // and the next are the two whose sizes are counted below.
  EXPECT_TRUE(worker.InsertImage(picture, -1.0f, -1.0f, INT32_MIN, 0));
  EXPECT_TRUE(worker.InsertImage(picture, 2000.0f, -1.0f, -1, 0));
  const std::string rtf = worker.GetOutputText(2);
  const std::vector<int64_t> lefts = NumbersAfter(rtf, "\\shpleft");
  const std::vector<int64_t> rights = NumbersAfter(rtf, "\\shpright");
  const std::vector<int64_t> tops = NumbersAfter(rtf, "\\shptop");
  const std::vector<int64_t> bottoms = NumbersAfter(rtf, "\\shpbottom");
  ASSERT_EQ(lefts.size(), 3u);
  ASSERT_EQ(rights.size(), 3u);
  ASSERT_EQ(tops.size(), 3u);
  ASSERT_EQ(bottoms.size(), 3u);
  // Strictly less: even a frame given a negative size must come out with some width and height.
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_LT(lefts[i], rights[i]) << i;
    EXPECT_LT(tops[i], bottoms[i]) << i;
  }
  const std::vector<int64_t> widths = NumbersAfter(rtf, "\\picwgoal");
  const std::vector<int64_t> heights = NumbersAfter(rtf, "\\pichgoal");
  ASSERT_EQ(widths.size(), 2u);
  ASSERT_EQ(heights.size(), 2u);
  for (const auto* numbers : {&lefts, &rights, &tops, &bottoms, &widths, &heights}) {
    for (const int64_t number : *numbers) {
      EXPECT_GE(number, 0);
      // Twice the bound, since a right or bottom edge is a position plus a size. The 64-bit factor
      // keeps the product from overflowing.
      EXPECT_LE(number, int64_t{2} * pdf::kMaxLayoutTwips);
    }
  }
  EXPECT_NE(rtf.find("framed"), std::string::npos);
}

TEST(RtfWorker, TableEdgesAndLineWidthsBeyondThirtyTwoBitsAreWrittenAtTheirEnd) {
  CTagConvertWorker reader(nullptr);
  CRtfConvertWorker writer(nullptr);
  ASSERT_TRUE(reader.Connect(&writer));
  // 63 cells of 4.7 km reach 1.7 * 10^10 twips; a line of 4.7 km is 1.7 * 10^11 EMU wide.
  EXPECT_TRUE(
      reader.Convert("<table create=\"1,63\"><table rowcol=\"1,0\" cellwidth=\"37000000\">x</table>"
                     "<line x1=\"1\" y1=\"1\" x2=\"10\" y2=\"10\" thick=\"37000000\">after",
                     "", 6));
  const std::string rtf = writer.GetOutputText(2);
  reader.Disconnect();
  const std::vector<int64_t> edges = NumbersAfter(rtf, "\\cellx");
  ASSERT_EQ(edges.size(), 63u);
  // The width of 37 km is held to the layout bound of about 4.7 km, which is the first edge. Edges
  // count from the start of the row and add up, so the last would pass 32 bits and stops at
  // INT32_MAX.
  EXPECT_EQ(edges.front(), pdf::kMaxLayoutTwips);
  EXPECT_EQ(edges.back(), INT32_MAX);
  const std::vector<int64_t> widths = NumbersAfter(rtf, "{\\sn lineWidth}{\\sv ");
  ASSERT_EQ(widths.size(), 1u);
  EXPECT_EQ(widths.front(), INT32_MAX);
  EXPECT_NE(rtf.find("after"), std::string::npos);
}

TEST(RtfWorker, TablesAndFramesNestAtMostSixtyFourDeep) {
  std::string tables;
  std::string frames;
  for (int i = 0; i < 20000; ++i) {
    tables += "<table create=\"1,1\">";
    frames += "<textframe left=1 top=1 width=10 height=10>";
  }
  // Checks on every run that the conversion succeeds and that the innermost text survives, even
  // where the tables or frames around it were not made.
  const auto convert = [](const std::string& markup) {
    CTagConvertWorker reader(nullptr);
    CRtfConvertWorker writer(nullptr);
    EXPECT_TRUE(reader.Connect(&writer));
    EXPECT_TRUE(reader.Convert(markup + "deepest", "", 6));
    const std::string rtf = writer.GetOutputText(2);
    reader.Disconnect();
    EXPECT_NE(rtf.find("deepest"), std::string::npos);
    return rtf;
  };
  const std::string nested_tables = convert(tables);
  // \itap states how deep a paragraph is nested in tables: level 64 must be reached and 65 must
  // not appear.
  EXPECT_NE(nested_tables.find("\\itap64"), std::string::npos);
  EXPECT_EQ(nested_tables.find("\\itap65"), std::string::npos);
  EXPECT_EQ(Count(convert(frames), "{\\shp{"), 64u);
}

TEST(RtfWorker, TheEndOfACharacterStyleSelectsTheDefaultParagraphFont) {
  CRtfConvertWorker worker(nullptr);
  CStyleDefinition paragraph;
  paragraph.type = 1;
  worker.ApplyStyle(5, &paragraph);  // only a character style ends this way
  // Neither this call nor the one before may add the default font entry; the first Emphasis call
  // makes it, and the search below finds it exactly once.
  worker.ApplyStyle(5, nullptr);
  CStyleDefinition emphasis;
  emphasis.name = "Emphasis";
  emphasis.type = 2;
  worker.ApplyStyle(5, &emphasis);
  worker.ApplyStyle(5, &emphasis);  // made once, then only selected
  worker.InsertText("x", 2);
  int64_t length = 0;
  ASSERT_TRUE(worker.GetOutputBuffer(2, nullptr, length));
  // One byte longer than the text, as the buffer call requires. The call sets the length back, and
  // the resize below drops the extra byte.
  std::string rtf(static_cast<size_t>(length) + 1, '\0');
  ++length;
  ASSERT_TRUE(worker.GetOutputBuffer(2, reinterpret_cast<uint8_t*>(rtf.data()), length));
  rtf.resize(static_cast<size_t>(length));
  size_t first = rtf.find("Default Paragraph Font");
  ASSERT_NE(first, std::string::npos) << rtf;
  EXPECT_EQ(rtf.find("Default Paragraph Font", first + 1), std::string::npos);
  EXPECT_NE(rtf.find("{\\*\\cs"), std::string::npos);
}

}  // namespace
}  // namespace vexo
