#include "workpaper/worker/format_worker.h"

#include "model/expression/expression_evaluator.h"
#include "repository/prop_stone.h"
#include "repository/work_paper_fields.h"
#include "repository/work_paper_result_copies.h"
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

bool CFormatWorker::GetVariableValue(const CStringEx& module, const CStringEx& name, CTypedValue& value) {
  // The run recorded a qualified name under its whole spelling.
  return GetWorkerVariable(VisibilityValueKey(module, name), value);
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
    auto found = current_item_values_->find(CStringEx(name));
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
  for (const auto& item : constants_) target->AddConstant(item.get());
  for (const auto& item : keys_) target->AddKey(item.get());
  for (const auto& item : texts_) target->AddText(item.get());
  for (const auto& item : areas_) target->AddArea(item.get());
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

namespace vexo {

namespace {

template <typename Item>
void AddCopy(std::vector<std::unique_ptr<Item>>& list, const Item* item) {
  if (item != nullptr) list.push_back(std::make_unique<Item>(*item));
}

template <typename Item>
Item* ItemAt(const std::vector<std::unique_ptr<Item>>& list, size_t i) {
  return i < list.size() ? list[i].get() : nullptr;
}

bool IsTrue(const CTypedValue& value) { return value.GetBool(); }

}  // namespace

void CFormatWorker::AddConstant(const CWorkPaperConstantCopy* item) { AddCopy(constants_, item); }
void CFormatWorker::AddKey(const CWorkPaperKeyCopy* item) { AddCopy(keys_, item); }
void CFormatWorker::AddText(const CWorkPaperTextCopy* item) { AddCopy(texts_, item); }
void CFormatWorker::AddArea(const CWorkPaperAreaCopy* item) { AddCopy(areas_, item); }
CWorkPaperKeyCopy* CFormatWorker::GetKey(size_t i) const { return ItemAt(keys_, i); }
CWorkPaperTextCopy* CFormatWorker::GetText(size_t i) const { return ItemAt(texts_, i); }
CWorkPaperAreaCopy* CFormatWorker::GetArea(size_t i) const { return ItemAt(areas_, i); }

void CFormatWorker::GetConstantNames(std::vector<std::string>& names) const {
  for (const auto& constant : constants_) names.push_back(constant->Name);
}

namespace {

template <typename Item>
bool EvaluateVisibility(CFormatWorker& worker, const Item* item, CTypedValue& value, const VisibilityValues*& current) {
  if (item == nullptr) return false;
  current = &item->values;
  const bool result = worker.EvaluateExpression(1, value, item->visibility);
  current = nullptr;
  return result;
}

}  // namespace

bool CFormatWorker::EvaluateKeyVisibility(const CWorkPaperKeyCopy* key, CTypedValue& value) {
  return EvaluateVisibility(*this, key, value, current_item_values_);
}

bool CFormatWorker::EvaluateTextVisibility(const CWorkPaperTextCopy* text, CTypedValue& value) {
  return EvaluateVisibility(*this, text, value, current_item_values_);
}

bool CFormatWorker::EvaluateAreaVisibility(const CWorkPaperAreaCopy* area, CTypedValue& value) {
  return EvaluateVisibility(*this, area, value, current_item_values_);
}

bool CFormatWorker::EvaluateExpression(int32_t mode, CTypedValue& value, const CExpression& expression) {
  if (expression.text().empty()) {
    value = CTypedValue(true);
    return true;
  }
  try {
    CExpressionEvaluator evaluator(0, this);
    if (!evaluator.Evaluate(expression.text(), expression.symbols(), expression.values())) return false;
    return evaluator.EvaluateTokens(mode == 1, value) == 0;
  } catch (int32_t code) {
    switch (code) {
      case 101:
        value = CTypedValue(false);
        return true;
      case 102:
        value = CTypedValue(true);
        return true;
      case 103:
        value = CTypedValue("");
        return true;
      case 104:
        value = CTypedValue(int32_t{0});
        return true;
      default:
        return false;
    }
  } catch (...) {
    return false;
  }
}

bool CFormatWorker::FindPropertyValue(int32_t type_code, CTypedValue& value, int32_t property_code) {
  for (auto it = children_.rbegin(); it != children_.rend(); ++it) {
    CFormatWorker* child = *it;
    if (!child->HasPropertyData()) continue;
    CPropStone* data = child->GetPropertyData();
    if (data != nullptr && data->GetType() == type_code) return data->GetPropertyValueByCode(property_code, value);
  }
  return false;
}

bool CFormatWorker::GetPdfPermissionFlags(CTypedValue& scratch, int32_t& flags) {
  constexpr int32_t kPdf = 330;
  if (FindPropertyValue(kPdf, scratch, 341) && IsTrue(scratch)) flags |= 1;
  if (FindPropertyValue(kPdf, scratch, 345) && !IsTrue(scratch)) flags |= 0x80;
  if (FindPropertyValue(kPdf, scratch, 344) && IsTrue(scratch)) flags |= 8;
  if (FindPropertyValue(kPdf, scratch, 342) && IsTrue(scratch)) flags |= 2;
  if (FindPropertyValue(kPdf, scratch, 343) && IsTrue(scratch)) flags |= 4;
  return true;
}

void CFormatWorker::AddCopyFileOutputs(CGeneratedFileList& files) {
  constexpr int32_t kCopyFile = 1430;
  for (CFormatWorker* child : children_) {
    if (!child->HasPropertyData()) continue;
    CPropStone* data = child->GetPropertyData();
    if (data == nullptr || data->GetType() != kCopyFile) continue;
    CTypedValue source;
    CTypedValue target;
    if (!data->GetPropertyValueByCode(1431, source) || !data->GetPropertyValueByCode(1432, target)) continue;
    files.push_back(CGeneratedFileInfo{source.GetText(), "", 0, 3, target.GetText(), 0});
  }
}

bool CFormatWorker::FindFreePropertyValue(CTypedValue& value, const std::string& name) {
  for (auto it = children_.rbegin(); it != children_.rend(); ++it) {
    CFormatWorker* child = *it;
    if (!child->HasPropertyData()) continue;
    CPropStone* data = child->GetPropertyData();
    if (data == nullptr || data->GetType() != 0 || data->FindProperty(CStringEx(name)) == nullptr) continue;
    return data->GetPropertyValue(CStringEx(name), value);
  }
  return false;
}

}  // namespace vexo
