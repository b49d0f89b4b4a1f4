// Finding and renaming one project constant in 10,000 and in 100,000 stored
// expressions: every listener is asked, every hit is selected and applied,
// and the name is renamed back so that each round starts alike.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "model/ifs/ifs_main_property.h"
#include "model/ifs/ifs_node.h"
#include "model/ifs/ifs_node_items.h"
#include "model/module_object.h"

namespace {

using vexo::CAssignment;
using vexo::CExpression;
using vexo::CIFSMainProperty;
using vexo::CIFSModule;
using vexo::ModuleType;
using vexo::ReferenceHits;

void SetExpression(CExpression& expression, const std::string& text) {
  expression.SetText(text);
  expression.SetValues(text);
}

// Assignments of three expressions each; one in three expressions names the
// constant, the others hold decoys (longer words, other case).
struct Project {
  explicit Project(int expressions) {
    main.SetName("Orders");
    for (int i = 0; i < expressions / 3; ++i) {
      auto assignment = std::make_unique<CAssignment>(&module);
      assignment->SetName("A" + std::to_string(i));
      SetExpression(assignment->Assignment, "Price * Rate + " + std::to_string(i));
      SetExpression(assignment->AssignField, "Rates + RATE");
      SetExpression(assignment->AssignValue, "Total" + std::to_string(i));
      owners[assignment->CRenameListener2::GetListenerIdentity()] = assignment.get();
      assignments.push_back(std::move(assignment));
    }
  }
  void Rename(const char* from, const char* to) {
    ReferenceHits hits;
    for (auto& assignment : assignments) assignment->FindProjectConstantRename(from, to, hits);
    for (auto& hit : hits) std::fill(hit->Selected.begin(), hit->Selected.end(), true);
    // The driver hands every hit to its owner.
    for (auto& hit : hits) owners.at(hit->Owner)->ApplyProjectConstantRename(from, to, *hit);
  }

  CIFSModule module{"Orders", ModuleType::kIFS};
  CIFSMainProperty main{&module};
  std::vector<std::unique_ptr<CAssignment>> assignments;
  std::unordered_map<vexo::ListenerIdentity, CAssignment*> owners;
};

void RenameConstant(benchmark::State& state) {
  Project project(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    project.Rename("Rate", "Tax");
    project.Rename("Tax", "Rate");
  }
  if (project.assignments.front()->Assignment.GetText() != "Price * Rate + 0") state.SkipWithError("rename lost");
}

}  // namespace

BENCHMARK(RenameConstant)->Name("RenameConstant/small")->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(RenameConstant)->Name("RenameConstant/large")->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
