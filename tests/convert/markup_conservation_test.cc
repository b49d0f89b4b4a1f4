// Generated markup of every kind of content, converted to PDF and RTF: each
// word of the input is in the output, on its page, or a message names its
// loss; each link covers its text on the page that shows it and leads
// somewhere; each page-number field prints the number of its page, each
// page count the pages of the file; each bookmark is in the outline. Page
// settings cross it all, early, late, in later sections and in layers.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <regex>
#include <set>
#include <sstream>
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
  int bookmarks = 0;
};

class Generator {
 public:
  // `wide_pieces`: page settings, layers, anchors, links, bookmarks and,
  // given one, a base template, between the other pieces.
  Generator(uint32_t seed, std::string picture, bool wide_pieces = true, std::string base_template = {})
      : random_(seed),
        picture_(std::move(picture)),
        wide_pieces_(wide_pieces),
        base_template_(std::move(base_template)) {}

  Generated Make(int pieces) {
    out_ = Generated();
    for (int i = 0; i < pieces; ++i) Piece(0);
    // Every link leads to an anchor that stands somewhere.
    for (const int anchor : wanted_anchors_) {
      if (!placed_anchors_.contains(anchor)) out_.markup += "<anchor name=\"a" + std::to_string(anchor) + "\">";
    }
    // The first line of a header or footer stands on every page that is not
    // too small for it, whatever the settings before or after it.
    if (!small_paper_) out_.sure_words.insert(page_area_words_.begin(), page_area_words_.end());
    // A template's A4 pages cut off what a larger page sets beyond them, and say so.
    if (template_) out_.sure_words.clear();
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
  // The words that begin a header or a footer, on its first line.
  std::string PageAreaWords(int count) {
    const size_t first = out_.words.size();
    std::string text = Words(count);
    page_area_words_.insert(page_area_words_.end(), out_.words.begin() + static_cast<std::ptrdiff_t>(first),
                            out_.words.end());
    return text;
  }
  std::string Link() {
    const std::string word = "k" + std::to_string(out_.link_words.size());
    out_.link_words.push_back(word);
    return "<reference name=\"http://example.org/" + word + "\">" + word + "z</reference> ";
  }
  // Anchors of a small pool, so that links and bookmarks meet them in the
  // body, in cells and in layers, before and after.
  std::string Anchor() {
    const int anchor = Pick(6);
    placed_anchors_.insert(anchor);
    return "<anchor name=\"a" + std::to_string(anchor) + "\">";
  }
  std::string AnchorLink() {
    const int anchor = Pick(6);
    wanted_anchors_.insert(anchor);
    return "<reference anchor=\"a" + std::to_string(anchor) + "\">" + Words(1 + Pick(2)) + "</reference> ";
  }
  std::string Bookmark() {
    ++out_.bookmarks;
    std::string tag = "<bookmark name=\"b" + std::to_string(out_.bookmarks) + "\"";
    if (Pick(2) == 0) {
      const int anchor = Pick(6);
      wanted_anchors_.insert(anchor);
      tag += " anchor=\"a" + std::to_string(anchor) + "\"";
    }
    return tag + ">";
  }
  // A paper, orientation, size or margins: the setting holds for every page
  // of its section, and the pages that a layer lies on.
  std::string PageSetting() {
    static const char* const settings[] = {
        "<document orientation=\"landscape\">",
        "<document orientation=\"portrait\">",
        "<document format=\"A3\">",
        "<document format=\"A5\">",
        "<document format=\"Letter\" orientation=\"landscape\">",
        "<document format=\"A4\">",
        "<margins left=\"40\" right=\"10\" top=\"35\" bottom=\"15\">",
        "<margins left=\"5\" right=\"5\" top=\"5\" bottom=\"5\">",
    };
    const int pick = Pick(10);
    if (pick < 8) return settings[pick];
    small_paper_ = true;
    return "<document width=\"" + std::to_string(90 + Pick(300)) + "\" height=\"" + std::to_string(90 + Pick(300)) +
           "\">";
  }
  // What the pages of a layer may hold: its own breaks and sections,
  // fields, settings, anchors, links and bookmarks, and a section that runs
  // over its page, whose next page moves the sections behind it onto later
  // pages of the document, of another paper when a setting turned them.
  std::string LayerContent() {
    std::string text;
    for (int i = 1 + Pick(3); i > 0; --i) {
      switch (Pick(9)) {
        case 7:
          text += "<sectionbreak>" + Words(1);
          break;
        case 8:
          for (int paragraph = 40 + Pick(60); paragraph > 0; --paragraph) {
            text += Words(1) + "<p>";
            EndParagraph();
          }
          text += "<sectionbreak>" + Words(1 + Pick(3));
          break;
        case 0:
          text += "<pagebreak>" + Words(1);
          break;
        case 1:
          text += FieldWords(1 + Pick(3)) + " g" + std::to_string(out_.field_marks.size()) + "n<pagenbrs>z ";
          out_.field_marks.push_back("g" + std::to_string(out_.field_marks.size()));
          break;
        case 2:
          text += PageSetting() + Words(1);
          break;
        case 3:
          text += Anchor() + Words(1);
          break;
        case 4:
          text += AnchorLink();
          break;
        case 5:
          text += Bookmark() + Words(1);
          break;
        default:
          text += Words(1 + Pick(4));
      }
    }
    return text;
  }
  std::string Field() {
    // A line of page numbers that passes its side once they are known is
    // broken again; a body full to its foot has no room for the extra line,
    // and leaves out, and names, the words past its side.
    TallLine();
    const std::string mark = "f" + std::to_string(out_.field_marks.size());
    out_.field_marks.push_back(mark);
    // The page count stands beside the number now and then, behind a mark of its own.
    std::string count;
    if (Pick(4) == 0) {
      count = "g" + std::to_string(out_.field_marks.size());
      out_.field_marks.push_back(count);
      count += "n<pagenbrs>z ";
    }
    return " " + mark + "n<pagenbr>z " + count;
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
    if (wide_pieces_ && Pick(4) == 0) {
      WidePiece();
      return;
    }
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
            return "<header>" + PageAreaWords(2) + Field() + (Pick(3) == 0 ? Table(1) : "") +
                   (Pick(3) == 0 ? TurnedFrame() : "") + (Pick(3) == 0 ? FrameWithTable(1) : "") + "</header>";
          });
        }
        header_ = true;
        break;
      case 5:
        if (!footer_) {
          m += Risky([&] {
            return "<footer>" + PageAreaWords(1) + Field() + (Pick(3) == 0 ? Table(1) : "") +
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

  // Columns set after text on a page that a setting turned or resized just
  // before, in a paragraph of any alignment, and then a line that may be
  // higher than the room the columns have left on that page.
  std::string LateColumns() {
    static const char* const aligns[] = {"left", "center", "right", "justify"};
    std::string text = PageSetting() + "<par align=\"" + aligns[Pick(4)] + "\"" +
                       (Pick(2) == 0 ? " left=\"" + std::to_string(Pick(60)) + "\"" : "") + ">" + Words(1 + Pick(8)) +
                       "<section numcols=\"" + std::to_string(2 + Pick(2)) + "\">";
    switch (Pick(3)) {
      case 0:
        return text + "<font size=\"200\">" + Risky([&] { return Words(1); }) + "</font>";
      case 1:
        return text + Risky([&] { return "<box><font size=\"200\">" + Words(1) + "</font></box>"; });
      default:
        return text + "<image name=\"" + picture_ + "\" width=\"" + std::to_string(30 + Pick(150)) + "\">" + Words(1);
    }
  }

  // Page settings, anchors, links, bookmarks, layers of many pages and a
  // base template, between the other pieces.
  void WidePiece() {
    std::string& m = out_.markup;
    switch (Pick(9)) {
      case 0:
      case 1:
        m += PageSetting();
        break;
      case 7:
        m += LateColumns();
        break;
      case 2:
        m += "<sectionbreak>" + PageSetting() + Words(1);
        break;
      case 3:
      case 4:
        m += "<layer name=\"P" + std::to_string(Pick(4)) + "\">" + LayerContent() + "</layer>";
        break;
      case 5:
        m += Anchor() + Words(1) + AnchorLink();
        break;
      case 6:
        m += Bookmark() + Words(1);
        break;
      default:
        if (!base_template_.empty() && !template_) {
          static const char* const modes[] = {"", " mode=\"repeat\"", " mode=\"overlay\""};
          m += "<template name=\"" + base_template_ + "\"" + modes[Pick(3)] + ">";
          template_ = true;
        } else {
          m += Words(1);
        }
    }
  }

  std::mt19937 random_;
  std::string picture_;
  Generated out_;
  int frames_ = 0;
  bool wide_pieces_;
  std::string base_template_;
  bool template_ = false;
  std::set<int> placed_anchors_, wanted_anchors_;
  bool header_ = false;
  bool footer_ = false;
  std::vector<std::string> page_area_words_;
  bool small_paper_ = false;  // a page of a given width and height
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

// The width and height in points of each page, as pdfinfo reads them.
std::vector<std::pair<double, double>> PageSizesOf(const std::string& path) {
  const test::ToolResult info = test::RunTool("pdfinfo", {"-f", "1", "-l", "100000", path});
  std::vector<std::pair<double, double>> sizes;
  static const std::regex kSize(R"(Page +\d+ size: +([0-9.]+) x ([0-9.]+) pts)");
  for (const std::string& line : test::SplitLines(info.output)) {
    std::smatch match;
    if (std::regex_search(line, match, kSize)) sizes.emplace_back(std::stod(match[1]), std::stod(match[2]));
  }
  return sizes;
}

// What qpdf reads of the outline and the links: the bookmarks, those that
// lead nowhere, the links that lead nowhere, and each page's web links by
// the word that ends their address.
struct OutlineAndLinks {
  int bookmarks = 0;
  std::vector<std::string> dead_bookmarks;
  int dead_links = 0;
  std::set<std::pair<int, std::string>> web_links;  // page from 0, word
};

OutlineAndLinks ReadOutlineAndLinks(const std::string& path) {
  const std::string script =
      "import json, subprocess, sys\n"
      "args = ['qpdf', '--json', '--json-key=outlines', '--json-key=pages', '--json-key=qpdf', sys.argv[1]]\n"
      "d = json.loads(subprocess.run(args, capture_output=True, check=True).stdout)\n"
      "n = 0\n"
      "def walk(items):\n"
      "    global n\n"
      "    for o in items:\n"
      "        n += 1\n"
      "        if o['destpageposfrom1'] is None: print('nowhere', o['title'])\n"
      "        walk(o['kids'])\n"
      "walk(d['outlines'])\n"
      "print('outline', n)\n"
      "objects = d['qpdf'][1]\n"
      "for k, p in enumerate(d['pages']):\n"
      "    for a in objects['obj:' + p['object']]['value'].get('/Annots', []):\n"
      "        v = objects['obj:' + a]['value']\n"
      "        if v.get('/Subtype') != '/Link': continue\n"
      "        uri = v.get('/A', {}).get('/URI', '')\n"
      "        if '/Dest' not in v and '/A' not in v: print('dead')\n"
      "        elif uri.startswith('u:http://example.org/'): print('web', k, uri[21:])\n";
  const test::ToolResult run = test::RunTool("/usr/bin/python3", {"-c", script, path});
  EXPECT_EQ(run.exit_code, 0) << run.output;
  OutlineAndLinks read;
  for (const std::string& line : test::SplitLines(run.output)) {
    std::istringstream in(line);
    std::string kind;
    in >> kind;
    if (kind == "outline") {
      in >> read.bookmarks;
    } else if (kind == "nowhere") {
      read.dead_bookmarks.push_back(line);
    } else if (kind == "dead") {
      ++read.dead_links;
    } else if (kind == "web") {
      int page = 0;
      std::string word;
      in >> page >> word;
      read.web_links.emplace(page, word);
    }
  }
  return read;
}

// A base template of two A4 pages, each with one word of its own.
std::string WriteTwoPageTemplate(const test::TempFolder& folder) {
  const std::string page =
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Resources << /Font << /F1 5 0 R >> "
      ">> /Contents ";
  const std::string file = pdf::test::BuildPdf({
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >>",
      page + "6 0 R >>",
      page + "7 0 R >>",
      "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
      pdf::test::Stream("BT /F1 12 Tf 300 420 Td (TPLONE) Tj ET"),
      pdf::test::Stream("BT /F1 12 Tf 300 400 Td (TPLTWO) Tj ET"),
  });
  return folder.Write("two.pdf", file);
}

bool NamesALoss(const std::string& messages) {
  return messages.find("left out") != std::string::npos || messages.find("cut off") != std::string::npos;
}

void CheckPdf(const test::TempFolder& folder, const Generated& generated, uint32_t seed) {
  const std::string in = folder.Write("in.txt", generated.markup);
  // VEXO_CONSERVATION_KEEP names a folder that keeps each seed's markup.
  if (const char* keep = std::getenv("VEXO_CONSERVATION_KEEP"); keep != nullptr && *keep != '\0') {
    std::ofstream(std::filesystem::path(keep) / ("seed-" + std::to_string(seed) + ".txt"), std::ios::binary)
        << generated.markup;
  }
  const std::string out = folder / "out.pdf";
  const Conversion run = ConvertFile(in, out);
  ASSERT_EQ(run.exit_code, 0) << "seed " << seed << ": " << run.messages;
  const std::vector<test::PdfWord> words = test::PdfWords(out);
  const std::vector<std::pair<double, double>> sizes = PageSizesOf(out);
  const bool told = NamesALoss(run.messages);
  // What pdftotext reads stands on its page, unless a loss is named; and
  // no message excuses a sure word that stands beside every page that shows
  // it (a piece of the same letters may be of a larger word, anywhere).
  std::set<std::string> inside_once, beside;
  for (const test::PdfWord& word : words) {
    ASSERT_LT(static_cast<size_t>(word.page), sizes.size()) << "seed " << seed;
    const auto [width, height] = sizes[word.page];
    const bool inside = word.x_min > -1 && word.y_min > -1 && word.x_max < width + 1 && word.y_max < height + 1;
    (inside ? inside_once : beside).insert(word.text);
    EXPECT_TRUE(inside || told) << "seed " << seed << ": " << word.text << " stands off page " << word.page + 1
                                << " of " << width << " x " << height << " at " << word.x_min << ", " << word.y_min
                                << " - " << word.x_max << ", " << word.y_max;
    if (!inside && !told) break;
  }
  for (const std::string& word : generated.sure_words) {
    EXPECT_TRUE(!beside.contains(word) || inside_once.contains(word))
        << "seed " << seed << ": " << word << " stands beside each page that shows it";
  }
  // Every bookmark is in the outline and leads to its page; a link leads
  // to its anchor, unless the anchor stood in text that is named as left out.
  const OutlineAndLinks read = ReadOutlineAndLinks(out);
  EXPECT_EQ(read.bookmarks, generated.bookmarks) << "seed " << seed;
  EXPECT_EQ(read.dead_bookmarks, std::vector<std::string>{}) << "seed " << seed;
  EXPECT_TRUE(read.dead_links == 0 || told) << "seed " << seed << ": " << read.dead_links << " links lead nowhere in\n"
                                            << generated.markup;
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
  // read down their stacks.
  for (const std::string& column : test::StackedPieces(words)) {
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
  const auto& links = read.web_links;
  const std::set<std::string> link_words(generated.link_words.begin(), generated.link_words.end());
  const std::regex link_word("(k\\d+)z");
  const std::regex field_word("f\\d+n(\\d*)z");
  const std::regex count_word("g\\d+n(\\d*)z");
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
    if (std::regex_match(word.text, match, count_word)) {
      EXPECT_EQ(match[1].str(), std::to_string(sizes.size())) << "seed " << seed << ": " << word.text;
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
  const std::string base = WriteTwoPageTemplate(folder);
  for (uint32_t seed = FirstSeed(); seed < FirstSeed() + SeedCount(36); ++seed) {
    Generator generator(seed, picture, true, base);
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
      Generator generator(seed, picture, false);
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
