// Parsing a large document and reading every attribute, beside xmllint; and
// writing many elements and taking the path of many siblings at two sizes.
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "foundation/xml_document.h"

// Times the XML document class at reading and at building. The two parse runs share one file,
// which ParseFile writes on first use and main deletes at the end: one run loads it in this
// process, the other hands it to a child process through RunProgram. The writing and path runs
// make their input in memory at two sizes ten times apart, so a cost that grows faster than the
// element count shows as a falling item rate.
extern char** environ;

namespace {

constexpr int kParseElements = 500000;
constexpr size_t kParseBytes = 50u * 1000u * 1000u;
const char* const kRowAttributes[] = {"Id", "Name", "Kind", "Value", "Note"};

// A document of kParseElements rows of about 100 bytes each, 50 MB in all.
const std::string& ParseFile() {
  // Runs once, on the first call; both parse runs make that call before their timed loop, so
  // building the text is not measured.
  static const std::string path = [] {
    const std::string file = (std::filesystem::temp_directory_path() / "vexo_xml_bench.xml").string();
    std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\r\n<Table>\r\n";
    text.reserve(kParseBytes + 1024);
    const size_t per_row = kParseBytes / kParseElements;
    for (int i = 0; i < kParseElements; ++i) {
      std::string row = "<Row Id=\"" + std::to_string(i) + "\" Name=\"name &amp; " + std::to_string(i) + "\" Kind=\"" +
                        std::to_string(i % 7) + "\" Value=\"" + std::to_string(i * 3.25) + "\" Note=\"\xC3\xA4";
      // Pads the row to 99 bytes: for i = 0 it holds 66 so far, so 28 fill characters and the 5
      // closing bytes follow. The comparison comes before the subtraction because size_t would
      // wrap on a longer row.
      row.append(per_row > row.size() + 6 ? per_row - row.size() - 6 : 0, 'n');
      row += "\"/>\r\n";
      text += row;
    }
    text += "</Table>\r\n";
    std::ofstream(file, std::ios::binary) << text;
    return file;
  }();
  return path;
}

int RunProgram(std::vector<std::string> arguments) {
  std::vector<char*> argv;
  for (std::string& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  // Returns an error number rather than -1, so nonzero means there is no child to wait for.
  // Failure gives 127 and death by a signal 128, so callers need only compare with zero.
  if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return 127;
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128;
}

void ParseOurs(benchmark::State& state) {
  const std::string& path = ParseFile();
  const size_t file_size = std::filesystem::file_size(path);
  size_t held = 0;
  for (auto _ : state) {
    vexo::CXmlDocument doc;
    if (!doc.LoadFile(path)) state.SkipWithError("not well-formed");
    doc.FindElement("Table");
    size_t total = 0;
    // The next search goes on from the row just left, so each EnterElement needs its LeaveElement
    // before the loop comes round.
    while (doc.FindChildElement("Row")) {
      doc.EnterElement();
      for (const char* name : kRowAttributes) total += doc.GetAttribute(name).size();
      doc.LeaveElement();
    }
    benchmark::DoNotOptimize(total);
    held = doc.text().capacity() + static_cast<size_t>(doc.element_count()) * sizeof(vexo::XmlElement);
  }
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  state.counters["held_per_file_byte"] = static_cast<double>(held) / static_cast<double>(file_size);
  // ru_maxrss is in kilobytes on Linux, hence the 1024. It is the peak of the whole process so
  // far, not of this loop alone.
  state.counters["peak_rss_per_file_byte"] =
      static_cast<double>(usage.ru_maxrss) * 1024.0 / static_cast<double>(file_size);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * file_size));
}

void ParseReference(benchmark::State& state) {
  const std::string& path = ParseFile();
  for (auto _ : state) {
    // The time includes starting the process; the child's work shows in the real time, while the
    // CPU time leaves it out.
    if (RunProgram({"xmllint", "--noout", path}) != 0) state.SkipWithError("xmllint failed");
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * std::filesystem::file_size(path)));
}

// A work paper or log: every element gets 13 attributes as writers give them.
void Write(benchmark::State& state, int elements) {
  for (auto _ : state) {
    vexo::CXmlDocument doc;
    doc.SetDocument("<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\r\n<Log></Log>\r\n");
    doc.FindElement("Log");
    for (int i = 0; i < elements; ++i) {
      doc.AddChildElement("Entry", nullptr);
      doc.EnterElement();
      doc.SetAttribute("Type", i % 4);
      doc.SetAttribute("Source", i);
      doc.SetAttribute("Module", "Main");
      doc.SetAttribute("Entity", "Articles");
      doc.SetAttribute("WorkPaper", "Catalogue");
      doc.SetAttribute("Keyword", "Hit");
      doc.SetAttribute("Text", "Datensatz gelesen");
      // Holds a two-byte UTF-8 letter, an ampersand and quotes; the last two cannot stand raw in a
      // double-quoted attribute.
      doc.SetAttribute("Description", "M\xC3\xA4rz & \"Sommer\"");
      doc.SetAttribute("Row", i * 7);
      doc.SetAttribute("Time", "12:00:00");
      doc.SetAttribute("Date", "01.03.2024");
      doc.SetAttribute("Level", 3);
      doc.SetAttribute("Id", i);
      doc.LeaveElement();
    }
    benchmark::DoNotOptimize(doc.text().size());
  }
  state.SetItemsProcessed(state.iterations() * elements);
}

void ElementPaths(benchmark::State& state, int siblings) {
  std::string text = "<r>\r\n";
  // Every tenth sibling has another name, so the position among siblings of one name differs from
  // the position among all: for i = 10 the element is the eleventh child but the tenth item.
  for (int i = 0; i < siblings; ++i) text += i % 10 == 9 ? "<other/>\r\n" : "<item/>\r\n";
  text += "</r>\r\n";
  vexo::CXmlDocument doc;
  for (auto _ : state) {
    state.PauseTiming();
    doc.SetDocument(text);  // a fresh index, so that no path is remembered
    state.ResumeTiming();
    size_t total = 0;
    for (int32_t index = 2; index < doc.element_count(); ++index) total += doc.GetElementPath(index).size();
    benchmark::DoNotOptimize(total);
  }
  state.SetItemsProcessed(state.iterations() * siblings);
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::RegisterBenchmark("Parse50MB/vexo", ParseOurs)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("Parse50MB/reference", ParseReference)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("Write13Attributes/small", Write, 20000)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("Write13Attributes/large", Write, 200000)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("ElementPathOfSiblings/small", ElementPaths, 10000)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("ElementPathOfSiblings/large", ElementPaths, 100000)->Unit(benchmark::kMillisecond);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  // Removed only after the last run, since both parse runs read the same file.
  std::remove(ParseFile().c_str());
  return 0;
}
