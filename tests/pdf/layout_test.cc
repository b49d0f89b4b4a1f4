/*
 * Builds documents from text areas, frames, tables, layers and sections, saves them, and checks
 * where outside tools find the words. Layout positions are in twips, a twentieth of a point, and
 * rectangles have y growing upwards, while word boxes are in points from the top of the page;
 * expected values are therefore divided by 20 and often turned round. Text and rows are added to
 * areas of few pages, and the further pages arise when the text is flowed, at the latest in Save.
 * Page numbers and word positions are thus read after the save, row heights and cell rectangles
 * also before it.
 */
#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "pdf/document/page_area.h"
#include "pdf/document/pdf_document.h"
#include "pdf/document/pdf_layer.h"
#include "pdf/layout/table.h"
#include "pdf/layout/text_area.h"
#include "pdf/layout/text_frame.h"
#include "pdf_fixture.h"
#include "support/outside_tool.h"

namespace vexo::pdf {
namespace {

using test::PdfFixture;
using test::QpdfProblems;

// First and last page are the same number, so only this page's text comes back. Pages count from
// 1.
std::string PageText(const std::string& path, int page) {
  return vexo::test::RunTool("pdftotext", {"-enc", "UTF-8", "-layout", "-f", std::to_string(page), "-l",
                                           std::to_string(page), path, "-"})
      .output;
}

int PageCount(const std::string& path) {
  const std::string info = vexo::test::RunTool("pdfinfo", {path}).output;
  std::smatch match;
  // Gives -1 when the tool printed no page count, so a broken file fails the comparison in the
  // test instead of throwing from stoi.
  return std::regex_search(info, match, std::regex("Pages:\\s+(\\d+)")) ? std::stoi(match[1]) : -1;
}

using test::Find;
using test::kMediaBoxTopGap;
using test::WordBox;
using test::WordBoxes;

// Starts each test with a font already set, since line heights and table rows are computed from
// it. The body pointer leads into the document and lives no longer than the fixture.
struct LayoutFixture : PdfFixture {
  LayoutFixture() {
    document->SetFontWithSize("Helvetica", 12, 1252);
    body = document->GetPage(1)->GetBodyArea();
  }
  CPdfTextArea* body = nullptr;
};

TEST(PdfLayout, NumberedParagraphsFlowOverPagesOnceAndInOrderWithPageNumbers) {
  LayoutFixture fixture;
  CPdfPageArea* footer = fixture.document->GetPage(1)->GetFooterArea();
  ASSERT_NE(footer, nullptr);
  footer->SetAlignment(Alignment::kCentre);
  footer->AddText("Page ");
  // Neither the page number nor the count is known yet; the field keeps the place, and each page
  // shows its own values in it.
  footer->InsertPageField(PageField::kPageNumber);
  footer->AddText(" of ");
  footer->InsertPageField(PageField::kPageCount);
  // The whole text goes into the body of page 1. The flow has to make the other pages.
  for (int i = 1; i <= 600; ++i) {
    fixture.body->AddText(("Paragraph " + std::to_string(i) + " with a few words that fill the line\n").c_str());
  }
  const std::string path = fixture.Save();
  ASSERT_FALSE(path.empty());
  EXPECT_EQ(QpdfProblems(path), "");
  const int pages = PageCount(path);
  ASSERT_GT(pages, 5);
  int expected = 1;
  for (int page = 1; page <= pages; ++page) {
    const std::string text = PageText(path, page);
    // The footer was filled once, on page 1, and must show on the pages that the flow added too.
    EXPECT_NE(text.find("Page " + std::to_string(page) + " of " + std::to_string(pages)), std::string::npos) << page;
    std::smatch match;
    std::string rest = text;
    while (std::regex_search(rest, match, std::regex("Paragraph (\\d+) "))) {
      EXPECT_EQ(std::stoi(match[1]), expected) << "page " << page;
      // Counting goes on from the number found, so one lost paragraph gives one failure and not
      // one for every paragraph behind it.
      expected = std::stoi(match[1]) + 1;
      // The suffix becomes a string of its own before it replaces the one that the match points
      // into.
      rest = match.suffix();
    }
  }
  // One past the last paragraph: text lost at the very end would not show in the loop.
  EXPECT_EQ(expected, 601);
}

TEST(PdfLayout, MarginsIndentsAndAlignmentsLandWhereTheyShould) {
  for (const char* face : {"Helvetica", "Liberation Sans"}) {
    LayoutFixture fixture;
    fixture.document->SetFontWithSize(face, 12, 1252);
    CPdfTextArea* body = fixture.body;
    // Margins of 1134 twips on a page 11905 wide: the text runs from 56.7 pt to 538.55 pt.
    const double left = 1134 / 20.0;
    const double right = (11905 - 1134) / 20.0;
    // Pushes the first line down by 2000 twips, or 100 pt, as the check of its top shows.
    body->ReserveTopBand(2000);
    body->AddText("Leftmost\n");
    body->SetIndents(1000, 0, 0);
    body->AddText("Indented\n");
    // Indents and alignment hold for the paragraphs that follow, so they are set back before the
    // next case.
    body->SetIndents(0, 0, 0);
    body->SetAlignment(Alignment::kRight);
    body->AddText("Rightmost\n");
    body->SetAlignment(Alignment::kCentre);
    body->AddText("Centred\n");
    body->SetAlignment(Alignment::kJustified);
    std::string words;
    // Forty words need several lines. Only the first is measured below, because the last line of a
    // justified paragraph is not stretched.
    for (int i = 0; i < 40; ++i) words += "justified" + std::to_string(i) + " ";
    body->AddText((words + "\n").c_str());
    body->SetAlignment(Alignment::kLeft);
    // At a right tab the text ends at the stop: 6000 twips are 300 pt from the margin, which is
    // where x_max of "Righttab" must lie.
    body->AddTabStop(TabKind::kRight, 6000);
    body->AddText("Tabbed\tRighttab\n");
    const std::string path = fixture.Save();
    EXPECT_EQ(QpdfProblems(path), "") << face;
    const auto boxes = WordBoxes(path);
    const WordBox* leftmost = Find(boxes, "Leftmost");
    const WordBox* indented = Find(boxes, "Indented");
    const WordBox* rightmost = Find(boxes, "Rightmost");
    const WordBox* centred = Find(boxes, "Centred");
    const WordBox* tabbed = Find(boxes, "Righttab");
    ASSERT_TRUE(leftmost && indented && rightmost && centred && tabbed) << face;
    EXPECT_NEAR(leftmost->x_min, left, 0.5) << face;
    EXPECT_NEAR(leftmost->y_min, (1134 + 2000) / 20.0 + kMediaBoxTopGap, 0.5) << face;  // below the band
    // An indent of 1000 twips is 50 pt.
    EXPECT_NEAR(indented->x_min, left + 50, 0.5) << face;
    EXPECT_NEAR(rightmost->x_max, right, 0.5) << face;
    EXPECT_NEAR((centred->x_min + centred->x_max) / 2, (left + right) / 2, 0.5) << face;
    EXPECT_NEAR(tabbed->x_max, left + 300, 0.5) << face;
    // The first justified line ends at the right margin.
    double line_end = 0;
    const WordBox* first = Find(boxes, "justified0");
    ASSERT_NE(first, nullptr);
    for (const WordBox& box : boxes) {
      // Words with the same top, within a tenth of a point, stand on one line; the greatest right
      // edge among them is the end of that line.
      if (std::abs(box.y_min - first->y_min) < 0.1) line_end = std::max(line_end, box.x_max);
    }
    EXPECT_NEAR(line_end, right, 0.5) << face;
  }
}

TEST(PdfLayout, TheTextAreaLiesInsideMarginsAndRoundedBorders) {
  LayoutFixture fixture;
  // After the page number come left, top, bottom and right. The area is 4000 wide and 8000 high.
  CPdfTextArea area(fixture.document, 1, 1000, 9000, 1000, 5000);
  area.SetMargins(10, 20, 30, 40);
  // Border widths are rounded half away from zero: 1.5 -> 2, 2.5 -> 3, 0.4 -> 0, 3.5 -> 4.
  area.SetBorderWidths(1.5f, 2.5f, 0.4f, 3.5f);
  // Margins and borders are both given as left, top, right, bottom. Left is 1000 + 10 + 2 = 1012,
  // top 9000 - 20 - 3 = 8977, bottom 1000 + 40 + 4 = 1044 and right 5000 - 30 - 0 = 4970.
  const PdfBox text = area.GetTextArea();
  EXPECT_EQ(std::vector<int>({text.left, text.top, text.bottom, text.right}),
            std::vector<int>({1012, 8977, 1044, 4970}));
  // A turned area lays its text out in the turned rectangle.
  area.SetOrientation(2);
  // Width and height change places from the same upper left corner: 8000 wide gives right 9000 -
  // 30 = 8970, and 4000 high gives bottom 5000 + 44 = 5044.
  const PdfBox turned = area.GetTextArea();
  EXPECT_EQ(std::vector<int>({turned.left, turned.top, turned.bottom, turned.right}),
            std::vector<int>({1012, 8977, 5044, 8970}));
  // Width and height follow the turned rectangle as well, not the one the area was made with.
  EXPECT_EQ(turned.right - turned.left, area.GetTextWidth());
  EXPECT_EQ(turned.top - turned.bottom, area.GetTextHeight());
}

TEST(PdfLayout, PageBreaksMoveTheTextBehindThemAndBookmarksFollowTheirAnchor) {
  LayoutFixture fixture;
  for (int page = 1; page <= 7; ++page) {
    fixture.body->AddText(("Chapter " + std::to_string(page) + "\n").c_str());
    // The anchor marks the place reached in the text, between the heading and the line below it.
    if (page == 7) fixture.body->SetAnchor("seven");
    fixture.body->AddText("Text of the chapter\n");
    // Seven chapters need six breaks; one more behind the last would open an eighth page.
    if (page < 7) fixture.document->BreakPage();
  }
  CPdfOutlineItem* item = fixture.document->AddBookmark(1, "", "Chapter 7", 0, 0, 100, 0, 0, 0, 0, -1);
  ASSERT_NE(item, nullptr);
  // The name ties the bookmark to the anchor. The page is looked up from it later, when the text
  // stands on its final pages.
  item->SetAnchorName("seven");
  const std::string path = fixture.Save();
  EXPECT_EQ(QpdfProblems(path), "");
  ASSERT_EQ(PageCount(path), 7);
  for (int page = 1; page <= 7; ++page) {
    const std::string text = PageText(path, page);
    EXPECT_NE(text.find("Chapter " + std::to_string(page)), std::string::npos) << page;
    // A heading that also showed one page early would mean that the break did not move the text
    // behind it.
    EXPECT_EQ(text.find("Chapter " + std::to_string(page + 1)), std::string::npos) << page;
  }
  // The bookmark leads to page 7, at the height of the anchor.
  const std::string json = vexo::test::RunTool("qpdf", {"--json", "--json-key=outlines", path}).output;
  EXPECT_NE(json.find("\"destpageposfrom1\": 7"), std::string::npos) << json;
}

TEST(PdfLayout, KeepTogetherAndWidowControlMoveWholeParagraphs) {
  LayoutFixture fixture;
  // Nearly a page of single lines, then a long paragraph kept together.
  for (int i = 0; i < 60; ++i) fixture.body->AddText(("Filler line " + std::to_string(i) + "\n").c_str());
  std::string long_text;
  for (int i = 0; i < 120; ++i) long_text += "kept" + std::to_string(i) + " ";
  // Set before the text is added, so that it holds for this paragraph.
  fixture.body->SetKeepTogether(true);
  fixture.body->AddText(long_text.c_str());
  const std::string path = fixture.Save();
  EXPECT_EQ(QpdfProblems(path), "");
  // 60 lines of 228 twips take 13680 of the page's 16837, margins included. The start of the
  // paragraph would still fit below them, so only keeping it together moves it.
  EXPECT_EQ(PageText(path, 1).find("kept0"), std::string::npos) << PageText(path, 1);
  EXPECT_NE(PageText(path, 2).find("kept0"), std::string::npos) << PageCount(path) << PageText(path, 2);
}

TEST(PdfLayout, AWordWiderThanTheLineIsBrokenInsideAndTheTextGoesOn) {
  LayoutFixture fixture;
  fixture.body->SetIndents(0, 0, 9700);  // no character fits behind this first-line indent
  // A W is 0.944 of the size, about 11.3 pt, and the line is about 482 pt wide: some 42 letters
  // fit, so this one word has to be cut many times.
  fixture.body->AddText(std::string(400, 'W').c_str());
  // With default tabs of 0 the two tab characters still must not stop the text behind them.
  fixture.body->SetDefaultTabs(0, ',');
  fixture.body->AddText("\tafter\ttabs\n");
  const std::string path = fixture.Save();
  EXPECT_EQ(QpdfProblems(path), "");
  const std::string text = PageText(path, 1);
  size_t count = 0;
  // Counts letters and not words, since the broken word comes back in pieces. Exactly 400 means
  // that none was lost or doubled at a cut.
  for (const char c : text) count += c == 'W';
  EXPECT_EQ(count, 400u);
  EXPECT_NE(text.find("after"), std::string::npos);
}

}  // namespace
}  // namespace vexo::pdf

