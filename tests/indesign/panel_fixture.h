/*
 * Gives panel tests a host in their own process, with the panel shown and a work-paper holder in
 * the workspace but no catalogs behind it. PanelFixture publishes its root through Shell(), adds
 * the holder and then shows the panel; tests fill it by describing a paper as nested PaperItem
 * values. LoadWorkPaper turns these into workers, saves them as text and loads that text, so the
 * panel gets its paper in the stored form. A separate helper writes plain pictures for tests that
 * need an image file.
 */
#pragma once

#include <gtest/gtest.h>
#include <magick/api.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "indesign/resources/plug_in_ids.h"
#include "indesign/resources/plug_in_resources.h"
#include "indesign/shell/work_paper_holder.h"
#include "indesign/ui/panel_controller.h"
#include "indesign/ui/shell_state.h"
#include "platform/host/host_root.h"
#include "platform/host/implementation_registry.h"
#include "repository/prop_stone.h"
#include "repository/work_paper_result_copies.h"
#include "workpaper/addons/add_on_manager.h"
#include "workpaper/worker/format_worker.h"
#include "workpaper/wrappers/all_work_papers.h"
#include "workpaper/wrappers/format_worker_wrapper.h"

namespace vexo::test {

// Writes a picture of one colour; the ending of the path gives its format.
inline bool WritePicture(const std::string& path, unsigned long width, unsigned long height) {
  InitializeMagick(nullptr);
  // Three bytes for each pixel, as the "RGB" map and CharPixel below expect: 4 by 2 pixels take 24
  // bytes. Equal values in all channels make a grey.
  std::vector<unsigned char> pixels(width * height * 3, 0x80);
  ExceptionInfo exception;
  GetExceptionInfo(&exception);
  Image* image = ConstituteImage(width, height, "RGB", CharPixel, pixels.data(), &exception);
  bool written = false;
  if (image != nullptr) {
    ImageInfo* info = CloneImageInfo(nullptr);
    // WriteImage takes both the target and the format from this field. snprintf cuts a path that
    // is longer than the field.
    std::snprintf(image->filename, sizeof image->filename, "%s", path.c_str());
    written = WriteImage(info, image) != 0;
    DestroyImageInfo(info);
    DestroyImage(image);
  }
  DestroyExceptionInfo(&exception);
  return written;
}

// The plug-in's resources with the panel's controller as its one
// implementation, so that the panel exists without catalogs.
class PanelOnlyPlugIn : public host::CHostPlugIn {
 public:
  void Register(host::IHostUnknown* root) override {
    host::InterfacePtr<host::CImplementationRegistry> registry(root, host::ids::kRegistryInterface);
    // Without a registry nothing is registered, and the host then knows no panel controller.
    if (!registry) return;
    registry->RegisterImplementation(this, ids::kPanelControllerImpl,
                                     &host::ImplementationTraits<CPanelController>::Construct,
                                     &host::ImplementationTraits<CPanelController>::Destroy,
                                     &host::ImplementationTraits<CPanelController>::Size, nullptr, 0);
  }
  [[nodiscard]] const host::PlugInResources& GetResources() const override { return PlugInResources(); }
};

// One item of a test work paper: a field (text with a marker) or a stone
// with its own data and items.
struct PaperItem {
  std::string token;  // what the item replaces in its parent's data
  std::string element_id;
  std::string text;  // a field's content, a stone's data
  std::vector<PaperItem> children;
  // Decides how the item is read: the children of an item that is not a stone are ignored.
  bool stone = false;
};

// A host with the panel shown and the work-paper holder in its workspace.
class PanelFixture {
 public:
  // The order matters: the plug-in, the shell's root and the holder are all in place before
  // ShowPanel brings up the panel that uses them.
  PanelFixture() : root(out) {
    root.AddPlugIn(&plug_in);
    Shell().root = &root;
    root.GetWorkspace()->AddImplementation(ids::kWorkPaperHolderInterface, ids::kWorkPaperHolderImpl,
                                           &host::ImplementationTraits<CWorkPaperHolder>::Construct,
                                           &host::ImplementationTraits<CWorkPaperHolder>::Destroy,
                                           &host::ImplementationTraits<CWorkPaperHolder>::Size, nullptr);
    holder = root.GetWorkspace()->FindAs<CWorkPaperHolder>(ids::kWorkPaperHolderInterface);
    root.ShowPanel(ids::kPanelWidget);
  }
  ~PanelFixture() { Shell().root = nullptr; }
  PanelFixture(const PanelFixture&) = delete;
  PanelFixture& operator=(const PanelFixture&) = delete;

