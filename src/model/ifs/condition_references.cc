// Rename and delete of the names that conditions and the selectors of the
// variation lists hold.
#include "model/ifs/condition_variations.h"
#include "model/ifs/ifs_node.h"

namespace vexo {
namespace {

// Goes into the header of the hits recorded below, for the conditions and for the selectors alike.
constexpr int32_t kIFSKind = 2;
// Recording and applying must use the same index: Accepts passes it to IsPlainHitFor, and
// ApplyToCondition hands it over together with the place.
constexpr int32_t kPropertyIndex = 1;
// The place of the expression Condition. The selectors use 12 to 15, so their hits can be told
// from this one by the place.
constexpr int32_t kConditionPlace = 17;

// A variation list that has no owner node yet answers with an empty name instead of dereferencing
// null.
CStringEx NameOfNode(const CIFSNode* node) { return node != nullptr ? node->GetName() : CStringEx(); }

// The selectors of a variation list: the entity, then the variable of it.
template <class List>
struct Selectors {
  // Item and listener are two base-class views of the same variation object. The struct holds
  // references only and is built anew for each call, so it must not outlive that object.
  CIFSItem& item;
  CRenameListener4& listener;
  CVariationList<List>& list;
  // Only Header reads this, so the Apply operations, which need just Accepts or Clear, leave it
  // empty.
  CStringEx node_name;
  // The place of the entity selector; the variable selector takes the next number. With 12 the
  // entity is reported at 12 and the variable at 13.
  int32_t entity_place;

