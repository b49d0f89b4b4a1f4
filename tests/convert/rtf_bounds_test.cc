// Small markup that asks the RTF output for much: headers that every section
// copies and extends, and tables of a million cells, one after another.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "convert/rtf/rtf_convert_worker.h"
#include "convert/tag/tag_convert_worker.h"

namespace vexo {
namespace {

struct Converted {
  std::string rtf;
  std::vector<std::string> messages;  // the reader's and the writer's
};

// The result of the reader's Convert is not checked, so a failed conversion shows only in the text
// or the messages. Both are copied before Disconnect and outlive the two workers.
Converted Convert(const std::string& markup) {
  CTagConvertWorker reader(nullptr);
  CRtfConvertWorker writer(nullptr);
  EXPECT_TRUE(reader.Connect(&writer));
  reader.Convert(markup, "", 6);
  Converted result{writer.GetOutputText(2), reader.messages};
  result.messages.insert(result.messages.end(), writer.messages.begin(), writer.messages.end());
  reader.Disconnect();
  return result;
}

// Compares whole messages; a part of one does not match.
bool Tells(const Converted& converted, const std::string& message) {
  return std::find(converted.messages.begin(), converted.messages.end(), message) != converted.messages.end();
}

// For a count of 2 the first header holds h0 with w0x behind it, the second h1 with w1x, so each
// word names its section.
std::string Sections(int count) {
  std::string markup;
  for (int i = 0; i < count; ++i) {
    markup += "<sectionbreak><header>h" + std::to_string(i) + " <pagenbr></header>w" + std::to_string(i) + "x<p>";
  }
  return markup;
}

// A section's header holds what its own markup put there, however many
// sections come before it: none is copied into the next.
TEST(RtfBounds, EachOfManySectionsWritesItsOwnHeaderOnce) {
  const int count = 2000;
  const Converted converted = Convert(Sections(count));
  EXPECT_TRUE(converted.messages.empty());
  int headers = 0;
  for (size_t at = converted.rtf.find("{\\header "); at != std::string::npos;
       at = converted.rtf.find("{\\header ", at + 1)) {
    const size_t end = converted.rtf.find("}\n", at);
    ASSERT_NE(end, std::string::npos);
    const std::string header = converted.rtf.substr(at, end - at);
    // Headers are expected in document order: the third one found must hold h2.
    EXPECT_NE(header.find(" h" + std::to_string(headers) + " }"), std::string::npos) << header;
    // This search starts one character behind the first match, so a second h word, as a header
    // copied from an earlier section would bring, fails here.
    EXPECT_EQ(header.find(" h", header.find(" h") + 1), std::string::npos) << header;
    ++headers;
  }
  EXPECT_EQ(headers, count);
  EXPECT_NE(converted.rtf.find(" w1999x"), std::string::npos);
}

TEST(RtfBounds, TheTablesOfADocumentHoldAMillionCellsTogether) {
  // 20000 rows of 50 cells are exactly 1,000,000, so the first table uses up the allowance and
  // even the single cell of the last one is refused.
  const Converted tables =
      Convert(R"(<table create="20000,50">w1x</table><table create="20000,50">w2x</table><table create="1,1">w3x)");
  EXPECT_TRUE(Tells(tables,
                    "tables beyond the 1000000 table cells of a document are not made: their text stands where the tag "
                    "stands"));
  EXPECT_NE(tables.rtf.find("w2x"), std::string::npos);
  EXPECT_NE(tables.rtf.find("w3x"), std::string::npos);

  // 19999 times 50 is 999,950, which leaves room for one more row of 50. The first added row is
  // made and the next two are refused, hence the 20000 rows below, while all three words stay.
  std::string rows = R"(<table create="19999,50">)";
  for (int i = 0; i < 3; ++i) rows += "<table addrow>w" + std::to_string(i) + "x";
  const Converted grown = Convert(rows);
  EXPECT_TRUE(Tells(grown, "rows and cells beyond the 1000000 table cells of a document are left out"));
  for (const char* word : {"w0x", "w1x", "w2x"}) EXPECT_NE(grown.rtf.find(word), std::string::npos) << word;
  size_t rows_written = 0;
  // A row is counted by its closing word; the opening \trowd does not contain this string.
  for (size_t at = grown.rtf.find("\\row"); at != std::string::npos; at = grown.rtf.find("\\row", at + 1)) {
    ++rows_written;
  }
  EXPECT_EQ(rows_written, 20000u);
}

}  // namespace
}  // namespace vexo
