// Generated markup of every kind of content, converted to PDF and RTF: each
// word of the input is in the output, or a message names its loss; each link
// covers its text on the page that shows it; each page-number field prints
// the number of its page.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <random>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "both_outputs.h"
#include "pdf_fixture.h"
#include "support/outside_tool.h"
#include "support/pdf_words.h"
#include "support/temp_folder.h"

namespace vexo {
namespace {

// Markup made of pieces chosen by a seeded generator; the words that it
// shows are numbered ("w17"), and so are the words of its links ("k3") and
// the marks in front of its page-number fields ("f5").
struct Generated {
  std::string markup;
  std::vector<std::string> words;
  // Words of the body in a font that a page holds, outside tables, frames,
  // headers and footers: no message excuses their loss.
  std::set<std::string> sure_words;
  std::vector<std::string> link_words;
  std::vector<std::string> field_marks;
};

class Generator {
 public:
  Generator(uint32_t seed, std::string picture) : random_(seed), picture_(std::move(picture)) {}

  Generated Make(int pieces) {
    out_ = Generated();
    for (int i = 0; i < pieces; ++i) Piece(0);
    return out_;
  }

 private:
  int Pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(random_); }
  std::string Word() {
    std::string word = "w" + std::to_string(out_.words.size());
    out_.words.push_back(word);
    if (risky_ == 0 && !tall_paragraph_) out_.sure_words.insert(word);
    paragraph_words_.push_back(word);
    return word;
  }
  // A line higher than the page is cut off by it, and so are the words that
  // share it: no word of a body paragraph that holds such a line is sure,
  // nor of one that holds page numbers.
  void TallLine() {
    if (risky_ > 0) return;
    for (const std::string& word : paragraph_words_) out_.sure_words.erase(word);
    tall_paragraph_ = true;
  }
  void EndParagraph() {
    if (risky_ > 0) return;
    paragraph_words_.clear();
    tall_paragraph_ = false;
  }
  // Content made while `risky_` is raised may be left out with a message.
  template <typename Make>
  std::string Risky(Make make) {
    ++risky_;
    std::string text = make();
    --risky_;
    return text;
  }
  std::string Words(int count) {
    std::string text;
    for (int i = 0; i < count; ++i) text += Word() + " ";
    return text;
  }
  std::string Link() {
    const std::string word = "k" + std::to_string(out_.link_words.size());
    out_.link_words.push_back(word);
    return "<reference name=\"http://example.org/" + word + "\">" + word + "z</reference> ";
  }
  std::string Field() {
    // A line of page numbers that passes its side once they are known is
    // broken again; a body full to its foot has no room for the extra line,
    // and leaves out, and names, the words past its side.
    TallLine();
    const std::string mark = "f" + std::to_string(out_.field_marks.size());
    out_.field_marks.push_back(mark);
    // The page count stands beside the number now and then; it prints no mark.
    return " " + mark + "n<pagenbr>z " + (Pick(4) == 0 ? "<pagenbrs> " : "");
  }
  // Words that each end in a page number, some beside the page count: a
  // line of them is broken before their numbers are known, and may pass its
  // side once they are.
  std::string FieldWords(int count) {
    std::string text;
    for (int i = 0; i < count; ++i) text += (Pick(2) == 0 ? Word() : "") + Field();
    return text;
  }
  // Content that a cell, a frame or the body may hold.
  // A frame turned by a quarter, a half or three quarters: what the turn
  // puts beside the page is named.
  std::string TurnedFrame() {
    return Risky([&] {
      static const char* const turns[] = {"90", "180", "270"};
      return std::string("<textframe rotate=\"") + turns[Pick(3)] + "\" wrap=\"1\" width=\"" +
             std::to_string(20 + Pick(60)) + "\" height=\"" + std::to_string(10 + Pick(40)) + "\">" +
             Words(1 + Pick(6)) + "</textframe>";
    });
  }
  // A frame that holds a table or a box before its words, as headers,
  // footers and cells hold them: readers show the frame whole.
  std::string FrameWithTable(int depth) {
    return Risky([&] {
      std::string frame = "<textframe left=\"" + std::to_string(10 + Pick(100)) + "\" top=\"" +
                          std::to_string(Pick(150)) + "\" width=\"" + std::to_string(40 + Pick(80)) + "\" height=\"" +
                          std::to_string(20 + Pick(40)) + "\">";
      frame += Pick(2) == 0 ? Table(depth + 1) : "<box>" + Words(1 + Pick(3)) + "</box>";
      return frame + Words(1 + Pick(3)) + "</textframe>";
    });
  }
  // A break inside a cell or a frame: the words on its two sides stay.
  std::string InnerBreak() {
    static const char* const breaks[] = {"<pagebreak>", "<columnbreak>", "<breakframe>"};
    return Words(1 + Pick(3)) + breaks[Pick(3)] + Words(1 + Pick(3));
  }
  std::string Inline(int depth) {
    switch (Pick(depth > 0 ? 13 : 9)) {
      case 12:
        return depth < 4 ? FrameWithTable(depth) : Words(1);
      case 10:
        return InnerBreak();
      case 11:
        return TurnedFrame();
      case 8:
        return FieldWords(2 + Pick(10));
      case 0:
      case 1:
        return Words(1 + Pick(12));
      case 2: {
        // From the smallest size to past the layout's bound. A line higher
        // than the page is cut off or left out with a message; from 200
        // points on a word may be longer than its line and broken inside.
        static const int sizes[] = {1, 4, 12, 30, 200, 900, 2000, 100000, 20000000};
        // A narrow cell sets a character a line: in a large font its words
        // run from page to page between other text, where no reader joins them.
        const int size = sizes[Pick(narrow_ > 0 ? 4 : 9)];
        const auto words = [&] { return Words(1 + Pick(3)); };
        const std::string text = size >= 200 ? Risky(words) : words();
        if (size >= 900) TallLine();
        return "<font size=\"" + std::to_string(size) + "\">" + text + "</font>";
      }
      case 6:
        return "<layer name=\"L" + std::to_string(Pick(3)) + "\">" + Words(1 + Pick(3)) + "</layer>";
      case 7:
        return Words(1 + Pick(4)) + "<par pagebreak=\"1\">" + Words(1);
      case 3:
        return Link();
      case 4:
        return Field();
      case 5:
        return "<image name=\"" + picture_ + "\" width=\"" + std::to_string(5 + Pick(400)) + "\">";
      default:
        EndParagraph();
        return "<p>" + Words(2);
    }
  }
  std::string Table(int depth) {
    return Risky([&] { return TableOf(depth); });
  }
  std::string TableOf(int depth) {
    const int columns = 1 + Pick(3);
    const int rows = 1 + Pick(3);
    std::string markup = "<table create=\"" + std::to_string(rows) + "," + std::to_string(columns) + "\">";
    for (int r = 1; r <= rows; ++r) {
      for (int c = 1; c <= columns; ++c) {
        markup += "<table rowcol=\"" + std::to_string(r) + "," + std::to_string(c) + "\"";
        // Now and then a cell narrower than its margins.
        const bool narrow = Pick(6) == 0;
        markup += narrow ? " cellwidth=\"" + std::to_string(Pick(4)) + "\">" : ">";
        narrow_ += narrow;
        if (depth < 10 && Pick(3) == 0) {
          markup += Table(depth + 1);
        } else {
          markup += Inline(depth + 1) + Inline(depth + 1);
        }
        narrow_ -= narrow;
      }
    }
    return markup + "</table>";
  }
  void Piece(int depth) {
    std::string& m = out_.markup;
    switch (Pick(14)) {
      case 0:
        m += Table(depth);
        // Now and then columns are set below the table, on its page.
        if (Pick(4) == 0) m += "<section numcols=\"" + std::to_string(2 + Pick(2)) + "\">" + Words(1 + Pick(8));
        break;
      case 1:
        m += Pick(3) == 0 ? TurnedFrame() : "<pagebreak>";
        break;
      case 2:
        m += Risky([&] {
          // A frame of a given height grows for its text; one without follows
          // it; one joined to the frame before it passes its text on.
          const int shape = Pick(4);
          const std::string name = "t" + std::to_string(frames_++);
          std::string frame = "<textframe name=\"" + name + "\" left=\"" + std::to_string(10 + Pick(100)) +
                              "\" top=\"" + std::to_string(Pick(200)) + "\" width=\"" + std::to_string(20 + Pick(100)) +
                              "\"";
          if (shape != 1) frame += " height=\"" + std::to_string(10 + Pick(60)) + "\"";
          if (shape == 2 && frames_ > 1) frame += " join=\"t" + std::to_string(frames_ - 2) + "\"";
          return frame + ">" + Inline(1) + Inline(1) + (shape == 3 ? FieldWords(4 + Pick(12)) : "") + "</textframe>";
        });
        break;
      case 3:
        m += "<layer name=\"L" + std::to_string(Pick(3)) + "\">" + Inline(0) + "</layer>";
        break;
      case 4:
        if (!header_) {
          m += Risky([&] {
            return "<header>" + Words(2) + Field() + (Pick(3) == 0 ? Table(1) : "") +
                   (Pick(3) == 0 ? TurnedFrame() : "") + (Pick(3) == 0 ? FrameWithTable(1) : "") + "</header>";
          });
        }
        header_ = true;
        break;
      case 5:
        if (!footer_) {
          m += Risky([&] {
            return "<footer>" + Words(1) + Field() + (Pick(3) == 0 ? Table(1) : "") +
                   (Pick(3) == 0 ? FrameWithTable(1) : "") + "</footer>";
          });
        }
        footer_ = true;
        break;
      case 6:
        m += "<sectionbreak>";
        break;
      case 7:
        // Breaks that reach the last column of a page go on in the first of the next.
        m += Pick(2) == 0 ? "<columnbreak>" : Words(1) + "<columnbreak>" + Words(1) + "<columnbreak>" + Words(1);
        break;
      case 8:
        // A paragraph of page numbers beside a table, or beside a band that
        // holds the top of the page free.
        m += FieldWords(3 + Pick(12));
        m += Pick(2) == 0 ? Table(depth) : "<pagebody pos=\"" + std::to_string(Pick(20)) + "\">";
        break;
      default:
        m += Inline(0);
        break;
    }
  }