  // The node's name fills two slots, because a selector belongs to the list as a whole and not to
  // a named variation. A condition puts its own name into the second of them.
  HitHeader Header() const {
    return {kIFSKind,  item.GetIFSName(),          node_name,
            node_name, listener.GetListenerCode(), listener.GetListenerIdentity()};
  }
  // An entity name counts only within its IFS, so another IFS ends the search early.
  // UseDetermineViaEntityAndVariable is not consulted: a selector is searched even while the rule
  // is switched off.
  void FindEntity(const CStringEx& ifs, const CStringEx& name, ReferenceHits& hits) const {
    if (!IsAttachedForReferences(item) || item.GetIFSName() != ifs) return;
    RecordPlainHit(Header(), entity_place, kPropertyIndex, list.DetermineViaEntity, name, hits);
  }
  // A variable name has meaning only together with its entity. If the list holds the entity
  // "Order" and the variable "Status", a search for "Status" of "Customer" stops here, while one
  // for "Status" of "Order" goes on to the recording.
  void FindVariable(const CStringEx& ifs, const CStringEx& entity, const CStringEx& name, ReferenceHits& hits) const {
    if (!IsAttachedForReferences(item) || item.GetIFSName() != ifs || list.DetermineViaEntity != entity) return;
    RecordPlainHit(Header(), entity_place + 1, kPropertyIndex, list.DetermineViaVariable, name, hits);
  }
  // Compares identity and property index but not the place. Which selector is rewritten therefore
  // follows from the Apply operation that is called, and the hit must be passed to the operation
  // that matches its search.
  [[nodiscard]] bool Accepts(const CReferenceHit& hit) const {
    return IsPlainHitFor(hit, listener.GetListenerIdentity(), kPropertyIndex);
  }
  // Serves the deletion of the entity and of the variable alike. The two selectors only work as a
  // pair, so losing one drops both.
  void Clear(const CReferenceHit& hit) const {
    if (!Accepts(hit)) return;
    list.DetermineViaEntity.clear();
    list.DetermineViaVariable.clear();
    // Without its selectors the rule has nothing to go by, so it is switched off in the same step.
    list.UseDetermineViaEntityAndVariable = false;
    listener.SetModified();
  }
};

}  // namespace

// Conditions.

CStringEx CCondition::GetNodeName() const { return owner_ != nullptr ? owner_->GetNodeName() : CStringEx(); }

// A condition keeps no modified state of its own but passes the change up to the node of its list.
// Without an owner, or while the list has no node, the call does nothing.
void CCondition::SetModified() {
  if (owner_ != nullptr && owner_->GetOwnerNode() != nullptr) owner_->GetOwnerNode()->SetModified();
}

// The common end of the condition's Find operations. The query says what to look for; the owner is
// the identity of the listener base that was asked, and it is stored in the hit so that the
// matching Apply can recognize it.
void CCondition::FindInCondition(const NameQuery& query, ListenerIdentity owner, ReferenceHits& hits) {
  if (!IsAttachedForReferences(*this)) return;
  // GetListenerCode exists in three bases and has to be qualified. Any of them would do, since the
  // constructor gives all three the same code.
  RecordExpressionHits({kIFSKind, GetIFSName(), GetNodeName(), name_, CRenameListener2::GetListenerCode(), owner},
                       {{&Condition, kConditionPlace, kPropertyIndex}}, query, hits);
}

// The common end of the Apply operations. The place and index are those used by FindInCondition,
// and the owner must come from the same listener base as in the search. A deletion arrives here as
// a rename to an empty name. The node is marked through the callback, not unconditionally.
void CCondition::ApplyToCondition(const CReferenceHit& hit, ListenerIdentity owner, const CStringEx& old_name,
                                  const CStringEx& new_name) {
  // The offsets of the condition's sub-expressions follow the rename.
  ApplyExpressionHit({{&Condition, kConditionPlace, kPropertyIndex, true}}, hit, owner, old_name, new_name, false,
                     [this] { SetModified(); });
}

// Project constants are not bound to an IFS or a model, so there is no filter by name of either
// and the last three parts of the query stay empty.
void CCondition::FindProjectConstantDelete(const CStringEx& name, ReferenceHits& hits) {
  FindInCondition({NameSearch::kOccurrences, name, {}, {}, {}}, CRenameListener2::GetListenerIdentity(), hits);
}

// A rename touches the same places as a deletion, so the search is shared and the new name plays
// no part until the hit is applied. The other Rename searches below work alike.
void CCondition::FindProjectConstantRename(const CStringEx& old_name, const CStringEx& /*new_name*/,
                                           ReferenceHits& hits) {
  FindProjectConstantDelete(old_name, hits);
}

// Uses the identity of CRenameListener2, as FindProjectConstantDelete did when it recorded the
// hit.
void CCondition::ApplyProjectConstantRename(const CStringEx& old_name, const CStringEx& new_name, CReferenceHit& hit) {
  ApplyToCondition(hit, CRenameListener2::GetListenerIdentity(), old_name, new_name);
}

void CCondition::ApplyProjectConstantDelete(const CStringEx& name, CReferenceHit& hit) {
  ApplyToCondition(hit, CRenameListener2::GetListenerIdentity(), name, CStringEx());
}

// The condition can only refer to fields of the ER model that its own IFS is based on, so another
// model ends the search. The query also carries the IFS, model and table, because the field name
// alone does not say which table is meant.
void CCondition::FindERFieldDelete(const CStringEx& model, const CStringEx& table, const CStringEx& name,
                                   ReferenceHits& hits) {
  if (GetIFSERModelName() != model) return;
  FindInCondition({NameSearch::kFieldReferences, name, GetIFSName(), model, table},
                  CRenameListener3::GetListenerIdentity(), hits);
}

void CCondition::FindERFieldRename(const CStringEx& model, const CStringEx& table, const CStringEx& old_name,
                                   const CStringEx& /*new_name*/, ReferenceHits& hits) {
  FindERFieldDelete(model, table, old_name, hits);
}

// Model and table were checked while searching; here the hit alone says where the change belongs.
// The identity is that of CRenameListener3, which answers for ER fields.
void CCondition::ApplyERFieldRename(const CStringEx& /*model*/, const CStringEx& /*table*/, const CStringEx& old_name,
                                    const CStringEx& new_name, CReferenceHit& hit) {
  ApplyToCondition(hit, CRenameListener3::GetListenerIdentity(), old_name, new_name);
}

void CCondition::ApplyERFieldDelete(const CStringEx& /*model*/, const CStringEx& /*table*/, const CStringEx& name,
                                    CReferenceHit& hit) {
  ApplyToCondition(hit, CRenameListener3::GetListenerIdentity(), name, CStringEx());
}

// The search is the same as for a project constant, but it is limited to the condition's own IFS
// and recorded under CRenameListener4. The hits of the two searches thus differ in their owner.
void CCondition::FindEntityDelete(const CStringEx& ifs, const CStringEx& name, ReferenceHits& hits) {
  if (GetIFSName() != ifs) return;
  FindInCondition({NameSearch::kOccurrences, name, {}, {}, {}}, CRenameListener4::GetListenerIdentity(), hits);
}

void CCondition::FindEntityRename(const CStringEx& ifs, const CStringEx& old_name, const CStringEx& /*new_name*/,
                                  ReferenceHits& hits) {
  FindEntityDelete(ifs, old_name, hits);
}

// Entities and variables share the identity of CRenameListener4, so both kinds of hits pass
// through the same call and differ only in the names given.
void CCondition::ApplyEntityRename(const CStringEx& /*ifs*/, const CStringEx& old_name, const CStringEx& new_name,
                                   CReferenceHit& hit) {
  ApplyToCondition(hit, CRenameListener4::GetListenerIdentity(), old_name, new_name);
}

void CCondition::ApplyEntityDelete(const CStringEx& /*ifs*/, const CStringEx& name, CReferenceHit& hit) {
  ApplyToCondition(hit, CRenameListener4::GetListenerIdentity(), name, CStringEx());
}

// The entity goes into the third part of the query, where the search for ER fields puts the IFS
// name. It narrows the search to variables of that entity, as another entity may have a variable
// of the same name.
void CCondition::FindVariableDelete(const CStringEx& ifs, const CStringEx& entity, const CStringEx& name,
                                    ReferenceHits& hits) {
  if (GetIFSName() != ifs) return;
  FindInCondition({NameSearch::kTokenLists, name, entity, {}, {}}, CRenameListener4::GetListenerIdentity(), hits);
}

void CCondition::FindVariableRename(const CStringEx& ifs, const CStringEx& entity, const CStringEx& old_name,
                                    const CStringEx& /*new_name*/, ReferenceHits& hits) {
  FindVariableDelete(ifs, entity, old_name, hits);
}

void CCondition::ApplyVariableRename(const CStringEx& /*ifs*/, const CStringEx& /*entity*/, const CStringEx& old_name,
                                     const CStringEx& new_name, CReferenceHit& hit) {
  ApplyToCondition(hit, CRenameListener4::GetListenerIdentity(), old_name, new_name);
}

// The names of the IFS and the entity served only the search; the hit already stands for one
// reference.
void CCondition::ApplyVariableDelete(const CStringEx& /*ifs*/, const CStringEx& /*entity*/, const CStringEx& name,
                                     CReferenceHit& hit) {
  ApplyToCondition(hit, CRenameListener4::GetListenerIdentity(), name, CStringEx());
}

// The variation lists: both answer alike, with their own place codes.

#define VEXO_SELECTOR_OPERATIONS(Class, Entry, EntityPlace)                                                         \
  CStringEx Class::GetNodeName() const { return NameOfNode(owner_node_); }                                          \
  void Class::FindEntityDelete(const CStringEx& ifs, const CStringEx& name, ReferenceHits& hits) {                  \
    Selectors<Entry>{*this, *this, list_, GetNodeName(), EntityPlace}.FindEntity(ifs, name, hits);                  \
  }                                                                                                                 \
  void Class::FindEntityRename(const CStringEx& ifs, const CStringEx& old_name, const CStringEx& /*new_name*/,      \
                               ReferenceHits& hits) {                                                               \
    FindEntityDelete(ifs, old_name, hits);                                                                          \
  }                                                                                                                 \
  void Class::ApplyEntityRename(const CStringEx& /*ifs*/, const CStringEx& /*old_name*/, const CStringEx& new_name, \
                                CReferenceHit& hit) {                                                               \
    if (!Selectors<Entry>{*this, *this, list_, {}, EntityPlace}.Accepts(hit)) return;                               \
    list_.DetermineViaEntity = new_name;                                                                            \
    SetModified();                                                                                                  \
  }                                                                                                                 \
  void Class::ApplyEntityDelete(const CStringEx& /*ifs*/, const CStringEx& /*name*/, CReferenceHit& hit) {          \
    Selectors<Entry>{*this, *this, list_, {}, EntityPlace}.Clear(hit);                                              \
  }                                                                                                                 \
  void Class::FindVariableDelete(const CStringEx& ifs, const CStringEx& entity, const CStringEx& name,              \
                                 ReferenceHits& hits) {                                                             \
    Selectors<Entry>{*this, *this, list_, GetNodeName(), EntityPlace}.FindVariable(ifs, entity, name, hits);        \
  }                                                                                                                 \
  void Class::FindVariableRename(const CStringEx& ifs, const CStringEx& entity, const CStringEx& old_name,          \
                                 const CStringEx& /*new_name*/, ReferenceHits& hits) {                              \
    FindVariableDelete(ifs, entity, old_name, hits);                                                                \
  }                                                                                                                 \
  void Class::ApplyVariableRename(const CStringEx& /*ifs*/, const CStringEx& /*entity*/,                            \
                                  const CStringEx& /*old_name*/, const CStringEx& new_name, CReferenceHit& hit) {   \
    if (!Selectors<Entry>{*this, *this, list_, {}, EntityPlace}.Accepts(hit)) return;                               \
    list_.DetermineViaVariable = new_name;                                                                          \
    SetModified();                                                                                                  \
  }                                                                                                                 \
  void Class::ApplyVariableDelete(const CStringEx& /*ifs*/, const CStringEx& /*entity*/, const CStringEx& /*name*/, \
                                  CReferenceHit& hit) {                                                             \
    Selectors<Entry>{*this, *this, list_, {}, EntityPlace}.Clear(hit);                                              \
  }

// Each line defines GetNodeName and the eight entity and variable operations of one class. The
// places are 12 and 13 for the condition variations and 14 and 15 for the SQL command variations;
// a further list needs two free numbers of its own. A rename replaces one selector and leaves the
// other and the switch alone, while a deletion clears both.
VEXO_SELECTOR_OPERATIONS(CConditionVariations, CCondition, 12)
VEXO_SELECTOR_OPERATIONS(CSQLCommandVariations, CSQLCommand, 14)

#undef VEXO_SELECTOR_OPERATIONS

}  // namespace vexo
