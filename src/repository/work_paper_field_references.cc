// Rename and delete of the names in the expressions of key, text, area, link
// and graphic items.
#include "repository/work_paper_fields.h"

namespace vexo {
namespace {

constexpr int32_t kKeyValueIndex = 1000;

// Numbers the expressions from 1, or from 2 in the entity group.
std::vector<ExpressionSite> Number(std::initializer_list<std::pair<CExpression*, int32_t>> expressions,
                                   bool entity_group) {
  std::vector<ExpressionSite> sites;
  int32_t index = entity_group ? 2 : 1;
  for (const auto& [expression, place] : expressions) sites.push_back({expression, place, index++});
  return sites;
}

}  // namespace

std::vector<CWorkPaperField::FieldSite> CWorkPaperKey::ReferenceSites(bool /*entity_group*/) {
  // The key item numbers its expressions alike in every group.
  std::vector<FieldSite> sites{{{&visibility, 43, 1}, Name}, {{&tag, 44, 2}, Name}};
  for (size_t i = 0; i < key_values.size(); ++i) {
    if (key_values[i] == nullptr) continue;
    sites.push_back({{&key_values[i]->value, 45, kKeyValueIndex + static_cast<int32_t>(i)}, key_values[i]->KeyColumn});
  }
  return sites;
}

std::vector<CWorkPaperField::FieldSite> CWorkPaperText::ReferenceSites(bool entity_group) {
  std::vector<FieldSite> sites;
  for (const ExpressionSite& site : Number({{&visibility, 47}, {&content, 48}, {&tag, 49}}, entity_group)) {
    sites.push_back({site, Name});
  }
  return sites;
}

std::vector<CWorkPaperField::FieldSite> CWorkPaperArea::ReferenceSites(bool entity_group) {
  return {{Number({{&visibility, 51}}, entity_group).front(), Name}};
}

std::vector<CWorkPaperField::FieldSite> CWorkPaperLink::ReferenceSites(bool entity_group) {
  std::vector<FieldSite> sites;
  for (const ExpressionSite& site :
       Number({{&visibility, 53}, {&address, 54}, {&quick_info, 55}, {&tag, 56}}, entity_group)) {
    sites.push_back({site, Name});
  }
  return sites;
}

std::vector<CWorkPaperField::FieldSite> CWorkPaperGraphic::ReferenceSites(bool entity_group) {
  std::vector<FieldSite> sites;
  for (const ExpressionSite& site :
       Number({{&visibility, 58}, {&pic_file_name_local, 59}, {&pic_file_name, 60}, {&quick_info, 61}, {&tag, 62}},
              entity_group)) {
    sites.push_back({site, Name});
  }
  return sites;
}

void CWorkPaperField::FindInExpressions(const NameQuery& query, bool entity_group, ListenerIdentity owner,
                                        ReferenceHits& hits) {
  if (!IsAttachedForReferences(*this)) return;
  const CStringEx module = GetModuleName();
  for (const FieldSite& field : ReferenceSites(entity_group)) {
    RecordExpressionHits({owner_kind, module, Name, field.object_name, CRenameListener2::GetListenerCode(), owner},
                         {field.site}, query, hits);
  }
}

void CWorkPaperField::ApplyToExpressions(const CReferenceHit& hit, bool entity_group, ListenerIdentity owner,
                                         const CStringEx& old_name, const CStringEx& new_name) {
  std::vector<ExpressionSite> sites;
  for (const FieldSite& field : ReferenceSites(entity_group)) sites.push_back(field.site);
  ApplyExpressionHit(sites, hit, owner, old_name, new_name, false, [this] { CRenameListener2::SetModified(); });
}

void CWorkPaperField::FindProjectConstantDelete(const CStringEx& name, ReferenceHits& hits) {
  FindInExpressions({NameSearch::kOccurrences, name, {}, {}, {}}, false, CRenameListener2::GetListenerIdentity(), hits);
}

void CWorkPaperField::FindProjectConstantRename(const CStringEx& old_name, const CStringEx& /*new_name*/,
                                                ReferenceHits& hits) {
  FindProjectConstantDelete(old_name, hits);
}

void CWorkPaperField::ApplyProjectConstantRename(const CStringEx& old_name, const CStringEx& new_name,
                                                 CReferenceHit& hit) {
  ApplyToExpressions(hit, false, CRenameListener2::GetListenerIdentity(), old_name, new_name);
}

void CWorkPaperField::ApplyProjectConstantDelete(const CStringEx& name, CReferenceHit& hit) {
  ApplyToExpressions(hit, false, CRenameListener2::GetListenerIdentity(), name, CStringEx());
}

void CWorkPaperField::FindERFieldDelete(const CStringEx& model, const CStringEx& table, const CStringEx& name,
                                        ReferenceHits& hits) {
  FindInExpressions({NameSearch::kFieldReferences, name, ifs_view, model, table}, false,
                    CRenameListener3::GetListenerIdentity(), hits);
}

void CWorkPaperField::FindERFieldRename(const CStringEx& model, const CStringEx& table, const CStringEx& old_name,
                                        const CStringEx& /*new_name*/, ReferenceHits& hits) {
  FindERFieldDelete(model, table, old_name, hits);
}

void CWorkPaperField::ApplyERFieldRename(const CStringEx& /*model*/, const CStringEx& /*table*/,
                                         const CStringEx& old_name, const CStringEx& new_name, CReferenceHit& hit) {
  ApplyToExpressions(hit, false, CRenameListener3::GetListenerIdentity(), old_name, new_name);
}

void CWorkPaperField::ApplyERFieldDelete(const CStringEx& /*model*/, const CStringEx& /*table*/, const CStringEx& name,
                                         CReferenceHit& hit) {
  ApplyToExpressions(hit, false, CRenameListener3::GetListenerIdentity(), name, CStringEx());
}

void CWorkPaperField::FindEntityDelete(const CStringEx& ifs, const CStringEx& name, ReferenceHits& hits) {
  if (!ifs_view.empty() && ifs_view != ifs) return;
  FindInExpressions({NameSearch::kOccurrences, name, {}, {}, {}}, true, CRenameListener4::GetListenerIdentity(), hits);
}

void CWorkPaperField::FindEntityRename(const CStringEx& ifs, const CStringEx& old_name, const CStringEx& /*new_name*/,
                                       ReferenceHits& hits) {
  FindEntityDelete(ifs, old_name, hits);
}

void CWorkPaperField::ApplyEntityRename(const CStringEx& /*ifs*/, const CStringEx& old_name, const CStringEx& new_name,
                                        CReferenceHit& hit) {
  ApplyToExpressions(hit, true, CRenameListener4::GetListenerIdentity(), old_name, new_name);
}

void CWorkPaperField::ApplyEntityDelete(const CStringEx& /*ifs*/, const CStringEx& name, CReferenceHit& hit) {
  ApplyToExpressions(hit, true, CRenameListener4::GetListenerIdentity(), name, CStringEx());
}

void CWorkPaperField::FindVariableDelete(const CStringEx& ifs, const CStringEx& entity, const CStringEx& name,
                                         ReferenceHits& hits) {
  if (!ifs_view.empty() && ifs_view != ifs) return;
  FindInExpressions({NameSearch::kTokenLists, name, entity, {}, {}}, false, CRenameListener4::GetListenerIdentity(),
                    hits);
}

void CWorkPaperField::FindVariableRename(const CStringEx& ifs, const CStringEx& entity, const CStringEx& old_name,
                                         const CStringEx& /*new_name*/, ReferenceHits& hits) {
  FindVariableDelete(ifs, entity, old_name, hits);
}

void CWorkPaperField::ApplyVariableRename(const CStringEx& /*ifs*/, const CStringEx& /*entity*/,
                                          const CStringEx& old_name, const CStringEx& new_name, CReferenceHit& hit) {
  ApplyToExpressions(hit, false, CRenameListener4::GetListenerIdentity(), old_name, new_name);
}

void CWorkPaperField::ApplyVariableDelete(const CStringEx& /*ifs*/, const CStringEx& /*entity*/, const CStringEx& name,
                                          CReferenceHit& hit) {
  ApplyToExpressions(hit, false, CRenameListener4::GetListenerIdentity(), name, CStringEx());
}

}  // namespace vexo
