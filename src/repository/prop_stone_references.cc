// Rename and delete of the names that a property stone's expressions hold.
#include "repository/prop_stone.h"

namespace vexo {
namespace {

constexpr int32_t kStoneKind = 3;
constexpr int32_t kPropertyPlace = 79;

}  // namespace

void CPropStone::FindInProperties(const NameQuery& query, int32_t listener_code, ListenerIdentity owner,
                                  ReferenceHits& hits) {
  if (!IsAttachedForReferences(*this)) return;
  const CStringEx module = GetModuleName();
  for (size_t i = 0; i < properties_.size(); ++i) {
    CPropStoneProperty& property = properties_[i];
    RecordExpressionHits({kStoneKind, module, {}, property.InternalName, listener_code, owner},
                         {{&property.expression, kPropertyPlace, static_cast<int32_t>(i)}}, query, hits);
  }
}

void CPropStone::ApplyToProperty(const CReferenceHit& hit, ListenerIdentity owner, const CStringEx& old_name,
                                 const CStringEx& new_name) {
  if (hit.PropertyIndex < 0 || static_cast<size_t>(hit.PropertyIndex) >= properties_.size()) return;
  ApplyExpressionHit({{&properties_[hit.PropertyIndex].expression, kPropertyPlace, hit.PropertyIndex}}, hit, owner,
                     old_name, new_name, true, [this] { SetModified(); });
}

void CPropStone::FindProjectConstantDelete(const CStringEx& name, ReferenceHits& hits) {
  FindInProperties({NameSearch::kOccurrences, name, {}, {}, {}}, CRenameListener2::GetListenerCode(),
                   CRenameListener2::GetListenerIdentity(), hits);
}

void CPropStone::FindProjectConstantRename(const CStringEx& old_name, const CStringEx& /*new_name*/,
                                           ReferenceHits& hits) {
  FindProjectConstantDelete(old_name, hits);
}

void CPropStone::ApplyProjectConstantRename(const CStringEx& old_name, const CStringEx& new_name, CReferenceHit& hit) {
  ApplyToProperty(hit, CRenameListener2::GetListenerIdentity(), old_name, new_name);
}

void CPropStone::ApplyProjectConstantDelete(const CStringEx& name, CReferenceHit& hit) {
  ApplyToProperty(hit, CRenameListener2::GetListenerIdentity(), name, CStringEx());
}

void CPropStone::FindERFieldDelete(const CStringEx& model, const CStringEx& table, const CStringEx& name,
                                   ReferenceHits& hits) {
  FindInProperties({NameSearch::kFieldReferences, name, GetIFSName(), model, table},
                   CRenameListener3::GetListenerCode(), CRenameListener3::GetListenerIdentity(), hits);
}

void CPropStone::FindERFieldRename(const CStringEx& model, const CStringEx& table, const CStringEx& old_name,
                                   const CStringEx& /*new_name*/, ReferenceHits& hits) {
  FindERFieldDelete(model, table, old_name, hits);
}

void CPropStone::ApplyERFieldRename(const CStringEx& /*model*/, const CStringEx& /*table*/, const CStringEx& old_name,
                                    const CStringEx& new_name, CReferenceHit& hit) {
  ApplyToProperty(hit, CRenameListener3::GetListenerIdentity(), old_name, new_name);
}

void CPropStone::ApplyERFieldDelete(const CStringEx& /*model*/, const CStringEx& /*table*/, const CStringEx& name,
                                    CReferenceHit& hit) {
  ApplyToProperty(hit, CRenameListener3::GetListenerIdentity(), name, CStringEx());
}

void CPropStone::FindEntityDelete(const CStringEx& /*ifs*/, const CStringEx& name, ReferenceHits& hits) {
  FindInProperties({NameSearch::kOccurrences, name, {}, {}, {}}, CRenameListener4::GetListenerCode(),
                   CRenameListener4::GetListenerIdentity(), hits);
}

void CPropStone::FindEntityRename(const CStringEx& ifs, const CStringEx& old_name, const CStringEx& /*new_name*/,
                                  ReferenceHits& hits) {
  FindEntityDelete(ifs, old_name, hits);
}

void CPropStone::ApplyEntityRename(const CStringEx& /*ifs*/, const CStringEx& old_name, const CStringEx& new_name,
                                   CReferenceHit& hit) {
  ApplyToProperty(hit, CRenameListener4::GetListenerIdentity(), old_name, new_name);
}

void CPropStone::ApplyEntityDelete(const CStringEx& /*ifs*/, const CStringEx& name, CReferenceHit& hit) {
  ApplyToProperty(hit, CRenameListener4::GetListenerIdentity(), name, CStringEx());
}

void CPropStone::FindVariableDelete(const CStringEx& /*ifs*/, const CStringEx& entity, const CStringEx& name,
                                    ReferenceHits& hits) {
  FindInProperties({NameSearch::kTokenLists, name, entity, {}, {}}, CRenameListener4::GetListenerCode(),
                   CRenameListener4::GetListenerIdentity(), hits);
}

void CPropStone::FindVariableRename(const CStringEx& ifs, const CStringEx& entity, const CStringEx& old_name,
                                    const CStringEx& /*new_name*/, ReferenceHits& hits) {
  FindVariableDelete(ifs, entity, old_name, hits);
}

void CPropStone::ApplyVariableRename(const CStringEx& /*ifs*/, const CStringEx& /*entity*/, const CStringEx& old_name,
                                     const CStringEx& new_name, CReferenceHit& hit) {
  ApplyToProperty(hit, CRenameListener4::GetListenerIdentity(), old_name, new_name);
}

void CPropStone::ApplyVariableDelete(const CStringEx& /*ifs*/, const CStringEx& /*entity*/, const CStringEx& name,
                                     CReferenceHit& hit) {
  ApplyToProperty(hit, CRenameListener4::GetListenerIdentity(), name, CStringEx());
}

}  // namespace vexo
