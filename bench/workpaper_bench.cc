// Stones inserted into one template by each copy type, at two sizes; a tree
// of stones kept as wrappers, saved and loaded, beside xmllint reading and
// writing the same XML.
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/wait.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "repository/work_paper_result_copies.h"
#include "workpaper/addons/add_on_manager.h"
#include "workpaper/wrappers/all_work_papers.h"
#include "workpaper/wrappers/format_worker_wrapper.h"

// Times three kinds of work on work papers: inserting stones into a template, taking a whole tree
// through text and back, and setting a status on every element. The insertion cases are registered
// by a loop that main calls, the others by macros before main starts. Each case builds its own
// registry and data, so no state passes between them. The tree reference runs xmllint as a child
// process on the same XML that the wrapper case starts from.
extern char** environ;

namespace {

// The sizes are a factor of ten apart, so a cost linear in the number of stones shows as about ten
// times the time.
constexpr int kSmall = 10000;
constexpr int kLarge = 100000;

// The template holds one token; each stone brings it again for the types
// that replace it, so that every stone finds its place.
void InsertStones(benchmark::State& state, int32_t copy_type, int count) {
  // Registry, template and stone are made anew in each iteration, because the insertions change
  // the paper; this setup is part of the measured time.
  for (auto _ : state) {
    vexo::CAddOnManager registry;
    registry.LoadAddOns();
    vexo::CFormatWorker* paper = registry.CreateFormatWorker(3, 2);
    paper->SetData("<head>#S#<foot>");
    vexo::CFormatWorker* stone = registry.CreateFormatWorker(3, 1);
    // With types 0 and 1 the template reads "<head><row>value</row>#S#<foot>" after one stone, so
    // the next one finds the token again. The other types get a stone without it.
    const bool keeps_token = copy_type == 0 || copy_type == 1;
    stone->SetData(keeps_token ? "<row>value</row>#S#" : "<row>value</row>");
    stone->SetCopyType(copy_type);
    stone->SetTokenToReplace("#S#");
    bool not_found = false;
    int32_t inserted = 0;
    int32_t total = 0;
    for (int i = 0; i < count; ++i) paper->InsertWorkPaper(stone, not_found, inserted, total);
    benchmark::DoNotOptimize(paper->GetData().size());
  }
  // Counts stones rather than iterations, which makes the rates of the two sizes directly
  // comparable.
  state.SetItemsProcessed(state.iterations() * count);
}

void RegisterInsertions() {
  // Seven copy types at two sizes give 14 cases, from InsertCopyType0/small to
  // InsertCopyType6/large.
  for (int32_t type = 0; type <= 6; ++type) {
    const std::string name = "InsertCopyType" + std::to_string(type);
    benchmark::RegisterBenchmark((name + "/small").c_str(), InsertStones, type, kSmall)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(1);
    benchmark::RegisterBenchmark((name + "/large").c_str(), InsertStones, type, kLarge)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(1);
  }
}

constexpr int kTreeStones = 20000;

// A work paper of kTreeStones stones with a text field each.
std::string TreeText(vexo::CAddOnManager& registry) {
  vexo::CFormatWorker* paper = registry.CreateFormatWorker(3, 2);
  paper->SetData("template");
  paper->SetTagProperty("root");
  // A single stone is rewritten and added in every round, so the tree relies on AddChildWorker
  // keeping the state of that moment; if it kept the pointer, all children would read "stone
  // 19999".
  vexo::CFormatWorker* stone = registry.CreateFormatWorker(3, 1);
  for (int i = 0; i < kTreeStones; ++i) {
    stone->SetData("stone " + std::to_string(i));
    stone->SetTagProperty("s" + std::to_string(i));
    paper->AddChildWorker(stone);
  }
  std::string text;
  paper->SaveToString(text);
  registry.ReleaseFormatWorker(stone);
  registry.ReleaseFormatWorker(paper);
  return text;
}

void TreeOurs(benchmark::State& state) {
  // Declared before papers, which is given its address, so that it is destroyed after it.
  vexo::CAddOnManager registry;
  registry.LoadAddOns();
  vexo::CAllWorkPapers papers;
  papers.SetAddOnManager(&registry);
  const std::string text = TreeText(registry);
  for (auto _ : state) {
    std::unique_ptr<vexo::CFormatWorkerWrapper_Template> root(registry.CreateTemplateWrapper(&papers, text));
    std::string saved;
    root->SaveToText(saved);
    // A second, empty wrapper takes the saved text, so one iteration covers building from text,
    // saving and loading.
    vexo::CFormatWorkerWrapper_Template loaded(&papers, nullptr);
    loaded.LoadFromText(saved);
    benchmark::DoNotOptimize(loaded.GetStoneCount());
  }
}

void TreeReference(benchmark::State& state) {
  vexo::CAddOnManager registry;
  registry.LoadAddOns();
  const std::string path = (std::filesystem::temp_directory_path() / "vexo_workpaper_bench.xml").string();
  // The temporary stream closes at the end of this statement, so the file is complete before
  // xmllint opens it.
  std::ofstream(path, std::ios::binary) << TreeText(registry);
  const std::string out = path + ".out";
  for (auto _ : state) {
    std::vector<std::string> arguments = {"xmllint", "--output", out, path};
    std::vector<char*> argv;
    // The pointers lead into the strings of arguments, which must stay unchanged until the spawn;
    // the null pointer added after them ends the list.
    for (std::string& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) state.SkipWithError("no xmllint");
    int status = 0;
    // Waiting keeps the child's whole run inside the measured time, process start included, and
    // leaves no zombie behind.
    waitpid(pid, &status, 0);
  }
}

BENCHMARK(TreeOurs)->Name("WrapperTree/vexo")->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(TreeReference)->Name("WrapperTree/reference")->Unit(benchmark::kMillisecond)->Iterations(3);

// A collection whose one document has `stones` stones with two text fields
// each; every stone and field carries an element ID. The status of every
// ID is set once, then the statuses are aggregated.
void SetAllStatuses(benchmark::State& state) {
  const int stones = static_cast<int>(state.range(0));
  vexo::CAddOnManager registry;
  registry.LoadAddOns();
  vexo::CAllWorkPapers papers;
  papers.SetAddOnManager(&registry);
  std::vector<std::string> ids;
  {
    vexo::CFormatWorker* paper = registry.CreateFormatWorker(3, 2);
    paper->SetData("template");
    paper->SetTagProperty("root");
    vexo::CFormatWorker* stone = registry.CreateFormatWorker(3, 1);
    for (int i = 0; i < stones; ++i) {
      // A new stone for each row, because AddText adds to the one it is called on and a reused
      // stone would gather the fields of earlier rows.
      vexo::CFormatWorker* row = registry.CreateFormatWorker(3, 1);
      row->SetData("stone");
      row->SetTagProperty("s" + std::to_string(i));
      ids.push_back("s" + std::to_string(i));
      for (int f = 0; f < 2; ++f) {
        vexo::CWorkPaperTextCopy text;
        text.Name = "T";
        text.TagPropertyResult = "s" + std::to_string(i) + "/f" + std::to_string(f);
        ids.push_back(text.TagPropertyResult);
        row->AddText(&text);
      }
      paper->AddChildWorker(row);
      registry.ReleaseFormatWorker(row);
    }
    std::string text;
    paper->SaveToString(text);
    registry.ReleaseFormatWorker(stone);
    registry.ReleaseFormatWorker(paper);
    papers.AddDocument(text);
  }
  for (auto _ : state) {
    state.PauseTiming();
    // Activation stays off the clock; what is timed is the setting of all statuses, one
    // UpdateStatus and one read.
    papers.ActivateFirstDocument(false);
    state.ResumeTiming();
    // Three IDs per stone against twelve statuses repeat every four stones: s0, s0/f0 and s0/f1
    // get 0, 1 and 2, s1 gets 3, and s4 is back at 0.
    for (size_t i = 0; i < ids.size(); ++i) papers.SetStatusByElementID(ids[i], static_cast<int32_t>(i % 12));
    papers.UpdateStatus();
    int32_t status = 0;
    // "root" is the tag of the paper itself and is not among ids, so its status is read only after
    // UpdateStatus has aggregated the others.
    papers.GetStatusByElementID("root", status);
    benchmark::DoNotOptimize(status);
  }
  state.counters["ids"] = static_cast<double>(ids.size());
}

// Twice the stones, hence 30000 and 60000 IDs; a linear cost doubles between them.
BENCHMARK(SetAllStatuses)
    ->Name("ElementStatus/all")
    ->Arg(10000)
    ->Arg(20000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
  // Has to come before RunSpecifiedBenchmarks, which runs only what is registered by then.
  RegisterInsertions();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
