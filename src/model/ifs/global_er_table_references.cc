// Rename and delete of the ER table that a global ER table is based on.
#include "model/ifs/ifs_node.h"
#include "model/ifs/ifs_node_items.h"
#include "model/reference_procedure.h"

namespace vexo {
namespace {

constexpr int32_t kPropertyIndex = 1;
constexpr int32_t kTablePlace = 16;

}  // namespace

void CGlobalERTable::SetModified() {
  if (owner_node_ != nullptr) owner_node_->SetModified();
}

void CGlobalERTable::FindERTableDelete(const CStringEx& model, const CStringEx& name, ReferenceHits& hits) {
  if (!IsAttachedForReferences(*this) || GetIFSERModelName() != model) return;
  const HitHeader header{2,     GetIFSName(),      owner_node_ != nullptr ? owner_node_->GetName() : CStringEx(),
                         name_, GetListenerCode(), GetListenerIdentity()};
  RecordPlainHit(header, kTablePlace, kPropertyIndex, global_er_table_name_, name, hits);
}

void CGlobalERTable::FindERTableRename(const CStringEx& model, const CStringEx& old_name, const CStringEx& /*new_name*/,
                                       ReferenceHits& hits) {
  FindERTableDelete(model, old_name, hits);
}

void CGlobalERTable::ApplyERTableRename(const CStringEx& /*model*/, const CStringEx& /*old_name*/,
                                        const CStringEx& new_name, CReferenceHit& hit) {
  if (!IsPlainHitFor(hit, GetListenerIdentity(), kPropertyIndex)) return;
  global_er_table_name_ = new_name;
  SetModified();
}

void CGlobalERTable::ApplyERTableDelete(const CStringEx& model, const CStringEx& name, CReferenceHit& hit) {
  ApplyERTableRename(model, name, CStringEx(), hit);
}

}  // namespace vexo
