#include "workpaper/worker/format_worker.h"

#include "workpaper/addons/add_on_manager.h"

namespace vexo {

CFormatWorker::CFormatWorker(CFormatAddOn* add_on, int32_t type) : Type(type), add_on_(add_on) {}

CFormatWorker::~CFormatWorker() { ReleaseChildren(); }

void CFormatWorker::ReleaseChildren() {
  std::vector<CFormatWorker*> children;
  children.swap(children_);
  for (CFormatWorker* child : children) {
    child->set_owned_by_parent(false);
    CAddOnManager* registry = child->GetAddOnManager();
    if (registry != nullptr) registry->ReleaseFormatWorker(child);
  }
}

bool CFormatWorker::GetVariableValue(const CStringEx&, const CStringEx& name, CTypedValue& value) {
  return GetWorkerVariable(name, value);
}

void CFormatWorker::SetFileTarget(std::string folder, std::string file, std::string file_show_name) {
  Folder = std::move(folder);
  File = std::move(file);
  FileShowName = std::move(file_show_name);
}

void CFormatWorker::SetDBTarget(std::string er_model_name, std::string symbolic_db_name, std::string db_name,
                                std::string file_show_name) {
  ERModelName = std::move(er_model_name);
  SymbolicDBName = std::move(symbolic_db_name);
  DBName = std::move(db_name);
  FileShowName = std::move(file_show_name);
}

bool CFormatWorker::InsertText_Front(const std::string&) {
  throw CStringEx("Funktion InsertText_Front nicht implementiert!");
}

bool CFormatWorker::InsertText_Tail(const std::string&) {
  throw CStringEx("Funktion InsertText_Tail nicht implementiert!");
}

void CFormatWorker::SetCallbackContext(void* status_interface, CProjectAccess* project_access) {
  status_interface_ = status_interface;
  project_access_ = project_access;
}

bool CFormatWorker::GetWorkerVariable(const std::string& name, CTypedValue& value) {
  if (name == "TreeStartActiontyp") {
    value = CTypedValue(TreeStartActiontyp);
    return true;
  }
  if (name == "TreeStartElementtyp") {
    value = CTypedValue(std::string_view(TreeStartElementtyp));
    return true;
  }
  if (name == "TextFocusActive") {
    value = CTypedValue(TextFocusActive);
    return true;
  }
  if (current_item_values_ != nullptr) {
    auto found = current_item_values_->find(name);
    if (found != current_item_values_->end()) {
      value = found->second;
      return true;
    }
  }
  return false;
}

bool CFormatWorker::AddChildWorker(CFormatWorker* worker) {
  if (worker == nullptr) return false;
  CAddOnManager* registry = worker->GetAddOnManager();
  if (registry == nullptr) return false;
  CFormatWorker* duplicate = registry->DuplicateFormatWorker(worker);
  if (duplicate == nullptr) return false;
  duplicate->set_owned_by_parent(true);
  children_.push_back(duplicate);
  return true;
}

bool CFormatWorker::CopyTo(CFormatWorker* target) {
  if (target == nullptr) return false;
  target->Format = Format;
  target->SaveTemplateInFormat = SaveTemplateInFormat;
  target->Type = Type;
  target->CopyType = CopyType;
  target->AddOnValue = AddOnValue;
  target->TokenToReplace = TokenToReplace;
  target->TagProperty = TagProperty;
  target->Name = Name;
  target->Comment = Comment;
  target->Folder = Folder;
  target->File = File;
  target->ERModelName = ERModelName;
  target->SymbolicDBName = SymbolicDBName;
  target->DBName = DBName;
  target->Provider = Provider;
  for (CFormatWorker* child : children_) {
    if (!target->AddChildWorker(child)) return false;
  }
  return true;
}

bool CFormatWorker::HasNonPropChildWorker() {
  for (CFormatWorker* child : children_) {
    if (!child->HasPropertyData()) return true;
  }
  return false;
}

void CFormatWorker::ResetTreeStartVariables() {
  TreeStartActiontyp = 0;
  TreeStartElementtyp = "Undefined";
  TextFocusActive = false;
}

}  // namespace vexo
