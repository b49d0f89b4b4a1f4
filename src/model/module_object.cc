/*
 * Keeps a module's items in the order they joined and answers questions about the module by asking
 * the first item that fits. The items are not owned; they add and remove themselves through
 * CModuleItem. A second container maps each item to its places in the list, and both must change
 * together. The three module kinds at the end also enter themselves in the reference registry for
 * their lifetime.
 */
#include "model/module_object.h"

#include "model/module_item.h"
#include "model/reference_registry.h"

namespace vexo {

CModuleObject::CModuleObject(const CStringEx& name, ModuleType type) : name_(name), type_(type) {}

CModuleObject::~CModuleObject() {
  // Items should be gone first; any that are left must not point here.
  for (CModuleItem* item : items_) item->owner_ = nullptr;
}

bool CModuleObject::AddItem(CModuleItem* item) {
  if (item == nullptr) return false;
  // Remembers where the item was inserted, so removal need not search the list. An item added
  // twice gets two entries here.
  positions_[item].push_back(items_.insert(items_.end(), item));
  return true;
}

bool CModuleObject::RemoveItem(CModuleItem* item) {
  const auto found = positions_.find(item);
  if (found == positions_.end()) return false;
  // Drops the oldest entry of the item. The list erase needs the stored position, so it comes
  // before the pop.
  items_.erase(found->second.front());
  found->second.pop_front();
  // An empty entry must go, or the next removal of this item would find it and call front on
  // nothing.
  if (found->second.empty()) positions_.erase(found);
  return true;
}

// Kind numbers repeat between module kinds: 1 is the main property of an ER model and of an IFS,
// and also the stone's. A number therefore has meaning only for the module kind that the caller
// has in mind.
CModuleItem* CModuleObject::FirstItemOfKind(int32_t kind) const {
  for (CModuleItem* item : items_) {
    if (item->GetItemKind() == kind) return item;
  }
  return nullptr;
}

CIFSNode* CModuleObject::FindItemByName(const CStringEx& name) const {
  for (CModuleItem* item : items_) {
    if (item->GetItemKind() != static_cast<int32_t>(IFSItemKind::kNode)) continue;
    CIFSNode* node = item->ItemNode();
    if (node != nullptr && item->ItemNodeName() == name) return node;
  }
  return nullptr;
}

void CModuleObject::GetERModelName(CStringEx& name) const {
  const CModuleItem* item = FirstItemOfKind(static_cast<int32_t>(ERModelItemKind::kMainProperty));
  name = item == nullptr ? CStringEx() : item->ItemERModelName();
}

void CModuleObject::GetIFSName(CStringEx& name) const {
  const CModuleItem* item = FirstItemOfKind(static_cast<int32_t>(IFSItemKind::kMainProperty));
  name = item == nullptr ? CStringEx() : item->ItemIFSName();
}

void CModuleObject::GetIFSERModelName(CStringEx& name) const {
  const CModuleItem* item = FirstItemOfKind(static_cast<int32_t>(IFSItemKind::kMainProperty));
  name = item == nullptr ? CStringEx() : item->ItemIFSERModelName();
}

void CModuleObject::GetWorkPaperName(CStringEx& name) const {
  for (const CModuleItem* item : items_) {
    // Templates and stones share this module class, so either main property will do, and the first
    // in list order answers.
    const auto kind = static_cast<WorkPaperItemKind>(item->GetItemKind());
    if (kind == WorkPaperItemKind::kStoneMainProperty || kind == WorkPaperItemKind::kTemplateMainProperty) {
      name = item->ItemWorkPaperName();
      return;
    }
  }
  name.clear();
}

void CModuleObject::GetGlobalTableRealName(CStringEx& real_name, const CStringEx& global_table) const {
  for (CModuleItem* item : items_) {
    // No kind test is needed, because ItemNode is null by default and so passes over items that
    // are not IFS nodes.
    if (item->ItemNode() != nullptr && item->ItemIsMainEntity()) {
      real_name = item->ItemGlobalTableRealName(global_table);
      return;
    }
  }
  real_name.clear();
}

void CModuleObject::NotifyItems() const {
  // Walks the live list, so an ItemNotify override must not detach its own item: that would erase
  // the element the loop stands on. The same holds for ItemRefresh below.
  for (CModuleItem* item : items_) item->ItemNotify();
}

void CModuleObject::RefreshItems() const {
  for (CModuleItem* item : items_) item->ItemRefresh();
}

CERModelModule::CERModelModule(const CStringEx& name, ModuleType type) : CModuleObject(name, type) {
  // Without a registry the module still works as a container and is just not registered.
  if (CReferenceRegistry* registry = GetReferenceRegistry()) registry->AddERModelModule(this);
}
CERModelModule::~CERModelModule() {
  // Runs before the base destructor, so the item list still exists while the registry lets go of
  // the module.
  if (CReferenceRegistry* registry = GetReferenceRegistry()) registry->RemoveERModelModule(this);
}

CIFSModule::CIFSModule(const CStringEx& name, ModuleType type) : CModuleObject(name, type) {
  if (CReferenceRegistry* registry = GetReferenceRegistry()) registry->AddIFSModule(this);
}
CIFSModule::~CIFSModule() {
  if (CReferenceRegistry* registry = GetReferenceRegistry()) registry->RemoveIFSModule(this);
}

CWorkPaperModule::CWorkPaperModule(const CStringEx& name, ModuleType type) : CModuleObject(name, type) {
  if (CReferenceRegistry* registry = GetReferenceRegistry()) registry->AddWorkPaperModule(this);
}
CWorkPaperModule::~CWorkPaperModule() {
  if (CReferenceRegistry* registry = GetReferenceRegistry()) registry->RemoveWorkPaperModule(this);
}

}  // namespace vexo
