/*
 * Ties each model object to at most one module and forwards the object's questions to it. The item
 * interfaces attach in their constructors and detach in their destructors, while the module keeps
 * only a raw pointer back. Two helpers at the end split file paths.
 */
#include "model/module_item.h"

#include "model/module_object.h"

namespace vexo {

CModuleItem::~CModuleItem() { Detach(); }

void CModuleItem::Attach(CModuleObject* module) {
  if (module != nullptr) AttachToModule(module);
}

// Runs twice in a normal destruction, first from the item interface and then from this base; the
// cleared owner turns the second run into a no-op.
void CModuleItem::Detach() {
  if (owner_ == nullptr) return;
  CModuleObject* owner = owner_;
  owner_ = nullptr;
  owner->RemoveItem(this);
}

bool CModuleItem::AttachToModule(CModuleObject* module) {
  // Leaving comes first, so a null module still detaches the item, and joining the same module
  // again moves it to the end of the list.
  Detach();
  if (module == nullptr) return false;
  owner_ = module;
  return module->AddItem(this);
}

CStringEx CModuleItem::GetERModelName() const {
  CStringEx name;
  if (owner_ != nullptr) owner_->GetERModelName(name);
  return name;
}

CStringEx CModuleItem::GetIFSName() const {
  CStringEx name;
  if (owner_ != nullptr) owner_->GetIFSName(name);
  return name;
}

CStringEx CModuleItem::GetIFSERModelName() const {
  CStringEx name;
  if (owner_ != nullptr) owner_->GetIFSERModelName(name);
  return name;
}

CStringEx CModuleItem::GetModuleName() const {
  CStringEx name;
  if (owner_ != nullptr) owner_->GetWorkPaperName(name);
  return name;
}

CIFSNode* CModuleItem::FindModuleEntity(const CStringEx& name) const {
  return owner_ == nullptr ? nullptr : owner_->FindItemByName(name);
}

CStringEx CModuleItem::GetGlobalTableRealName(const CStringEx& global_table) const {
  CStringEx name;
  if (owner_ != nullptr) owner_->GetGlobalTableRealName(name, global_table);
  return name;
}

void CModuleItem::NotifyModuleItems() const {
  if (owner_ != nullptr) owner_->NotifyItems();
}

void CModuleItem::RefreshModuleItems() const {
  if (owner_ != nullptr) owner_->RefreshItems();
}

CERModelItem::CERModelItem(ERModelItemKind kind, CModuleObject* module) : kind_(kind) { Attach(module); }
CERModelItem::CERModelItem(const CERModelItem& other) : CSyncEngineBase(), CModuleItem(), kind_(other.kind_) {
  // The virtual base starts without an owner, so the copy has to register itself; the kind is
  // already set by then.
  Attach(other.GetOwner());
}
// Detaching here takes the item off the module's list while GetItemKind still has an
// implementation; in CModuleItem it is pure virtual.
CERModelItem::~CERModelItem() { Detach(); }

CIFSItem::CIFSItem(IFSItemKind kind, CModuleObject* module) : kind_(kind) { Attach(module); }
CIFSItem::CIFSItem(const CIFSItem& other) : CSyncEngineBase(), CModuleItem(), kind_(other.kind_) {
  Attach(other.GetOwner());
}
CIFSItem::~CIFSItem() { Detach(); }

CWorkPaperItem::CWorkPaperItem(WorkPaperItemKind kind, CModuleObject* module) : kind_(kind) { Attach(module); }
CWorkPaperItem::CWorkPaperItem(const CWorkPaperItem& other) : CSyncEngineBase(), CModuleItem(), kind_(other.kind_) {
  Attach(other.GetOwner());
}
CWorkPaperItem::~CWorkPaperItem() { Detach(); }

namespace {

// Either slash counts, whichever comes last: in "dir/a\b.txt" it is at 5, so the file part is
// "b.txt" and the folder part "dir/a".
size_t LastSeparator(const CStringEx& path) { return path.find_last_of("/\\"); }

}  // namespace

CStringEx GetFileNamePart(const CStringEx& path) {
  const size_t separator = LastSeparator(path);
  return separator == CStringEx::npos ? path : path.Mid(separator + 1);
}

CStringEx GetFolderPart(const CStringEx& path) {
  const size_t separator = LastSeparator(path);
  return separator == CStringEx::npos ? path : path.Left(static_cast<int>(separator));
}

}  // namespace vexo
