#include "workpaper/styles/style_manager.h"

#include <strings.h>

namespace vexo {

namespace {

constexpr const char* kNormal = "Normal";

}  // namespace

CVexoStyleManager::CVexoStyleManager() {
  auto normal = std::make_unique<CStyleDefinition>();
  normal->Reset(true);
  selected_ = normal.get();
  styles_.emplace(kNormal, std::move(normal));
}

CVexoStyleManager::~CVexoStyleManager() { stack_.Clear(); }

CStyleDefinition* CVexoStyleManager::GetCurrentStyle() {
  CStyleStackEntry* top = stack_.Top();
  return top == nullptr ? nullptr : &top->style;
}

CStyleDefinition* CVexoStyleManager::GetSelectedStyle() { return selected_ != nullptr ? selected_ : FindNormalStyle(); }

CStyleDefinition* CVexoStyleManager::FindStyle(const std::string& name) {
  auto exact = styles_.find(name);
  if (exact != styles_.end()) return exact->second.get();
  for (auto& [key, style] : styles_) {
    if (strcasecmp(key.c_str(), name.c_str()) == 0) return style.get();
  }
  return nullptr;
}

CStyleDefinition* CVexoStyleManager::CreateStyle(const std::string& name, const std::string& based_on) {
  auto existing = styles_.find(name);
  if (existing != styles_.end()) return existing->second.get();
  CStyleDefinition* base = based_on.empty() ? nullptr : FindStyle(based_on);
  if (base == nullptr) base = FindNormalStyle();
  auto style = std::make_unique<CStyleDefinition>(name);
  if (base != nullptr) style->CopyFormatting(*base);
  style->style_number = -1;
  CStyleDefinition* made = style.get();
  styles_.emplace(name, std::move(style));
  return made;
}

void CVexoStyleManager::BeginStyleDefinition(const std::string& name) {
  in_definition_ = FindStyle(name);
  if (in_definition_ == nullptr) in_definition_ = FindNormalStyle();
}

CStyleDefinition* CVexoStyleManager::GetStyleInDefinition() {
  if (in_definition_ == nullptr) in_definition_ = FindNormalStyle();
  return in_definition_;
}

void CVexoStyleManager::EndStyleDefinition() {
  if (in_definition_ != nullptr && in_definition_->name == kNormal) {
    CStyleStackEntry* base = stack_.GetAt(0);
    if (base != nullptr) base->style.CopyFormatting(*in_definition_);
  }
  in_definition_ = nullptr;
}

void CVexoStyleManager::SelectStyle(const std::string& name) {
  selected_ = FindStyle(name);
  if (selected_ == nullptr) selected_ = FindNormalStyle();
  selected_name_ = name;
  // Only whether an outer scope lies below the current one matters, so the
  // count stops at two, searched from the top.
  int32_t scopes = 0;
  for (size_t i = stack_.size(); i-- > 0 && scopes < 2;) {
    if (stack_.GetAt(static_cast<int32_t>(i))->scope_boundary) ++scopes;
  }
  stack_.PopScope();
  if (scopes > 1) PushNormalScope();
  CStyleStackEntry* top = stack_.Top();
  if (top != nullptr && selected_ != nullptr) top->style.Assign(*selected_);
}

void CVexoStyleManager::PushNormalScope() {
  CStyleDefinition* normal = FindNormalStyle();
  if (normal != nullptr) stack_.PushScope(*normal);
}

void CVexoStyleManager::SaveSelection() {
  saved_selections_.push_back({selected_ != nullptr ? selected_->name : std::string(), selected_name_});
}

void CVexoStyleManager::RestoreSelection() {
  if (saved_selections_.empty()) return;
  const SavedSelection saved = saved_selections_.back();
  saved_selections_.pop_back();
  SelectStyle(saved.selected.empty() ? std::string("Normal") : saved.selected);
  selected_name_ = saved.current;
}

}  // namespace vexo
