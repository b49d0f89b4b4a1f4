// Lengths that callers hand the layout near the ends of int: margins, borders,
// indents, pictures and gaps are held to the layout's bound, so that every
// edge and size worked out from them is sound, and the text is still set.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "pdf/document/page_area.h"
#include "pdf/document/pdf_document.h"
#include "pdf/layout/table.h"
#include "pdf/layout/text_area.h"
#include "pdf/writer/pdf_format.h"
#include "pdf_fixture.h"

namespace vexo::pdf {
namespace {

using test::PdfFixture;

// Builds a fresh document with a current font and its first page's body area, so each test can
// feed extreme lengths straight into the layout and read back the edges, sizes and messages it
// keeps. Pages, cells and paragraphs are checked by relations that must hold whatever the exact
// bound is; only the rounding test and a few limits compare exact values. The base class is
// constructed first, so the document already exists when this constructor uses it.
struct BoundsFixture : PdfFixture {
  BoundsFixture() {
    document->SetFontWithSize("Helvetica", 12, 1252);
    body = document->GetPage(1)->GetBodyArea();
  }
  CPdfTextArea* body = nullptr;
};

// The text edges stay within the layout's bound, and margins that are not
// negative only narrow the text.
void ExpectSoundEdges(const CPdfTextArea& area, bool narrowing, const std::string& what) {
  const PdfBox text = area.GetTextArea();
  for (const int edge : {text.left, text.top, text.bottom, text.right}) {
    EXPECT_LE(std::abs(edge), kMaxLayoutTwips) << what;
  }
  // Negative margins push the text edges outwards, so the comparison turns round. Equality is
  // allowed both ways: the body in the borders-only case has margins of 0 and keeps its full size.
  if (narrowing) {
    EXPECT_LE(area.GetTextWidth(), area.GetWidth()) << what;
    EXPECT_LE(area.GetTextHeight(), area.GetHeight()) << what;
  } else {
    EXPECT_GE(area.GetTextWidth(), area.GetWidth()) << what;
    EXPECT_GE(area.GetTextHeight(), area.GetHeight()) << what;
  }
}

TEST(PdfLengthBounds, MarginsAndBordersNearTheEndsOfIntKeepTheTextEdgesSound) {
  struct Case {
    const char* what;
    int margin;
    float border;
  };
  const Case cases[] = {
      {"margins of INT_MAX", INT_MAX, 0},
      {"margins of INT_MIN", INT_MIN, 0},
      {"margins of 2^30", 1 << 30, 0},
      {"borders of 3e9", 0, 3e9f},
      {"both", INT_MAX, 3e9f},
  };
  for (const Case& c : cases) {
    // A new document for each case keeps one case's margins from carrying over into the next.
    BoundsFixture fixture;
    int id = -1;
    CPdfTable* table = fixture.document->CreateTable(1, 1, 2, 1000, 15000, 2000, 300, &id);
    ASSERT_NE(table, nullptr);
    CPdfTableCell& cell = *table->GetCell(0, 0);
    cell.SetMargins(c.margin, c.margin, c.margin, c.margin);
    cell.SetBorderWidths(c.border, c.border, c.border, c.border);
    ExpectSoundEdges(cell, c.margin >= 0, c.what);
    // Margins or borders this large use up the whole cell. The text size may then be zero or
    // negative, but it must not wrap round to a large positive one.
    if (c.margin >= 0) {
      EXPECT_LE(cell.GetTextWidth(), 0) << c.what;
      EXPECT_LE(cell.GetTextHeight(), 0) << c.what;
    }
    // No result is checked: the call only has to return, even where the cell has no width left for
    // a character.
    cell.AddText("x");
    fixture.body->SetMargins(c.margin, c.margin, c.margin, c.margin);
    ExpectSoundEdges(*fixture.body, c.margin >= 0, c.what);
  }
}

TEST(PdfLengthBounds, IndentsAndSpacingNearTheEndsOfIntAreHeldAndTheParagraphHeightAddsUp) {
  // Doubled, -(2^30) is exactly INT_MIN and still fits an int; a third addend overflows. It
  // therefore catches sums that go wrong although each value alone is in range.
  for (const int value : {INT_MAX, INT_MIN, -(1 << 30)}) {
    BoundsFixture fixture;
    CPdfTextArea& body = *fixture.body;
    body.AddText("before");
    body.SetParagraphFormat(value, value, value, value, value);
    // The spacing is not read back below; it enters the check through the height of the lines.
    body.SetLineSpacing(value);
    int left = 0, before = 0, right = 0, after = 0, first = 0;
    body.GetParagraphFormat(&left, &before, &right, &after, &first);
    for (const int held : {left, before, right, after, first}) EXPECT_LE(std::abs(held), kMaxLayoutTwips) << value;
    const TextParagraph& paragraph = body.GetParagraphs().back();
    // The first operand is widened to 64 bits, so the whole sum is worked out in 64 bits and the
    // expected value cannot overflow itself.
    EXPECT_EQ(paragraph.height,
              int64_t{paragraph.SpaceBefore()} + paragraph.format.space_after + paragraph.LinesHeight())
        << value;
  }
}

TEST(PdfLengthBounds, PictureSizesGapsAndPlacesNearTheEndsOfIntGiveASoundBox) {
  struct Case {
    const char* what;
    int x, y, width, height, gap;
  };
  const Case cases[] = {
      {"size of INT_MAX", 0, 0, INT_MAX, INT_MAX, 0},
      {"gaps of INT_MAX", 0, 0, 600, 400, INT_MAX},
      // Gaps keep text away; one below 0 keeps nothing away.
      {"gaps of INT_MIN", 0, 0, 600, 400, INT_MIN},
      {"place of INT_MAX", INT_MAX, INT_MAX, 600, 400, 100},
      {"place of INT_MIN", INT_MIN, INT_MIN, INT_MAX, INT_MAX, INT_MAX},
  };
  for (const Case& c : cases) {
    // With 0 the picture floats and is listed among the placed objects; with 1 it becomes a run in
    // a line. The two loops below cover both forms, and a loop with nothing to visit passes.
    for (const int inline_flag : {0, 1}) {
      BoundsFixture fixture;
      CPdfTextArea& body = *fixture.body;
      const std::string picture = test::WriteBlackPng(fixture.folder / "black.png");
      body.AddText("before ");
      ASSERT_TRUE(
          body.InsertImage(picture.c_str(), c.x, c.y, c.width, c.height, c.gap, c.gap, c.gap, c.gap, inline_flag))
          << c.what;
      body.AddText(" after");
      for (const PlacedObject& object : body.GetPlacedObjects()) {
        EXPECT_LE(object.left, object.right) << c.what;
        // Heights count upwards from the page's bottom, so the top is the larger number.
        EXPECT_LE(object.bottom, object.top) << c.what;
        for (const int edge : {object.left, object.top, object.bottom, object.right}) {
          EXPECT_LE(std::abs(edge), kMaxLayoutTwips) << c.what;
        }
      }
      for (const TextLine& line : body.GetParagraphs().back().lines) {
        EXPECT_GE(line.width, 0) << c.what;
        EXPECT_GE(line.height, 0) << c.what;
      }
    }
  }
}

// Held to the layout's bound, such a picture is larger than its page: it is
// left out, and named once.
TEST(PdfLengthBounds, ScaledPicturesBeyondTheRangeOfTwipsAreHeldToTheBoundAndLeftOut) {
  // One document serves all the steps, because the final check counts messages across every
  // refusal.
  BoundsFixture fixture;
  CPdfTextArea& body = *fixture.body;
  const std::string picture = test::WriteBlackPng(fixture.folder / "black.png");
  // As a float, 2147483647 rounds to 2^31, one more than INT_MAX, so even the smallest scale here
  // is out of int's range.
  for (const float scale : {2147483647.0f, 1e30f, std::numeric_limits<float>::infinity()}) {
    ASSERT_TRUE(body.InsertImageScaled(picture.c_str(), 0, 0, scale, scale, 0, 0, 0, 0, 1)) << scale;
    for (const TextLine& line : body.GetParagraphs().back().lines) {
      // The call succeeds even when the picture is left out, so the runs are searched instead. A
      // negative index marks a run without a picture, and this must come before the picture that
      // fits is added.
      for (const TextRun& run : line.runs) EXPECT_LT(run.image_index, 0) << scale;
    }
  }
  // The same file at a modest scale is set, which shows that the size caused the refusals.
  ASSERT_TRUE(body.InsertImageScaled(picture.c_str(), 0, 0, 100, 100, 0, 0, 0, 0, 1));
  EXPECT_GE(body.GetParagraphs().back().lines.back().runs.back().image_index, 0);
  // Floating, too: higher than the page or wider than the text, it is left out.
  ASSERT_TRUE(body.InsertImage(picture.c_str(), 0, 0, 600, 400000, 0, 0, 0, 0, 0));
  ASSERT_TRUE(body.InsertImage(picture.c_str(), 0, 0, 400000, 600, 0, 0, 0, 0, 0));
  // The inline picture set above does not count as a placed object.
  EXPECT_TRUE(body.GetPlacedObjects().empty());
  ASSERT_TRUE(body.InsertImage(picture.c_str(), 0, 0, 600, 400, 0, 0, 0, 0, 0));
  EXPECT_EQ(body.GetPlacedObjects().size(), 1u);
  // Five refusals of the same path, three scaled and two floating, give a single message.
  EXPECT_EQ(fixture.document->GetMessages(),
            std::vector<std::string>{"the picture " + picture + " is left out: it does not fit its area or its page"});
}

TEST(PdfLengthBounds, RoundingBeyondTheRangeOfItsResultGivesItsNearestEnd) {
  EXPECT_EQ(RoundHalfAway(2.5), 3);
  EXPECT_EQ(RoundHalfAway(-2.5), -3);
  EXPECT_EQ(RoundHalfAway(1e30), std::numeric_limits<long>::max());
  EXPECT_EQ(RoundHalfAway(-1e30), std::numeric_limits<long>::min());
  // NaN has no nearest end, so it gives 0.
  EXPECT_EQ(RoundHalfAway(std::nan("")), 0);
  // 3e9 fits a 64-bit long, so the limit to int must hold apart from the limit to long.
  EXPECT_EQ(RoundTwips(3e9f), INT_MAX);
  EXPECT_EQ(RoundTwips(-3e9f), INT_MIN);
  EXPECT_EQ(RoundTwips(-0.5f), -1);
  EXPECT_EQ(MillimetresToTwips(1e30f), INT_MAX);
  // 12 mm is 12 * 1440 / 25.4 = 680.3 twips, rounded to 680.
  EXPECT_EQ(MillimetresToTwips(12.0f), 680);
  EXPECT_EQ(MillimetresToTwips(-3.0f), -170);
}

// A header or footer asked for a height near the ends of int stops at its
// limit, two fifths of the page, instead of wrapping round past it.
TEST(PdfLengthBounds, HeaderAndFooterHeightsNearTheEndsOfIntStopAtTheirLimit) {
  for (const int height : {INT_MAX, INT_MAX - 5, INT_MIN, INT_MIN + 5}) {
    test::PdfFixture fixture;
    CPdfPage* page = fixture.document->GetPage(1);
    ASSERT_NE(page, nullptr);
    // Multiplying first loses less to integer division: a height of 16838 gives 6735, while
    // dividing first gives 6734.
    const int limit = page->GetHeight() * 2 / 5;
    CPdfPageArea* footer = page->GetFooterArea();
    ASSERT_NE(footer, nullptr);
    footer->SetHeight(height);
    EXPECT_LE(footer->GetRect().top, limit) << height;
    if (height > 0) {
      EXPECT_EQ(footer->GetRect().top, limit) << height;
    }
    CPdfPageArea* header = page->GetHeaderArea();
    ASSERT_NE(header, nullptr);
    header->SetHeight(height);
    // The header grows downwards, so its limit is the lowest its bottom edge may go. The footer's
    // top stops at the same line, so the two can meet but not overlap.
    EXPECT_GE(header->GetRect().bottom, limit) << height;
    if (height < 0) {
      // A negative height moves the bottom edge up instead, until the layout's bound holds it.
      EXPECT_EQ(header->GetRect().bottom, kMaxLayoutTwips) << height;
    }
  }
}

}  // namespace
}  // namespace vexo::pdf
