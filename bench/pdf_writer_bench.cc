// The PDF writer against zlib alone: pages of text lines shown through the
// show-text operator, compressed and written into one file in memory. The
// reference compresses the same page contents with zlib and does nothing else.
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <string>
#include <vector>

#include "pdf/document/pdf_document.h"
#include "pdf/document/pdf_text.h"
#include "pdf/fonts/pdf_font.h"
#include "pdf/writer/page_writer.h"

namespace {

using namespace vexo::pdf;

constexpr int kLinesPerPage = 60;

// The text of every line, made once so that neither side times making it.
const std::vector<std::string>& Lines(int pages) {
  static std::vector<std::string> lines;
  for (int page = static_cast<int>(lines.size()) / kLinesPerPage + 1; page <= pages; ++page) {
    for (int line = 0; line < kLinesPerPage; ++line) {
      lines.push_back("Page " + std::to_string(page) + ", line " + std::to_string(line) +
                      ": the quick brown fox jumps over the lazy dog (42,50 EUR)");
    }
  }
  return lines;
}

// Shows every line of `pages` pages in Helvetica.
void FillPages(CPdfDocument& document, int pages) {
  const std::vector<std::string>& lines = Lines(pages);
  PdfWriterContext& context = document.GetWriterContext();
  for (int page = 1; page <= pages; ++page) {
    document.CreatePage(page, 11905, 16837, 0);
    if (page == 1) document.SetFontWithSize("Helvetica", 10, 1252);
    BeginText(context);
    SetTextFont(context, document.GetCurrentFontIndex(), 10);
    for (int line = 0; line < kLinesPerPage; ++line) {
      SetTextMatrix(context, 1, 0, 0, 1, 1134, 16000 - line * 240);
      ShowText(context, PdfText(lines[(page - 1) * kLinesPerPage + line]), nullptr);
    }
    EndText(context);
  }
}

size_t WriteDocument(int pages) {
  CPdfDocumentRegistry registry;
  CPdfDocument* document = registry.CreateDocument("bench");
  document->SetCompression(1);
  FillPages(*document, pages);
  document->Save();
  const uint8_t* data = nullptr;
  return document->GetOutput(&data);
}

// The content streams that the writer builds for the same pages.
std::vector<std::string> PageContents(int pages) {
  CPdfDocumentRegistry registry;
  CPdfDocument* document = registry.CreateDocument("contents");
  FillPages(*document, pages);
  std::vector<std::string> contents;
  for (int page = 1; page <= pages; ++page) contents.push_back(document->GetPage(page)->content);
  return contents;
}

void Pages(benchmark::State& state, int pages) {
  Lines(pages);
  for (auto _ : state) benchmark::DoNotOptimize(WriteDocument(pages));
}

void Reference(benchmark::State& state, int pages) {
  const std::vector<std::string> contents = PageContents(pages);
  std::string out;
  for (auto _ : state) {
    size_t total = 0;
    for (const std::string& content : contents) {
      uLongf size = compressBound(static_cast<uLong>(content.size()));
      out.resize(size);
      compress(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(content.data()),
               static_cast<uLong>(content.size()));
      total += size;
    }
    benchmark::DoNotOptimize(total);
  }
}

BENCHMARK_CAPTURE(Pages, x, 10000)->Name("ShowText10000Pages/vexo")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Reference, x, 10000)->Name("ShowText10000Pages/reference")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Pages, x, 1000)->Name("ShowTextPages/small")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Pages, x, 10000)->Name("ShowTextPages/large")->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
