/*
 * Holds the alternative conditions and SQL commands of an entity and decides which of them is
 * active. CVariationList owns the entries and resolves the active name; CConditionVariations and
 * CSQLCommandVariations wrap one such list each and add storage and the answers to renames and
 * deletions. A CCondition points back to its list, and the list to its node, which is the way a
 * change in an expression reaches the node. Renames run in two steps: a Find operation records
 * hits, and the matching Apply operation is then called with one of them.
 */
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "foundation/string_ex.h"
#include "foundation/xml_document.h"
#include "model/expression/expression.h"
#include "model/ifs/constants.h"
#include "model/ifs/sql_command.h"
#include "model/module_item.h"
#include "model/reference_procedure.h"
#include "model/rename_listener.h"
#include "model/typed_object.h"

namespace vexo {

// Needed early because CCondition holds a pointer to its list, which is defined further down.
class CConditionVariations;
// Only pointers to the node appear here, so the declaration is enough; code that calls the node
// includes its header.
class CIFSNode;

// One alternative row condition of an entity. It writes onto the
// "ConditionVariation" element that its variations have added and entered.
class CCondition : public CTypedObject,
                   public CIFSItem,
                   public CRenameListener2,
                   public CRenameListener3,
                   public CRenameListener4 {
 public:
  // The stored values run from 1 to 3, with 2 as the default; Describe hands all three numbers to
  // the form.
  static constexpr int32_t kMinShowMethod = 1;
  static constexpr int32_t kMaxShowMethod = 3;
  static constexpr int32_t kDefaultShowMethod = 2;

  // The owner may be null: the condition then has an empty node name and reports no changes.
  CCondition(CModuleObject* module, CConditionVariations* owner);
  CCondition(const CCondition&) = delete;
  CCondition& operator=(const CCondition&) = delete;
  ~CCondition() override;

  [[nodiscard]] CConditionVariations* GetOwnerVariations() const { return owner_; }
  [[nodiscard]] CStringEx GetName() const { return name_; }
  // Neither checks for duplicates nor marks anything as modified. The list's active name does not
  // follow: if "B" is active and is renamed to "C" here, the list falls back to its first
  // variation unless the active name is set too.
  void SetName(const CStringEx& name) { name_ = name; }
  [[nodiscard]] CStringEx GetDescription() const { return description_; }
  void SetDescription(const CStringEx& description) { description_ = description; }
  [[nodiscard]] CStringEx GetTextFormOfCondition() const { return text_form_; }
  void SetTextFormOfCondition(const CStringEx& text) { text_form_ = text; }

  [[nodiscard]] int32_t GetConstantCount() const { return static_cast<int32_t>(constants_.size()); }
  [[nodiscard]] CConditionConstant* GetConstant(int32_t index) const;
  // Stores a copy on the heap, so pointers from GetConstant stay valid while further constants are
  // added.
  void AddConstant(const CConditionConstant& constant) {
    constants_.push_back(std::make_unique<CConditionConstant>(constant));
  }
  // Pointers obtained from GetConstant are invalid after this.
  void DeleteAllConstants() { constants_.clear(); }

  bool WriteXML(CXmlDocument& document) const;
  bool ReadXML(CXmlDocument& document);

  // One description serves both directions, so reading and writing cannot drift apart. Self is
  // const when writing and mutable when reading. A new stored field is added here once, for both.
  template <class Self, class Form>
  static void Describe(Self& self, Form& form) {
    form.Text("Name", self.name_);
    form.Text("Description", self.description_);
    form.Object(self.Condition);
    form.Bool("DontOptimizeCondition", self.DontOptimizeCondition);
    form.Bool("DontShowCondition", self.DontShowCondition);
    form.Clamped("ConditionShowMethod", self.ConditionShowMethod, kMinShowMethod, kMaxShowMethod, kDefaultShowMethod);
    form.Text("TextFormOfCondition", self.text_form_);
    // Reading replaces the constants instead of adding to them. The test is made at compile time
    // because DeleteAllConstants cannot be called on the const object used for writing.
    if constexpr (Form::kReading) self.DeleteAllConstants();
    // The append callback takes an auto parameter, so its body is compiled only if the form calls
    // it; with a const object the push_back would not compile.
    form.ListOfRecords(
        "Constants", "Constant", self.constants_, [] { return std::make_unique<CConditionConstant>(); },
        [&](auto constant) { self.constants_.push_back(std::move(constant)); });
  }

  CExpression Condition{ExpressionKind::kOneConditionVariationCondition};
  bool DontOptimizeCondition = false;
  bool DontShowCondition = false;
  // A direct assignment is not checked against the limits above.
  int32_t ConditionShowMethod = kDefaultShowMethod;

  // Constants, ER fields, entities and variables in the expression.
  [[nodiscard]] CStringEx GetNodeName() const;
  // Gives the listener bases one common answer, which passes the change on to the owner's node.
  void SetModified() override;
  // Each Apply expects a hit that the Find of the same subject has recorded on this object.
  // Constants are answered through CRenameListener2, ER fields through CRenameListener3, entities
  // and variables through CRenameListener4.
  void ApplyProjectConstantRename(const CStringEx& old_name, const CStringEx& new_name, CReferenceHit& hit) override;
  void FindProjectConstantRename(const CStringEx& old_name, const CStringEx& new_name, ReferenceHits& hits) override;
  void ApplyProjectConstantDelete(const CStringEx& name, CReferenceHit& hit) override;
  void FindProjectConstantDelete(const CStringEx& name, ReferenceHits& hits) override;
  void ApplyERFieldRename(const CStringEx& model, const CStringEx& table, const CStringEx& old_name,
                          const CStringEx& new_name, CReferenceHit& hit) override;
  void FindERFieldRename(const CStringEx& model, const CStringEx& table, const CStringEx& old_name,
                         const CStringEx& new_name, ReferenceHits& hits) override;
  void ApplyERFieldDelete(const CStringEx& model, const CStringEx& table, const CStringEx& name,
                          CReferenceHit& hit) override;
  void FindERFieldDelete(const CStringEx& model, const CStringEx& table, const CStringEx& name,
                         ReferenceHits& hits) override;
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

 private:
  // These two carry the operations above. The owner given to both must be the identity of the same
  // listener base, or the hit cannot be matched to its search.
  void FindInCondition(const NameQuery& query, ListenerIdentity owner, ReferenceHits& hits);
  void ApplyToCondition(const CReferenceHit& hit, ListenerIdentity owner, const CStringEx& old_name,
                        const CStringEx& new_name);
  // Not owned. The list owns the condition, so the pointer holds for as long as the condition
  // stays in it.
  CConditionVariations* owner_;
  CStringEx name_;
  CStringEx description_;
  CStringEx text_form_;
  // Held through pointers so that a constant keeps its address when the vector grows.
  std::vector<std::unique_ptr<CConditionConstant>> constants_;
};

// The alternatives of one kind that an entity holds, of which the engine
// picks one per run: condition variations or SQL command variations. The
// active name is kept true to the list whenever it is asked for or written.
template <class Variation>
class CVariationList {
 public:
  [[nodiscard]] int32_t GetCount() const { return static_cast<int32_t>(variations_.size()); }
  // Null outside the range, so GetAt(GetCount() - 1) on an empty list asks for -1 and gets null.
  [[nodiscard]] Variation* GetAt(int32_t index) const {
    if (index < 0 || static_cast<size_t>(index) >= variations_.size()) return nullptr;
    return variations_[static_cast<size_t>(index)].get();
  }
  // The first match wins; a later variation of the same name is reachable only by its index.
  [[nodiscard]] Variation* Find(const CStringEx& name) const {
    for (const auto& variation : variations_) {
      if (variation->GetName() == name) return variation.get();
    }
    return nullptr;
  }
  // The variation of the active name; failing that the first, whose name
  // then becomes the active one; null for an empty list.
  Variation* FindActive() const {
    // An empty active name is looked up like any other, so it matches the first variation that has
    // no name.
    if (Variation* active = Find(active_)) return active;
    if (variations_.empty()) return nullptr;
    // The correction is kept, although the method is const. With "A" and "B" in the list and "X"
    // active, the first call returns "A", and from then on "A" is the active name even if "X" is
    // added later.
    active_ = variations_.front()->GetName();
    return variations_.front().get();
  }
  // Called for its correction as much as for its result. The reference is to the list's own
  // string, whose text changes with the next correction or SetActiveName.
  const CStringEx& GetActiveName() const {
    const Variation* active = FindActive();
    // FindActive leaves the name alone when the list is empty, so the stale one is dropped here.
    if (active == nullptr) active_.clear();
    return active_;
  }
  // Not checked against the list; a name may be set before its variation is added, as reading from
  // XML does.
  void SetActiveName(const CStringEx& name) { active_ = name; }
  // Takes ownership. The pointer must not be null, because Find dereferences every entry.
  void Append(std::unique_ptr<Variation> variation) { variations_.push_back(std::move(variation)); }
  // False for an index out of range. The active name stays as it is: after the active "B" of "A"
  // and "B" is removed, the next question for it yields "A".
  bool RemoveAt(int32_t index) {
    if (GetAt(index) == nullptr) return false;
    variations_.erase(variations_.begin() + index);
    return true;
  }
  // Leaves the active name and the determining rule untouched. If the list is filled again before
  // anyone asks, the old name can match once more.
  void Clear() { variations_.clear(); }
  [[nodiscard]] const std::vector<std::unique_ptr<Variation>>& entries() const { return variations_; }

