// Loads outside bytes as a work paper and as wrapper content, saves what was
// read and reads that again; the second reading must give the same text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "foundation/xml_document.h"
#include "workpaper/addons/add_on_manager.h"
#include "workpaper/wrappers/all_work_papers.h"
#include "workpaper/wrappers/format_worker_wrapper.h"

namespace {

void Check(bool condition) {
  if (!condition) std::abort();
}

// A root that cannot be saved is passed over. Once it has saved, its text must load into a new
// root and save to the same bytes; the input itself is not compared, only the two saved texts.
void SaveStable(vexo::CFormatWorkerWrapper_Template& root, vexo::CAllWorkPapers& papers) {
  std::string first;
  if (!root.SaveToText(first)) return;
  vexo::CFormatWorkerWrapper_Template again(&papers, nullptr);
  Check(again.LoadFromText(first));
  std::string second;
  Check(again.SaveToText(second));
  Check(second == first);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  vexo::XmlLocalCodePage = 65001;
  vexo::CAddOnManager registry;
  registry.LoadAddOns();
  // Locals are destroyed in reverse order: the wrappers below go before `papers`, whose address
  // they were given, and `papers` goes before the registry it points to.
  vexo::CAllWorkPapers papers;
  papers.SetAddOnManager(&registry);

  std::unique_ptr<vexo::CFormatWorkerWrapper_Template> tree(registry.CreateTemplateWrapper(&papers, input));
  if (tree != nullptr) SaveStable(*tree, papers);

  vexo::CFormatWorkerWrapper_Template loaded(&papers, nullptr);
  // The load runs on the same input whether or not the registry made a wrapper from it.
  if (loaded.LoadFromText(input)) SaveStable(loaded, papers);

  vexo::CXmlDocument xml;
  if (xml.SetDocument(input) && xml.FindElement("WorkPaperContent")) {
    vexo::CFormatWorker* worker = registry.CreateWorkerFromXml(xml);
    if (worker != nullptr) {
      std::string text;
      // Saving a created worker must succeed, but its text is not read back.
      Check(worker->SaveToString(text));
      registry.ReleaseFormatWorker(worker);
    }
  }
  return 0;
}
