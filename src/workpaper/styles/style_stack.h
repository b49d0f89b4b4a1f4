#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "workpaper/styles/style_definition.h"

namespace vexo {

struct CStyleStackEntry {
  CStyleDefinition style;
  bool scope_boundary = false;
};

// The formatting in effect while markup is read. Index 0 is the base entry, a
// "Normal" scope boundary that is never removed. The current scope runs from
// the top down to and including the nearest boundary.
class CStyleStack {
 public:
  CStyleStack();

  [[nodiscard]] size_t size() const { return entries_.size(); }
  [[nodiscard]] CStyleStackEntry* Top() { return entries_.empty() ? nullptr : entries_.back().get(); }
  // The top entry when the index is out of range.
  [[nodiscard]] CStyleStackEntry* GetAt(int32_t index);

  bool PushCopy(int32_t index);
  bool PushScope(const CStyleDefinition& style);
  bool PopScope();
  bool RemoveAt(int32_t index);
  bool RemoveTop();
  [[nodiscard]] CStyleStackEntry* FindInScope(int32_t mask);
  void InheritFrom(int32_t index);
  bool EndAttributes(int32_t mask, int32_t& index);

  bool SetPageBreak(int32_t value);
  bool SetKeepNext(int32_t value);
  bool SetKeep(int32_t value);
  bool SetWidow(int32_t value);
  bool SetAlignment(int32_t value);
  bool SetIndents(int32_t left, int32_t right, int32_t first);
  bool SetSpacing(int32_t before, int32_t after, int32_t line, int32_t fourth);
  bool SetDecimalTab(int32_t position, int32_t kind);
  bool ClearTabs();
  bool AddTab(int32_t position, int32_t alignment, const std::string& decimal_character, const std::string& leader);

  void Clear() { entries_.clear(); }

 private:
  // Index of the nearest boundary at or below the top (0 when none).
  [[nodiscard]] size_t ScopeStart() const;
  template <typename Change>
  bool ForScope(Change change);

  std::vector<std::unique_ptr<CStyleStackEntry>> entries_;
};

}  // namespace vexo