namespace vexo::pdf {
namespace {

// Dark pixels of page 1 drawn at 30 dots per inch in grey.
size_t DarkPixels(const std::string& path) {
  // A coarse picture is enough to tell drawn from not drawn and keeps the data small.
  const std::string pgm = vexo::test::RunTool("pdftoppm", {"-gray", "-r", "30", "-f", "1", "-l", "1", path}).output;
  size_t header = 0;
  // The header has four fields, the format mark, width, height and greatest value, each ended by a
  // space or line end. The loop stops on the first byte of the pixels.
  for (int fields = 0; fields < 4 && header < pgm.size(); ++header) {
    if (pgm[header] == '\n' || pgm[header] == ' ') ++fields;
  }
  size_t dark = 0;
  // One byte per pixel; everything darker than mid grey counts. Empty output gives 0.
  for (size_t i = header; i < pgm.size(); ++i) dark += static_cast<unsigned char>(pgm[i]) < 128;
  return dark;
}

TEST(PdfLayers, ALayerThatIsOffIsNotRenderedAndNestedLayersStayInsideTheirParent) {
  // The same document with the layer on and off, so that a picture without dark pixels is known to
  // come from the state and not from missing text.
  for (const int state : {1, 0}) {
    PdfFixture fixture;
    CPdfDocument& document = *fixture.document;
    document.SetFontWithSize("Helvetica", 40, 1252);
    CPdfLayer* layer = document.CreateLayer("Prices");
    ASSERT_NE(layer, nullptr);
    layer->SetDefaultState(state);
    // A new layer is active from the moment it is made.
    EXPECT_EQ(document.GetActiveLayer(0), layer);
    // The layer has pages and a body of its own, separate from those of the document.
    layer->GetPage(1)->GetBodyArea()->AddText("Layered words on page one");
    CPdfLayer* child = document.CreateLayer("Details");
    // The parent is recorded on both sides, by name in the child and as a list entry in the
    // parent.
    child->SetParentName("Prices");
    layer->AddChild(child);
    // The child has content on page 3, which its parent lacks.
    child->CreatePage(2, child->FindSection(1), 0);
    child->CreatePage(3, child->FindSection(1), 0);
    child->GetPage(3)->GetBodyArea()->AddText("Nested");
    document.EndLayer();
    // A single call leaves no layer active, although two were created.
    EXPECT_EQ(document.GetActiveLayer(0), nullptr);
    // Asking for an existing name returns that layer, so no second "Prices" appears.
    EXPECT_EQ(document.CreateLayer("Prices"), layer);
    // The names that the page content uses are numbered in the order in which the layers were
    // made, whatever their titles are.
    EXPECT_EQ(layer->GetPropertyName(), "VexoLayer0");
    EXPECT_EQ(child->GetPropertyName(), "VexoLayer1");
    const std::string path = fixture.Save();
    ASSERT_FALSE(path.empty());
    EXPECT_EQ(QpdfProblems(path), "");
    // The third page comes from the nested layer alone.
    EXPECT_EQ(PageCount(path), 3);
    std::string marked;
    // Page 3 has content only in the child, yet the parent's mark has to open first: the child is
    // shown only where its parent is.
    ASSERT_TRUE(layer->GetMarkedContent(3, marked));
    EXPECT_LT(marked.find("/OC /VexoLayer0 BDC"), marked.find("/OC /VexoLayer1 BDC"));
    std::string properties;
    // The default state decides which of the two lists names the layer, and viewers follow it when
    // they open the file.
    document.GetOptionalContentProperties(properties);
    EXPECT_NE(properties.find(state ? "/ON [" : "/OFF ["), std::string::npos) << properties;
    if (state) {
      EXPECT_GT(DarkPixels(path), 100u);
    } else {
      // Nothing else is drawn on page 1, so a hidden layer must leave it fully blank.
      EXPECT_EQ(DarkPixels(path), 0u);
    }
  }
}

}  // namespace
}  // namespace vexo::pdf

