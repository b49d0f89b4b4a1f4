// Loading a project of 2,000 ER tables of 30 fields and 1,000 stones, lazily
// and eagerly, from a folder and from an archive, and finding every table;
// beside `xmllint --noout` over the same XML files. Both sizes run for the
// linearity check.
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/wait.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "foundation/regional_settings.h"
#include "repository/project.h"
#include "repository/zip_helper.h"

// Builds a project on disk and times loading it and looking up its tables, next to a child process
// that parses the same XML. MakeProject writes the files and the archive and returns their paths
// in a Fixture; Large and Small each keep one such Fixture from first use to process exit.
// LoadAndFind and Xmllint take a Fixture and do the timed work, and main registers four benchmarks
// for every entry of kCases. The fixture is an argument of these calls, so it is complete before
// their timed loops begin.
extern char** environ;

namespace {

// Both MakeProject and LoadAndFind derive table numbers from this value. Models are always written
// full, so table counts should be multiples of it: 250 tables would give 3 models with 300 tables.
constexpr int kTablesPerModel = 100;
constexpr int kFieldsPerTable = 30;

// Paths of one generated project. xml_files lists the model files, the stone files and the project
// file, but not the .vexotag files, so it is what xmllint can be given.
struct Fixture {
  std::string folder;
  std::string project_path;
  std::string archive_path;
  std::vector<std::string> xml_files;
};

// Creates the parent folders first, so callers can write in any order. Binary mode keeps the \r\n
// line ends as given, and the temporary stream is closed by the end of the statement.
void WriteFile(const std::filesystem::path& path, const std::string& text) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

std::string Declaration() { return "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\r\n"; }

// A project of `tables` tables in models of 100 and `stones` stones.
Fixture MakeProject(int tables, int stones) {
  Fixture fixture;
  // Both sizes are part of the folder name, so the small and the large project can exist side by
  // side.
  const auto root = std::filesystem::temp_directory_path() /
                    ("vexo_project_bench_" + std::to_string(tables) + "_" + std::to_string(stones));
  // Leftovers from an earlier run would otherwise stay in the folder and be picked up when it is
  // zipped.
  std::filesystem::remove_all(root);
  const auto folder = root / "Shop";
  fixture.folder = folder.string();
  std::string project = Declaration() + "<Vexo-Layout-Project ProjectName=\"Shop\">\r\n<ER-Files>\r\n";
  for (int model = 0; model * kTablesPerModel < tables; ++model) {
    const std::string name = "Model" + std::to_string(model);
    std::string text = Declaration() + "<Vexo-Layout-ER>\r\n<ER-Model>\r\n<Properties>\r\n<MainProperty Name=\"" +
                       name + "\">\r\n<NodeUI/>\r\n</MainProperty>\r\n</Properties>\r\n<Nodes>\r\n";
    for (int t = 0; t < kTablesPerModel; ++t) {
      // Table numbers run on across models, so every name is unique in the project: table 7 of
      // model 3 is T307.
      text += "<Node ObjectType=\"0\" Name=\"T" + std::to_string(model * kTablesPerModel + t) + "\">\r\n<Fields>\r\n";
      for (int f = 0; f < kFieldsPerTable; ++f) {
        text += "<Field Name=\"F" + std::to_string(f) +
                "\" Comment=\"\" Type=\"200\" DefinedSize=\"255\" Attributes=\"0\"/>\r\n";
      }
      text += "</Fields>\r\n<NodeUI Left=\"10\" Top=\"20\" Width=\"100\" Height=\"80\"/>\r\n</Node>\r\n";
    }
    text += "</Nodes>\r\n</ER-Model>\r\n</Vexo-Layout-ER>\r\n";
    WriteFile(folder / "ERMOD" / (name + ".er"), text);
    fixture.xml_files.push_back((folder / "ERMOD" / (name + ".er")).string());
    project += "<ER-File FileName=\"" + name + ".er\"/>\r\n";
  }
  project += "</ER-Files>\r\n<Stone-Files>\r\n";
  for (int s = 0; s < stones; ++s) {
    const std::string name = "S" + std::to_string(s);
    const std::string text = Declaration() + "<Vexo-Layout-Stone>\r\n<Stone>\r\n<Properties>\r\n<MainProperty Name=\"" +
                             name +
                             "\" DataFormat=\"3\">\r\n<Texts>\r\n<Text Name=\"Price\"><Content_Assignment "
                             "Expression=\"A.Preis\"/></Text>\r\n"
                             "</Texts>\r\n</MainProperty>\r\n</Properties>\r\n</Stone>\r\n</Vexo-Layout-Stone>\r\n";
    WriteFile(folder / "STONES" / (name + ".stone"), text);
    // The tag file shares the stone's base name, and its {Price} matches the Text entry written
    // above.
    WriteFile(folder / "STONES" / (name + ".vexotag"), "<b>{Price}</b>");
    fixture.xml_files.push_back((folder / "STONES" / (name + ".stone")).string());
    project += "<Stone-File FileName=\"" + name + ".stone\"/>\r\n";
  }
  project += "</Stone-Files>\r\n</Vexo-Layout-Project>\r\n";
  fixture.project_path = (folder / "Shop.vexoproj").string();
  WriteFile(fixture.project_path, project);
  fixture.xml_files.push_back(fixture.project_path);
  // The archive lies beside the Shop folder, not inside it, so that zipping the folder cannot take
  // in the archive itself. This step comes last because all files must be written by then.
  fixture.archive_path = (root / "Shop.vexozip").string();
  vexo::CZipHelper zip;
  zip.SetArchivePath(fixture.archive_path.c_str());
  zip.ZipFolder(fixture.folder, "*.*", true, vexo::ZipPathMode::kRelative);
  return fixture;
}

const Fixture& Large() {
  static const Fixture fixture = MakeProject(2000, 1000);
  return fixture;
}

const Fixture& Small() {
  static const Fixture fixture = MakeProject(200, 100);
  return fixture;
}

// Runs a program found through PATH and waits for it. Returns its exit code, 127 if it could not
// be started, or 128 if it did not exit normally, for example when killed by a signal.
int RunProgram(std::vector<std::string> arguments) {
  std::vector<char*> argv;
  // The pointers refer to the strings of the by-value parameter, which therefore must not change
  // until the spawn is done. The list ends with a null pointer, as argv requires.
  for (std::string& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return 127;
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128;
}

// Loads the project and finds every table by name.
void LoadAndFind(benchmark::State& state, const Fixture& fixture, bool archive, bool eager) {
  vexo::CreateRegionalSettings();
  for (auto _ : state) {
    // A new project for each round, so nothing loaded earlier is reused; its destruction is timed
    // as well.
    vexo::CProject project;
    if (!project.Load(archive ? fixture.archive_path : fixture.project_path, eager)) {
      state.SkipWithError("project did not load");
      break;
    }
    size_t found = 0;
    for (const auto& model : project.er_model_files) {
      // The digits after "Model" give the first table number: "Model12" yields 1200, and the loop
      // then looks for T1200 to T1299. A name without digits there would make std::stoi throw.
      const int first = std::stoi(model->GetName().substr(5)) * kTablesPerModel;
      for (int t = 0; t < kTablesPerModel; ++t) found += model->FindNode("T" + std::to_string(first + t)) != nullptr;
    }
    if (found != static_cast<size_t>(project.er_model_files.size()) * kTablesPerModel) state.SkipWithError("missing");
    benchmark::DoNotOptimize(found);
  }
}

// One process gets all files at once, 1,021 of them for the large project (20 models, 1,000 stones
// and the project file), so its start is paid once per round.
void Xmllint(benchmark::State& state, const Fixture& fixture) {
  std::vector<std::string> arguments = {"xmllint", "--noout"};
  arguments.insert(arguments.end(), fixture.xml_files.begin(), fixture.xml_files.end());
  for (auto _ : state) {
    if (RunProgram(arguments) != 0) state.SkipWithError("xmllint failed");
  }
}

struct Case {
  const char* name;
  bool archive;
  bool eager;
};

constexpr Case kCases[] = {
    {"LoadLazyFolder", false, false},
    {"LoadEagerFolder", false, true},
    {"LoadLazyArchive", true, false},
    {"LoadEagerArchive", true, true},
};

}  // namespace

int main(int argc, char** argv) {
  for (const Case& c : kCases) {
    const std::string name = c.name;
    // The lambda holds a copy of c because it runs only after this loop has ended.
    benchmark::RegisterBenchmark((name + "/vexo").c_str(), [c](benchmark::State& state) {
      LoadAndFind(state, Large(), c.archive, c.eager);
    })->Unit(benchmark::kMillisecond);
    // The reference does not depend on the case; it is registered under each name so that every
    // result has its partner.
    benchmark::RegisterBenchmark((name + "/reference").c_str(), [](benchmark::State& state) {
      Xmllint(state, Large());
    })->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark((name + "/small").c_str(), [c](benchmark::State& state) {
      LoadAndFind(state, Small(), c.archive, c.eager);
    })->Unit(benchmark::kMillisecond);
    // Same work as the first benchmark, named to pair with "small", which has a tenth of the
    // tables and of the stones.
    benchmark::RegisterBenchmark((name + "/large").c_str(), [c](benchmark::State& state) {
      LoadAndFind(state, Large(), c.archive, c.eager);
    })->Unit(benchmark::kMillisecond);
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
