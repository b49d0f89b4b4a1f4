// Long documents whose markup reaches back to pages that are already laid
// out: each must give exactly the file it always gave; one that reaches back
// nowhere gives the same file laid open, with each page's content the same. The expected files lie
// beside this test; VEXO_WRITE_EXPECTED=1 writes them anew from the build.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "convert/pdf/pdf_convert_worker.h"
#include "convert/tag/tag_convert_worker.h"
#include "pdf/pdf_fixture.h"
#include "support/outside_tool.h"
#include "support/temp_folder.h"

namespace vexo {
namespace {

const std::filesystem::path kExpected = std::filesystem::path(VEXO_SOURCE_DIR) / "tests" / "convert" / "reach_back";

std::string Convert(const std::string& markup, bool* flowed_ahead = nullptr, bool compressed = true) {
  CTagConvertWorker reader(nullptr);
  CPdfConvertWorker writer(nullptr);
  if (!compressed) writer.document()->SetCompression(0);
  EXPECT_TRUE(reader.Connect(&writer));
  writer.SetOnlyText(true);
  EXPECT_TRUE(reader.Convert(markup, "", 6));
  reader.Disconnect();
  int64_t length = 0;
  EXPECT_FALSE(writer.GetOutputBuffer(6, nullptr, length));
  std::string bytes(static_cast<size_t>(length), '\0');
  EXPECT_TRUE(writer.GetOutputBuffer(6, reinterpret_cast<uint8_t*>(bytes.data()), length));
  if (flowed_ahead != nullptr) *flowed_ahead = writer.document()->FlowsAhead();
  return bytes;
}

// The file as qpdf lays it open: every stream inflated, objects one by one.
std::string OpenedUp(const test::TempFolder& folder, const std::string& name, const std::string& bytes) {
  const std::string in = folder.Write(name + ".pdf", bytes);
  const std::string out = folder / (name + ".qdf");
  const auto result = test::RunTool("qpdf", {"--qdf", "--object-streams=disable", "--static-id", in, out});
  EXPECT_EQ(result.exit_code, 0) << result.output;
  return test::ReadFile(out);
}

// Paragraphs of several lines each, numbered from `first`.
std::string Paragraphs(int first, int count) {
  std::string text;
  for (int n = first; n < first + count; ++n) {
    text += "Absatz " + std::to_string(n) + ":";
    for (int word = 0; word < 12 + n % 30; ++word) text += " Wort" + std::to_string((n * 7 + word) % 97);
    text += "<p>";
  }
  return text;
}

// A table of three columns whose first row repeats on every page; rows of
// one to four lines, some kept whole.
std::string Table(int rows, const std::string& tag = "") {
  std::string text = "<table create=\"1,3\"" + tag +
                     "><table rowcol=\"1,1\" cellwidth=\"25\" header=\"1\"><bold>Nr<table rowcol=\"1,2\" "
                     "cellwidth=\"50\">Name<table rowcol=\"1,3\" cellwidth=\"90\">Text</bold>"
                     "<table rowcol=\"1,0\" borderwidth=\"0,0,0,0.2\" cellmargin=\"0,0.8,1.5,0.8\">";
  for (int row = 1; row <= rows; ++row) {
    text += row % 5 == 0 ? "<table addrow keeprow>" : "<table addrow>";
    text += std::to_string(row) + "<table rowcol=\"-1,2\">Zeile " + std::to_string(row) + "<table rowcol=\"-1,3\">";
    for (int line = 0; line < row % 4; ++line) text += "Text der Zeile " + std::to_string(row) + " ist lang<l>";
    text += "Ende";
  }
  return text + "</table>";
}

// A price list that reaches back nowhere: its pages are laid out and let go
// while it is read, and the file must be the one that the save alone made.
// Its footer counts the pages, its headings name their page, and its last
// bookmark points to the first page, long written by then.
std::string LeanCatalogue() { return test::ReadFile((kExpected / "lean_catalogue.vexotag").string()); }
// Text alone, aligned four ways under a header and a page-count footer; its
// anchor names come twice, and its last bookmark points to the first page.
std::string LeanText() { return test::ReadFile((kExpected / "lean_text.vexotag").string()); }

const std::string kStart = "<document format=\"A4\"><metrics name=\"Millimeter\"><font name=\"Helvetica\" size=\"10\">";

struct ReachBack {
  const char* name;
  std::function<std::string(const test::TempFolder&)> markup;
};

const ReachBack kCases[] = {
    {"lean_catalogue", [](const test::TempFolder&) { return LeanCatalogue(); }},
    {"lean_text", [](const test::TempFolder&) { return LeanText(); }},
    {"margin_change",
     [](const test::TempFolder&) {
       return kStart + Paragraphs(1, 150) + Table(120) + Paragraphs(151, 40) +
              "<margins left=\"45\" right=\"10\" top=\"30\" bottom=\"25\">" + Paragraphs(191, 40) +
              "<document orientation=\"landscape\">" + Paragraphs(231, 20);
     }},
    {"page_count",
     [](const test::TempFolder&) {
       return kStart +
              "<header>Kopf <pagenbr></header><footer><font size=\"8\">Seite <pagenbr> von <pagenbrs></font></footer>" +
              Paragraphs(1, 30) + Table(400) + Paragraphs(31, 30) + "<sectionbreak><section pagenbr=\"7\">" +
              Paragraphs(61, 40);
     }},
    {"fill_marker",
     [](const test::TempFolder& folder) {
       std::vector<std::string> objects = {"<< /Type /Catalog /Pages 2 0 R >>"};
       std::string kids;
       for (int page = 0; page < 12; ++page) kids += std::to_string(4 + 2 * page) + " 0 R ";
       objects.push_back("<< /Type /Pages /Kids [" + kids +
                         "] /Count 12 /MediaBox [0 0 595 842] /Resources << /Font << /F1 3 0 R >> >> >>");
       objects.push_back("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
       for (int page = 0; page < 12; ++page) {
         objects.push_back("<< /Type /Page /Parent 2 0 R /Contents " + std::to_string(5 + 2 * page) + " 0 R >>");
         objects.push_back(
             pdf::test::Stream("BT /F1 20 Tf 72 760 Td (Vorlage " + std::to_string(page + 1) + ") Tj ET"));
       }
       const std::string file = folder.Write("vorlage.pdf", pdf::test::BuildPdf(objects));
       return kStart + "<template name=\"" + file + "\" mode=\"append\">" + Paragraphs(1, 30) + "<fillpagebreak>" +
              Table(60) + Paragraphs(31, 10);
     }},
    {"repeated_header",
     [](const test::TempFolder&) { return kStart + Paragraphs(1, 5) + Table(900) + Paragraphs(6, 5) + Table(300); }},
    {"table_by_number",
     [](const test::TempFolder&) {
       // The current table stays addressable behind its end: text and
       // colour reach its cells after many later pages.
       return kStart + Table(200) + Paragraphs(1, 120) + "<table rowcol=\"3,2\" cellcolor=\"RGB(200,30,30)\">" +
              "Spaet<l>nachgetragen<l>in drei Zeilen" + "<table rowcol=\"150,3\">auch hier" + "<bodyend>" +
              Paragraphs(121, 20) + Table(50, "") + "<table rowcol=\"2,0\" cellcolor=\"RGB(30,200,30)\">";
     }},
    {"link_to_first_page",
     [](const test::TempFolder&) {
       return kStart + "<anchor name=\"anfang\"><bookmark name=\"Anfang\" anchor=\"anfang\">Anfang<p>" +
              "<reference anchor=\"schluss\">zum Schluss</reference><p>" + Paragraphs(1, 200) + Table(150) +
              Paragraphs(201, 50) + "<anchor name=\"schluss\"><bookmark name=\"Schluss\" anchor=\"schluss\">" +
              "<reference anchor=\"anfang\">zurueck zum Anfang</reference><p><bookmark name=\"Hier\">Ende";
     }},
    {"frames_and_layers",
     [](const test::TempFolder&) {
       return kStart + Paragraphs(1, 40) +
              "<textframe name=\"F\" left=\"100\" top=\"20\" width=\"40\" height=\"30\" wrap=\"1\">Rahmen</textframe>" +
              Paragraphs(41, 100) + "<layer name=\"Ebene\">Auf der Ebene<p>" + Paragraphs(141, 40) + "</layer>" +
              Table(100) + "<section numcols=\"2\" colspace=\"5\">" + Paragraphs(181, 80);
     }},
};

TEST(ReachBack, MarkupThatReachesBackGivesTheSameFileAsBefore) {
  const bool write = std::getenv("VEXO_WRITE_EXPECTED") != nullptr;
  for (const ReachBack& c : kCases) {
    test::TempFolder folder;
    bool flowed_ahead = false;
    const std::string bytes = Convert(c.markup(folder), &flowed_ahead);
    const std::string path = folder.Write("out.pdf", bytes);
    EXPECT_EQ(pdf::test::QpdfProblems(path), "") << c.name;
    const std::filesystem::path expected = kExpected / (std::string(c.name) + ".pdf");
    if (write) {
      std::ofstream(expected, std::ios::binary) << bytes;
      continue;
    }
    const std::string wanted = test::ReadFile(expected.string());
    ASSERT_FALSE(wanted.empty()) << expected;
    // A body written ahead is deflated once, on its own, and joins its
    // header and footer in the same stream: the streams' bytes differ, but
    // every page's content and every other object stay as they were.
    const std::string opened = OpenedUp(folder, "got", bytes);
    ASSERT_FALSE(opened.empty()) << c.name;
    EXPECT_TRUE(opened == OpenedUp(folder, "wanted", wanted)) << c.name;
    if (!flowed_ahead) {
      EXPECT_TRUE(bytes == wanted) << c.name << ": " << bytes.size() << " bytes, expected " << wanted.size();
    }
  }
}

// A file written without compression takes each body written ahead inflated
// behind its header and footer: laid open, it is the compressed file.
TEST(ReachBack, AnUncompressedFileHoldsEveryBodyWrittenAheadAsTheCompressedOne) {
  for (const auto& markup : {LeanCatalogue(), LeanText()}) {
    test::TempFolder folder;
    bool flowed_ahead = false;
    const std::string plain = Convert(markup, &flowed_ahead, false);
    EXPECT_TRUE(flowed_ahead);
    EXPECT_NE(plain.find("Seite"), std::string::npos);
    EXPECT_EQ(pdf::test::QpdfProblems(folder.Write("plain.pdf", plain)), "");
    const std::string opened = OpenedUp(folder, "plain", plain);
    ASSERT_FALSE(opened.empty());
    EXPECT_TRUE(opened == OpenedUp(folder, "packed", Convert(markup)));
  }
}

// While markup that reaches back nowhere is read, the tables of the pages
// already written are gone; one tag that can reach back keeps them all.
TEST(ReachBack, OnlyMarkupThatReachesBackNowhereLetsGoOfItsPagesWhileItIsRead) {
  const std::string lean = LeanCatalogue();
  ASSERT_FALSE(lean.empty());
  const struct {
    const char* name;
    std::string markup;
    bool lets_go;
  } cases[] = {
      {"lean", lean, true},
      {"margins changed at the end", lean + "<margins left=\"30\">", false},
      {"page break", lean + "<pagebreak>Danach", false},
      {"header after the first table", lean + "<header>Kopf</header>", false},
      {"library", "<library name=\"x\">y</library>" + lean, false},
  };
  for (const auto& c : cases) {
    CTagConvertWorker reader(nullptr);
    CPdfConvertWorker writer(nullptr);
    ASSERT_TRUE(reader.Connect(&writer));
    writer.SetOnlyText(true);
    EXPECT_TRUE(reader.Convert(c.markup, "", 6)) << c.name;
    reader.Disconnect();
    const pdf::CPdfDocument* document = writer.document();
    ASSERT_NE(document, nullptr);
    // The first table ends on the first pages; the last one is still open.
    EXPECT_EQ(document->FindTable(0) == nullptr, c.lets_go) << c.name;
    EXPECT_NE(document->FindTable(7), nullptr) << c.name;
    EXPECT_EQ(document->FlowsAhead(), c.lets_go) << c.name;
    // A page let go keeps no body area once no open table reaches it; the
    // markup's current page, the first, keeps its own, and so do the pages
    // of a document laid out whole.
    if (c.lets_go) {
      ASSERT_GT(document->GetPageCount(), 2);
      EXPECT_NE(document->GetPage(1)->GetBodyArea(), nullptr);
      EXPECT_EQ(document->GetPage(2)->GetBodyArea(), nullptr);
      EXPECT_NE(document->GetPage(document->GetPageCount())->GetBodyArea(), nullptr);
    }
    for (int number = 1; !c.lets_go && number <= document->GetPageCount(); ++number) {
      EXPECT_NE(document->GetPage(number)->GetBodyArea(), nullptr) << c.name;
    }
  }
  CTagConvertWorker reader(nullptr);
  CPdfConvertWorker writer(nullptr);
  ASSERT_TRUE(reader.Connect(&writer));
  writer.SetOnlyText(true);
  EXPECT_TRUE(reader.Convert(LeanText(), "", 6));
  reader.Disconnect();
  EXPECT_TRUE(writer.document()->FlowsAhead());
}

// Once the file is handed out its tables are gone: markup that reaches them
// afterwards, by number, by cell or with new rows, changes nothing and ends
// nothing, and the file stays the one handed out.
TEST(ReachBack, MarkupAfterTheFileWasTakenLeavesTheFileAsItWas) {
  CTagConvertWorker reader(nullptr);
  CPdfConvertWorker writer(nullptr);
  ASSERT_TRUE(reader.Connect(&writer));
  writer.SetOnlyText(true);
  ASSERT_TRUE(reader.Convert(kStart + Paragraphs(1, 20) + Table(80) + "<table create=\"2,2\">x", "", 6));
  int64_t length = 0;
  EXPECT_FALSE(writer.GetOutputBuffer(6, nullptr, length));
  std::string bytes(static_cast<size_t>(length), '\0');
  ASSERT_TRUE(writer.GetOutputBuffer(6, reinterpret_cast<uint8_t*>(bytes.data()), length));
  for (const std::string& later : std::vector<std::string>{
           "<table rowcol=\"2,2\" cellcolor=\"RGB(200,30,30)\">y<table addrow>z<table addcell>"
           "<table rowcol=\"1,1\" header=\"1\" keeprow rowheight=\"30\">",
           "<table rowcol=\"3,3\">w<table splitcell><table rowcol=\"1,2\" delete><table addrow>v</table>",
           "<table create=\"1,1\">neu" + Table(5) + Paragraphs(21, 5) + "<pagenbrs><bodyend>",
       }) {
    reader.Convert(later, "", 6);
    int64_t again = 0;
    writer.GetOutputBuffer(6, nullptr, again);
    ASSERT_EQ(again, length);
    std::string second(static_cast<size_t>(again), '\0');
    ASSERT_TRUE(writer.GetOutputBuffer(6, reinterpret_cast<uint8_t*>(second.data()), again));
    EXPECT_TRUE(second == bytes) << later;
  }
  reader.Disconnect();
}

}  // namespace
}  // namespace vexo