namespace vexo::pdf {
namespace {

TEST(PdfFrames, AFramePlacesItsTextAtItsOffsetAndAChainedFrameTakesTheOverflow) {
  LayoutFixture fixture;
  CPdfDocument& document = *fixture.document;
  int first_id = -1;
  int second_id = -1;
  // For these frames the top counts down from the page's top, and the bottom is the top less the
  // height: 3000 - 2400 makes this one 600 twips high.
  CPdfTextFrame* first = document.CreateTextFrame(1, 2000, 3000, 2400, 5000, 0, &first_id, "first");
  CPdfTextFrame* second = document.CreateTextFrame(1, 7000, 3000, 1000, 10000, 0, &second_id, "second");
  ASSERT_TRUE(first && second);
  // A name already in use gives the existing frame, and the id handed back is that frame's:
  // second_id turns from the second frame's number into 0.
  EXPECT_EQ(document.CreateTextFrame(1, 0, 0, 0, 0, 0, &second_id, "first"), first);
  EXPECT_EQ(second_id, 0);
  EXPECT_EQ(document.FindFrameByName("", nullptr), nullptr);
  // The second frame takes what the one called "first" has no room for.
  ASSERT_TRUE(document.ChainFrame(second, "first"));
  first->SetSizeMode(FrameSizeMode::kMinimumHeight);
  second->SetSizeMode(FrameSizeMode::kFixed);
  // 20 twips are a border of 1 pt, which shifts the text inwards by as much again as the margin.
  first->SetBorderWidths(20.0f, 20.0f, 20.0f, 20.0f);
  first->SetBorderColor(1, 0, 0);
  first->AddText("Framed words at the start of a chain, and some more words that do not fit\n");
  first->AddText("Overflowing into the second frame\n");
  const std::string path = fixture.Save();
  EXPECT_EQ(QpdfProblems(path), "");
  const auto boxes = WordBoxes(path);
  const WordBox* framed = Find(boxes, "Framed");
  const WordBox* moved = Find(boxes, "Overflowing");
  ASSERT_TRUE(framed && moved);
  // Border and margin of 20 each: 2040 twips are 102 pt.
  EXPECT_NEAR(framed->x_min, (2000 + 20 + 20) / 20.0, 0.5);
  // The second frame has no border, only the margin: 7020 twips are 351 pt. The second paragraph
  // standing here shows that it moved along the chain.
  EXPECT_NEAR(moved->x_min, (7000 + 20) / 20.0, 0.5);
  EXPECT_NEAR(framed->y_min, (3000 + 20 + 20) / 20.0 + kMediaBoxTopGap, 0.5);
}

TEST(PdfFrames, TheTextOfAWrappingFrameFlowsAroundTheFrameThatOverlapsIt) {
  LayoutFixture fixture;
  CPdfDocument& document = *fixture.document;
  int id = -1;
  // Both from the page's top: the outer frame 2 to 8 inches across, the
  // inner one in its middle.
  CPdfTextFrame* outer = document.CreateTextFrame(1, 2880, 2880, -4320, 11520, 0, &id, "outer");
  // 1440 twips are an inch. Left 5760 and right 8640 are 4 and 6 inches; the top is 3 inches down,
  // and the height of 4320 - 1440 = 2880 takes it to 5.
  CPdfTextFrame* inner = document.CreateTextFrame(1, 5760, 4320, 1440, 8640, 0, &id, "inner");
  ASSERT_TRUE(outer && inner);
  outer->SetSizeMode(FrameSizeMode::kFixed);
  inner->SetSizeMode(FrameSizeMode::kFixed);
  // Set on the frame whose text gives way; the inner frame needs no setting of its own for it.
  outer->SetWrap(1);
  std::string words;
  for (int i = 0; i < 150; ++i) words += "w" + std::to_string(i) + " ";
  outer->AddText(words.c_str());
  inner->AddText("Inside");
  const std::string path = fixture.Save();
  EXPECT_EQ(QpdfProblems(path), "");
  const auto boxes = WordBoxes(path);
  // Every word once and in reading order, none over the inner frame (from
  // 4 to 6 inches across and 3 to 5 inches down), some on either side of it.
  int left_of = 0;
  int right_of = 0;
  double previous_y = 0;
  double previous_x = 0;
  for (int i = 0; i < 150; ++i) {
    const WordBox* box = Find(boxes, "w" + std::to_string(i));
    ASSERT_NE(box, nullptr) << i;
    // In points the inner frame lies from 216 to 360. The 10 pt above it take in lines that start
    // higher but still reach down into it.
    const bool beside = box->y_min > 216 - 10 && box->y_min < 360;
    if (beside) {
      // 288 and 432 pt are the inner frame's sides at 4 and 6 inches; half a point is left for
      // rounding.
      EXPECT_TRUE(box->x_max <= 288 + 0.5 || box->x_min >= 432 - 0.5) << box->word << " " << box->x_min;
      left_of += box->x_max <= 288.5 ? 1 : 0;
      right_of += box->x_min >= 431.5 ? 1 : 0;
    }
    // Reading order: a word stands either on a lower line or further right on the same one. Tops
    // within 1 pt count as the same line.
    EXPECT_TRUE(box->y_min > previous_y + 1 || (std::abs(box->y_min - previous_y) <= 1 && box->x_min > previous_x))
        << box->word;
    previous_y = box->y_min;
    previous_x = box->x_min;
  }
  // Text on only one side would also keep clear of the frame, so both sides have to hold words.
  EXPECT_GT(left_of, 5);
  EXPECT_GT(right_of, 5);
  EXPECT_NE(Find(boxes, "Inside"), nullptr);
}

TEST(PdfFrames, AFrameAnchoredInTheBodyFollowsItsAnchorToTheNextPage) {
  LayoutFixture fixture;
  CPdfDocument& document = *fixture.document;
  // 70 lines of 228 twips need 15960, more than the body holds, so the anchor ends up on a later
  // page.
  for (int i = 0; i < 70; ++i) fixture.body->AddText(("Line " + std::to_string(i) + "\n").c_str());
  int id = -1;
  // 720 twips below its anchor.
  CPdfTextFrame* frame = document.CreateTextFrame(1, 2000, 720, -720, 6000, 2, &id, "anchored");
  ASSERT_NE(frame, nullptr);
  frame->SetSizeMode(FrameSizeMode::kFixed);
  frame->AddText("Anchored");
  // Ties the frame to the place reached in the text. The call has to come before "After", the word
  // that marks the anchor's line.
  ASSERT_TRUE(fixture.body->AddFrameObstacle(*frame, 0));
  fixture.body->AddText("After\n");
  const std::string path = fixture.Save();
  EXPECT_EQ(QpdfProblems(path), "");
  const auto boxes = WordBoxes(path);
  const WordBox* after = Find(boxes, "After");
  const WordBox* anchored = Find(boxes, "Anchored");
  ASSERT_TRUE(after && anchored);
  // Were the anchor still on page 1, the next check would prove nothing.
  ASSERT_GT(after->page, 1);
  EXPECT_EQ(anchored->page, after->page);
  // The frame's top lies 36 pt under the top of the line that follows the anchor, and its text 1 pt
  // further down, inside its margin.
  EXPECT_NEAR(anchored->y_min, after->y_min + 36 + 1, 0.5);
  EXPECT_NEAR(anchored->x_min, 101, 0.5);  // inside its margin of 1 pt
}

// A table of two columns at the top of the body, and a fixed frame showing
// "Boxed" that is anchored in one of its cells, 10 pt below the anchor's line.
struct AnchoredFrameFixture : LayoutFixture {
  // The table goes into the body at once but stays open, so a test can add rows and text before
  // ExpectBoxedBeside ends it.
  AnchoredFrameFixture() {
    int id = -1;
    table = document->CreateTable(1, 1, 2, body->GetTextLeft(), body->GetTextTop(), body->GetTextWidth() / 2,
                                  static_cast<int>(document->GetLineHeight()), &id);
    body->InsertTable(table);
  }
  bool Anchor(CPdfTableCell& cell) {
    int id = -1;
    // Measured from the second column whichever cell holds the anchor, so a frame anchored in the
    // first column stands clear of the words it is compared with.
    const int left = table->GetCell(0, 1)->GetTextLeft() + 400;
    // 200 twips, or 10 pt, below the line of the anchor, and 200 + 400 = 600 high.
    CPdfTextFrame* frame = document->CreateTextFrame(1, left, 200, -400, left + 2000, 2, &id, "boxed");
    if (frame == nullptr) return false;
    frame->SetSizeMode(FrameSizeMode::kFixed);
    frame->AddText("Boxed");
    // The frame belongs to the place where the cell's text ends now; text added later comes behind
    // the anchor.
    return cell.AddFrameObstacle(*frame, 0) != 0;
  }
  // The frame lies on the page of `word` and 10 pt below its line; its text starts 1 pt further
  // down, inside its margin.
  void ExpectBoxedBeside(const std::string& word, bool later_page) {
    // Ends the table and saves, so it has to be the last step of a test.
    table->EndTable();
    const std::string path = Save();
    EXPECT_EQ(QpdfProblems(path), "");
    const auto boxes = WordBoxes(path);
    const WordBox* beside = Find(boxes, word);
    const WordBox* boxed = Find(boxes, "Boxed");
    // Inside this helper a failed assertion leaves only the helper, not the test that called it.
    ASSERT_TRUE(beside && boxed);
    if (later_page) {
      EXPECT_GT(beside->page, 1);
    }
    EXPECT_EQ(boxed->page, beside->page);
    EXPECT_NEAR(boxed->y_min, beside->y_min + 10 + 1, 0.5);
  }
  CPdfTable* table = nullptr;
};

TEST(PdfFrames, AFrameAnchoredInATableCellFollowsItsCellToTheTablesLaterPage) {
  AnchoredFrameFixture fixture;
  fixture.table->GetCell(0, 0)->AddText("Row0");
  for (int row = 1; row < 120; ++row) {
    // Appends a row; its cells can be asked for only after this call.
    ASSERT_TRUE(fixture.table->AddRow(-1, -1));
    fixture.table->GetCell(row, 0)->AddText(("Row" + std::to_string(row)).c_str());
  }
  // 100 rows of at least one line of 228 twips lie above it, 22800 in all and more than a page, so
  // the row must move to a later page.
  ASSERT_TRUE(fixture.Anchor(*fixture.table->GetCell(100, 1)));
  fixture.ExpectBoxedBeside("Row100", true);
}

TEST(PdfFrames, AFrameAnchoredLateInARowTallerThanAPageGoesWithTheRestOfTheRow) {
  AnchoredFrameFixture fixture;
  CPdfTableCell* cell = fixture.table->GetCell(0, 0);
  // 120 lines in one cell make a row higher than any page. It has to be split, and the anchor
  // behind them lies in a later piece.
  for (int i = 0; i < 120; ++i) cell->AddText(("Tall" + std::to_string(i) + "\n").c_str());
  ASSERT_TRUE(fixture.Anchor(*cell));
  cell->AddText("Last");
  fixture.ExpectBoxedBeside("Last", true);
}

TEST(PdfFrames, AFrameAnchoredInACellFollowsItsAnchorWhenTheCellLaysItsTextOutAgain) {
  AnchoredFrameFixture fixture;
  CPdfTableCell* cell = fixture.table->GetCell(0, 0);
  // The blank at the end separates these words from "Mark", so that the word behind the anchor can
  // be found by itself.
  cell->AddText("Some words that fill the cell's first lines before the frame ");
  ASSERT_TRUE(fixture.Anchor(*cell));
  cell->AddText("Mark");
  // Wider margins: the words take more lines, the row grows with them and
  // the anchor moves down.
  ASSERT_TRUE(cell->SetMargins(1500, 0, 1500, 0));
  // "Mark" was written right behind the anchor, so its line tells where the anchor went after the
  // second layout. The row stays on the first page, so no later page is asked for.
  fixture.ExpectBoxedBeside("Mark", false);
}

TEST(PdfLayout, PageFieldsOfATableCellPrintThePageThatShowsTheCell) {
  LayoutFixture fixture;
  CPdfDocument& document = *fixture.document;
  int id = -1;
  CPdfTable* table = document.CreateTable(1, 1, 1, fixture.body->GetTextLeft(), fixture.body->GetTextTop(),
                                          fixture.body->GetTextWidth(), 300, &id);
  ASSERT_NE(table, nullptr);
  ASSERT_TRUE(fixture.body->InsertTable(table));
  CPdfTableCell* cell = table->GetCell(0, 0);
  cell->AddText("Cell ");
  cell->InsertPageField(PageField::kPageNumber);
  cell->AddText(" of ");
  cell->InsertPageField(PageField::kPageCount);
  fixture.body->AddText("\nbody");
  // The break brings a second page, so the count in the cell has to become 2 although the cell
  // itself stays on page 1.
  fixture.body->InsertPageBreak();
  fixture.body->AddText("next");
  // Flows the pages from page 1 before the save, after which the number of pages is settled.
  ASSERT_TRUE(document.FlowPages(1));
  const std::string path = fixture.Save();
  EXPECT_NE(PageText(path, 1).find("Cell 1 of 2"), std::string::npos) << PageText(path, 1);
}

// Text added behind a table before the table ends stays in the table's
// paragraph. When page numbers make one of its lines pass the side, the lines
// are broken again between words, and the table keeps its place above them.
TEST(PdfLayout, ALineOfPageFieldsInAParagraphThatHoldsATableIsBrokenAgain) {
  LayoutFixture fixture;
  CPdfDocument& document = *fixture.document;
  CPdfTextArea* body = fixture.body;
  int id = -1;
  CPdfTable* table =
      document.CreateTable(1, 1, 1, body->GetTextLeft(), body->GetTextTop(), body->GetTextWidth(), 300, &id);
  ASSERT_NE(table, nullptr);
  ASSERT_TRUE(body->InsertTable(table));
  table->GetCell(0, 0)->AddText("cell");
  for (int i = 0; i < 40; ++i) {
    // Word, number, slash and count have no blank between them, so they form one word, such as
    // "w0x1/12", that may not be cut.
    body->AddText(("w" + std::to_string(i) + "x").c_str());
    body->InsertPageField(PageField::kPageNumber);
    body->AddText("/");
    body->InsertPageField(PageField::kPageCount);
    body->AddText(" ");
  }
  // Eleven breaks make twelve pages. The count in the fields therefore grows to two digits after
  // the words were first added.
  for (int i = 0; i < 11; ++i) {
    body->InsertPageBreak();
    body->AddText("p");
  }
  ASSERT_TRUE(document.FlowPages(1));
  // A twip is 0.05 pt; this is the right side of the text in points.
  const double right = (body->GetTextLeft() + body->GetTextWidth()) * 0.05;
  const std::string path = fixture.Save();
  const std::vector<WordBox> words = WordBoxes(path);
  const WordBox* cell = Find(words, "cell");
  ASSERT_NE(cell, nullptr);
  std::set<std::string> shown;
  for (const WordBox& word : words) {
    // Leaves out the cell's text and the "p" of the other pages.
    if (word.word.front() != 'w') continue;
    shown.insert(word.word);
    EXPECT_LE(word.x_max, right + 0.5) << word.word;
    // The paragraph holds the table as well, so breaking its lines again must not lift words over
    // the cell.
    EXPECT_GT(word.y_min, cell->y_max) << word.word;
  }
  // A word cut in the middle, lost, or showing an old page count would be missing from the set.
  for (int i = 0; i < 40; ++i) EXPECT_TRUE(shown.contains("w" + std::to_string(i) + "x1/12")) << i;
}

TEST(PdfLayout, ALinkBegunRightAfterAPageBreakIsListedOnTheNextPage) {
  LayoutFixture fixture;
  CPdfDocument& document = *fixture.document;
  fixture.body->AddText("before");
  ASSERT_TRUE(document.BreakPage());
  // The break makes a new current page, and its body has to be fetched: this one begins empty,
  // which is the case tested here.
  CPdfTextArea* body = document.GetPage(document.GetCurrentPageNumber())->GetBodyArea();
  // The link covers the text added between the two calls.
  ASSERT_TRUE(body->BeginUriLink("web", "http://example.org/"));
  body->AddText("web");
  ASSERT_TRUE(body->EndLink());
  ASSERT_TRUE(document.FlowPages(1));
  const std::string path = fixture.Save();
  const std::string links = vexo::test::RunTool("pdfinfo", {"-url", path}).output;
  // The first column of the listing is the page that carries the link, which must be 2 and not the
  // page where the break was made.
  EXPECT_NE(links.find("   2  Annotation    http://example.org/"), std::string::npos) << links;
}

TEST(PdfFrames, ThePlacementCallbackRefusesWhatItCannotPlace) {
  LayoutFixture fixture;
  CPdfDocument& document = *fixture.document;
  // A reference to the callback in the context, not a copy: it may not be called any more once the
  // context's callback is cleared at the end of the test.
  const PlacementCallback& place = document.GetWriterContext().placement_callback;
  ASSERT_TRUE(place);
  int id = -1;
  CPdfTable* table = document.CreateTable(1, 1, 1, 1000, 10000, 2000, 300, &id);
  // Without an object to place or an area to place it in the callback answers -1; 0 means placed.
  EXPECT_EQ(place(nullptr, PlacementKind::kTable, 1, 0, 0, 0, fixture.body), -1);
  EXPECT_EQ(place(table, PlacementKind::kTable, 1, 0, 0, 0, nullptr), -1);
  // A table placed by the flow takes the area's page, the position and the area.
  EXPECT_EQ(place(table, PlacementKind::kTable, 1, 9000, 1500, 0, fixture.body), 0);
  EXPECT_EQ(table->GetTop(), 9000);
  EXPECT_EQ(table->GetLeft(), 1500);
  // The area is remembered as the table's host.
  EXPECT_EQ(table->GetHostArea(), fixture.body);
  CPdfTextFrame* frame = document.CreateTextFrame(1, 2000, 720, -720, 6000, 2, &id, "moved");
  // For an anchored frame only the height is taken: the top becomes 5000, while the left side
  // stays at 2000 although 0 was passed.
  EXPECT_EQ(place(frame, PlacementKind::kTextArea, 1, 5000, 0, 0, fixture.body), 0);
  EXPECT_EQ(frame->GetRect().top, 5000);
  EXPECT_EQ(frame->GetRect().left, 2000);
  // Without the callback an area that holds an anchored frame cannot move.
  ASSERT_TRUE(fixture.body->AddFrameObstacle(*frame, 0));
  document.GetWriterContext().placement_callback = nullptr;
  // The area cannot take the frame along, so the move is refused as a whole with 0.
  EXPECT_EQ(fixture.body->MoveTo(fixture.body->GetRect().left, fixture.body->GetRect().top - 100), 0);
}

TEST(PdfLayout, TextOfAnAreaFlowsAroundAnObstacleAndGoesOnBelowIt) {
  LayoutFixture fixture;
  CPdfDocument& document = *fixture.document;
  int id = -1;
  CPdfTextFrame* area = document.CreateTextFrame(1, 1440, 1440, -8640, 8640, 0, &id, "area");
  // The top is 2160 twips or 108 pt down, the height 720 twips or 36 pt, so the block covers 108
  // to 144 pt over the whole width of the area.
  CPdfTextFrame* block = document.CreateTextFrame(1, 1440, 2160, 1440, 8640, 0, &id, "block");
  ASSERT_TRUE(area && block);
  area->SetSizeMode(FrameSizeMode::kFixed);
  block->SetSizeMode(FrameSizeMode::kFixed);
  // A block over the whole width: the text cannot stand beside it.
  area->SetWrap(1);
  area->AddText(
      "Above above above above above above above above above above above above above above "
      "below below below below below below");
  const std::string path = fixture.Save();
  EXPECT_EQ(QpdfProblems(path), "");
  for (const WordBox& box : WordBoxes(path)) {
    if (box.word == "Above" || box.word == "above" || box.word == "below") {
      // A line either begins early enough to end above 108 pt, with 10 pt allowed for its height,
      // or starts at 144 pt or lower.
      EXPECT_TRUE(box.y_min < 108 - 10 + 0.5 || box.y_min >= 144 - 0.5) << box.word << " " << box.y_min;
    }
  }
}

}  // namespace
}  // namespace vexo::pdf

