/*
 * Builds action stones and work papers as text with the program's own writers, then loads that
 * text back, so tests work on documents that have gone through saving and parsing. Property values
 * become the text of a stone, that text becomes the data of a format worker, and the workers are
 * nested under a template and saved as one string. The fixture sets up a host root with a
 * workspace and loads such strings either into the holder's work papers or into a separate
 * collection for answers. Both paths share the add-on manager that the holder supplies.
 */
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "foundation/date_time.h"
#include "foundation/typed_value.h"
#include "foundation/xml_document.h"
#include "indesign/resources/plug_in_resources.h"
#include "indesign/shell/work_paper_holder.h"
#include "indesign/ui/plugin_data.h"
#include "indesign/ui/shell_state.h"
#include "platform/host/host_root.h"
#include "platform/host/implementation_registry.h"
#include "repository/prop_stone.h"
#include "support/temp_folder.h"
#include "workpaper/addons/add_on_manager.h"
#include "workpaper/worker/format_worker.h"
#include "workpaper/wrappers/all_work_papers.h"
#include "workpaper/wrappers/format_worker_wrapper.h"

namespace vexo::test {

class ResourcesOnly : public host::CHostPlugIn {
 public:
  void Register(host::IHostUnknown* root) override { (void)root; }
  [[nodiscard]] const host::PlugInResources& GetResources() const override { return PlugInResources(); }
};

// One property of a stone: a free stone gets it added, a typed one has it.
using Property = std::pair<std::string, CTypedValue>;

inline std::string PropStoneText(int32_t type, const std::vector<Property>& values) {
  CPropStoneFile file(nullptr);
  // The type is set before the loop because the lookup there decides, name by name, whether a
  // property still has to be added.
  file.GetStone().SetType(type, true);
  for (const auto& [name, value] : values) {
    // A name given twice is added once and its value set twice, so the later value is the last one
    // written.
    if (file.GetStone().FindProperty(CStringEx(name)) == nullptr) {
      CPropStoneProperty property(type);
      property.InternalName = name;
      file.GetStone().AddProperty(&property);
    }
    file.GetStone().SetPropertyValue(CStringEx(name), value);
  }
  std::string text;
  file.SaveToString(text);
  return text;
}

inline CTypedValue Text(const std::string& text) { return CTypedValue(std::string_view(text)); }

// A stone of a work paper: its worker's format, data and name, and the
// stones below it.
struct StoneSpec {
  int32_t format = 5;
  std::string data;
  std::string name;
  std::vector<StoneSpec> children;
};

// Builds the tree depth first: a child has its own children before it is added to its parent. The
// caller must release the returned worker through the same registry.
inline CFormatWorker* MakeStoneWorker(CAddOnManager& registry, const StoneSpec& spec) {
  CFormatWorker* worker = registry.CreateFormatWorker(spec.format, static_cast<int32_t>(WorkPaperType::kStone));
  worker->SetData(spec.data);
  worker->SetName(spec.name);
  for (const StoneSpec& child : spec.children) {
    CFormatWorker* made = MakeStoneWorker(registry, child);
    EXPECT_TRUE(worker->AddChildWorker(made));
    // EXPECT_TRUE records a failure and carries on, so the child is released even when adding it
    // failed.
    registry.ReleaseFormatWorker(made);
  }
  return worker;
}

// A work paper whose template holds the stones.
inline std::string WorkPaperOf(CAddOnManager& registry, const std::vector<StoneSpec>& stones) {
  CFormatWorker* paper = registry.CreateFormatWorker(3, static_cast<int32_t>(WorkPaperType::kTemplate));
  paper->SetData("template");
  paper->SetName("Answer");
  for (const StoneSpec& stone : stones) {
    CFormatWorker* worker = MakeStoneWorker(registry, stone);
    EXPECT_TRUE(paper->AddChildWorker(worker));
    registry.ReleaseFormatWorker(worker);
  }
  // Saving has to come before the release below; the returned string then no longer depends on the
  // worker.
  std::string saved;
  EXPECT_TRUE(paper->SaveToString(saved));
  registry.ReleaseFormatWorker(paper);
  return saved;
}

// A work paper whose template holds one property stone for each text.
inline std::string WorkPaperText(CAddOnManager& registry, const std::vector<std::string>& stones) {
  std::vector<StoneSpec> specs;
  for (const std::string& stone : stones) specs.push_back({5, stone, "", {}});
  return WorkPaperOf(registry, specs);
}

// Name and action must not be null, since each is turned into a std::string. Extra properties
// follow these two, so a second "Name" in them is written later than the first.
inline std::string ActionStone(const char* name, const char* action, const std::vector<Property>& more) {
  std::vector<Property> values = {{"Name", Text(name)}, {"ActionID", Text(action)}};
  values.insert(values.end(), more.begin(), more.end());
  return PropStoneText(0, values);
}

// The ticks of a local date and time.
inline CTypedValue FileDate(int32_t year, int32_t month, int32_t day, int32_t hour) {
  CDateTimeParts parts;
  parts.year = year;
  parts.month = month;
  parts.day = day;
  parts.hour = hour;
  return CTypedValue(CDateTime(DateTimePartsToFileTime(parts)));
}

// Counts whole seconds, so two writes within the same second can give equal results. Returns -1
// when the path can't be read, for example when the file doesn't exist.
inline int64_t ModificationTime(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 ? static_cast<int64_t>(info.st_mtime) : -1;
}

class ActionStoneFixture : public ::testing::Test {
 protected:
  ActionStoneFixture() : root(out) {
    XmlLocalCodePage = 65001;
    root.AddPlugIn(&plug_in);
    host::CWorkspace* workspace = root.GetWorkspace();
    // The interface number is the key for the FindAs calls below, so both places must use the same
    // one.
    workspace->AddImplementation(host::InterfaceID{0xE4301}, host::ImplementationID{0xE430A},
                                 &host::ImplementationTraits<CPluginData>::Construct,
                                 &host::ImplementationTraits<CPluginData>::Destroy,
                                 &host::ImplementationTraits<CPluginData>::Size, nullptr);
    workspace->AddImplementation(host::InterfaceID{0xE4304}, host::ImplementationID{0xE430C},
                                 &host::ImplementationTraits<CWorkPaperHolder>::Construct,
                                 &host::ImplementationTraits<CWorkPaperHolder>::Destroy,
                                 &host::ImplementationTraits<CWorkPaperHolder>::Size, nullptr);
    // The shell keeps a plain pointer to a member of this fixture, which is why the destructor
    // resets it.
    Shell().root = &root;
    workspace_folder = folder / "Workspace";
    std::filesystem::create_directories(workspace_folder);
    workspace->FindAs<CPluginData>(host::InterfaceID{0xE4301})
        ->SetText(PluginText::kWorkspaceFolder, CStringEx(workspace_folder));
    holder = workspace->FindAs<CWorkPaperHolder>(host::InterfaceID{0xE4304});
    registry = holder->GetAddOnManager();
  }
  // The body runs before the members are destroyed, so the shell never points to a destroyed root.
  ~ActionStoneFixture() override { Shell().root = nullptr; }

