// PDF output from tag markup, judged by qpdf, pdftotext and pdftoppm.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <iterator>
#include <map>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "convert/pdf/pdf_convert_worker.h"
#include "convert/tag/tag_convert_worker.h"
#include "pdf/layout/table.h"
#include "pdf/layout/text_area.h"
#include "pdf/pdf_fixture.h"
#include "support/outside_tool.h"
#include "support/pdf_words.h"
#include "support/temp_folder.h"

namespace vexo {
namespace {

// Fetches the output in two calls: with a null buffer the writer answers false but sets the
// length, and the second call copies that many bytes into a string sized for it. Kind 6 is the
// type the PDF worker reports for itself. The checks are EXPECTs, so after a failure the caller
// still gets a string, empty if the length stayed 0.
std::string OutputOf(CPdfConvertWorker& writer) {
  int64_t length = 0;
  EXPECT_FALSE(writer.GetOutputBuffer(6, nullptr, length));
  std::string bytes(static_cast<size_t>(length), '\0');
  int64_t room = length;
  EXPECT_TRUE(writer.GetOutputBuffer(6, reinterpret_cast<uint8_t*>(bytes.data()), room));
  return bytes;
}

// The markup as a PDF file in the folder; qpdf must find nothing wrong.
std::string ConvertToPdf(const test::TempFolder& folder, const std::string& markup,
                         const std::string& name = "out.pdf") {
  // The writer is connected before the conversion, as it receives what the reader parses, and the
  // output is fetched only after the reader has let go of it. Being declared second, the writer is
  // also destroyed first, by which time the reader is disconnected.
  CTagConvertWorker reader(nullptr);
  CPdfConvertWorker writer(nullptr);
  EXPECT_TRUE(reader.Connect(&writer));
  EXPECT_TRUE(reader.Convert(markup, "", 6));
  reader.Disconnect();
  const std::string path = folder.Write(name, OutputOf(writer));
  // Both the exit code and the word WARNING are checked, so a file that qpdf can read but
  // complains about fails as well. This needs a file that opens without a password.
  const test::ToolResult check = test::RunTool("qpdf", {"--check", path});
  EXPECT_EQ(check.exit_code, 0) << check.output;
  EXPECT_EQ(check.output.find("WARNING"), std::string::npos) << check.output;
  return path;
}

// With first at 0 the whole document is read and last is ignored. Otherwise both are page numbers
// counted from 1, so a single page is asked for as (path, 3, 3). The closing "-" makes pdftotext
// write to standard output instead of a file beside the PDF.
std::string PageText(const std::string& path, int first = 0, int last = 0) {
  std::vector<std::string> arguments;
  if (first > 0) arguments = {"-f", std::to_string(first), "-l", std::to_string(last)};
  arguments.push_back(path);
  arguments.push_back("-");
  const test::ToolResult result = test::RunTool("pdftotext", arguments);
  EXPECT_EQ(result.exit_code, 0) << result.output;
  return result.output;
}

// Reads the number out of the line that pdfinfo prints, so "Pages:          12" gives 12. Without
// such a line the result is -1, which the callers' lower bounds on the page count then reject.
int PageCount(const std::string& path) {
  const test::ToolResult info = test::RunTool("pdfinfo", {path});
  std::smatch match;
  if (!std::regex_search(info.output, match, std::regex("Pages:\\s+(\\d+)"))) return -1;
  return std::stoi(match[1]);
}

// A markup length in points as the layout holds it: millimetres cut to whole twips.
double MarkupPoints(double millimetres) { return std::trunc(millimetres * 14400 * 0.003937007874015748) * 0.05; }

// pdftotext measures from the top of the media box, which the file gives in whole points: an A4 page of
// 16837 twips (841.85 points) is 842 points high, so the layout's top edge lies this far below the box's.
constexpr double kMediaBoxTopGap = 842 - 16837 * 0.05;

// Compares whole words, so "Row9" does not find "Row99", and returns the first match in the
// vector's order. The pointer points into the vector: the vector must outlive it and must not grow
// meanwhile. Null means that the word is not there.
const test::PdfWord* FindWord(const std::vector<test::PdfWord>& words, const std::string& text) {
  for (const test::PdfWord& word : words) {
    if (word.text == text) return &word;
  }
  return nullptr;
}

// Checks the two-step protocol that OutputOf relies on, and that reading the output does not use
// it up: a second copy and a saved file must hold the same bytes as the first copy.
TEST(PdfWorker, OutputBufferIsAskedForItsSizeThenCopied) {
  CPdfConvertWorker writer(nullptr);
  ASSERT_NE(writer.document(), nullptr);
  EXPECT_TRUE(writer.StartConversion("anything", 42));
  EXPECT_TRUE(writer.InsertText("Hello", 0));
  int64_t length = 0;
  EXPECT_FALSE(writer.GetOutputBuffer(6, nullptr, length));
  ASSERT_GT(length, 100);
  std::string first(static_cast<size_t>(length), '\0');
  // The length goes in as the room available and must come back as the number of bytes, so the
  // same variable can serve the second copy below.
  int64_t room = length;
  EXPECT_TRUE(writer.GetOutputBuffer(6, reinterpret_cast<uint8_t*>(first.data()), room));
  EXPECT_EQ(room, length);
  std::string again(static_cast<size_t>(length), '\0');
  EXPECT_TRUE(writer.GetOutputBuffer(6, reinterpret_cast<uint8_t*>(again.data()), room));
  EXPECT_EQ(first, again);
  // Searching backwards from position 0 can match only at the very start, which makes this a test
  // for a prefix.
  EXPECT_EQ(first.rfind("%PDF-", 0), 0u);
  EXPECT_TRUE(writer.HasOutputBuffer(6));
  EXPECT_FALSE(writer.HasOutputBuffer(2));
  // A saved document writes the file that its buffer holds.
  test::TempFolder folder;
  EXPECT_TRUE(writer.SaveOutputFile(folder / "x.pdf"));
  EXPECT_EQ(test::ReadFile(folder / "x.pdf"), first);
}

// A file that cannot be made fails the save and says so, whether the file
// was to go to disk as it is written or the document is saved already; an
// old file stays as it was.
TEST(PdfWorker, AFileThatCannotBeWrittenFailsTheSaveAndSaysSo) {
  test::TempFolder folder;
  const std::string old = folder.Write("old.pdf", "old");
  // The first pass saves a document that has not been output yet; the second first draws the
  // output into memory through OutputOf, so the save starts from a finished document. Both ways
  // must fail and recover alike.
  for (const bool saved_first : {false, true}) {
    CPdfConvertWorker writer(nullptr);
    EXPECT_TRUE(writer.StartConversion("", 0));
    EXPECT_TRUE(writer.InsertText("Hello", 0));
    if (saved_first) OutputOf(writer);
    // Cleared so that the single message expected below can only come from the failed save.
    writer.messages.clear();
    // The folder "missing" does not exist, so the file cannot be created. The save must not make
    // the folder either, which is checked after the message.
    const std::string nowhere = folder / "missing/x.pdf";
    EXPECT_FALSE(writer.SaveOutputFile(nowhere)) << saved_first;
    ASSERT_EQ(writer.messages.size(), 1u) << saved_first;
    EXPECT_NE(writer.messages[0].find(nowhere), std::string::npos) << writer.messages[0];
    EXPECT_FALSE(std::filesystem::exists(folder / "missing"));
    // The same writer is used again: a failed save must leave the document fit to be saved
    // elsewhere, here over an existing file.
    EXPECT_TRUE(writer.SaveOutputFile(old)) << saved_first;
    EXPECT_EQ(test::ReadFile(old).rfind("%PDF-1.4\n", 0), 0u);
    EXPECT_EQ(pdf::test::QpdfProblems(old), "");
    // Puts the old content back so that the second pass also starts from a file that is not a PDF;
    // otherwise the first pass's output could satisfy its checks.
    folder.Write("old.pdf", "old");
  }
}

// Information reaches the document in two ways, by a numeric kind and by a whole tag. Kinds 6, 9
// and 10 land in author, producer and creator; kinds 2 to 5 are accepted with true although the
// title stays unset.
TEST(PdfWorker, DocumentInformationByKindAndByTag) {
  CPdfConvertWorker writer(nullptr);
  pdf::CPdfDocument& document = *writer.document();
  // GetInfo answers null for an entry that was not set. The helper turns that into an empty
  // string, so entries that are missing can be compared without a null check.
  const auto info = [](const pdf::CPdfDocument& d, pdf::InfoCode code) {
    const std::string* text = d.GetInfo(code);
    return text != nullptr ? *text : std::string();
  };
  for (const int32_t kind : {2, 3, 4, 5}) EXPECT_TRUE(writer.SetDocumentInfo(kind, "nothing"));
  EXPECT_EQ(info(document, pdf::InfoCode::kTitle), "");
  EXPECT_TRUE(writer.SetDocumentInfo(6, "The author"));
  EXPECT_TRUE(writer.SetDocumentInfo(9, "The producer"));
  EXPECT_TRUE(writer.SetDocumentInfo(10, "The creator"));
  ASSERT_NE(document.GetInfo(pdf::InfoCode::kAuthor), nullptr);
  EXPECT_EQ(*document.GetInfo(pdf::InfoCode::kAuthor), "The author");
  EXPECT_EQ(*document.GetInfo(pdf::InfoCode::kProducer), "The producer");
  EXPECT_EQ(*document.GetInfo(pdf::InfoCode::kCreator), "The creator");

  CPdfConvertWorker tagged(nullptr);
  // The comma inside the quoted title must not end the value, and "&amp;" must arrive as a plain
  // "&". The date is stored as it was written.
  EXPECT_TRUE(tagged.SetDocumentInformation("<information title=\"A, B &amp; C\" created=\"D:20270101\">"));
  EXPECT_EQ(*tagged.document()->GetInfo(pdf::InfoCode::kTitle), "A, B & C");
  EXPECT_EQ(*tagged.document()->GetInfo(pdf::InfoCode::kCreationDate), "D:20270101");
  EXPECT_EQ(info(*tagged.document(), pdf::InfoCode::kAuthor), "");
}

// Follows the writer's target as areas, tables and frames open and close. The modes seen here are
// 0 for the page, 3 for a frame and 4 for a table, and closing something must lead back to
// whatever held it, not straight to the page.
TEST(PdfWorker, EditAreasAndTargetsFollowFramesTablesAndTheBody) {
  CPdfConvertWorker writer(nullptr);
  // Area 4 is refused, and switching between header and footer is refused while the body is being
  // edited. After area 1 is chosen the switch works and ends in the footer.
  EXPECT_FALSE(writer.SetEditArea(4, 0));
  EXPECT_FALSE(writer.SwitchHeaderFooter());
  EXPECT_TRUE(writer.SetEditArea(1, 0));
  EXPECT_TRUE(writer.SwitchHeaderFooter());
  EXPECT_EQ(writer.document()->GetPage(1)->GetEditArea(), pdf::EditArea::kFooter);
  EXPECT_TRUE(writer.MoveToBody(2, 0));
  EXPECT_EQ(writer.document()->GetPage(1)->GetEditArea(), pdf::EditArea::kBody);

  // A table in a table: closing the inner one goes back to where it began.
  const int32_t outer = writer.CreateTable(3, 2);
  EXPECT_EQ(outer, 0);
  EXPECT_EQ(writer.GetTargetMode(), 4);
  // Table numbers start at 0 but rows and columns at 1. The cell (2,2) chosen here is the place
  // where the inner table is created, and the one that must be current again once that table ends.
  writer.SetCurrentTable(outer);
  writer.SetCurrentRow(2);
  writer.SetCurrentColumn(2);
  const int32_t inner = writer.CreateTable(2, 2);
  ASSERT_EQ(inner, 1);
  writer.SetCurrentTable(inner);
  writer.SetCurrentRow(1);
  writer.SetCurrentColumn(1);
  EXPECT_TRUE(writer.InsertText("inner", 0));
  // Ending the inner table has to restore three things together: the table number, the row and the
  // column. The inner cell was (1,1), so a position left over from it would show.
  EXPECT_TRUE(writer.EndTable(inner));
  EXPECT_EQ(writer.GetCurrentTable(), outer);
  EXPECT_EQ(writer.GetCurrentRow(), 2);
  EXPECT_EQ(writer.GetCurrentColumn(), 2);
  EXPECT_EQ(writer.GetTargetMode(), 4);

  // A frame opened in a cell closes back into the cell.
  const int32_t frame =
      writer.CreateTextFrame("F", "", 0, 10000, 2000, 1000, 3, 0, 0, 0, CColorValue(), CColorValue(), 0, 0);
  EXPECT_GE(frame, 0);
  EXPECT_EQ(writer.GetTargetMode(), 3);
  // With a frame open inside a cell, this call closes only the frame and the mode goes from 3 back
  // to 4. Ending the outer table then leads to the page, mode 0.
  EXPECT_TRUE(writer.MoveToBody(2, 0));
  EXPECT_EQ(writer.GetTargetMode(), 4);
  EXPECT_TRUE(writer.EndTable(outer));
  EXPECT_EQ(writer.GetTargetMode(), 0);

  // Back on the page, no table of before receives text.
  EXPECT_GE(writer.CreateTable(1, 1), 0);
  // Here the table itself is the innermost target, so the same call leaves it without an EndTable,
  // and new text goes to the page's body.
  EXPECT_TRUE(writer.MoveToBody(2, 0));
  EXPECT_EQ(writer.GetTargetMode(), 0);
  EXPECT_EQ(writer.GetTextTarget(), writer.document()->GetPage(1)->GetBodyArea());
  // A table without rows is refused with -1, a value that cannot be mistaken for a table number,
  // as those start at 0.
  EXPECT_EQ(writer.CreateTable(0, 3), -1);
  // A frame of a known name is opened again, not made twice.
  EXPECT_EQ(writer.CreateTextFrame("F", "", 0, 0, 0, 0, 0, 0, 0, 0, CColorValue(), CColorValue(), 0, 0), frame);
  EXPECT_EQ(writer.GetTargetMode(), 3);
}

// The writer counts rows and columns from 1 and takes 0 for all of them, while the table's own
// GetCell counts from 0. Column 2 for the writer is therefore index 1 in the checks.
TEST(PdfWorker, CellAddressingAndCursor) {
  CPdfConvertWorker writer(nullptr);
  const int32_t t = writer.CreateTable(3, 2);
  ASSERT_EQ(t, 0);
  writer.SetCurrentTable(t);
  writer.SetCurrentRow(1);
  writer.SetCurrentColumn(1);
  pdf::CPdfTable* table = writer.document()->FindTable(t);
  ASSERT_NE(table, nullptr);
  EXPECT_TRUE(writer.SetCellColor(t, 0, 2, CColorValue(0x0000FF)));
  for (int row = 0; row < 3; ++row) {
    EXPECT_EQ(table->GetCell(row, 1)->GetBackgroundColor().GetType(), pdf::ColorType::kRgb);
  }
  // No colour leaves a cell transparent.
  EXPECT_TRUE(writer.SetCellColor(t, 1, 1, CColorValue()));
  EXPECT_EQ(table->GetCell(0, 0)->GetBackgroundColor().GetType(), pdf::ColorType::kUnset);
  // The four widths give border flags only where they are above zero: 20, 0, 20, 0 leaves the left
  // and the right border.
  EXPECT_TRUE(writer.SetCellBorderWidth(t, 1, 1, 20, 0, 20, 0));
  EXPECT_EQ(table->GetCell(0, 0)->GetBorderFlags(), pdf::kBorderLeft | pdf::kBorderRight);
  EXPECT_FALSE(writer.SetCellVerticalAlignment(t, 1, 1, 4));
  // Column 3 of a table with two columns is refused, whereas row 9 of a table with three rows is
  // accepted.
  EXPECT_FALSE(writer.SetCurrentCell(t, 0, 3, 0));
  EXPECT_TRUE(writer.SetCurrentCell(t, 9, 1, 0));
  EXPECT_TRUE(writer.AddRow(t, 0, 2));
  // Three rows plus two added make five, which also shows that choosing row 9 above did not make
  // the table grow.
  EXPECT_EQ(table->GetRowCount(), 5);
  EXPECT_FALSE(writer.AddRow(t, 0, 0) && table->GetRowCount() != 5);
  // Row 0 and column 0 together mean the whole table, so no row is left, and the split that
  // follows has no cell to work on and must be refused.
  EXPECT_TRUE(writer.DeleteCell(t, 0, 0));
  EXPECT_EQ(table->GetRowCount(), 0);
  EXPECT_FALSE(writer.SplitCell(t, 1, 1));
}

// Normal gets number 0 even though it is not permanent; First and Second follow in the order of
// definition. Another style that is not permanent is accepted with true but keeps the number -1.
TEST(PdfWorker, StylesAreNumberedWhenDefinedAndAppliedWhereUsed) {
  CPdfConvertWorker writer(nullptr);
  CStyleDefinition normal("Normal");
  normal.permanent = false;
  normal.alignment = 3;  // right
  CStyleDefinition first("First");
  CStyleDefinition second("Second");
  CStyleDefinition ignored("Ignored");
  ignored.permanent = false;
  EXPECT_TRUE(writer.DefineStyle(&normal));
  EXPECT_TRUE(writer.DefineStyle(&first));
  EXPECT_TRUE(writer.DefineStyle(&second));
  EXPECT_TRUE(writer.DefineStyle(&ignored));
  EXPECT_EQ(normal.style_number, 0);
  EXPECT_EQ(first.style_number, 1);
  EXPECT_EQ(second.style_number, 2);
  EXPECT_EQ(ignored.style_number, -1);
  // Defining applies nothing: the body still starts left-aligned.
  EXPECT_TRUE(writer.InsertText("x", 0));
  pdf::CPdfTextArea* body = writer.GetTextTarget();
  EXPECT_EQ(body->GetParagraphs().back().alignment, pdf::Alignment::kLeft);
  // The event decides which part of a style takes effect. Applied for characters, the style leaves
  // the paragraph alone; only the paragraph event brings in its right alignment.
  writer.ApplyStyle(static_cast<int32_t>(StyleEvent::kDefaultCharacter), &normal);
  EXPECT_EQ(body->GetParagraphs().back().alignment, pdf::Alignment::kLeft);
  writer.ApplyStyle(static_cast<int32_t>(StyleEvent::kParagraphAttributes), &normal);
  EXPECT_EQ(body->GetParagraphs().back().alignment, pdf::Alignment::kRight);
}

// A zero indent is a real value that must replace an earlier one, while a font size of -1 means no
// change: the call succeeds and the size stays at 20.
TEST(PdfWorker, IndentsOfZeroAndFontSizeBelowOne) {
  CPdfConvertWorker writer(nullptr);
  pdf::CPdfTextArea* body = writer.GetTextTarget();
  // Values other than zero go in first, as zeros set on a fresh area could not be told from the
  // default.
  EXPECT_TRUE(writer.SetIndents(567, 300, 100));
  EXPECT_TRUE(writer.SetIndents(0, 567, 0));
  // The results start at -1, so a value that GetParagraphFormat fails to write cannot pass for the
  // expected 0. The spacing before and after is only there to complete the call.
  int left = -1, before = 0, right = -1, after = 0, first = -1;
  body->GetParagraphFormat(&left, &before, &right, &after, &first);
  EXPECT_EQ(left, 0);
  EXPECT_EQ(right, 567);
  EXPECT_EQ(first, 0);
  EXPECT_TRUE(writer.SetFont("Arial", 20, "1252"));
  EXPECT_TRUE(writer.SetFont("Arial", -1, "1252"));
  EXPECT_FLOAT_EQ(writer.document()->GetFontSize(), 20.0f);
  EXPECT_FALSE(writer.SetDecimalTab(708, 3));
  EXPECT_FALSE(writer.SetAlignment(5));
}

// The two workers have different owners. The one made by the add-on goes back through
// ReleaseWorker, while the duplicate belongs to the caller and is held in a unique_ptr. The
// duplicate starts without the content of its model.
TEST(PdfWorker, DuplicateIsEmptyAndTheAddOnMakesWorkers) {
  CPdfConvertAddOn add_on(nullptr);
  CConvertWorkerTo* made = add_on.CreateWorker();
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->GetType(), 6);
  auto* worker = static_cast<CPdfConvertWorker*>(made);
  worker->InsertText("content", 0);
  std::unique_ptr<CConvertWorkerTo> copy(worker->Duplicate());
  auto* fresh = static_cast<CPdfConvertWorker*>(copy.get());
  EXPECT_TRUE(fresh->GetTextTarget()->IsEmpty());
  EXPECT_FALSE(worker->GetTextTarget()->IsEmpty());
  EXPECT_TRUE(add_on.ReleaseWorker(made));
  EXPECT_THROW(DestroyPdfConvertAddOn(nullptr), int32_t);
}

// A long flow across a change of section: 2000 paragraphs in one column, then 3000 in three. The
// footer's total is known only when the last page is set, yet it must be right on page 1 too.
TEST(PdfOutput, NumberedParagraphsInTwoSectionsWithPageFooters) {
  test::TempFolder folder;
  std::string markup = "<footer>Page <pagenbr> of <pagenbrs><p></footer>";
  for (int i = 1; i <= 5000; ++i) {
    if (i == 2001) markup += "<sectionbreak><section numcols=3>";
    markup += "Paragraph " + std::to_string(i) + " is here.<p>";
  }
  const std::string path = ConvertToPdf(folder, markup);
  const int pages = PageCount(path);
  ASSERT_GT(pages, 20);
  const std::string text = PageText(path);
  // Each paragraph once and in order.
  size_t at = 0;
  for (int i = 1; i <= 5000; ++i) {
    const std::string wanted = "Paragraph " + std::to_string(i) + " is here.";
    // Searching on from the end of the last hit makes the order count, and the newline in the
    // pattern requires the paragraph to end there. The second search, from just behind the hit,
    // catches a paragraph that was set twice.
    const size_t found = text.find(wanted + "\n", at);
    ASSERT_NE(found, std::string::npos) << wanted;
    EXPECT_EQ(text.find(wanted + "\n", found + 1), std::string::npos) << wanted;
    at = found + wanted.size();
  }
  for (const int page : {1, pages / 2, pages}) {
    const std::string footer = "Page " + std::to_string(page) + " of " + std::to_string(pages);
    EXPECT_NE(PageText(path, page, page).find(footer), std::string::npos) << footer;
  }
  // The second section sets three columns side by side.
  const std::vector<test::PdfWord> words = test::PdfWords(path);
  std::vector<double> lefts;
  for (const test::PdfWord& word : words) {
    // Pages are counted from 0 in the words but from 1 in the page count, so this picks the last
    // page but one. The last page may be too short to reach all three columns.
    if (word.page + 1 == pages - 1 && word.text == "Paragraph") lefts.push_back(word.x_min);
  }
  std::sort(lefts.begin(), lefts.end());
  // Paragraphs of one column share their left edge but for rounding, so edges less than a point
  // apart are merged. The merging compares neighbours only and therefore needs the sorted list.
  lefts.erase(std::unique(lefts.begin(), lefts.end(), [](double a, double b) { return std::abs(a - b) < 1; }),
              lefts.end());
  EXPECT_EQ(lefts.size(), 3u);
}

// Each expected position is worked out from the markup's millimetres through MarkupPoints, with
// the same cut to twips as in the layout. The whole page is tested once in Helvetica and once in
// Arial, with half a point of tolerance.
TEST(PdfOutput, MarginsIndentsAlignmentsAndTabsLieWhereSet) {
  test::TempFolder folder;
  // Words of uneven length, so that a justified line has room to spread.
  std::string justified;
  for (int i = 0; i < 60; ++i)
    justified += (i % 3 == 0 ? "spread" : i % 3 == 1 ? "w" : "justify") + std::to_string(i) + " ";
  for (const char* font : {"Helvetica", "Arial"}) {
    const std::string markup = std::string("<margins left=30 right=20 top=25 bottom=20><font name=\"") + font +
                               "\" size=12>Leftword<p><par left=10>Indented<p>"
                               "<par left=0 align=right>Rightword<p><par align=center>Centreword<p>"
                               "<par align=left><tab clear><tab align=left pos=50><tab align=right pos=100>"
                               "<tab align=center pos=130>A<tab>Bleft<tab>Cright<tab>Dmid<p>"
                               "<par align=justified>" +
                               justified +
                               "<p><par align=left><tab clear><tab align=decimal pos=100>"
                               "<tab>1,50<p><tab>123,25<p><tab>12345,75<p>"
                               "<textframe name=\"F\" left=100 top=200 width=40 height=20><font name=\"" +
                               font +
                               "\" size=12>Framedword</textframe>"
                               "<textframe name=\"G\" left=100 top=230 width=40 height=20 borderwidth=1><font name=\"" +
                               font + "\" size=12>Borderedword</textframe>";
    const std::string path = ConvertToPdf(folder, markup);
    const std::vector<test::PdfWord> words = test::PdfWords(path);
    // Returns a copy, and an empty word together with a failure if the text is missing, so the
    // comparisons below can run on without checking for null.
    const auto at = [&](const char* text) {
      const test::PdfWord* word = FindWord(words, text);
      EXPECT_NE(word, nullptr) << text << " in " << font;
      return word != nullptr ? *word : test::PdfWord{};
    };
    // 30 mm are 1700 whole twips, so the left edge is at 85 points. The page is 595.25 points wide
    // and 20 mm are 1133 twips or 56.65 points, which puts the right edge at 538.6.
    const double left = MarkupPoints(30);
    const double right = 595.25 - MarkupPoints(20);
    EXPECT_NEAR(at("Leftword").x_min, left, 0.5) << font;
    EXPECT_NEAR(at("Indented").x_min, left + MarkupPoints(10), 0.5) << font;
    EXPECT_NEAR(at("Rightword").x_max, right, 0.5) << font;
    const test::PdfWord centre = at("Centreword");
    EXPECT_NEAR((centre.x_min + centre.x_max) / 2, (left + right) / 2, 0.5) << font;
    // Tab stops count from the left margin, not from the paper's edge: 50 mm are 141.7 points, so
    // this word begins at 85 + 141.7 = 226.7.
    EXPECT_NEAR(at("Bleft").x_min, left + MarkupPoints(50), 0.5) << font;
    EXPECT_NEAR(at("Cright").x_max, left + MarkupPoints(100), 0.5) << font;
    const test::PdfWord mid = at("Dmid");
    EXPECT_NEAR((mid.x_min + mid.x_max) / 2, left + MarkupPoints(130), 0.5) << font;
    // The first line's box starts at the text top: the baseline lies a leading less the descent, that is
    // one ascent, below it.
    EXPECT_NEAR(at("Leftword").y_min, MarkupPoints(25) + kMediaBoxTopGap, 0.5) << font;
    // Every justified line but the last fills the measure; the last one is set flush left.
    std::map<double, std::pair<double, double>> lines;  // top -> left end, right end
    for (int i = 0; i < 60; ++i) {
      const test::PdfWord word = at((std::string(i % 3 == 0   ? "spread"
                                                 : i % 3 == 1 ? "w"
                                                              : "justify") +
                                     std::to_string(i))
                                        .c_str());
      // Words are grouped into lines by their top, rounded to a tenth of a point so that tiny
      // differences do not split a line. The first word sets both ends and the later ones widen
      // them. As the map is ordered by the top, its last entry is the last line.
      auto [line, added] = lines.try_emplace(std::round(word.y_min * 10) / 10, word.x_min, word.x_max);
      line->second.first = std::min(line->second.first, word.x_min);
      line->second.second = std::max(line->second.second, word.x_max);
    }
    ASSERT_GE(lines.size(), 3u) << font;
    for (auto line = lines.begin(); line != lines.end(); ++line) {
      EXPECT_NEAR(line->second.first, left, 0.5) << font << " line at " << line->first;
      if (std::next(line) != lines.end()) {
        EXPECT_NEAR(line->second.second, right, 0.5) << font << " line at " << line->first;
      } else {
        // Left unjustified, the last line must stop at least 20 points short; otherwise this text
        // could not tell a flush left line from a spread one.
        EXPECT_LT(line->second.second, right - 20) << font;
      }
    }
    // The decimal separators lie on the stop: each number ends in ",dd", and in both fonts a digit is
    // 0.556 and a comma 0.278 of the size wide.
    for (const char* number : {"1,50", "123,25", "12345,75"}) {
      // At 12 points ",dd" is 1.39 * 12 = 16.68 points wide. Taking that from the word's right end
      // gives the comma's left edge, which must lie at 85 + 283.45 = 368.45 whatever the number of
      // digits before it.
      EXPECT_NEAR(at(number).x_max - (0.278 + 2 * 0.556) * 12, left + MarkupPoints(100), 0.5)
          << number << " in " << font;
    }
    // A frame's left edge is measured from the left margin and its top from the top margin; its text is
    // inset by the frame's inner margin of 20 twips and by its border width.
    constexpr double kFrameMargin = 1;
    const double frame_left = left + MarkupPoints(100) + kFrameMargin;
    const double frame_top = MarkupPoints(25) + kMediaBoxTopGap + kFrameMargin;
    const test::PdfWord framed = at("Framedword");
    EXPECT_NEAR(framed.x_min, frame_left, 0.5) << font;
    EXPECT_NEAR(framed.y_min, frame_top + MarkupPoints(200), 0.5) << font;
    const test::PdfWord bordered = at("Borderedword");
    // The border of 1 mm is 56 whole twips, so the text moves in by another 2.8 points, from the
    // left and from the top alike.
    EXPECT_NEAR(bordered.x_min, frame_left + MarkupPoints(1), 0.5) << font;
    EXPECT_NEAR(bordered.y_min, frame_top + MarkupPoints(230) + MarkupPoints(1), 0.5) << font;
  }
}

// Column 0 in the markup addresses a whole row, which makes rows 1 and 2 headers. Both must appear
// on every page, the last included, while no body row may be lost at a page break.
TEST(PdfOutput, LongTableRepeatsItsHeaderRowsOnEveryPage) {
  test::TempFolder folder;
  std::string markup =
      "<table create=\"500,3\"><table rowcol=\"1,0\" header=\"1\"><table rowcol=\"2,0\" header=\"1\">"
      "<table rowcol=\"1,0\" borderwidth=\"1\">"
      "<table rowcol=\"1,1\">HeadA<table rowcol=\"1,2\">HeadB<table rowcol=\"2,1\">SubA";
  for (int r = 3; r <= 500; ++r) {
    markup += "<table rowcol=\"" + std::to_string(r) + ",1\">Row" + std::to_string(r) + "<table rowcol=\"" +
              std::to_string(r) + ",3\">V" + std::to_string(r);
  }
  markup += "</table>After<p>";
  const std::string path = ConvertToPdf(folder, markup);
  const int pages = PageCount(path);
  ASSERT_GT(pages, 5);
  for (int page = 1; page <= pages; ++page) {
    const std::string text = PageText(path, page, page);
    EXPECT_NE(text.find("HeadA"), std::string::npos) << page;
    EXPECT_NE(text.find("SubA"), std::string::npos) << page;
  }
  const std::string all = PageText(path);
  for (int r = 3; r <= 500; ++r) {
    // The newline keeps "Row30" from passing for "Row3".
    EXPECT_NE(all.find("Row" + std::to_string(r) + "\n"), std::string::npos) << r;
  }
  EXPECT_NE(all.find("After"), std::string::npos);
}

// A bookmark and a link both name an anchor that is defined only much later. Their destinations
// have to follow the anchor to the page where it finally lands.
TEST(PdfOutput, BookmarksAndLinksReachAnAnchorThatFlowedOn) {
  test::TempFolder folder;
  std::string markup =
      "<bookmark name=\"To the goal\" anchor=\"goal\" ignore=\"False\">"
      "<reference anchor=\"goal\">Jump</reference><p>";
  // At 54 lines a page six pages hold 324 lines. The link's line and 330 fillers are 331, so the
  // anchor's line is number 332 and falls on page 7.
  for (int i = 0; i < 330; ++i) markup += "Filler line " + std::to_string(i) + "<p>";
  markup += "<anchor name=\"goal\">Goalword<p>";
  const std::string path = ConvertToPdf(folder, markup);
  const std::vector<test::PdfWord> words = test::PdfWords(path);
  const test::PdfWord* goal = FindWord(words, "Goalword");
  ASSERT_NE(goal, nullptr);
  EXPECT_EQ(goal->page + 1, 7);
  const test::ToolResult qdf = test::RunTool("qpdf", {"--qdf", "--object-streams=disable", path, "-"});
  const std::string& out = qdf.output;
  std::map<std::string, int> page_of;
  // In its QDF form qpdf writes a comment with the page number above each page object. The pattern
  // ties that number to the object number on the line after, which is what a destination refers
  // to.
  const std::regex page_pattern("%% Page (\\d+)\\n%% Original object ID: \\d+ 0\\n(\\d+) 0 obj");
  for (std::sregex_iterator it(out.begin(), out.end(), page_pattern), end; it != end; ++it) {
    page_of[(*it)[2]] = std::stoi((*it)[1]);
  }
  const std::regex dest_pattern("/Dest \\[\\s*(\\d+) 0 R\\s*/XYZ\\s*([\\d.]+)\\s*([\\d.]+)");
  int destinations = 0;
  for (std::sregex_iterator it(out.begin(), out.end(), dest_pattern), end; it != end; ++it) {
    ++destinations;
    // An object that is not a page is missing from the map and reads as 0, so a destination
    // pointing at something else fails here.
    EXPECT_EQ(page_of[(*it)[1]], 7);
    const double top = std::stod((*it)[3]);
    // The destination lies at the top of the anchor's line, given in whole points; the word's box may
    // begin a twip away from that top.
    EXPECT_NEAR(842 - top, goal->y_min, 0.5 + 0.05);
  }
  // One destination for the bookmark and one for the link; without the count the loop would also
  // pass if it found none.
  EXPECT_EQ(destinations, 2);
}

// The first half checks that a layer switched off hides its text while its neighbour shows. The
// second reads the permissions back with the master password: what the markup lists is allowed,
// and changes, which it does not list, are not.
TEST(PdfOutput, LayerThatIsOffIsNotRenderedAndPasswordsGiveTheirPermissions) {
  test::TempFolder folder;
  const std::string path = ConvertToPdf(folder,
                                        "Visible<p><layer name=\"Hidden\" defstate=\"off\">Secretword<p></layer>"
                                        "<layer name=\"Shown\">Shownword<p></layer>");
  const std::string text = PageText(path);
  EXPECT_NE(text.find("Shownword"), std::string::npos);
  EXPECT_EQ(text.find("Secretword"), std::string::npos);

  // ConvertToPdf cannot be used for this file, as its qpdf check gives no password and the user
  // password here is not empty.
  CTagConvertWorker reader(nullptr);
  CPdfConvertWorker writer(nullptr);
  ASSERT_TRUE(reader.Connect(&writer));
  ASSERT_TRUE(reader.Convert("<password user=\"u\" master=\"m\" permission=\"printhigh,copy\">Locked<p>", "", 6));
  reader.Disconnect();
  const std::string locked = folder.Write("locked.pdf", OutputOf(writer));
  EXPECT_EQ(test::RunTool("qpdf", {"--check", "--password=m", locked}).exit_code, 0);
  const std::string encryption = test::RunTool("qpdf", {"--show-encryption", "--password=m", locked}).output;
  EXPECT_NE(encryption.find("print high resolution: allowed"), std::string::npos) << encryption;
  EXPECT_NE(encryption.find("extract for any purpose: allowed"), std::string::npos) << encryption;
  EXPECT_NE(encryption.find("modify other: not allowed"), std::string::npos) << encryption;
  EXPECT_NE(test::RunTool("qpdf", {"--check", "--password=wrong", locked}).exit_code, 0);
}

// Converts the markup with a fresh pair of workers; the file goes into the
// folder and the writer's messages come back.
std::vector<std::string> ConvertToPdfTelling(const test::TempFolder& folder, const std::string& markup,
                                             const std::string& name) {
  // Unlike ConvertToPdf this does not run qpdf, so the callers check the file themselves. The
  // messages are returned by value, as the writer ends with the function.
  CTagConvertWorker reader(nullptr);
  CPdfConvertWorker writer(nullptr);
  EXPECT_TRUE(reader.Connect(&writer));
  EXPECT_TRUE(reader.Convert(markup, "", 6));
  reader.Disconnect();
  folder.Write(name, OutputOf(writer));
  return writer.messages;
}

// Moves on by one character after a hit, so overlapping hits count too: "aa" is found twice in
// "aaa".
size_t CountOf(const std::string& text, const std::string& part) {
  size_t count = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

TEST(PdfOutput, LayersNestAtMost64DeepAndTheDeeperOnesAreToldAndTheirTextStays) {
  test::TempFolder folder;
  std::string markup = "<layer name=\"L0\">w0 ";
  // Layers L0 to L69 are opened one inside the other and none is closed. With the limit at 64 the
  // last six are not made, yet their words must still appear, and one message must do for all six.
  for (int i = 1; i < 70; ++i) {
    markup += "<layer name=\"L" + std::to_string(i) + "\" parent=\"L" + std::to_string(i - 1) + "\">w" +
              std::to_string(i) + " ";
  }
  markup += "end";
  const std::vector<std::string> told = ConvertToPdfTelling(folder, markup, "deep.pdf");
  ASSERT_EQ(told.size(), 1u);
  EXPECT_EQ(told[0], "layers nested more than 64 deep are not made; their content stays where it stands");
  const std::string path = folder / "deep.pdf";
  EXPECT_EQ(test::RunTool("qpdf", {"--check", path}).exit_code, 0);
  std::istringstream words(PageText(path));
  std::vector<std::string> shown{std::istream_iterator<std::string>(words), std::istream_iterator<std::string>()};
  // Whole words are compared, since a plain search for "w1" would also hit "w10" to "w19".
  for (int i = 0; i < 70; ++i) EXPECT_EQ(std::count(shown.begin(), shown.end(), "w" + std::to_string(i)), 1) << i;
  const std::string qdf = test::RunTool("qpdf", {"--qdf", "--object-streams=disable", path, "-"}).output;
  EXPECT_EQ(CountOf(qdf, "/Type /OCG"), 64u);
  // The order nests each layer in the one before: 63 arrays inside the outermost.
  const size_t order = qdf.find("/Order [");
  ASSERT_NE(order, std::string::npos);
  int depth = 0, deepest = 0;
  // Starts at the opening bracket, the eighth character of the key's text, so the outermost array
  // counts as depth 1. The loop ends when that array closes, which keeps brackets further on in
  // the file out of the result.
  for (size_t at = order + 7; at < qdf.size(); ++at) {
    if (qdf[at] == '[') deepest = std::max(deepest, ++depth);
    if (qdf[at] == ']' && --depth == 0) break;
  }
  EXPECT_EQ(deepest, 64);
}

// Two layers of each level, each opened again under both of the level
// above, would give a layer 2^n parents' paths: a layer keeps its first
// parent, and a layer is not made its own descendant.
TEST(PdfOutput, ALayerKeepsItsFirstParentSoEachLayerIsWrittenOnce) {
  test::TempFolder folder;
  std::string markup = "<layer name=\"A0\">a0 <layer name=\"B0\">b0 ";
  // Levels 1 to 39 open A and B first under the A above, with text, and then again under the B
  // above, without any. The 40 levels stay below the limit of 64, so only the rule of the first
  // parent is at work.
  for (int i = 1; i < 40; ++i) {
    for (const char* own : {"A", "B"}) {
      const std::string name = own + std::to_string(i);
      markup += "<layer name=\"" + name + "\" parent=\"A" + std::to_string(i - 1) + "\">" + name + "x ";
      markup += "<layer name=\"" + name + "\" parent=\"B" + std::to_string(i - 1) + "\">";
    }
  }
  // A5 descends from A0 through A4 to A1, so putting A0 under A5 would close a circle. The request
  // is refused, but the word behind it must still be printed.
  markup += "<layer name=\"A0\" parent=\"A5\">end ";
  const std::vector<std::string> told = ConvertToPdfTelling(folder, markup, "shared.pdf");
  // A single message covers the 78 second parents and the circle.
  ASSERT_EQ(told.size(), 1u);
  EXPECT_EQ(told[0], "a layer keeps its first parent and is not nested inside itself or more than 64 deep");
  const std::string path = folder / "shared.pdf";
  EXPECT_EQ(test::RunTool("qpdf", {"--check", path}).exit_code, 0);
  const std::string text = PageText(path);
  // A layer written again for a second parent would repeat its text, so a count of one shows that
  // it was written once.
  EXPECT_EQ(CountOf(text, "A39x"), 1u);
  EXPECT_EQ(CountOf(text, "B39x"), 1u);
  EXPECT_EQ(CountOf(text, "end"), 1u);
}

// A target that begins with either web scheme becomes a URI action and keeps its spelling,
// capitals included. The name of another file with a page number becomes a jump into that file
// instead.
TEST(PdfOutput, UriLinksTakeBothSchemesInAnyCase) {
  test::TempFolder folder;
  const std::string path = ConvertToPdf(folder,
                                        "<reference name=\"HTTPS://example.org/a\">One</reference> "
                                        "<reference name=\"http://example.org/b\">Two</reference> "
                                        "<reference name=\"other.pdf\" pagenbr=2>Three</reference><p>");
  const std::string out = test::RunTool("qpdf", {"--qdf", "--object-streams=disable", path, "-"}).output;
  EXPECT_NE(out.find("(HTTPS://example.org/a)"), std::string::npos);
  EXPECT_NE(out.find("(http://example.org/b)"), std::string::npos);
  EXPECT_NE(out.find("/GoToR"), std::string::npos);
  EXPECT_EQ(std::count(out.begin(), out.end(), '\n') > 0, true);
  size_t uris = 0;
  // The parenthesis is part of the search, so only the address strings count and not the action's
  // type, which is also called /URI. Two is the number of web links in the markup; the file link
  // must not add a third.
  for (size_t at = out.find("/URI ("); at != std::string::npos; at = out.find("/URI (", at + 1)) ++uris;
  EXPECT_EQ(uris, 2u);
}

// A ReportLab form with a text field 300 points wide and a multi-line one.
std::string MakeForm(const test::TempFolder& folder) {
  // The path is handed to the script as its argument rather than pasted into it, so it needs no
  // quoting for Python. The fields' names, "kunde" and "notiz", are the ones the markup of the
  // next test fills in.
  const std::string path = folder / "form.pdf";
  test::RunTool("/usr/bin/python3", {"-c",
                                     "import sys\n"
                                     "from reportlab.pdfgen import canvas\n"
                                     "c = canvas.Canvas(sys.argv[1])\n"
                                     "c.drawString(72, 760, 'Formular')\n"
                                     "f = c.acroForm\n"
                                     "f.textfield(name='kunde', x=72, y=700, width=300, height=24)\n"
                                     "f.textfield(name='notiz', x=72, y=560, width=300, height=120, "
                                     "fieldFlags='multiline')\n"
                                     "c.showPage()\n"
                                     "c.save()\n",
                                     path});
  return path;
}

// One field gets a value too long for it, the other one that fits. The first must show its
// alternate text and pass the full value to the overflow table; the second must keep its value and
// stay out of the table.
TEST(PdfOutput, TextThatOverflowsItsFieldReachesTheOverflowTable) {
  test::TempFolder folder;
  const std::string form = MakeForm(folder);
  // In Helvetica a W is 0.944 of the font size wide, so 70 of them take about 66 times the size. A
  // field 300 points wide could hold them only below 4.6 points.
  const std::string long_text(70, 'W');
  const std::string path = ConvertToPdf(
      folder, "<template name=\"" + form +
                  "\" mode=\"append\">"
                  "<library name=\"OvTableBegin\">Zu lang: </library>"
                  "<library name=\"OvTableLine\">[%s = %s] </library>"
                  "<library name=\"OvTableEnd\">Ende der Tabelle</library>"
                  "<formfield name=\"kunde\" value=\"" +
                  long_text +
                  "\" alternate=\"siehe Tabelle\">"
                  "<formfield name=\"notiz\" value=\"passt\" alternate=\"nie\" fontname=\"Courier\" fontsize=\"10\">"
                  "<formfield name=\"notiz\" position=\"0,20\">"
                  "<library name=\"OvTableIf\" mode=1></library>");
  const std::string text = PageText(path);
  // The table's line may wrap on the page.
  std::string joined = text;
  // Removing blanks and line ends joins a wrapped line again. It also turns "[kunde = " into
  // "[kunde=", which is why the search below has no blanks.
  joined.erase(std::remove_if(joined.begin(), joined.end(), [](char c) { return c == ' ' || c == '\n'; }),
               joined.end());
  const size_t line = joined.find("[kunde=");
  ASSERT_NE(line, std::string::npos) << text;
  EXPECT_NE(joined.find("]", line), std::string::npos) << text;
  // All 70 letters must be in the table's line, so the value was not cut. Nothing else after that
  // point contains a W.
  EXPECT_EQ(std::count(joined.begin() + static_cast<std::ptrdiff_t>(line), joined.end(), 'W'), 70) << text;
  // This value fitted its field, so the table must have no line for it.
  EXPECT_EQ(text.find("[notiz"), std::string::npos) << text;
  EXPECT_NE(text.find("Ende der Tabelle"), std::string::npos) << text;
  // The fields show what they were given: the alternate text, and the text
  // that fits in Courier.
  EXPECT_NE(text.find("siehe Tabelle"), std::string::npos) << text;
  EXPECT_NE(text.find("passt"), std::string::npos) << text;
  // In this JSON a text string carries the prefix "u:". The search with both quotes therefore
  // compares a whole string and not just a part of one.
  const std::string json = test::RunTool("qpdf", {"--json", "--json-key=acroform", path}).output;
  EXPECT_NE(json.find("\"u:siehe Tabelle\""), std::string::npos) << json;
  EXPECT_NE(json.find("\"u:passt\""), std::string::npos) << json;
  EXPECT_NE(test::RunTool("pdffonts", {path}).output.find("Courier"), std::string::npos);
}

}  // namespace
}  // namespace vexo

