// Rename and delete of the names that template and stone main properties hold.
#include "repository/work_paper_main_property.h"

namespace vexo {
namespace {

constexpr int32_t kPlainIndex = 1;

// The IFS view that an entity or variable find needs: empty, or the given IFS.
bool ReadsIFS(const CStringEx& view, const CStringEx& ifs) { return view.empty() || view == ifs; }

}  // namespace

CWorkPaperMainProperty::ReferenceTable CTemplateMainProperty::GetReferenceTable() {
  return {4, 63, 64, 65, {{&file_show_name, 66}, {&file_name, 67}, {&folder, 68}, {&visibility, 70}, {&tag, 71}}};
}

CWorkPaperMainProperty::ReferenceTable CStoneMainProperty::GetReferenceTable() {
  return {3, 36, 37, 38, {{&visibility, 40}, {&tag, 41}}};
}

HitHeader CWorkPaperMainProperty::MakeHitHeader(ListenerIdentity owner) const {
  return {const_cast<CWorkPaperMainProperty*>(this)->GetReferenceTable().kind,
          GetModuleName(),
          {},
          Name,
          CRenameListener2::GetListenerCode(),
          owner};
}

std::vector<ExpressionSite> CWorkPaperMainProperty::ExpressionSites(int32_t first_index) {
  std::vector<ExpressionSite> sites;
  int32_t index = first_index;
  for (const auto& [expression, place] : GetReferenceTable().expressions) sites.push_back({expression, place, index++});
  return sites;
}

void CWorkPaperMainProperty::FindInExpressions(const NameQuery& query, int32_t first_index, ListenerIdentity owner,
                                               ReferenceHits& hits) {
  RecordExpressionHits(MakeHitHeader(owner), ExpressionSites(first_index), query, hits);
}

void CWorkPaperMainProperty::ApplyToExpressions(const CReferenceHit& hit, int32_t first_index, ListenerIdentity owner,
                                                const CStringEx& old_name, const CStringEx& new_name) {
  ApplyExpressionHit(ExpressionSites(first_index), hit, owner, old_name, new_name, false,
                     [this] { CRenameListener2::SetModified(); });
}

// Project constants.

void CWorkPaperMainProperty::FindProjectConstantDelete(const CStringEx& name, ReferenceHits& hits) {
  if (!IsAttachedForReferences(*this)) return;
  FindInExpressions({NameSearch::kOccurrences, name, {}, {}, {}}, 1, CRenameListener2::GetListenerIdentity(), hits);
}

void CWorkPaperMainProperty::FindProjectConstantRename(const CStringEx& old_name, const CStringEx& /*new_name*/,
                                                       ReferenceHits& hits) {
  FindProjectConstantDelete(old_name, hits);
}

void CWorkPaperMainProperty::ApplyProjectConstantRename(const CStringEx& old_name, const CStringEx& new_name,
                                                        CReferenceHit& hit) {
  ApplyToExpressions(hit, 1, CRenameListener2::GetListenerIdentity(), old_name, new_name);
}

void CWorkPaperMainProperty::ApplyProjectConstantDelete(const CStringEx& name, CReferenceHit& hit) {
  ApplyToExpressions(hit, 1, CRenameListener2::GetListenerIdentity(), name, CStringEx());
}

// ER fields.

void CWorkPaperMainProperty::FindERFieldDelete(const CStringEx& model, const CStringEx& table, const CStringEx& name,
                                               ReferenceHits& hits) {
  if (!IsAttachedForReferences(*this)) return;
  FindInExpressions({NameSearch::kFieldReferences, name, IFSView, model, table}, 1,
                    CRenameListener3::GetListenerIdentity(), hits);
}

void CWorkPaperMainProperty::FindERFieldRename(const CStringEx& model, const CStringEx& table,
                                               const CStringEx& old_name, const CStringEx& /*new_name*/,
                                               ReferenceHits& hits) {
  FindERFieldDelete(model, table, old_name, hits);
}

void CWorkPaperMainProperty::ApplyERFieldRename(const CStringEx& /*model*/, const CStringEx& /*table*/,
                                                const CStringEx& old_name, const CStringEx& new_name,
                                                CReferenceHit& hit) {
  ApplyToExpressions(hit, 1, CRenameListener3::GetListenerIdentity(), old_name, new_name);
}

void CWorkPaperMainProperty::ApplyERFieldDelete(const CStringEx& /*model*/, const CStringEx& /*table*/,
                                                const CStringEx& name, CReferenceHit& hit) {
  ApplyToExpressions(hit, 1, CRenameListener3::GetListenerIdentity(), name, CStringEx());
}

// The IFS.

void CWorkPaperMainProperty::FindIFSDelete(const CStringEx& name, ReferenceHits& hits) {
  if (!IsAttachedForReferences(*this)) return;
  RecordPlainHit(MakeHitHeader(CRenameListener4::GetListenerIdentity()), GetReferenceTable().ifs_place, kPlainIndex,
                 IFSView, name, hits);
}

void CWorkPaperMainProperty::FindIFSRename(const CStringEx& old_name, const CStringEx& /*new_name*/,
                                           ReferenceHits& hits) {
  FindIFSDelete(old_name, hits);
}

void CWorkPaperMainProperty::ApplyIFSRename(const CStringEx& /*old_name*/, const CStringEx& new_name,
                                            CReferenceHit& hit) {
  if (!IsPlainHitFor(hit, CRenameListener4::GetListenerIdentity(), kPlainIndex)) return;
  SetIFSView(new_name);
  CRenameListener4::SetModified();
}

void CWorkPaperMainProperty::ApplyIFSDelete(const CStringEx& name, CReferenceHit& hit) {
  ApplyIFSRename(name, CStringEx(), hit);
}

// Entities: the target entity (index 1), then the expressions from 2 on.

void CWorkPaperMainProperty::FindEntityDelete(const CStringEx& ifs, const CStringEx& name, ReferenceHits& hits) {
  if (!IsAttachedForReferences(*this) || !ReadsIFS(IFSView, ifs)) return;
  const ListenerIdentity self = CRenameListener4::GetListenerIdentity();
  RecordPlainHit(MakeHitHeader(self), GetReferenceTable().entity_place, kPlainIndex, IFSTargetEntity, name, hits);
  FindInExpressions({NameSearch::kOccurrences, name, {}, {}, {}}, 2, self, hits);
}

void CWorkPaperMainProperty::FindEntityRename(const CStringEx& ifs, const CStringEx& old_name,
                                              const CStringEx& /*new_name*/, ReferenceHits& hits) {
  FindEntityDelete(ifs, old_name, hits);
}

void CWorkPaperMainProperty::ApplyEntityRename(const CStringEx& /*ifs*/, const CStringEx& old_name,
                                               const CStringEx& new_name, CReferenceHit& hit) {
  const ListenerIdentity self = CRenameListener4::GetListenerIdentity();
  if (hit.IsPlain) {
    if (!IsPlainHitFor(hit, self, kPlainIndex)) return;
    IFSTargetEntity = new_name;
    CRenameListener4::SetModified();
    return;
  }
  ApplyToExpressions(hit, 2, self, old_name, new_name);
}

void CWorkPaperMainProperty::ApplyEntityDelete(const CStringEx& ifs, const CStringEx& name, CReferenceHit& hit) {
  ApplyEntityRename(ifs, name, CStringEx(), hit);
}

// Variables.

void CWorkPaperMainProperty::FindVariableDelete(const CStringEx& ifs, const CStringEx& entity, const CStringEx& name,
                                                ReferenceHits& hits) {
  if (!IsAttachedForReferences(*this) || !ReadsIFS(IFSView, ifs)) return;
  FindInExpressions({NameSearch::kTokenLists, name, entity, {}, {}}, 1, CRenameListener4::GetListenerIdentity(), hits);
}

void CWorkPaperMainProperty::FindVariableRename(const CStringEx& ifs, const CStringEx& entity,
                                                const CStringEx& old_name, const CStringEx& /*new_name*/,
                                                ReferenceHits& hits) {
  FindVariableDelete(ifs, entity, old_name, hits);
}

void CWorkPaperMainProperty::ApplyVariableRename(const CStringEx& /*ifs*/, const CStringEx& /*entity*/,
                                                 const CStringEx& old_name, const CStringEx& new_name,
                                                 CReferenceHit& hit) {
  ApplyToExpressions(hit, 1, CRenameListener4::GetListenerIdentity(), old_name, new_name);
}

void CWorkPaperMainProperty::ApplyVariableDelete(const CStringEx& /*ifs*/, const CStringEx& /*entity*/,
                                                 const CStringEx& name, CReferenceHit& hit) {
  ApplyToExpressions(hit, 1, CRenameListener4::GetListenerIdentity(), name, CStringEx());
}

// The stone or template that the main property names.

void CWorkPaperMainProperty::FindStoneOrTemplateDelete(const CStringEx& name, ReferenceHits& hits) {
  if (!IsAttachedForReferences(*this)) return;
  RecordPlainHit(MakeHitHeader(CRenameListener5::GetListenerIdentity()), GetReferenceTable().stone_place, kPlainIndex,
                 StoneOrTemplate, name, hits);
}

void CWorkPaperMainProperty::FindStoneOrTemplateRename(const CStringEx& old_name, const CStringEx& /*new_name*/,
                                                       ReferenceHits& hits) {
  FindStoneOrTemplateDelete(old_name, hits);
}

void CWorkPaperMainProperty::ApplyStoneOrTemplateRename(const CStringEx& /*old_name*/, const CStringEx& new_name,
                                                        CReferenceHit& hit) {
  if (!IsPlainHitFor(hit, CRenameListener5::GetListenerIdentity(), kPlainIndex)) return;
  SetStoneOrTemplate(new_name);
  CRenameListener5::SetModified();
}

void CWorkPaperMainProperty::ApplyStoneOrTemplateDelete(const CStringEx& name, CReferenceHit& hit) {
  ApplyStoneOrTemplateRename(name, CStringEx(), hit);
}

// The template's symbolic database.

void CTemplateMainProperty::FindDatabaseDelete(const CStringEx& name, ReferenceHits& hits) {
  if (!IsAttachedForReferences(*this)) return;
  RecordPlainHit(MakeHitHeader(CRenameListener2::GetListenerIdentity()), 69, kPlainIndex, SymbolicDBName, name, hits);
}

void CTemplateMainProperty::FindDatabaseRename(const CStringEx& old_name, const CStringEx& /*new_name*/,
                                               ReferenceHits& hits) {
  FindDatabaseDelete(old_name, hits);
}

void CTemplateMainProperty::ApplyDatabaseRename(const CStringEx& /*old_name*/, const CStringEx& new_name,
                                                CReferenceHit& hit) {
  if (!IsPlainHitFor(hit, CRenameListener2::GetListenerIdentity(), kPlainIndex)) return;
  SetSymbolicDBName(new_name);
  CRenameListener2::SetModified();
}

void CTemplateMainProperty::ApplyDatabaseDelete(const CStringEx& name, CReferenceHit& hit) {
  ApplyDatabaseRename(name, CStringEx(), hit);
}

// The name inside the stone or template that a stone names.

void CStoneMainProperty::FindStoneOrTemplateRefDelete(const CStringEx& stoneOrTemplate, const CStringEx& name,
                                                      ReferenceHits& hits) {
  if (!IsAttachedForReferences(*this) || StoneOrTemplate != stoneOrTemplate) return;
  RecordPlainHit(MakeHitHeader(CRenameListener5::GetListenerIdentity()), 39, kPlainIndex, StoneOrTemplateRef, name,
                 hits);
}

void CStoneMainProperty::FindStoneOrTemplateRefRename(const CStringEx& stoneOrTemplate, const CStringEx& old_name,
                                                      const CStringEx& /*new_name*/, ReferenceHits& hits) {
  FindStoneOrTemplateRefDelete(stoneOrTemplate, old_name, hits);
}

void CStoneMainProperty::ApplyStoneOrTemplateRefRename(const CStringEx& /*stoneOrTemplate*/,
                                                       const CStringEx& /*old_name*/, const CStringEx& new_name,
                                                       CReferenceHit& hit) {
  if (!IsPlainHitFor(hit, CRenameListener5::GetListenerIdentity(), kPlainIndex)) return;
  SetStoneOrTemplateRef(new_name);
  CRenameListener5::SetModified();
}

void CStoneMainProperty::ApplyStoneOrTemplateRefDelete(const CStringEx& stoneOrTemplate, const CStringEx& name,
                                                       CReferenceHit& hit) {
  ApplyStoneOrTemplateRefRename(stoneOrTemplate, name, CStringEx(), hit);
}

}  // namespace vexo
