// Rename and delete of the names that a database template and its tables hold.
#include "repository/db_template_file.h"
#include "repository/work_paper_main_property.h"

namespace vexo {
namespace {

constexpr int32_t kTemplateKind = 4;
// Hits on the model, the table name and the value expression share index 1 and differ by place, 76
// to 78.
constexpr int32_t kPropertyIndex = 1;
constexpr int32_t kERModelPlace = 76;
constexpr int32_t kValuePlace = 77;
constexpr int32_t kTablePlace = 78;

}  // namespace

// The table entries.

HitHeader CDBTemplateTable::MakeHitHeader(ListenerIdentity owner) const {
  // The constructor gives the three listener bases the same code, so CRenameListener2 can supply
  // it for the others too; the identity comes from the caller, who knows which base is in charge.
  return {kTemplateKind, GetModuleName(), {}, TableName, CRenameListener2::GetListenerCode(), owner};
}

CStringEx CDBTemplateTable::TemplateIFSView() const {
  // The entry reaches its view through the file and the template that holds the file. If either is
  // absent, the empty result lifts the view filter in the entity and variable finds.
  if (parent == nullptr || parent->GetTemplate() == nullptr) return {};
  return parent->GetTemplate()->GetIFSView();
}

void CDBTemplateTable::FindInValue(const NameQuery& query, ListenerIdentity owner, ReferenceHits& hits) {
  // This test covers the value searches for constants, fields, entities and variables;
  // FindERTableRename records a plain hit and makes the test itself.
  if (!IsAttachedForReferences(*this)) return;
  RecordExpressionHits(MakeHitHeader(owner), {{&value, kValuePlace, kPropertyIndex}}, query, hits);
}

void CDBTemplateTable::ApplyToValue(const CReferenceHit& hit, ListenerIdentity owner, const CStringEx& old_name,
                                    const CStringEx& new_name) {
  // The site must repeat the place and index given in FindInValue, or a recorded hit would not
  // lead back to the expression. CRenameListener2 is named because the entry has three listener
  // bases.
  ApplyExpressionHit({{&value, kValuePlace, kPropertyIndex}}, hit, owner, old_name, new_name, true,
                     [this] { CRenameListener2::SetModified(); });
}

void CDBTemplateTable::FindProjectConstantDelete(const CStringEx& name, ReferenceHits& hits) {
  // Constants use listener 2, ER names listener 3, entities and variables listener 4, in find and
  // apply alike.
  FindInValue({NameSearch::kOccurrences, name, {}, {}, {}}, CRenameListener2::GetListenerIdentity(), hits);
}

void CDBTemplateTable::FindProjectConstantRename(const CStringEx& old_name, const CStringEx& /*new_name*/,
                                                 ReferenceHits& hits) {
  FindProjectConstantDelete(old_name, hits);
}

void CDBTemplateTable::ApplyProjectConstantRename(const CStringEx& old_name, const CStringEx& new_name,
                                                  CReferenceHit& hit) {
  ApplyToValue(hit, CRenameListener2::GetListenerIdentity(), old_name, new_name);
}

void CDBTemplateTable::ApplyProjectConstantDelete(const CStringEx& name, CReferenceHit& hit) {
  ApplyToValue(hit, CRenameListener2::GetListenerIdentity(), name, CStringEx());
}

void CDBTemplateTable::FindERTableRename(const CStringEx& model, const CStringEx& old_name,
                                         const CStringEx& /*new_name*/, ReferenceHits& hits) {
  // The entry stores no model, so the file's model decides. Entry T in a file on model "A" is
  // passed over when T of model "B" is renamed, and so is an entry without a parent.
  if (!IsAttachedForReferences(*this) || parent == nullptr || parent->GetERModelName() != model) return;
  RecordPlainHit(MakeHitHeader(CRenameListener3::GetListenerIdentity()), kTablePlace, kPropertyIndex, TableName,
                 old_name, hits);
}

void CDBTemplateTable::ApplyERTableRename(const CStringEx& /*model*/, const CStringEx& /*old_name*/,
                                          const CStringEx& new_name, CReferenceHit& hit) {
  // Value hits on ER fields come from the same listener and carry the same index 1 as table name
  // hits, so IsPlain is tested to keep them from changing TableName.
  if (!hit.IsPlain || !IsPlainHitFor(hit, CRenameListener3::GetListenerIdentity(), kPropertyIndex)) return;
  SetTableName(new_name);
  CRenameListener3::SetModified();
}

void CDBTemplateTable::FindERFieldDelete(const CStringEx& model, const CStringEx& table, const CStringEx& name,
                                         ReferenceHits& hits) {
  // Model and table go into the query instead of being compared here, so the entry's own TableName
  // plays no part in the search.
  FindInValue({NameSearch::kFieldReferences, name, TemplateIFSView(), model, table},
              CRenameListener3::GetListenerIdentity(), hits);
}

void CDBTemplateTable::FindERFieldRename(const CStringEx& model, const CStringEx& table, const CStringEx& old_name,
                                         const CStringEx& /*new_name*/, ReferenceHits& hits) {
  FindERFieldDelete(model, table, old_name, hits);
}

void CDBTemplateTable::ApplyERFieldRename(const CStringEx& /*model*/, const CStringEx& /*table*/,
                                          const CStringEx& old_name, const CStringEx& new_name, CReferenceHit& hit) {
  ApplyToValue(hit, CRenameListener3::GetListenerIdentity(), old_name, new_name);
}

void CDBTemplateTable::ApplyERFieldDelete(const CStringEx& /*model*/, const CStringEx& /*table*/, const CStringEx& name,
                                          CReferenceHit& hit) {
  ApplyToValue(hit, CRenameListener3::GetListenerIdentity(), name, CStringEx());
}

void CDBTemplateTable::FindEntityDelete(const CStringEx& ifs, const CStringEx& name, ReferenceHits& hits) {
  const CStringEx view = TemplateIFSView();
  // With view "A" an entity of "B" is skipped; with no view the search runs for both.
  if (!view.empty() && view != ifs) return;
  FindInValue({NameSearch::kOccurrences, name, {}, {}, {}}, CRenameListener4::GetListenerIdentity(), hits);
}

void CDBTemplateTable::FindEntityRename(const CStringEx& ifs, const CStringEx& old_name, const CStringEx& /*new_name*/,
                                        ReferenceHits& hits) {
  FindEntityDelete(ifs, old_name, hits);
}

void CDBTemplateTable::ApplyEntityRename(const CStringEx& /*ifs*/, const CStringEx& old_name, const CStringEx& new_name,
                                         CReferenceHit& hit) {
  ApplyToValue(hit, CRenameListener4::GetListenerIdentity(), old_name, new_name);
}

void CDBTemplateTable::ApplyEntityDelete(const CStringEx& /*ifs*/, const CStringEx& name, CReferenceHit& hit) {
  ApplyToValue(hit, CRenameListener4::GetListenerIdentity(), name, CStringEx());
}

void CDBTemplateTable::FindVariableDelete(const CStringEx& ifs, const CStringEx& entity, const CStringEx& name,
                                          ReferenceHits& hits) {
  const CStringEx view = TemplateIFSView();
  if (!view.empty() && view != ifs) return;
  // The third query member holds the entity for this search, but the IFS view for field
  // references.
  FindInValue({NameSearch::kTokenLists, name, entity, {}, {}}, CRenameListener4::GetListenerIdentity(), hits);
}

void CDBTemplateTable::FindVariableRename(const CStringEx& ifs, const CStringEx& entity, const CStringEx& old_name,
                                          const CStringEx& /*new_name*/, ReferenceHits& hits) {
  FindVariableDelete(ifs, entity, old_name, hits);
}

void CDBTemplateTable::ApplyVariableRename(const CStringEx& /*ifs*/, const CStringEx& /*entity*/,
                                           const CStringEx& old_name, const CStringEx& new_name, CReferenceHit& hit) {
  ApplyToValue(hit, CRenameListener4::GetListenerIdentity(), old_name, new_name);
}

void CDBTemplateTable::ApplyVariableDelete(const CStringEx& /*ifs*/, const CStringEx& /*entity*/, const CStringEx& name,
                                           CReferenceHit& hit) {
  ApplyToValue(hit, CRenameListener4::GetListenerIdentity(), name, CStringEx());
}

// The file.

void CDBTemplateFile::FindERModelDelete(const CStringEx& name, ReferenceHits& hits) {
  if (!IsAttachedForReferences(*this)) return;
  const CStringEx module = GetModuleName();
  // No comparison is made here; the stored model and the sought name go to RecordPlainHit side by
  // side.
  RecordPlainHit({kTemplateKind, module, {}, module, GetListenerCode(), GetListenerIdentity()}, kERModelPlace,
                 kPropertyIndex, er_model_name_, name, hits);
}

void CDBTemplateFile::FindERModelRename(const CStringEx& old_name, const CStringEx& /*new_name*/, ReferenceHits& hits) {
  FindERModelDelete(old_name, hits);
}

void CDBTemplateFile::ApplyERModelRename(const CStringEx& /*old_name*/, const CStringEx& new_name, CReferenceHit& hit) {
  // Model and table hits of the file share identity and index, so this check cannot tell them
  // apart; what changes depends on which Apply method is called.
  if (!IsPlainHitFor(hit, GetListenerIdentity(), kPropertyIndex)) return;
  SetERModelName(new_name);
  SetModified();
}

void CDBTemplateFile::ApplyERModelDelete(const CStringEx& /*name*/, CReferenceHit& hit) {
  if (!IsPlainHitFor(hit, GetListenerIdentity(), kPropertyIndex)) return;
  SetERModelName(CStringEx());
  // The entries name tables of the deleted model, so they go as well. The three flags keep their
  // values.
  RemoveAllTables();
  SetModified();
}

void CDBTemplateFile::FindERTableDelete(const CStringEx& model, const CStringEx& name, ReferenceHits& hits) {
  // Entries follow a table's rename themselves, but its deletion is found here because the file
  // owns the list. FindTable settles the match, so name is then passed twice.
  if (!IsAttachedForReferences(*this) || er_model_name_ != model || FindTable(name) == nullptr) return;
  const CStringEx module = GetModuleName();
  RecordPlainHit({kTemplateKind, module, {}, module, GetListenerCode(), GetListenerIdentity()}, kTablePlace,
                 kPropertyIndex, name, name, hits);
}

void CDBTemplateFile::ApplyERTableDelete(const CStringEx& /*model*/, const CStringEx& name, CReferenceHit& hit) {
  if (!IsPlainHitFor(hit, GetListenerIdentity(), kPropertyIndex)) return;
  // Drops the first entry of that name and raises modified_ itself; a name that is no longer
  // present changes nothing.
  RemoveTable(name);
}

}  // namespace vexo
