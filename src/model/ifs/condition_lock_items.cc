/*
 * Keeps conditions, locks, parameters, free selections and expanded states, each tied to a path of
 * levels, and reads them from XML. The names along an item's path form its key, which is rebuilt
 * whenever the level methods here change the path. Loading parses the text, fills the lists one
 * after the other and enters each item in its list's key index; the Find methods then answer from
 * that index. A key must therefore be final before its item is appended.
 */
#include "model/ifs/condition_lock_items.h"

#include <string>

#include "foundation/xml_document.h"

namespace vexo {
namespace {

constexpr int32_t kMaxLevelShowBehaviour = 4;
constexpr int32_t kMaxLockShowBehaviour = 5;

// Condition types that carry an index, a name, or an expression of their own.
bool HasConditionIndex(int32_t type) { return type == 1 || type == 2; }
bool HasConditionName(int32_t type) { return type == 3 || type == 4; }
// Types 2 and 4 pass two of these tests: 2 has an index and an expression, 4 a name and an
// expression. Type 5 has the expression alone.
bool HasConditionExpression(int32_t type) { return type == 2 || type == 4 || type == 5; }

// Out-of-range values fall back to 0 and are not clamped: with a maximum of 4, both 5 and -1 give
// 0.
int32_t InRangeOrZero(int32_t value, int32_t max) { return value < 0 || value > max ? 0 : value; }

// Level attributes are numbered from 0 without a separator: "Name" at level 2 is "Name2".
std::string LevelAttribute(const char* name, size_t level) { return name + std::to_string(level); }

}  // namespace

// Levels named "A" and "B" give "A.B"; no levels give an empty key. Only Name counts, so paths
// that differ just in OpenedName, Type or flags share a key.
void CConditionLockItem::RebuildKey() {
  key_.clear();
  for (size_t i = 0; i < levels_.size(); ++i) {
    if (i > 0) key_ += '.';
    key_ += levels_[i].Name;
  }
}

void CConditionLockItem::AddLevel(const CStringEx& opened_name, const CStringEx& name, bool show_sub_ifs,
                                  bool show_hierarchical, bool show_expanded, int32_t show_behaviour,
                                  bool show_add_condition, bool show_add_free_selection) {
  // The values are matched by position, so their order here and in AddEntityLevel must follow that
  // of the level's fields.
  levels_.push_back({opened_name, name, static_cast<int32_t>(ConditionLockLevelType::kIFS), show_sub_ifs,
                     show_hierarchical, show_expanded, show_behaviour, show_add_condition, show_add_free_selection});
  RebuildKey();
}

// Common part of the three entity variants, which differ only in the type they pass. The caller
// does not choose the sub-IFS and hierarchical flags; they come from the level above.
void CConditionLockItem::AddEntityLevel(ConditionLockLevelType type, const CStringEx& opened_name,
                                        const CStringEx& name, bool show_expanded, int32_t show_behaviour,
                                        bool show_add_condition, bool show_add_free_selection) {
  // Both flags are read before the push, while back() is still the parent. The first level has no
  // parent and gets true for both.
  const bool show_sub_ifs = levels_.empty() || levels_.back().ShowSubIFS;
  const bool show_hierarchical = levels_.empty() || levels_.back().ShowHierarchical;
  levels_.push_back({opened_name, name, static_cast<int32_t>(type), show_sub_ifs, show_hierarchical, show_expanded,
                     show_behaviour, show_add_condition, show_add_free_selection});
  RebuildKey();
}

void CConditionLockItem::AddLevelType2(const CStringEx& opened_name, const CStringEx& name, bool show_expanded,
                                       int32_t show_behaviour, bool show_add_condition, bool show_add_free_selection) {
  AddEntityLevel(ConditionLockLevelType::kOpenedEntity, opened_name, name, show_expanded, show_behaviour,
                 show_add_condition, show_add_free_selection);
}

void CConditionLockItem::AddLevelType3(const CStringEx& opened_name, const CStringEx& name, bool show_expanded,
                                       int32_t show_behaviour, bool show_add_condition, bool show_add_free_selection) {
  AddEntityLevel(ConditionLockLevelType::kEntityWithSubIFS, opened_name, name, show_expanded, show_behaviour,
                 show_add_condition, show_add_free_selection);
}

void CConditionLockItem::AddLevelType4(const CStringEx& opened_name, const CStringEx& name, bool show_expanded,
                                       int32_t show_behaviour, bool show_add_condition, bool show_add_free_selection) {
  AddEntityLevel(ConditionLockLevelType::kOpenedEntityWithSubIFS, opened_name, name, show_expanded, show_behaviour,
                 show_add_condition, show_add_free_selection);
}

// Turns "A.B" back into "A"; without levels it does nothing.
void CConditionLockItem::RemoveLastLevel() {
  if (levels_.empty()) return;
  levels_.pop_back();
  RebuildKey();
}

// Replaces the present levels by those in the current element's numbered attributes. It always
// returns true: an element without "Name0" gives an item with no levels and an empty key.
bool CConditionLockItem::ReadLevels(CXmlDocument& document) {
  levels_.clear();
  for (size_t i = 0;; ++i) {
    CConditionLockLevel level;
    level.Name = document.GetAttribute(LevelAttribute("Name", i).c_str());
    // The first missing or empty name ends the path, so with "Name0", "Name1" and "Name3" present
    // only two levels are read.
    if (level.Name.empty()) break;
    level.OpenedName = document.GetAttribute(LevelAttribute("OpenedName", i).c_str());
    level.Type = document.GetAttributeInt(LevelAttribute("Type", i).c_str());
    level.ShowSubIFS = document.GetAttributeInt(LevelAttribute("ShowSubIFS", i).c_str()) != 0;
    level.ShowHierarchical = document.GetAttributeInt(LevelAttribute("ShowHierarchical", i).c_str()) != 0;
    level.ShowExpanded = document.GetAttributeInt(LevelAttribute("ShowExpanded", i).c_str()) != 0;
    level.ShowBehaviour =
        InRangeOrZero(document.GetAttributeInt(LevelAttribute("ShowBehaviour", i).c_str()), kMaxLevelShowBehaviour);
    level.ShowAddCondition = document.GetAttributeInt(LevelAttribute("ShowAddCondition", i).c_str()) != 0;
    level.ShowAddFreeSelection = document.GetAttributeInt(LevelAttribute("ShowAddFreeSelection", i).c_str()) != 0;
    levels_.push_back(std::move(level));
  }
  // Levels are pushed directly in the loop, so the key is built once here for the whole path.
  RebuildKey();
  return true;
}

// Takes ownership of the item. When a key occurs twice, try_emplace keeps the first item in the
// index; the second is still stored in the list but Find does not return it.
template <class Item>
void CConditionLockItems::ItemList<Item>::Append(std::unique_ptr<Item> item) {
  // The index entry has to be made before the move, which leaves `item` null. The pointer remains
  // right because the object itself stays in place.
  first_by_key.try_emplace(item->GetKey(), item.get());
  items.push_back(std::move(item));
}

// Gives a pointer that the list still owns, or null for an unknown key. It is valid until the list
// is cleared.
template <class Item>
Item* CConditionLockItems::ItemList<Item>::Find(const CStringEx& key) const {
  const auto found = first_by_key.find(key);
  return found == first_by_key.end() ? nullptr : found->second;
}

template <class Item>
void CConditionLockItems::ItemList<Item>::Clear() {
  // The index holds plain pointers into the items, so it is emptied before they are destroyed.
  first_by_key.clear();
  items.clear();
}

void CConditionLockItems::Clear() {
  condition_items_.Clear();
  lock_items_.Clear();
  parameters_items_.Clear();
  free_selections_items_.Clear();
  show_expanded_items_.Clear();
}

// Fails when the text is not accepted as a document or has no "ConditionLockItems" element. The
// lists are not cleared here: new items join those already held, and on equal keys the earlier one
// is found.
bool CConditionLockItems::LoadFromString(const CStringEx& text) {
  CXmlDocument document;
  if (!document.SetDocument(text) || !document.FindElement("ConditionLockItems")) return false;
  return ReadItems(document);
}

// Reads one list element and leaves the document where it was. A missing list counts as success.
// The first item whose reader fails ends the list; that item is dropped, while those before it
// stay.
template <class Item, class ReadItem>
bool CConditionLockItems::ReadList(CXmlDocument& document, const char* list_name, const char* item_name,
                                   ItemList<Item>& list, ReadItem read_item) {
  if (!document.FindChildElement(list_name)) return true;
  document.EnterElement();
  bool read = true;
  while (read && document.FindChildElement(item_name)) {
    auto item = std::make_unique<Item>();
    document.EnterElement();
    read = read_item(*item);
    // Left before the result is looked at, so entering and leaving stay paired when an item fails.
    document.LeaveElement();
    if (read) list.Append(std::move(item));
  }
  document.LeaveElement();
  return read;
}

bool CConditionLockItems::ReadItems(CXmlDocument& document) {
  bool result = ReadList(document, "ConditionItems", "ConditionItem", condition_items_, [&](CConditionItem& item) {
    item.ReadLevels(document);
    item.ConditionType = document.GetAttributeInt("ConditionType");
    // Which attributes are read depends on the type just read, so ConditionType must come first.
    // For type 4 these are the name and the expression; the index keeps its initial value.
    if (HasConditionIndex(item.ConditionType)) item.ConditionIndex = document.GetAttributeInt("ConditionIndex");
    if (HasConditionName(item.ConditionType)) item.ConditionName = document.GetAttribute("ConditionName");
    if (HasConditionExpression(item.ConditionType)) {
      item.Condition.ReadXML(document);
      item.DontOptimizeCondition = document.GetAttributeInt("DontOptimizeCondition") != 0;
    }
    return true;
  });
  // For this and the lists below, the ReadList call stands left of `&& result`. In the other order
  // an earlier failure would skip the call and leave the list unread.
  result = ReadList(document, "LockItems", "LockItem", lock_items_,
                    [&](CLockItem& item) {
                      // A lock allows 0 to 5 here, whereas the ShowBehaviour of a level stops at
                      // 4.
                      item.ShowBehaviour =
                          InRangeOrZero(document.GetAttributeInt("ShowBehaviour"), kMaxLockShowBehaviour);
                      return item.ReadLevels(document);
                    }) &&
           result;
  result = ReadList(document, "ParametersItems", "ParametersItem", parameters_items_,
                    [&](CParametersItem& item) {
                      // The outcome is kept in a variable so that the levels are read even when
                      // the parameters fail; the item is then still rejected as a whole.
                      const bool read = item.Parameters.ReadXML(document);
                      return item.ReadLevels(document) && read;
                    }) &&
           result;
  result = ReadList(document, "FreeSelectionsItems", "FreeSelectionsItem", free_selections_items_,
                    [&](CFreeSelectionsItem& item) {
                      // Same order as for the parameters: content first, then levels, and both
                      // must succeed for the item to be kept.
                      const bool read = item.FreeSelection.ReadXML(document);
                      return item.ReadLevels(document) && read;
                    }) &&
           result;
  result = ReadList(document, "ShowExpandedItems", "ShowExpandedItem", show_expanded_items_,
                    [&](CShowExpandedItem& item) {
                      item.ShowExpanded = document.GetAttributeInt("ShowExpanded") != 0;
                      return item.ReadLevels(document);
                    }) &&
           result;
  // True only if no list reported a failure. On false, the items read up to then remain in their
  // lists and can be found.
  return result;
}

// Like the other Find methods, expects the full dotted key as RebuildKey forms it; part of a path
// finds only an item that ends there.
CConditionItem* CConditionLockItems::FindConditionItem(const CStringEx& key) const {
  return condition_items_.Find(key);
}

CLockItem* CConditionLockItems::FindLockItem(const CStringEx& key) const { return lock_items_.Find(key); }

CParametersItem* CConditionLockItems::FindParametersItem(const CStringEx& key) const {
  return parameters_items_.Find(key);
}

CFreeSelectionsItem* CConditionLockItems::FindFreeSelectionsItem(const CStringEx& key) const {
  return free_selections_items_.Find(key);
}

}  // namespace vexo
