// RTF output judged by LibreOffice Writer: its text, its flat ODT and its PDF.
#include <Magick++.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

#include "convert/rtf/rtf_convert_worker.h"
#include "convert/tag/tag_convert_worker.h"
#include "support/outside_tool.h"
#include "support/temp_folder.h"

namespace vexo {
namespace {

// The RTF of the markup; `messages`, when given, receives what the writer said.
std::string ConvertToRtf(const std::string& markup, std::vector<std::string>* messages = nullptr) {
  CTagConvertWorker reader(nullptr);
  CRtfConvertWorker writer(nullptr);
  EXPECT_TRUE(reader.Connect(&writer));
  EXPECT_TRUE(reader.Convert(markup, "", 6));
  const std::string rtf = writer.GetOutputText(2);
  reader.Disconnect();
  if (messages != nullptr) *messages = writer.messages;
  return rtf;
}

// LibreOffice's conversion of the RTF to a format ("txt:Text", "fodt", "pdf").
std::string Judge(const test::TempFolder& folder, const std::string& rtf, const std::string& format,
                  const std::string& ending) {
  const std::string input = folder.Write("doc.rtf", rtf);
  const test::ToolResult result =
      test::RunTool("soffice", {"-env:UserInstallation=file://" + (folder / "profile"), "--headless", "--convert-to",
                                format, "--outdir", folder.path().string(), input});
  EXPECT_EQ(result.exit_code, 0) << result.output;
  return folder / ("doc." + ending);
}

std::string TextOf(const std::string& markup) {
  test::TempFolder folder;
  std::string text = test::ReadFile(Judge(folder, ConvertToRtf(markup), "txt:Text", "txt"));
  if (text.rfind("\xEF\xBB\xBF", 0) == 0) text.erase(0, 3);
  return text;
}

TEST(RtfOutput, LibreOfficeReadsTheTextOfEveryEncoding) {
  struct Case {
    const char* markup;
    const char* text;
  } cases[] = {
      {"Gr\xC3\xBC\xC3\x9F"
       "e &#228;<p>",
       "Gr\xC3\xBC\xC3\x9F"
       "e \xC3\xA4\n"},
      {"Gr\xFC\xDF"
       "e &#228;<p>",
       "Gr\xC3\xBC\xC3\x9F"
       "e \xC3\xA4\n"},
      {"<font codepage=1251 name=\"Arial\">\xCF\xF0\xE8\xE2\xE5\xF2<p>",
       "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82\n"},
      {"{braces} back\\\\slash \xF0\x9F\x98\x80 &lt;b&gt;<p>", "{braces} back\\\\slash \xF0\x9F\x98\x80 <b>\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(TextOf(c.markup), std::string(c.text) + "\n") << c.markup;
}

TEST(RtfOutput, FlatDocumentShowsNamedStylesAndOverlappingFormatting) {
  test::TempFolder folder;
  const std::string rtf = ConvertToRtf(
      "<style name=\"Titel\" type=\"Paragraph\"><font size=20><bold></style>"
      "<style select=\"Titel\">Heading<p><style select=\"Normal\">"
      "a <bold>b <italic>c <font color=\"red\">d</bold> e</italic> f</font> g<p>");
  const std::string flat = test::ReadFile(Judge(folder, rtf, "fodt", "fodt"));
  EXPECT_NE(flat.find("style:name=\"Titel\""), std::string::npos);
  EXPECT_NE(flat.find("fo:font-weight=\"bold\""), std::string::npos);
  EXPECT_NE(flat.find("fo:font-style=\"italic\""), std::string::npos);
  EXPECT_NE(flat.find("fo:color=\"#ff0000\""), std::string::npos);
  const std::string text = test::ReadFile(Judge(folder, rtf, "txt:Text", "txt"));
  EXPECT_NE(text.find("a b c d e f g"), std::string::npos) << text;
}

TEST(RtfOutput, AParagraphStyleNamesTheStyleOfTheNextParagraph) {
  // The next style may be defined after the style that names it, or never.
  for (const char* order : {"before", "after", "never"}) {
    std::string definitions = "<style name=\"Heading\" type=\"Paragraph\" nextstyle=\"Body\"><font size=16></style>";
    const std::string body = "<style name=\"Body\" type=\"Paragraph\"><font size=10></style>";
    if (std::string(order) == "before") definitions = body + definitions;
    if (std::string(order) == "after") definitions += body;
    const std::string rtf = ConvertToRtf(definitions + "<style select=\"Heading\">Title<p>");
    const std::regex body_entry("\\{\\\\s([0-9]+)[^{}]* Body;\\}");
    const std::regex heading_entry("\\{\\\\s([0-9]+)[^{}]*\\\\snext([0-9]+)[^{}]* Heading;\\}");
    std::smatch body_match;
    std::smatch heading_match;
    ASSERT_TRUE(std::regex_search(rtf, body_match, body_entry)) << order << "\n" << rtf;
    ASSERT_TRUE(std::regex_search(rtf, heading_match, heading_entry)) << order << "\n" << rtf;
    EXPECT_EQ(heading_match[2].str(), body_match[1].str()) << order;
    EXPECT_NE(heading_match[1].str(), body_match[1].str()) << order;
    test::TempFolder folder;
    const std::string flat = test::ReadFile(Judge(folder, rtf, "fodt", "fodt"));
    EXPECT_TRUE(std::regex_search(flat, std::regex("style:name=\"Heading\"[^>]*style:next-style-name=\"Body\"")))
        << order;
  }
}

TEST(RtfOutput, SectionsKeepTheirPaperOrientationColumnsAndPageNumbers) {
  test::TempFolder folder;
  const std::string rtf = ConvertToRtf(
      "<document format=\"A4\"><footer>Page <pagenbr></footer>First section<p>"
      "<sectionbreak><document format=\"A5\" orientation=\"landscape\"><section numcols=2>"
      "<header>Head</header>Second section<p>" +
      [] {
        std::string lines;
        for (int i = 1; i <= 40; ++i) lines += "Line" + std::to_string(i) + "<p>";
        return lines;
      }());
  const std::string pdf = Judge(folder, rtf, "pdf", "pdf");
  // Forty lines do not fit one column of A5 landscape: the last ones stand
  // in the right half of the page, the first ones in the left.
  const test::ToolResult boxes = test::PdfWordBoxes(pdf, {"-f", "2", "-l", "2"});
  auto x_of = [&](const std::string& word) {
    const size_t at = boxes.output.find(">" + word + "<");
    if (at == std::string::npos) return -1.0;
    const size_t x = boxes.output.rfind("xMin=\"", at);
    return std::stod(boxes.output.substr(x + 6));
  };
  EXPECT_GT(x_of("Line1"), 0.0) << boxes.output;
  EXPECT_LT(x_of("Line1"), 297.0);
  EXPECT_GT(x_of("Line40"), 297.0);
  const test::ToolResult info = test::RunTool("pdfinfo", {"-f", "1", "-l", "2", pdf});
  // A4 portrait, then A5 landscape.
  EXPECT_NE(info.output.find("Page    1 size:  595.3"), std::string::npos) << info.output;
  EXPECT_NE(info.output.find("x 841.89 pts (A4)"), std::string::npos) << info.output;
  EXPECT_NE(info.output.find("Page    2 size:  595.3"), std::string::npos) << info.output;
  EXPECT_NE(info.output.find("x 419.5"), std::string::npos) << info.output;
  const test::ToolResult text = test::RunTool("pdftotext", {pdf, "-"});
  EXPECT_NE(text.output.find("Page 1"), std::string::npos) << text.output;
  EXPECT_NE(text.output.find("Page 2"), std::string::npos) << text.output;
  EXPECT_NE(text.output.find("Head"), std::string::npos) << text.output;
}

TEST(RtfOutput, LargeTableWithHeaderBordersOutOfOrderCellsAndANestedTable) {
  std::string markup =
      "<table create=\"1,3\"><table rowcol=\"1,1\" header=1>H1<table rowcol=\"1,2\">H2"
      "<table rowcol=\"1,3\">H3";
  for (int row = 2; row <= 300; ++row) {
    markup += "<table addrow><table rowcol=\"" + std::to_string(row) +
              ",3\" bordercolor=\"red,green,blue,navy\""
              " borderwidth=\"0.5,0.5,0.5,0.5\">c" +
              std::to_string(row) + "<table rowcol=\"" + std::to_string(row) + ",1\">a" + std::to_string(row);
  }
  markup +=
      "<table rowcol=\"2,2\">outer<table create=\"1,2\"><table rowcol=\"1,1\">in1<table rowcol=\"1,2\">in2"
      "</table>after nested</table>Behind<p>";
  const std::string text = TextOf(markup);
  EXPECT_NE(text.find("H1\nH2\nH3\n"), std::string::npos);
  EXPECT_NE(text.find("a2\nouter\nin1\nin2\nafter nested\nc2\n"), std::string::npos) << text.substr(0, 200);
  EXPECT_NE(text.find("a300\n\nc300\n"), std::string::npos);
  EXPECT_NE(text.find("Behind"), std::string::npos);
  const std::string rtf = ConvertToRtf(markup);
  EXPECT_NE(rtf.find("\\trhdr"), std::string::npos);
  EXPECT_NE(rtf.find("\\nestrow"), std::string::npos);
}

// The words of the page as LibreOffice lays it out, with their left and top
// edges in points.
struct PlacedWord {
  std::string text;
  double x = 0;
  double y = 0;
};

std::vector<PlacedWord> PlacedWords(const std::string& markup) {
  test::TempFolder folder;
  const std::string pdf = Judge(folder, ConvertToRtf(markup), "pdf", "pdf");
  const test::ToolResult boxes = test::PdfWordBoxes(pdf);
  EXPECT_EQ(boxes.exit_code, 0) << boxes.output;
  std::vector<PlacedWord> words;
  static const std::regex kWord("<word xMin=\"([0-9.]+)\" yMin=\"([0-9.]+)\"[^>]*>([^<]*)</word>");
  for (auto it = std::sregex_iterator(boxes.output.begin(), boxes.output.end(), kWord); it != std::sregex_iterator();
       ++it) {
    words.push_back({(*it)[3].str(), std::stod((*it)[1].str()), std::stod((*it)[2].str())});
  }
  return words;
}

std::string JoinedWords(const std::vector<PlacedWord>& words) {
  std::string joined;
  for (const PlacedWord& word : words) joined += (joined.empty() ? "" : " ") + word.text;
  return joined;
}

// The page's text as it stands on the page, line by line, the words of a
// line in their order from the left, one blank between words.
std::string LaidOutText(const std::string& markup) {
  test::TempFolder folder;
  const std::string pdf = Judge(folder, ConvertToRtf(markup), "pdf", "pdf");
  const test::ToolResult text = test::RunTool("pdftotext", {"-layout", pdf, "-"});
  EXPECT_EQ(text.exit_code, 0) << text.output;
  std::istringstream words(text.output);
  std::string joined;
  for (std::string word; words >> word;) joined += (joined.empty() ? "" : " ") + word;
  return joined;
}

const PlacedWord* FindWord(const std::vector<PlacedWord>& words, const std::string& text) {
  for (const PlacedWord& word : words) {
    if (word.text == text) return &word;
  }
  return nullptr;
}

TEST(RtfOutput, TextAfterATableOrBoxTagGoesIntoItsFirstCell) {
  // The text right behind the tag that creates the table fills cell (1,1),
  // the text behind the closing tag follows the table.
  EXPECT_EQ(LaidOutText("<table create=\"1,2\">A<table rowcol=\"1,2\">B</table>C"), "A B C");
  const std::string box = "before<p><box bgcolor=\"yellow\">boxed</box>after";
  EXPECT_EQ(LaidOutText(box), "before boxed after");
  test::TempFolder folder;
  const std::string flat = test::ReadFile(Judge(folder, ConvertToRtf(box), "fodt", "fodt"));
  const size_t cell = flat.find("<table:table-cell");
  ASSERT_NE(cell, std::string::npos) << flat;
  const size_t boxed = flat.find("boxed", cell);
  EXPECT_LT(boxed, flat.find("</table:table-cell>", cell));
  EXPECT_GT(flat.find("after", cell), flat.find("</table:table>", cell));
}

TEST(RtfOutput, ANestedTableDividesTheWidthOfItsCell) {
  for (const char* outer : {"1,1", "1,2"}) {
    const std::string markup = std::string("<table create=\"1,2\"><table rowcol=\"") + outer +
                               "\">outer<table create=\"1,2\"><table rowcol=\"1,1\">in1<table rowcol=\"1,2\">in2"
                               "</table></table>behind";
    const std::vector<PlacedWord> words = PlacedWords(markup);
    const PlacedWord* word = FindWord(words, "outer");
    const PlacedWord* first = FindWord(words, "in1");
    const PlacedWord* second = FindWord(words, "in2");
    ASSERT_TRUE(word != nullptr && first != nullptr && second != nullptr) << JoinedWords(words);
    // Both inner cells stand side by side within the outer cell's half of
    // the 481.9-point text width.
    const double left = std::string(outer) == "1,1" ? 56.0 : 297.0;
    EXPECT_NEAR(word->x, left, 2.0) << outer;
    EXPECT_GT(first->x, left - 2.0) << outer;
    EXPECT_GT(second->x, first->x + 90.0) << outer;
    EXPECT_LT(second->x, left + 241.0) << outer;
    EXPECT_NEAR(first->y, second->y, 1.0) << outer;
    EXPECT_NE(JoinedWords(words).find("behind"), std::string::npos);
  }
  // A table in a frame divides the frame's width.
  const std::vector<PlacedWord> framed = PlacedWords(
      "<textframe left=10 top=10 width=60 height=30><table create=\"1,2\">L<table rowcol=\"1,2\">R</table>"
      "</textframe>");
  const PlacedWord* left = FindWord(framed, "L");
  const PlacedWord* right = FindWord(framed, "R");
  ASSERT_TRUE(left != nullptr && right != nullptr) << JoinedWords(framed);
  EXPECT_NEAR(right->x - left->x, 85.0, 3.0);  // 30 mm
  const std::string rtf =
      ConvertToRtf("<table create=\"1,2\"><table rowcol=\"1,2\"><table create=\"1,2\">x</table></table>");
  EXPECT_NE(rtf.find("\\cellx2409\\cellx4818\\nestrow"), std::string::npos) << rtf;
}

// A width set on a cell of a table in a cell is narrowed so that the table
// fits that cell, but by no more than the width made it grow, as in PDF: a
// table that an added cell made wider than its cell keeps the cell at the
// width given.
TEST(RtfOutput, AWidthInATableInACellNarrowsItToFitByNoMoreThanItGrew) {
  struct Case {
    const char* markup;
    const char* row;  // the nested table's row as the RTF defines it
    double given;     // millimetres that the first word's cell is given, 0 for one narrowed
  };
  const Case cases[] = {
      {R"(<table rowcol="1,2" addcell cellwidth="30">w1x<table rowcol="1,3">w2x</table></table>)",
       "\\cellx2409\\cellx4109\\cellx6518\\nestrow", 30},
      {R"(<table rowcol="1,1" cellwidth="500">w1x<table rowcol="1,2">w2x</table></table>)",
       "\\cellx2410\\cellx4819\\nestrow", 0},
      {R"(<table rowcol="1,1" addcell><table rowcol="1,2" cellwidth="15">w1x<table rowcol="1,3">w2x</table></table>)",
       "\\cellx2409\\cellx3259\\cellx5668\\nestrow", 15},
  };
  for (const Case& c : cases) {
    const std::string markup =
        std::string(R"(<table create="1,2"><table rowcol="1,2"><table create="1,2">)") + c.markup;
    EXPECT_NE(ConvertToRtf(markup).find(c.row), std::string::npos) << markup;
    const std::vector<PlacedWord> words = PlacedWords(markup);
    const PlacedWord* first = FindWord(words, "w1x");
    const PlacedWord* second = FindWord(words, "w2x");
    ASSERT_TRUE(first != nullptr && second != nullptr) << JoinedWords(words);
    EXPECT_GT(second->x, first->x + 20) << markup;
    if (c.given > 0) {
      EXPECT_NEAR(second->x - first->x, c.given * 72 / 25.4, 1) << markup;
    } else {
      EXPECT_LT(second->x, 540) << markup;
    }
  }
}

// A section in columns holds its tables in a column, as in PDF, whether the
// columns are set before the table or after it: its cells are narrowed in
// proportion, and the tables in them to their cells. LibreOffice leaves out
// what passes the column.
TEST(RtfOutput, ATableOfASectionInColumnsIsNarrowedToItsColumn) {
  const std::string table =
      R"(<table create="1,2">a1<table rowcol="1,2">b1<table create="1,2">c1<table rowcol="1,2">c2</table></table>)";
  const std::string columns = R"(<section numcols="2">)";
  for (const std::string& markup : {columns + "x" + table + "after", "x" + table + columns + "after"}) {
    const std::string rtf = ConvertToRtf(markup);
    // 9639 twips of text less a gap of 680, in two columns.
    EXPECT_NE(rtf.find("\\cellx2239\\cellx4479"), std::string::npos) << markup;
    EXPECT_NE(rtf.find("\\cellx1120\\cellx2240\\nestrow"), std::string::npos) << markup;
    const std::vector<PlacedWord> words = PlacedWords(markup);
    for (const char* text : {"a1", "b1", "c1", "c2", "after"}) {
      const PlacedWord* word = FindWord(words, text);
      ASSERT_NE(word, nullptr) << text << " in " << JoinedWords(words);
      EXPECT_LT(word->x, 56.7 + 4479 / 20.0) << text;
    }
    EXPECT_GT(FindWord(words, "c2")->x, FindWord(words, "c1")->x + 40) << markup;
  }
}

TEST(RtfOutput, FieldsBookmarksFramesAndLinesAppearAsSuch) {
  test::TempFolder folder;
  const std::string rtf = ConvertToRtf(
      "<anchor name=\"top\">Start <field date=\"dd.MM.yyyy\"> <mergefield name=\"Kunde\">"
      "<bookmark name=\"Erstes Kapitel\" anchor=\"top\"><bookmark name=\"Hier\">"
      "<textframe left=10 top=10 width=50 height=20 borderwidth=0.5>In frame</textframe>"
      "<line x1=0 y1=0 x2=100 y2=0 thick=1 color=\"red\">After<p>");
  EXPECT_NE(rtf.find("{\\*\\fldinst DATE \\\\@ \"dd.MM.yyyy\"  \\\\* MERGEFORMAT}"), std::string::npos) << rtf;
  EXPECT_NE(rtf.find("MERGEFIELD Kunde \\\\* MERGEFORMAT"), std::string::npos);
  const std::string flat = test::ReadFile(Judge(folder, rtf, "fodt", "fodt"));
  EXPECT_NE(flat.find("text:bookmark text:name=\"Erstes_Kapitel\""), std::string::npos);
  EXPECT_NE(flat.find("text:name=\"Hier\""), std::string::npos);
  EXPECT_NE(flat.find("In frame"), std::string::npos);
  EXPECT_NE(flat.find("draw:line"), std::string::npos);
  EXPECT_NE(flat.find("Kunde"), std::string::npos);
}

TEST(RtfOutput, PicturesTakeTheirSizeAndLeaveNoTemporaryFile) {
  test::TempFolder folder;
  Magick::InitializeMagick(nullptr);
  Magick::Image image(Magick::Geometry(200, 100), Magick::Color("blue"));
  image.resolutionUnits(Magick::PixelsPerInchResolution);
  image.density(Magick::Geometry(96, 96));
  const std::string png = folder / "pic.png";
  image.write(png);
  Magick::Image gif(Magick::Geometry(40, 40), Magick::Color("red"));
  const std::string gif_path = folder / "pic.gif";
  gif.write(gif_path);
  const auto temporary_pictures = [] {
    int count = 0;
    for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::temp_directory_path())) {
      if (entry.path().filename().string().rfind("$vexopic", 0) == 0) ++count;
    }
    return count;
  };
  const int before = temporary_pictures();
  const std::string rtf =
      ConvertToRtf("<image name=\"" + png + "\"><image name=\"" + png + "\" width=100>" + "<image name=\"" + png +
                   "\" zoom=50 shrink=\"True\">" + "<image name=\"" + gif_path + "\">");
  // 200 x 100 pixels at 96 dpi: 3000 x 1500 twips; 100 mm wide: 5669 x 2834;
  // halved: 1500 x 750.
  EXPECT_NE(rtf.find("\\picwgoal3000\\pichgoal1500"), std::string::npos);
  EXPECT_NE(rtf.find("\\picwgoal5669\\pichgoal2834"), std::string::npos);
  EXPECT_NE(rtf.find("\\picw100\\pich50\\picwgoal1500\\pichgoal750"), std::string::npos);
  EXPECT_NE(rtf.find("\\pngblip\\picw40\\pich40"), std::string::npos);
  EXPECT_TRUE(std::filesystem::exists(png));
  EXPECT_TRUE(std::filesystem::exists(gif_path));
  EXPECT_EQ(temporary_pictures(), before);
  const std::string flat = test::ReadFile(Judge(folder, rtf, "fodt", "fodt"));
  EXPECT_NE(flat.find("svg:width=\"2.0835in\""), std::string::npos);
}

TEST(RtfOutput, TheConverterProgramEmbedsPicturesAndSkipsThoseItCannotRead) {
  test::TempFolder folder;
  Magick::InitializeMagick(nullptr);
  Magick::Image image(Magick::Geometry(200, 100), Magick::Color("blue"));
  image.resolutionUnits(Magick::PixelsPerInchResolution);
  image.density(Magick::Geometry(96, 96));
  const std::string png = folder / "p.png";
  image.write(png);
  const std::string bad = folder.Write("bad.png", "not a picture");
  const std::string markup = "<image name=\"" + png + "\"><image name=\"" + png + "\" width=100><image name=\"" + png +
                             "\" width=50 shrink=\"True\"><image name=\"" + (folder / "missing.png") +
                             "\"><image name=\"" + bad + "\"><image name=\"" + bad +
                             "\" width=20 shrink=\"True\">after<p>";
  const std::string in = folder.Write("in.txt", markup);
  const std::string out = folder / "out.rtf";
  const test::ToolResult run = test::RunTool(CONVERT_MARKUP, {in, out});
  ASSERT_EQ(run.exit_code, 0) << run.output;
  const std::string rtf = test::ReadFile(out);
  // Natural size: 200 x 100 pixels at 96 dpi. 100 mm wide: 5669 twips and
  // the height in proportion. Shrunk to 50 mm (2834 twips): 188 x 94 pixels
  // at 96 dpi, shown at their own size.
  EXPECT_NE(rtf.find("\\picw200\\pich100\\picwgoal3000\\pichgoal1500"), std::string::npos);
  EXPECT_NE(rtf.find("\\picw200\\pich100\\picwgoal5669\\pichgoal2834"), std::string::npos);
  EXPECT_NE(rtf.find("\\picw188\\pich94\\picwgoal2820\\pichgoal1410"), std::string::npos) << rtf.substr(0, 600);
  size_t pictures = 0;
  for (size_t at = rtf.find("{\\pict"); at != std::string::npos; at = rtf.find("{\\pict", at + 1)) ++pictures;
  EXPECT_EQ(pictures, 3u);
  EXPECT_NE(rtf.find("after"), std::string::npos);
  EXPECT_TRUE(std::filesystem::exists(bad));
}

TEST(RtfOutput, ThumbnailsAndSymbolsTakeTheirSize) {
  test::TempFolder folder;
  Magick::InitializeMagick(nullptr);
  Magick::Image image(Magick::Geometry(200, 100), Magick::Color("green"));
  image.resolutionUnits(Magick::PixelsPerInchResolution);
  image.density(Magick::Geometry(96, 96));
  const std::string png = folder / "photo.png";
  image.write(png);
  // A thumbnail fits 120 by 120 pixels beside the picture; without a zoom
  // there is none.
  std::string rtf =
      ConvertToRtf("<image name=\"" + png + "\" thumbnail><image name=\"" + png + "\" thumbnail zoom=120>");
  EXPECT_EQ(rtf.find("\\picw200"), std::string::npos);
  EXPECT_NE(rtf.find("\\picw120\\pich60\\picwgoal1800\\pichgoal900"), std::string::npos);
  EXPECT_TRUE(std::filesystem::exists(folder / "photo_small.png"));

  // Symbols are named in an ini file beside the program.
  const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe").parent_path();
  const std::filesystem::path ini = program / "ic32.ini";
  const std::filesystem::path symbol = program / "symbol_for_test.gif";
  Magick::Image mark(Magick::Geometry(64, 32), Magick::Color("red"));
  mark.write(symbol.string());
  {
    std::ofstream out(ini);
    out << "[SYMBOLS]\nsymA=symbol_for_test.gif\n";
  }
  rtf = ConvertToRtf("<symA><symB>");
  std::filesystem::remove(ini);
  std::filesystem::remove(symbol);
  EXPECT_NE(rtf.find("\\pngblip\\picw64\\pich32\\picwgoal960\\pichgoal480"), std::string::npos) << rtf.substr(0, 400);
  EXPECT_EQ(rtf.find("\\pngblip", rtf.find("\\pngblip") + 1), std::string::npos);  // symB is not in the file
}

TEST(RtfOutput, PicturesResampledBeyondWhatMemoryHoldsAreNotMadeAndTheTextGoesOn) {
  test::TempFolder folder;
  Magick::InitializeMagick(nullptr);
  Magick::Image image(Magick::Geometry(200, 100), Magick::Color("green"));
  image.resolutionUnits(Magick::PixelsPerInchResolution);
  image.density(Magick::Geometry(96, 96));
  const std::string png = folder / "photo.png";
  image.write(png);
  const std::string cases[] = {
      "width=\"37000000\" shrink=\"True\"",
      "width=\"100\" shrink=\"True\" dpi=\"2147483647\"",
      "height=\"2000\" shrink=\"True\" dpi=\"10000\"",
      "zoom=\"2147483647\" shrink=\"True\"",
      "zoom=\"40000\" shrink=\"True\"",
      "zoom=\"2147483647\" thumbnail",
  };
  for (const std::string& attributes : cases) {
    const std::string rtf = ConvertToRtf("before<image name=\"" + png + "\" " + attributes + ">after");
    EXPECT_NE(rtf.find("after"), std::string::npos) << attributes;
    // Only pictures of at most 65,535 pixels a side are embedded.
    for (const char* side : {"\\picw", "\\pich"}) {
      for (size_t at = rtf.find(side); at != std::string::npos; at = rtf.find(side, at + 1)) {
        const size_t digits = at + std::string(side).size();
        if (digits < rtf.size() && rtf[digits] >= '0' && rtf[digits] <= '9') {
          EXPECT_LE(std::stoll(rtf.substr(digits, 12)), 65535) << attributes;
        }
      }
    }
  }
}

// The text after a table or a box in a frame, in the body, a header or a
// footer, reaches the reader, which reads a frame's text from its flat
// document.
TEST(RtfOutput, TheTextAfterATableOrABoxInAFrameReachesTheReader) {
  const char* cases[] = {
      "<footer><textframe left=\"56\" top=\"113\" width=\"61\" height=\"43\"><box>w11x</box>w12x "
      "</textframe></footer>w13x",
      "<header><textframe left=\"56\" top=\"30\" width=\"80\" height=\"60\"><table create=\"1,1\">w11x</table>"
      "w12x</textframe></header>w13x",
      "<textframe left=\"56\" top=\"113\" width=\"61\" height=\"60\"><box>w11x</box>w12x<p>w14x</textframe>w13x",
  };
  for (const char* markup : cases) {
    SCOPED_TRACE(markup);
    test::TempFolder folder;
    const std::string flat = test::ReadFile(Judge(folder, ConvertToRtf(markup), "fodt", "fodt"));
    for (const char* word : {"w11x", "w12x", "w13x"}) EXPECT_NE(flat.find(word), std::string::npos) << word;
  }
}

// A cell added to a row that holds the 63 cells of an RTF row is told, once.
TEST(RtfOutput, ACellBeyondTheSixtyThreeOfARowIsTold) {
  std::string markup = "<table create=\"1,63\">w1x";
  for (int i = 0; i < 3; ++i) markup += "<table addcell>";
  markup += "</table>w2x";
  std::vector<std::string> messages;
  (void)ConvertToRtf(markup, &messages);
  EXPECT_EQ(std::count(messages.begin(), messages.end(), "cells beyond the 63 of an RTF row are not added"), 1);
}

// A table that the RTF cannot make leaves the table around it alone: its
// cell commands act on no table, its text stands where its tag stands, in
// the cell that holds it, and its end tag ends nothing else.
TEST(RtfOutput, ATableNotMadeLeavesTheTableAroundItAlone) {
  // Too many columns for an RTF row, and no columns at all.
  for (const char* size : {"1,64", "0,2"}) {
    const std::string markup = std::string("<table create=\"1,2\"><table rowcol=\"1,1\">w1x <table create=\"") + size +
                               "\"><table rowcol=\"1,2\" cellcolor=\"RGB(1,2,3)\">w2x <table addrow>w3x <table "
                               "addcell>w4x </table>w5x<table rowcol=\"1,2\">w6x</table>w7x";
    const std::string rtf = ConvertToRtf(markup);
    EXPECT_EQ(rtf.find("\\red1\\green2\\blue3"), std::string::npos) << size;
    const std::string text = TextOf(markup);
    EXPECT_NE(text.find("w1x w2x w3x w4x w5x\nw6x\nw7x"), std::string::npos) << size << "\n" << text;
  }
}

// A header holds what its room holds, as in the PDF: a line higher than the
// room is left out, a long run ends at the last whole word that fits, and
// nothing after the cut fills the room again; the caller is told.
TEST(RtfOutput, AHeaderKeepsToItsRoomInWholeWordsAndSaysSo) {
  std::string long_run = "<header>";
  for (int i = 0; i < 20000; ++i) long_run += "h" + std::to_string(i) + "x ";
  long_run += "</header>w1x";
  std::string after_cut = "<header>";
  for (int i = 0; i < 200; ++i) after_cut += "h" + std::to_string(i) + "x<l>";
  after_cut += "</header>w1x";
  const std::string told = "text that the header or footer cannot hold is left out";
  for (const std::string& markup :
       {std::string("<header><font size=\"900\">H</font></header>w1x"), long_run, after_cut}) {
    SCOPED_TRACE(markup.substr(0, 60));
    std::vector<std::string> messages;
    const std::string rtf = ConvertToRtf(markup, &messages);
    EXPECT_EQ(std::count(messages.begin(), messages.end(), told), 1);
    test::TempFolder folder;
    std::string text = test::ReadFile(Judge(folder, rtf, "txt:Text", "txt"));
    EXPECT_NE(text.find("w1x"), std::string::npos);
    // The kept header words are the first ones, whole and each once.
    std::istringstream words(text);
    int next = 0;
    for (std::string word; words >> word;) {
      if (word == "w1x" || word == "\xEF\xBB\xBFw1x") continue;
      if (word == "H") ADD_FAILURE() << "the line higher than the room is written";
      if (word[0] != 'h') continue;
      EXPECT_EQ(word, "h" + std::to_string(next) + "x");
      ++next;
    }
    EXPECT_LT(next, 20000);
  }
}

}  // namespace
}  // namespace vexo