  // The rule that picks the variation at run time: a switch and two selectors. Deleting the entity
  // or variable it names clears all three together.
  bool UseDetermineViaEntityAndVariable = false;
  CStringEx DetermineViaEntity;
  CStringEx DetermineViaVariable;

 private:
  // Mutable because const lookups correct it; even a const call can therefore write to the list.
  mutable CStringEx active_;
  // The order counts, since the first entry is the fallback. Pointers to entries survive an Append
  // but not the entry's removal.
  std::vector<std::unique_ptr<Variation>> variations_;
};

// The condition variations of an entity ("ConditionVariations").
class CConditionVariations : public CTypedObject, public CIFSItem, public CRenameListener4 {
 public:
  // Starts without a node; SetOwnerNode has to follow before changes in the conditions can reach
  // one.
  explicit CConditionVariations(CModuleObject* module);
  CConditionVariations(const CConditionVariations&) = delete;
  CConditionVariations& operator=(const CConditionVariations&) = delete;
  ~CConditionVariations() override;

  [[nodiscard]] CIFSNode* GetOwnerNode() const { return owner_node_; }
  // Stores the pointer without taking ownership. The node also supplies the name that recorded
  // hits carry.
  void SetOwnerNode(CIFSNode* node) { owner_node_ = node; }

