// Rename and delete of the names that an entity's assignments and pre- and
// post-processes hold.
#include "model/ifs/ifs_node.h"
#include "model/ifs/ifs_node_items.h"

namespace vexo {
namespace {

constexpr int32_t kIFSKind = 2;
// Place numbers say which property a hit lies in, while the index tells the sites of one object
// apart. When a plain hit comes back to be applied, the methods below test its owner and index and
// do not pass the place.
constexpr int32_t kTablePlace = 30;
constexpr int32_t kConditionPlace = 34;
constexpr int32_t kStonePlace = 35;
constexpr int32_t kFirstIndex = 1;

// The text that shows an entry without a name of its own; an entry outside a
// node shows the first number.
CStringEx DisplayText(const CIFSNode* node, const char* opening, const CStringEx& name,
                      CStringEx (CIFSNode::*text_form)(const CStringEx&) const) {
  // The text form is a pointer to a CIFSNode member, so it can be called only on a real node.
  // Without a node, an opening of "Zuweisung(" gives "Zuweisung(1)".
  if (node != nullptr) return (node->*text_form)(name);
  return CStringEx(opening) + "1)";
}

}  // namespace

// Assignments.

CStringEx CAssignment::GetNodeName() const { return owner_node_ != nullptr ? owner_node_->GetName() : CStringEx(); }

// An assignment keeps no changed flag here but passes the change to its node. With no owner node
// the call does nothing.
void CAssignment::SetModified() {
  if (owner_node_ != nullptr) owner_node_->SetModified();
}

// The class code comes from CRenameListener2 whichever listener ran the search, and the owner
// argument carries the identity of that listener. The apply methods compare or pass on the same
// identity, so a find method and its apply method must name the same CRenameListener base.
HitHeader CAssignment::MakeHitHeader(ListenerIdentity owner) const {
  return {kIFSKind,
          GetIFSName(),
          GetNodeName(),
          DisplayText(owner_node_, "Zuweisung(", name_, &CIFSNode::GetAssignmentTextForm),
          CRenameListener2::GetListenerCode(),
          owner};
}

// Lists the three expressions with consecutive indexes from first_index: 1 gives 1, 2 and 3, while
// 2 gives 2, 3 and 4. The sites point straight at the members, so an edit through them changes
// this assignment, and they must not outlive it.
std::vector<ExpressionSite> CAssignment::Sites(int32_t first_index) {
  return {{&Assignment, 31, first_index}, {&AssignField, 32, first_index + 1}, {&AssignValue, 33, first_index + 2}};
}

// Does not test for attachment itself, so the callers do that first. The owner given here must be
// the listener whose apply method will later receive the hits.
void CAssignment::FindInExpressions(const NameQuery& query, int32_t first_index, ListenerIdentity owner,
                                    ReferenceHits& hits) {
  RecordExpressionHits(MakeHitHeader(owner), Sites(first_index), query, hits);
}

// A detached assignment yields no hits. The name is looked for without a qualifier, so the last
// three query members stay empty.
void CAssignment::FindProjectConstantDelete(const CStringEx& name, ReferenceHits& hits) {
  if (!IsAttachedForReferences(*this)) return;
  FindInExpressions({NameSearch::kOccurrences, name, {}, {}, {}}, kFirstIndex, CRenameListener2::GetListenerIdentity(),
                    hits);
}

// The search needs just the old name, because the new one does not affect where the old one
// stands. Rename and delete therefore find the same hits.
void CAssignment::FindProjectConstantRename(const CStringEx& old_name, const CStringEx& /*new_name*/,
                                            ReferenceHits& hits) {
  FindProjectConstantDelete(old_name, hits);
}

// The sites are built anew from the hit's point of view, so they must start at the same index as
// in the search. With another start, the index in the hit would stand for a different expression.
// SetModified goes along as the change hook, so that an edit can reach the owner node.
void CAssignment::ApplyProjectConstantRename(const CStringEx& old_name, const CStringEx& new_name, CReferenceHit& hit) {
  ApplyExpressionHit(Sites(kFirstIndex), hit, CRenameListener2::GetListenerIdentity(), old_name, new_name, false,
                     [this] { SetModified(); });
}

// A delete is a rename to an empty text: the same hit is applied, with nothing put in place of the
// name.
void CAssignment::ApplyProjectConstantDelete(const CStringEx& name, CReferenceHit& hit) {
  ApplyProjectConstantRename(name, CStringEx(), hit);
}

// The IFS, model and table names travel inside the query instead of being compared here, so the
// expression search itself has to tell fields of the same name apart. The hits belong to
// CRenameListener3, unlike those for project constants.
void CAssignment::FindERFieldDelete(const CStringEx& model, const CStringEx& table, const CStringEx& name,
                                    ReferenceHits& hits) {
  if (!IsAttachedForReferences(*this)) return;
  FindInExpressions({NameSearch::kFieldReferences, name, GetIFSName(), model, table}, kFirstIndex,
                    CRenameListener3::GetListenerIdentity(), hits);
}

void CAssignment::FindERFieldRename(const CStringEx& model, const CStringEx& table, const CStringEx& old_name,
                                    const CStringEx& /*new_name*/, ReferenceHits& hits) {
  FindERFieldDelete(model, table, old_name, hits);
}

// Model and table served to narrow the search. The hit already fixes the expression, so they are
// not needed again.
void CAssignment::ApplyERFieldRename(const CStringEx& /*model*/, const CStringEx& /*table*/, const CStringEx& old_name,
                                     const CStringEx& new_name, CReferenceHit& hit) {
  ApplyExpressionHit(Sites(kFirstIndex), hit, CRenameListener3::GetListenerIdentity(), old_name, new_name, false,
                     [this] { SetModified(); });
}

void CAssignment::ApplyERFieldDelete(const CStringEx& model, const CStringEx& table, const CStringEx& name,
                                     CReferenceHit& hit) {
  ApplyERFieldRename(model, table, name, CStringEx(), hit);
}

// Entity names count only within one IFS, so an assignment of another IFS is left out. An entity
// can be named in two ways here: as the plain table_ value, which takes index 1, and inside the
// expressions, which therefore start at index 2.
void CAssignment::FindEntityDelete(const CStringEx& ifs, const CStringEx& name, ReferenceHits& hits) {
  if (!IsAttachedForReferences(*this) || GetIFSName() != ifs) return;
  const ListenerIdentity self = CRenameListener4::GetListenerIdentity();
  RecordPlainHit(MakeHitHeader(self), kTablePlace, kFirstIndex, table_, name, hits);
  FindInExpressions({NameSearch::kOccurrences, name, {}, {}, {}}, kFirstIndex + 1, self, hits);
}

void CAssignment::FindEntityRename(const CStringEx& ifs, const CStringEx& old_name, const CStringEx& /*new_name*/,
                                   ReferenceHits& hits) {
  FindEntityDelete(ifs, old_name, hits);
}

// Mirrors the numbering of FindEntityDelete: index 1 is table_, and 2 to 4 are the expressions.
void CAssignment::ApplyEntityRename(const CStringEx& /*ifs*/, const CStringEx& old_name, const CStringEx& new_name,
                                    CReferenceHit& hit) {
  const ListenerIdentity self = CRenameListener4::GetListenerIdentity();
  if (hit.IsPlain) {
    // A plain hit ends here even when it is not meant for table_, so it does not fall through to
    // the expression edit below.
    if (!IsPlainHitFor(hit, self, kFirstIndex)) return;
    // The whole value is replaced without another comparison with old_name. On a delete new_name
    // is empty, which leaves the assignment without a table.
    table_ = new_name;
    SetModified();
    return;
  }
  // The start at 2 must match the search. Starting at 1 would take a hit in Assignment, recorded
  // as 2, for one in AssignField.
  ApplyExpressionHit(Sites(kFirstIndex + 1), hit, self, old_name, new_name, false, [this] { SetModified(); });
}

void CAssignment::ApplyEntityDelete(const CStringEx& ifs, const CStringEx& name, CReferenceHit& hit) {
  ApplyEntityRename(ifs, name, CStringEx(), hit);
}

// The third query member holds the entity that the variable belongs to, whereas the field search
// puts the IFS name there. The entity's name is not compared with this assignment's own node, so
// variables of other entities can be found in its expressions too.
void CAssignment::FindVariableDelete(const CStringEx& ifs, const CStringEx& entity, const CStringEx& name,
                                     ReferenceHits& hits) {
  if (!IsAttachedForReferences(*this) || GetIFSName() != ifs) return;
  FindInExpressions({NameSearch::kTokenLists, name, entity, {}, {}}, kFirstIndex,
                    CRenameListener4::GetListenerIdentity(), hits);
}

void CAssignment::FindVariableRename(const CStringEx& ifs, const CStringEx& entity, const CStringEx& old_name,
                                     const CStringEx& /*new_name*/, ReferenceHits& hits) {
  FindVariableDelete(ifs, entity, old_name, hits);
}

// Variable and entity hits share the CRenameListener4 identity but not the numbering. Index 2
// means AssignField here and Assignment in an entity hit, so a hit must go back to the apply
// method that pairs with its search.
void CAssignment::ApplyVariableRename(const CStringEx& /*ifs*/, const CStringEx& /*entity*/, const CStringEx& old_name,
                                      const CStringEx& new_name, CReferenceHit& hit) {
  ApplyExpressionHit(Sites(kFirstIndex), hit, CRenameListener4::GetListenerIdentity(), old_name, new_name, false,
                     [this] { SetModified(); });
}

void CAssignment::ApplyVariableDelete(const CStringEx& ifs, const CStringEx& entity, const CStringEx& name,
                                      CReferenceHit& hit) {
  ApplyVariableRename(ifs, entity, name, CStringEx(), hit);
}

// Pre- and post-processes.

CStringEx CPrePostProcess::GetNodeName() const { return owner_node_ != nullptr ? owner_node_->GetName() : CStringEx(); }

// The pre_ flag picks both the fallback opening and the node's text form. Without a node the text
// is "PreProcess(1)" or "PostProcess(1)".
HitHeader CPrePostProcess::MakeHitHeader(ListenerIdentity owner) const {
  const CStringEx text = pre_ ? DisplayText(owner_node_, "PreProcess(", name_, &CIFSNode::GetPreProcessTextForm)
                              : DisplayText(owner_node_, "PostProcess(", name_, &CIFSNode::GetPostProcessTextForm);
  return {kIFSKind, GetIFSName(), GetNodeName(), text, CRenameListener2::GetListenerCode(), owner};
}

// Common path of the searches in the Visibility expression. The attachment test sits here, so
// callers add just their own filters. There is a single site, hence the fixed index 1.
void CPrePostProcess::FindInCondition(const NameQuery& query, ListenerIdentity owner, ReferenceHits& hits) {
  if (!IsAttachedForReferences(*this)) return;
  RecordExpressionHits(MakeHitHeader(owner), {{&Visibility, kConditionPlace, kFirstIndex}}, query, hits);
}

// Counterpart of FindInCondition: place and index must stay the same in both. Deletes come through
// here as well, with an empty new_name.
void CPrePostProcess::ApplyToCondition(const CReferenceHit& hit, ListenerIdentity owner, const CStringEx& old_name,
                                       const CStringEx& new_name) {
  // The process's change hook has no effect.
  ApplyExpressionHit({{&Visibility, kConditionPlace, kFirstIndex}}, hit, owner, old_name, new_name, false, {});
}

void CPrePostProcess::FindProjectConstantDelete(const CStringEx& name, ReferenceHits& hits) {
  FindInCondition({NameSearch::kOccurrences, name, {}, {}, {}}, CRenameListener2::GetListenerIdentity(), hits);
}

void CPrePostProcess::FindProjectConstantRename(const CStringEx& old_name, const CStringEx& /*new_name*/,
                                                ReferenceHits& hits) {
  FindProjectConstantDelete(old_name, hits);
}

void CPrePostProcess::ApplyProjectConstantRename(const CStringEx& old_name, const CStringEx& new_name,
                                                 CReferenceHit& hit) {
  ApplyToCondition(hit, CRenameListener2::GetListenerIdentity(), old_name, new_name);
}

void CPrePostProcess::ApplyProjectConstantDelete(const CStringEx& name, CReferenceHit& hit) {
  ApplyToCondition(hit, CRenameListener2::GetListenerIdentity(), name, CStringEx());
}

// No early test of the model: a process whose condition names fields of several tables is still
// searched, and the query carries the names that qualify the field.
void CPrePostProcess::FindERFieldDelete(const CStringEx& model, const CStringEx& table, const CStringEx& name,
                                        ReferenceHits& hits) {
  FindInCondition({NameSearch::kFieldReferences, name, GetIFSName(), model, table},
                  CRenameListener3::GetListenerIdentity(), hits);
}

void CPrePostProcess::FindERFieldRename(const CStringEx& model, const CStringEx& table, const CStringEx& old_name,
                                        const CStringEx& /*new_name*/, ReferenceHits& hits) {
  FindERFieldDelete(model, table, old_name, hits);
}

void CPrePostProcess::ApplyERFieldRename(const CStringEx& /*model*/, const CStringEx& /*table*/,
                                         const CStringEx& old_name, const CStringEx& new_name, CReferenceHit& hit) {
  ApplyToCondition(hit, CRenameListener3::GetListenerIdentity(), old_name, new_name);
}

void CPrePostProcess::ApplyERFieldDelete(const CStringEx& /*model*/, const CStringEx& /*table*/, const CStringEx& name,
                                         CReferenceHit& hit) {
  ApplyToCondition(hit, CRenameListener3::GetListenerIdentity(), name, CStringEx());
}

// The IFS is compared before the shared search, because the query for an entity name holds no IFS
// that could narrow it.
void CPrePostProcess::FindEntityDelete(const CStringEx& ifs, const CStringEx& name, ReferenceHits& hits) {
  if (GetIFSName() != ifs) return;
  FindInCondition({NameSearch::kOccurrences, name, {}, {}, {}}, CRenameListener4::GetListenerIdentity(), hits);
}

void CPrePostProcess::FindEntityRename(const CStringEx& ifs, const CStringEx& old_name, const CStringEx& /*new_name*/,
                                       ReferenceHits& hits) {
  FindEntityDelete(ifs, old_name, hits);
}

void CPrePostProcess::ApplyEntityRename(const CStringEx& /*ifs*/, const CStringEx& old_name, const CStringEx& new_name,
                                        CReferenceHit& hit) {
  ApplyToCondition(hit, CRenameListener4::GetListenerIdentity(), old_name, new_name);
}

void CPrePostProcess::ApplyEntityDelete(const CStringEx& /*ifs*/, const CStringEx& name, CReferenceHit& hit) {
  ApplyToCondition(hit, CRenameListener4::GetListenerIdentity(), name, CStringEx());
}

// Both the IFS test and the entity in the query are needed: the first limits the search to one
// IFS, the second says whose variable is meant.
void CPrePostProcess::FindVariableDelete(const CStringEx& ifs, const CStringEx& entity, const CStringEx& name,
                                         ReferenceHits& hits) {
  if (GetIFSName() != ifs) return;
  FindInCondition({NameSearch::kTokenLists, name, entity, {}, {}}, CRenameListener4::GetListenerIdentity(), hits);
}

void CPrePostProcess::FindVariableRename(const CStringEx& ifs, const CStringEx& entity, const CStringEx& old_name,
                                         const CStringEx& /*new_name*/, ReferenceHits& hits) {
  FindVariableDelete(ifs, entity, old_name, hits);
}

void CPrePostProcess::ApplyVariableRename(const CStringEx& /*ifs*/, const CStringEx& /*entity*/,
                                          const CStringEx& old_name, const CStringEx& new_name, CReferenceHit& hit) {
  ApplyToCondition(hit, CRenameListener4::GetListenerIdentity(), old_name, new_name);
}

void CPrePostProcess::ApplyVariableDelete(const CStringEx& /*ifs*/, const CStringEx& /*entity*/, const CStringEx& name,
                                          CReferenceHit& hit) {
  ApplyToCondition(hit, CRenameListener4::GetListenerIdentity(), name, CStringEx());
}

// stone_ is a plain name and not an expression, so this search bypasses FindInCondition and has to
// repeat the attachment test. Its hits carry the CRenameListener5 identity, which keeps them apart
// from condition hits that also use index 1.
void CPrePostProcess::FindStoneOrTemplateDelete(const CStringEx& name, ReferenceHits& hits) {
  if (!IsAttachedForReferences(*this)) return;
  RecordPlainHit(MakeHitHeader(CRenameListener5::GetListenerIdentity()), kStonePlace, kFirstIndex, stone_, name, hits);
}

void CPrePostProcess::FindStoneOrTemplateRename(const CStringEx& old_name, const CStringEx& /*new_name*/,
                                                ReferenceHits& hits) {
  FindStoneOrTemplateDelete(old_name, hits);
}

// The hit's owner and index decide whether stone_ is replaced. The old name is not compared again,
// so the hit has to come from a search on the present value.
void CPrePostProcess::ApplyStoneOrTemplateRename(const CStringEx& /*old_name*/, const CStringEx& new_name,
                                                 CReferenceHit& hit) {
  if (!IsPlainHitFor(hit, CRenameListener5::GetListenerIdentity(), kFirstIndex)) return;
  stone_ = new_name;
}

// Leaves stone_ empty; the process itself stays in place.
void CPrePostProcess::ApplyStoneOrTemplateDelete(const CStringEx& name, CReferenceHit& hit) {
  ApplyStoneOrTemplateRename(name, CStringEx(), hit);
}

}  // namespace vexo
