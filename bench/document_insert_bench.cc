// A work paper of rows of five fields, each row a stone, inserted from the
// panel's work papers into a new layout document: 2,000 and 20,000 rows, to
// show that the cost is linear. The rows stand as paragraphs, or as the rows
// of one table, each added with "addrow".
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

constexpr int kFields = 5;

std::string WorkPaper(vexo::CAddOnManager& registry, int rows, bool table) {
  vexo::CFormatWorker* paper = registry.CreateFormatWorker(3, 2);
  paper->SetData(table ? "<textframe name=\"a\" left=10 top=10 width=180 height=270><table create=\"1,5\">#ROW#"
                         "</table></textframe>"
                       : "<textframe name=\"a\" left=10 top=10 width=180 height=270>#ROW#</textframe>");
  paper->SetTagProperty("Paper");
  std::vector<vexo::CFormatWorker*> stones;
  for (int row = 0; row < rows; ++row) {
    vexo::CFormatWorker* stone = registry.CreateFormatWorker(3, 1);
    std::string data = table && row > 0 ? "<table addrow>" : "";
    for (int field = 0; field < kFields; ++field) {
      const std::string token = "#F" + std::to_string(field) + "#";
      if (table) {
        data += "<table rowcol=\"" + std::to_string(row + 1) + "," + std::to_string(field + 1) + "\">" + token;
      } else {
        data += token + "<tab>";
      }
      vexo::CWorkPaperTextCopy text;
      text.Name = token;
      text.TagPropertyResult = "Field" + std::to_string(field) + "/" + std::to_string(row);
      text.ContentTextResult = "value of " + text.TagPropertyResult;
      stone->AddText(&text);
    }
    stone->SetData(table ? data : data + "<p>");
    stone->SetCopyType(kBeforeFirst);
    stone->SetTokenToReplace("#ROW#");
    stone->SetTagProperty("Row/" + std::to_string(row));
    paper->AddChildWorker(stone);
    stones.push_back(stone);
  }
  std::string text;
  paper->SaveToString(text);
  for (vexo::CFormatWorker* stone : stones) registry.ReleaseFormatWorker(stone);
  registry.ReleaseFormatWorker(paper);
  return text;
}

void InsertWorkPaper(benchmark::State& state, int rows, bool table) {
  std::ostringstream out;
  PanelOnlyPlugIn plug_in;
  vexo::host::CHostRoot root(out);
  root.AddPlugIn(&plug_in);
  vexo::Shell().root = &root;
  root.GetWorkspace()->AddImplementation(vexo::ids::kWorkPaperHolderInterface, vexo::ids::kWorkPaperHolderImpl,
                                         &ImplementationTraits<vexo::CWorkPaperHolder>::Construct,
                                         &ImplementationTraits<vexo::CWorkPaperHolder>::Destroy,
                                         &ImplementationTraits<vexo::CWorkPaperHolder>::Size, nullptr);
  auto* holder = root.GetWorkspace()->FindAs<vexo::CWorkPaperHolder>(vexo::ids::kWorkPaperHolderInterface);
  root.ShowPanel(vexo::ids::kPanelWidget);
  holder->GetAllWorkPapers()->AddDocument(WorkPaper(*holder->GetAddOnManager(), rows, table));
  holder->ActivateFirstDocument();
  size_t elements = 0;
  int32_t table_rows = 0;
  for (auto _ : state) {
    vexo::CDocumentInserter(false, 0).InsertWorkPaperItem("Paper", false);
    vexo::host::CHostDocument* document = root.GetDocuments().Front();
    elements = document->Elements().size();
    table_rows = document->Tables().empty() ? 0 : document->Tables().begin()->second.rows;
    state.PauseTiming();
    root.GetDocuments().Close(document);
    state.ResumeTiming();
  }
  // Every row and every field became an element, under the story and the
  // root. In a table a row's stone spans cells and stays untagged; the table
  // has its own element and one for each cell.
  const auto rows_count = static_cast<size_t>(rows);
  const size_t expected = table ? rows_count * kFields * 2 + 3 : rows_count * (kFields + 1) + 2;
  if (elements != expected) state.SkipWithError("not every item was tagged");
  if (table && table_rows != rows) state.SkipWithError("the table lacks rows");
  vexo::Shell().root = nullptr;
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::RegisterBenchmark("InsertFlatWorkPaper/small", InsertWorkPaper, 2000, false)
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("InsertFlatWorkPaper/large", InsertWorkPaper, 20000, false)
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("InsertTableWorkPaper/small", InsertWorkPaper, 2000, true)
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("InsertTableWorkPaper/large", InsertWorkPaper, 20000, true)
      ->Unit(benchmark::kMillisecond);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
