// The layout of long words, tall fonts and many tab stops, looked at in the
// lines that a text area holds.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "pdf/document/pdf_document.h"
#include "pdf/fonts/pdf_font.h"
#include "pdf/layout/text_area.h"
#include "pdf_fixture.h"

namespace vexo::pdf {
namespace {

using test::PdfFixture;

struct LongTextFixture : PdfFixture {
  LongTextFixture() {
    document->SetFontWithSize("Helvetica", 12, 1252);
    body = document->GetPage(1)->GetBodyArea();
  }
  CPdfTextArea* body = nullptr;
};

std::string LineText(const TextLine& line) {
  std::string text;
  for (const TextRun& run : line.runs) {
    if (run.HasText()) text += *run.text.GetNarrow();
  }
  return text;
}

// Each line takes as many characters as fit, measured as one text; what is
// left goes on the next line, and the word's trailing space stays with it.
TEST(PdfLongText, AWordLongerThanManyLinesFillsEachLineWithWhatFits) {
  LongTextFixture fixture;
  const std::string word(10000, 'W');
  ASSERT_EQ(fixture.body->AddText((word + " next").c_str()), 10005);
  const CPdfFont& font = *fixture.document->GetCurrentFont();
  const float size = fixture.document->GetFontSizeTwips();
  const int available = fixture.body->GetTextWidth();
  size_t per_line = 0;
  while (font.GetTextWidth(PdfText(std::string(per_line + 1, 'W')), size, 0, 0, 100) <= available) ++per_line;
  ASSERT_GT(per_line, 10u);

  const TextParagraph& paragraph = fixture.body->GetParagraphs().back();
  const size_t full_lines = word.size() / per_line;
  ASSERT_EQ(paragraph.lines.size(), full_lines + 1);
  std::string joined;
  for (size_t l = 0; l < full_lines; ++l) {
    const TextLine& line = paragraph.lines[l];
    ASSERT_EQ(LineText(line), std::string(per_line, 'W')) << "line " << l;
    EXPECT_EQ(line.width, static_cast<int>(font.GetTextWidth(PdfText(LineText(line)), size, 0, 0, 100)));
    joined += LineText(line);
  }
  const std::string last = LineText(paragraph.lines.back());
  EXPECT_EQ(last, std::string(word.size() - full_lines * per_line, 'W') + " next");
  EXPECT_EQ(joined.size() + last.size(), word.size() + 5);
}

// A word wider than its line is cut at the longest leading part that fits;
// a part that measures nothing ends the search without one, and the empty
// line then takes a single character.
TEST(PdfLongText, APartOfAWordThatMeasuresNothingEndsTheSearchForWhatFits) {
  LongTextFixture fixture;
  CPdfTextArea& body = *fixture.body;
  const CPdfFont& font = *fixture.document->GetCurrentFont();
  ASSERT_EQ(font.GetWidthUnits(1, false), 0);
  const int w = static_cast<int>(font.GetTextWidth(PdfText("W"), fixture.document->GetFontSizeTwips(), 0, 0, 100));
  struct Case {
    const char* word;
    int available;  // the line's width in twips
    std::vector<std::string> lines;
  };
  const std::vector<Case> cases = {
      {"\x01\x01WW", w / 2, {"\x01", "\x01", "W", "W"}},
      {"WW\x01\x01W", 2 * w + w / 2, {"WW\x01\x01", "W"}},
      {"\x01WWW", 2 * w + w / 2, {"\x01WW", "W"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.word);
    ASSERT_EQ(body.SetIndents(0, body.GetTextWidth() - c.available, 0), 1);
    ASSERT_NE(body.AddText((std::string("\n") + c.word).c_str()), 0);
    const TextParagraph& paragraph = body.GetParagraphs().back();
    std::vector<std::string> lines;
    for (const TextLine& line : paragraph.lines) lines.push_back(LineText(line));
    EXPECT_EQ(lines, c.lines);
  }
}

// Lines that add up beyond 32 bits of height: the paragraph and the area
// count them in 64 bits, and the area's height reads as the largest int.
TEST(PdfLongText, LinesHigherTogetherThanThirtyTwoBitsAreCountedWhole) {
  LongTextFixture fixture;
  fixture.document->SetFontSize(500);
  const int line_height = static_cast<int>(fixture.document->GetLineHeight());
  const int lines = 250000;
  ASSERT_GT(static_cast<int64_t>(line_height) * lines, INT32_MAX);
  // One character of 500 points to a line.
  ASSERT_NE(fixture.body->AddText(std::string(lines, 'W').c_str()), 0);
  const TextParagraph& paragraph = fixture.body->GetParagraphs().back();
  ASSERT_EQ(paragraph.lines.size(), static_cast<size_t>(lines));
  EXPECT_EQ(paragraph.height, paragraph.LinesHeight());
  EXPECT_GT(paragraph.height, int64_t{INT32_MAX});
  EXPECT_EQ(fixture.body->GetContentHeight(), INT32_MAX);
  EXPECT_TRUE(fixture.body->IsOverflowing());
}

// A font whose single line passes the layout's bound sets nothing.
TEST(PdfLongText, AFontWhoseLineNoPageCanHoldSetsNothing) {
  LongTextFixture fixture;
  fixture.document->SetFontSize(100000000);
  EXPECT_EQ(fixture.body->AddText("Hello"), 0);
  EXPECT_TRUE(fixture.body->IsEmpty());
  fixture.document->SetFontSize(12);
  EXPECT_NE(fixture.body->AddText("Hello"), 0);
}

// Stops added and taken back one at a time keep the last paragraph's stops
// those of the area, and a tab on the paragraph goes to the stop it reaches now.
TEST(PdfLongText, AddedAndRemovedTabStopsReachTheLastParagraphAndItsTabs) {
  LongTextFixture fixture;
  CPdfTextArea& body = *fixture.body;
  ASSERT_EQ(body.AddTabStop(TabKind::kLeft, 3000), 1);
  ASSERT_EQ(body.AddText("a\tb"), 3);
  const auto tab_position = [&] {
    const TextParagraph& paragraph = body.GetParagraphs().back();
    for (const TextRun& run : paragraph.lines.front().runs) {
      if (run.tab_index >= 0) return paragraph.GetTabStop(run.tab_index).position;
    }
    return -1;
  };
  EXPECT_EQ(tab_position(), 3000);
  const uint64_t before = body.GetTabRevision();
  ASSERT_EQ(body.AddTabStop(TabKind::kRight, 1000), 1);
  ASSERT_EQ(body.AddTabStop(TabKind::kCentre, 1000), 1);
  EXPECT_NE(body.GetTabRevision(), before);
  EXPECT_EQ(tab_position(), 1000);
  const TabStops& stops = body.GetParagraphs().back().tab_stops;
  ASSERT_EQ(stops.size(), 3u);
  EXPECT_EQ(stops[0].kind, TabKind::kRight);
  EXPECT_EQ(stops[1].kind, TabKind::kCentre);
  EXPECT_EQ(stops[2].position, 3000);

  EXPECT_EQ(body.RemoveTabStop(TabKind::kLeft, 1000), 0);
  ASSERT_EQ(body.RemoveTabStop(TabKind::kRight, 1000), 1);
  ASSERT_EQ(body.RemoveTabStop(TabKind::kCentre, 1000), 1);
  EXPECT_EQ(body.GetParagraphs().back().tab_stops.size(), 1u);
  EXPECT_EQ(tab_position(), 3000);
  EXPECT_EQ(body.AddTabStop(TabKind::kLeft, -1), 0);

  // A new paragraph takes the area's stops.
  ASSERT_NE(body.AddText("\nnext"), 0);
  EXPECT_EQ(body.GetParagraphs().back().tab_stops.size(), 1u);
  EXPECT_EQ(body.GetParagraphs().back().tab_revision, body.GetTabRevision());
}

// More stops than 16 bits count: a tab still goes to the stop it reaches.
TEST(PdfLongText, ATabBehindMoreThanThirtyTwoThousandStopsReachesItsStop) {
  LongTextFixture fixture;
  CPdfTextArea& body = *fixture.body;
  for (int i = 0; i < 40000; ++i) body.AddTabStop(TabKind::kLeft, 0);
  ASSERT_EQ(body.AddTabStop(TabKind::kRight, 2000), 1);
  ASSERT_EQ(body.AddText("a\tb"), 3);
  const TextParagraph& paragraph = body.GetParagraphs().back();
  const TextLine& line = paragraph.lines.front();
  ASSERT_EQ(line.runs.size(), 3u);
  EXPECT_EQ(line.runs[1].tab_index, 40000);
  EXPECT_EQ(paragraph.GetTabStop(line.runs[1].tab_index).kind, TabKind::kRight);
}

}  // namespace
}  // namespace vexo::pdf