  [[nodiscard]] CAllWorkPapers& Papers() const { return *holder->GetAllWorkPapers(); }

  // Makes a work paper of a template with the data and items the panel's
  // one document, and activates it.
  void LoadWorkPaper(const std::string& template_id, const std::string& data, const std::vector<PaperItem>& items) {
    // The workers made here serve only to produce the text. A failed ASSERT leaves this helper but
    // not the calling test, which goes on with whatever paper is loaded.
    CAddOnManager& registry = *holder->GetAddOnManager();
    CFormatWorker* paper = registry.CreateFormatWorker(3, 2);
    paper->SetData(data);
    paper->SetName("Paper");
    paper->SetTagProperty(template_id);
    std::vector<CFormatWorker*> made;
    AddItems(registry, *paper, items, made);
    std::string text;
    ASSERT_TRUE(paper->SaveToString(text));
    // They are released only after saving, which still needs them. Inner stones come first: a
    // stone A holding a stone B is listed as B, A, and the paper itself follows last.
    for (CFormatWorker* worker : made) registry.ReleaseFormatWorker(worker);
    registry.ReleaseFormatWorker(paper);
    ASSERT_TRUE(Papers().Clear());
    ASSERT_TRUE(Papers().AddDocument(text));
    ASSERT_TRUE(holder->ActivateFirstDocument());
  }

  static PaperItem Field(std::string token, std::string id, std::string text) {
    return {std::move(token), std::move(id), std::move(text), {}, false};
  }
  static PaperItem Stone(std::string token, std::string id, std::string data, std::vector<PaperItem> children) {
    return {std::move(token), std::move(id), std::move(data), std::move(children), true};
  }

  // Adds a free-properties stone ("Fields" and the like) to the wrapper.
  void AddProperties(CFormatWorkerWrapper& parent, const std::vector<std::pair<std::string, std::string>>& values) {
    auto stone = std::make_unique<CFormatWorkerWrapper_Stone>(&Papers(), &parent);
    CFormatWorker* worker = holder->GetAddOnManager()->CreateFormatWorker(5, 1);
    CPropStone* data = worker->GetPropertyData();
    data->SetType(0, false);
    for (const auto& [name, value] : values) {
      CPropStoneProperty property(0);
      property.InternalName = name;
      // The property has to exist before the next line can set its value by name.
      data->AddProperty(&property);
      data->SetPropertyValue(CStringEx(name), CTypedValue(std::string_view(value)));
    }
    // The worker is bound first, because the move into the parent leaves this pointer empty.
    stone->Bind(worker);
    parent.AddChild(std::move(stone));
  }

  // Gives -1 when no element has the ID.
  [[nodiscard]] int32_t StatusOf(const std::string& id) const {
    int32_t status = -1;
    return Papers().GetStatusByElementID(id, status) ? status : -1;
  }

  std::ostringstream out;
  PanelOnlyPlugIn plug_in;
  host::CHostRoot root;
  // Belongs to root's workspace and is not deleted here, so it must not be used once root is gone.
  CWorkPaperHolder* holder = nullptr;

 private:
  // Works depth first: a stone gets its own items before it joins its parent. Fields are added as
  // text and need no release, so only stones are put into "made".
  static void AddItems(CAddOnManager& registry, CFormatWorker& parent, const std::vector<PaperItem>& items,
                       std::vector<CFormatWorker*>& made) {
    for (const PaperItem& item : items) {
      if (!item.stone) {
        CWorkPaperTextCopy text;
        text.Name = item.token;
        text.TagPropertyResult = item.element_id;
        text.ContentTextResult = item.text;
        parent.AddText(&text);
        continue;
      }
      CFormatWorker* stone = registry.CreateFormatWorker(3, 1);
      stone->SetData(item.text);
      stone->SetCopyType(0);
      stone->SetTokenToReplace(item.token);
      stone->SetTagProperty(item.element_id);
      AddItems(registry, *stone, item.children, made);
      EXPECT_TRUE(parent.AddChildWorker(stone));
      made.push_back(stone);
    }
  }
};

}  // namespace vexo::test
