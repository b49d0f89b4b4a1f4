// The sizes that a benchmark of the panel runs: 2,000 and 20,000 rows, or,
// with "--rows=N", one size of N rows, for a cache simulator on a size
// between the two.
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vexo::bench {

// Takes "--rows=N" out of the arguments; an empty list after a bad number.
inline std::vector<std::pair<std::string, int>> RowSizes(int& argc, char** argv) {
  std::vector<std::pair<std::string, int>> sizes{{"small", 2000}, {"large", 20000}};
  for (int i = 1; i < argc; ++i) {
    const std::string_view argument(argv[i]);
    if (!argument.starts_with("--rows=")) continue;
    const int rows = std::atoi(argv[i] + 7);
    if (rows <= 0) {
      std::fprintf(stderr, "--rows wants a positive number of rows\n");
      return {};
    }
    sizes = {{std::to_string(rows), rows}};
    std::copy(argv + i + 1, argv + argc + 1, argv + i);
    --argc;
    break;
  }
  return sizes;
}

// One case of a panel benchmark: its name, what it runs for a number of
// rows, and its fixed number of iterations.
struct SizedCase {
  const char* name;
  void (*run)(benchmark::State&, int);
  int iterations;
};

// Registers every case for each size, in that order, and runs them.
inline int RunSizedCases(int argc, char** argv, std::initializer_list<SizedCase> cases) {
  const std::vector<std::pair<std::string, int>> sizes = RowSizes(argc, argv);
  if (sizes.empty()) return 2;
  for (const auto& [size, rows] : sizes) {
    for (const SizedCase& sized : cases) {
      benchmark::RegisterBenchmark((std::string(sized.name) + "/" + size).c_str(), sized.run, rows)
          ->Unit(benchmark::kMillisecond)
          ->Iterations(sized.iterations);
    }
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}

}  // namespace vexo::bench
