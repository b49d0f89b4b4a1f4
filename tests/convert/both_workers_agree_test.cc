// Headers past their room, tables ended or emptied, frames in deleted rows
// and resampled pictures through both output workers: the PDF as pdftotext
// and pdfimages read it, the RTF as LibreOffice lays it out on pages. Both
// keep the same words and pictures and say the same, or the markup
// reference names how they differ.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "both_outputs.h"
#include "convert/pdf/pdf_convert_worker.h"
#include "convert/rtf/rtf_convert_worker.h"
#include "convert/tag/tag_convert_worker.h"
#include "pdf_fixture.h"
#include "support/outside_tool.h"
#include "support/temp_folder.h"

namespace vexo {
namespace {

struct Outcome {
  std::vector<std::string> words;     // the marked words, in the order the reader gives them
  std::vector<std::string> pictures;  // "width x height pixels at x-ppi" of each picture drawn
  std::vector<std::string> messages;
};

std::vector<std::string> PicturesOf(const std::string& pdf) {
  std::vector<std::string> pictures;
  const test::ToolResult list = test::RunTool("pdfimages", {"-list", pdf});
  EXPECT_EQ(list.exit_code, 0) << list.output;
  const std::vector<std::string> lines = test::SplitLines(list.output);
  for (size_t i = 2; i < lines.size(); ++i) {
    std::vector<std::string> fields;
    for (size_t at = 0; at < lines[i].size();) {
      const size_t start = lines[i].find_first_not_of(' ', at);
      if (start == std::string::npos) break;
      const size_t end = std::min(lines[i].find(' ', start), lines[i].size());
      fields.push_back(lines[i].substr(start, end - start));
      at = end;
    }
    // page num type width height color comp bpc enc interp object ID x-ppi y-ppi size ratio
    if (fields.size() >= 14 && fields[2] == "image") pictures.push_back(fields[3] + "x" + fields[4] + "@" + fields[12]);
  }
  return pictures;
}

std::vector<std::string> SortedWords(const std::string& text) {
  std::vector<std::string> words = test::MarkedWords(text);
  std::sort(words.begin(), words.end());
  return words;
}

// Each markup through the PDF worker, and through the RTF worker and
// LibreOffice's PDF export in one run.
std::vector<std::pair<Outcome, Outcome>> BothOutcomes(const test::TempFolder& folder,
                                                      const std::vector<std::string>& markups) {
  std::vector<std::pair<Outcome, Outcome>> outcomes(markups.size());
  std::vector<std::string> rtfs;
  for (size_t i = 0; i < markups.size(); ++i) {
    {
      CTagConvertWorker reader(nullptr);
      CRtfConvertWorker writer(nullptr);
      EXPECT_TRUE(reader.Connect(&writer));
      reader.Convert(markups[i], "", 6);
      rtfs.push_back(writer.GetOutputText(2));
      reader.Disconnect();
      outcomes[i].second.messages = writer.messages;
      outcomes[i].second.messages.insert(outcomes[i].second.messages.end(), reader.messages.begin(),
                                         reader.messages.end());
    }
    CTagConvertWorker reader(nullptr);
    CPdfConvertWorker writer(nullptr);
    EXPECT_TRUE(reader.Connect(&writer));
    reader.Convert(markups[i], "", 6);
    reader.Disconnect();
    int64_t length = 0;
    writer.GetOutputBuffer(6, nullptr, length);
    std::string pdf(static_cast<size_t>(std::max<int64_t>(length, 0)) + 1, '\0');
    int64_t room = length + 1;
    EXPECT_TRUE(writer.GetOutputBuffer(6, reinterpret_cast<uint8_t*>(pdf.data()), room)) << markups[i];
    pdf.resize(static_cast<size_t>(std::max<int64_t>(room, 0)));
    const std::string path = folder.Write("ours" + std::to_string(i) + ".pdf", pdf);
    outcomes[i].first = {SortedWords(test::PdfFileText(path)), PicturesOf(path), writer.messages};
    outcomes[i].first.messages.insert(outcomes[i].first.messages.end(), reader.messages.begin(), reader.messages.end());
  }
  const std::vector<std::string> exported = test::RtfReadBackAll(folder, rtfs, "pdf", "pdf");
  for (size_t i = 0; i < markups.size(); ++i) {
    const std::string path = folder.Write("theirs" + std::to_string(i) + ".pdf", exported[i]);
    outcomes[i].second.words = SortedWords(test::PdfFileText(path));
    outcomes[i].second.pictures = PicturesOf(path);
  }
  return outcomes;
}

bool Told(const Outcome& outcome, const std::string& message) {
  return std::find(outcome.messages.begin(), outcome.messages.end(), message) != outcome.messages.end();
}

std::vector<std::string> Words(int first, int last) {
  std::vector<std::string> words;
  for (int i = first; i <= last; ++i) words.push_back("w" + std::to_string(i) + "x");
  std::sort(words.begin(), words.end());
  return words;
}

TEST(BothWorkers, KeepTheSameWordsPicturesAndMessagesOrTheReferenceNamesTheDifference) {
  test::TempFolder folder;
  pdf::test::WritePng(folder / "wide.png", 200, 100, 2);
  const std::string search = "<searchpath names=\"" + (folder / "") + "\">";
  const std::string full = "text that the header or footer cannot hold is left out";
  const std::string tiny =
      "the picture " + (folder / "wide.png") + " is left out: resampled, it would be smaller than a pixel";

  std::string lines = "<header>";
  for (int i = 100; i < 180; ++i) lines += (i > 100 ? "<l>w" : "w") + std::to_string(i) + "x";
  std::string run = "<header>";
  for (int i = 1000; i < 3000; ++i) run += "w" + std::to_string(i) + "x ";
  // Runs of other sizes and faces, and a line of its own.
  std::string mixed = "<header>";
  for (int i = 3000; i < 3600; ++i) {
    if (i == 3100) mixed += "<b>";
    if (i == 3200) mixed += "</b><font size=\"20\" name=\"Times New Roman\">";
    if (i == 3300) mixed += "<i>";
    if (i == 3350) mixed += "<l>";
    if (i == 3400) mixed += "</i></font><font size=\"7\" name=\"Courier New\">";
    mixed += "w" + std::to_string(i) + "x ";
  }
  const auto shrunk = [&](int dpi) {
    return search + "w1x<image name=\"wide.png\" width=\"10\" shrink=\"True\" dpi=\"" + std::to_string(dpi) + "\">w2x";
  };
  const std::vector<std::string> markups = {
      // 0: a header line higher than the header's room
      "<header><font size=\"900\">w9x</font></header>w1x<pagebreak>w2x",
      // 1: eighty lines in a header
      lines + "</header>w1x",
      // 2: one run of 2,000 header words
      run + "</header>w1x",
      // 3: a delete behind an ended table
      "w1x<table create=\"2,1\">w2x<table rowcol=\"2,1\">w3x</table><table delete>w4x",
      // 4: a deleted row holding a frame
      ("w0x<table create=\"2,1\">w1x<textframe left=\"36\" top=\"101\" width=\"71\" height=\"47\">w2x</textframe>"
       "<table rowcol=\"2,1\">w3x<table rowcol=\"1,0\" delete></table>w4x"),
      // 5: a deleted cell holding a frame that holds a table
      ("w0x<table create=\"1,1\">w1x<textframe left=\"36\" top=\"101\" width=\"71\" height=\"47\">w2x"
       "<table create=\"1,1\">w5x</table></textframe><table delete></table>w4x"),
      // 6-9: a 10 mm picture of 2:1 resampled at 10, 5, 3 and 1 dpi
      shrunk(10),
      shrunk(5),
      shrunk(3),
      shrunk(1),
      // 10: a picture that names no resolution
      search + "w1x<image name=\"wide.png\">w2x",
      // 11: a header inside a table cell
      "w0x<table create=\"1,2\">w1x<header>w9x</header>w2x</table>w3x",
      // 12: runs of several fonts, sizes and styles in a header
      mixed + "</font></header>w1x",
  };
  const auto outcomes = BothOutcomes(folder, markups);
  ASSERT_EQ(outcomes.size(), markups.size());

  // The same words and the same message, where the two lay out alike.
  const std::map<size_t, std::vector<std::string>> same_words = {
      {0, Words(1, 2)},
      {1,
       [] {
         std::vector<std::string> words = Words(100, 134);
         words.push_back("w1x");
         std::sort(words.begin(), words.end());
         return words;
       }()},
      {3, Words(1, 4)},
      {4, {"w0x", "w2x", "w3x", "w4x"}},
      {5, {"w0x", "w2x", "w4x", "w5x"}},
      {6, Words(1, 2)},
      {7, Words(1, 2)},
      {8, Words(1, 2)},
      {9, Words(1, 2)},
      {10, Words(1, 2)},
      {11, {"w0x", "w1x", "w2x", "w3x", "w9x"}},
  };
  for (const auto& [index, expected] : same_words) {
    SCOPED_TRACE(markups[index].substr(0, 200));
    EXPECT_EQ(outcomes[index].first.words, expected) << "PDF";
    EXPECT_EQ(outcomes[index].second.words, expected) << "RTF";
  }
  for (const size_t index : {0u, 1u, 2u}) {
    EXPECT_TRUE(Told(outcomes[index].first, full)) << index;
    EXPECT_TRUE(Told(outcomes[index].second, full)) << index;
  }
  // A run of words wraps by the widths of the PDF's letters in both.
  const auto& [ours, theirs] = outcomes[2];
  EXPECT_GT(ours.words.size(), 300u);
  EXPECT_LT(ours.words.size(), 2000u);
  EXPECT_EQ(ours.words, theirs.words);
  EXPECT_GT(outcomes[12].first.words.size(), 100u);
  EXPECT_LT(outcomes[12].first.words.size(), 600u);
  EXPECT_EQ(outcomes[12].first.words, outcomes[12].second.words);
  EXPECT_TRUE(Told(outcomes[12].first, full));
  EXPECT_TRUE(Told(outcomes[12].second, full));

  // Resampled at 10 dpi, the picture is 3 x 1 pixels in both; below a pixel
  // a side it is left out of both with the message.
  EXPECT_EQ(outcomes[6].first.pictures, std::vector<std::string>{"3x1@10"});
  ASSERT_EQ(outcomes[6].second.pictures.size(), 1u);
  EXPECT_EQ(outcomes[6].second.pictures[0].substr(0, 4), "3x1@");
  for (const size_t index : {7u, 8u, 9u}) {
    EXPECT_TRUE(outcomes[index].first.pictures.empty()) << index;
    EXPECT_TRUE(outcomes[index].second.pictures.empty()) << index;
    EXPECT_TRUE(Told(outcomes[index].first, tiny)) << index;
    EXPECT_TRUE(Told(outcomes[index].second, tiny)) << index;
  }
  // Named: a picture without a resolution is 72 dpi in the PDF, 96 in RTF.
  EXPECT_EQ(outcomes[10].first.pictures, std::vector<std::string>{"200x100@72"});
  EXPECT_EQ(outcomes[10].second.pictures, std::vector<std::string>{"200x100@96"});
}

}  // namespace
}  // namespace vexo
