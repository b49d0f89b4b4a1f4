#pragma once

#include <cstdint>
#include <vector>

#include "foundation/string_ex.h"
#include "model/sync_engine_base.h"

namespace vexo {

class CERNode;
class CIFSNode;
class CModuleObject;

// Item kinds within each module kind. The values are stored and compared.
enum class ERModelItemKind : int32_t {
  kMainProperty = 1,
  kField = 2,
  kParam = 3,
  kRelation = 4,
  kNode = 5,
  kFreeSelectTables = 6,
};

enum class IFSItemKind : int32_t {
  kMainProperty = 1,
  kField = 2,
  kConnection = 3,
  kNode = 4,
  kHitName = 5,
  kVariable = 6,
  kAssignment = 7,
  kPreProcess = 8,
  kPostProcess = 9,
  kCondition = 10,
  kConditionVariations = 11,
  kParameters = 12,
  kSQLCommand = 13,
  kSQLCommandVariations = 14,
  kGlobalERTable = 15,
};

enum class WorkPaperItemKind : int32_t {
  kStoneMainProperty = 1,
  kTemplateMainProperty = 2,
  kConstant = 3,
  kKey = 4,
  kText = 5,
  kArea = 6,
  kLink = 7,
  kGraphic = 8,
  kDBStone = 9,
  kDBStoneField = 10,
  kDBTemplateFile = 11,
  kDBTemplateTable = 12,
  kPropStoneFile = 13,
  kPropStone = 14,
};

// The shared virtual base of every model object: the module that the object
// is attached to (not owned; null when unattached). The item interfaces below
// attach on construction and detach on destruction. The answers that a
// module asks of its items default to empty; the classes that know them
// (main properties, the IFS node) override them.
class CModuleItem : public virtual CSyncEngineBase {
 public:
  CModuleItem() = default;
  // A copy starts unattached: its item interface joins the source's module.
  // Assignment keeps the module that the object belongs to.
  CModuleItem(const CModuleItem& /*other*/) : CSyncEngineBase() {}
  CModuleItem& operator=(const CModuleItem& /*other*/) { return *this; }
  ~CModuleItem() override;

  [[nodiscard]] CModuleObject* GetOwner() const { return owner_; }
  [[nodiscard]] virtual int32_t GetItemKind() const = 0;

  // Leaves the current module (if any) and joins the given one at the end of
  // its list; false when the module is null.
  bool AttachToModule(CModuleObject* module);

  // Questions about the owning module; empty or null without an owner.
  [[nodiscard]] CStringEx GetERModelName() const;
  [[nodiscard]] CStringEx GetIFSName() const;
  [[nodiscard]] CStringEx GetIFSERModelName() const;
  [[nodiscard]] CStringEx GetModuleName() const;
  [[nodiscard]] CIFSNode* FindModuleEntity(const CStringEx& name) const;
  [[nodiscard]] CIFSNode* FindEntityByName(const CStringEx& name) const { return FindModuleEntity(name); }
  [[nodiscard]] CStringEx GetGlobalTableRealName(const CStringEx& global_table) const;
  void NotifyModuleItems() const;
  void RefreshModuleItems() const;

  // What this item answers when its module asks.
  [[nodiscard]] virtual CStringEx ItemERModelName() const { return {}; }
  [[nodiscard]] virtual CStringEx ItemIFSName() const { return {}; }
  [[nodiscard]] virtual CStringEx ItemIFSERModelName() const { return {}; }
  [[nodiscard]] virtual CStringEx ItemWorkPaperName() const { return {}; }
  [[nodiscard]] virtual CStringEx ItemGlobalTableRealName(const CStringEx& /*global_table*/) const { return {}; }
  // The entity accessor: the IFS node answers itself, with its Name and
  // whether it is the main entity, and the table that it reads.
  [[nodiscard]] virtual CIFSNode* ItemNode() { return nullptr; }
  [[nodiscard]] virtual CStringEx ItemNodeName() const { return {}; }
  [[nodiscard]] virtual bool ItemIsMainEntity() const { return false; }
  [[nodiscard]] virtual CStringEx ItemTableName() const { return {}; }
  virtual void ItemNotify() {}
  virtual void ItemRefresh() {}

 protected:
  // Called by the item interfaces; a null module leaves the item unattached.
  void Attach(CModuleObject* module);
  void Detach();

 private:
  friend class CModuleObject;
  CModuleObject* owner_ = nullptr;
};

// An item of an ER model module.
class CERModelItem : public virtual CModuleItem {
 public:
  CERModelItem(ERModelItemKind kind, CModuleObject* module);
  // A copy joins the source's module, behind everything attached before it.
  CERModelItem(const CERModelItem& other);
  CERModelItem& operator=(const CERModelItem&) = default;
  ~CERModelItem() override;
  [[nodiscard]] int32_t GetItemKind() const override { return static_cast<int32_t>(kind_); }