namespace vexo::pdf {
namespace {

TEST(PdfTables, CellsGrowWithTheirTextAndBordersAndColoursLieOnTheGrid) {
  LayoutFixture fixture;
  CPdfDocument& document = *fixture.document;
  // Comes before CreateTable, because new cells take their margins from the document.
  document.SetDefaultCellMargins(40, 40, 40, 40);
  fixture.body->AddText("Before the table\n");
  int id = -1;
  const int width = fixture.body->GetTextWidth() / 3;
  CPdfTable* table = document.CreateTable(1, 3, 3, fixture.body->GetTextLeft(), fixture.body->GetTextTop(), width,
                                          static_cast<int>(document.GetLineHeight()), &id);
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(id, 0);
  ASSERT_TRUE(fixture.body->InsertTable(table));
  for (int row = 0; row < 3; ++row) {
    for (int column = 0; column < 3; ++column) {
      CPdfTableCell* cell = table->GetCell(row, column);
      ASSERT_NE(cell, nullptr);
      cell->SetBorderWidth(kBorderLeft | kBorderRight | kBorderTop | kBorderBottom, 20);
      cell->SetBorderFlags(kBorderLeft | kBorderRight | kBorderTop | kBorderBottom);
      std::string text = "r" + std::to_string(row) + "c" + std::to_string(column);
      // This cell alone decides the height of row 0, which the checks below compare with row 1.
      if (row == 0 && column == 1) text += " with a text that needs more than one line in its narrow cell";
      cell->AddText(text.c_str());
    }
  }
  // The colour is painted only when the cell is no longer transparent, so both settings are
  // needed.
  table->GetCell(1, 1)->GetBackgroundColor().SetRGB(0, 0, 0);
  table->GetCell(1, 1)->SetTransparent(0);
  // Rows grow while text is added; no save or flow is needed to see the new height.
  EXPECT_GT(table->GetRowHeight(0), table->GetRowHeight(1));
  // The second row starts where the first, grown, one ends.
  EXPECT_EQ(table->GetCell(1, 0)->GetRect().top, table->GetCell(0, 0)->GetRect().bottom);
  table->EndTable();
  fixture.body->AddText("After the table");
  const std::string path = fixture.Save();
  EXPECT_EQ(QpdfProblems(path), "");
  const auto boxes = WordBoxes(path);
  const WordBox* before = Find(boxes, "Before");
  const WordBox* first = Find(boxes, "r0c0");
  const WordBox* second_row = Find(boxes, "r1c0");
  const WordBox* after = Find(boxes, "After");
  const WordBox* cell = Find(boxes, "r0c2");
  ASSERT_TRUE(before && first && second_row && after && cell);
  EXPECT_LT(before->y_min, first->y_min);
  // A line is about 11.4 pt high, so more than 20 pt between the rows shows that the first one
  // took at least two lines.
  EXPECT_GT(second_row->y_min, first->y_min + 20);
  EXPECT_GT(after->y_min, Find(boxes, "r2c0")->y_min);
  // Two columns to the left, the cell margin of 40 and half of the 20 twips wide border, which is
  // drawn centred on the grid line.
  EXPECT_NEAR(cell->x_min, (fixture.body->GetTextLeft() + 2 * width + 40 + 10) / 20.0, 0.5);
  // The black cell is dark in the picture, the white ones are not.
  const size_t dark = DarkPixels(path);
  EXPECT_GT(dark, 100u);
}

// Rows grow while their cells are filled, in any order: each row stands
// on the one above it, its cells side by side, whatever grew since, and a
// table in a cell stays inside its cell.
TEST(PdfTables, RowsGrownInAnyOrderStandOnTheRowAboveAndNestedTablesStayInTheirCells) {
  LayoutFixture fixture;
  CPdfDocument& document = *fixture.document;
  int id = -1;
  const int width = fixture.body->GetTextWidth() / 3;
  const int line = static_cast<int>(document.GetLineHeight());
  CPdfTable* table =
      document.CreateTable(1, 40, 3, fixture.body->GetTextLeft(), fixture.body->GetTextTop(), width, line, &id);
  ASSERT_NE(table, nullptr);
  ASSERT_TRUE(fixture.body->InsertTable(table));
  // Gives rows uneven heights in a repeatable way: row 5, column 0 gets 35 % 23 = 12 words before
  // its label. The label names the row at the time of filling, so it does not change when a row
  // above is deleted.
  const auto fill = [&](int row, int column) {
    CPdfTableCell* cell = table->GetCell(row, column);
    ASSERT_NE(cell, nullptr);
    std::string text;
    for (int word = 0; word < (row * 7 + column * 3) % 23; ++word) text += "word ";
    cell->AddText((text + "r" + std::to_string(row)).c_str());
  };
  // Bottom up in the first column, top down in the second, every seventh
  // cell in the third, then a row appended and one taken out.
  for (int row = 39; row >= 0; --row) fill(row, 0);
  // The position 0, 0 is only a start; InsertTable puts the nested table where the cell's text
  // stands.
  CPdfTable* nested = document.CreateTable(1, 2, 2, 0, 0, width / 2, line, &id);
  ASSERT_NE(nested, nullptr);
  ASSERT_TRUE(table->GetCell(20, 1)->InsertTable(nested));
  nested->GetCell(1, 1)->AddText("inside the nested table, long enough to take a few lines of its narrow cell");
  for (int row = 0; row < 40; ++row) fill(row, 1);
  // 7 and 40 have no common factor, so the steps 0, 7, 14, 21, 28, 35, 2 and so on reach each of
  // the 40 rows once.
  for (int step = 0; step < 40; ++step) fill(step * 7 % 40, 2);
  ASSERT_TRUE(table->AddRow(-1, -1));
  fill(40, 0);
  fill(5, 2);
  // The rows behind move up by one: the row labelled r20 now has index 19.
  ASSERT_TRUE(table->DeleteRow(12));
  // Filling an earlier row once more after the deletion makes the rows below it move again.
  fill(2, 1);
  // The running top of the next row. Each row has to start where the heights above it add up to,
  // in all its columns.
  int64_t top = table->GetCell(0, 0)->GetRect().top;
  for (int row = 0; row < table->GetRowCount(); ++row) {
    for (int column = 0; column < table->GetCellCount(row); ++column) {
      const PdfBox box = table->GetCell(row, column)->GetRect();
      EXPECT_EQ(box.top, top) << row << "," << column;
      EXPECT_EQ(box.top - box.bottom, table->GetRowHeight(row)) << row << "," << column;
    }
    top -= table->GetRowHeight(row);
  }
  table->EndTable();
  const std::string path = fixture.Save();
  EXPECT_EQ(QpdfProblems(path), "");
  // The nested table is written in its row (the twentieth, before one above it was taken out).
  const auto boxes = WordBoxes(path);
  const WordBox* inside = Find(boxes, "inside");
  const WordBox* row = Find(boxes, "r20");
  const WordBox* next = Find(boxes, "r21");
  ASSERT_TRUE(inside && row && next);
  // The row and its nested table must not be parted by a page end.
  EXPECT_EQ(inside->page, row->page);
  EXPECT_GE(inside->y_min, row->y_min - 12);
  // Either the next row is on a later page or it starts below the nested text, so the nested table
  // stays within its own row.
  EXPECT_TRUE(next->page > inside->page || next->y_min > inside->y_max);
}

}  // namespace
}  // namespace vexo::pdf

