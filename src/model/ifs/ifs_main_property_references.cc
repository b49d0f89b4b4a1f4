// Rename and delete of the ER model and parameter table that an IFS's main property names.
#include "model/ifs/ifs_main_property.h"
#include "model/reference_procedure.h"

namespace vexo {
namespace {

// Both texts share this index, so it cannot tell them apart; the place codes below do.
constexpr int32_t kPropertyIndex = 1;
constexpr int32_t kERModelPlace = 2;
constexpr int32_t kParamTablePlace = 3;

}  // namespace

void CIFSMainProperty::FindERModelDelete(const CStringEx& name, ReferenceHits& hits) {
  if (!IsAttachedForReferences(*this)) return;
  // The third field, which holds the node's name in the hits of a node, stays empty because the
  // main property belongs to no node.
  const HitHeader header{2, GetIFSName(), {}, name_, GetListenerCode(), GetListenerIdentity()};
  RecordPlainHit(header, kERModelPlace, kPropertyIndex, er_model_name_, name, hits);
}

void CIFSMainProperty::FindERModelRename(const CStringEx& old_name, const CStringEx& /*new_name*/,
                                         ReferenceHits& hits) {
  FindERModelDelete(old_name, hits);
}

void CIFSMainProperty::ApplyERModelRename(const CStringEx& /*old_name*/, const CStringEx& new_name,
                                          CReferenceHit& hit) {
  // The place check is needed because a parameter table hit has the same identity and index 1.
  // Without it, such a hit with place 3 would overwrite the model name.
  if (!IsPlainHitFor(hit, GetListenerIdentity(), kPropertyIndex) || hit.PlaceCode != kERModelPlace) return;
  er_model_name_ = new_name;
  SetModified();
}

void CIFSMainProperty::ApplyERModelDelete(const CStringEx& name, CReferenceHit& hit) {
  ApplyERModelRename(name, CStringEx(), hit);
}

void CIFSMainProperty::FindERTableDelete(const CStringEx& model, const CStringEx& name, ReferenceHits& hits) {
  // A table name has meaning only within its ER model. If the IFS reads model "M1", deleting table
  // "T" of "M2" records nothing here, even when the parameter table is called "T".
  if (!IsAttachedForReferences(*this) || er_model_name_ != model) return;
  const HitHeader header{2, GetIFSName(), {}, name_, GetListenerCode(), GetListenerIdentity()};
  RecordPlainHit(header, kParamTablePlace, kPropertyIndex, param_table_, name, hits);
}

void CIFSMainProperty::FindERTableRename(const CStringEx& model, const CStringEx& old_name,
                                         const CStringEx& /*new_name*/, ReferenceHits& hits) {
  FindERTableDelete(model, old_name, hits);
}

void CIFSMainProperty::ApplyERTableRename(const CStringEx& /*model*/, const CStringEx& /*old_name*/,
                                          const CStringEx& new_name, CReferenceHit& hit) {
  // The counterpart of the check in ApplyERModelRename: a model hit, place 2, must not change the
  // table.
  if (!IsPlainHitFor(hit, GetListenerIdentity(), kPropertyIndex) || hit.PlaceCode != kParamTablePlace) return;
  param_table_ = new_name;
  SetModified();
}

void CIFSMainProperty::ApplyERTableDelete(const CStringEx& model, const CStringEx& name, CReferenceHit& hit) {
  ApplyERTableRename(model, name, CStringEx(), hit);
}

}  // namespace vexo
