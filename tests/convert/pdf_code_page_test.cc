// Text in code pages of more than one byte a character reaches the PDF as
// characters: what the fonts cannot show is left out and told, never set as
// Windows-1252 bytes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>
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

const std::string kLeftOut = "characters of a code page that the fonts cannot show are left out";

// The single-byte pages that the markup names: Windows, DOS, ISO-8859 and KOI8.
std::vector<uint32_t> SingleBytePages() {
  std::vector<uint32_t> pages = {437, 737, 775, 850, 852, 855, 857, 858, 862, 866, 874, 20866, 21866};
  for (uint32_t page = 1250; page <= 1258; ++page) pages.push_back(page);
  for (uint32_t page = 28591; page <= 28606; ++page) {
    if (page != 28602) pages.push_back(page);  // ISO-8859-12 was never published
  }
  return pages;
}

// Characters that a reader keeps as characters of their own: not blanks,
// control and format marks, soft hyphens or the replacement for a byte that
// the page leaves out.
bool Counted(char32_t c) {
  return c > 0x20 && !(c >= 0x7F && c <= 0x9F) && c != 0xA0 && c != 0xFFFD && c != 0xAD &&
         !(c >= 0x200B && c <= 0x200F) && !(c >= 0x202A && c <= 0x202E) && !(c >= 0x2060 && c <= 0x206F) && c != 0xFEFF;
}

std::string UPlus(char32_t c) {
  char text[16];
  std::snprintf(text, sizeof text, " U+%04X", static_cast<unsigned>(c));
  return text;
}

std::map<char32_t, int> Tally(std::u16string_view text) {
  std::map<char32_t, int> counts;
  for (size_t at = 0; at < text.size(); ++at) {
    char32_t c = text[at];
    if (c >= 0xD800 && c < 0xDC00 && at + 1 < text.size()) c = 0x10000 + ((c - 0xD800) << 10) + (text[++at] - 0xDC00);
    if (Counted(c)) ++counts[c];
  }
  return counts;
}

// The characters of `expected` that `found` holds fewer times, as U+ values.
std::string Lacking(const std::map<char32_t, int>& expected, const std::map<char32_t, int>& found) {
  std::string lacking;
  for (const auto& [c, n] : expected) {
    const auto it = found.find(c);
    if (it == found.end() || it->second < n) lacking += UPlus(c);
  }
  return lacking;
}

// Every byte above ASCII of every single-byte page reaches both workers as
// the system's converter reads it alone, in a face with the pages' letters
// and in a standard face: the RTF, read back by LibreOffice, holds each
// character; the PDF shows each one that its face can set, nothing else,
// and says so exactly when it leaves one out. Characters are compared as a
// multiset, since the readers order right-to-left text in their own ways
// (the order is the tests' around this one).
TEST(PdfCodePage, EveryByteOfEveryNamedPageReachesBothWorkers) {
  const std::vector<uint32_t> pages = SingleBytePages();
  test::TempFolder folder;
  std::vector<std::string> markups;
  std::vector<std::map<char32_t, int>> expected;
  for (const uint32_t page : pages) {
    ASSERT_TRUE(IsKnownCodePage(page)) << page;
    std::string bytes;
    std::u16string read;
    for (int byte = 0x80; byte <= 0xFF; ++byte) {
      const std::string one(1, static_cast<char>(byte));
      bytes += one + " ";
      read += MultiByteToWide(one, page) + u" ";
    }
    for (const char* face : {"DejaVu Sans", "Helvetica"}) {
      markups.push_back("<font codepage=\"" + std::to_string(page) + "\" name=\"" + face + "\">w1x " + bytes +
                        "</font> w2x");
      expected.push_back(Tally(read));
    }
  }
  const std::vector<std::string> read_back = test::RtfReadBackAll(folder, [&] {
    std::vector<std::string> rtfs;
    for (const std::string& markup : markups) rtfs.push_back(test::RtfOfMarkup(markup));
    return rtfs;
  }());
  ASSERT_EQ(read_back.size(), markups.size());
  for (size_t i = 0; i < markups.size(); ++i) {
    SCOPED_TRACE(std::to_string(pages[i / 2]) + (i % 2 == 0 ? " DejaVu Sans" : " Helvetica"));
    EXPECT_EQ(test::MarkedWords(read_back[i]), (std::vector<std::string>{"w1x", "w2x"}));
    EXPECT_EQ(Lacking(expected[i], Tally(MultiByteToWide(read_back[i], 65001u))), "") << "missing in the RTF";

    CPdfConvertWorker writer(nullptr);
    const std::string text =
        test::PdfFileText(folder.Write("page" + std::to_string(i) + ".pdf", ConvertToPdf(markups[i], writer)));
    // pdftotext sets a line of right-to-left letters from the right.
    std::vector<std::string> words = test::MarkedWords(text);
    std::sort(words.begin(), words.end());
    EXPECT_EQ(words, (std::vector<std::string>{"w1x", "w2x"}));
    std::map<char32_t, int> shown = Tally(MultiByteToWide(text, 65001u));
    for (const char32_t marker : {U'w', U'x', U'1', U'2'}) shown[marker] -= 2;
    std::string extra;
    for (const auto& [c, n] : shown) {
      const auto due = expected[i].find(c);
      if (n > (due == expected[i].end() ? 0 : due->second)) extra += UPlus(c);
    }
    EXPECT_EQ(extra, "") << "shown in the PDF beyond the page's characters\n" << text;
    const std::string lacking = Lacking(expected[i], shown);
    const bool said = std::find(writer.messages.begin(), writer.messages.end(), kLeftOut) != writer.messages.end();
    EXPECT_EQ(said, !lacking.empty()) << "left out:" << lacking << "\n" << text;
  }
}

