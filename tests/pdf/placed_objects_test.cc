// Objects that the text of an area flows around or carries along: floating
// pictures keep the text out of their boxes, and a frame anchored on a table's
// line goes where that line goes.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "pdf/document/pdf_document.h"
#include "pdf/layout/table.h"
#include "pdf/layout/text_area.h"
#include "pdf/layout/text_frame.h"
#include "pdf_fixture.h"

namespace vexo::pdf {
namespace {

using test::Find;
using test::PdfFixture;
using test::QpdfProblems;
using test::WordBox;
using test::WordBoxes;

struct PlacedFixture : PdfFixture {
  PlacedFixture() {
    document->SetFontWithSize("Helvetica", 12, 1252);
    body = document->GetPage(1)->GetBodyArea();
  }
  // A length of the layout, from the page's top edge in points, as pdftotext measures.
  [[nodiscard]] double FromTop(int y) const {
    return (document->GetPage(1)->media_box.top - y) / 20.0 + test::kMediaBoxTopGap;
  }
  CPdfTextArea* body = nullptr;
};

std::string Words(int count) {
  std::string text;
  for (int i = 0; i < count; ++i) text += "w" + std::to_string(i) + " ";
  return text;
}

TEST(PdfPlacedObjects, AFloatingPictureKeepsTheTextOutOfItsBoxAndGapsWhetherPlacedBeforeOrAfterIt) {
  for (const bool picture_first : {true, false}) {
    PlacedFixture fixture;
    CPdfTextArea& body = *fixture.body;
    const std::string picture = test::WriteBlackPng(fixture.folder / "black.png");
    const auto place = [&] {
      // 3000 x 2000 twips, 2000 in from the text's left and 1000 down from its top, with gaps of 100.
      return body.InsertImage(picture.c_str(), 2000, 1000, 3000, 2000, 100, 100, 100, 100, 0);
    };
    if (picture_first) {
      ASSERT_TRUE(place());
    }
    body.AddText(Words(400).c_str());
    if (!picture_first) {
      ASSERT_TRUE(place());
    }
    const std::string path = fixture.Save();
    EXPECT_EQ(QpdfProblems(path), "");

    // The picture spans 3200 x 2200 with its gaps inside; the text keeps another gap away.
    const int left = body.GetTextLeft() + 2000 - 100;
    const int right = body.GetTextLeft() + 2000 + 3200 + 100;
    const int top = body.GetTextTop() - 1000 + 100;
    const int bottom = body.GetTextTop() - 1000 - 2200 - 100;
    const double x0 = left / 20.0 + 0.5, x1 = right / 20.0 - 0.5;
    const double y0 = fixture.FromTop(top) + 0.5, y1 = fixture.FromTop(bottom) - 0.5;
    const std::vector<WordBox> boxes = WordBoxes(path);
    int beside = 0;
    std::vector<bool> seen(400, false);
    for (const WordBox& box : boxes) {
      if (box.word.size() < 2 || box.word[0] != 'w') continue;
      seen[static_cast<size_t>(std::stoi(box.word.substr(1)))] = true;
      if (box.page != 1) continue;
      const bool across = box.y_max > y0 && box.y_min < y1;
      EXPECT_FALSE(across && box.x_max > x0 && box.x_min < x1)
          << box.word << " at " << box.x_min << "," << box.y_min << (picture_first ? " (picture first)" : "");
      if (across) ++beside;
    }
    // The lines beside the picture still hold words on both sides of it.
    EXPECT_GT(beside, 10) << picture_first;
    for (size_t i = 0; i < seen.size(); ++i) EXPECT_TRUE(seen[i]) << "w" << i << " " << picture_first;
  }
}

// The content that draws each picture: the matrices before its "Do", as qpdf
// writes the pages out uncompressed.
std::vector<std::string> PictureMatrices(const std::string& path) {
  const vexo::test::ToolResult qdf = vexo::test::RunTool("qpdf", {"--qdf", "--object-streams=disable", path, "-"});
  EXPECT_EQ(qdf.exit_code, 0) << qdf.output;
  std::vector<std::string> drawn;
  std::string matrices;
  size_t start = 0;
  for (size_t end; (end = qdf.output.find('\n', start)) != std::string::npos; start = end + 1) {
    const std::string line = qdf.output.substr(start, end - start);
    if (line == "q") matrices.clear();
    if (line.size() > 3 && line.compare(line.size() - 3, 3, " cm") == 0) matrices += line + ";";
    if (line.size() > 3 && line.compare(line.size() - 3, 3, " Do") == 0) drawn.push_back(matrices);
  }
  return drawn;
}

TEST(PdfPlacedObjects, AFloatingPictureIsDrawnInsideItsGapsAndKeepsItsShape) {
  PlacedFixture fixture;
  CPdfTextArea& body = *fixture.body;
  const std::string picture = test::WriteBlackPng(fixture.folder / "black.png");
  // 2000 x 1000 twips (100 x 50 points); gaps of 5 points left, 20 right, 10 above and 15 below.
  ASSERT_TRUE(body.InsertImage(picture.c_str(), 2000, 1000, 2000, 1000, 100, 400, 200, 300, 0));
  for (int line = 0; line < 40; ++line) body.AddText("A line of text beside the picture\n");
  // The picture's own corner, inside the gaps of its box.
  const int left = body.GetTextLeft() + 2000 + 100;
  const int bottom = body.GetTextTop() - 1000 - 200 - 1000;
  const std::string path = fixture.Save();
  EXPECT_EQ(QpdfProblems(path), "");
  char expected[128];
  std::snprintf(expected, sizeof expected,
                "1.0000 0.0000 0.0000 1.0000 %.4f %.4f cm;100.0000 0.0000 0.0000 50.0000 0.0000 0.0000 cm;",
                left / 20.0, bottom / 20.0);
  EXPECT_EQ(PictureMatrices(path), std::vector<std::string>{expected});
}

TEST(PdfPlacedObjects, AFrameAnchoredOnTheLineOfATableFollowsItWhenTheTextBeforeItIsLaidOutAgain) {
  // The frame's place from the cell's word, without and with a later reflow that moves the table down.
  std::vector<double> offsets;
  std::vector<double> tops;
  for (const bool reflow : {false, true}) {
    PlacedFixture fixture;
    CPdfDocument& document = *fixture.document;
    CPdfTextArea& body = *fixture.body;
    body.AddText((Words(60) + "\n").c_str());
    int id = -1;
    CPdfTable* table = document.CreateTable(1, 1, 2, body.GetTextLeft(), body.GetTextTop(), body.GetTextWidth() / 2,
                                            static_cast<int>(document.GetLineHeight()), &id);
    ASSERT_TRUE(body.InsertTable(table));
    table->GetCell(0, 0)->AddText("Cell");
    const int left = table->GetCell(0, 1)->GetTextLeft() + 400;
    CPdfTextFrame* frame = document.CreateTextFrame(1, left, 200, -400, left + 2000, 2, &id, "boxed");
    ASSERT_NE(frame, nullptr);
    frame->SetSizeMode(FrameSizeMode::kFixed);
    frame->AddText("Boxed");
    ASSERT_TRUE(body.AddFrameObstacle(*frame, 0));
    table->EndTable();
    body.AddText("After");
    // Wide margins: the words before the table take more lines and push it down.
    if (reflow) {
      ASSERT_TRUE(body.SetMargins(2500, 0, 2500, 0));
    }
    const std::string path = fixture.Save();
    EXPECT_EQ(QpdfProblems(path), "");
    const std::vector<WordBox> boxes = WordBoxes(path);
    const WordBox* cell = Find(boxes, "Cell");
    const WordBox* boxed = Find(boxes, "Boxed");
    const WordBox* after = Find(boxes, "After");
    ASSERT_TRUE(cell && boxed && after) << reflow;
    EXPECT_EQ(boxed->page, cell->page);
    EXPECT_GT(after->y_min, cell->y_min) << reflow;
    offsets.push_back(boxed->y_min - cell->y_min);
    tops.push_back(cell->y_min);
  }
  EXPECT_GT(tops[1], tops[0] + 10);
  EXPECT_NEAR(offsets[1], offsets[0], 0.5);
}

}  // namespace
}  // namespace vexo::pdf
