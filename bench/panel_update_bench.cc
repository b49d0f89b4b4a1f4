// The panel's update commands over the example's price list in one document,
// with 2,000 and 20,000 products: taking the document's edited fields into
// the panel, and replacing every field from the panel (Ctrl held). The plug-
// in file is loaded into the host as vexo-host loads it.
#include <benchmark/benchmark.h>
#include <dlfcn.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>

#include "bench_sizes.h"
#include "platform/host/host_root.h"
#include "platform/host/tree_view.h"
#include "support/temp_folder.h"

namespace {

using vexo::host::CHostRoot;
using vexo::host::CWidget;
using vexo::host::WidgetID;

// No header with the plug-in's ids is included here, so these numbers must be kept equal to those
// the plug-in uses.
constexpr WidgetID kPanel{0xE4301};
constexpr WidgetID kExecute{0xE4315};
constexpr WidgetID kTree{0xE431A};
constexpr WidgetID kInsert{0xE4369};
constexpr WidgetID kDocumentToPanel{0xE436B};
constexpr vexo::host::ActionID kPanelToDocument{0xE430B};

// The example's folder as the plug-in's, with `products` more products in
// its first category, the panel's project executed and the whole price list
// inserted into one document.
class PriceListSession {
 public:
  // Each early return leaves `ready` false, which the benchmarks check before they touch `root` or
  // `panel`; both may still be null then.
  explicit PriceListSession(int products) {
    const std::filesystem::path example = folder.path() / "catalogue";
    // Working on a copy keeps the new database and the plug-in file out of the source tree.
    std::filesystem::copy(std::filesystem::path(VEXO_EXAMPLES) / "catalogue", example,
                          std::filesystem::copy_options::recursive);
    // The recursive query counts from 1 to `products`: 2,000 gives the ids 1001 to 3000, names
    // 'Artikel 1' to 'Artikel 2000' and amounts from 0.25 to 500.
    const std::string sql = "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " +
                            std::to_string(products) +
                            ") INSERT INTO Product SELECT 1000 + i, 1, 'B-' || i, 'Artikel ' || i, 'Beschreibung', "
                            "i * 0.25, 1 FROM n;";
    const std::string database = (example / "shop.db").string();
    // The first sqlite3 run builds the database from the script, and the second adds the products
    // only if the first succeeded. The statement contains single quotes, so the shell gets it in
    // double quotes.
    const std::string make = "sqlite3 '" + database + "' < '" + (example / "shop.sql").string() + "' && sqlite3 '" +
                             database + "' \"" + sql + "\"";
    if (std::system(make.c_str()) != 0) return;
    std::filesystem::copy_file(VEXO_PLUG_IN, example / "VexoInDesignPlugIn.pln");
    ::setenv("HOME", folder.path().c_str(), 1);
    // HOME is set before loading, so code that runs on load already sees the temporary folder.
    // RTLD_NOW makes an unresolved function fail here, as a null handle, and not in the middle of
    // a measurement.
    library_ = ::dlopen((example / "VexoInDesignPlugIn.pln").c_str(), RTLD_NOW | RTLD_LOCAL);
    if (library_ == nullptr) return;
    // The lookup uses the plain name, so the plug-in has to export GetPlugIn with C linkage.
    auto get_plug_in = reinterpret_cast<vexo::host::CHostPlugIn* (*)()>(::dlsym(library_, "GetPlugIn"));
    root = std::make_unique<CHostRoot>(out);
    root->AddPlugIn(get_plug_in());
    root->OpenWorkspace(folder / "prefs");
    root->StartServices();
    panel = root->ShowPanel(kPanel);
    panel->FindWidget(kExecute)->Click(vexo::host::Origin::kProgram);
    vexo::host::CHostDocument* document = root->GetDocuments().New();
    document->BeginSequence("setup");
    const vexo::host::UID story = document->CreateStory();
    document->CreateFrame({36, 36, 559, 805}, story);
    document->EndSequence();
    // An empty text selection at the start of the new story gives the insertion its place.
    document->Select({vexo::host::CSelection::Kind::kText, story, 0, 0, vexo::host::kInvalidUID});
    auto* manager = panel->FindWidget(kTree)->FindAs<vexo::host::CTreeViewMgr>(vexo::host::InterfaceID{0x66B});
    // Taking the front of an empty row list would be undefined, so a tree without rows ends the
    // setup here.
    if (manager == nullptr || manager->GetRows().empty()) return;
    manager->SelectNode(manager->GetRows().front().node.get());
    panel->FindWidget(kInsert)->Click(vexo::host::Origin::kProgram);
    // The insertion counts as done only with more elements than products: for 2,000 products at
    // least 2,001.
    ready = document->Elements().size() > static_cast<size_t>(products);
  }
  ~PriceListSession() {
    if (root != nullptr) {
      // The services stop before the root is destroyed, and the root goes while `folder` and `out`
      // still exist. Their place ahead of `root` in the class keeps that order for the implicit
      // destruction as well.
      root->StopServices();
      root.reset();
    }
  }

  vexo::test::TempFolder folder;
  std::ostringstream out;
  std::unique_ptr<CHostRoot> root;
  CWidget* panel = nullptr;
  bool ready = false;

 private:
  void* library_ = nullptr;  // stays loaded: its objects outlive the root
};

void UpdateDocumentToPanel(benchmark::State& state, int products) {
  PriceListSession session(products);
  if (!session.ready) {
    state.SkipWithError("the price list could not be inserted");
    return;
  }
  // The setup lies outside the loop and is not timed. Nothing edits the document between passes,
  // so each click meets the same document.
  for (auto _ : state) session.panel->FindWidget(kDocumentToPanel)->Click(vexo::host::Origin::kProgram);
}

void UpdatePanelToDocument(benchmark::State& state, int products) {
  PriceListSession session(products);
  if (!session.ready) {
    state.SkipWithError("the price list could not be inserted");
    return;
  }
  // Set once, the key counts as held for all passes; it is what turns the action into a
  // replacement of every field.
  session.root->GetPrompts().SetCtrlDown(true);
  for (auto _ : state) {
    if (!session.root->RunAction(kPanelToDocument)) state.SkipWithError("the update was refused");
  }
}

}  // namespace

int main(int argc, char** argv) {
  return vexo::bench::RunSizedCases(
      argc, argv,
      {{"UpdateDocumentToPanel", UpdateDocumentToPanel, 30}, {"UpdatePanelToDocument", UpdatePanelToDocument, 1}});
}