  [[nodiscard]] int32_t GetConditionCount() const { return list_.GetCount(); }
  [[nodiscard]] CCondition* GetCondition(int32_t index) const { return list_.GetAt(index); }
  [[nodiscard]] CCondition* FindCondition(const CStringEx& name) const { return list_.Find(name); }
  // Null only for an empty list; otherwise the call may replace an active name that matches
  // nothing.
  CCondition* FindActiveCondition() const { return list_.FindActive(); }
  // Returns a copy, unlike the list's own method, so the caller's text does not change later.
  CStringEx GetActiveConditionName() const { return list_.GetActiveName(); }
  void SetActiveCondition(const CStringEx& name) { list_.SetActiveName(name); }
  // A new empty variation at the end, owned by the list.
  CCondition* AddCondition();
  // Every CCondition pointer handed out before is invalid afterwards.
  void DeleteAllVariations() { list_.Clear(); }

  // Adds "ConditionVariations" below the current element (the node's).
  bool WriteXML(CXmlDocument& document) const;
  // Reads the "ConditionVariations" child of the current element; without
  // one nothing changes.
  bool ReadXML(CXmlDocument& document);

  // Direct access to the list, including the determining rule, which has no accessors here.
  // Changes made this way do not mark the node as modified.
  CVariationList<CCondition>& variations() { return list_; }
  [[nodiscard]] const CVariationList<CCondition>& variations() const { return list_; }

  // The entity and variable through which the active entry is determined.
  [[nodiscard]] CStringEx GetNodeName() const;
  // The operations from here on concern only the two selectors of the list. Names inside the
  // expressions are answered by each CCondition itself.
  void ApplyEntityRename(const CStringEx& ifs, const CStringEx& old_name, const CStringEx& new_name,
                         CReferenceHit& hit) override;
  void FindEntityRename(const CStringEx& ifs, const CStringEx& old_name, const CStringEx& new_name,
                        ReferenceHits& hits) override;
  // Clears the variable along with the entity and switches the rule off.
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

 private:
  // Not owned; null until SetOwnerNode is called.
  CIFSNode* owner_node_ = nullptr;
  CVariationList<CCondition> list_;
};

// The SQL command variations of an entity ("SQLCommandVariations").
class CSQLCommandVariations : public CTypedObject, public CIFSItem, public CRenameListener4 {
 public:
  explicit CSQLCommandVariations(CModuleObject* module);
  CSQLCommandVariations(const CSQLCommandVariations&) = delete;
  CSQLCommandVariations& operator=(const CSQLCommandVariations&) = delete;
  ~CSQLCommandVariations() override;

  [[nodiscard]] CIFSNode* GetOwnerNode() const { return owner_node_; }
  void SetOwnerNode(CIFSNode* node) { owner_node_ = node; }

  [[nodiscard]] int32_t GetSQLCommandCount() const { return list_.GetCount(); }
  [[nodiscard]] CSQLCommand* GetSQLCommand(int32_t index) const { return list_.GetAt(index); }
  [[nodiscard]] CSQLCommand* FindSQLCommand(const CStringEx& name) const { return list_.Find(name); }
  CSQLCommand* FindActiveSQLCommand() const { return list_.FindActive(); }
  CStringEx GetActiveSQLCommandName() const { return list_.GetActiveName(); }
  // An unknown name is accepted and gives way to the first command at the next lookup.
  void SetActiveSQLCommand(const CStringEx& name) { list_.SetActiveName(name); }
  // Appends a new command made with this list as its owner and returns it; the list keeps the
  // ownership.
  CSQLCommand* AddSQLCommand();
  // Deletes the first command equal to the given one.
  bool RemoveSQLCommand(const CSQLCommand* command);
  void DeleteAllVariations() { list_.Clear(); }

  // Not purely a read: an active name that matches no command is corrected in the list before it
  // is stored.
  bool WriteXML(CXmlDocument& document) const;
  // Replaces the present commands if the element exists; the result is true in either case.
  bool ReadXML(CXmlDocument& document);

  CVariationList<CSQLCommand>& variations() { return list_; }
  [[nodiscard]] const CVariationList<CSQLCommand>& variations() const { return list_; }

  // The entity and variable through which the active entry is determined.
  [[nodiscard]] CStringEx GetNodeName() const;
  // Works like the selectors of the condition variations but records its hits under places of its
  // own, 14 and 15.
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

 private:
  CIFSNode* owner_node_ = nullptr;
  CVariationList<CSQLCommand> list_;
};

}  // namespace vexo
