// Typed values are made and copied by the million (cursor rows, evaluator
// tokens), and most of them are read back as numbers, never shown. Each case
// sets and reads values beside a reference that writes the regional text of
// every value at once; the "allocations" counter counts heap allocations per
// value. The copy case runs at two sizes to show that copying is linear.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "foundation/number_text.h"
#include "foundation/regional_settings.h"
#include "foundation/typed_value.h"

namespace {

std::atomic<int64_t> g_allocations{0};

}  // namespace

// The counting allocator below hands out malloc blocks, so freeing them with
// free is right; the compiler cannot see that the pair belongs together.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

void* operator new(std::size_t size) {
  g_allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* block = std::malloc(size == 0 ? 1 : size)) return block;
  throw std::bad_alloc();
}
void operator delete(void* block) noexcept { std::free(block); }
void operator delete(void* block, std::size_t) noexcept { std::free(block); }

namespace vexo {
namespace {

constexpr int kValues = 10'000;

// A project's settings published for the benchmark's thread, as an engine run has them.
struct Published {
  Published() {
    CreateRegionalSettings();
    source.SetDecimalSymbol(",");
    source.SetDigitGroupingSymbol(".");
    source.Publish();
  }
  ~Published() { DestroyRegionalSettings(); }
  CRegionalSettings source{RegionalSettingsMode::kSource};
};

void ReportAllocations(benchmark::State& state, int64_t before) {
  const double values = static_cast<double>(state.iterations()) * kValues;
  state.counters["allocations"] = static_cast<double>(g_allocations.load() - before) / values;
  state.SetItemsProcessed(static_cast<int64_t>(values));
}

void SetAndReadDoubles(benchmark::State& state) {
  Published published;
  const int64_t before = g_allocations.load();
  for (auto _ : state) {
    double sum = 0;
    for (int i = 0; i < kValues; ++i) {
      CTypedValue value;
      value = i * 1.25;
      sum += value.GetDouble();
    }
    benchmark::DoNotOptimize(sum);
  }
  ReportAllocations(state, before);
}

// What a value that writes its regional text at once pays: "%f", the decimal
// symbol, the grouping.
void SetAndReadDoublesEagerText(benchmark::State& state) {
  Published published;
  const int64_t before = g_allocations.load();
  for (auto _ : state) {
    double sum = 0;
    for (int i = 0; i < kValues; ++i) {
      const double number = i * 1.25;
      char printed[64];
      std::snprintf(printed, sizeof printed, "%f", number);
      std::string text(printed);
      text.replace(text.find('.'), 1, ",");
      for (auto pos = static_cast<int64_t>(text.find(',')) - 3; pos > 0; pos -= 3) {
        text.insert(static_cast<size_t>(pos), ".");
      }
      benchmark::DoNotOptimize(text.data());
      sum += number;
    }
    benchmark::DoNotOptimize(sum);
  }
  ReportAllocations(state, before);
}

void SetAndReadDates(benchmark::State& state) {
  Published published;
  const int64_t before = g_allocations.load();
  for (auto _ : state) {
    int64_t sum = 0;
    for (int i = 0; i < kValues; ++i) {
      CTypedValue value;
      value = CDateTime(int64_t{133'541'212'290'000'000} + i * int64_t{864'000'000'000});
      sum += value.GetDateTime().GetTicks();
    }
    benchmark::DoNotOptimize(sum);
  }
  ReportAllocations(state, before);
}

void SetAndReadDatesEagerText(benchmark::State& state) {
  Published published;
  const int64_t before = g_allocations.load();
  for (auto _ : state) {
    int64_t sum = 0;
    for (int i = 0; i < kValues; ++i) {
      const CDateTime date(int64_t{133'541'212'290'000'000} + i * int64_t{864'000'000'000});
      const CStringEx text = date.GetRegionalText(&published.source);
      benchmark::DoNotOptimize(text.data());
      sum += date.GetTicks();
    }
    benchmark::DoNotOptimize(sum);
  }
  ReportAllocations(state, before);
}

// Every text asked for: the lazy value does the same work as the eager one.
void FormatDoubleTexts(benchmark::State& state) {
  Published published;
  const int64_t before = g_allocations.load();
  for (auto _ : state) {
    for (int i = 0; i < kValues; ++i) {
      CTypedValue value;
      value = i * 1.25;
      benchmark::DoNotOptimize(value.GetText().data());
    }
  }
  ReportAllocations(state, before);
}

void CopyRows(benchmark::State& state, size_t count) {
  Published published;
  std::vector<CTypedValue> row(count);
  for (size_t i = 0; i < row.size(); ++i) row[i] = static_cast<double>(i) / 3;
  std::vector<CTypedValue> copy(row.size());
  for (auto _ : state) {
    std::copy(row.begin(), row.end(), copy.begin());
    benchmark::DoNotOptimize(copy.data());
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * count));
}

void CopyRowsSmall(benchmark::State& state) { CopyRows(state, 10'000); }
void CopyRowsLarge(benchmark::State& state) { CopyRows(state, 100'000); }

BENCHMARK(SetAndReadDoubles)->Name("SetAndReadDoubles/vexo")->Unit(benchmark::kMillisecond);
BENCHMARK(SetAndReadDoublesEagerText)->Name("SetAndReadDoubles/reference")->Unit(benchmark::kMillisecond);
BENCHMARK(SetAndReadDates)->Name("SetAndReadDates/vexo")->Unit(benchmark::kMillisecond);
BENCHMARK(SetAndReadDatesEagerText)->Name("SetAndReadDates/reference")->Unit(benchmark::kMillisecond);
BENCHMARK(FormatDoubleTexts)->Name("FormatDoubleTexts/vexo")->Unit(benchmark::kMillisecond);
BENCHMARK(SetAndReadDoublesEagerText)->Name("FormatDoubleTexts/reference")->Unit(benchmark::kMillisecond);
BENCHMARK(CopyRowsSmall)->Name("CopyRows/small")->Unit(benchmark::kMillisecond);
BENCHMARK(CopyRowsLarge)->Name("CopyRows/large")->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vexo

BENCHMARK_MAIN();
