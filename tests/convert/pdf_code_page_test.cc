// Text in code pages of more than one byte a character reaches the PDF as
// characters: what the fonts cannot show is left out and told, never set as
// Windows-1252 bytes.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "both_outputs.h"
#include "convert/pdf/pdf_convert_worker.h"
#include "convert/tag/tag_convert_worker.h"
#include "platform/os/code_page.h"
#include "support/outside_tool.h"
#include "support/temp_folder.h"

namespace vexo {
namespace {

// The PDF that the markup converts to; the writer keeps its messages.
std::string ConvertToPdf(const std::string& markup, CPdfConvertWorker& writer) {
  CTagConvertWorker reader(nullptr);
  EXPECT_TRUE(reader.Connect(&writer));
  EXPECT_TRUE(reader.Convert(markup, "", 6)) << markup;
  reader.Disconnect();
  int64_t length = 0;
  writer.GetOutputBuffer(6, nullptr, length);
  std::string pdf(static_cast<size_t>(length) + 1, '\0');
  int64_t room = length + 1;
  EXPECT_TRUE(writer.GetOutputBuffer(6, reinterpret_cast<uint8_t*>(pdf.data()), room));
  pdf.resize(static_cast<size_t>(std::max<int64_t>(room, 0)));
  return pdf;
}

TEST(PdfCodePage, CjkCodePagesLeaveOutWhatTheFontsCannotShow) {
  for (uint32_t code_page : {932u, 936u, 949u, 950u}) {
    const std::u16string wide = code_page == 949 ? u"\uD55C\uAD6D\uC5B4" : u"\u65E5\u672C\u8A9E";
    const std::string bytes = WideToMultiByte(wide, code_page);
    ASSERT_EQ(bytes.find('?'), std::string::npos) << code_page;
    const std::string markup =
        "<font codepage=\"" + std::to_string(code_page) + "\">" + bytes + " w1x caf\xC3\xA9</font> w2x";
    test::TempFolder folder;
    CPdfConvertWorker writer(nullptr);
    const std::string text = test::PdfFileText(folder.Write("out.pdf", ConvertToPdf(markup, writer)));
    const size_t first = text.find_first_not_of(" \n\f");
    EXPECT_EQ(text.compare(first, 3, "w1x"), 0) << code_page << ": " << text;
    EXPECT_EQ(test::MarkedWords(text), (std::vector<std::string>{"w1x", "w2x"})) << code_page;
    EXPECT_NE(std::find(writer.messages.begin(), writer.messages.end(),
                        "characters of a code page that the fonts cannot show are left out"),
              writer.messages.end())
        << code_page;
  }
}

// Single-byte code pages read alike in both workers, as the system's
// converter reads the bytes: by their own table also where the page has no
// Windows character set, with each letter in its place before a byte that
// the page leaves out, and letters with their combining marks.
TEST(PdfCodePage, BothWorkersReadEachPageAsItsOwnTable) {
  struct Case {
    uint32_t code_page;
    std::string bytes;
    std::u16string expected;  // what iconv reads, U+FFFD for a byte the page leaves out
  };
  const std::vector<Case> cases = {
      {28605, "w1x x\xA4y", u"w1x x\u20ACy"},
      {20866, "w1x \xC1\xC2", u"w1x \u0430\u0431"},
      {28592, "w1x \xA3\xB3", u"w1x \u0141\u0142"},
      {866, "w1x \x80\xA0", u"w1x \u0410\u0430"},
      {437, "w1x \x81\x84", u"w1x \u00FC\u00E4"},
      {1258, "w1x Vi\xEA\xF2t", u"w1x Vi\u1EC7t"},  // the letter and its mark, composed
      {1255, "w1x \xF9\xEC\xE5\xED", u"w1x \u05E9\u05DC\u05D5\u05DD"},
  };
  test::TempFolder folder;
  std::vector<std::string> rtfs;
  for (const Case& c : cases) {
    rtfs.push_back(test::RtfOfMarkup("<font codepage=\"" + std::to_string(c.code_page) + "\" name=\"DejaVu Sans\">" +
                                     c.bytes + "</font> w2x"));
  }
  const std::vector<std::string> read_back = test::RtfReadBackAll(folder, rtfs);
  ASSERT_EQ(read_back.size(), cases.size());
  for (size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.code_page);
    EXPECT_EQ(MultiByteToWide(c.bytes, c.code_page), c.expected);
    const std::string expected = WideToMultiByte(c.expected, 65001u);
    // The PDF holds the letter and its mark each with a glyph of its own.
    const std::string composed = c.code_page == 1258 ? std::string("w1x Vi\xC3\xAA\xCC\xA3t") : expected;
    EXPECT_TRUE(read_back[i].find(expected) != std::string::npos || read_back[i].find(composed) != std::string::npos)
        << read_back[i];
    const std::string pdf = test::PdfOfMarkup(
        folder,
        "<font codepage=\"" + std::to_string(c.code_page) + "\" name=\"DejaVu Sans\">" + c.bytes + "</font> w2x",
        "page" + std::to_string(i) + ".pdf");
    ASSERT_FALSE(pdf.empty());
    // pdftotext marks a right-to-left word and shows it in the order it is
    // seen: the marks and the blanks beside them go, and the word is read
    // in the order of its letters.
    std::u16string seen;
    for (char16_t unit : MultiByteToWide(test::PdfFileText(pdf), 65001u)) {
      if (unit >= 0x202A && unit <= 0x202E) continue;
      if (unit == u' ' && !seen.empty() && seen.back() == u' ') continue;
      seen.push_back(unit);
    }
    if (const size_t from = seen.find(u'\u05DD'); c.code_page == 1255 && from != std::u16string::npos) {
      std::reverse(seen.begin() + static_cast<std::ptrdiff_t>(from),
                   seen.begin() + static_cast<std::ptrdiff_t>(from + 4));
    }
    const std::string text = WideToMultiByte(seen, 65001u);
    EXPECT_TRUE(text.find(expected) != std::string::npos || text.find(composed) != std::string::npos) << text;
  }
}

// Letters of a single-byte page that the font cannot set (Thai, Arabic in
// a standard font) are told as for the pages above; a face that has their
// glyphs sets them, and letters that a standard font names say nothing.
TEST(PdfCodePage, LettersThatTheFontCannotSetAreToldAndAFaceWithTheirGlyphsSetsThem) {
  const std::string told = "characters of a code page that the fonts cannot show are left out";
  struct Case {
    std::string markup;
    bool left_out;
    std::string shown;  // UTF-8 that pdftotext finds, or empty
  };
  const std::vector<Case> cases = {
      {"<font codepage=\"874\">w1x \xA1\xA2</font> w2x", true, ""},
      {"<font codepage=\"1256\">w1x \xC7\xE1</font> w2x", true, ""},
      {"<font codepage=\"1256\" name=\"DejaVu Sans\">w1x \xC7\xE1</font> w2x", false, "\xD8\xA7"},
      {"<font codepage=\"1253\">w1x \xC1\xE1</font> w2x", false, "\xCE\x91"},
      {"<font codepage=\"1251\">w1x \xC0\xE0</font> w2x", false, "\xD0\x90"},
      {"<font codepage=\"1250\">w1x \x8A\x9A</font> w2x", false, "\xC5\xA0"},
      // A byte that the page leaves out, or reads as a control character,
      // draws nothing: never the Windows-1252 letter of the byte.
      {"<font codepage=\"874\">w1x \xDB\xFC</font> w2x", false, ""},
      {"<font codepage=\"874\" name=\"DejaVu Sans\">w1x \xDB\xFC</font> w2x", false, ""},
      {"<font codepage=\"28591\">w1x \x85\x80</font> w2x", false, ""},
      {"<font codepage=\"1253\">w1x \xAA\xD2</font> w2x", false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.markup);
    test::TempFolder folder;
    CPdfConvertWorker writer(nullptr);
    const std::string text = test::PdfFileText(folder.Write("out.pdf", ConvertToPdf(c.markup, writer)));
    EXPECT_EQ(test::MarkedWords(text), (std::vector<std::string>{"w1x", "w2x"}));
    EXPECT_EQ(std::find(writer.messages.begin(), writer.messages.end(), told) != writer.messages.end(), c.left_out);
    if (!c.shown.empty()) {
      EXPECT_NE(text.find(c.shown), std::string::npos) << text;
    }
    // Where nothing shows, nothing but the marked words is there.
    std::string rest = text;
    for (const char* word : {"w1x", "w2x"}) {
      if (rest.find(word) != std::string::npos) rest.erase(rest.find(word), 3);
    }
    if (c.shown.empty()) {
      EXPECT_EQ(rest.find_first_not_of(" \n\f"), std::string::npos) << text;
    }
  }
}

// One face in several code pages, reached through names that the system
// lacks as well, takes one resource name for each font on the page: qpdf
// finds no name twice, and every word reads.
TEST(PdfCodePage, EachFontOfAPageStandsUnderANameOfItsOwn) {
  const char* const markups[] = {
      "<font name=\"Zzz\">aaa<font codepage=\"1250\">bbb",
      "<font codepage=\"1250\">aaa<font name=\"Zzz\">bbb<font codepage=\"1252\">ccc<font codepage=\"1250\">ddd",
      ("<font name=\"Helvetica\">aaa<font codepage=\"1250\">bbb<font name=\"Zzz\">ccc<font codepage=\"1251\">ddd"
       "<font name=\"Helvetica\">eee"),
  };
  for (const char* markup : markups) {
    test::TempFolder folder;
    CPdfConvertWorker writer(nullptr);
    const std::string path = folder.Write("out.pdf", ConvertToPdf(markup, writer));
    const test::ToolResult check = test::RunTool("qpdf", {"--check", path});
    EXPECT_EQ(check.exit_code, 0) << markup << ": " << check.output;
    EXPECT_EQ(check.output.find("duplicated key"), std::string::npos) << markup << ": " << check.output;
    const std::string text = test::PdfFileText(path);
    for (const char* word : {"aaa", "bbb"}) EXPECT_NE(text.find(word), std::string::npos) << markup << ": " << text;
  }
}

}  // namespace
}  // namespace vexo
