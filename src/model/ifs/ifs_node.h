#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "foundation/string_ex.h"
#include "foundation/xml_document.h"
#include "model/expression/expression.h"
#include "model/ifs/condition_variations.h"
#include "model/ifs/connection.h"
#include "model/ifs/hit_name.h"
#include "model/ifs/ifs_node_items.h"
#include "model/ifs/parameters.h"
#include "model/module_item.h"
#include "model/node_display.h"
#include "model/reference_procedure.h"
#include "model/rename_listener.h"
#include "model/typed_object.h"

namespace vexo {

// What an IFS diagram draws a node with; the node tells it when to redraw.
class CIFSNodeView {
 public:
  virtual ~CIFSNodeView() = default;
  virtual void UpdateView() = 0;
};

// Prefixes of an entity's source name; a name with none of them is an ER table.
inline constexpr char kGlobalTablePrefix[] = "__GTBL__:";
inline constexpr char kPropStonePrefix[] = "__PST__:";
inline constexpr char kDBStonePrefix[] = "__DBST__:";

// One entity of an IFS, stored as a "Node" element below "Nodes": the
// source that it reads, its conditions, its connections to parent and child
// entities, its hits, variables, assignments, pre- and post-processes and
// global ER tables, and the box that shows it. The node owns copies of what
// is added to its lists.
class CIFSNode : public CTypedObject,
                 public CIFSItem,
                 public CRenameListener1,
                 public CRenameListener2,
                 public CRenameListener3,
                 public CRenameListener4,
                 public CRenameListener5 {
 public:
  static constexpr int32_t kMaxShowBehaviour = 4;
  static constexpr int32_t kMaxTypeOfEntity = 2;
  static constexpr int32_t kMaxReadMethod = 1;
  static constexpr int32_t kMaxChildExecution = 1;
  using ParamTableValues = std::map<std::string, CStringEx>;

  explicit CIFSNode(CModuleObject* module);
  CIFSNode(const CIFSNode&) = delete;
  CIFSNode& operator=(const CIFSNode&) = delete;
  ~CIFSNode() override;

  [[nodiscard]] CStringEx GetName() const { return name_; }
  void SetName(const CStringEx& name) { name_ = name; }
  [[nodiscard]] CStringEx GetComment() const { return comment_; }
  void SetComment(const CStringEx& comment) { comment_ = comment; }
  [[nodiscard]] CStringEx GetOpenedEntityName() const { return opened_entity_name_; }
  void SetOpenedEntityName(const CStringEx& name) { opened_entity_name_ = name; }
  [[nodiscard]] CStringEx GetSubIFS() const { return sub_ifs_; }
  void SetSubIFS(const CStringEx& name) { sub_ifs_ = name; }
  [[nodiscard]] CStringEx GetIdentity() const { return identity_; }
  void SetIdentity(const CStringEx& identity) { identity_ = identity; }
  [[nodiscard]] CStringEx GetWhereClause() const { return where_clause_; }
  void SetWhereClause(const CStringEx& clause) { where_clause_ = clause; }
  [[nodiscard]] CStringEx GetSortField() const { return sort_field_; }
  void SetSortField(const CStringEx& field) { sort_field_ = field; }

  // The source name as stored, and what it names.
  [[nodiscard]] CStringEx GetSourceName() const { return source_name_; }
  void SetSourceName(const CStringEx& name) { source_name_ = name; }
  [[nodiscard]] CStringEx GetPlainSourceName() const;
  [[nodiscard]] bool IsPlainSource() const { return !GetPlainSourceName().empty(); }
  [[nodiscard]] CStringEx GetGlobalTableName() const;
  [[nodiscard]] bool IsGlobalTableSource() const;
  [[nodiscard]] CStringEx GetDBStoneName() const;
  [[nodiscard]] bool IsDBStoneSource() const;
  // The property-stone type code; -1 when the source is not a property stone.
  [[nodiscard]] int32_t GetPropStoneType() const;
  [[nodiscard]] bool IsPropStoneSource() const { return GetPropStoneType() != -1; }
  void SetGlobalTableSource(const CStringEx& name) { source_name_ = kGlobalTablePrefix + name; }
  void SetDBStoneSource(const CStringEx& name) { source_name_ = kDBStonePrefix + name; }
  // The database table that the entity reads: the plain ER table, or the
  // table behind its global ER table, which the main node holds; empty for
  // stone sources.
  [[nodiscard]] CStringEx GetTableName() const;

  [[nodiscard]] CConditionVariations& GetConditionVariations() { return condition_variations_; }
  [[nodiscard]] const CConditionVariations& GetConditionVariations() const { return condition_variations_; }
  [[nodiscard]] CParameters& GetParameters() { return parameters_; }
  [[nodiscard]] const CParameters& GetParameters() const { return parameters_; }
  [[nodiscard]] CSQLCommandVariations& GetSQLCommandVariations() { return sql_command_variations_; }
  [[nodiscard]] const CSQLCommandVariations& GetSQLCommandVariations() const { return sql_command_variations_; }

  // Parameter-table values of the main node, in ascending byte order of
  // their names. Adding a name that is there already changes nothing.
  bool AddParamTableValue(const CStringEx& name, const CStringEx& value);
  bool GetParamTableFieldName(int32_t i, CStringEx& name) const;
  bool GetParamTableFieldValue(int32_t i, CStringEx& value) const;
  void AppendParamTableValues(const ParamTableValues& other);
  void ClearParamTableValues() { param_table_values_.clear(); }
  [[nodiscard]] const ParamTableValues& GetParamTableValues() const { return param_table_values_; }

  // The nine lists. Add stores a copy attached to the node's module; Remove
  // by index is false out of range.
  void AddField(const CIFSField* field);
  void AddConnection(const CConnection* connection);
  void AddConnectionToChild(const CConnection* connection);
  void AddHitName(const CHitName* hit);
  void AddVariable(const CVariable* variable);
  void AddAssignment(const CAssignment* assignment);
  void AddPreProcess(const CPrePostProcess* process);
  void AddPostProcess(const CPrePostProcess* process);
  void AddGlobalERTable(const CGlobalERTable* table);
  bool RemoveField(int32_t index);
  // The first connection that Equals the given one.
  bool RemoveConnection(const CConnection* connection);
  bool RemoveConnectionToChild(const CConnection* connection);
  // The first hit of the same type and hit-name text.
  bool RemoveHitName(const CHitName* hit);
  bool RemoveVariable(int32_t index);
  bool RemoveAssignment(int32_t index);
  bool RemovePreProcess(int32_t index);
  bool RemovePostProcess(int32_t index);
  bool RemoveGlobalERTable(int32_t index);
  bool RemoveAllFields();
  bool RemoveAllConnections();
  bool RemoveAllConnectionsToChild();
  bool RemoveAllHitNames();
  bool RemoveAllVariables();
  bool RemoveAllAssignments();
  bool RemoveAllPreProcesses();
  bool RemoveAllPostProcesses();
  bool RemoveAllGlobalERTables();

  [[nodiscard]] int32_t GetFieldCount() const { return Count(fields_); }
  [[nodiscard]] int32_t GetConnectionCount() const { return Count(connections_); }
  [[nodiscard]] int32_t GetConnectionToChildCount() const { return Count(connections_to_child_); }
  [[nodiscard]] int32_t GetHitNameCount() const { return Count(hit_names_); }
  [[nodiscard]] int32_t GetVariableCount() const { return Count(variables_); }
  [[nodiscard]] int32_t GetAssignmentCount() const { return Count(assignments_); }
  [[nodiscard]] int32_t GetPreProcessCount() const { return Count(pre_processes_); }
  [[nodiscard]] int32_t GetPostProcessCount() const { return Count(post_processes_); }
  [[nodiscard]] int32_t GetGlobalERTableCount() const { return Count(global_er_tables_); }
  [[nodiscard]] CIFSField* GetField(int32_t i) const { return At(fields_, i); }
  [[nodiscard]] CConnection* GetConnection(int32_t i) const { return At(connections_, i); }
  [[nodiscard]] CConnection* GetConnectionToChild(int32_t i) const { return At(connections_to_child_, i); }
  [[nodiscard]] CHitName* GetHitName(int32_t i) const { return At(hit_names_, i); }
  [[nodiscard]] CVariable* GetVariable(int32_t i) const { return At(variables_, i); }
  [[nodiscard]] CAssignment* GetAssignment(int32_t i) const { return At(assignments_, i); }
  [[nodiscard]] CPrePostProcess* GetPreProcess(int32_t i) const { return At(pre_processes_, i); }
  [[nodiscard]] CPrePostProcess* GetPostProcess(int32_t i) const { return At(post_processes_, i); }
  [[nodiscard]] CGlobalERTable* GetGlobalERTable(int32_t i) const { return At(global_er_tables_, i); }
  [[nodiscard]] CGlobalERTable* FindGlobalERTable(const CStringEx& name) const;

  // "Zuweisung(n)", "PreProcess(n)", "PostProcess(n)": n is the 1-based
  // position of the first entry of that name.
  [[nodiscard]] CStringEx GetAssignmentTextForm(const CStringEx& name) const;
  [[nodiscard]] CStringEx GetPreProcessTextForm(const CStringEx& name) const;
  [[nodiscard]] CStringEx GetPostProcessTextForm(const CStringEx& name) const;

  [[nodiscard]] const CNodeDisplay& GetDisplay() const { return display_; }
  CNodeDisplay& MutableDisplay() { return display_; }
  [[nodiscard]] CStringEx GetDisplayText() const { return display_text_; }
  [[nodiscard]] int32_t GetDisplayState() const { return display_state_; }
  void SetDisplayObject(CIFSNodeView* view) { view_ = view; }

  // The primary operations: the node itself, a redraw of its view, and the
  // rename of a plain ER table source.
  virtual CIFSNode* GetNode() { return this; }
  virtual void NotifyDisplay();
  virtual void RenameSource(const CStringEx& old_name, const CStringEx& new_name);

  // Adds a "Node" element below the current element; false when it cannot.
  bool WriteXML(CXmlDocument& document) const;
  // Reads the current "Node" element; false when it has no "NodeUI".
  bool ReadXML(CXmlDocument& document);

  [[nodiscard]] bool IsEntityNamed(const CStringEx& name) const override { return name_ == name; }

  // The names that the node holds: its source, sub-IFS and identity, its
  // three conditions, its parameter-table fields and its connections.
  void ApplyERTableRename(const CStringEx& model, const CStringEx& old_name, const CStringEx& new_name,
                          CReferenceHit& hit) override;
  void FindERTableRename(const CStringEx& model, const CStringEx& old_name, const CStringEx& new_name,
                         ReferenceHits& hits) override;
  void ApplyERTableDelete(const CStringEx& model, const CStringEx& name, CReferenceHit& hit) override;
  void FindERTableDelete(const CStringEx& model, const CStringEx& name, ReferenceHits& hits) override;
  void ApplyERFieldRename(const CStringEx& model, const CStringEx& table, const CStringEx& old_name,
                          const CStringEx& new_name, CReferenceHit& hit) override;
  void FindERFieldRename(const CStringEx& model, const CStringEx& table, const CStringEx& old_name,
                         const CStringEx& new_name, ReferenceHits& hits) override;
  void ApplyERFieldDelete(const CStringEx& model, const CStringEx& table, const CStringEx& name,
                          CReferenceHit& hit) override;
  void FindERFieldDelete(const CStringEx& model, const CStringEx& table, const CStringEx& name,
                         ReferenceHits& hits) override;
  void ApplyERRelationRename(const CStringEx& model, const CStringEx& first_table, const CStringEx& second_table,
                             const CStringEx& old_name, const CStringEx& new_name, CReferenceHit& hit) override;
  void FindERRelationRename(const CStringEx& model, const CStringEx& first_table, const CStringEx& second_table,
                            const CStringEx& old_name, const CStringEx& new_name, ReferenceHits& hits) override;
  void ApplyERRelationDelete(const CStringEx& model, const CStringEx& first_table, const CStringEx& second_table,
                             const CStringEx& name, CReferenceHit& hit) override;
  void FindERRelationDelete(const CStringEx& model, const CStringEx& first_table, const CStringEx& second_table,
                            const CStringEx& name, ReferenceHits& hits) override;
  void ApplyERRelationUpdate(const CStringEx& model, const CStringEx& first_table, const CStringEx& second_table,
                             const CStringEx& name, const CERRelation* relation, CReferenceHit& hit) override;
  void FindERRelationUpdate(const CStringEx& model, const CStringEx& first_table, const CStringEx& second_table,
                            const CStringEx& name, const CERRelation* relation, ReferenceHits& hits) override;

  void ApplyProjectConstantRename(const CStringEx& old_name, const CStringEx& new_name, CReferenceHit& hit) override;
  void FindProjectConstantRename(const CStringEx& old_name, const CStringEx& new_name, ReferenceHits& hits) override;
  void ApplyProjectConstantDelete(const CStringEx& name, CReferenceHit& hit) override;
  void FindProjectConstantDelete(const CStringEx& name, ReferenceHits& hits) override;

  void ApplyIFSRename(const CStringEx& old_name, const CStringEx& new_name, CReferenceHit& hit) override;
  void FindIFSRename(const CStringEx& old_name, const CStringEx& new_name, ReferenceHits& hits) override;
  void ApplyIFSDelete(const CStringEx& name, CReferenceHit& hit) override;
  void FindIFSDelete(const CStringEx& name, ReferenceHits& hits) override;
  void ApplyEntityRename(const CStringEx& ifs, const CStringEx& old_name, const CStringEx& new_name,
                         CReferenceHit& hit) override;
  void FindEntityRename(const CStringEx& ifs, const CStringEx& old_name, const CStringEx& new_name,
                        ReferenceHits& hits) override;
  void ApplyEntityDelete(const CStringEx& ifs, const CStringEx& name, CReferenceHit& hit) override;
  void FindEntityDelete(const CStringEx& ifs, const CStringEx& name, ReferenceHits& hits) override;
  void ApplyVariableRename(const CStringEx& ifs, const CStringEx& entity, const CStringEx& old_name,
                           const CStringEx& new_name, CReferenceHit& hit) override;
  void FindVariableRename(const CStringEx& ifs, const CStringEx& entity, const CStringEx& old_name,
                          const CStringEx& new_name, ReferenceHits& hits) override;
  void ApplyVariableDelete(const CStringEx& ifs, const CStringEx& entity, const CStringEx& name,
                           CReferenceHit& hit) override;
  void FindVariableDelete(const CStringEx& ifs, const CStringEx& entity, const CStringEx& name,
                          ReferenceHits& hits) override;
  void ApplyGlobalERTableRename(const CStringEx& ifs, const CStringEx& old_name, const CStringEx& new_name,
                                CReferenceHit& hit) override;
  void FindGlobalERTableRename(const CStringEx& ifs, const CStringEx& old_name, const CStringEx& new_name,
                               ReferenceHits& hits) override;
  void ApplyGlobalERTableDelete(const CStringEx& ifs, const CStringEx& name, CReferenceHit& hit) override;
  void FindGlobalERTableDelete(const CStringEx& ifs, const CStringEx& name, ReferenceHits& hits) override;

  void ApplyStoneOrTemplateRename(const CStringEx& old_name, const CStringEx& new_name, CReferenceHit& hit) override;
  void FindStoneOrTemplateRename(const CStringEx& old_name, const CStringEx& new_name, ReferenceHits& hits) override;
  void ApplyStoneOrTemplateDelete(const CStringEx& name, CReferenceHit& hit) override;
  void FindStoneOrTemplateDelete(const CStringEx& name, ReferenceHits& hits) override;

  [[nodiscard]] CIFSNode* ItemNode() override { return this; }
  [[nodiscard]] CStringEx ItemNodeName() const override { return name_; }
  [[nodiscard]] bool ItemIsMainEntity() const override { return Main; }
  [[nodiscard]] CStringEx ItemTableName() const override { return GetTableName(); }
  [[nodiscard]] CStringEx ItemGlobalTableRealName(const CStringEx& global_table) const override;
  void ItemListGlobalERTables(std::vector<CStringEx>& names) const override;
  void ItemNotifyWhenMain() override;
  void ItemSetDisplayText(const CStringEx& text, int32_t state) override;
  bool ItemSetColor(int32_t value) override { return SetShown(display_.Color, value); }
  bool ItemSetColorBack(int32_t value) override { return SetShown(display_.ColorBack, value); }
  bool ItemSetColorHeader(int32_t value) override { return SetShown(display_.ColorHeader, value); }
  bool ItemSetColorHeaderSel(int32_t value) override { return SetShown(display_.ColorHeaderSel, value); }
  bool ItemSetColorHeaderText(int32_t value) override { return SetShown(display_.ColorHeaderText, value); }
  bool ItemSetColorHeaderSelText(int32_t value) override { return SetShown(display_.ColorHeaderSelText, value); }
  bool ItemSetColorSelectedItem(int32_t value) override { return SetShown(display_.ColorSelectedItem, value); }
  bool ItemSetMoveable(bool value) override { return SetShown(display_.Moveable, value); }
  bool ItemSetSelectable(bool value) override { return SetShown(display_.Selectable, value); }
  bool ItemSetVisible(bool value) override { return SetShown(display_.Visible, value); }
  bool ItemSetSizeable(bool value) override { return SetShown(display_.Sizeable, value); }

  template <class Self, class Form>
  static bool Describe(Self& self, Form& form);

  bool Main = false;
  bool DebugMode = false;
  bool OpenedEntity = false;
  bool ShowExpanded = true;
  int32_t ShowBehaviour = 0;
  bool ShowAddCondition = true;
  bool ShowAddFreeSelection = true;
  int32_t TypeOfEntity = 0;
  int32_t ReadMethod = 0;
  bool DontOptimizeCondition = false;
  bool SortDesc = false;
  int32_t ChildExecution = 0;
  CExpression PortCondition{ExpressionKind::kPortCondition};
  CExpression ERTableRealNameCondition{ExpressionKind::kERTableRealNameCondition};
  CExpression MainCondition{ExpressionKind::kMainCondition};
  CExpression HitCondition{ExpressionKind::kHitCondition};

  // The item told of each change that the node's rename operations make
  // (none after construction; not owned).
  void SetChangeObserver(CModuleItem* observer) { change_observer_ = observer; }
  [[nodiscard]] CModuleItem* GetChangeObserver() const { return change_observer_; }
  void SetModified() override {
    if (change_observer_ != nullptr) change_observer_->ItemNotify();
  }

 private:
  [[nodiscard]] HitHeader MakeHitHeader(ListenerIdentity owner) const;
  [[nodiscard]] std::vector<ExpressionSite> ConditionSites(int32_t first_index);
  [[nodiscard]] std::vector<CConnection*> ConnectionList(int32_t base) const;
  [[nodiscard]] CRelationToUse* RelationToUseOfHit(int32_t index) const;
  void FindRelationsToUse(const CStringEx& table, const CStringEx& field, ListenerIdentity owner,
                          ReferenceHits& hits) const;
  void FindInConditions(const NameQuery& query, int32_t first_index, ListenerIdentity owner, ReferenceHits& hits);
  void ApplyToConditions(const CReferenceHit& hit, int32_t first_index, ListenerIdentity owner,
                         const CStringEx& old_name, const CStringEx& new_name);
  void ApplyToParamTableValues(const CReferenceHit& hit, const CStringEx& old_name, const CStringEx& new_name);
  void ApplyToConnection(const CReferenceHit& hit, const CStringEx& name,
                         const std::function<void(CAllRelationsToUse&)>& change, bool updated);

  CModuleItem* change_observer_ = nullptr;
  template <class T>
  using List = std::vector<std::unique_ptr<T>>;

  template <class T>
  static int32_t Count(const List<T>& list) {
    return static_cast<int32_t>(list.size());
  }
  template <class T>
  static T* At(const List<T>& list, int32_t i) {
    return i >= 0 && static_cast<size_t>(i) < list.size() ? list[static_cast<size_t>(i)].get() : nullptr;
  }
  template <class T>
  static bool RemoveAt(List<T>& list, int32_t i) {
    if (At(list, i) == nullptr) return false;
    list.erase(list.begin() + i);
    return true;
  }
  template <class T>
  void AddCopy(List<T>& list, const T* source);
  // Takes a new entry in: attaches it to this node's module and, for the
  // kinds that know their node, makes this node its owner.
  template <class T>
  void Adopt(List<T>& list, std::unique_ptr<T> entry);
  // Display values are taken only while the node is synchronised.
  template <class T>
  bool SetShown(T& member, T value) {
    if (!display_.Synchronize) return false;
    member = value;
    NotifyDisplay();
    return true;
  }
  template <class T>
  static CStringEx TextForm(const char* opening, const List<T>& list, const CStringEx& name);
  void ReadParamTableValues(CXmlDocument& document);
  void WriteParamTableValues(CXmlDocument& document) const;
  [[nodiscard]] CStringEx NamePart(const char* prefix) const;

  CStringEx name_;
  CStringEx comment_;
  CStringEx opened_entity_name_;
  CStringEx sub_ifs_;
  CStringEx source_name_;
  CStringEx identity_;
  CConditionVariations condition_variations_;
  CParameters parameters_;
  CSQLCommandVariations sql_command_variations_;
  CStringEx where_clause_;
  CStringEx sort_field_;
  List<CIFSField> fields_;
  List<CConnection> connections_;
  List<CConnection> connections_to_child_;
  ParamTableValues param_table_values_;
  CNodeDisplay display_;
  CStringEx display_text_;
  int32_t display_state_ = 0;
  CIFSNodeView* view_ = nullptr;
  List<CHitName> hit_names_;
  List<CVariable> variables_;
  List<CAssignment> assignments_;
  List<CPrePostProcess> pre_processes_;
  List<CPrePostProcess> post_processes_;
  List<CGlobalERTable> global_er_tables_;
};

template <class Self, class Form>
bool CIFSNode::Describe(Self& self, Form& form) {
  CXmlDocument& document = form.document();
  form.Text("Name", self.name_);
  form.Text("Comment", self.comment_);
  form.Object(self.HitCondition);
  form.Bool("Main", self.Main);
  form.Bool("DebugMode", self.DebugMode);
  form.Bool("OpenedEntity", self.OpenedEntity);
  form.Text("OpenedEntityName", self.opened_entity_name_);
  form.Bool("ShowExpanded", self.ShowExpanded);
  form.Clamped("ShowBehaviour", self.ShowBehaviour, 0, kMaxShowBehaviour, 0);
  form.Bool("ShowAddCondition", self.ShowAddCondition);
  form.Bool("ShowAddFreeSelection", self.ShowAddFreeSelection);
  form.Clamped("ChildExecution", self.ChildExecution, 0, kMaxChildExecution, 0);
  form.Clamped("TypeOfEntity", self.TypeOfEntity, 0, kMaxTypeOfEntity, 0);
  if (!self.Main) form.Text("SubIFS", self.sub_ifs_);
  form.Object(self.PortCondition);
  form.Clamped("ReadMethod", self.ReadMethod, 0, kMaxReadMethod, 0);
  form.Text("ERTableOrGlobalTableOrPropStoneTypeOrDBStoneName", self.source_name_);
  if constexpr (Form::kReading) {
    // Older files store the source under the names it had before.
    for (const char* legacy : {"ERTableOrGlobalTableOrPropStoneType", "ERTableOrPropStoneType", "ERTable"}) {
      if (!self.source_name_.empty()) break;
      form.Text(legacy, self.source_name_);
    }
  }
  form.Object(self.ERTableRealNameCondition);
  form.Text("Identity", self.identity_);
  form.Object(self.MainCondition);
  form.Bool("DontOptimizeCondition", self.DontOptimizeCondition);
  form.Object(self.condition_variations_);
  form.Object(self.parameters_);
  form.Object(self.sql_command_variations_);
  form.Text("WhereClause", self.where_clause_);
  form.Text("SortField", self.sort_field_);
  form.Bool("SortDesc", self.SortDesc);
  if constexpr (Form::kReading) {
    self.ReadParamTableValues(document);
  } else {
    self.WriteParamTableValues(document);
  }

  CModuleObject* module = self.GetOwner();
  const auto list = [&](const char* container, const char* entry, auto& entries, auto make) {
    if constexpr (Form::kReading) entries.clear();
    form.List(container, entry, entries, make, [&](auto item) { self.Adopt(entries, std::move(item)); });
  };
  list("Fields", "Field", self.fields_, [&] { return std::make_unique<CIFSField>(module); });
  list("Connections", "Connection", self.connections_, [&] { return std::make_unique<CConnection>(module); });
  list("ConnectionsToChild", "Connection", self.connections_to_child_,
       [&] { return std::make_unique<CConnection>(module); });
  list("HitNames", "HitName", self.hit_names_, [&] { return std::make_unique<CHitName>(module); });
  list("Variables", "Variable", self.variables_, [&] { return std::make_unique<CVariable>(module); });
  list("Assignments", "Assignment", self.assignments_, [&] { return std::make_unique<CAssignment>(module); });
  list("PreProcesses", "PreProcess", self.pre_processes_,
       [&] { return std::make_unique<CPrePostProcess>(true, module); });
  list("PostProcesses", "PostProcess", self.post_processes_,
       [&] { return std::make_unique<CPrePostProcess>(false, module); });
  list("GlobalERTables", "GlobalERTable", self.global_er_tables_,
       [&] { return std::make_unique<CGlobalERTable>(module); });

  return form.Element("NodeUI", [&] { CNodeDisplay::Describe(self.display_, form); });
}

}  // namespace vexo
