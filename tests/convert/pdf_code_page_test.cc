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

// One face in several code pages, reached through names that the system
// lacks as well, takes one resource name for each font on the page: qpdf
// finds no name twice, and every word reads.
TEST(PdfCodePage, EachFontOfAPageStandsUnderANameOfItsOwn) {
  const char* const markups[] = {
      "<font name=\"Zzz\">aaa<font codepage=\"1250\">bbb",
      "<font codepage=\"1250\">aaa<font name=\"Zzz\">bbb<font codepage=\"1252\">ccc<font codepage=\"1250\">ddd",
      "<font name=\"Helvetica\">aaa<font codepage=\"1250\">bbb<font name=\"Zzz\">ccc<font codepage=\"1251\">ddd"
      "<font name=\"Helvetica\">eee",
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
