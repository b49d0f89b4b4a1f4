// Text that hostile or careless markup makes: words longer than many lines,
// fonts larger than a page, and thousands of tab stops. pdftotext judges
// what the PDF shows.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "convert/pdf/pdf_convert_worker.h"
#include "convert/rtf/rtf_convert_worker.h"
#include "convert/tag/tag_convert_worker.h"
#include "pdf/layout/text_area.h"
#include "support/outside_tool.h"
#include "support/temp_folder.h"

namespace vexo {
namespace {

struct PdfConversion {
  bool converted = false;
  std::string path;  // the document as far as it was converted
  std::vector<std::string> messages;
};

PdfConversion ConvertToPdf(const test::TempFolder& folder, const std::string& markup) {
  CTagConvertWorker reader(nullptr);
  CPdfConvertWorker writer(nullptr);
  EXPECT_TRUE(reader.Connect(&writer));
  PdfConversion result;
  result.converted = reader.Convert(markup, "", 6);
  reader.Disconnect();
  int64_t length = 0;
  EXPECT_FALSE(writer.GetOutputBuffer(6, nullptr, length));
  std::string bytes(static_cast<size_t>(length), '\0');
  EXPECT_TRUE(writer.GetOutputBuffer(6, reinterpret_cast<uint8_t*>(bytes.data()), length));
  // What the pages left out is known once they are written.
  result.messages = writer.messages;
  result.path = folder.Write("out.pdf", bytes);
  return result;
}

std::string TextOf(const std::string& path) {
  const test::ToolResult result = test::RunTool("pdftotext", {path, "-"});
  EXPECT_EQ(result.exit_code, 0) << result.output;
  return result.output;
}

size_t CountOf(const std::string& text, char c) { return static_cast<size_t>(std::count(text.begin(), text.end(), c)); }

// A word whose width passes 2^31 twips, and characters wider than the line or
// nearly as high as the page: every character is set, each line holding as
// many as fit and at least one.
TEST(LongText, EveryCharacterOfAWordWiderThanManyLinesIsSet) {
  struct Case {
    const char* name;
    std::string markup;
    size_t xs;
  };
  const std::vector<Case> cases = {
      // 2,200,000 characters of 1,000 twips on a page 5 metres wide: 2.2 * 10^9 twips in one word.
      {"beyond 32 bits",
       "<document width=\"5000\" height=\"5000\"><font size=\"100\">" + std::string(2200000, 'x') + " end", 2200000},
      {"wider than the line", "<font size=\"800\">Hello world<font size=\"12\">x end", 1},
      {"after a word on its line", "start " + std::string(5000, 'x') + " end", 5000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::TempFolder folder;
    const PdfConversion result = ConvertToPdf(folder, c.markup);
    EXPECT_TRUE(result.converted);
    const std::string text = TextOf(result.path);
    EXPECT_EQ(CountOf(text, 'x'), c.xs);
    EXPECT_NE(text.find("end"), std::string::npos);
  }
  // At 800 points on A4 a line holds a letter or two, and a page a line.
  test::TempFolder folder;
  const std::string text = TextOf(ConvertToPdf(folder, "<font size=\"800\">Hello world").path);
  std::string letters;
  for (const char c : text) {
    if (c != '\n' && c != '\f') letters += c;
  }
  EXPECT_EQ(letters, "Helloworld");
  EXPECT_GE(CountOf(text, '\f'), 8u);
}

// A line higher than the page body is set alone at the top of a page, which
// cuts off what reaches past it: the caller is told once, and the text before
// and after it is set.
TEST(LongText, TextInAFontHigherThanThePageIsSetAloneOnItsPagesWithANoticeAndTheRestIsSet) {
  struct Case {
    std::string font;
    int lines;  // of the high font, each on a page of its own
  };
  // The blank between two words takes a line too; at 1,000 points "ll" shares one.
  const std::vector<Case> cases = {{"<font size=\"10000000\">Hello world", 11},
                                   {"<font size=\"100000\">" + std::string(20000, 'x'), 20000},
                                   {"<font size=\"1000\">Hello", 4}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.font.substr(0, 30));
    test::TempFolder folder;
    const PdfConversion result = ConvertToPdf(folder, "before " + c.font + "<font size=\"12\"><p>after");
    EXPECT_TRUE(result.converted);
    EXPECT_EQ(result.messages,
              std::vector<std::string>{"text whose line is higher than the page body is cut off by its page"});
    const std::string text = TextOf(result.path);
    for (const char* word : {"before", "after"}) EXPECT_NE(text.find(word), std::string::npos);
    // before, the high lines, after
    EXPECT_EQ(CountOf(text, '\f'), static_cast<size_t>(c.lines) + 2);
  }
  // A font whose lines pass the layout's bound sets nothing: its text is
  // left out, and the caller is told.
  test::TempFolder folder;
  const PdfConversion beyond =
      ConvertToPdf(folder, "before <font size=\"2147483647\">Hello<p>Hello<font size=\"12\"><p>after");
  EXPECT_TRUE(beyond.converted);
  EXPECT_EQ(beyond.messages, std::vector<std::string>{"text in a font larger than the layout can set is left out"});
  const std::string text = TextOf(beyond.path);
  for (const char* word : {"before", "after"}) EXPECT_NE(text.find(word), std::string::npos);
  EXPECT_EQ(text.find('H'), std::string::npos);
  // Blank text and breaks in such a font are no loss, and a space before that
  // the page has room for is no cut.
  for (const char* markup : {"<font size=\"100000\">  <p><tab><font size=\"12\">after",
                             "before <p><par spacebefore=\"300\">Hello<par spacebefore=\"0\"><p>after"}) {
    test::TempFolder folder;
    const PdfConversion result = ConvertToPdf(folder, markup);
    EXPECT_TRUE(result.converted);
    EXPECT_TRUE(result.messages.empty()) << markup << ": " << result.messages.front();
    EXPECT_NE(TextOf(result.path).find("after"), std::string::npos) << markup;
  }
}

// A header or footer grows up to two fifths of its page and hands nothing
// on: text that it cannot show is left out, the caller is told, and the rest
// is set.
TEST(LongText, HeaderAndFooterTextThatTheirAreaCannotShowIsLeftOutWithAMessage) {
  const std::vector<std::string> refused = {"<header><font size=\"600\">Hello</font></header>",
                                            "<footer><font size=\"600\">Hello</font></footer>",
                                            "<header><font size=\"100\">a<p>b<p>c<p>d<p>e<p>Hello</font></header>"};
  for (const std::string& markup : refused) {
    SCOPED_TRACE(markup);
    test::TempFolder folder;
    const PdfConversion result = ConvertToPdf(folder, "before " + markup + " after");
    EXPECT_TRUE(result.converted);
    EXPECT_EQ(result.messages, std::vector<std::string>{"text that the header or footer cannot hold is left out"});
    const std::string text = TextOf(result.path);
    for (const char* word : {"before", "after"}) EXPECT_NE(text.find(word), std::string::npos);
    EXPECT_EQ(text.find('H'), std::string::npos);
  }
  // What fits is set, blank lines below the area are no loss.
  test::TempFolder folder;
  const PdfConversion result =
      ConvertToPdf(folder, "before <header><font size=\"100\">Hello</font><p><p><p><p><p><p><p><p> </header> after");
  EXPECT_TRUE(result.converted);
  const std::string text = TextOf(result.path);
  for (const char* word : {"before", "Hello", "after"}) EXPECT_NE(text.find(word), std::string::npos);
}

// Stops and tab intervals from the markup reach any position an int holds:
// the text behind them is laid out off the page, and what follows is set.
TEST(LongText, TabStopsBeyondAnyPageLeaveTheTextAfterThemInPlace) {
  test::TempFolder folder;
  const PdfConversion result =
      ConvertToPdf(folder,
                   "<tabdef pos=0.02><tab pos=37000000>a<tab>b<tab>c<tab pos=37000000 align=right><tab>d"
                   "<tab pos=37000000 align=decimal><tab>1,5<tab pos=37000000 align=center><tab>e<p>after");
  EXPECT_TRUE(result.converted);
  EXPECT_NE(TextOf(result.path).find("after"), std::string::npos);
}

// The stops that the text target of the PDF worker holds after each tag, as
// clearing them and adding the style's stops one by one gives them: sorted by
// position, equal positions in the order they came, and the stop of a "<tab "
// tag once more behind them until the paragraph's stops are set again.
struct TabModel {
  std::vector<pdf::TabStop> style;
  std::vector<pdf::TabStop> target;

