// Rename and delete of the ER model, table, fields, constants, entities and
// variables that a DB stone and its fields name.
#include "repository/db_stone.h"
#include "repository/work_paper_main_property.h"

namespace vexo {
namespace {

constexpr int32_t kStoneKind = 3;
// The stone's model, table and field hits and the field's value hits share index 1; their place
// numbers, 72 to 75, differ.
constexpr int32_t kPropertyIndex = 1;
// Index 2 marks a hit on the field's own name, so that ApplyERFieldRename can tell it from a hit
// in the value expression, which the same listener records under index 1.
constexpr int32_t kFieldNameIndex = 2;
constexpr int32_t kERModelPlace = 72;
constexpr int32_t kTablePlace = 73;
constexpr int32_t kValuePlace = 74;
constexpr int32_t kFieldPlace = 75;

}  // namespace

// The stone.

void CDBStone::FindERModelDelete(const CStringEx& name, ReferenceHits& hits) {
  if (!IsAttachedForReferences(*this)) return;
  const CStringEx module = GetModuleName();
  RecordPlainHit({kStoneKind, module, {}, module, GetListenerCode(), GetListenerIdentity()}, kERModelPlace,
                 kPropertyIndex, ERModel, name, hits);
}

void CDBStone::FindERModelRename(const CStringEx& old_name, const CStringEx& /*new_name*/, ReferenceHits& hits) {
  // A rename looks in the same spot as a delete, so the search is shared; the new name plays no
  // part until the hit is applied.
  FindERModelDelete(old_name, hits);
}

void CDBStone::ApplyERModelRename(const CStringEx& /*old_name*/, const CStringEx& new_name, CReferenceHit& hit) {
  // The check gets the identity and index but not the place. Model, table and field hits of the
  // stone share both, so the Apply method that is called decides which property changes.
  if (!IsPlainHitFor(hit, GetListenerIdentity(), kPropertyIndex)) return;
  SetERModelName(new_name);
  SetModified();
}

void CDBStone::ApplyERModelDelete(const CStringEx& /*name*/, CReferenceHit& hit) {
  if (!IsPlainHitFor(hit, GetListenerIdentity(), kPropertyIndex)) return;
  SetERModelName(CStringEx());
  // Table and fields have meaning only under their model, so they go with it. Deleting a table
  // keeps the model and drops the table name and the fields.
  SetTableName(CStringEx());
  DeleteAllFields();
  SetModified();
}

void CDBStone::FindERTableDelete(const CStringEx& model, const CStringEx& name, ReferenceHits& hits) {
  if (!IsAttachedForReferences(*this) || ERModel != model) return;
  const CStringEx module = GetModuleName();
  RecordPlainHit({kStoneKind, module, {}, module, GetListenerCode(), GetListenerIdentity()}, kTablePlace,
                 kPropertyIndex, Table, name, hits);
}

void CDBStone::FindERTableRename(const CStringEx& model, const CStringEx& old_name, const CStringEx& /*new_name*/,
                                 ReferenceHits& hits) {
  FindERTableDelete(model, old_name, hits);
}

void CDBStone::ApplyERTableRename(const CStringEx& /*model*/, const CStringEx& /*old_name*/, const CStringEx& new_name,
                                  CReferenceHit& hit) {
  if (!IsPlainHitFor(hit, GetListenerIdentity(), kPropertyIndex)) return;
  SetTableName(new_name);
  SetModified();
}

void CDBStone::ApplyERTableDelete(const CStringEx& /*model*/, const CStringEx& /*name*/, CReferenceHit& hit) {
  if (!IsPlainHitFor(hit, GetListenerIdentity(), kPropertyIndex)) return;
  SetTableName(CStringEx());
  DeleteAllFields();
  SetModified();
}

void CDBStone::FindERFieldDelete(const CStringEx& model, const CStringEx& table, const CStringEx& name,
                                 ReferenceHits& hits) {
  if (!IsAttachedForReferences(*this) || ERModel != model || Table != table || FindField(name) == nullptr) return;
  const CStringEx module = GetModuleName();
  // FindField has already settled the match, so the sought name stands here both for the present
  // value and for the name to look for.
  RecordPlainHit({kStoneKind, module, {}, module, GetListenerCode(), GetListenerIdentity()}, kFieldPlace,
                 kPropertyIndex, name, name, hits);
}

void CDBStone::ApplyERFieldDelete(const CStringEx& /*model*/, const CStringEx& /*table*/, const CStringEx& name,
                                  CReferenceHit& hit) {
  if (!IsPlainHitFor(hit, GetListenerIdentity(), kPropertyIndex)) return;
  // The hit's header names the module and not the field, so the field to drop comes from the
  // argument. The field's own ApplyERFieldDelete just edits its value expression; taking it off
  // the list is left to the stone.
  RemoveField(name);
  SetModified();
}

// Its fields.

HitHeader CDBStoneField::MakeHitHeader(ListenerIdentity owner) const {
  // The owner is passed in because the field listens through CRenameListener2, 3 and 4, and a hit
  // must carry the identity that the matching Apply method compares.
  return {kStoneKind, GetModuleName(), {}, FieldName, CRenameListener2::GetListenerCode(), owner};
}

// Find and apply both take their sites from here, so the place and index of a recorded hit still
// match on the way back. The site points at the member itself, not at a copy.
std::vector<ExpressionSite> CDBStoneField::ValueSites() { return {{&expression, kValuePlace, kPropertyIndex}}; }

CStringEx CDBStoneField::StoneIFSView() const {
  if (owner_ == nullptr || owner_->GetStoneMainProperty() == nullptr) return {};
  return owner_->GetStoneMainProperty()->GetIFSView();
}

void CDBStoneField::FindInValue(const NameQuery& query, ListenerIdentity owner, ReferenceHits& hits) {
  if (!IsAttachedForReferences(*this)) return;
  RecordExpressionHits(MakeHitHeader(owner), ValueSites(), query, hits);
}

void CDBStoneField::ApplyToValue(const CReferenceHit& hit, ListenerIdentity owner, const CStringEx& old_name,
                                 const CStringEx& new_name) {
  // The delete methods use this path with an empty new_name. SetModified goes in as a callback,
  // which leaves the marking to ApplyExpressionHit.
  ApplyExpressionHit(ValueSites(), hit, owner, old_name, new_name, true, [this] { SetModified(); });
}

void CDBStoneField::FindProjectConstantDelete(const CStringEx& name, ReferenceHits& hits) {
  // Constants go through listener 2, ER fields through 3, entities and variables through 4. Find
  // and apply of one kind must name the same base, or the hit's owner will not match.
  FindInValue({NameSearch::kOccurrences, name, {}, {}, {}}, CRenameListener2::GetListenerIdentity(), hits);
}

void CDBStoneField::FindProjectConstantRename(const CStringEx& old_name, const CStringEx& /*new_name*/,
                                              ReferenceHits& hits) {
  FindProjectConstantDelete(old_name, hits);
}

void CDBStoneField::ApplyProjectConstantRename(const CStringEx& old_name, const CStringEx& new_name,
                                               CReferenceHit& hit) {
  ApplyToValue(hit, CRenameListener2::GetListenerIdentity(), old_name, new_name);
}

void CDBStoneField::ApplyProjectConstantDelete(const CStringEx& name, CReferenceHit& hit) {
  ApplyToValue(hit, CRenameListener2::GetListenerIdentity(), name, CStringEx());
}

void CDBStoneField::FindERFieldDelete(const CStringEx& model, const CStringEx& table, const CStringEx& name,
                                      ReferenceHits& hits) {
  // For field references the third query member holds the IFS view; the variable search puts the
  // entity there.
  FindInValue({NameSearch::kFieldReferences, name, StoneIFSView(), model, table},
              CRenameListener3::GetListenerIdentity(), hits);
}

void CDBStoneField::FindERFieldRename(const CStringEx& model, const CStringEx& table, const CStringEx& old_name,
                                      const CStringEx& /*new_name*/, ReferenceHits& hits) {
  // This covers the value expression alone. It returns quietly on a detached field, so the
  // attachment is tested again before the name is looked at.
  FindERFieldDelete(model, table, old_name, hits);
  if (!IsAttachedForReferences(*this) || owner_ == nullptr) return;
  // FieldName refers to an ER field through the stone's model and table. In a stone on table T1,
  // the name ID stays out when ID of T2 is renamed, though the expression has been searched.
  if (owner_->GetERModelName() != model || owner_->GetTableName() != table) return;
  RecordPlainHit(MakeHitHeader(CRenameListener3::GetListenerIdentity()), kFieldPlace, kFieldNameIndex, FieldName,
                 old_name, hits);
}

void CDBStoneField::ApplyERFieldRename(const CStringEx& /*model*/, const CStringEx& /*table*/,
                                       const CStringEx& old_name, const CStringEx& new_name, CReferenceHit& hit) {
  const ListenerIdentity self = CRenameListener3::GetListenerIdentity();
  ApplyToValue(hit, self, old_name, new_name);
  // A value hit, with index 1, ends here after ApplyToValue; a name hit, with index 2, goes on to
  // SetFieldName.
  if (!IsPlainHitFor(hit, self, kFieldNameIndex)) return;
  SetFieldName(new_name);
  SetModified();
}

void CDBStoneField::ApplyERFieldDelete(const CStringEx& /*model*/, const CStringEx& /*table*/, const CStringEx& name,
                                       CReferenceHit& hit) {
  ApplyToValue(hit, CRenameListener3::GetListenerIdentity(), name, CStringEx());
}

void CDBStoneField::FindEntityDelete(const CStringEx& ifs, const CStringEx& name, ReferenceHits& hits) {
  const CStringEx view = StoneIFSView();
  // A stone with view "A" is skipped for an entity of "B"; one without a view is searched for
  // either.
  if (!view.empty() && view != ifs) return;
  FindInValue({NameSearch::kOccurrences, name, {}, {}, {}}, CRenameListener4::GetListenerIdentity(), hits);
}

void CDBStoneField::FindEntityRename(const CStringEx& ifs, const CStringEx& old_name, const CStringEx& /*new_name*/,
                                     ReferenceHits& hits) {
  FindEntityDelete(ifs, old_name, hits);
}

void CDBStoneField::ApplyEntityRename(const CStringEx& /*ifs*/, const CStringEx& old_name, const CStringEx& new_name,
                                      CReferenceHit& hit) {
  ApplyToValue(hit, CRenameListener4::GetListenerIdentity(), old_name, new_name);
}

void CDBStoneField::ApplyEntityDelete(const CStringEx& /*ifs*/, const CStringEx& name, CReferenceHit& hit) {
  ApplyToValue(hit, CRenameListener4::GetListenerIdentity(), name, CStringEx());
}

void CDBStoneField::FindVariableDelete(const CStringEx& ifs, const CStringEx& entity, const CStringEx& name,
                                       ReferenceHits& hits) {
  const CStringEx view = StoneIFSView();
  if (!view.empty() && view != ifs) return;
  // The entity narrows the search here and is not used again: the Apply methods for variables work
  // from the hit and the names.
  FindInValue({NameSearch::kTokenLists, name, entity, {}, {}}, CRenameListener4::GetListenerIdentity(), hits);
}

void CDBStoneField::FindVariableRename(const CStringEx& ifs, const CStringEx& entity, const CStringEx& old_name,
                                       const CStringEx& /*new_name*/, ReferenceHits& hits) {
  FindVariableDelete(ifs, entity, old_name, hits);
}

void CDBStoneField::ApplyVariableRename(const CStringEx& /*ifs*/, const CStringEx& /*entity*/,
                                        const CStringEx& old_name, const CStringEx& new_name, CReferenceHit& hit) {
  ApplyToValue(hit, CRenameListener4::GetListenerIdentity(), old_name, new_name);
}

void CDBStoneField::ApplyVariableDelete(const CStringEx& /*ifs*/, const CStringEx& /*entity*/, const CStringEx& name,
                                        CReferenceHit& hit) {
  ApplyToValue(hit, CRenameListener4::GetListenerIdentity(), name, CStringEx());
}

}  // namespace vexo
