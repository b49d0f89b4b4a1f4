#pragma once

#include <cstdint>
#include <deque>
#include <list>
#include <unordered_map>

#include "foundation/string_ex.h"
#include "model/sync_engine_base.h"

namespace vexo {

class CIFSNode;
class CModuleItem;

// The module type of a loaded unit; stored in hits and compared by the
// reference machinery. kNone marks a module that registry look-ups skip.
enum class ModuleType : int32_t { kNone = 0, kERModel = 1, kIFS = 2, kStone = 3, kTemplate = 4 };

// One loaded ER model, IFS, stone or template: its name, its type and the
// items attached to it in attach order. A module never owns its items; the
// item file that embeds it destroys them first.
class CModuleObject : public CSyncEngineBase {
 public:
  using ItemList = std::list<CModuleItem*>;

  CModuleObject(const CStringEx& name, ModuleType type);
  ~CModuleObject() override;
  CModuleObject(const CModuleObject&) = delete;
  CModuleObject& operator=(const CModuleObject&) = delete;

  [[nodiscard]] const CStringEx& GetName() const { return name_; }
  void SetName(const CStringEx& name) { name_ = name; }
  [[nodiscard]] ModuleType GetModuleType() const { return type_; }
  [[nodiscard]] bool IsModified() const { return modified_; }
  virtual void ClearModified() { modified_ = false; }
  virtual void SetModified() { modified_ = true; }

  // Appends; the same item may stand in the list more than once.
  bool AddItem(CModuleItem* item);
  // Removes the first occurrence; false when the item is not in the list.
  bool RemoveItem(CModuleItem* item);
  [[nodiscard]] const ItemList& GetItems() const { return items_; }

  // The entity of exactly this name among the attached IFS items, or null.
  [[nodiscard]] CIFSNode* FindItemByName(const CStringEx& name) const;
  void GetERModelName(CStringEx& name) const;
  void GetIFSName(CStringEx& name) const;
  void GetIFSERModelName(CStringEx& name) const;
  void GetWorkPaperName(CStringEx& name) const;
  void GetGlobalTableRealName(CStringEx& real_name, const CStringEx& global_table) const;
  void NotifyItems() const;
  void RefreshItems() const;

 private:
  [[nodiscard]] CModuleItem* FirstItemOfKind(int32_t kind) const;

  CStringEx name_;
  ModuleType type_;
  bool modified_ = false;
  ItemList items_;
  // Where each item stands, oldest first, so that removal keeps linear time.
  std::unordered_map<CModuleItem*, std::deque<ItemList::iterator>> positions_;
};

// The three module kinds differ only in the registry list that they join.
class CERModelModule : public CModuleObject {
 public:
  CERModelModule(const CStringEx& name, ModuleType type);
  ~CERModelModule() override;
};

class CIFSModule : public CModuleObject {
 public:
  CIFSModule(const CStringEx& name, ModuleType type);
  ~CIFSModule() override;
};

class CWorkPaperModule : public CModuleObject {
 public:
  CWorkPaperModule(const CStringEx& name, ModuleType type);
  ~CWorkPaperModule() override;
};

}  // namespace vexo