  // What the model's items do when a table, field or relation of the model
  // changes its name or goes, and what they answer about the model; none
  // has an effect by default.
  virtual void ItemRenameTable(const CStringEx& /*old_name*/, const CStringEx& /*new_name*/) {}
  virtual void ItemRemoveTable(const CStringEx& /*name*/) {}
  virtual void ItemRenameField(const CStringEx& /*table*/, const CStringEx& /*old_name*/,
                               const CStringEx& /*new_name*/) {}
  virtual void ItemRenameRelation(const CStringEx& /*child_table*/, const CStringEx& /*parent_table*/,
                                  const CStringEx& /*old_name*/, const CStringEx& /*new_name*/) {}
  // False when the item is a relation of the parent side that already
  // carries the name between the two tables.
  [[nodiscard]] virtual bool ItemCheckRelationName(const CStringEx& /*child_table*/, const CStringEx& /*parent_table*/,
                                                   const CStringEx& /*unused*/, const CStringEx& /*name*/) const {
    return true;
  }
  [[nodiscard]] virtual bool ItemShowRelNames() const { return true; }
  [[nodiscard]] virtual CStringEx ItemDBNameProduction() const { return {}; }
  [[nodiscard]] virtual CStringEx ItemDBNameTest() const { return {}; }
  [[nodiscard]] virtual CERNode* ItemERNode() { return nullptr; }

  // Display values that the model diagram pushes to a node.
  virtual void ItemSetDisplayText(const CStringEx& /*text*/, int32_t /*number*/) {}
  virtual void ItemSetColor(int32_t /*value*/) {}
  virtual void ItemSetColorBack(int32_t /*value*/) {}
  virtual void ItemSetColorHeader(int32_t /*value*/) {}
  virtual void ItemSetColorHeaderSel(int32_t /*value*/) {}
  virtual void ItemSetColorHeaderText(int32_t /*value*/) {}
  virtual void ItemSetColorHeaderSelText(int32_t /*value*/) {}
  virtual void ItemSetColorSelectedItem(int32_t /*value*/) {}
  virtual void ItemSetMoveable(bool /*value*/) {}
  virtual void ItemSetSelectable(bool /*value*/) {}
  virtual void ItemSetVisible(bool /*value*/) {}
  virtual void ItemSetSizeable(bool /*value*/) {}

 private:
  ERModelItemKind kind_;
};

// An item of an IFS module.
class CIFSItem : public virtual CModuleItem {
 public:
  CIFSItem(IFSItemKind kind, CModuleObject* module);
  // A copy joins the source's module, behind everything attached before it.
  CIFSItem(const CIFSItem& other);
  CIFSItem& operator=(const CIFSItem&) = default;
  ~CIFSItem() override;
  [[nodiscard]] int32_t GetItemKind() const override { return static_cast<int32_t>(kind_); }

  // A table (entity) of the IFS changes its name.
  virtual void ItemRenameTable(const CStringEx& /*old_name*/, const CStringEx& /*new_name*/) {}

  // What the IFS's main items answer about the IFS; empty or no effect for
  // all other items.
  [[nodiscard]] virtual CStringEx ItemParamTable() const { return {}; }
  virtual void ItemSetParamTable(const CStringEx& /*table*/) {}
  [[nodiscard]] virtual bool ItemShowRelNames() const { return false; }
  [[nodiscard]] virtual bool ItemShowHitLines() const { return false; }
  // Appends the names of the IFS's global ER tables (the main node's).
  virtual void ItemListGlobalERTables(std::vector<CStringEx>& /*names*/) const {}
  virtual void ItemNotifyWhenMain() {}

  // Display values that the IFS diagram pushes to a node; false when the
  // item does not take them.
  virtual void ItemSetDisplayText(const CStringEx& /*text*/, int32_t /*state*/) {}
  virtual bool ItemSetColor(int32_t /*value*/) { return false; }
  virtual bool ItemSetColorBack(int32_t /*value*/) { return false; }
  virtual bool ItemSetColorHeader(int32_t /*value*/) { return false; }
  virtual bool ItemSetColorHeaderSel(int32_t /*value*/) { return false; }
  virtual bool ItemSetColorHeaderText(int32_t /*value*/) { return false; }
  virtual bool ItemSetColorHeaderSelText(int32_t /*value*/) { return false; }
  virtual bool ItemSetColorSelectedItem(int32_t /*value*/) { return false; }
  virtual bool ItemSetMoveable(bool /*value*/) { return false; }
  virtual bool ItemSetSelectable(bool /*value*/) { return false; }
  virtual bool ItemSetVisible(bool /*value*/) { return false; }
  virtual bool ItemSetSizeable(bool /*value*/) { return false; }

 protected:
  // The post-process is built as a pre-process and then turned.
  void SetItemKind(IFSItemKind kind) { kind_ = kind; }

 private:
  IFSItemKind kind_;
};

// An item of a template or stone module (also of the property-stone and
// database-stone files).
class CWorkPaperItem : public virtual CModuleItem {
 public:
  CWorkPaperItem(WorkPaperItemKind kind, CModuleObject* module);
  // A copy joins the source's module, behind everything attached before it.
  CWorkPaperItem(const CWorkPaperItem& other);
  CWorkPaperItem& operator=(const CWorkPaperItem&) = default;
  ~CWorkPaperItem() override;
  [[nodiscard]] int32_t GetItemKind() const override { return static_cast<int32_t>(kind_); }

 private:
  WorkPaperItemKind kind_;
};

// The part of a path after its last "/" or "\", and the part before it; the
// whole text when it holds neither.
[[nodiscard]] CStringEx GetFileNamePart(const CStringEx& path);
[[nodiscard]] CStringEx GetFolderPart(const CStringEx& path);

}  // namespace vexo
