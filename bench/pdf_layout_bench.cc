// Page flow: a long text added to the body of page 1, flowed over pages with
// a footer that numbers them, and written. Two sizes show that the time
// grows with the pages, not with their square: each page takes what fits
// and hands the rest on without laying it out again. Markup as a careless
// or hostile writer makes it goes the same way: thousands of tab stops,
// words longer than many pages, a word wider than 2^31 twips, and frames
// that are never closed.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <algorithm>
#include <string>
#include <vector>

#include "convert/pdf/pdf_convert_worker.h"
#include "convert/rtf/rtf_convert_worker.h"
#include "convert/tag/tag_convert_worker.h"
#include "pdf/document/page_area.h"
#include "pdf/document/pdf_document.h"
#include "pdf/layout/table.h"
#include "pdf/layout/text_area.h"

namespace {

using namespace vexo::pdf;

constexpr int kParagraphsPerPage = 76;

const std::vector<std::string>& Paragraphs(int pages) {
  static std::vector<std::string> paragraphs;
  for (int i = static_cast<int>(paragraphs.size()); i < pages * kParagraphsPerPage; ++i) {
    paragraphs.push_back("Paragraph " + std::to_string(i + 1) +
                         ": the quick brown fox jumps over the lazy dog, and the dog does not mind (42,50 EUR).\n");
  }
  return paragraphs;
}

size_t FlowDocument(int pages, bool one_paragraph) {
  CPdfDocumentRegistry registry;
  CPdfDocument* document = registry.CreateDocument("bench");
  document->SetCompression(1);
  document->SetFontWithSize("Helvetica", 10, 1252);
  document->CreatePage(1, 11905, 16837, 0);
  CPdfPageArea* footer = document->GetPage(1)->GetFooterArea();
  footer->SetAlignment(Alignment::kCentre);
  footer->InsertPageField(PageField::kPageNumber);
  footer->AddText(" of ");
  footer->InsertPageField(PageField::kPageCount);
  CPdfTextArea* body = document->GetPage(1)->GetBodyArea();
  body->SetAlignment(Alignment::kJustified);
  const std::vector<std::string>& paragraphs = Paragraphs(pages);
  for (int i = 0; i < pages * kParagraphsPerPage; ++i) {
    std::string text = paragraphs[i];
    if (one_paragraph) text.back() = ' ';
    body->AddText(text.c_str());
  }
  document->Save();
  const uint8_t* data = nullptr;
  benchmark::DoNotOptimize(document->GetOutput(&data));
  return static_cast<size_t>(document->GetPageCount());
}

void Paragraphs(benchmark::State& state, int pages) {
  Paragraphs(pages);
  size_t made = 0;
  for (auto _ : state) made = FlowDocument(pages, false);
  state.counters["pages"] = static_cast<double>(made);
}

void OneParagraph(benchmark::State& state, int pages) {
  Paragraphs(pages);
  size_t made = 0;
  for (auto _ : state) made = FlowDocument(pages, true);
  state.counters["pages"] = static_cast<double>(made);
}

// A table of two columns with a header row, grown row by row and flowed.
size_t TableDocument(int rows) {
  CPdfDocumentRegistry registry;
  CPdfDocument* document = registry.CreateDocument("bench");
  document->SetCompression(1);
  document->SetFontWithSize("Helvetica", 10, 1252);
  document->CreatePage(1, 11905, 16837, 0);
  CPdfTextArea* body = document->GetPage(1)->GetBodyArea();
  int id = -1;
  CPdfTable* table = document->CreateTable(1, 1, 2, body->GetTextLeft(), body->GetTextTop(), body->GetTextWidth() / 2,
                                           static_cast<int>(document->GetLineHeight()), &id);
  body->InsertTable(table);
  table->SetHeaderRow(0, 1);
  table->GetCell(0, 0)->AddText("Article");
  table->GetCell(0, 1)->AddText("Price");
  for (int row = 1; row <= rows; ++row) {
    table->AddRow(-1, -1);
    table->GetCell(row, 0)->AddText(("Article number " + std::to_string(row)).c_str());
    table->GetCell(row, 1)->AddText("42,50 EUR");
  }
  table->EndTable();
  document->Save();
  const uint8_t* data = nullptr;
  benchmark::DoNotOptimize(document->GetOutput(&data));
  return static_cast<size_t>(document->GetPageCount());
}

void Table(benchmark::State& state, int rows) {
  size_t made = 0;
  for (auto _ : state) made = TableDocument(rows);
  state.counters["pages"] = static_cast<double>(made);
}

// The markup through the tag reader into the PDF worker, written.
size_t PdfOf(const std::string& markup) {
  vexo::CTagConvertWorker reader(nullptr);
  vexo::CPdfConvertWorker writer(nullptr);
  reader.Connect(&writer);
  writer.SetOnlyText(true);
  reader.Convert(markup, "", 6);
  reader.Disconnect();
  int64_t length = 0;
  writer.GetOutputBuffer(6, nullptr, length);
  return static_cast<size_t>(length);
}

// The markup converted and written, and then its second half read again
// into the saved document, as the markup fuzzer does.
size_t PdfAndSavedReplayOf(const std::string& markup) {
  vexo::CTagConvertWorker reader(nullptr);
  vexo::CPdfConvertWorker writer(nullptr);
  reader.Connect(&writer);
  writer.SetOnlyText(true);
  reader.Convert(markup, "", 6);
  int64_t length = 0;
  writer.GetOutputBuffer(6, nullptr, length);
  reader.Convert(markup.substr(markup.size() / 2), "", 6);
  reader.Disconnect();
  return static_cast<size_t>(length);
}

size_t RtfOf(const std::string& markup) {
  vexo::CTagConvertWorker reader(nullptr);
  vexo::CRtfConvertWorker writer(nullptr);
  reader.Connect(&writer);
  reader.Convert(markup, "", 6);
  reader.Disconnect();
  return writer.GetOutputText(2).size();
}

// The markup that `make` writes for `count`, converted by `convert`.
void Converted(benchmark::State& state, std::string (*make)(int), size_t (*convert)(const std::string&), int count) {
  const std::string markup = make(count);
  for (auto _ : state) benchmark::DoNotOptimize(convert(markup));
}

// Stops in no order: positions that climb and fall back, a tenth of them twice.
std::string TabStopTags(int count) {
  std::string markup;
  for (int i = 0; i < count; ++i) markup += "<tab pos=" + std::to_string((i * 7919) % (count / 10 + 1) + 1) + ">";
  return markup + "a<tab>b";
}

// One word of `length` characters, without a blank: many lines, many pages.
void LongWord(benchmark::State& state, int length) {
  const std::string markup = std::string(static_cast<size_t>(length), 'x');
  size_t bytes = 0;
  for (auto _ : state) bytes = PdfOf(markup);
  state.counters["pdf_bytes"] = static_cast<double>(bytes);
}

// The same word written as entities, and as a tag that is never closed.
void EntityWord(benchmark::State& state, int length) {
  std::string markup;
  for (int i = 0; i < length; ++i) markup += i % 2 == 0 ? "&amp;" : "&gt;";
  for (auto _ : state) benchmark::DoNotOptimize(PdfOf(markup));
}

void UnclosedTag(benchmark::State& state, int length) {
  const std::string markup = "<" + std::string(static_cast<size_t>(length), 'a');
  for (auto _ : state) benchmark::DoNotOptimize(PdfOf(markup));
}

// Characters of 1,000 twips on a page five metres wide: the large word is
// 2.2 * 10^9 twips wide.
void WideWord(benchmark::State& state, int length) {
  const std::string markup =
      "<document width=\"5000\" height=\"5000\"><font size=\"100\">" + std::string(static_cast<size_t>(length), 'x');
  for (auto _ : state) benchmark::DoNotOptimize(PdfOf(markup));
}

// Frames that are never closed, each anchored in the body where its tag
// stands, at lefts and tops that vary; then a paragraph of text.
std::string UnclosedFrameTags(int count) {
  std::string markup;
  for (int i = 0; i < count; ++i) {
    markup += "<textframe left=\"" + std::to_string(i * 37 % 150) + "\" top=\"" + std::to_string(i * 53 % 200) +
              "\" width=\"30\" height=\"20\">frame " + std::to_string(i) + " ";
  }
  for (int i = 0; i < count / 10; ++i) markup += "words after the frames ";
  return markup;
}

// A table made at once and filled cell by cell: each row's first text
// makes the row higher.
std::string FilledTableTags(int rows) {
  std::string markup = "<table create=\"" + std::to_string(rows) + ",4\">";
  for (int row = 1; row <= rows; ++row) {
    for (int column = 1; column <= 4; ++column) {
      markup += "<table rowcol=\"" + std::to_string(row) + "," + std::to_string(column) + "\">cell " +
                std::to_string(row) + "." + std::to_string(column);
    }
  }
  return markup + "</table>";
}

// Each layer the child of the one before, with a word in each.
std::string NestedLayerTags(int depth) {
  std::string markup = "<layer name=\"L0\">x ";
  for (int i = 1; i < depth; ++i) {
    markup += "<layer name=\"L" + std::to_string(i) + "\" parent=\"L" + std::to_string(i - 1) + "\">x ";
  }
  return markup;
}

// Layers side by side under one parent, a word in each.
std::string SiblingLayerTags(int count) {
  std::string markup = "<layer name=\"R\">r ";
  for (int i = 0; i < count; ++i) markup += "<layer name=\"C" + std::to_string(i) + "\" parent=\"R\">c ";
  return markup;
}

// Frames nested far past their bound, then closed one by one.
std::string NestedFrameTags(int depth) {
  std::string markup;
  for (int i = 0; i < depth; ++i) markup += "<textframe left=\"10\" top=\"10\" width=\"30\" height=\"20\">f";
  for (int i = 0; i < depth; ++i) markup += "</textframe>";
  return markup;
}

std::string SectionTags(int count) {
  std::string markup;
  for (int i = 0; i < count; ++i) markup += "<section numcols=\"100\">x<sectionbreak>";
  return markup;
}

// Tables that are never closed, each in the cell of the one before.
std::string UnclosedTableTags(int count) {
  std::string markup;
  for (int i = 0; i < count; ++i) markup += "y<table create=\"1,1\">";
  return markup;
}

// Each anchor with a link to the anchor as far from the end as it is from
// the start.
std::string AnchorTags(int count) {
  std::string markup;
  for (int i = 0; i < count; ++i) {
    markup += "<anchor name=\"a" + std::to_string(i) + "\"><reference anchor=\"a" + std::to_string(count - 1 - i) +
              "\">r</reference>";
  }
  return markup;
}

// Anchors that all bear one name, each followed by a link to that name:
// every anchor sends all the links made so far to its place.
std::string SharedAnchorNameTags(int count) {
  std::string markup;
  for (int i = 0; i < count; ++i) markup += "<anchor name=\"a\">y<reference anchor=\"a\">r</reference><p>";
  return markup;
}

// Paragraph styles, each based on the one before and followed by the next.
std::string ChainedStyleTags(int count) {
  std::string markup;
  for (int i = 0; i < count; ++i) {
    markup += "<style name=\"s" + std::to_string(i) + "\" type=\"Paragraph\" basedon=\"s" + std::to_string(i - 1) +
              "\" nextstyle=\"s" + std::to_string(i + 1) + "\"><font size=10></style>";
  }
  return markup + "<style select=\"s" + std::to_string(count - 1) + "\">text<p>";
}

// A header and a footer of a thousand lines, each taller than its area can
// show, on every page: the pages share one copy of each.
std::string RepeatedHeaderTags(int pages) {
  std::string lines;
  for (int i = 0; i < 1000; ++i) lines += "h<par>";
  std::string markup = "x<header><font size=\"100000\">" + lines + "</font></header><footer>" + lines + "</footer>";
  for (int i = 0; i < pages; ++i) markup += "b<pagebreak>";
  return markup + "END";
}

// The same header holding a table, which the pages share as they share one
// of text.
std::string HeaderTableTags(int pages) {
  std::string lines;
  for (int i = 0; i < 1000; ++i) lines += "h<par>";
  std::string markup =
      "x<header><table create=\"2,2\"><table rowcol=\"1,1\">a<table rowcol=\"2,2\">b</table>"
      "<font size=\"100000\">" +
      lines + "</font></header>";
  for (int i = 0; i < pages; ++i) markup += "b<pagebreak>";
  return markup + "END";
}

// Five thousand tab stops, which each paragraph takes from its area.
std::string TabStopParagraphTags(int paragraphs) {
  std::string markup = "<tabdef pos=0.02>";
  for (int i = 1; i <= 5000; ++i) markup += "<tab pos=" + std::to_string(i) + ">";
  for (int i = 0; i < paragraphs; ++i) markup += "x<p>";
  return markup + "END";
}

// Rows added under a row of many cells, each taking the borders of the row above.
std::string WideTableRowTags(int columns) {
  std::string markup = "x<table create=\"1," + std::to_string(columns) + "\">a";
  for (int i = 0; i < 5; ++i) markup += "<table addrow>b";
  return markup + "</table>y";
}

// A footer whose last paragraph holds tabs, on `pages` pages; its second
// half, read again into the saved document, sets 50 tab stops in the footer.
std::string SavedFooterStopTags(int pages) {
  std::string first = "<footer>";
  for (int i = 0; i < 200; ++i) first += "w" + std::to_string(i) + (i % 3 == 0 ? "<tab>" : " ");
  first += "</footer>";
  for (int i = 0; i < pages; ++i) first += "x<pagebreak>";
  std::string second = "<footer>";
  for (int i = 0; i < 50; ++i) second += "<tab pos=\"" + std::to_string(5 + i) + "\">";
  second += "</footer>";
  // Both halves as long, so that the second is what is read again.
  const size_t length = std::max(first.size(), second.size());
  first.resize(length, 'z');
  second.resize(length, 'y');
  return first + second;
}

// A page body whose last line holds many anchored frames and no text, then as
// many font changes, each of which changes that line's height.
std::string AnchoredFrameFontTags(int count) {
  std::string markup;
  for (int i = 0; i < count; ++i) {
    markup += "<textframe left=\"" + std::to_string(i * 37 % 150) + "\" top=\"" + std::to_string(i * 53 % 200) +
              "\" width=\"30\" height=\"20\"></textframe>";
  }
  for (int i = 0; i < count; ++i) markup += i % 2 == 0 ? "<font size=\"20\">" : "<font size=\"10\">";
  return markup;
}

// A row of many columns in a cell, whose text is cut where the page ends:
// each cell of the cut part asks for a lower row.
std::string CutWideRowTags(int columns) {
  std::string lines = "<font size=\"100\">";
  for (int i = 0; i < 10; ++i) lines += "y<p>";
  return "x<table create=\"3,2\">a<table create=\"1," + std::to_string(columns) + "\">" + lines +
         "</font>c</table>d</table>e";
}

// Two rows of cells of no width, given borders twice: each cell shares its
// borders with every cell above and below it.
std::string NoWidthBorderTags(int columns) {
  return "x<table create=\"1,10\">a<table create=\"2," + std::to_string(columns) +
         "\"><table rowcol=\"0,0\" borderwidth=\"0.5,0.5,0.5,0.5\"><table rowcol=\"0,0\" "
         "borderwidth=\"1,1,1,1\">b</table>c</table>d";
}

// One width tag over every cell of a row: each changed cell moves the
// cells behind it.
std::string RowWidthTags(int columns) {
  return "x<table create=\"1," + std::to_string(columns) + "\"><table rowcol=\"0,0\" cellwidth=\"1\">a</table>b";
}

std::string Repeat(const std::string& piece, int count) {
  std::string text;
  for (int i = 0; i < count; ++i) text += piece;
  return text;
}

// Bare page breaks, with no text between them.
std::string BarePageBreakTags(int count) { return Repeat("<pagebreak>", count) + "end"; }

// A wide row whose first cell holds words with tabs, then many explicit stops.
std::string WideRowTabStopTags(int columns) {
  std::string markup = "<table create=\"1," + std::to_string(columns) + "\">" + Repeat("word<tab>", 40);
  for (int i = 0; i < 120; ++i) markup += "<tab pos=\"" + std::to_string(1 + i % 40) + "\">";
  return markup + "</table>";
}

// Bookmarks to an anchor name that every anchor shares.
std::string SharedAnchorBookmarkTags(int count) {
  std::string markup;
  for (int i = 0; i < count; ++i)
    markup += "<anchor name=\"A\">a <bookmark name=\"b" + std::to_string(i) + "\" anchor=\"A\">";
  return markup;
}

// A header of ten lines for each page break, over many pages.
std::string LongHeaderTags(int pages) {
  return "<header>" + Repeat("h<l>", pages * 10) + "</header>" + Repeat("b<pagebreak>", pages) + "end";
}

// Cell widths set cell by cell over one row.
std::string CellByCellWidthTags(int columns) {
  std::string markup = "<table create=\"1," + std::to_string(columns) + "\">";
  for (int c = 1; c <= columns; ++c) markup += "<table rowcol=\"1," + std::to_string(c) + "\" cellwidth=\"2\">";
  return markup + "</table>";
}

// The same in a table that stands in a cell of another.
std::string NestedCellWidthTags(int columns) {
  return "x<table create=\"1,1\">" + CellByCellWidthTags(columns) + "</table>";
}

// Cells added one by one to a row, in the body or in a cell of another table.
std::string AddCellTags(int cells) { return "x<table create=\"1,1\">" + Repeat("<table addcell>", cells) + "</table>"; }
std::string NestedAddCellTags(int cells) { return "x<table create=\"1,1\">" + AddCellTags(cells) + "</table>"; }

// A header table filled row by row, with a page number in each cell, and
// one grown by added rows.
std::string HeaderTableRowTags(int rows) {
  std::string markup = "<header><table create=\"" + std::to_string(rows) + ",1\">";
  for (int r = 1; r <= rows; ++r) markup += "<table rowcol=\"" + std::to_string(r) + ",1\">r" + std::to_string(r);
  return markup + "</table></header>body";
}
std::string HeaderTableFieldTags(int rows) {
  std::string markup = "<header><table create=\"" + std::to_string(rows) + ",1\">";
  for (int r = 1; r <= rows; ++r) markup += "<table rowcol=\"" + std::to_string(r) + ",1\"><pagenbr>";
  return markup + "</table></header>body";
}
std::string HeaderTableAddRowTags(int rows) {
  return "<header><table create=\"1,1\">" + Repeat("<table addrow>", rows) + "</table></header>body";
}

// Border widths set cell by cell over two rows.
std::string CellByCellBorderTags(int columns) {
  std::string markup = "<table create=\"2," + std::to_string(columns) + "\">";
  for (int r = 1; r <= 2; ++r) {
    for (int c = 1; c <= columns; ++c) {
      markup += "<table rowcol=\"" + std::to_string(r) + "," + std::to_string(c) + "\" borderwidth=\"1\">";
    }
  }
  return markup + "</table>";
}

// Sections that each set a header with a page number: each holds its own.
std::string SectionHeaderTags(int sections) {
  std::string markup;
  for (int i = 0; i < sections; ++i) {
    markup += "<sectionbreak><header>h" + std::to_string(i) + " <pagenbr></header>w" + std::to_string(i) + "x<p>";
  }
  return markup;
}

// Layers one after the other, each with a word.
std::string ManyLayerTags(int count) {
  std::string markup;
  for (int i = 0; i < count; ++i) markup += "<layer name=\"l" + std::to_string(i) + "\">w</layer>";
  return markup;
}

// The heap that the document of `count` layers holds once the markup is
// read, before it is written: the memory that each layer takes.
void LayerMemory(benchmark::State& state, int count) {
  const std::string markup = ManyLayerTags(count);
  double per_layer = 0;
  for (auto _ : state) {
    vexo::CTagConvertWorker reader(nullptr);
    vexo::CPdfConvertWorker writer(nullptr);
    reader.Connect(&writer);
    // The markup is the document's whole text, as the conversion driver says.
    writer.SetOnlyText(true);
    const size_t before = mallinfo2().uordblks;
    reader.Convert(markup, "", 6);
    const size_t after = mallinfo2().uordblks;
    per_layer = after > before ? static_cast<double>(after - before) / count : 0;
    reader.Disconnect();
  }
  state.counters["bytes_per_layer"] = per_layer;
}

BENCHMARK_CAPTURE(Converted, x, TabStopTags, PdfOf, 10000)->Name("PdfTabStops/small")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Converted, x, TabStopTags, PdfOf, 100000)->Name("PdfTabStops/large")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Converted, x, TabStopTags, RtfOf, 10000)->Name("RtfTabStops/small")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Converted, x, TabStopTags, RtfOf, 100000)->Name("RtfTabStops/large")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(LongWord, x, 200000)->Name("LongWord/small")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(LongWord, x, 2000000)->Name("LongWord/large")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(EntityWord, x, 100000)->Name("EntityWord/small")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(EntityWord, x, 1000000)->Name("EntityWord/large")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(UnclosedTag, x, 1000000)->Name("UnclosedTag/small")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(UnclosedTag, x, 10000000)->Name("UnclosedTag/large")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(WideWord, x, 220000)->Name("WideWord/small")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(WideWord, x, 2200000)->Name("WideWord/large")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Converted, x, UnclosedFrameTags, PdfOf, 2000)
    ->Name("PdfUnclosedFrames/small")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Converted, x, UnclosedFrameTags, PdfOf, 20000)
    ->Name("PdfUnclosedFrames/large")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Converted, x, UnclosedFrameTags, RtfOf, 2000)
    ->Name("RtfUnclosedFrames/small")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Converted, x, UnclosedFrameTags, RtfOf, 20000)
    ->Name("RtfUnclosedFrames/large")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Converted, x, FilledTableTags, PdfOf, 2500)->Name("FilledTable/small")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Converted, x, FilledTableTags, PdfOf, 25000)
    ->Name("FilledTable/large")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Converted, x, NestedLayerTags, PdfOf, 1000)
    ->Name("NestedLayers/small")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Converted, x, NestedLayerTags, PdfOf, 10000)
    ->Name("NestedLayers/large")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Converted, x, SiblingLayerTags, PdfOf, 500)
    ->Name("SiblingLayers/small")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Converted, x, SiblingLayerTags, PdfOf, 5000)
    ->Name("SiblingLayers/large")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Converted, x, NestedFrameTags, PdfOf, 4000)
    ->Name("NestedFrames/small")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Converted, x, NestedFrameTags, PdfOf, 40000)
    ->Name("NestedFrames/large")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Converted, x, SectionTags, PdfOf, 1000)->Name("Sections/small")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Converted, x, SectionTags, PdfOf, 10000)->Name("Sections/large")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Converted, x, UnclosedTableTags, PdfOf, 1000)
    ->Name("UnclosedTables/small")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Converted, x, UnclosedTableTags, PdfOf, 10000)
    ->Name("UnclosedTables/large")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Converted, x, AnchorTags, PdfOf, 10000)->Name("Anchors/small")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Converted, x, AnchorTags, PdfOf, 100000)->Name("Anchors/large")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Converted, x, SharedAnchorNameTags, PdfOf, 1000)
    ->Name("SharedAnchorName/small")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Converted, x, SharedAnchorNameTags, PdfOf, 10000)
    ->Name("SharedAnchorName/large")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Converted, x, ChainedStyleTags, RtfOf, 10000)
    ->Name("RtfChainedStyles/small")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Converted, x, ChainedStyleTags, RtfOf, 100000)
    ->Name("RtfChainedStyles/large")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Converted, x, RepeatedHeaderTags, PdfOf, 200)
    ->Name("RepeatedHeader/small")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Converted, x, RepeatedHeaderTags, PdfOf, 2000)
    ->Name("RepeatedHeader/large")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Converted, x, RepeatedHeaderTags, RtfOf, 200)
    ->Name("RtfRepeatedHeader/small")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Converted, x, RepeatedHeaderTags, RtfOf, 2000)
    ->Name("RtfRepeatedHeader/large")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Converted, x, HeaderTableTags, PdfOf, 200)->Name("HeaderTable/small")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Converted, x, HeaderTableTags, PdfOf, 2000)->Name("HeaderTable/large")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Converted, x, HeaderTableTags, RtfOf, 200)
    ->Name("RtfHeaderTable/small")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Converted, x, HeaderTableTags, RtfOf, 2000)
    ->Name("RtfHeaderTable/large")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Converted, x, TabStopParagraphTags, PdfOf, 500)
    ->Name("TabStopParagraphs/small")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Converted, x, TabStopParagraphTags, PdfOf, 5000)
    ->Name("TabStopParagraphs/large")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Converted, x, WideTableRowTags, PdfOf, 1000)
    ->Name("WideTableRows/small")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Converted, x, WideTableRowTags, PdfOf, 10000)
    ->Name("WideTableRows/large")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Converted, x, SavedFooterStopTags, PdfAndSavedReplayOf, 150)
    ->Name("SavedFooterStops/small")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Converted, x, SavedFooterStopTags, PdfAndSavedReplayOf, 1500)
    ->Name("SavedFooterStops/large")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Converted, x, AnchoredFrameFontTags, PdfOf, 5000)
    ->Name("AnchoredFrameFonts/small")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Converted, x, AnchoredFrameFontTags, PdfOf, 50000)
    ->Name("AnchoredFrameFonts/large")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Converted, x, CutWideRowTags, PdfOf, 4000)->Name("CutWideRow/small")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Converted, x, CutWideRowTags, PdfOf, 40000)->Name("CutWideRow/large")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Converted, x, NoWidthBorderTags, PdfOf, 2000)
    ->Name("NoWidthBorders/small")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Converted, x, NoWidthBorderTags, PdfOf, 20000)
    ->Name("NoWidthBorders/large")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Converted, x, RowWidthTags, PdfOf, 5000)->Name("RowWidths/small")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Converted, x, RowWidthTags, PdfOf, 50000)->Name("RowWidths/large")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Converted, x, BarePageBreakTags, PdfOf, 2000)
    ->Name("BarePageBreaks/small")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Converted, x, BarePageBreakTags, PdfOf, 20000)
    ->Name("BarePageBreaks/large")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Converted, x, WideRowTabStopTags, PdfOf, 2000)
    ->Name("WideRowTabStops/small")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Converted, x, WideRowTabStopTags, PdfOf, 20000)
    ->Name("WideRowTabStops/large")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Converted, x, SharedAnchorBookmarkTags, PdfOf, 4000)
    ->Name("SharedAnchorBookmarks/small")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Converted, x, SharedAnchorBookmarkTags, PdfOf, 40000)
    ->Name("SharedAnchorBookmarks/large")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Converted, x, LongHeaderTags, PdfOf, 300)->Name("LongHeader/small")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Converted, x, LongHeaderTags, PdfOf, 3000)->Name("LongHeader/large")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Converted, x, CellByCellWidthTags, PdfOf, 4000)
    ->Name("CellByCellWidths/small")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Converted, x, CellByCellWidthTags, PdfOf, 40000)
    ->Name("CellByCellWidths/large")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Converted, x, NestedCellWidthTags, PdfOf, 4000)
    ->Name("NestedCellWidths/small")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Converted, x, NestedCellWidthTags, PdfOf, 40000)
    ->Name("NestedCellWidths/large")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Converted, x, AddCellTags, PdfOf, 4000)->Name("AddCells/small")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Converted, x, AddCellTags, PdfOf, 40000)->Name("AddCells/large")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Converted, x, NestedAddCellTags, PdfOf, 4000)
    ->Name("NestedAddCells/small")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Converted, x, NestedAddCellTags, PdfOf, 40000)
    ->Name("NestedAddCells/large")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Converted, x, HeaderTableRowTags, RtfOf, 600)
    ->Name("RtfHeaderTableRows/small")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Converted, x, HeaderTableRowTags, RtfOf, 6000)
    ->Name("RtfHeaderTableRows/large")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Converted, x, HeaderTableFieldTags, RtfOf, 1000)
    ->Name("RtfHeaderTableFields/small")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Converted, x, HeaderTableFieldTags, RtfOf, 10000)
    ->Name("RtfHeaderTableFields/large")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Converted, x, HeaderTableAddRowTags, RtfOf, 2000)
    ->Name("RtfHeaderTableAddRows/small")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Converted, x, HeaderTableAddRowTags, RtfOf, 20000)
    ->Name("RtfHeaderTableAddRows/large")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Converted, x, CellByCellBorderTags, PdfOf, 4000)
    ->Name("CellByCellBorders/small")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Converted, x, CellByCellBorderTags, PdfOf, 40000)
    ->Name("CellByCellBorders/large")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Converted, x, ManyLayerTags, PdfOf, 4000)->Name("ManyLayers/small")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Converted, x, ManyLayerTags, PdfOf, 40000)->Name("ManyLayers/large")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Converted, x, SharedAnchorBookmarkTags, RtfOf, 4000)
    ->Name("RtfSharedAnchorBookmarks/small")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Converted, x, SharedAnchorBookmarkTags, RtfOf, 40000)
    ->Name("RtfSharedAnchorBookmarks/large")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Converted, x, LongHeaderTags, RtfOf, 300)->Name("RtfLongHeader/small")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Converted, x, LongHeaderTags, RtfOf, 3000)
    ->Name("RtfLongHeader/large")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Converted, x, ManyLayerTags, RtfOf, 4000)->Name("RtfManyLayers/small")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Converted, x, ManyLayerTags, RtfOf, 40000)
    ->Name("RtfManyLayers/large")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Converted, x, SectionHeaderTags, PdfOf, 800)
    ->Name("SectionHeaders/small")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Converted, x, SectionHeaderTags, PdfOf, 8000)
    ->Name("SectionHeaders/large")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Converted, x, SectionHeaderTags, RtfOf, 800)
    ->Name("RtfSectionHeaders/small")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Converted, x, SectionHeaderTags, RtfOf, 8000)
    ->Name("RtfSectionHeaders/large")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(LayerMemory, x, 4000)->Name("LayerMemory/small")->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(LayerMemory, x, 40000)->Name("LayerMemory/large")->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Table, x, 10000)->Name("TableRows/small")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Table, x, 100000)->Name("TableRows/large")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Paragraphs, x, 1000)->Name("FlowParagraphs/small")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Paragraphs, x, 10000)->Name("FlowParagraphs/large")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(OneParagraph, x, 1000)->Name("FlowOneParagraph/small")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(OneParagraph, x, 10000)->Name("FlowOneParagraph/large")->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
