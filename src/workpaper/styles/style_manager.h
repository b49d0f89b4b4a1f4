#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "workpaper/styles/style_definition.h"
#include "workpaper/styles/style_stack.h"

namespace vexo {

// How the output converters read the formatting of the markup reader.
class CBridgeToStyleManager {
 public:
  // The top entry of the style stack; null when the stack is empty.
  virtual CStyleDefinition* GetCurrentStyle() = 0;
  // The selected style; "Normal" when none is selected.
  virtual CStyleDefinition* GetSelectedStyle() = 0;
  virtual std::string GetSelectedStyleName() = 0;
  virtual CStyleDefinition* FindNormalStyle() = 0;

 protected:
  ~CBridgeToStyleManager() = default;
};

// The named styles of one conversion and its style stack. Styles are created
// on first definition or reference and live as long as the manager.
class CVexoStyleManager : public CBridgeToStyleManager {
 public:
  CVexoStyleManager();
  virtual ~CVexoStyleManager();
  CVexoStyleManager(const CVexoStyleManager&) = delete;
  CVexoStyleManager& operator=(const CVexoStyleManager&) = delete;

  CStyleDefinition* GetCurrentStyle() override;
  CStyleDefinition* GetSelectedStyle() override;
  std::string GetSelectedStyleName() override { return selected_name_; }
  CStyleDefinition* FindNormalStyle() override { return FindStyle("Normal"); }

  // Exact name first, then the first style in name order equal to it
  // ignoring letter case.
  [[nodiscard]] CStyleDefinition* FindStyle(const std::string& name);
  CStyleDefinition* CreateStyle(const std::string& name, const std::string& based_on);

  void BeginStyleDefinition(const std::string& name);
  CStyleDefinition* GetStyleInDefinition();
  void EndStyleDefinition();
  void SelectStyle(const std::string& name);
  void PushNormalScope();

  // Scopes for headers, footers, frames and layers: the selected style and
  // the current style name are saved when one opens and come back when it
  // closes. Scopes nest, so the saved selections do too.
  void SaveSelection();
  void RestoreSelection();
  [[nodiscard]] size_t GetStackDepth() const { return stack_.size(); }

  [[nodiscard]] CStyleStack& stack() { return stack_; }

 private:
  struct SavedSelection {
    std::string selected;
    std::string current;
  };
  std::string selected_name_;
  std::vector<SavedSelection> saved_selections_;
  CStyleDefinition* selected_ = nullptr;
  CStyleDefinition* in_definition_ = nullptr;
  std::map<std::string, std::unique_ptr<CStyleDefinition>> styles_;
  CStyleStack stack_;
};

}  // namespace vexo