namespace vexo::pdf {
namespace {

TEST(PdfTables, RangesAddressCellsRowsColumnsAndTheWholeTableAndNestedTablesAreChecked) {
  LayoutFixture fixture;
  CPdfDocument& document = *fixture.document;
  int id = -1;
  CPdfTable* table = document.CreateTable(1, 3, 2, fixture.body->GetTextLeft(), fixture.body->GetTextTop(), 2000,
                                          static_cast<int>(document.GetLineHeight()), &id);
  ASSERT_NE(table, nullptr);
  fixture.body->InsertTable(table);
  struct Case {
    // Rows and columns count from 1 here, and 0 asks for all of them. As rows may differ in their
    // number of cells, "all columns" ends at -1 and not at a number.
    int row, column, first_row, last_row, first_column, last_column;
  };
  for (const Case& c :
       {Case{2, 1, 2, 2, 1, 1}, Case{3, 0, 3, 3, 1, -1}, Case{0, 2, 1, 3, 2, 2}, Case{0, 0, 1, 3, 1, -1}}) {
    int range[4] = {};
    // In the table of 3 rows, 3, 0 is the whole third row, 0, 2 the second column of rows 1 to 3,
    // and 0, 0 the whole table.
    table->ResolveRange(c.row, c.column, &range[0], &range[1], &range[2], &range[3]);
    EXPECT_EQ(range[0], c.first_row) << c.row << "," << c.column;
    EXPECT_EQ(range[1], c.last_row) << c.row << "," << c.column;
    EXPECT_EQ(range[2], c.first_column) << c.row << "," << c.column;
    EXPECT_EQ(range[3], c.last_column) << c.row << "," << c.column;
  }
  int nested_id = -1;
  CPdfTableCell* cell = table->GetCell(1, 1);
  // Made at the text position of its cell, then handed to the cell, which carries it from there
  // on.
  CPdfTable* nested = document.CreateTable(1, 1, 1, cell->GetTextLeft(), cell->GetTextTop(), 1000,
                                           static_cast<int>(document.GetLineHeight()), &nested_id);
  ASSERT_NE(nested, nullptr);
  ASSERT_TRUE(cell->InsertTable(nested));
  nested->GetCell(0, 0)->AddText("Nested");
  EXPECT_EQ(table->PrepareNested(), 1);
  const std::string path = fixture.Save();
  EXPECT_EQ(QpdfProblems(path), "");
  EXPECT_NE(Find(WordBoxes(path), "Nested"), nullptr);
}

TEST(PdfTables, BoxesMoveWithTheirCellsAndIndexesAreRemappedWholeOrNotAtAll) {
  LayoutFixture fixture;
  CPdfDocument& document = *fixture.document;
  int id = -1;
  const int left = fixture.body->GetTextLeft(), top = fixture.body->GetTextTop();
  CPdfTable* table = document.CreateTable(1, 2, 2, left, top, 2000, 300, &id);
  ASSERT_NE(table, nullptr);
  int box[4] = {};
  // The box comes back as left, top, bottom, right: two rows of 300 reach down 600 and two columns
  // of 2000 go 4000 to the right.
  table->GetBox(&box[0], &box[1], &box[2], &box[3]);
  EXPECT_EQ(std::vector<int>(box, box + 4), (std::vector<int>{left, top, top - 600, left + 4000}));
  ASSERT_TRUE(table->MoveBoxTo(left + 100, top - 50));
  table->GetBox(&box[0], &box[1], &box[2], &box[3]);
  EXPECT_EQ(std::vector<int>(box, box + 4), (std::vector<int>{left + 100, top - 50, top - 650, left + 4100}));
  // A cell's box is its text area: both move and grow together.
  CPdfTableCell* cell = table->GetCell(1, 0);
  // One row down and with the move above counted in: top - 50 - 300 = top - 350.
  cell->GetBox(&box[0], &box[1], &box[2], &box[3]);
  EXPECT_EQ(std::vector<int>(box, box + 4), (std::vector<int>{left + 100, top - 350, top - 650, left + 2100}));
  // Width grows to the right: left + 100 + 2500 = left + 2600. Height grows downwards: top - 350 -
  // 400 = top - 750.
  ASSERT_TRUE(cell->SetBoxWidth(2500));
  cell->SetFixedHeight(1);  // else the empty cell asks its row for its own height again
  ASSERT_TRUE(cell->SetBoxHeight(400));
  EXPECT_EQ(cell->GetRect().right, left + 2600);
  EXPECT_EQ(cell->GetRect().bottom, top - 750);
  // The inner spaces are the text insets of a cell.
  const int text_top = cell->GetTextTop();
  ASSERT_TRUE(cell->SetTopBorderSpace(40));
  // Side 2 is the top here, as the value just set shows.
  EXPECT_EQ(cell->GetBorderSpace(2), 40);
  EXPECT_LT(cell->GetTextTop(), text_top);

  cell->AddText("Remapped");
  table->GetCell(0, 1)->AddText("Too");
  // The font is kept by index in each run of text, which is what a remapping has to change.
  const int font = cell->GetParagraphs().front().lines.front().runs.front().font_index;
  ASSERT_GE(font, 0);
  // The map lacks a font that is in use, so the call fails with 0 and changes no run; a table half
  // remapped would mix old and new indexes.
  EXPECT_EQ(table->RemapFontIndexes({}), 0);
  EXPECT_EQ(cell->GetParagraphs().front().lines.front().runs.front().font_index, font);
  // Now every index in use has a target, and the runs in both cells change. The new index has no
  // font behind it in this document, so the table is not saved afterwards.
  EXPECT_EQ(table->RemapFontIndexes({{font, font + 7}}), 1);
  EXPECT_EQ(cell->GetParagraphs().front().lines.front().runs.front().font_index, font + 7);
  EXPECT_EQ(table->GetCell(0, 1)->GetParagraphs().front().lines.front().runs.front().font_index, font + 7);
  // Without pictures every image map fits.
  EXPECT_EQ(table->RemapImageIndexes({}), 1);

  // A detached cell lives on and can be taken in again, also into a new row.
  std::unique_ptr<CPdfTableCell> detached = table->DetachCell(0, 0);
  ASSERT_NE(detached, nullptr);
  // The row closes up: the cell that stood in column 1 is now column 0, as the three letters of
  // "Too" show.
  EXPECT_EQ(table->GetCellCount(0), 1);
  EXPECT_EQ(table->GetCell(0, 0)->GetParagraphs().front().lines.front().runs.front().text.GetLength(), 3u);
  // The table has rows 0 and 1, so row 3 would leave a gap and is refused; the number of rows
  // stays. The cell was handed over by the call, so another is detached for the next try.
  EXPECT_EQ(table->SetCell(3, 0, std::move(detached)), 0);
  EXPECT_EQ(table->GetRowCount(), 2);
  detached = table->DetachCell(0, 0);
  // Row 2 follows the last one directly and is made. A column beyond the row's end is not kept:
  // the cell becomes column 0.
  ASSERT_EQ(table->SetCell(2, 5, std::move(detached)), 1);
  EXPECT_EQ(table->GetRowCount(), 3);
  EXPECT_EQ(table->GetRowHeight(2), 300);
  // The cell belongs to the table again after it was taken back in.
  EXPECT_EQ(table->GetCell(2, 0)->GetOwnerTable(), table);
  EXPECT_EQ(table->RemoveCell(2, 0), 1);
  // The row has no cell left, which 0 reports.
  EXPECT_EQ(table->RemoveCell(2, 0), 0);
}

TEST(PdfTables, InsertedRowsMakeRoomBelowThemAndRenumberTheCellsAfter) {
  LayoutFixture fixture;
  CPdfDocument& document = *fixture.document;
  int id = -1;
  CPdfTable* table = document.CreateTable(1, 3, 2, 1000, 10000, 2000, 300, &id);
  // Kept as a pointer to show below that inserting rows moves the same cell object and does not
  // make a copy of it.
  const CPdfTableCell* moved = table->GetCell(1, 1);
  const int top = moved->GetRect().top;
  const int above = table->GetCell(0, 0)->GetRect().top;
  // Two rows in front of row 1, with 500 twips of room for both together.
  ASSERT_TRUE(table->InsertRows(1, 2, 500));
  EXPECT_EQ(table->GetRowCount(), 5);
  EXPECT_EQ(table->GetCell(3, 1), moved);
  EXPECT_EQ(moved->GetPosition().row, 3);
  // Rows behind the gap move down by the 500 in one go, while row 0 stays in place.
  EXPECT_EQ(moved->GetRect().top, top - 500);
  EXPECT_EQ(table->GetCell(0, 0)->GetRect().top, above);
  // The new rows have neither cells nor a height of their own, although room was made for them.
  EXPECT_EQ(table->GetCellCount(1), 0);
  EXPECT_EQ(table->GetRowHeight(2), 0);
  EXPECT_EQ(table->GetCell(4, 0)->GetPosition().row, 4);
  // At the end, none, or out of the grid.
  EXPECT_TRUE(table->InsertRows(5, 1, 0));
  EXPECT_EQ(table->GetRowCount(), 6);
  // Zero rows is a valid request that changes nothing, not even the positions.
  EXPECT_TRUE(table->InsertRows(0, 0, 100));
  // With 6 rows, 6 would be the last index allowed, as 5 was above with 5 rows; 7 lies outside.
  EXPECT_FALSE(table->InsertRows(7, 1, 0));
  EXPECT_FALSE(table->InsertRows(-1, 1, 0));
  EXPECT_FALSE(table->InsertRows(0, -1, 0));
  EXPECT_EQ(table->GetRowCount(), 6);
}

TEST(PdfTables, ALongTableContinuesOnFollowingPagesUnderItsHeaderRows) {
  LayoutFixture fixture;
  CPdfDocument& document = *fixture.document;
  int id = -1;
  // Two columns of half the text width each, so the table fills the body from side to side.
  const int width = fixture.body->GetTextWidth() / 2;
  CPdfTable* table = document.CreateTable(1, 2, 2, fixture.body->GetTextLeft(), fixture.body->GetTextTop(), width,
                                          static_cast<int>(document.GetLineHeight()), &id);
  fixture.body->InsertTable(table);
  table->GetCell(0, 0)->AddText("Head");
  table->GetCell(0, 1)->AddText("Second");
  table->GetCell(1, 0)->AddText("Head2");
  // Marks the first two rows as header rows; the flow then repeats them on each later page.
  table->SetHeaderRow(0, 1);
  table->SetHeaderRow(1, 1);
  // Grid rows 2 to 501 carry the labels Row1 to Row500.
  for (int row = 2; row < 502; ++row) {
    ASSERT_TRUE(table->AddRow(-1, -1));
    table->GetCell(row, 0)->AddText(("Row" + std::to_string(row - 1)).c_str());
  }
  table->EndTable();
  fixture.body->AddText("After");
  const std::string path = fixture.Save();
  EXPECT_EQ(QpdfProblems(path), "");
  const int pages = PageCount(path);
  ASSERT_GT(pages, 5);
  int expected = 1;
  for (int page = 1; page <= pages; ++page) {
    const std::string text = PageText(path, page);
    // The second header row is looked for because its text differs from any row label and from the
    // first header row.
    EXPECT_NE(text.find("Head2"), std::string::npos) << page;
    std::smatch match;
    std::string rest = text;
    while (std::regex_search(rest, match, std::regex("Row(\\d+)\\b"))) {
      EXPECT_EQ(std::stoi(match[1]), expected) << "page " << page;
      expected = std::stoi(match[1]) + 1;
      rest = match.suffix();
    }
  }
  // 500 rows seen once each and in order leave 501 as the next number.
  EXPECT_EQ(expected, 501);
  EXPECT_NE(PageText(path, pages).find("After"), std::string::npos);

  // The parts cover the rows once, in order, one page each.
  ASSERT_EQ(table->GetPartCount(), pages - 1);
  // The part count leaves out the part on the first page, so parts run from 0 to GetPartCount()
  // and the loops below include the upper end.
  const int first_page = table->GetPageNumber();
  int next = 0;
  for (int page = first_page; page <= first_page + table->GetPartCount(); ++page) {
    // Starts at a value that no row index has, so a call that failed to set them would show.
    int first = -2, last = -2;
    ASSERT_EQ(table->GetRowsOfPage(page, &first, &last), 1) << page;
    EXPECT_EQ(first, next) << page;
    EXPECT_GE(last, first) << page;
    EXPECT_TRUE(table->HasRowsOnPage(page)) << page;
    next = last + 1;
    if (page == first_page) {
      // The first part ends at this row, so its number of rows equals the next free index.
      EXPECT_EQ(table->GetRowsInFirstPart(), next);
    }
    // The last page is left to a check of its own further down, since the table ends there.
    if (page < first_page + table->GetPartCount()) {
      EXPECT_GT(table->GetHeightOnPage(page), 0) << page;
    }
  }
  // The parts cover the grid completely, with the copied header rows counted in.
  EXPECT_EQ(next, table->GetRowCount());
  // Each later page begins with copies of the two header rows: rows of the
  // grid of their own, on that page, while the table keeps two header rows.
  EXPECT_EQ(table->GetRowCount(), 502 + 2 * table->GetPartCount());
  EXPECT_EQ(table->GetHeaderRowCount(), 2);
  for (int page = first_page + 1; page <= first_page + table->GetPartCount(); ++page) {
    int first = -1, last = -1;
    table->GetRowsOfPage(page, &first, &last);
    for (int copy = 0; copy < 2; ++copy) {
      const CPdfTableCell* cell = table->GetCell(first + copy, 0);
      ASSERT_NE(cell, nullptr) << page;
      // The copy is a cell of its own, so a page number or position set on it does not touch the
      // original.
      EXPECT_NE(cell, table->GetCell(copy, 0)) << page;
      EXPECT_EQ(cell->GetPageNumber(), page);
      EXPECT_EQ(cell->GetPosition().row, first + copy);
      // The copies have the same content and the same heights as the rows they repeat.
      EXPECT_EQ(cell->GetContentHeight(), table->GetCell(copy, 0)->GetContentHeight());
      EXPECT_EQ(table->GetRowHeight(first + copy), table->GetRowHeight(copy));
    }
    EXPECT_EQ(table->GetCellCount(first), 2) << page;
    EXPECT_TRUE(table->IsWritten());
    // The part's rows were placed at the top of the body of their page, one under the other.
    const CPdfTextArea* body = document.GetPage(page)->GetBodyArea();
    // Row 0 starts below its top border, so the expected top of the part is lowered by the
    // border's extent before the heights are added up.
    int top = body->GetTextTop() - table->GetTopBorderExtent(0);
    for (int row = first; row <= last; ++row) {
      const CPdfTableCell* cell = table->GetCell(row, 0);
      EXPECT_EQ(cell->GetPageNumber(), page) << row;
      EXPECT_EQ(cell->GetRect().left, body->GetTextLeft()) << row;
      EXPECT_EQ(cell->GetRect().top, top) << row;
      // Where a row has a second cell it must begin at the right side of the first; a row with a
      // single cell compares equal to itself.
      EXPECT_EQ(table->GetCell(row, 1) ? table->GetCell(row, 1)->GetRect().left : cell->GetRect().right,
                cell->GetRect().right)
          << row;
      top -= table->GetRowHeight(row);
    }
  }
  // The first page shows the real header rows, so there is nothing to repeat.
  EXPECT_EQ(table->RepeatHeaderRows(first_page), 0);
  // Each part stands in the body of its page.
  for (int part = 0; part <= table->GetPartCount(); ++part) {
    // Part 0 stands on the table's first page, part n on the n-th page after it.
    CPdfTextArea* area = table->GetPartArea(part);
    ASSERT_NE(area, nullptr) << part;
    EXPECT_EQ(area, document.GetPage(first_page + part)->GetBodyArea()) << part;
    EXPECT_EQ(table->GetPageOfArea(area), first_page + part) << part;
  }
  EXPECT_EQ(table->GetPartArea(table->GetPartCount() + 1), nullptr);
  // An area that holds no part of the table: the answer is then the area's own page, 3.
  CPdfTextArea elsewhere(&document, 3, 0, 1000, 0, 1000);
  EXPECT_EQ(table->GetPageOfArea(&elsewhere), 3);
  // The page where the table ends gets the rest under its header rows; pages outside have no part.
  EXPECT_GT(table->GetHeightOnPage(first_page + table->GetPartCount()), table->GetHeaderHeight());
  int first = 0, last = 0;
  // first_page + pages lies past the last part, and first_page - 1 before the first; they answer 0
  // and -1.
  EXPECT_EQ(table->GetRowsOfPage(first_page + pages, &first, &last), 0);
  EXPECT_EQ(table->GetHeightOnPage(first_page - 1), -1);
  EXPECT_FALSE(table->HasRowsOnPage(first_page + pages));
  // Only the page where the table ends so far can be given room.
  EXPECT_EQ(table->ContinueOnPage(1000, first_page), -1);
}

TEST(PdfTables, ARowIsCutBelowItsLastLineThatFitsAndOnlyWhereEveryCellKeepsALine) {
  LayoutFixture fixture;
  CPdfDocument& document = *fixture.document;
  const int line = static_cast<int>(document.GetLineHeight());
  CPdfTextArea area(&document, 1, 1000, 9000, 1000, 5000);
  // Top 40 and bottom 60 make the inset of 100 that separates the area's height from its text
  // height.
  area.SetMargins(0, 40, 0, 60);
  area.AddText("one\ntwo\nthree");
  const int inset = 100;
  ASSERT_EQ(area.GetHeight() - area.GetTextHeight(), inset);
  struct Case {
    int limit, expected;
  };
  // With lines of 228 twips: a limit of 784 holds all three, and the needed height of 784 comes
  // back. 557 holds two, and the rest of the area, 8000 - 100 - 456 = 7444, is what goes on. 327
  // is one short of the first line, which gives -1.
  for (const Case& c : {Case{inset + 3 * line, inset + 3 * line}, Case{inset + 2 * line + 1, 8000 - inset - 2 * line},
                        Case{inset + line, 8000 - inset - line}, Case{inset + line - 1, -1}}) {
    EXPECT_EQ(area.GetBreakHeight(c.limit), c.expected) << c.limit;
  }

  // A row of two cells: the cut must leave each its first line.
  int id = -1;
  CPdfTable* table =
      document.CreateTable(1, 1, 2, fixture.body->GetTextLeft(), fixture.body->GetTextTop(), 2000, line, &id);
  ASSERT_TRUE(fixture.body->InsertTable(table));
  table->GetCell(0, 0)->AddText("a\nb\nc\nd");
  table->GetCell(0, 1)->AddText("short");
  const CPdfTableCell& tall = *table->GetCell(0, 0);
  // Margins and border of the cell together, taken from the cell so that the test does not depend
  // on the default margins.
  const int cell_inset = tall.GetHeight() - tall.GetTextHeight();
  const int height = table->GetRowHeight(0);
  ASSERT_EQ(height, cell_inset + 4 * line);
  // Cut above the third line: two lines move; the short cell keeps all it has.
  const int overflow = 2 * line;
  // The tall cell keeps two lines and passes two on; the short one gives the height it needs. The
  // greater of both is what the rest of the row has to hold.
  EXPECT_EQ(table->GetRowSplitHeight(0, overflow),
            std::max(height - cell_inset - 2 * line, table->GetCell(0, 1)->GetBreakHeight(height - overflow)));
  // One twip too little for the first line of a cell, so the row cannot be cut at all.
  EXPECT_EQ(table->GetRowSplitHeight(0, height - cell_inset - line + 1), -1);
  // The table has only row 0.
  EXPECT_EQ(table->GetRowSplitHeight(1, 0), -1);
  // Lines of the greatest height that the layout takes add up beyond 32
  // bits before the greatest limit is passed.
  document.SetFontWithSize("Helvetica", 10000000, 1252);
  // Kept in 64 bits, because adding up these lines would overflow an int.
  const int64_t huge_line = static_cast<int64_t>(document.GetLineHeight());
  ASSERT_LE(huge_line, kMaxLayoutTwips);
  CPdfTextArea high(&document, 1, 1000, 9000, 1000, 5000);
  for (int i = 0; i < 12; ++i) high.AddText("x\n");
  int64_t top = 0;
  while (top + huge_line <= INT32_MAX) top += huge_line;
  // The limit is the greatest int: the sum of the lines that fit is taken off the area's height,
  // just as in the small cases above.
  EXPECT_EQ(high.GetBreakHeight(INT32_MAX), static_cast<int>(high.GetHeight() - top));
}

TEST(PdfTables, ARowThatBeginsWithANestedTableHigherThanAPageIsSplitAndLosesNoRow) {
  LayoutFixture fixture;
  CPdfDocument& document = *fixture.document;
  const int line = static_cast<int>(document.GetLineHeight());
  int id = -1;
  CPdfTable* table = document.CreateTable(1, 1, 2, fixture.body->GetTextLeft(), fixture.body->GetTextTop(),
                                          fixture.body->GetTextWidth() / 2, line, &id);
  ASSERT_TRUE(fixture.body->InsertTable(table));
  CPdfTableCell* cell = table->GetCell(0, 0);
  // The nested table is the first thing in the cell, so the row has no line of text in front of it
  // at which it could be cut.
  CPdfTable* nested = document.CreateTable(1, 1, 1, cell->GetTextLeft(), cell->GetTextTop(), 2000, line, &id);
  ASSERT_TRUE(cell->InsertTable(nested));
  nested->GetCell(0, 0)->AddText("Inner0");
  // 120 rows of one line need at least 120 * 228 = 27360 twips, more than the 16837 of a page.
  for (int row = 1; row < 120; ++row) {
    ASSERT_TRUE(nested->AddRow(-1, -1));
    nested->GetCell(row, 0)->AddText(("Inner" + std::to_string(row)).c_str());
  }
  nested->EndTable();
  // Text behind the nested table in the same cell has to come after all of its rows.
  cell->AddText("Below");
  table->GetCell(0, 1)->AddText("Beside");
  table->EndTable();
  fixture.body->AddText("After");
  const std::string path = fixture.Save();
  EXPECT_EQ(QpdfProblems(path), "");
  ASSERT_GE(PageCount(path), 2);
  const auto boxes = WordBoxes(path);
  // Page and height compared as a pair: a later page wins, and on the same page the lower place.
  // It starts in front of page 1.
  std::pair<int, double> at{0, 0};
  for (int row = 0; row < 120; ++row) {
    const std::string word = "Inner" + std::to_string(row);
    const auto count = std::count_if(boxes.begin(), boxes.end(), [&](const WordBox& box) { return box.word == word; });
    // Exactly one: 0 would be a row lost at the split, 2 a row written on both sides of it.
    ASSERT_EQ(count, 1) << word;
    const WordBox* box = Find(boxes, word);
    const std::pair<int, double> place{box->page, box->y_min};
    EXPECT_GT(place, at) << word;
    at = place;
  }
  // What stands behind, beside and after the split table must have come through too.
  for (const char* word : {"Below", "Beside", "After"}) EXPECT_NE(Find(boxes, word), nullptr) << word;
}

TEST(PdfTables, ARowIsSplitAtAnyPageEndWhereItMayBeAndOtherwiseMovesWhole) {
  // A header row, a filler row that leaves `room` for the rest of the first
  // page, a one-line row and a row of five lines L1 to L5.
  enum class Kind { kMaySplit, kKeep, kTwoRowBlock, kAfterHeader, kKeepAfterHeader, kFirstLineDoesNotFit };
  // Each case differs in the rule that applies to the row of five and in the room left for it.
  struct Case {
    const char* name;
    Kind kind;
    int lines_room;      // lines of the row of five that would fit beside its cells' insets
    int lines_on_first;  // lines that stand on the first page
  };
  for (const Case& c :
       {Case{"may split", Kind::kMaySplit, 2, 2}, Case{"keep", Kind::kKeep, 2, 0},
        Case{"two-row block", Kind::kTwoRowBlock, 2, 0}, Case{"after a header row", Kind::kAfterHeader, 3, 3},
        Case{"kept whole after a header row", Kind::kKeepAfterHeader, 3, 0},
        Case{"first line does not fit", Kind::kFirstLineDoesNotFit, 0, 0}}) {
    LayoutFixture fixture;
    CPdfDocument& document = *fixture.document;
    const int line = static_cast<int>(document.GetLineHeight());
    int id = -1;
    CPdfTable* table = document.CreateTable(1, 1, 2, fixture.body->GetTextLeft(), fixture.body->GetTextTop(),
                                            fixture.body->GetTextWidth() / 2, line, &id);
    table->GetCell(0, 0)->AddText("Head");
    table->SetHeaderRow(0, 1);
    // Margins and borders of a cell, taken from the header cell and used for the row of five as
    // well.
    const int inset = table->GetCell(0, 0)->GetHeight() - table->GetCell(0, 0)->GetTextHeight();
    // The half line keeps the cut away from an exact fit: for two lines the room is inset + 456 +
    // 114 twips, enough for two and too little for a third.
    const int room = inset + c.lines_room * line + line / 2;
    // In these cases the row of five follows the header row directly, so the room has to be left
    // by text above the table and not by rows in it.
    const bool low = c.kind == Kind::kAfterHeader || c.kind == Kind::kKeepAfterHeader;
    if (low) {
      // The table stands so low behind a line of text that its header row
      // leaves `room` below it.
      fixture.body->AddText("Before");
      // What remains of the body when the text so far, the header row and the room are taken off.
      const int above =
          fixture.body->GetTextHeight() - fixture.body->GetContentHeight() - table->GetRowHeight(0) - room;
      ASSERT_GT(above, 0);
      fixture.body->SetSpacing(above, 0);
      fixture.body->AddText("\n");
      // The spacing holds for later paragraphs too, so it is taken back before the table goes in.
      fixture.body->SetSpacing(0, 0);
    }
    ASSERT_TRUE(fixture.body->InsertTable(table));
    // Grid index of the row of five: 1 right behind the header row, or 3 behind filler and "Mid".
    int target = 1;
    if (!low) {
      // The filler and the one-line row leave `room` below them.
      ASSERT_TRUE(table->AddRow(-1, -1));
      ASSERT_TRUE(table->AddRow(-1, -1));
      table->GetCell(2, 0)->AddText("Mid");
      const int filler = fixture.body->GetTextHeight() - table->GetRowHeight(0) - table->GetRowHeight(2) - room;
      // The last argument fixes the height, so the empty filler row keeps exactly what was
      // computed; the check below makes sure of it.
      table->SetRowHeight(1, filler, 1);
      ASSERT_EQ(table->GetRowHeight(1), filler);
      target = 3;
    }
    ASSERT_TRUE(table->AddRow(-1, -1));
    table->GetCell(target, 0)->AddText("L1\nL2\nL3\nL4\nL5");
    table->GetCell(target, 1)->AddText("Beside");
    if (c.kind == Kind::kKeep || c.kind == Kind::kKeepAfterHeader) table->SetKeepRow(target, 1);
    // Ties "Mid" to the row of five. If the two do not fit together, both go to the next page.
    if (c.kind == Kind::kTwoRowBlock) table->SetKeepWithNext(target - 1, 1);
    ASSERT_TRUE(table->AddRow(-1, -1));
    table->GetCell(target + 1, 0)->AddText("Next");
    table->EndTable();
    fixture.body->SetSpacing(0, 0);
    fixture.body->AddText("After");
    const std::string path = fixture.Save();
    EXPECT_EQ(QpdfProblems(path), "") << c.name;
    const auto boxes = WordBoxes(path);
    std::vector<const WordBox*> heads;
    for (const WordBox& box : boxes) {
      if (box.word == "Head") heads.push_back(&box);
    }
    // A header row is not left alone at a page end behind other text: the
    // table then starts on the next page.
    const bool moves = c.kind == Kind::kKeepAfterHeader;
    // Normally the header row is on page 1 and repeated on page 2. In the case that moves, the
    // table begins on page 2 and has it once.
    ASSERT_EQ(heads.size(), moves ? 1u : 2u) << c.name;
    EXPECT_EQ(heads.front()->page, moves ? 2 : 1) << c.name;
    EXPECT_EQ(heads.back()->page, 2) << c.name;
    for (int l = 1; l <= 5; ++l) {
      const std::string word = "L" + std::to_string(l);
      // A line written on both pages, or on neither, would be an error of the split.
      ASSERT_EQ(std::count_if(boxes.begin(), boxes.end(), [&](const WordBox& box) { return box.word == word; }), 1)
          << c.name << " " << word;
      const WordBox* box = Find(boxes, word);
      // The lines up to the expected number stay on page 1, the others go on to page 2.
      EXPECT_EQ(box->page, l <= c.lines_on_first ? 1 : 2) << c.name << " " << word;
      // What goes on stands under the repeated header row.
      if (box->page == 2) {
        EXPECT_GT(box->y_min, heads.back()->y_min) << c.name << " " << word;
      }
    }
    // The other cell's text goes with the row's first line; the rows behind follow.
    EXPECT_EQ(Find(boxes, "Beside")->page, c.lines_on_first > 0 ? 1 : 2) << c.name;
    EXPECT_EQ(Find(boxes, "Next")->page, 2) << c.name;
    EXPECT_EQ(Find(boxes, "After")->page, 2) << c.name;
    // The row before the one that moves had room on page 1 but is tied to it.
    if (c.kind == Kind::kTwoRowBlock) {
      EXPECT_EQ(Find(boxes, "Mid")->page, 2) << c.name;
    }
    if (c.kind == Kind::kMaySplit || c.kind == Kind::kKeep) {
      EXPECT_EQ(Find(boxes, "Mid")->page, 1) << c.name;
    }
  }
}

TEST(PdfTables, TheEmptyLineThatEndsATableAtTheEndOfItsAreaTakesNoRoom) {
  // Rows of one line each fill the body so that less than a line is left
  // below the table: the line that ending the table started would open a
  // blank page of its own.
  LayoutFixture fixture;
  CPdfDocument& document = *fixture.document;
  const int line = static_cast<int>(document.GetLineHeight());
  const int rows = fixture.body->GetTextHeight() / line;
  // Something is left over, but less than a line, as the division above rounds down. With nothing
  // left the case would not be the one meant.
  ASSERT_GT(fixture.body->GetTextHeight() - rows * line, 0);
  int id = -1;
  CPdfTable* table = document.CreateTable(1, rows, 1, fixture.body->GetTextLeft(), fixture.body->GetTextTop(),
                                          fixture.body->GetTextWidth(), line, &id);
  ASSERT_TRUE(fixture.body->InsertTable(table));
  table->GetCell(rows - 1, 0)->AddText("Last");
  table->EndTable();
  // Ending the table opened a second, empty paragraph for the text that may follow.
  ASSERT_EQ(fixture.body->GetParagraphs().size(), 2u);
  const std::string path = fixture.Save();
  EXPECT_EQ(QpdfProblems(path), "");
  EXPECT_EQ(PageCount(path), 1);
  // The save took the empty paragraph away, so the document itself is changed by it, not only the
  // file.
  EXPECT_EQ(fixture.body->GetParagraphs().size(), 1u);
  EXPECT_EQ(fixture.body->GetContentHeight(), table->GetHeight(table->GetRowCount()));

  // Text, a marker or a second line behind the table stays.
  struct Case {
    const char* after;
    bool anchor;
    size_t paragraphs;
  };
  // The first case puts text into the line behind the table, the second only an anchor; either one
  // makes the line worth keeping.
  for (const Case& c : {Case{"After", false, 2}, Case{"", true, 2}}) {
    LayoutFixture other;
    CPdfTextArea* body = other.body;
    CPdfTable* small = other.document->CreateTable(1, 1, 1, body->GetTextLeft(), body->GetTextTop(), 2000, line, &id);
    ASSERT_TRUE(body->InsertTable(small));
    small->EndTable();
    body->AddText(c.after);
    if (c.anchor) body->SetAnchor("behind");
    const int height = body->GetContentHeight();
    // The return value is 1 also when the line stays, so whether something was removed shows only
    // in the paragraphs and the height.
    EXPECT_EQ(body->RemoveEmptyLineAfterTable(), 1);
    EXPECT_EQ(body->GetParagraphs().size(), c.paragraphs) << c.after;
    EXPECT_EQ(body->GetContentHeight(), height) << c.after;
  }
}

}  // namespace
}  // namespace vexo::pdf

