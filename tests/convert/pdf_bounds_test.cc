// Markup written as a careless or hostile user would: no size in it may end
// the process that converts it, and the text around what is refused stays.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "both_outputs.h"
#include "pdf_fixture.h"
#include "support/outside_tool.h"
#include "support/pdf_words.h"
#include "support/temp_folder.h"

namespace vexo {
namespace {

#if defined(__SANITIZE_ADDRESS__)
// The address sanitizer reserves terabytes of address space for its shadow.
constexpr bool kAddressSpaceCanBeLimited = false;
#else
constexpr bool kAddressSpaceCanBeLimited = true;
#endif

constexpr int64_t kGigabyte = int64_t{1} << 30;

struct ChildResult {
  int exit_code = -1;  // -1 when a signal ended it
  int signal = 0;
  int64_t peak_bytes = 0;
  std::string output;
};

// Runs convert-markup IN OUT in a child whose address space is limited to
// `limit` bytes (under the address sanitizer: its resident memory), so that
// a fault cannot take the machine's memory; the peak of its resident memory
// is measured as well.
ChildResult ConvertInChild(const test::TempFolder& folder, const std::string& in, const std::string& out,
                           int64_t limit) {
  const std::string log = folder / "child.log";
  const pid_t pid = fork();
  if (pid == 0) {
    const int fd = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd >= 0) {
      dup2(fd, 1);
      dup2(fd, 2);
    }
    if (kAddressSpaceCanBeLimited) {
      const rlimit bound{static_cast<rlim_t>(limit), static_cast<rlim_t>(limit)};
      setrlimit(RLIMIT_AS, &bound);
    } else {
      // The sanitizer ends a child that grows beyond the limit instead.
      const char* options = getenv("ASAN_OPTIONS");
      const std::string bounded =
          std::string(options != nullptr ? options : "") + ":hard_rss_limit_mb=" + std::to_string(limit >> 20);
      setenv("ASAN_OPTIONS", bounded.c_str(), 1);
    }
    execl(CONVERT_MARKUP, CONVERT_MARKUP, in.c_str(), out.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  ChildResult result;
  int status = 0;
  rusage usage{};
  if (pid < 0 || wait4(pid, &status, 0, &usage) != pid) return result;
  if (WIFEXITED(status)) result.exit_code = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) result.signal = WTERMSIG(status);
  result.peak_bytes = int64_t{usage.ru_maxrss} * 1024;
  result.output = test::ReadFile(log);
  return result;
}

std::string Repeat(const std::string& piece, int count) {
  std::string out;
  for (int i = 0; i < count; ++i) out += piece;
  return out;
}

std::string TextOf(const std::string& path) {
  const test::ToolResult result = test::RunTool("pdftotext", {path, "-"});
  EXPECT_EQ(result.exit_code, 0) << result.output;
  return result.output;
}

struct Converted {
  ChildResult child;
  std::string text;  // pdftotext's text of the output
};

// Converts "before MARKUP after" to PDF in a child limited to a gigabyte; the
// conversion must end normally.
Converted ConvertBetweenWords(const test::TempFolder& folder, const std::string& markup) {
  const std::string in = folder.Write("in.txt", "before " + markup + " after");
  const std::string out = folder / "out.pdf";
  Converted result{ConvertInChild(folder, in, out, kGigabyte), std::string()};
  EXPECT_EQ(result.child.exit_code, 0) << markup << " signal " << result.child.signal << ": " << result.child.output;
  result.text = TextOf(out);
  return result;
}

int PageCountOf(const std::string& path) {
  const test::ToolResult info = test::RunTool("pdfinfo", {path});
  const size_t at = info.output.find("Pages:");
  return at == std::string::npos ? -1 : std::atoi(info.output.c_str() + at + 6);
}

// The glyphs that the pages' content shows in a font of the given size, as
// qpdf writes the content out uncompressed: strings of two-byte codes or of
// single bytes.
size_t GlyphsShownAtSize(const std::string& path, const std::string& size) {
  const test::ToolResult qdf = test::RunTool("qpdf", {"--qdf", "--object-streams=disable", path, "-"});
  EXPECT_EQ(qdf.exit_code, 0) << qdf.output;
  std::istringstream lines(qdf.output);
  std::string line;
  bool at_size = false;
  size_t glyphs = 0;
  while (std::getline(lines, line)) {
    if (line.size() > 3 && line.compare(line.size() - 3, 3, " Tf") == 0) {
      at_size = line.find(" " + size + ".00000 Tf") != std::string::npos;
    } else if (at_size && line.size() > 4 && line.compare(line.size() - 3, 3, " Tj") == 0) {
      const size_t operand = line.size() - 3;
      glyphs += line[0] == '<' ? (operand - 2) / 4 : operand - 2;
    }
  }
  return glyphs;
}

// What converting two words takes at its peak: the sanitizers' shadow
// memory counts in every child's peak, and a bound is set above it.
int64_t PeakOfTwoWords() {
  static const int64_t peak = [] {
    test::TempFolder folder;
    return ConvertBetweenWords(folder, "").child.peak_bytes;
  }();
  return peak;
}

TEST(PdfBounds, ATableLargerThanTheWorkerHoldsFailsItsTagAndTheTextAroundItIsSet) {
  const char* sizes[] = {"2147483647,2147483647", "65536,65536", "2147483647,1", "1,2147483647", "100001,1"};
  for (const char* size : sizes) {
    test::TempFolder folder;
    const auto [child, text] =
        ConvertBetweenWords(folder, std::string("<table create=\"") + size + "\">inside</table>");
    EXPECT_LT(child.peak_bytes, kGigabyte) << size;
    for (const char* word : {"before", "inside", "after"}) EXPECT_NE(text.find(word), std::string::npos) << size;
    EXPECT_EQ(test::SplitLines(child.output),
              std::vector<std::string>{"convert-markup: tables beyond the 100000 table cells of a document are not "
                                       "made: their text stands where the tag stands"})
        << size;
  }
}

// An area always keeps its first line: a line higher than the page body is
// set alone at the top of its page, which cuts off what reaches past it, and
// the text after it goes on. Every page keeps a line, so no size makes more
// pages than there are characters.
TEST(PdfBounds, ALineHigherThanThePageBodyIsSetAloneOnItsPageAndTheTextAfterItGoesOn) {
  const std::string word(20, 'z');
  for (const char* size : {"1000", "100000"}) {
    test::TempFolder folder;
    const std::string markup = std::string("<font size=\"") + size + "\">" + word + "</font>";
    const auto [child, text] = ConvertBetweenWords(folder, markup);
    EXPECT_EQ(GlyphsShownAtSize(folder / "out.pdf", size), word.size()) << size;
    for (const char* around : {"before", "after"}) EXPECT_NE(text.find(around), std::string::npos) << size;
    const int pages = PageCountOf(folder / "out.pdf");
    EXPECT_GT(pages, 1) << size;
    EXPECT_LE(pages, static_cast<int>(word.size()) + 2) << size;
    EXPECT_EQ(child.output.find("left out"), std::string::npos) << size << ": " << child.output;
    EXPECT_NE(child.output.find("text whose line is higher than the page body is cut off by its page"),
              std::string::npos)
        << size << ": " << child.output;
  }
}

// What a conversion leaves out is named once, with its reason in the
// conversion's own words, by both workers; the picture library's own lines
// never reach the caller.
TEST(PdfBounds, WhatIsLeftOutIsNamedOnceWithItsReasonInBothWorkers) {
  test::TempFolder folder;
  folder.Write("bad.png", "this is a text, not a picture\n");
  folder.Write("empty.png", "");
  folder.Write("folder.png/inside.txt", "x");
  const std::string whole = test::ReadFile(pdf::test::WritePng(folder / "whole.png", 200, 200, 2));
  folder.Write("cut.png", whole.substr(0, whole.size() / 2));
  // Its samples take 300 MB; the RTF output embeds the file as it is.
  pdf::test::WritePng(folder / "vast.png", 10000, 10000, 6);
  const std::string search = "<searchpath names=\"" + (folder / "") + "\">";
  const std::string bad = folder / "bad.png";
  const std::string small = pdf::test::WriteBlackPng(folder / "small.png");
  const auto nested = [](int depth) {
    std::string tables;
    for (int level = 0; level < depth; ++level) tables += "<table create=\"1,1\">";
    tables += "deep";
    for (int level = 0; level < depth; ++level) tables += "</table>";
    return tables;
  };
  const std::string cells_bound =
      "tables beyond the 100000 table cells of a document are not made: their text stands "
      "where the tag stands";
  struct Case {
    std::string markup;
    std::vector<std::string> printed;
    int exit_code = 0;
    bool laid_out = false;  // a loss of the page layout, which the RTF output does not make
    std::optional<std::vector<std::string>> rtf_printed = std::nullopt;  // when the RTF loses it otherwise
  };
  const std::vector<Case> cases = {
      {search + "a <image name=\"bad.png\" width=\"100\" height=\"50\"> b <image name=\"bad.png\"> c",
       {"convert-markup: the picture " + bad + " is left out: it is not a picture that can be read"}},
      {search + "a <image name=\"empty.png\"> b <image name=\"empty.png\" width=\"100\"> c",
       {"convert-markup: the picture " + (folder / "empty.png") + " is left out: the file is empty"}},
      {search + "a <image name=\"folder.png\"> b",
       {"convert-markup: the picture " + (folder / "folder.png") + " is left out: it is a folder, not a picture"}},
      {search + "a <image name=\"missing.png\" width=\"100\"> b <image name=\"missing.png\"> c",
       {"convert-markup: the picture missing.png is left out: no such file"}},
      {search + "a <image name=\"cut.png\"> b <image name=\"cut.png\" width=\"100\"> c",
       {"convert-markup: the picture " + (folder / "cut.png") +
        " is left out: it is not a PNG picture that can be read"}},
      {search + "a <image name=\"vast.png\" width=\"50\"> b",
       {"convert-markup: the picture " + (folder / "vast.png") +
        " is left out: its samples would take more than 256 MB"},
       0,
       true},
      // Resampled beyond the bound of the picture library, or below a pixel.
      {search + "a <image name=\"small.png\" shrink=\"True\" width=\"2000000\"> b <image name=\"small.png\" " +
           "shrink=\"True\" zoom=\"300000\"> c <image name=\"small.png\" thumbnail zoom=\"300000\"> d",
       {"convert-markup: the picture " + small +
        " is left out: resampled, it would be larger than 65,535 pixels a side or 67,108,864 pixels in all"}},
      {search + "a <image name=\"small.png\" shrink=\"True\" zoom=\"0\"> b",
       {"convert-markup: the picture " + small + " is left out: resampled, it would be smaller than a pixel"}},
      // The RTF output nests 64 deep; the PDF output loses nothing.
      {"a " + nested(70) + " b",
       {},
       0,
       false,
       std::vector<std::string>{"convert-markup: tables and frames nested more than 64 deep are not made: their text "
                                "stands where the tag stands"}},
      // Each bound is told once, however many tables it refuses.
      {"a <table create=\"1000,60\">x</table><table create=\"1000,60\">y</table><table create=\"999,60\">z</table>",
       {"convert-markup: " + cells_bound},
       0,
       true},
      {"a <table create=\"20000,50\">x</table><table create=\"20000,50\">y</table><table create=\"1,70\">z</table>"
       "<table create=\"1,80\">w</table>",
       {"convert-markup: " + cells_bound},
       0,
       false,
       std::vector<std::string>{"convert-markup: tables beyond the 1000000 table cells of a document are not made: "
                                "their text stands where the tag stands",
                                "convert-markup: tables of more than 63 columns are not made, for an RTF row holds 63 "
                                "cells at most: their text stands where the tag stands"}},
      {"<library name=\"r\" mode=\"1\">x<library name=\"r\" mode=\"1\"></library>",
       {"convert-markup: the library r is not run: libraries run within each other 32 deep at most",
        "convert-markup: the markup could not be converted"},
       1},
      {"<library name=\"s\">y</library>" +
           [] {
             std::string runs;
             for (int run = 0; run <= 10000; ++run) runs += "<library name=\"s\" mode=\"1\"></library>";
             return runs;
           }(),
       {"convert-markup: the library s is not run: libraries run 10,000 times at most in one text",
        "convert-markup: the markup could not be converted"},
       1},
      // One line lost from a footer that repeats on every page is one loss;
      // the RTF holds as much as two fifths of a page, too.
      {"x <footer><font size=\"100\">a<p>b<p>c<p>d<p>e<p>Hello</font></footer>y<pagebreak>z",
       {"convert-markup: text that the header or footer cannot hold is left out"},
       0},
  };
  for (const Case& c : cases) {
    const std::string shown = c.markup.substr(0, 120);
    const std::string in = folder.Write("in.txt", c.markup);
    const ChildResult pdf = ConvertInChild(folder, in, folder / "out.pdf", kGigabyte);
    EXPECT_EQ(pdf.exit_code, c.exit_code) << shown << ": " << pdf.output;
    EXPECT_EQ(test::SplitLines(pdf.output), c.printed) << shown;
    const ChildResult rtf = ConvertInChild(folder, in, folder / "out.rtf", kGigabyte);
    EXPECT_EQ(rtf.exit_code, c.exit_code) << shown << ": " << rtf.output;
    EXPECT_EQ(test::SplitLines(rtf.output), c.rtf_printed ? *c.rtf_printed
                                            : c.laid_out  ? std::vector<std::string>{}
                                                          : c.printed)
        << shown;
  }
}

// A picture higher than the page or wider than its line is left out in both
// outputs, named once with its reason; the words around it stay, and a
// small picture in the same place is shown.
// A picture that fitted where it was put can still be lost as the page is
// written: its frame grew past the page, or its header or footer had no room
// left. The picture is then named by its file, as where it is refused at once.
TEST(PdfBounds, APictureLostAsItsPageIsWrittenIsNamed) {
  test::TempFolder folder;
  pdf::test::WritePng(folder / "p150.png", 40, 150);
  pdf::test::WritePng(folder / "p400.png", 40, 400);
  pdf::test::WritePng(folder / "p700.png", 40, 700);
  const std::string search = "<searchpath names=\"" + (folder / "") + "\">";
  struct Case {
    const char* what;
    std::string markup;
    const char* picture;
  };
  const std::vector<Case> cases = {
      {"a frame that grew past the page",
       "body<textframe left=\"10\" top=\"200\" width=\"60\">" + Repeat("line<l>", 10) +
           "<image name=\"p150.png\"></textframe>end",
       "p150.png"},
      {"a header's lines past its room", "<header>" + Repeat("line<l>", 20) + "<image name=\"p400.png\"></header>body",
       "p400.png"},
      {"a footer table's cell past the page",
       "<footer><table create=\"1,1\"><image name=\"p700.png\"></table></footer>body<pagebreak>two", "p700.png"},
  };
  for (const Case& c : cases) {
    const std::string in = folder.Write("in.txt", search + c.markup);
    const ChildResult pdf = ConvertInChild(folder, in, folder / "out.pdf", kGigabyte);
    ASSERT_EQ(pdf.exit_code, 0) << c.what << ": " << pdf.output;
    EXPECT_EQ(test::SplitLines(pdf.output),
              std::vector<std::string>{"convert-markup: the picture " + (folder / c.picture) +
                                       " is left out: it does not fit its area or its page"})
        << c.what;
    const test::ToolResult images = test::RunTool("pdfimages", {"-list", folder / "out.pdf"});
    EXPECT_EQ(test::SplitLines(images.output).size(), 2u) << c.what << ": " << images.output;
    EXPECT_NE(TextOf(folder / "out.pdf").find("body"), std::string::npos) << c.what;
  }
}

TEST(PdfBounds, AHeaderOrFooterTableKeepsToTheRoomOfItsAreaAndTheBodyStandsBelowIt) {
  test::TempFolder folder;
  pdf::test::WritePng(folder / "p100.png", 40, 100);
  pdf::test::WritePng(folder / "p650.png", 40, 650);
  const std::string search = "<searchpath names=\"" + (folder / "") + "\">";
  const std::string kAreaFull = "convert-markup: text that the header or footer cannot hold is left out";
  const auto lines = [](int from, int to) {
    std::string out;
    for (int i = from; i <= to; ++i) out += "k" + std::to_string(i) + "<l>";
    return out;
  };
  struct Case {
    const char* what;
    std::string area;     // the markup of the header or footer
    bool header;          // else a footer
    int words;            // k1 .. kN in the markup
    bool all_kept;        // every one of them shows
    const char* picture;  // shown on its own line, or null
    bool picture_shown;
  };
  const auto in_table = [](const std::string& text) { return "<table create=\"1,1\">" + text + "</table>"; };
  const std::string two_rows =
      "<table create=\"2,1\">" + lines(1, 5) + "<table rowcol=\"2,1\">" + lines(6, 70) + "</table>";
  const std::string nested = "<table create=\"1,2\">" + lines(1, 3) + "<table rowcol=\"1,2\"><table create=\"1,1\">" +
                             lines(4, 70) + "</table></table>";
  const std::vector<Case> cases = {
      {"header lines past its room", lines(1, 60), true, 60, false, nullptr, false},
      {"footer lines past its room", lines(1, 60), false, 60, false, nullptr, false},
      {"header table that fits", in_table(lines(1, 10)), true, 10, true, nullptr, false},
      {"header table past its room", in_table(lines(1, 60)), true, 60, false, nullptr, false},
      {"header table whose second row passes", two_rows, true, 70, false, nullptr, false},
      {"header table nested in a cell", nested, true, 70, false, nullptr, false},
      {"footer table that fits", in_table(lines(1, 10)), false, 10, true, nullptr, false},
      {"footer table past its room", in_table(lines(1, 60)), false, 60, false, nullptr, false},
      {"footer table whose second row passes", two_rows, false, 70, false, nullptr, false},
      {"header table with a picture that fits", in_table(lines(1, 2) + "<image name=\"p100.png\">"), true, 2, true,
       "p100.png", true},
      {"header table with a picture past its room", in_table(lines(1, 2) + "<image name=\"p650.png\">"), true, 2, true,
       "p650.png", false},
      {"footer table with a picture that fits", in_table(lines(1, 2) + "<image name=\"p100.png\">"), false, 2, true,
       "p100.png", true},
      {"footer table with a picture past its room", in_table(lines(1, 2) + "<image name=\"p650.png\">"), false, 2, true,
       "p650.png", false},
  };
  // The words of each page of a PDF: those of the header or footer are the
  // first ones, kept whole or cut, and they stand apart from the body's.
  const auto check_words = [](const std::string& path, const Case& c, const std::string& what) {
    const std::vector<test::PdfWord> words = test::PdfWords(path);
    for (int page = 0; page < 2; ++page) {
      std::vector<test::PdfWord> area, body;
      for (const test::PdfWord& word : words) {
        if (word.page != page) continue;
        (word.text[0] == 'k' ? area : body).push_back(word);
      }
      const std::string where = what + ", page " + std::to_string(page + 1);
      std::vector<std::string> shown, first;
      for (const test::PdfWord& word : area) shown.push_back(word.text);
      std::sort(shown.begin(), shown.end());
      for (size_t i = 1; i <= shown.size(); ++i) first.push_back("k" + std::to_string(i));
      std::sort(first.begin(), first.end());
      EXPECT_EQ(shown, first) << where;
      if (c.all_kept) {
        EXPECT_EQ(static_cast<int>(shown.size()), c.words) << where;
      } else {
        EXPECT_GE(shown.size(), 1u) << where;
        EXPECT_LT(static_cast<int>(shown.size()), c.words) << where;
      }
      const std::vector<std::string> expected_body =
          page == 0 ? std::vector<std::string>{"body", "words", "here"} : std::vector<std::string>{"two"};
      std::vector<std::string> body_texts;
      for (const test::PdfWord& word : body) body_texts.push_back(word.text);
      EXPECT_EQ(body_texts, expected_body) << where;
      for (const test::PdfWord& mine : area) {
        EXPECT_GT(mine.y_min, 0) << where << ": " << mine.text;
        EXPECT_LT(mine.y_max, 842) << where << ": " << mine.text;
        for (const test::PdfWord& other : body) {
          if (c.header) {
            EXPECT_LE(mine.y_max, other.y_min + 0.5) << where << ": " << mine.text << " over " << other.text;
          } else {
            EXPECT_GE(mine.y_min, other.y_max - 0.5) << where << ": " << mine.text << " over " << other.text;
          }
        }
      }
    }
  };
  std::vector<std::string> rtfs;
  for (const Case& c : cases) {
    const char* tag = c.header ? "header" : "footer";
    const std::string in =
        folder.Write("in.txt", search + "<" + tag + ">" + c.area + "</" + tag + ">body words here<pagebreak>two");
    std::vector<std::string> told;
    if (!c.all_kept) told.push_back(kAreaFull);
    if (c.picture != nullptr && !c.picture_shown) {
      told.push_back("convert-markup: the picture " + (folder / c.picture) +
                     " is left out: it does not fit its area or its page");
    }
    const ChildResult pdf = ConvertInChild(folder, in, folder / "out.pdf", kGigabyte);
    ASSERT_EQ(pdf.exit_code, 0) << c.what << ": " << pdf.output;
    EXPECT_EQ(test::SplitLines(pdf.output), told) << c.what;
    check_words(folder / "out.pdf", c, c.what);
    const test::ToolResult images = test::RunTool("pdfimages", {"-list", folder / "out.pdf"});
    ASSERT_EQ(images.exit_code, 0) << images.output;
    // Two lines of heading, then one for each page that shows a picture.
    EXPECT_EQ(test::SplitLines(images.output).size(), c.picture_shown ? 4u : 2u) << c.what << ": " << images.output;
    // The RTF leaves out what its estimate of the area cannot hold, as told,
    // and the reader shows the rest.
    const ChildResult rtf = ConvertInChild(folder, in, folder / "out.rtf", kGigabyte);
    ASSERT_EQ(rtf.exit_code, 0) << c.what << ": " << rtf.output;
    EXPECT_EQ(test::SplitLines(rtf.output), told) << c.what << ", RTF";
    rtfs.push_back(test::ReadFile(folder / "out.rtf"));
    EXPECT_EQ(rtfs.back().find("\\pict") != std::string::npos, c.picture_shown) << c.what << ", RTF";
  }
  test::RtfReadBackAll(folder, rtfs, "pdf", "pdf");
  for (size_t i = 0; i < cases.size(); ++i) {
    check_words(folder / ("text/doc" + std::to_string(i) + ".pdf"), cases[i],
                std::string(cases[i].what) + ", LibreOffice's PDF of the RTF");
  }
}

TEST(PdfBounds, APictureLargerThanItsAreaOrItsPageIsLeftOutAndNamedAndTheTextAroundItStays) {
  test::TempFolder folder;
  pdf::test::WritePng(folder / "tall.png", 50, 3000);
  pdf::test::WritePng(folder / "wide.png", 3000, 50);
  pdf::test::WritePng(folder / "small.png", 30, 20);
  const std::string search = "<searchpath names=\"" + (folder / "") + "\">";
  struct Place {
    const char* what;
    std::string before, after;  // around "before PICTURE after"
  };
  const std::vector<Place> places = {
      {"body", "", ""},
      {"cell", "<table create=\"1,2\">", "<table rowcol=\"1,2\">next</table>"},
      {"nested cell", "<table create=\"1,1\"><table create=\"1,2\">", "</table></table>"},
      {"frame", "x<textframe left=\"10\" top=\"10\" width=\"60\" height=\"20\">", "</textframe>"},
      {"header", "<header>", "</header>body<pagebreak>two"},
      {"footer", "<footer>", "</footer>body<pagebreak>two"},
      {"column", "<section numcols=\"3\">", ""},
  };
  for (const Place& place : places) {
    for (const char* name : {"tall.png", "wide.png", "small.png"}) {
      const bool fits = std::string(name) == "small.png";
      const std::string what = std::string(place.what) + ", " + name;
      const std::string in = folder.Write(
          "in.txt", search + place.before + "before <image name=\"" + name + "\"> after" + place.after + " end");
      const std::vector<std::string> told =
          fits ? std::vector<std::string>{}
               : std::vector<std::string>{"convert-markup: the picture " + (folder / name) +
                                          " is left out: it does not fit its area or its page"};
      const ChildResult pdf = ConvertInChild(folder, in, folder / "out.pdf", kGigabyte);
      EXPECT_EQ(pdf.exit_code, 0) << what << ": " << pdf.output;
      EXPECT_EQ(test::SplitLines(pdf.output), told) << what;
      const std::string text = TextOf(folder / "out.pdf");
      for (const char* word : {"before", "after", "end"}) EXPECT_NE(text.find(word), std::string::npos) << what;
      const test::ToolResult images = test::RunTool("pdfimages", {"-list", folder / "out.pdf"});
      EXPECT_EQ(images.exit_code, 0) << images.output;
      // Two lines of heading, then one a picture shown.
      EXPECT_EQ(test::SplitLines(images.output).size() > 2, fits) << what << ": " << images.output;
      const ChildResult rtf = ConvertInChild(folder, in, folder / "out.rtf", kGigabyte);
      EXPECT_EQ(rtf.exit_code, 0) << what << ": " << rtf.output;
      EXPECT_EQ(test::SplitLines(rtf.output), told) << what;
      const std::string written = test::ReadFile(folder / "out.rtf");
      EXPECT_EQ(written.find("\\pict") != std::string::npos, fits) << what;
      for (const char* word : {"before", "after", "end"}) EXPECT_NE(written.find(word), std::string::npos) << what;
    }
  }
  // Wider than a third of the page: the body shows it, and so does a turned
  // cell, which sets its text along its height; a column does not.
  pdf::test::WritePng(folder / "half.png", 400, 20);
  const std::pair<std::string, bool> widths[] = {
      {"", false},
      {"<table create=\"1,4\" rotate=\"topbottom\">", false},
      {"<section numcols=\"3\">", true},
  };
  for (const auto& [before, left_out] : widths) {
    const std::string in = folder.Write("in.txt", search + before + "before <image name=\"half.png\"> after");
    for (const char* out : {"out.pdf", "out.rtf"}) {
      const ChildResult child = ConvertInChild(folder, in, folder / out, kGigabyte);
      EXPECT_EQ(child.output.find("half.png is left out: it does not fit its area or its page") != std::string::npos,
                left_out)
          << before << out << ": " << child.output;
    }
  }
  // A copy made by resampling is named as the markup names the picture.
  const std::string in = folder.Write("in.txt", search +
                                                    "a <image name=\"small.png\" shrink=\"True\" width=\"400\"> b "
                                                    "<image name=\"small.png\" shrink=\"True\" width=\"500\"> c");
  for (const char* out : {"out.pdf", "out.rtf"}) {
    const ChildResult child = ConvertInChild(folder, in, folder / out, kGigabyte);
    EXPECT_EQ(test::SplitLines(child.output),
              std::vector<std::string>{"convert-markup: the picture " + (folder / "small.png") +
                                       " is left out: it does not fit its area or its page"})
        << out;
  }
}

// The address sanitizer ends a process whose allocation fails instead of
// throwing, so this runs in the builds without it.
#if !defined(__SANITIZE_ADDRESS__)
TEST(PdfBounds, MemoryThatRunsOutFailsTheConversionInsteadOfEndingTheProcess) {
  // Half a million cells, grown row by row, need about half a gigabyte; the process gets a quarter of a gigabyte.
  test::TempFolder folder;
  std::string rows;
  for (int row = 0; row < 30000; ++row) rows += "<table addrow>";
  const std::string in = folder.Write("in.txt", "before <table create=\"1,16\">" + rows + "inside</table> after");
  const ChildResult child = ConvertInChild(folder, in, folder / "out.pdf", kGigabyte / 4);
  EXPECT_EQ(child.signal, 0) << child.output;
  EXPECT_TRUE(child.exit_code == 0 || child.exit_code == 1) << child.exit_code << ": " << child.output;
}
#endif

TEST(PdfBounds, ColumnCountsFromTheMarkupAreBoundedAndTheTextStays) {
  const char* cases[] = {
      ("<textframe name=\"f\" left=\"10\" top=\"10\" width=\"50\" height=\"50\" columns=\"2147483647\">framed"
       "</textframe>"),
      "<textframe name=\"f\" left=\"10\" top=\"10\" width=\"50\" height=\"50\" columns=\"-5\">framed</textframe>",
      // Columns that overlap through a negative gap, and a page wide enough for a million.
      "<section numcols=\"100000000\" colspace=\"-31.75\">framed",
      "<document width=\"37000000\" height=\"300\"><section numcols=\"100000000\" colspace=\"1\">framed",
  };
  test::TempFolder folder;
  for (const char* markup : cases) {
    const auto [child, text] = ConvertBetweenWords(folder, markup);
    EXPECT_LT(child.peak_bytes, PeakOfTwoWords() + kGigabyte / 4) << markup;
    for (const char* word : {"before", "framed", "after"}) EXPECT_NE(text.find(word), std::string::npos) << markup;
  }
}

TEST(PdfBounds, RowHeightsCellWidthsAndFramesBeyondTheRangeOfTwipsChangeNothingAndTheTextStays) {
  // 37,000,000 mm is just inside the range of twips: two of them are not.
  const char* cases[] = {
      "<table create=\"3,2\"><table rowcol=\"1,1\" rowheight=\"37000000\">x<table rowcol=\"2,1\" "
      "rowheight=\"37000000\">y<table rowcol=\"3,1\" rowheight=\"37000000\">z</table>",
      "<table create=\"3,3\"><table rowcol=\"1,1\" cellwidth=\"37000000\">x<table rowcol=\"1,2\" "
      "cellwidth=\"37000000\">y<table rowcol=\"1,3\" cellwidth=\"37000000\">z</table>",
      "<table create=\"2,2\"><table rowcol=\"1,1\" rowheight=\"-37000000\">x</table>",
      "<textframe name=\"f\" left=\"37000000\" top=\"37000000\" width=\"37000000\" height=\"37000000\">x"
      "</textframe>",
  };
  test::TempFolder folder;
  for (const char* markup : cases) {
    const std::string text = ConvertBetweenWords(folder, markup).text;
    for (const char* word : {"before", "after"}) EXPECT_NE(text.find(word), std::string::npos) << markup;
  }
}

// Cells narrower than their margins, or than nothing, take a character a
// line, and a row that grows higher than a page goes on over the pages.
TEST(PdfBounds, CellsNarrowerThanTheirMarginsSetEveryCharacterAndTheTextAroundTheTable) {
  const std::string word(3000, 'x');
  struct Case {
    std::string markup;
    size_t xs;
  };
  const std::vector<Case> cases = {
      {"<table create=\"10,300\">" + word + "</table>", word.size()},
      // Ten thousand columns of no width, one of them a page high.
      {"<table create=\"1,10000\">" + std::string(40, 'x') + "</table>", 40},
      {"<table create=\"1,2\"><table rowcol=\"1,1\" cellwidth=\"0\">" + word + "</table>", word.size()},
      {"<table create=\"1,2\"><table rowcol=\"1,1\" cellwidth=\"0.01\">" + word + "</table>", word.size()},
      {"<table create=\"1,2\"><table rowcol=\"1,1\" cellwidth=\"-5\">" + word + "</table>", word.size()},
      {"<table create=\"2,2\"><table rowcol=\"1,1\" cellmargin=\"100,100,100,100\">" + word + "</table>", word.size()},
  };
  test::TempFolder folder;
  for (const Case& c : cases) {
    const std::string shown = c.markup.substr(0, c.markup.find('x'));
    const auto [child, text] = ConvertBetweenWords(folder, c.markup);
    EXPECT_LT(child.peak_bytes, PeakOfTwoWords() + kGigabyte / 4) << shown;
    EXPECT_EQ(static_cast<size_t>(std::count(text.begin(), text.end(), 'x')), c.xs) << shown;
    for (const char* around : {"before", "after"}) EXPECT_NE(text.find(around), std::string::npos) << shown;
    EXPECT_EQ(child.output.find("left out"), std::string::npos) << shown << ": " << child.output;
  }
}

// A row of thousands of cells, standing in a cell or in the body, one or
// more levels deep, whose text is cut at the page end: every line of it is
// set, the cut part on the next pages.
TEST(PdfBounds, AWideRowCutAtThePageEndKeepsEveryLineInAnyCellItStandsIn) {
  std::string lines = "<font size=\"100\">";
  for (int i = 0; i < 12; ++i) lines += "q<p>";
  lines += "</font>";
  const std::string wide = "<table create=\"1,3000\">" + lines + "</table>";
  const std::vector<std::string> cases = {
      wide,
      "<table create=\"3,2\">a" + wide + "b</table>",
      "<table create=\"2,2\">a<table create=\"2,2\">c" + wide + "d</table>b</table>",
      "<table create=\"2,2\">a<table create=\"2,2\">c<table create=\"2,2\">e" + wide + "f</table>d</table>b</table>",
      "<table create=\"3,2\">a<table create=\"3000,1\">" + lines + "</table>b</table>",
  };
  test::TempFolder folder;
  for (const std::string& markup : cases) {
    const std::string shown = markup.substr(0, 80);
    const auto [child, text] = ConvertBetweenWords(folder, markup);
    EXPECT_EQ(std::count(text.begin(), text.end(), 'q'), 12) << shown;
    for (const char* around : {"before", "after"}) EXPECT_NE(text.find(around), std::string::npos) << shown;
    EXPECT_GE(PageCountOf(folder / "out.pdf"), 2) << shown;
    EXPECT_EQ(child.output.find("left out"), std::string::npos) << shown << ": " << child.output;
  }
}

// Cells and frames take their final place only when the pages are written:
// a line that no page can show is told to the caller there, and the rest of
// the document is set.
TEST(PdfBounds, TextThatNoPageCanShowInACellOrAFrameIsToldAndTheRestIsSet) {
  const std::vector<std::string> cases = {
      // A line higher than a page body: the row cannot be cut.
      "<table create=\"1,1\"><font size=\"900\">lost</font></table>",
      "<textframe name=\"f\" left=\"10\" top=\"10\" width=\"50\" height=\"50\"><font size=\"900\">lost</font>"
      "</textframe>",
      "<textframe name=\"f\" left=\"37000000\" top=\"10\" width=\"50\" height=\"50\">lost</textframe>",
      "<layer name=\"l\"><table create=\"1,1\"><font size=\"900\">lost</font></table></layer>",
      // A row cut over the pages until the document holds no more cells.
      "<table create=\"1,99990\">a</table><table create=\"1,2\"><table rowcol=\"1,1\" cellwidth=\"0\">" +
          std::string(1000, 'x') + "</table>",
  };
  test::TempFolder folder;
  for (const std::string& markup : cases) {
    const std::string shown = markup.substr(0, 60);
    const auto [child, text] = ConvertBetweenWords(folder, markup);
    for (const char* around : {"before", "after"}) EXPECT_NE(text.find(around), std::string::npos) << shown;
    EXPECT_EQ(text.find("lost"), std::string::npos) << shown;
    EXPECT_NE(child.output.find("convert-markup: text that does not fit its area or its page is left out: "),
              std::string::npos)
        << shown << ": " << child.output;
  }
}

// Lengths at the end of the range of twips (37,000,000 mm), beyond the
// layout's bound, in every attribute that takes one, and picture sizes and
// zooms at the end of int: both workers end normally and keep the text
// around the tag. Text that the lengths leave no room on the page is left
// out with a message. Under the sanitizers an overflow ends the child.
TEST(PdfBounds, LengthsNearTheRangeOfTwipsInEveryAttributeEndNormallyInBothWorkersAndTheTextStays) {
  const std::string big = "37000000";
  const std::string low = "-37000000";
  const std::string four = "\"" + big + "," + big + "," + big + "," + big + "\"";
  const std::string four_low = "\"" + low + "," + low + "," + low + "," + low + "\"";
  const std::string frame_sizes =
      " left=\"" + big + "\" top=\"" + big + "\" width=\"" + big + "\" height=\"" + big + "\"";
  // A row split at a page end starts at the document's line height, which a
  // font beyond the range of int, set after the table, makes too high to move
  // the rows below by within int.
  std::string split_rows = "<table create=\"1,1\">top";
  for (int row = 0; row < 40; ++row) split_rows += "<table addrow>r<l>r<l>r";
  split_rows += "<table addrow>";
  for (int line = 0; line < 80; ++line) split_rows += "long<l>";
  split_rows += "end<table addrow>last</table><font size=\"100000000000\">x";
  const std::string cases[] = {
      split_rows,
      "<textframe name=\"f\"" + frame_sizes + " borderwidth=\"" + big + "\">x</textframe>",
      "<posframe name=\"f\" left=\"" + low + "\" top=\"" + low + "\" width=\"" + low + "\" height=\"" + low +
          "\" ypos=\"page\" wrap=\"around\">x</posframe>",
      "<textframe name=\"f\" left=\"10\" top=\"10\" width=\"50\" height=\"50\" columns=\"3\" colwidth=\"" + big +
          "\" gutter=\"" + low + "\">x</textframe>",
      "<textframe name=\"f\"" + frame_sizes + " rotate=\"1\" wrap=\"nowrap\">x</textframe>",
      "<metrics name=\"Inch\"><textframe name=\"f\" left=\"1400000\" top=\"1400000\" width=\"1400000\" "
      "height=\"1400000\">x</textframe><metrics name=\"mm\">",
      "<table create=\"2,2\"><table rowcol=\"1,1\" cellmargin=" + four + ">x</table>",
      "<table create=\"2,2\"><table rowcol=\"1,1\" cellmargin=" + four_low + ">x</table>",
      "<table create=\"2,2\"><table rowcol=\"1,1\" borderwidth=" + four + ">x</table>",
      "<table create=\"2,2\"><table rowposition=\"" + big + "\">x<table rowposition=\"" + low + "\">y</table>",
      "<margins left=\"" + big + "\" right=\"" + big + "\" top=\"" + big + "\" bottom=\"" + big + "\">",
      "<par left=\"" + big + "\" right=\"" + big + "\" indent=\"" + big + "\" spacebefore=\"" + big +
          "\" spaceafter=\"" + big + "\" linespace=\"" + big + "\">x<par left=\"0\">",
      "<par left=\"" + low + "\" right=\"" + low + "\" indent=\"" + low + "\" spacebefore=\"" + low +
          "\" spaceafter=\"" + low + "\" linespace=\"" + low + "\">x<par left=\"0\">",
      "<tab pos=\"" + big + "\">x<tab>y<tab pos=\"" + low + "\"><tabdef pos=\"" + big + "\"><tab>z",
      "<line x1=\"" + big + "\" y1=\"" + low + "\" x2=\"" + low + "\" y2=\"" + big + "\" thick=\"" + big + "\">",
      "<header top=\"" + big + "\">h</header><footer bottom=\"" + big + "\">f</footer>",
      // Line spacings that grow a header or footer beyond the layout's bound.
      "<footer><par left=\"3000\" linespace=\"" + big + "\">abcdefgh</footer>",
      "<header top=\"3700000\"><par left=\"" + big + "\" linespace=\"" + big + "\">abcdefgh</header>",
      "<header><par spacebefore=\"" + big + "\" spaceafter=\"" + big + "\">h</header><footer><par spacebefore=\"" +
          big + "\" linespace=\"" + big + "\">f</footer>",
      "<textframe name=\"f\" left=\"10\" top=\"10\" width=\"50\" height=\"50\"><par linespace=\"" + big +
          "\" spacebefore=\"" + big + "\">x<par>y</textframe>",
      "<table create=\"2,1\"><par linespace=\"" + big + "\" spacebefore=\"" + big + "\">x<par>y</table>",
      "<section numcols=\"3\" colspace=\"" + big + "\">",
      "<image name=\"black.png\" width=\"" + big + "\" height=\"" + big + "\">",
      "<image name=\"black.png\" width=\"" + low + "\" height=\"" + big + "\">",
      "<image name=\"black.png\" zoom=\"2147483647\">",
      "<image name=\"black.png\" zoom=\"-2147483647\">",
  };
  test::TempFolder folder;
  pdf::test::WriteBlackPng(folder / "black.png");
  const std::string search = "<searchpath names=\"" + (folder / "") + "\">";
  for (const std::string& markup : cases) {
    const std::string in = folder.Write("in.txt", search + "before " + markup + " after");
    const ChildResult pdf = ConvertInChild(folder, in, folder / "out.pdf", kGigabyte);
    EXPECT_EQ(pdf.signal, 0) << markup << ": " << pdf.output;
    EXPECT_EQ(pdf.exit_code, 0) << markup << ": " << pdf.output;
    // Page margins or header distances that leave no room lose text, never silently.
    const std::string text = TextOf(folder / "out.pdf");
    const bool told = pdf.output.find(" is left out") != std::string::npos;
    for (const char* word : {"before", "after"}) EXPECT_TRUE(told || text.find(word) != std::string::npos) << markup;
    const ChildResult rtf = ConvertInChild(folder, in, folder / "out.rtf", kGigabyte);
    EXPECT_EQ(rtf.exit_code, 0) << markup << " signal " << rtf.signal << ": " << rtf.output;
    const std::string written = test::ReadFile(folder / "out.rtf");
    for (const char* word : {"before", "after"}) EXPECT_NE(written.find(word), std::string::npos) << markup;
  }
}

}  // namespace
}  // namespace vexo
