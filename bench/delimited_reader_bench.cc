// Reading 1,000,000 delimited lines of 10 fields, every field asked for,
// beside Python's csv module reading the same file.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "foundation/delimited_text_reader.h"

// Times a full read of one sample file, once through CDelimitedTextReader and once through a
// python3 process started anew for each iteration. Both benchmarks get the path from TheSample,
// which writes the file on the first call, ahead of the timed loop. Python's start-up is part of
// the reference's time. Both are measured by the wall clock, because the work of a child process
// does not show in this process's own CPU time.
extern char** environ;

namespace {

constexpr int kLines = 1000000;
constexpr int kFields = 10;

// A Windows-1252 file of plain, quoted and accented fields, made once.
class Sample {
 public:
  Sample() {
    // The process id keeps two runs at the same time from sharing a folder, which the destructor
    // of either would remove.
    folder_ = std::filesystem::temp_directory_path() / ("vexo-bench-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder_);
    path_ = (folder_ / "table.csv").string();
    std::ofstream out(path_, std::ios::binary);
    std::string line;
    for (int row = 0; row < kLines; ++row) {
      line.clear();
      line += std::to_string(row);
      line += ";Artikel ";
      line += std::to_string(row % 977);
      // The literal is split after \xDF because a hex escape takes in every hex digit that
      // follows, and the "e" is one. The delimiter inside the quotes belongs to the field.
      line +=
          ";\"Gr\xF6\xDF"
          "e; lang\";";
      line += std::to_string(row * 37 % 100000);
      line += ",50;M\xFCnchen;;\"sagt \"\"ja\"\"\";2026-12-";
      // 10 + row % 18 runs from 10 to 27, so the day has two digits in every row.
      line += std::to_string(10 + row % 18);
      line += ";Lager ";
      line += std::to_string(row % 13);
      line += ";Ende\r\n";
      out << line;
    }
  }
  ~Sample() { std::filesystem::remove_all(folder_); }
  [[nodiscard]] const std::string& path() const { return path_; }

 private:
  std::filesystem::path folder_;
  std::string path_;
};

const Sample& TheSample() {
  static const Sample sample;
  return sample;
}

void ReadDelimited(benchmark::State& state) {
  const std::string& path = TheSample().path();
  for (auto _ : state) {
    vexo::CDelimitedTextReader reader;
    reader.SetAnsiCodePage(1252);
    if (!reader.Open(path)) state.SkipWithError("cannot open the sample");
    size_t bytes = 0;
    for (int line = 0; line < reader.GetLineCount(); ++line) {
      for (int field = 0; field < kFields; ++field) bytes += reader.GetField(line, field).size();
    }
    benchmark::DoNotOptimize(bytes);
  }
}

const char kPythonReader[] = R"(
import csv, sys
count = 0
with open(sys.argv[1], newline="", encoding="cp1252") as f:
    for row in csv.reader(f, delimiter=";", quotechar='"'):
        for field in row:
            count += len(field)
print(count)
)";

void ReadDelimitedReference(benchmark::State& state) {
  const std::string& path = TheSample().path();
  for (auto _ : state) {
    std::vector<std::string> arguments = {"python3", "-c", kPythonReader, path};
    std::vector<char*> argv;
    // The pointers lead into the strings of `arguments`, which must not grow or change until the
    // process is spawned.
    for (std::string& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int spawned = ::posix_spawnp(&pid, "python3", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    // posix_spawnp returns an error number instead of setting errno. The order of the tests
    // matters: there is a child to wait for only after a successful spawn, and an exit status only
    // after a normal exit.
    if (spawned != 0 || ::waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
      state.SkipWithError("python3 failed");
    }
  }
}

}  // namespace

BENCHMARK(ReadDelimited)->Name("ReadDelimited1M/vexo")->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(ReadDelimitedReference)
    ->Name("ReadDelimited1M/reference")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->UseRealTime();

BENCHMARK_MAIN();
