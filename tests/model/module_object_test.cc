/*
 * Checks how items join, leave and outlive their module, and how an item's name questions are
 * answered. An item enters the module's ordered list when it is constructed or attached, and
 * leaves it when it is detached or destroyed. Name queries on an item go to its module, which
 * passes them to the main property attached first. Two small path and registry checks close the
 * file.
 */
#include "model/module_object.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "model/module_item.h"
#include "model/reference_registry.h"
#include "model/rename_listener.h"

namespace vexo {
namespace {

// A main property as the module sees it: it answers the name questions.
class MainItem : public CIFSItem {
 public:
  MainItem(CModuleObject* module, CStringEx name) : CIFSItem(IFSItemKind::kMainProperty, module), name_(name) {}
  [[nodiscard]] CStringEx ItemIFSName() const override { return name_; }
  [[nodiscard]] CStringEx ItemIFSERModelName() const override { return name_ + "-er"; }

 private:
  CStringEx name_;
};

// Of a kind other than main property and without name overrides, so whatever name it reports must
// have come through its module.
class PlainItem : public CIFSItem, public CRenameListener4 {
 public:
  explicit PlainItem(CModuleObject* module) : CIFSItem(IFSItemKind::kHitName, module), CRenameListener4(18) {}
};

std::vector<CModuleItem*> ItemsOf(const CModuleObject& module) {
  return {module.GetItems().begin(), module.GetItems().end()};
}

TEST(ModuleObject, FirstAttachedMainItemAnswersTheNameQuestions) {
  CIFSModule module("SetGroupNameLater", ModuleType::kIFS);
  // The preset text shows that GetIFSName overwrites its argument with an empty string when no
  // main item is attached, instead of leaving it alone.
  CStringEx name = "stale";
  module.GetIFSName(name);
  EXPECT_EQ(name, "");
  // Attached ahead of both main items, so the lookup has to go by kind and not simply take the
  // front of the list.
  PlainItem plain(&module);
  MainItem first(&module, "Katalog");
  MainItem second(&module, "Other");
  module.GetIFSName(name);
  EXPECT_EQ(name, "Katalog");
  EXPECT_EQ(plain.GetIFSName(), "Katalog");
  EXPECT_EQ(plain.GetIFSERModelName(), "Katalog-er");
  EXPECT_EQ(plain.FindModuleEntity("katalog"), nullptr);
}

TEST(ModuleObject, ItemsJoinAndLeaveInOrder) {
  CIFSModule module("m", ModuleType::kIFS);
  auto a = std::make_unique<PlainItem>(&module);
  auto b = std::make_unique<PlainItem>(&module);
  EXPECT_EQ(ItemsOf(module), (std::vector<CModuleItem*>{a.get(), b.get()}));

  // Attaching to the same module moves the item to the end.
  EXPECT_TRUE(a->AttachToModule(&module));
  EXPECT_EQ(ItemsOf(module), (std::vector<CModuleItem*>{b.get(), a.get()}));

  // A copy joins its source's module behind everything else.
  auto copy = std::make_unique<PlainItem>(*b);
  EXPECT_EQ(copy->GetOwner(), &module);
  EXPECT_EQ(ItemsOf(module).back(), copy.get());

  // The false result does not mean that nothing happened: passing null still detaches the item, as
  // the next two checks show.
  EXPECT_FALSE(b->AttachToModule(nullptr));
  EXPECT_EQ(b->GetOwner(), nullptr);
  EXPECT_EQ(b->GetIFSName(), "");
  // Destroying an item removes its entry. With b already detached, only the copy remains.
  a.reset();
  EXPECT_EQ(ItemsOf(module), (std::vector<CModuleItem*>{copy.get()}));
}

TEST(ModuleObject, DuplicateEntriesLeaveOneAtATime) {
  CIFSModule module("m", ModuleType::kIFS);
  PlainItem item(nullptr);
  EXPECT_EQ(item.GetOwner(), nullptr);
  EXPECT_TRUE(module.AddItem(&item));
  // AddItem does not look for an existing entry, so the list now holds the pointer twice and each
  // RemoveItem takes out one. The third removal finds nothing and returns false.
  EXPECT_TRUE(module.AddItem(&item));
  EXPECT_TRUE(module.RemoveItem(&item));
  EXPECT_EQ(module.GetItems().size(), 1u);
  EXPECT_TRUE(module.RemoveItem(&item));
  EXPECT_FALSE(module.RemoveItem(&item));
}

TEST(ModuleObject, ManyItemsDetachInAnyOrder) {
  CERModelModule module("big", ModuleType::kERModel);
  std::vector<std::unique_ptr<CERModelItem>> items;
  for (int i = 0; i < 100000; ++i) items.push_back(std::make_unique<CERModelItem>(ERModelItemKind::kField, &module));
  // Removing every second item from the front is the costly order for a list search: item 2k
  // stands behind k survivors, about 1.25 billion steps over this loop.
  for (size_t i = 0; i < items.size(); i += 2) items[i].reset();
  EXPECT_EQ(module.GetItems().size(), 50000u);
  items.clear();
  EXPECT_TRUE(module.GetItems().empty());
}

TEST(ModuleObject, ADyingModuleLeavesItsItemsUnattached) {
  auto module = std::make_unique<CWorkPaperModule>("stone", ModuleType::kStone);
  CWorkPaperItem item(WorkPaperItemKind::kText, module.get());
  // The item outlives its module here. The module has to clear the item's owner as it dies, or
  // GetOwner would return a dangling pointer.
  module.reset();
  EXPECT_EQ(item.GetOwner(), nullptr);
  EXPECT_EQ(item.GetModuleName(), "");
}

TEST(ReferenceRegistry, IsNeverCreated) { EXPECT_EQ(GetReferenceRegistry(), nullptr); }

TEST(PathParts, SplitAtTheLastSeparatorOfEitherKind) {
  EXPECT_EQ(GetFileNamePart("C:\\Work\\Sub/file.xml"), "file.xml");
  EXPECT_EQ(GetFolderPart("C:\\Work\\Sub/file.xml"), "C:\\Work\\Sub");
  // Without a separator both functions return the whole input, so the folder part of a bare file
  // name is that name and not an empty string.
  EXPECT_EQ(GetFileNamePart("plain"), "plain");
  EXPECT_EQ(GetFolderPart("plain"), "plain");
}

}  // namespace
}  // namespace vexo
