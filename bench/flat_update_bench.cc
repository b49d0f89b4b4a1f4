// The panel's update commands over a flat work paper of rows of five fields,
// each row a stone, tagged into one document: taking the document's fields
// into the panel, and replacing every element from the panel (Ctrl held), at
// 2,000 and 20,000 rows (or "--rows=N").
#include <benchmark/benchmark.h>

#include "bench_sizes.h"
#include "tagged_session.h"

namespace {

using vexo::bench::TaggedSession;

constexpr vexo::host::ActionID kPanelToDocument{0xE430B};

void FlatDocumentToPanel(benchmark::State& state, int rows) {
  TaggedSession session(rows);
  vexo::CPanelController* controller = vexo::FindPanelController();
  if (controller == nullptr) {
    state.SkipWithError("no panel");
    return;
  }
  for (auto _ : state) controller->UpdateDocumentToPanel();
}

void FlatPanelToDocument(benchmark::State& state, int rows) {
  TaggedSession session(rows);
  session.root.GetPrompts().SetCtrlDown(true);
  for (auto _ : state) {
    if (!session.root.RunAction(kPanelToDocument)) state.SkipWithError("the update was refused");
  }
}

}  // namespace

int main(int argc, char** argv) {
  return vexo::bench::RunSizedCases(
      argc, argv, {{"FlatDocumentToPanel", FlatDocumentToPanel, 30}, {"FlatPanelToDocument", FlatPanelToDocument, 1}});
}
