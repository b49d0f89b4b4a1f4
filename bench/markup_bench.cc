// Reading markup into a converter that does nothing, beside xmlwf on XML of
// the same size; and two RTF documents at two sizes: paragraphs under
// unclosed font tags, and a table grown row by row.
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "convert/recording_converter.h"
#include "convert/rtf/rtf_convert_worker.h"
#include "convert/tag/tag_convert_worker.h"

// POSIX leaves the declaration of environ to the program. RunProgram passes it on, so the child
// gets this process's environment.
extern char** environ;

namespace {

// Markup of about `bytes`, a fifth of it tags.
std::string Markup(size_t bytes) {
  std::string text;
  // The loop stops only once the size has passed `bytes`, so the last round overshoots. The
  // longest tag has 26 characters, and its round adds 26 + 104 + 1 = 131 bytes, which the spare
  // 256 hold without another allocation.
  text.reserve(bytes + 256);
  static const char* const kTags[] = {"<bold>", "</bold>", "<font size=11 color=\"red\">", "</font>",
                                      "<p>",    "<tab>",   "<par align=\"left\">"};
  size_t i = 0;
  while (text.size() < bytes) {
    const char* tag = kTags[i++ % 7];
    const size_t tag_length = std::char_traits<char>::length(tag);
    text += tag;
    // Four letters for each character of the tag keep the tags near a fifth: "<bold>" is 6 bytes,
    // followed by 24 letters and a blank, so 6 of 31.
    text.append(tag_length * 4, 'x');
    text += ' ';
  }
  return text;
}

std::string XmlOfSize(size_t bytes) {
  std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<doc>";
  text.reserve(bytes + 256);
  // Whole lines are added, so each element is closed and the text stays well-formed at any size;
  // it ends up slightly longer than `bytes`.
  while (text.size() < bytes)
    text += "<b>xxxxxxxxxxxxxxxxxxxxxxx</b><p a=\"red\">xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx</p>\n";
  text += "</doc>\n";
  return text;
}

int RunProgram(std::vector<std::string> arguments) {
  // The pointers lead into the strings of `arguments`, which is taken by value and so lives until
  // the child has been waited for.
  std::vector<char*> argv;
  for (std::string& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  // The program is looked up on PATH. A failed start gives 127, as a shell does for an unknown
  // command, and a child ended by a signal gives 128 below, so both differ from success.
  if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return 127;
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128;
}

void ReadMarkup(benchmark::State& state, size_t bytes) {
  const std::string markup = Markup(bytes);
  for (auto _ : state) {
    vexo::test::RecordingConverter out;
    out.record = false;
    // Reader and converter are new in each pass, so no state carries over; making them is part of
    // the measured time.
    vexo::CTagConvertWorker reader(nullptr);
    reader.Connect(&out);
    benchmark::DoNotOptimize(reader.Convert(markup, "", 6));
    reader.Disconnect();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * markup.size()));
}

void ReadXml(benchmark::State& state) {
  const std::string path = (std::filesystem::temp_directory_path() / "vexo_markup_bench.xml").string();
  // The temporary stream is destroyed at the end of this statement, which flushes and closes the
  // file before xmlwf opens it.
  std::ofstream(path, std::ios::binary) << XmlOfSize(50u * 1000u * 1000u);
  for (auto _ : state) {
    if (RunProgram({"xmlwf", path}) != 0) state.SkipWithError("xmlwf failed");
  }
  std::filesystem::remove(path);
}

std::string RtfOf(const std::string& markup) {
  vexo::CTagConvertWorker reader(nullptr);
  vexo::CRtfConvertWorker writer(nullptr);
  reader.Connect(&writer);
  reader.Convert(markup, "", 6);
  std::string rtf = writer.GetOutputText(2);
  reader.Disconnect();
  return rtf;
}

void Report(benchmark::State& state, size_t output) {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  // Linux gives ru_maxrss in kilobytes, hence the 1024. It is the peak of the whole process so far
  // and never falls, so cases run earlier count too. A peak of 200,000 kB for 10,000,000 bytes of
  // output gives 20.48.
  state.counters["peak_rss_per_output_byte"] =
      static_cast<double>(usage.ru_maxrss) * 1024.0 / static_cast<double>(output);
}

void Paragraphs(benchmark::State& state, int count) {
  std::string markup;
  for (int i = 0; i < count; ++i)
    markup += "<font size=" + std::to_string(8 + i % 5) + ">Paragraph text " + std::to_string(i) + "<p>";
  size_t output = 0;
  for (auto _ : state) output = RtfOf(markup).size();
  Report(state, output);
}

void TableRows(benchmark::State& state, int rows) {
  std::string markup = "<table create=\"1,6\">";
  for (int r = 1; r <= rows; ++r) {
    // The create tag already makes row 1, so three rows need two addrow tags.
    if (r > 1) markup += "<table addrow>";
    for (int c = 1; c <= 6; ++c) markup += "<table rowcol=\"" + std::to_string(r) + "," + std::to_string(c) + "\">v";
  }
  markup += "</table>";
  size_t output = 0;
  for (auto _ : state) output = RtfOf(markup).size();
  Report(state, output);
}

}  // namespace

int main(int argc, char** argv) {
  // The small and large cases differ tenfold in size: time that grows linearly rises about 10
  // times, quadratic time about 100 times.
  benchmark::RegisterBenchmark("Markup50MB/vexo", ReadMarkup, 50u * 1000u * 1000u)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("Markup50MB/reference", ReadXml)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("Markup/small", ReadMarkup, 5u * 1000u * 1000u)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("Markup/large", ReadMarkup, 50u * 1000u * 1000u)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("RtfParagraphs/small", Paragraphs, 10000)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("RtfParagraphs/large", Paragraphs, 100000)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("RtfTableRows/small", TableRows, 2000)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("RtfTableRows/large", TableRows, 20000)->Unit(benchmark::kMillisecond);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  return 0;
}
