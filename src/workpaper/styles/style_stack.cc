#include "workpaper/styles/style_stack.h"

namespace vexo {

namespace {

constexpr int32_t kCharacterAttributes = kStyleBold | kStyleItalic | kStyleUnderline | kStyleDoubleUnderline |
                                         kStyleStrike | kStyleFontName | kStyleFontSize | kStyleTextColor |
                                         kStyleBackgroundColor | kStyleCodePage;

// The attributes that an entry takes from the one below it: those it does
// not set itself.
int32_t Unset(const CStyleDefinition& style) { return kCharacterAttributes & ~style.attribute_bits; }

}  // namespace

CStyleStack::CStyleStack() {
  auto base = std::make_unique<CStyleStackEntry>();
  base->style.Reset(true);
  base->scope_boundary = true;
  entries_.push_back(std::move(base));
}

CStyleStackEntry* CStyleStack::GetAt(int32_t index) {
  if (index < 0 || static_cast<size_t>(index) >= entries_.size()) return Top();
  return entries_[static_cast<size_t>(index)].get();
}

bool CStyleStack::PushCopy(int32_t index) {
  if (entries_.empty()) return false;
  auto entry = std::make_unique<CStyleStackEntry>();
  if (index < 0 || static_cast<size_t>(index) >= entries_.size()) {
    entry->style.CopyFormatting(entries_.back()->style);
    entries_.push_back(std::move(entry));
    return true;
  }
  if (index == 0) return false;  // nothing lies below the base
  entry->style.CopyFormatting(entries_[static_cast<size_t>(index) - 1]->style);
  entries_.insert(entries_.begin() + index, std::move(entry));
  return true;
}

bool CStyleStack::PushScope(const CStyleDefinition& style) {
  auto entry = std::make_unique<CStyleStackEntry>();
  entry->style.Assign(style);
  entry->scope_boundary = true;
  entries_.push_back(std::move(entry));
  return true;
}

bool CStyleStack::PopScope() {
  while (entries_.size() > 1 && !entries_.back()->scope_boundary) entries_.pop_back();
  if (entries_.size() > 1) entries_.pop_back();
  return true;
}

bool CStyleStack::RemoveAt(int32_t index) {
  if (index < 0 || static_cast<size_t>(index) >= entries_.size()) return false;
  if (entries_[static_cast<size_t>(index)]->scope_boundary) return false;
  entries_.erase(entries_.begin() + index);
  return true;
}

bool CStyleStack::RemoveTop() {
  if (entries_.size() <= 1) return false;
  entries_.pop_back();
  return true;
}

size_t CStyleStack::ScopeStart() const {
  for (size_t i = entries_.size(); i-- > 0;) {
    if (entries_[i]->scope_boundary) return i;
  }
  return 0;
}

CStyleStackEntry* CStyleStack::FindInScope(int32_t mask) {
  for (size_t i = entries_.size(); i-- > 0;) {
    CStyleStackEntry* entry = entries_[i].get();
    if (i == 0 || entry->scope_boundary) return nullptr;
    if (entry->style.attribute_bits & mask) return entry;
  }
  return nullptr;
}

void CStyleStack::InheritFrom(int32_t index) {
  if (index < 0 || static_cast<size_t>(index) >= entries_.size()) return;
  for (size_t i = static_cast<size_t>(index) + 1; i < entries_.size(); ++i) {
    CStyleDefinition& style = entries_[i]->style;
    style.TakeAttributes(entries_[i - 1]->style, Unset(style));
  }
}

bool CStyleStack::EndAttributes(int32_t mask, int32_t& index) {
  index = -1;
  size_t found = 0;
  for (size_t i = entries_.size(); i-- > 0;) {
    CStyleStackEntry* entry = entries_[i].get();
    if (i == 0 || entry->scope_boundary) return true;
    if (entry->style.attribute_bits & mask) {
      found = i;
      break;
    }
  }
  if (found == 0) return true;
  index = static_cast<int32_t>(found);
  for (size_t i = found + 1; i < entries_.size(); ++i) {
    CStyleDefinition& style = entries_[i]->style;
    const CStyleDefinition& below = entries_[i == found + 1 ? found - 1 : i - 1]->style;
    int32_t take = mask & kCharacterAttributes;
    if (mask & kStyleInheritsAll) take |= Unset(style);
    style.TakeAttributes(below, take);
  }
  RemoveAt(index);
  return true;
}

template <typename Change>
bool CStyleStack::ForScope(Change change) {
  if (entries_.empty()) return true;
  const size_t start = ScopeStart();
  for (size_t i = entries_.size(); i-- > start;) change(entries_[i]->style);
  return true;
}

bool CStyleStack::SetPageBreak(int32_t value) {
  return ForScope([value](CStyleDefinition& s) { s.page_break_before = value; });
}
bool CStyleStack::SetKeepNext(int32_t value) {
  return ForScope([value](CStyleDefinition& s) { s.keep_next = value; });
}
bool CStyleStack::SetKeep(int32_t value) {
  return ForScope([value](CStyleDefinition& s) { s.keep_together = value; });
}
bool CStyleStack::SetWidow(int32_t value) {
  return ForScope([value](CStyleDefinition& s) { s.widow_control = value; });
}
bool CStyleStack::SetAlignment(int32_t value) {
  return ForScope([value](CStyleDefinition& s) { s.alignment = value; });
}
bool CStyleStack::SetIndents(int32_t left, int32_t right, int32_t first) {
  return ForScope([&](CStyleDefinition& s) { s.SetIndents(left, right, first); });
}
bool CStyleStack::SetSpacing(int32_t before, int32_t after, int32_t line, int32_t fourth) {
  return ForScope([&](CStyleDefinition& s) { s.SetSpacing(before, after, line, fourth); });
}
bool CStyleStack::SetDecimalTab(int32_t position, int32_t kind) {
  return ForScope([&](CStyleDefinition& s) {
    s.decimal_tab_position = position;
    s.decimal_character_kind = kind;
  });
}
bool CStyleStack::ClearTabs() {
  return ForScope([](CStyleDefinition& s) { s.ClearTabs(); });
}
bool CStyleStack::AddTab(int32_t position, int32_t alignment, const std::string& decimal_character,
                         const std::string& leader) {
  return ForScope([&](CStyleDefinition& s) { s.AddTab(position, alignment, decimal_character, leader); });
}

}  // namespace vexo