  std::mt19937 random_;
  std::string picture_;
  Generated out_;
  int frames_ = 0;
  bool header_ = false;
  bool footer_ = false;
  int risky_ = 0;
  int narrow_ = 0;  // cells narrower than their margins, and what they hold
  std::vector<std::string> paragraph_words_;
  bool tall_paragraph_ = false;
};

struct Conversion {
  int exit_code = -1;
  std::string messages;
};

Conversion ConvertFile(const std::string& in, const std::string& out) {
  const test::ToolResult run = test::RunTool(CONVERT_MARKUP, {in, out});
  return {run.exit_code, run.output};
}

// Each page's URI links by the word that ends their address.
std::set<std::pair<int, std::string>> LinksOf(const std::string& path) {
  const test::ToolResult result = test::RunTool("pdfinfo", {"-url", path});
  std::set<std::pair<int, std::string>> links;
  const std::regex pattern(" *(\\d+) +Annotation +http://example.org/(\\S+)");
  for (auto it = std::sregex_iterator(result.output.begin(), result.output.end(), pattern);
       it != std::sregex_iterator(); ++it) {
    links.emplace(std::stoi((*it)[1]) - 1, (*it)[2]);
  }
  return links;
}

bool NamesALoss(const std::string& messages) {
  return messages.find("left out") != std::string::npos || messages.find("cut off") != std::string::npos;
}

void CheckPdf(const test::TempFolder& folder, const Generated& generated, uint32_t seed) {
  const std::string in = folder.Write("in.txt", generated.markup);
  const std::string out = folder / "out.pdf";
  const Conversion run = ConvertFile(in, out);
  ASSERT_EQ(run.exit_code, 0) << "seed " << seed << ": " << run.messages;
  const std::vector<test::PdfWord> words = test::PdfWords(out);
  std::set<std::string> shown;
  // pdftotext joins words that touch; every token of the input starts a letter.
  const std::regex token("[wkf]\\d+");
  for (const test::PdfWord& word : words) {
    for (auto it = std::sregex_iterator(word.text.begin(), word.text.end(), token); it != std::sregex_iterator();
         ++it) {
      shown.insert(it->str());
    }
  }
  // A cell narrower than its margins sets a character a line: its words are
  // read down the stacks of short pieces that start at one place, from page
  // to page, as its row may be cut.
  // Single characters make stacks of their own, which the short words of
  // wider lines at that place do not break.
  std::map<std::pair<bool, long>, std::map<std::pair<int, double>, std::string>> stacks;
  for (const test::PdfWord& word : words) {
    if (word.text.size() > 3) continue;
    for (const bool single : {false, true}) {
      if (!single || word.text.size() == 1)
        stacks[{single, std::lround(word.x_min * 2)}][{word.page, word.y_min}] += word.text;
    }
  }
  for (const auto& [place, pieces] : stacks) {
    std::string column;
    for (const auto& [y, text] : pieces) column += text;
    for (auto it = std::sregex_iterator(column.begin(), column.end(), token); it != std::sregex_iterator(); ++it) {
      shown.insert(it->str());
    }
  }
  // Cells of width 0 side by side stand at one place: their characters are
  // read in the order that the pages draw them.
  const test::ToolResult raw = test::RunTool("pdftotext", {"-raw", out, folder / "raw.txt"});
  EXPECT_EQ(raw.exit_code, 0) << raw.output;
  std::string drawn;
  for (const char c : test::ReadFile(folder / "raw.txt")) {
    if (!std::isspace(static_cast<unsigned char>(c))) drawn += c;
  }
  for (auto it = std::sregex_iterator(drawn.begin(), drawn.end(), token); it != std::sregex_iterator(); ++it) {
    shown.insert(it->str());
  }
  const bool told = NamesALoss(run.messages);
  for (const std::string& word : generated.sure_words) {
    EXPECT_TRUE(shown.contains(word)) << "seed " << seed << ": " << word << " is lost in\n" << generated.markup;
    if (!shown.contains(word)) break;
  }
  for (const std::string& word : generated.words) {
    if (!shown.contains(word)) {
      EXPECT_TRUE(told) << "seed " << seed << ": " << word << " is lost without a word in\n" << generated.markup;
      if (!told) break;
    }
  }
  // Narrow cells set a character a line, and pdftotext joins the
  // characters of neighbouring cells: only whole words that stand once are
  // judged.
  std::map<std::string, int> counts;
  for (const test::PdfWord& word : words) ++counts[word.text];
  const auto links = LinksOf(out);
  const std::set<std::string> link_words(generated.link_words.begin(), generated.link_words.end());
  const std::regex link_word("(k\\d+)z");
  const std::regex field_word("f\\d+n(\\d*)z");
  for (const test::PdfWord& word : words) {
    if (counts[word.text] != 1) continue;
    std::smatch match;
    if (std::regex_match(word.text, match, link_word) && link_words.contains(match[1])) {
      EXPECT_TRUE(links.contains({word.page, match[1]}))
          << "seed " << seed << ": " << word.text << " on page " << word.page + 1 << " is no link there";
    }
    // "f5n3z": the field behind mark f5 prints 3 on page 3.
    if (std::regex_match(word.text, match, field_word)) {
      EXPECT_EQ(match[1].str(), std::to_string(word.page + 1)) << "seed " << seed << ": " << word.text;
    }
  }
}

// The suite runs the first seeds; VEXO_CONSERVATION_SEEDS asks for more,
// and VEXO_CONSERVATION_FIRST_SEED starts them elsewhere.
uint32_t SeedCount(uint32_t in_suite) {
  const char* more = std::getenv("VEXO_CONSERVATION_SEEDS");
  return more != nullptr && std::atoi(more) > 0 ? static_cast<uint32_t>(std::atoi(more)) : in_suite;
}

uint32_t FirstSeed() {
  const char* first = std::getenv("VEXO_CONSERVATION_FIRST_SEED");
  return first != nullptr && std::atoi(first) > 0 ? static_cast<uint32_t>(std::atoi(first)) : 1;
}

TEST(MarkupConservation, EveryWordLinkAndFieldOfGeneratedMarkupReachesThePdf) {
  test::TempFolder folder;
  const std::string picture = pdf::test::WriteBlackPng(folder / "black.png");
  for (uint32_t seed = FirstSeed(); seed < FirstSeed() + SeedCount(24); ++seed) {
    Generator generator(seed, picture);
    CheckPdf(folder, generator.Make(40), seed);
  }
}

// LibreOffice reads the RTF, frames, headers and footers with their tables
// and boxes included, as its flat document export keeps them; what a table,
// a layer or a header's room leaves out there is named as well.
TEST(MarkupConservation, EveryWordOfGeneratedMarkupReachesTheRtf) {
  test::TempFolder folder;
  const std::string picture = pdf::test::WriteBlackPng(folder / "black.png");
  // LibreOffice reads the files of a batch in one run, a few seconds each.
  constexpr uint32_t kBatch = 50;
  const uint32_t last = FirstSeed() + SeedCount(6);
  for (uint32_t first = FirstSeed(); first < last; first += kBatch) {
    std::vector<Generated> generated;
    std::vector<std::string> messages;
    std::vector<std::string> rtfs;
    for (uint32_t seed = first; seed < std::min(last, first + kBatch); ++seed) {
      Generator generator(seed, picture);
      generated.push_back(generator.Make(40));
      const std::string in = folder.Write("in.txt", generated.back().markup);
      const Conversion run = ConvertFile(in, folder / "doc.rtf");
      ASSERT_EQ(run.exit_code, 0) << "seed " << seed << ": " << run.messages;
      messages.push_back(run.messages);
      rtfs.push_back(test::ReadFile(folder / "doc.rtf"));
    }
    const std::vector<std::string> documents = test::RtfReadBackAll(folder, rtfs, "fodt", "fodt");
    ASSERT_EQ(documents.size(), rtfs.size());
    for (size_t i = 0; i < documents.size(); ++i) {
      const uint32_t seed = first + static_cast<uint32_t>(i);
      // The text of the document: what stands between its tags.
      std::string text;
      bool in_tag = false;
      for (const char c : documents[i]) {
        if (c == '<' || c == '>') {
          in_tag = c == '<';
          text += ' ';
        } else if (!in_tag) {
          text += c;
        }
      }
      std::set<std::string> shown;
      const std::regex token("[wkf]\\d+");
      for (auto it = std::sregex_iterator(text.begin(), text.end(), token); it != std::sregex_iterator(); ++it) {
        shown.insert(it->str());
      }
      ASSERT_FALSE(shown.empty()) << "seed " << seed << ": LibreOffice read nothing";
      const bool told = NamesALoss(messages[i]);
      for (const std::string& word : generated[i].sure_words) {
        EXPECT_TRUE(shown.contains(word)) << "seed " << seed << ": " << word << " is lost in\n" << generated[i].markup;
        if (!shown.contains(word)) break;
      }
      for (const std::string& word : generated[i].words) {
        EXPECT_TRUE(shown.contains(word) || told) << "seed " << seed << ": " << word << " is lost without a word in\n"
                                                  << generated[i].markup;
        if (!shown.contains(word) && !told) break;
      }
    }
  }
}

}  // namespace
}  // namespace vexo