  // The panel's work paper, made the active one.
  CAllWorkPapers* PanelPaper(const std::vector<std::string>& stones) {
    std::vector<StoneSpec> specs;
    for (const std::string& stone : stones) specs.push_back({5, stone, "", {}});
    return PanelPaperOf(specs);
  }
  CAllWorkPapers* PanelPaperOf(const std::vector<StoneSpec>& stones) {
    CAllWorkPapers* papers = holder->GetAllWorkPapers();
    // Emptying the collection first makes the new paper the first document, which is the one
    // activated below.
    papers->Clear();
    EXPECT_TRUE(papers->AddDocument(WorkPaperOf(*registry, stones)));
    EXPECT_TRUE(papers->ActivateFirstDocument(false));
    return papers;
  }

  // A wrapper of a run's answer, built as a run delivers it.
  CFormatWorkerWrapper* Answer(const std::vector<std::string>& stones) {
    // This collection is the fixture's own, so the panel's active paper stays as it is. A later
    // call clears it again, so use the returned wrapper before asking for another answer.
    answers.Clear();
    answers.SetAddOnManager(registry);
    EXPECT_TRUE(answers.AddDocument(WorkPaperText(*registry, stones)));
    EXPECT_TRUE(answers.ActivateFirstDocument(false));
    return answers.GetActiveTemplate();
  }

  // The port is stored as text like the other values: 8080 becomes "8080".
  std::vector<Property> Login(int port) {
    return {{"Server", Text("127.0.0.1")},
            {"Port", Text(std::to_string(port))},
            {"User", Text("anna")},
            {"Password", Text("secret")},
            {"Project", Text("Shop")}};
  }

  // Members are destroyed in reverse order, so the plug-in and the stream, both handed to the
  // root, must stay declared before it to outlive it.
  ResourcesOnly plug_in;
  std::ostringstream out;
  host::CHostRoot root;
  test::TempFolder folder;
  std::string workspace_folder;
  CWorkPaperHolder* holder = nullptr;
  CAddOnManager* registry = nullptr;
  CAllWorkPapers answers;
};

}  // namespace vexo::test
