// Page flow: a long text added to the body of page 1, flowed over pages with
// a footer that numbers them, and written. Two sizes show that the time
// grows with the pages, not with their square: each page takes what fits
// and hands the rest on without laying it out again.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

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

BENCHMARK_CAPTURE(Table, x, 10000)->Name("TableRows/small")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Table, x, 100000)->Name("TableRows/large")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Paragraphs, x, 1000)->Name("FlowParagraphs/small")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Paragraphs, x, 10000)->Name("FlowParagraphs/large")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(OneParagraph, x, 1000)->Name("FlowOneParagraph/small")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(OneParagraph, x, 10000)->Name("FlowOneParagraph/large")->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