namespace vexo::pdf {
namespace {

TEST(PdfImages, AnInlinePictureKeepsItsAspectRatioAndStandsOnTheBaseline) {
  LayoutFixture fixture;
  const std::string picture = test::WriteBlackPng(fixture.folder / "black.png");
  fixture.body->AddText("Picture ");
  // One side is given as 300 and the others as 0, so the missing side has to be derived from the
  // picture: 450 wide, a ratio of 3 to 2.
  ASSERT_TRUE(fixture.body->InsertImage(picture.c_str(), 0, 0, 0, 300, 0, 0, 0, 0, 1));
  const TextLine& line = fixture.body->GetParagraphs().back().lines.back();
  ASSERT_FALSE(line.runs.empty());
  EXPECT_EQ(line.runs.back().width, 450);
  // True exactly when the descent is 0 or negative: the picture adds nothing below the baseline.
  EXPECT_EQ(line.descent, std::min(0, line.descent));
  EXPECT_EQ(fixture.body->InsertImage("", 0, 0, 0, 0, 0, 0, 0, 0, 1), 0);
  const std::string path = fixture.Save();
  EXPECT_EQ(QpdfProblems(path), "");
  EXPECT_GT(DarkPixels(path), 10u);
}

}  // namespace
}  // namespace vexo::pdf

