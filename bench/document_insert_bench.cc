// A flat work paper of rows of five fields, each row a stone, inserted from
// the panel's work papers into a new layout document: 2,000 and 20,000 rows,
// to show that the cost is linear.
#include <benchmark/benchmark.h>

#include <sstream>
#include <string>
#include <vector>

#include "indesign/document/document_inserter.h"
#include "indesign/resources/plug_in_ids.h"
#include "indesign/resources/plug_in_resources.h"
#include "indesign/shell/work_paper_holder.h"
#include "indesign/ui/panel_controller.h"
#include "indesign/ui/shell_state.h"
#include "platform/host/host_root.h"
#include "platform/host/implementation_registry.h"
#include "repository/work_paper_result_copies.h"
#include "workpaper/addons/add_on_manager.h"
#include "workpaper/worker/format_worker.h"
#include "workpaper/wrappers/all_work_papers.h"

namespace {

using vexo::host::ImplementationTraits;

// Times the insertion of one generated work paper into a new document. FlatWorkPaper builds a
// paper with a stone per row and returns it as saved text; InsertFlatWorkPaper sets up a host root
// with the panel, loads that text into the workspace's work paper holder and lets a
// CDocumentInserter insert it once per iteration. The set-up has an order: the plug-in is added
// and Shell().root is set first, then the holder goes onto the workspace, the panel is shown, and
// the paper is loaded and activated. Shell().root is shared state that holds for one run.
constexpr int32_t kBeforeFirst = 2;  // each row goes before the token, which stays for the next

// The plug-in's resources with the panel's controller, so that the panel
// exists as it does while a user inserts.
class PanelOnlyPlugIn : public vexo::host::CHostPlugIn {
 public:
  void Register(vexo::host::IHostUnknown* root) override {
    vexo::host::InterfacePtr<vexo::host::CImplementationRegistry> registry(root, vexo::host::ids::kRegistryInterface);
    registry->RegisterImplementation(this, vexo::ids::kPanelControllerImpl,
                                     &ImplementationTraits<vexo::CPanelController>::Construct,
                                     &ImplementationTraits<vexo::CPanelController>::Destroy,
                                     &ImplementationTraits<vexo::CPanelController>::Size, nullptr, 0);
  }
  [[nodiscard]] const vexo::host::PlugInResources& GetResources() const override { return vexo::PlugInResources(); }
};

// The workers exist only to produce the text: they are made by the registry passed in, saved once,
// and given back to the same registry before the return.
std::string FlatWorkPaper(vexo::CAddOnManager& registry, int rows) {
  vexo::CFormatWorker* paper = registry.CreateFormatWorker(3, 2);
  paper->SetData("<textframe name=\"a\" left=10 top=10 width=180 height=270>#ROW#</textframe>");
  paper->SetTagProperty("Paper");
  std::vector<vexo::CFormatWorker*> stones;
  for (int row = 0; row < rows; ++row) {
    vexo::CFormatWorker* stone = registry.CreateFormatWorker(3, 1);
    std::string data;
    for (int field = 0; field < 5; ++field) {
      const std::string token = "#F" + std::to_string(field) + "#";
      // The stone's text ends up as "#F0#<tab>#F1#<tab>#F2#<tab>#F3#<tab>#F4#<tab><p>", with one
      // text copy named after each token.
      data += token + "<tab>";
      vexo::CWorkPaperTextCopy text;
      text.Name = token;
      // The row is part of the tag, so no two fields share one: field 2 of row 7 is "Field2/7"
      // with the content "value of Field2/7".
      text.TagPropertyResult = "Field" + std::to_string(field) + "/" + std::to_string(row);
      text.ContentTextResult = "value of " + text.TagPropertyResult;
      stone->AddText(&text);
    }
    stone->SetData(data + "<p>");
    stone->SetCopyType(kBeforeFirst);
    stone->SetTokenToReplace("#ROW#");
    stone->SetTagProperty("Row/" + std::to_string(row));
    paper->AddChildWorker(stone);
    stones.push_back(stone);
  }
  std::string text;
  paper->SaveToString(text);
  // The stones are children of the paper, so they are released only after SaveToString has written
  // them out with it.
  for (vexo::CFormatWorker* stone : stones) registry.ReleaseFormatWorker(stone);
  registry.ReleaseFormatWorker(paper);
  return text;
}

void InsertFlatWorkPaper(benchmark::State& state, int rows) {
  std::ostringstream out;
  // Declared before the root, so that it is destroyed after it.
  PanelOnlyPlugIn plug_in;
  vexo::host::CHostRoot root(out);
  root.AddPlugIn(&plug_in);
  vexo::Shell().root = &root;
  // The holder has to be on the workspace before FindAs asks for it a few lines on.
  root.GetWorkspace()->AddImplementation(vexo::ids::kWorkPaperHolderInterface, vexo::ids::kWorkPaperHolderImpl,
                                         &ImplementationTraits<vexo::CWorkPaperHolder>::Construct,
                                         &ImplementationTraits<vexo::CWorkPaperHolder>::Destroy,
                                         &ImplementationTraits<vexo::CWorkPaperHolder>::Size, nullptr);
  auto* holder = root.GetWorkspace()->FindAs<vexo::CWorkPaperHolder>(vexo::ids::kWorkPaperHolderInterface);
  root.ShowPanel(vexo::ids::kPanelWidget);
  holder->GetAllWorkPapers()->AddDocument(FlatWorkPaper(*holder->GetAddOnManager(), rows));
  holder->ActivateFirstDocument();
  size_t elements = 0;
  for (auto _ : state) {
    vexo::CDocumentInserter(false, 0).InsertWorkPaperItem("Paper", false);
    vexo::host::CHostDocument* document = root.GetDocuments().Front();
    // The count of the last pass is kept for the check after the loop. For 2,000 rows it has to be
    // 2,000 * 6 + 2 = 12,002: one element for the row and five for its fields, and two above them.
    elements = document->Elements().size();
    // Closing is left out of the time, but it has to happen in each pass: it keeps documents from
    // piling up, and Front() from finding one of an earlier pass.
    state.PauseTiming();
    root.GetDocuments().Close(document);
    state.ResumeTiming();
  }
  // Every row and every field became an element, under the story and the root.
  if (elements != static_cast<size_t>(rows) * 6 + 2) state.SkipWithError("not every item was tagged");
  // The root is a local variable, and the shell's pointer to it would dangle after the return.
  vexo::Shell().root = nullptr;
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::RegisterBenchmark("InsertFlatWorkPaper/small", InsertFlatWorkPaper, 2000)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("InsertFlatWorkPaper/large", InsertFlatWorkPaper, 20000)->Unit(benchmark::kMillisecond);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