  static pdf::TabStop Stop(int kind, int position) {
    const pdf::TabKind kinds[] = {pdf::TabKind::kLeft, pdf::TabKind::kLeft, pdf::TabKind::kRight, pdf::TabKind::kCentre,
                                  pdf::TabKind::kDecimal};
    return {kinds[kind], position};
  }
  static void Insert(std::vector<pdf::TabStop>& stops, pdf::TabStop stop) {
    const auto at = std::upper_bound(stops.begin(), stops.end(), stop.position,
                                     [](int p, const pdf::TabStop& s) { return p < s.position; });
    stops.insert(at, stop);
  }
  void Apply() {
    target.clear();
    for (const pdf::TabStop& stop : style) Insert(target, stop);
  }
};

bool SameStops(const pdf::TabStops& a, const std::vector<pdf::TabStop>& b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const pdf::TabStop& x, const pdf::TabStop& y) {
    return x.kind == y.kind && x.position == y.position;
  });
}

TEST(LongText, TabStopsAddedOneByOneAreTheStopsOfTheStyleInBothWorkers) {
  static const char* const kAligns[] = {"", " align=left", " align=right", " align=center", " align=decimal"};
  std::mt19937 random(11);
  TabModel model;
  std::string markup = "<metrics name=\"Pica\">x<tab>y ";
  std::vector<int> rtf_kinds(60, -1);  // by position: the kind that the RTF paragraph ends with
  for (int i = 0; i < 400; ++i) {
    const unsigned roll = random() % 20;
    if (roll == 0) {
      markup += "<tab clear>";
      model.style.clear();
      model.Apply();
      std::fill(rtf_kinds.begin(), rtf_kinds.end(), -1);
    } else if (roll == 1) {
      markup += "<par align=\"center\">";
      model.Apply();
    } else if (roll == 2) {
      markup += "a<tab>b ";
    } else {
      const int position = static_cast<int>(random() % 60);
      const int align = static_cast<int>(random() % 5);
      markup += "<tab pos=" + std::to_string(position) + std::string(kAligns[align]) + ">";
      const int kind = align == 0 ? 5 : align;
      model.style.push_back(TabModel::Stop(kind == 5 ? 0 : kind, position * 240));
      model.Apply();
      TabModel::Insert(model.target, model.style.back());
      rtf_kinds[static_cast<size_t>(position)] = kind;
    }
  }
  {
    CTagConvertWorker reader(nullptr);
    CPdfConvertWorker writer(nullptr);
    ASSERT_TRUE(reader.Connect(&writer));
    reader.Convert(markup, "", 6);
    reader.Disconnect();
    const pdf::CPdfTextArea* target = writer.GetTextTarget();
    ASSERT_NE(target, nullptr);
    EXPECT_TRUE(SameStops(target->GetParagraphs().back().tab_stops, model.target));
  }
  CTagConvertWorker reader(nullptr);
  CRtfConvertWorker writer(nullptr);
  ASSERT_TRUE(reader.Connect(&writer));
  reader.Convert(markup, "", 6);
  std::string rtf = writer.GetOutputText(2);
  reader.Disconnect();
  std::string expected;
  for (size_t position = 0; position < rtf_kinds.size(); ++position) {
    const int kind = rtf_kinds[position];
    if (kind < 0) continue;
    if (kind == 2) expected += "\\tqr";
    if (kind == 3) expected += "\\tqc";
    if (kind == 4) expected += "\\tqdec";
    expected += "\\tx" + std::to_string(position * 240);
  }
  ASSERT_FALSE(expected.empty());
  EXPECT_NE(rtf.find(expected), std::string::npos) << expected;
}

}  // namespace
}  // namespace vexo
