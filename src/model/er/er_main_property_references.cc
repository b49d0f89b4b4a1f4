// Rename and delete of the database names that an ER model's main property holds.
#include "model/er/er_main_property.h"
#include "model/reference_procedure.h"

namespace vexo {
namespace {

constexpr int32_t kProductionIndex = 1;
constexpr int32_t kTestIndex = 2;
constexpr int32_t kProductionPlace = 0;
constexpr int32_t kTestPlace = 1;

}  // namespace

void CERMainProperty::FindDatabaseDelete(const CStringEx& name, ReferenceHits& hits) {
  if (!IsAttachedForReferences(*this)) return;
  const HitHeader header{1, GetERModelName(), {}, name_, GetListenerCode(), CRenameListener2::GetListenerIdentity()};
  RecordPlainHit(header, kProductionPlace, kProductionIndex, db_name_production_, name, hits);
  RecordPlainHit(header, kTestPlace, kTestIndex, db_name_test_, name, hits);
}

void CERMainProperty::FindDatabaseRename(const CStringEx& old_name, const CStringEx& /*new_name*/,
                                         ReferenceHits& hits) {
  FindDatabaseDelete(old_name, hits);
}

void CERMainProperty::ApplyDatabaseRename(const CStringEx& /*old_name*/, const CStringEx& new_name,
                                          CReferenceHit& hit) {
  const ListenerIdentity self = CRenameListener2::GetListenerIdentity();
  if (IsPlainHitFor(hit, self, kProductionIndex)) {
    db_name_production_ = new_name;
    SetModified();
  }
  if (IsPlainHitFor(hit, self, kTestIndex)) {
    db_name_test_ = new_name;
    SetModified();
  }
}

void CERMainProperty::ApplyDatabaseDelete(const CStringEx& name, CReferenceHit& hit) {
  ApplyDatabaseRename(name, CStringEx(), hit);
}

}  // namespace vexo