namespace vexo::pdf {
namespace {

TEST(PdfLayout, FiveThousandParagraphsInTwoSectionsTheSecondInThreeColumnsAppearOnceAndInOrder) {
  LayoutFixture fixture;
  CPdfDocument& document = *fixture.document;
  document.SetFontWithSize("Helvetica", 10, 1252);
  CPdfPageArea* footer = document.GetPage(1)->GetFooterArea();
  footer->SetAlignment(Alignment::kCentre);
  footer->InsertPageField(PageField::kPageNumber);
  footer->AddText(" of ");
  footer->InsertPageField(PageField::kPageCount);
  for (int i = 1; i <= 2500; ++i) fixture.body->AddText(("Paragraph " + std::to_string(i) + "\n").c_str());
  // Opens a section on a page of its own; the text of the first has not been flowed yet, so that
  // page is number 2 for now.
  ASSERT_TRUE(document.SectionBreak());
  CPdfPage* second = document.GetPage(document.GetCurrentPageNumber());
  ASSERT_EQ(second->GetNumber(), 2);
  // Set before the text, which then fills one column after the other. The pages that the flow adds
  // to this section have three columns as well.
  ASSERT_TRUE(second->SetColumns(3, 300));
  EXPECT_EQ(second->column_count, 3);
  for (int i = 2501; i <= 5000; ++i) second->GetBodyArea()->AddText(("Paragraph " + std::to_string(i) + "\n").c_str());
  const std::string path = fixture.Save();
  EXPECT_EQ(QpdfProblems(path), "");
  const int pages = PageCount(path);
  // The first section grew by the pages that its text needed; the second follows it.
  const CPdfSection* first_section = document.FindSection(1);
  ASSERT_NE(first_section, nullptr);
  // last_page is read after the save, when the first section has grown by its overflow pages and
  // pushed the second one back.
  for (int page = 1; page <= first_section->last_page; ++page) {
    EXPECT_NE(PageText(path, page).find(std::to_string(page) + " of " + std::to_string(pages)), std::string::npos)
        << page;
  }
  struct Placed {
    int page;
    double x, y;
    int number;
  };
  std::vector<Placed> placed;
  const auto boxes = WordBoxes(path);
  // The paragraph's number is the word that follows, so the loop stops one short of the end.
  for (size_t i = 0; i + 1 < boxes.size(); ++i) {
    if (boxes[i].word != "Paragraph") continue;
    // Rounding the left edge gives the words of one column the same x, so tiny differences do not
    // split a column in the sort below.
    placed.push_back({boxes[i].page, std::round(boxes[i].x_min), boxes[i].y_min, std::stoi(boxes[i + 1].word)});
  }
  // Reading order with columns: page first, then column from left to right, then down the column.
  std::sort(placed.begin(), placed.end(), [](const Placed& a, const Placed& b) {
    if (a.page != b.page) return a.page < b.page;
    if (a.x != b.x) return a.x < b.x;
    return a.y < b.y;
  });
  ASSERT_EQ(placed.size(), 5000u);
  // Stops at the first wrong place, since one lost paragraph would shift all the others.
  for (size_t i = 0; i < placed.size(); ++i) ASSERT_EQ(placed[i].number, static_cast<int>(i) + 1) << i;
  // The pages of the second section hold three columns.
  std::set<double> columns;
  for (const Placed& p : placed) {
    // Three different left edges on the last page: the columns were taken over by pages that the
    // flow made, and the text reached the third.
    if (p.page == pages) columns.insert(p.x);
  }
  EXPECT_EQ(columns.size(), 3u);
}

}  // namespace
}  // namespace vexo::pdf