namespace vexo {
namespace {

// A page rendered by pdftoppm at 36 dpi (half a point a pixel) as RGB rows.
struct Picture {
  // The pixels lie row by row from the top, three bytes each for red, green and blue and without
  // padding, so their length is width * height * 3.
  int width = 0;
  int height = 0;
  std::string pixels;
  // The colour at (x, y) points from the top-left corner.
  [[nodiscard]] std::array<int, 3> At(double x, double y) const {
    // At 36 dpi a pixel covers two points each way, so x = 101 falls into pixel column 50. The
    // point must lie on the page, as the index is used as it is.
    const int px = static_cast<int>(x / 2);
    const int py = static_cast<int>(y / 2);
    const size_t at = (static_cast<size_t>(py) * width + px) * 3;
    // The bytes go through unsigned char first, since a full 255 held in a signed char would
    // become -1 as an int.
    return {static_cast<unsigned char>(pixels[at]), static_cast<unsigned char>(pixels[at + 1]),
            static_cast<unsigned char>(pixels[at + 2])};
  }
};

// Renders only the first page. With -singlefile pdftoppm adds just ".ppm" to the stem and no page
// number, so the name of the result is known beforehand.
Picture Render(const test::TempFolder& folder, const std::string& path) {
  const std::string stem = folder / "page";
  EXPECT_EQ(test::RunTool("pdftoppm", {"-r", "36", "-f", "1", "-l", "1", "-singlefile", path, stem}).exit_code, 0);
  const std::string data = test::ReadFile(stem + ".ppm");
  Picture picture;
  std::istringstream header(data);
  std::string magic;
  int depth = 0;
  header >> magic >> picture.width >> picture.height >> depth;
  EXPECT_EQ(magic, "P6");
  // One byte of white space separates the header's last number from the pixels. Exactly one is
  // skipped, as a pixel byte may itself have the value of a blank or a line end.
  const size_t start = static_cast<size_t>(header.tellg()) + 1;
  picture.pixels = data.substr(start);
  return picture;
}

// Looks at the rendered page, not only at its text. The table has two columns and two rows of 30
// mm, so the expected points follow from the margins alone.
TEST(PdfOutput, PictureShowsBordersCellColoursAndTurnedTextInItsCell) {
  test::TempFolder folder;
  const std::string path = ConvertToPdf(
      folder,
      "<margins left=20 top=20><table create=\"2,2\"><table rowcol=\"0,0\" borderwidth=\"0.5,0.5,0.5,0.5\">"
      "<table rowcol=\"0,0\" rowheight=\"30\"><table rowcol=\"1,2\" cellcolor=\"RGB(255,0,0)\">"
      "<table rowcol=\"1,1\" rotate=\"topbottom\">Turnedword<table rowcol=\"2,2\">x</table>");
  const Picture picture = Render(folder, path);
  constexpr double kMm = 72.0 / 25.4;
  const double left = 20 * kMm;
  const double top = 20 * kMm;
  // The margins take 113.4 of the 595.25 points, leaving about 240.9 for each of the two columns.
  const double cell = (595.25 - 40 * kMm) / 2;
  // Inside the red cell, inside a white cell, and on the middle border line.
  EXPECT_EQ(picture.At(left + cell * 1.5, top + 15 * kMm), (std::array<int, 3>{255, 0, 0}));
  EXPECT_EQ(picture.At(left + cell * 1.5, top + 45 * kMm), (std::array<int, 3>{255, 255, 255}));
  const auto line = picture.At(left + cell, top + 45 * kMm);
  // The border of 0.5 mm is about 1.4 points, less than a pixel of 2 points, so it may be blended
  // with the white beside it. A sum below 200 out of 765 still means dark.
  EXPECT_LT(line[0] + line[1] + line[2], 200);
  const auto bottom = picture.At(left + cell * 0.5, top + 60 * kMm);
  EXPECT_LT(bottom[0] + bottom[1] + bottom[2], 200);
  const std::vector<test::PdfWord> words = test::PdfWords(path);
  const test::PdfWord* turned = FindWord(words, "Turnedword");
  ASSERT_NE(turned, nullptr);
  // The word is much wider than high when set level, so a box that is higher than wide shows the
  // turn. The four checks below keep it inside its own cell.
  EXPECT_GT(turned->y_max - turned->y_min, turned->x_max - turned->x_min);
  EXPECT_GE(turned->x_min, left);
  EXPECT_LE(turned->x_max, left + cell);
  EXPECT_GE(turned->y_min, top);
  EXPECT_LE(turned->y_max, top + 30 * kMm);
}

// One cell holds 150 lines, more than two pages of 54, so its row has to be split. The nested
// table and the frame come after it, and everything must appear once the row is through.
TEST(PdfOutput, RowHigherThanAPageNestedTableAndFrameInACellLoseNothing) {
  test::TempFolder folder;
  std::string markup =
      "<table create=\"4,2\"><table rowcol=\"1,0\" header=\"1\">"
      "<table rowcol=\"1,1\">Headword<table rowcol=\"2,1\">";
  for (int i = 0; i < 150; ++i) markup += "Tall" + std::to_string(i) + "<p>";
  markup +=
      "<table rowcol=\"2,2\">Beside<table rowcol=\"3,1\"><table create=\"2,2\">"
      "<table rowcol=\"1,1\">Inner1<table rowcol=\"2,2\">Inner4</table>"
      "<table rowcol=\"3,2\"><textframe name=\"Boxed\" left=100 top=250 width=40 height=20>Framed</textframe>"
      "Aftertheframe<table rowcol=\"4,1\">Lastrow</table>Tail<p>";
  const std::string path = ConvertToPdf(folder, markup);
  const int pages = PageCount(path);
  ASSERT_GE(pages, 3);
  const std::string text = PageText(path);
  for (int i = 0; i < 150; ++i) {
    const std::string word = "Tall" + std::to_string(i) + "\n";
    // This has to stop the test, because the next line uses the position found: adding 1 to npos
    // would wrap to 0 and search from the start again.
    ASSERT_NE(text.find(word), std::string::npos) << word;
    EXPECT_EQ(text.find(word, text.find(word) + 1), std::string::npos) << word;
  }
  for (const char* word : {"Beside", "Inner1", "Inner4", "Framed", "Aftertheframe", "Lastrow", "Tail"}) {
    EXPECT_NE(text.find(word), std::string::npos) << word;
  }
  for (int page = 1; page <= pages; ++page) {
    EXPECT_NE(PageText(path, page, page).find("Headword"), std::string::npos) << page;
  }
  // No two words of a page overlap.
  const std::vector<test::PdfWord> words = test::PdfWords(path);
  for (size_t i = 0; i < words.size(); ++i) {
    // Only words of the same page are compared, and the loop stops at the first word of another
    // page. That relies on the words being grouped by page.
    for (size_t j = i + 1; j < words.size() && words[j].page == words[i].page; ++j) {
      const test::PdfWord& a = words[i];
      const test::PdfWord& b = words[j];
      // Two boxes overlap when their ranges cross both across and down the page. The half point
      // lets boxes touch, or overlap by a hair, without failing.
      const bool overlap =
          a.x_min < b.x_max - 0.5 && b.x_min < a.x_max - 0.5 && a.y_min < b.y_max - 0.5 && b.y_min < a.y_max - 0.5;
      EXPECT_FALSE(overlap) << a.text << " and " << b.text << " on page " << a.page + 1;
    }
  }
}

// The same table is set twice, without and with row positions, and the words are compared one by
// one. The shift must hold on later pages too, and a row's own position must win over the table's
// for that row only.
TEST(PdfOutput, ATableOrARowMovedByItsRowPositionStaysThereOnEveryPage) {
  test::TempFolder folder;
  const auto markup = [](const std::string& table, const std::string& row) {
    std::string text = "Before<p><table create=\"1,2\"><table rowcol=\"0,0\"" + table + ">";
    text += "<table rowcol=\"1,1\">Row0";
    for (int r = 1; r < 120; ++r) text += "<table addrow>Row" + std::to_string(r);
    return text + "<table rowcol=\"100,0\"" + row + "></table>After<p>";
  };
  // The two files need different names, as both would otherwise be written to out.pdf.
  const std::vector<test::PdfWord> plain = test::PdfWords(ConvertToPdf(folder, markup("", ""), "plain.pdf"));
  const std::string path = ConvertToPdf(folder, markup(" rowposition=\"50\"", " rowposition=\"30\""), "moved.pdf");
  const std::vector<test::PdfWord> moved = test::PdfWords(path);
  ASSERT_GE(PageCount(path), 2);
  // 50 mm are 2834 whole twips from the text left, 30 mm 1700; the table moves, row 100 (Row99) alone goes
  // back to 30 mm.
  struct Case {
    // Row98 is the direct neighbour of the row with its own position and Row119 the last one, so
    // they show that its shift does not carry over to others.
    const char* word;
    double shift;
  };
  for (const Case& c : {Case{"Row0", 141.7}, Case{"Row98", 141.7}, Case{"Row99", 85.0}, Case{"Row119", 141.7}}) {
    const test::PdfWord* before = FindWord(plain, c.word);
    const test::PdfWord* after = FindWord(moved, c.word);
    ASSERT_TRUE(before && after) << c.word;
    // Moving the table sideways must not change where its pages break.
    EXPECT_EQ(after->page, before->page) << c.word;
    EXPECT_NEAR(after->x_min - before->x_min, c.shift, 0.5) << c.word;
  }
  EXPECT_GT(FindWord(moved, "Row99")->page + 1, 1);
  // The text behind the table returns to the margin, with hardly any tolerance, since both files
  // should place it in the same spot.
  EXPECT_NEAR(FindWord(moved, "After")->x_min, FindWord(plain, "After")->x_min, 0.01);
}

// A chain of 200 rows that all want to stay with the next cannot fit on one page. The layout has
// to break it somewhere in spite of the wish, without losing a row or failing to finish.
TEST(PdfOutput, RowsThatAllKeepWithTheNextAreStillSetOnSeveralPages) {
  test::TempFolder folder;
  // The heading keeps with its table, and every row with the next one.
  std::string markup = "<par keepnext=\"1\">Heading<p><table create=\"1,2\"><table rowcol=\"1,1\" header=\"1\">H";
  for (int r = 0; r < 200; ++r) {
    markup += "<table addrow>Kept" + std::to_string(r) + "<table rowcol=\"-1,2\" valign=\"top\"><par align=\"right\">x";
  }
  markup += "</table>End<p>";
  const std::string path = ConvertToPdf(folder, markup);
  EXPECT_GE(PageCount(path), 2);
  const std::string text = PageText(path);
  for (int r = 0; r < 200; ++r) EXPECT_NE(text.find("Kept" + std::to_string(r) + "\n"), std::string::npos) << r;
  EXPECT_NE(text.find("End"), std::string::npos);
}

// The same table is rendered without and with a background picture. The first count must be 0, so
// the dark pixels of the second can only come from the picture.
TEST(PdfOutput, BackgroundPicturesCoverTheirTableAndCell) {
  test::TempFolder folder;
  std::string programs;
  // The picture is taken from the application directory, so chkboxYes.jpg has to be there when the
  // test runs.
  CConvertWorkerFrom::GetApplicationDirectory(programs);
  const std::string picture = (std::filesystem::path(programs) / "chkboxYes.jpg").string();
  // Dark pixels in the band of the table's rows, below the first line of text.
  const auto dark_pixels = [&](const std::string& attributes) {
    const std::string path = ConvertToPdf(folder,
                                          "<margins left=20 top=20><table create=\"3,2\"><table rowcol=\"0,0\" "
                                          "rowheight=\"20\"><table rowcol=\"0,0\"" +
                                              attributes + "></table>");
    const Picture page = Render(folder, path);
    constexpr double kMm = 72.0 / 25.4;
    int count = 0;
    // Three rows of 20 mm below a top margin of 20 mm reach from 20 to 80 mm. The band keeps 5 mm
    // away from both ends, and steps of 2 points visit each pixel once.
    for (double y = 25 * kMm; y < 75 * kMm; y += 2) {
      for (double x = 20 * kMm; x < 190 * kMm; x += 2) {
        const auto colour = page.At(x, y);
        if (colour[0] + colour[1] + colour[2] < 300) ++count;
      }
    }
    return count;
  };
  EXPECT_EQ(dark_pixels(""), 0);
  EXPECT_GT(dark_pixels(" bgimage=\"" + picture + "\""), 200);
}

// The non-empty lines of a page.
std::vector<std::string> LinesOf(const std::string& path, int page) {
  std::vector<std::string> lines;
  // pdftotext ends a page with a form feed, which arrives as a line of its own and is dropped like
  // the empty ones. The first and last entries are thus real text.
  std::istringstream text(PageText(path, page, page));
  for (std::string line; std::getline(text, line);) {
    if (!line.empty() && line != "\f") lines.push_back(line);
  }
  return lines;
}

// Each case fills the first page up to a line or two from its end and then checks which line
// closes that page and which opens the next. The second half checks a column break and a pair of
// joined frames.
TEST(PdfOutput, KeepsWidowControlAndBreaksMoveTheRightLines) {
  test::TempFolder folder;
  // A page of this body holds 54 lines of the default font.
  const auto fillers = [](int count) {
    std::string text;
    // The numbers start at 0, so the last of 53 fillers is "Filler 52".
    for (int i = 0; i < count; ++i) text += "Filler " + std::to_string(i) + "<p>";
    return text;
  };
  struct Case {
    int fillers;
    const char* markup;
    const char* last_on_first;
    const char* first_on_second;
  } cases[] = {
      {53, "Keeper<p>Follower<p>", "Keeper", "Follower"},
      {53, "<par keepnext=\"1\">Keeper<p><par keepnext=\"0\">Follower<p>", "Filler 52", "Keeper"},
      {52, "K1<l>K2<l>K3<l>K4<p>", "K2", "K3"},
      {52, "<par keep=\"1\">K1<l>K2<l>K3<l>K4<p>", "Filler 51", "K1"},
      {52, "<par widow=\"0\">W1<l>W2<l>W3<p>", "W2", "W3"},
      {52, "<par widow=\"1\">W1<l>W2<l>W3<p>", "W1", "W2"},
      {10, "Before<p><pagebreak>After<p>", "Before", "After"},
      {10, "Before<p><sectionbreak>After<p>", "Before", "After"},
  };
  for (const Case& c : cases) {
    const std::string path = ConvertToPdf(folder, fillers(c.fillers) + c.markup);
    const std::vector<std::string> first = LinesOf(path, 1);
    const std::vector<std::string> second = LinesOf(path, 2);
    // Both lists must have an entry before their last and first elements are read below.
    ASSERT_FALSE(first.empty()) << c.markup;
    ASSERT_FALSE(second.empty()) << c.markup;
    EXPECT_EQ(first.back(), c.last_on_first) << c.markup;
    EXPECT_EQ(second.front(), c.first_on_second) << c.markup;
  }

  // A column break starts the second column; a chained frame takes the overflow of the first.
  std::string words;
  for (int i = 0; i < 60; ++i) words += "w" + std::to_string(i) + " ";
  const std::string path = ConvertToPdf(
      folder,
      "<section numcols=2>Left column<p><columnbreak>Right column<p>"
      "<textframe name=\"A\" left=10 top=150 width=40 height=10>" +
          words + "</textframe><textframe name=\"B\" left=100 top=150 width=40 height=40 join=\"A\"></textframe>");
  const std::vector<test::PdfWord> all = test::PdfWords(path);
  const test::PdfWord* left = FindWord(all, "Left");
  const test::PdfWord* right = FindWord(all, "Right");
  ASSERT_NE(left, nullptr);
  ASSERT_NE(right, nullptr);
  // Equal tops show that the break led to the next column of the same page and not to a new page
  // or line.
  EXPECT_NEAR(left->y_min, right->y_min, 0.5);
  EXPECT_GT(right->x_min, 250);
  const test::PdfWord* first_word = FindWord(all, "w0");
  const test::PdfWord* last_word = FindWord(all, "w59");
  ASSERT_NE(first_word, nullptr);
  ASSERT_NE(last_word, nullptr);
  // Frame A is only 10 mm high and cannot hold the 60 words; B has no text of its own. The first
  // word must be in A on the left and the last in B on the right, and none may be lost between
  // them.
  EXPECT_LT(first_word->x_min, 200);
  EXPECT_GT(last_word->x_min, 250);
  for (int i = 0; i < 60; ++i) EXPECT_NE(FindWord(all, "w" + std::to_string(i)), nullptr) << i;
}

// Checks the order of the words as well as the number of columns. With gutters of 5 mm, equal
// columns are (150 - 10) / 3 = 46.7 mm wide and start about 146 points apart.
TEST(PdfOutput, FrameWithColumnsSetsItsTextSideBySideInOrder) {
  test::TempFolder folder;
  std::string words;
  for (int i = 0; i < 120; ++i) words += "word" + std::to_string(i) + " ";
  const std::string path =
      ConvertToPdf(folder, "Body<p><textframe name=\"C\" left=10 top=60 width=150 height=20 columns=3 gutter=5>" +
                               words + "</textframe>");
  const std::vector<test::PdfWord> all = test::PdfWords(path);
  std::vector<double> lefts;
  double previous_x = 0;
  double previous_y = 0;
  for (int i = 0; i < 120; ++i) {
    const test::PdfWord* word = FindWord(all, "word" + std::to_string(i));
    ASSERT_NE(word, nullptr) << i;
    // In reading order: further down the same column, or in a column further right.
    if (i > 0) {
      EXPECT_TRUE(word->y_min > previous_y - 0.5 || word->x_min > previous_x) << i;
    }
    // A word counts as the start of a new column when it lies more than 100 points to the right of
    // the last column's start. That is less than the step between columns.
    if (lefts.empty() || word->x_min > lefts.back() + 100) lefts.push_back(word->x_min);
    previous_x = word->x_min;
    previous_y = word->y_min;
  }
  EXPECT_EQ(lefts.size(), 3u);
}

}  // namespace
}  // namespace vexo
