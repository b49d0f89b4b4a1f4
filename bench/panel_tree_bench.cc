// The panel's tree of a tagged flat work paper of 2,000 and 20,000 rows of
// five fields: listing it (a new tree generation with every row expanded,
// the rows of the view's window printed as the host lays them out), and
// refreshing it after an insertion (the document's elements read again, the
// changed rows redrawn, the statuses cleared).
#include <benchmark/benchmark.h>

#include <string>

#include "bench_sizes.h"
#include "indesign/document/document_inserter.h"
#include "platform/host/tree_view.h"
#include "support/flat_work_paper.h"
#include "tagged_session.h"
#include "workpaper/wrappers/format_worker_wrapper.h"

namespace {

using vexo::bench::TaggedSession;

constexpr vexo::host::WidgetID kTree{0xE431A};

vexo::host::CTreeViewMgr* TreeManager(TaggedSession& session) {
  vexo::host::CWidget* panel = session.root.FindPanel(vexo::ids::kPanelWidget);
  vexo::host::CWidget* tree = panel == nullptr ? nullptr : panel->FindWidget(kTree);
  return tree == nullptr ? nullptr : tree->FindAs<vexo::host::CTreeViewMgr>(vexo::host::InterfaceID{0x66B});
}

void ListTree(benchmark::State& state, int rows) {
  TaggedSession session(rows);
  vexo::CPanelController* controller = vexo::FindPanelController();
  vexo::host::CTreeViewMgr* manager = TreeManager(session);
  vexo::CFormatWorkerWrapper* top = session.holder->GetAllWorkPapers()->GetActiveTemplate();
  if (controller == nullptr || manager == nullptr || top == nullptr) {
    state.SkipWithError("the panel shows no work paper");
    return;
  }
  top->VisitTree([](vexo::CFormatWorkerWrapper& wrapper) { wrapper.GUITreeStatus = 2; });
  size_t printed = 0;
  for (auto _ : state) {
    controller->RebuildTree();
    for (const vexo::host::CTreeViewMgr::Row& row : manager->GetRows()) printed += RowText(row).size();
  }
  benchmark::DoNotOptimize(printed);
  // The template, a row per stone and one per field.
  if (manager->GetTotalRowCount() < rows * 6) state.SkipWithError("not every row is expanded");
}

// The flat arrangement: a template with a "FlatHeader" stone and a "Fields"
// stone for each row of five fields, inserted with its columns into a
// document, so that every field's status is known; a new tree generation
// laid out with the header expanded and the window's rows printed.
void ListFlatHeaderTree(benchmark::State& state, int rows) {
  std::ostringstream out;
  vexo::host::CHostRoot root(out);
  vexo::XmlLocalCodePage = 65001;
  root.AddPlugIn(GetPlugIn());
  root.OpenWorkspace("");
  root.ShowPanel(vexo::ids::kPanelWidget);
  auto* holder = root.GetWorkspace()->FindAs<vexo::CWorkPaperHolder>(vexo::ids::kWorkPaperHolderInterface);
  holder->GetAllWorkPapers()->AddDocument(vexo::test::FlatWorkPaper(*holder->GetAddOnManager(), rows));
  holder->ActivateFirstDocument();
  vexo::CPanelController* controller = vexo::FindPanelController();
  vexo::CFormatWorkerWrapper* top = holder->GetAllWorkPapers()->GetActiveTemplate();
  vexo::host::CHostDocument* document = root.GetDocuments().New();
  document->BeginSequence("setup");
  const vexo::host::UID story = document->CreateStory();
  document->CreateFrame({36, 36, 559, 805}, story);
  document->EndSequence();
  document->Select({vexo::host::CSelection::Kind::kText, story, 0, 0, vexo::host::kInvalidUID});
  auto* panel = root.FindPanel(vexo::ids::kPanelWidget);
  auto* tree = panel == nullptr ? nullptr : panel->FindWidget(kTree);
  auto* manager = tree == nullptr ? nullptr : tree->FindAs<vexo::host::CTreeViewMgr>(vexo::host::InterfaceID{0x66B});
  if (controller == nullptr || top == nullptr || manager == nullptr ||
      !vexo::CDocumentInserter(true, 1).InsertTemplate(top, true) ||
      document->Elements().size() < static_cast<size_t>(rows) * 5) {
    state.SkipWithError("the flat work paper could not be inserted");
    return;
  }
  top->GUITreeStatus = 2;
  size_t printed = 0;
  for (auto _ : state) {
    controller->RebuildTree();
    for (const vexo::host::CTreeViewMgr::Row& row : manager->GetRows()) printed += RowText(row).size();
  }
  benchmark::DoNotOptimize(printed);
  if (manager->GetTotalRowCount() != rows + 1) state.SkipWithError("not every row is listed");
}

void RefreshAfterInsert(benchmark::State& state, int rows) {
  TaggedSession session(rows);
  vexo::CPanelController* controller = vexo::FindPanelController();
  if (controller == nullptr || TreeManager(session) == nullptr) {
    state.SkipWithError("the panel shows no work paper");
    return;
  }
  for (auto _ : state) {
    controller->SyncDocumentElements();
    controller->RefreshChangedTreeNodes();
    controller->ResetTreeStatus();
  }
}

}  // namespace

int main(int argc, char** argv) {
  return vexo::bench::RunSizedCases(argc, argv,
                                    {{"ListFlatTree", ListTree, 10},
                                     {"ListFlatHeaderTree", ListFlatHeaderTree, 10},
                                     {"RefreshAfterInsert", RefreshAfterInsert, 10}});
}