// Runs of bytes read as the system's converter reads the whole text: the
// last byte of a run, a letter before a byte that the page leaves out and a
// letter before its combining mark keep their places in the RTF, read back
// by LibreOffice; the PDF, read by pdftotext, holds the same characters,
// each letter and mark with a glyph of its own. The multi-byte pages reach
// the RTF alike.
TEST(PdfCodePage, RunsOfEveryNamedPageReadAsTheConverterReadsTheWholeText) {
  struct Case {
    uint32_t page;
    std::string bytes;
  };
  std::vector<Case> cases;
  for (const uint32_t page : SingleBytePages()) {
    std::string runs;
    for (int byte = 0x80; byte <= 0xFF; ++byte) {
      runs.push_back(static_cast<char>(byte));
      if (byte % 8 == 7) runs += " ";
    }
    cases.push_back({page, runs + "a\x80" + "b"});
  }
  cases.push_back({1255, "\xF9\xEC\xE5\xED\xFF\xF9"});  // an undefined byte after a letter that may take a point
  cases.push_back({1258,
                   "xa\x8A"
                   "b Vi\xEA\xF2t"});  // a letter before an undefined byte and before its mark
  for (const uint32_t page : {932u, 936u, 949u, 950u}) {
    const std::u16string wide = page == 949 ? u"\uD55C\uAD6D\uC5B4 a" : u"\u65E5\u672C\u8A9E a\u4E2D";
    cases.push_back({page, WideToMultiByte(wide, page)});
  }
  const auto markup_of = [](const Case& c) {
    return "<font codepage=\"" + std::to_string(c.page) + "\" name=\"DejaVu Sans\">w1x " + c.bytes + " w2x</font>";
  };
  test::TempFolder folder;
  std::vector<std::string> rtfs;
  for (const Case& c : cases) rtfs.push_back(test::RtfOfMarkup(markup_of(c)));
  const std::vector<std::string> read_back = test::RtfReadBackAll(folder, rtfs);
  ASSERT_EQ(read_back.size(), cases.size());
  for (size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.page);
    // What LibreOffice keeps of the converter's reading: no C0 control characters.
    std::u16string expected;
    for (const char16_t unit : u"w1x " + MultiByteToWide(c.bytes, c.page) + u" w2x") {
      if (unit >= 0x20) expected.push_back(unit);
    }
    std::u16string rtf = MultiByteToWide(read_back[i], 65001u);
    while (!rtf.empty() && (rtf.back() == u'\n' || rtf.back() == u'\r')) rtf.pop_back();
    EXPECT_EQ(WideToMultiByte(rtf, 65001u), WideToMultiByte(expected, 65001u));
    if (c.page >= 932 && c.page <= 950) continue;  // the PDF's are the test above's

    CPdfConvertWorker writer(nullptr);
    const std::string text =
        test::PdfFileText(folder.Write("runs" + std::to_string(i) + ".pdf", ConvertToPdf(markup_of(c), writer)));
    std::u16string alone;
    for (const char byte : c.bytes) alone += MultiByteToWide(std::string(1, byte), c.page);
    const std::string lacking = Lacking(Tally(alone), Tally(MultiByteToWide(text, 65001u)));
    const bool said = std::find(writer.messages.begin(), writer.messages.end(), kLeftOut) != writer.messages.end();
    EXPECT_EQ(said, !lacking.empty()) << "left out:" << lacking << "\n" << text;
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