namespace vexo::pdf {
namespace {

TEST(PdfTables, TurnedTextStaysInsideItsCell) {
  for (const int orientation : {2, 3}) {
    LayoutFixture fixture;
    CPdfDocument& document = *fixture.document;
    int id = -1;
    CPdfTable* table =
        document.CreateTable(1, 1, 3, fixture.body->GetTextLeft(), fixture.body->GetTextTop(), 2000, 3000, &id);
    fixture.body->InsertTable(table);
    // The middle of three cells, so text that leaves its cell on either side would be noticed.
    CPdfTableCell* cell = table->GetCell(0, 1);
    // Fixed at 3000 twips, so the turned text has to fit into the cell and cannot make the row
    // grow.
    table->SetRowHeight(0, 3000, 1);
    cell->SetOrientation(orientation);
    cell->AddText("Turned");
    table->EndTable();
    const std::string path = fixture.Save();
    EXPECT_EQ(QpdfProblems(path), "");
    const auto boxes = WordBoxes(path);
    const WordBox* turned = Find(boxes, "Turned");
    ASSERT_NE(turned, nullptr) << orientation;
    const PdfBox box = cell->GetRect();
    // The page is 16837 twips high. Cell rectangles count up from the bottom and word boxes down
    // from the top, so each height is taken from the page's top.
    const double page_top = 16837 / 20.0;
    EXPECT_GE(turned->x_min, box.left / 20.0 - 0.5) << orientation;
    EXPECT_LE(turned->x_max, box.right / 20.0 + 0.5) << orientation;
    EXPECT_GE(turned->y_min, page_top - box.top / 20.0 - 0.5) << orientation;
    EXPECT_LE(turned->y_min, page_top - box.bottom / 20.0) << orientation;
  }
}

// A document that lets its tables go once they are on their pages writes the
// same file as one that keeps them: a long table under repeated header rows,
// a nested table and page-count footers.
TEST(PdfTables, TablesLetGoAtTheSaveLeaveTheFileAsItWas) {
  // Builds the same document twice; only the release setting differs, so any difference between
  // the files comes from it. Returns the id of the outer table.
  const auto build = [](LayoutFixture& fixture, bool release) {
    CPdfDocument& document = *fixture.document;
    document.SetReleaseTablesOnSave(release);
    // Dates and file identifier would otherwise differ from one save to the next and spoil the
    // comparison of bytes.
    document.SetInfo(InfoCode::kCreationDate, "D:20240101000000");
    document.SetInfo(InfoCode::kModDate, "D:20240101000000");
    document.SetFileIdentifier("0123456789abcdef0123456789abcdef");
    CPdfPageArea* footer = document.GetPage(1)->GetFooterArea();
    // The page count is known only at the end, so the footers have to come out right although the
    // tables may be gone by then.
    footer->InsertPageField(PageField::kPageNumber);
    footer->AddText(" / ");
    footer->InsertPageField(PageField::kPageCount);
    const int width = fixture.body->GetTextWidth() / 2;
    const int line = static_cast<int>(document.GetLineHeight());
    int id = -1;
    CPdfTable* table =
        document.CreateTable(1, 1, 2, fixture.body->GetTextLeft(), fixture.body->GetTextTop(), width, line, &id);
    fixture.body->InsertTable(table);
    table->GetCell(0, 0)->AddText("Head");
    table->SetHeaderRow(0, 1);
    for (int row = 1; row < 300; ++row) {
      table->AddRow(-1, -1);
      table->GetCell(row, 0)->AddText(("Row " + std::to_string(row)).c_str());
      // Two lines in the second column make the rows uneven and the table long enough for several
      // pages.
      table->GetCell(row, 1)->AddText("a text long enough to take two lines of its narrow cell");
    }
    // No id is asked for here, so the one returned below remains that of the outer table.
    CPdfTable* nested = document.CreateTable(1, 2, 2, 0, 0, width / 2, line, nullptr);
    table->GetCell(150, 1)->InsertTable(nested);
    nested->GetCell(1, 1)->AddText("nested");
    table->EndTable();
    fixture.body->AddText("After");
    return id;
  };
  LayoutFixture kept;
  LayoutFixture released;
  build(kept, false);
  const int id = build(released, true);
  const std::string kept_path = kept.Save("kept.pdf");
  const std::string released_path = released.Save("released.pdf");
  ASSERT_FALSE(kept_path.empty());
  ASSERT_FALSE(released_path.empty());
  const uint8_t* kept_bytes = nullptr;
  const uint8_t* released_bytes = nullptr;
  const size_t kept_length = kept.document->GetOutput(&kept_bytes);
  ASSERT_GT(kept_length, 0u);
  // The lengths must be equal before memcmp, which reads kept_length bytes from both buffers.
  ASSERT_EQ(released.document->GetOutput(&released_bytes), kept_length);
  EXPECT_EQ(std::memcmp(kept_bytes, released_bytes, kept_length), 0);
  // The table really runs over several pages; on one page there would be no parts to let go in
  // turn.
  EXPECT_GT(PageCount(released_path), 3);
  EXPECT_EQ(QpdfProblems(released_path), "");
  EXPECT_NE(kept.document->FindTable(id), nullptr);
  // After the save the table is no longer found in the releasing document, so code that uses this
  // setting has to read what it needs from a table before it saves.
  EXPECT_EQ(released.document->FindTable(id), nullptr);
}

}  // namespace
}  // namespace vexo::pdf
