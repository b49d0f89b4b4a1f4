#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "foundation/string_ex.h"
#include "model/expression/expression.h"
#include "model/ifs/parameters.h"
#include "model/ifs/sql_command.h"

namespace vexo {

class CXmlDocument;

// What a level of a condition-lock path stands for.
enum class ConditionLockLevelType : int32_t {
  kIFS = 1,
  kOpenedEntity = 2,      // opened, without a sub-IFS
  kEntityWithSubIFS = 3,  // not opened, with a sub-IFS
  kOpenedEntityWithSubIFS = 4,
};

// One level of a path through an IFS: the IFS itself or an entity on the way
// down, with its names and show settings.
struct CConditionLockLevel {
  CStringEx OpenedName;
  CStringEx Name;
  int32_t Type = 1;
  bool ShowSubIFS = false;
  bool ShowHierarchical = false;
  bool ShowExpanded = false;
  int32_t ShowBehaviour = 0;  // 0 to 4
  bool ShowAddCondition = false;
  bool ShowAddFreeSelection = false;
};

// A path through an IFS, addressed by its key: the level names joined with
// ".". The execution engine keeps one for the place where it stands; every
// item of a condition-lock document carries one.
class CConditionLockItem {
 public:
  CConditionLockItem() = default;
  CConditionLockItem(const CConditionLockItem&) = delete;
  CConditionLockItem& operator=(const CConditionLockItem&) = delete;
  virtual ~CConditionLockItem() = default;

  // The IFS's own level (type 1).
  void AddLevel(const CStringEx& opened_name, const CStringEx& name, bool show_sub_ifs, bool show_hierarchical,
                bool show_expanded, int32_t show_behaviour, bool show_add_condition, bool show_add_free_selection);
  // Entity levels; ShowSubIFS and ShowHierarchical come from the last level
  // (true without one).
  void AddLevelType2(const CStringEx& opened_name, const CStringEx& name, bool show_expanded, int32_t show_behaviour,
                     bool show_add_condition, bool show_add_free_selection);
  void AddLevelType3(const CStringEx& opened_name, const CStringEx& name, bool show_expanded, int32_t show_behaviour,
                     bool show_add_condition, bool show_add_free_selection);
  void AddLevelType4(const CStringEx& opened_name, const CStringEx& name, bool show_expanded, int32_t show_behaviour,
                     bool show_add_condition, bool show_add_free_selection);
  // Nothing happens without a level.
  void RemoveLastLevel();

  [[nodiscard]] CStringEx GetKey() const { return key_; }
  [[nodiscard]] const std::vector<CConditionLockLevel>& GetLevels() const { return levels_; }

  // Replaces the levels by those of the current element ("Name0", "Type0"
  // ...), which end at the first empty name. Always true.
  bool ReadLevels(CXmlDocument& document);

 private:
  void AddEntityLevel(ConditionLockLevelType type, const CStringEx& opened_name, const CStringEx& name,
                      bool show_expanded, int32_t show_behaviour, bool show_add_condition,
                      bool show_add_free_selection);
  void RebuildKey();

  std::vector<CConditionLockLevel> levels_;
  CStringEx key_;
};

// Another condition for an entity.
class CConditionItem : public CConditionLockItem {
 public:
  [[nodiscard]] CStringEx GetConditionName() const { return ConditionName; }

  int32_t ConditionType = 0;
  int32_t ConditionIndex = 0;                                      // read for the types 1 and 2
  CStringEx ConditionName;                                         // read for the types 3 and 4
  CExpression Condition{ExpressionKind::kHierarchyItemCondition};  // the types 2, 4 and 5
  bool DontOptimizeCondition = false;
};

// Switches an entity or the IFS on or off.
class CLockItem : public CConditionLockItem {
 public:
  int32_t ShowBehaviour = 0;  // 0 to 5
};

// Other parameter values.
class CParametersItem : public CConditionLockItem {
 public:
  CParameters Parameters{nullptr};
};

// A free selection: an SQL command of the user's own.
class CFreeSelectionsItem : public CConditionLockItem {
 public:
  CSQLCommand FreeSelection{nullptr, nullptr};
};

// Whether an entity is shown expanded.
class CShowExpandedItem : public CConditionLockItem {
 public:
  bool ShowExpanded = true;
};

// The choices that a user makes for one run ("ConditionLockItems"): items in
// five lists, each found by the key of its path. The system only reads it.
class CConditionLockItems {
 public:
  CConditionLockItems() = default;
  CConditionLockItems(const CConditionLockItems&) = delete;
  CConditionLockItems& operator=(const CConditionLockItems&) = delete;
  ~CConditionLockItems() { Clear(); }

  void Clear();
  // Appends the items of a document whose root is "ConditionLockItems";
  // false when the text does not parse, has another root or an item fails.
  bool LoadFromString(const CStringEx& text);
  // Reads the five lists below the current (root) element.
  bool ReadItems(CXmlDocument& document);

  // The first item of the list with exactly this key, or null.
  [[nodiscard]] CConditionItem* FindConditionItem(const CStringEx& key) const;
  [[nodiscard]] CLockItem* FindLockItem(const CStringEx& key) const;
  [[nodiscard]] CParametersItem* FindParametersItem(const CStringEx& key) const;
  [[nodiscard]] CFreeSelectionsItem* FindFreeSelectionsItem(const CStringEx& key) const;

  [[nodiscard]] const std::vector<std::unique_ptr<CConditionItem>>& GetConditionItems() const {
    return condition_items_.items;
  }
  [[nodiscard]] const std::vector<std::unique_ptr<CLockItem>>& GetLockItems() const { return lock_items_.items; }
  [[nodiscard]] const std::vector<std::unique_ptr<CParametersItem>>& GetParametersItems() const {
    return parameters_items_.items;
  }
  [[nodiscard]] const std::vector<std::unique_ptr<CFreeSelectionsItem>>& GetFreeSelectionsItems() const {
    return free_selections_items_.items;
  }
  [[nodiscard]] const std::vector<std::unique_ptr<CShowExpandedItem>>& GetShowExpandedItems() const {
    return show_expanded_items_.items;
  }

 private:
  // A list in document order with the first item of each key.
  template <class Item>
  struct ItemList {
    std::vector<std::unique_ptr<Item>> items;
    std::unordered_map<std::string, Item*> first_by_key;

    void Append(std::unique_ptr<Item> item);
    [[nodiscard]] Item* Find(const CStringEx& key) const;
    void Clear();
  };

  template <class Item, class ReadItem>
  bool ReadList(CXmlDocument& document, const char* list_name, const char* item_name, ItemList<Item>& list,
                ReadItem read_item);

  ItemList<CConditionItem> condition_items_;
  ItemList<CLockItem> lock_items_;
  ItemList<CParametersItem> parameters_items_;
  ItemList<CFreeSelectionsItem> free_selections_items_;
  ItemList<CShowExpandedItem> show_expanded_items_;
};

}  // namespace vexo
