// Rename and delete of the names that an entity holds itself: its source, its
// sub-IFS and identity, its three conditions, the field names of its
// parameter table and the relations of its connections.
#include <utility>

#include "model/ifs/ifs_node.h"

namespace vexo {
namespace {

constexpr int32_t kIFSKind = 2;
constexpr int32_t kSourceIndex = 1;
constexpr int32_t kParamTableIndex = 4;
constexpr int32_t kSourcePlace = 4;
constexpr int32_t kParamTablePlace = 8;
constexpr int32_t kSubIFSPlace = 9;
constexpr int32_t kIdentityPlace = 10;
constexpr int32_t kConnectionPlace = 11;

// A connection is named by 200000 (to parents) or 400000 (to children) plus
// its position, a relation-to-use of it by that plus 1000 times the position
// of the connection plus its own. Positions past what a form can hold are not
// reported, so that an index never names another entry.
constexpr int32_t kConnectionsBase = 200000;
constexpr int32_t kConnectionsToChildBase = 400000;
constexpr int32_t kBaseSpan = 100000;
constexpr int32_t kRelationsPerConnection = 1000;
constexpr size_t kMaxConnectionsForRelations = kBaseSpan / kRelationsPerConnection;

[[nodiscard]] int32_t BaseOfIndex(int32_t index) {
  for (const int32_t base : {kConnectionsBase, kConnectionsToChildBase}) {
    if (index >= base && index < base + kBaseSpan) return base;
  }
  return 0;
}

}  // namespace

HitHeader CIFSNode::MakeHitHeader(ListenerIdentity owner) const {
  return {kIFSKind, GetIFSName(), name_, name_, CRenameListener1::GetListenerCode(), owner};
}

std::vector<ExpressionSite> CIFSNode::ConditionSites(int32_t first_index) {
  // Only the main condition keeps the offsets of its sub-expressions.
  return {{&MainCondition, 5, first_index, true},
          {&PortCondition, 6, first_index + 1},
          {&HitCondition, 7, first_index + 2}};
}

std::vector<CConnection*> CIFSNode::ConnectionList(int32_t base) const {
  const List<CConnection>& list = base == kConnectionsBase ? connections_ : connections_to_child_;
  std::vector<CConnection*> result;
  result.reserve(list.size());
  for (const auto& connection : list) result.push_back(connection.get());
  return result;
}

CRelationToUse* CIFSNode::RelationToUseOfHit(int32_t index) const {
  const int32_t base = BaseOfIndex(index);
  if (base == 0) return nullptr;
  const std::vector<CConnection*> list = ConnectionList(base);
  const size_t c = static_cast<size_t>((index - base) / kRelationsPerConnection);
  const int32_t r = (index - base) % kRelationsPerConnection;
  if (c >= list.size() || list[c] == nullptr) return nullptr;
  return list[c]->GetAllRelationsToUse().GetAt(r);
}

// Relation-to-use entries that name the table; with a field, only those with
// a field pair that uses it on the table's side.
void CIFSNode::FindRelationsToUse(const CStringEx& table, const CStringEx& field, ListenerIdentity owner,
                                  ReferenceHits& hits) const {
  const HitHeader header = MakeHitHeader(owner);
  const CStringEx& matched = field.empty() ? table : field;
  for (const int32_t base : {kConnectionsBase, kConnectionsToChildBase}) {
    const std::vector<CConnection*> list = ConnectionList(base);
    for (size_t c = 0; c < list.size() && c < kMaxConnectionsForRelations; ++c) {
      if (list[c] == nullptr) continue;
      const CAllRelationsToUse& relations = list[c]->GetAllRelationsToUse();
      for (int32_t r = 0; r < relations.GetCount() && r < kRelationsPerConnection; ++r) {
        const CRelationToUse* entry = relations.GetAt(r);
        if (entry == nullptr || (entry->ParentTable != table && entry->ChildTable != table)) continue;
        if (!field.empty()) {
          bool uses = false;
          for (const CFieldInRelation& pair : entry->GetFields()) {
            uses = (entry->ParentTable == table && pair.ParentField == field) ||
                   (entry->ChildTable == table && pair.ChildField == field);
            if (uses) break;
          }
          if (!uses) continue;
        }
        auto hit = std::make_unique<CReferenceHit>(header.kind, header.module_name, header.entity_name,
                                                   header.object_name, header.owner_class_code, header.owner);
        hit->SetPlainOccurrence(kConnectionPlace, base + static_cast<int32_t>(c) * kRelationsPerConnection + r, matched,
                                0);
        hits.push_back(std::move(hit));
      }
    }
  }
}

void CIFSNode::FindInConditions(const NameQuery& query, int32_t first_index, ListenerIdentity owner,
                                ReferenceHits& hits) {
  RecordExpressionHits(MakeHitHeader(owner), ConditionSites(first_index), query, hits);
}

void CIFSNode::ApplyToConditions(const CReferenceHit& hit, int32_t first_index, ListenerIdentity owner,
                                 const CStringEx& old_name, const CStringEx& new_name) {
  ApplyExpressionHit(ConditionSites(first_index), hit, owner, old_name, new_name, false, [this] { SetModified(); });
}

void CIFSNode::ApplyToParamTableValues(const CReferenceHit& hit, const CStringEx& old_name, const CStringEx& new_name) {
  if (!IsPlainHitFor(hit, CRenameListener3::GetListenerIdentity(), kParamTableIndex)) return;
  ParamTableValues rebuilt;
  for (const auto& [field, value] : param_table_values_) {
    if (field != old_name) {
      rebuilt.emplace(field, value);
    } else if (!new_name.empty()) {
      rebuilt.emplace(new_name, value);  // a pair already under the new name keeps its value
    }
  }
  ClearParamTableValues();
  AppendParamTableValues(rebuilt);
  SetModified();
}

// The connection that a relation hit names, when it still exists.
void CIFSNode::ApplyToConnection(const CReferenceHit& hit, const CStringEx& name,
                                 const std::function<void(CAllRelationsToUse&)>& change, bool updated) {
  if (hit.Owner != CRenameListener3::GetListenerIdentity() || !hit.IsFirstSelected()) return;
  const int32_t base = BaseOfIndex(hit.PropertyIndex);
  if (base == 0) return;
  const std::vector<CConnection*> list = ConnectionList(base);
  const size_t c = static_cast<size_t>(hit.PropertyIndex - base);
  if (c >= list.size() || list[c] == nullptr) return;
  CAllRelationsToUse& relations = list[c]->MutableAllRelationsToUse();
  if (!updated && relations.FindRelationToUse(name) == nullptr) return;
  change(relations);
  SetModified();
  if (updated) {
    RefreshModuleItems();
  } else {
    NotifyModuleItems();
  }
}

// ER tables.

void CIFSNode::FindERTableDelete(const CStringEx& model, const CStringEx& name, ReferenceHits& hits) {
  if (!IsAttachedForReferences(*this) || GetIFSERModelName() != model) return;
  const CStringEx plain = GetPlainSourceName();
  if (!plain.empty()) {
    RecordPlainHit(MakeHitHeader(CRenameListener3::GetListenerIdentity()), kSourcePlace, kSourceIndex, plain, name,
                   hits);
  }
}

void CIFSNode::FindERTableRename(const CStringEx& model, const CStringEx& old_name, const CStringEx& /*new_name*/,
                                 ReferenceHits& hits) {
  if (!IsAttachedForReferences(*this) || GetIFSERModelName() != model) return;
  FindERTableDelete(model, old_name, hits);
  FindRelationsToUse(old_name, CStringEx(), CRenameListener3::GetListenerIdentity(), hits);
}

void CIFSNode::ApplyERTableRename(const CStringEx& /*model*/, const CStringEx& old_name, const CStringEx& new_name,
                                  CReferenceHit& hit) {
  if (hit.Owner != CRenameListener3::GetListenerIdentity() || !hit.IsFirstSelected()) return;
  if (hit.PropertyIndex == kSourceIndex) {
    SetSourceName(new_name);
    SetModified();
    return;
  }
  if (BaseOfIndex(hit.PropertyIndex) == 0) return;
  if (CRelationToUse* entry = RelationToUseOfHit(hit.PropertyIndex)) {
    if (entry->ParentTable == old_name) entry->ParentTable = new_name;
    if (entry->ChildTable == old_name) entry->ChildTable = new_name;
    SetModified();
    NotifyModuleItems();
  }
}

void CIFSNode::ApplyERTableDelete(const CStringEx& /*model*/, const CStringEx& /*name*/, CReferenceHit& hit) {
  if (!IsPlainHitFor(hit, CRenameListener3::GetListenerIdentity(), kSourceIndex)) return;
  SetSourceName(CStringEx());
  SetModified();
}

// ER fields.

void CIFSNode::FindERFieldDelete(const CStringEx& model, const CStringEx& table, const CStringEx& name,
                                 ReferenceHits& hits) {
  if (!IsAttachedForReferences(*this) || GetIFSERModelName() != model) return;
  const ListenerIdentity self = CRenameListener3::GetListenerIdentity();
  FindInConditions({NameSearch::kFieldReferences, name, GetIFSName(), model, table}, 1, self, hits);
  // The field name counts whatever table the parameter table belongs to.
  if (param_table_values_.count(name) != 0) {
    RecordPlainHit(MakeHitHeader(self), kParamTablePlace, kParamTableIndex, name, name, hits);
  }
}

void CIFSNode::FindERFieldRename(const CStringEx& model, const CStringEx& table, const CStringEx& old_name,
                                 const CStringEx& /*new_name*/, ReferenceHits& hits) {
  if (!IsAttachedForReferences(*this) || GetIFSERModelName() != model) return;
  FindERFieldDelete(model, table, old_name, hits);
  if (!old_name.empty()) FindRelationsToUse(table, old_name, CRenameListener3::GetListenerIdentity(), hits);
}

void CIFSNode::ApplyERFieldRename(const CStringEx& /*model*/, const CStringEx& table, const CStringEx& old_name,
                                  const CStringEx& new_name, CReferenceHit& hit) {
  const ListenerIdentity self = CRenameListener3::GetListenerIdentity();
  if (hit.Owner != self) return;
  if (hit.PropertyIndex >= 1 && hit.PropertyIndex <= 3) {
    ApplyToConditions(hit, 1, self, old_name, new_name);
  } else if (hit.PropertyIndex == kParamTableIndex) {
    ApplyToParamTableValues(hit, old_name, new_name);
  } else if (BaseOfIndex(hit.PropertyIndex) != 0 && hit.IsFirstSelected()) {
    if (CRelationToUse* entry = RelationToUseOfHit(hit.PropertyIndex)) {
      for (CFieldInRelation& pair : entry->MutableFields()) {
        if (entry->ParentTable == table && pair.ParentField == old_name) pair.ParentField = new_name;
        if (entry->ChildTable == table && pair.ChildField == old_name) pair.ChildField = new_name;
      }
      SetModified();
      NotifyModuleItems();
    }
  }
}

void CIFSNode::ApplyERFieldDelete(const CStringEx& /*model*/, const CStringEx& /*table*/, const CStringEx& name,
                                  CReferenceHit& hit) {
  const ListenerIdentity self = CRenameListener3::GetListenerIdentity();
  if (hit.Owner != self) return;
  if (hit.PropertyIndex >= 1 && hit.PropertyIndex <= 3) {
    ApplyToConditions(hit, 1, self, name, CStringEx());
  } else if (hit.PropertyIndex == kParamTableIndex) {
    ApplyToParamTableValues(hit, name, CStringEx());
  }
}

// ER relations.

void CIFSNode::FindERRelationDelete(const CStringEx& model, const CStringEx& /*first_table*/,
                                    const CStringEx& /*second_table*/, const CStringEx& name, ReferenceHits& hits) {
  if (!IsAttachedForReferences(*this) || GetIFSERModelName() != model) return;
  const HitHeader header = MakeHitHeader(CRenameListener3::GetListenerIdentity());
  for (const int32_t base : {kConnectionsBase, kConnectionsToChildBase}) {
    const std::vector<CConnection*> list = ConnectionList(base);
    for (size_t c = 0; c < list.size() && c < static_cast<size_t>(kBaseSpan); ++c) {
      if (list[c] == nullptr || list[c]->GetAllRelationsToUse().FindRelationToUse(name) == nullptr) continue;
      auto hit = std::make_unique<CReferenceHit>(header.kind, header.module_name, header.entity_name,
                                                 header.object_name, header.owner_class_code, header.owner);
      hit->SetPlainOccurrence(kConnectionPlace, base + static_cast<int32_t>(c), name, 0);
      hits.push_back(std::move(hit));
    }
  }
}

void CIFSNode::FindERRelationRename(const CStringEx& model, const CStringEx& first_table, const CStringEx& second_table,
                                    const CStringEx& old_name, const CStringEx& /*new_name*/, ReferenceHits& hits) {
  FindERRelationDelete(model, first_table, second_table, old_name, hits);
}

void CIFSNode::ApplyERRelationRename(const CStringEx& /*model*/, const CStringEx& /*first_table*/,
                                     const CStringEx& /*second_table*/, const CStringEx& old_name,
                                     const CStringEx& new_name, CReferenceHit& hit) {
  ApplyToConnection(
      hit, old_name,
      [&](CAllRelationsToUse& relations) { relations.FindRelationToUse(old_name)->RelationName = new_name; }, false);
}

void CIFSNode::ApplyERRelationDelete(const CStringEx& /*model*/, const CStringEx& /*first_table*/,
                                     const CStringEx& /*second_table*/, const CStringEx& name, CReferenceHit& hit) {
  ApplyToConnection(
      hit, name, [&](CAllRelationsToUse& relations) { relations.RemoveRelationToUse(name); }, false);
}

void CIFSNode::FindERRelationUpdate(const CStringEx& model, const CStringEx& first_table, const CStringEx& second_table,
                                    const CStringEx& name, const CERRelation* relation, ReferenceHits& hits) {
  if (relation == nullptr || GetIFSERModelName() != model) return;
  const HitHeader header = MakeHitHeader(CRenameListener3::GetListenerIdentity());
  for (const int32_t base : {kConnectionsBase, kConnectionsToChildBase}) {
    const std::vector<CConnection*> list = ConnectionList(base);
    for (size_t c = 0; c < list.size() && c < static_cast<size_t>(kBaseSpan); ++c) {
      if (list[c] == nullptr) continue;
      const CIFSNode* child = FindModuleEntity(list[c]->GetChildTable());
      const CIFSNode* parent = FindModuleEntity(list[c]->GetParentTable());
      if (child == nullptr || parent == nullptr) continue;
      const CStringEx one = child->GetPlainSourceName();
      const CStringEx other = parent->GetPlainSourceName();
      if (!((one == first_table && other == second_table) || (one == second_table && other == first_table))) continue;
      auto hit = std::make_unique<CReferenceHit>(header.kind, header.module_name, header.entity_name,
                                                 header.object_name, header.owner_class_code, header.owner);
      hit->SetPlainOccurrence(kConnectionPlace, base + static_cast<int32_t>(c), name, 0);
      hits.push_back(std::move(hit));
    }
  }
}

void CIFSNode::ApplyERRelationUpdate(const CStringEx& /*model*/, const CStringEx& /*first_table*/,
                                     const CStringEx& /*second_table*/, const CStringEx& name,
                                     const CERRelation* relation, CReferenceHit& hit) {
  if (relation == nullptr) return;
  ApplyToConnection(
      hit, name, [&](CAllRelationsToUse& relations) { relations.UpdateFromRelation(*relation); }, true);
}

// Project constants.

void CIFSNode::FindProjectConstantDelete(const CStringEx& name, ReferenceHits& hits) {
  if (!IsAttachedForReferences(*this)) return;
  FindInConditions({NameSearch::kOccurrences, name, {}, {}, {}}, 1, CRenameListener2::GetListenerIdentity(), hits);
}

void CIFSNode::FindProjectConstantRename(const CStringEx& old_name, const CStringEx& /*new_name*/,
                                         ReferenceHits& hits) {
  FindProjectConstantDelete(old_name, hits);
}

void CIFSNode::ApplyProjectConstantRename(const CStringEx& old_name, const CStringEx& new_name, CReferenceHit& hit) {
  ApplyToConditions(hit, 1, CRenameListener2::GetListenerIdentity(), old_name, new_name);
}

void CIFSNode::ApplyProjectConstantDelete(const CStringEx& name, CReferenceHit& hit) {
  ApplyProjectConstantRename(name, CStringEx(), hit);
}

// IFS.

void CIFSNode::FindIFSDelete(const CStringEx& name, ReferenceHits& hits) {
  if (!IsAttachedForReferences(*this)) return;
  RecordPlainHit(MakeHitHeader(CRenameListener4::GetListenerIdentity()), kSubIFSPlace, kSourceIndex, sub_ifs_, name,
                 hits);
}

void CIFSNode::FindIFSRename(const CStringEx& old_name, const CStringEx& /*new_name*/, ReferenceHits& hits) {
  FindIFSDelete(old_name, hits);
}

void CIFSNode::ApplyIFSRename(const CStringEx& /*old_name*/, const CStringEx& new_name, CReferenceHit& hit) {
  if (!IsPlainHitFor(hit, CRenameListener4::GetListenerIdentity(), kSourceIndex)) return;
  SetSubIFS(new_name);
  SetModified();
}

void CIFSNode::ApplyIFSDelete(const CStringEx& name, CReferenceHit& hit) { ApplyIFSRename(name, CStringEx(), hit); }

// Entities: the identity first, then the conditions.

void CIFSNode::FindEntityDelete(const CStringEx& ifs, const CStringEx& name, ReferenceHits& hits) {
  if (!IsAttachedForReferences(*this) || GetIFSName() != ifs) return;
  const ListenerIdentity self = CRenameListener4::GetListenerIdentity();
  RecordPlainHit(MakeHitHeader(self), kIdentityPlace, kSourceIndex, identity_, name, hits);
  FindInConditions({NameSearch::kOccurrences, name, {}, {}, {}}, 2, self, hits);
}

void CIFSNode::FindEntityRename(const CStringEx& ifs, const CStringEx& old_name, const CStringEx& /*new_name*/,
                                ReferenceHits& hits) {
  FindEntityDelete(ifs, old_name, hits);
}

void CIFSNode::ApplyEntityRename(const CStringEx& /*ifs*/, const CStringEx& old_name, const CStringEx& new_name,
                                 CReferenceHit& hit) {
  const ListenerIdentity self = CRenameListener4::GetListenerIdentity();
  if (hit.IsPlain) {
    if (!IsPlainHitFor(hit, self, kSourceIndex)) return;
    SetIdentity(new_name);
    SetModified();
    return;
  }
  ApplyToConditions(hit, 2, self, old_name, new_name);
}

void CIFSNode::ApplyEntityDelete(const CStringEx& ifs, const CStringEx& name, CReferenceHit& hit) {
  ApplyEntityRename(ifs, name, CStringEx(), hit);
}

// Variables.

void CIFSNode::FindVariableDelete(const CStringEx& ifs, const CStringEx& entity, const CStringEx& name,
                                  ReferenceHits& hits) {
  if (!IsAttachedForReferences(*this) || GetIFSName() != ifs) return;
  FindInConditions({NameSearch::kTokenLists, name, entity, {}, {}}, 1, CRenameListener4::GetListenerIdentity(), hits);
}

void CIFSNode::FindVariableRename(const CStringEx& ifs, const CStringEx& entity, const CStringEx& old_name,
                                  const CStringEx& /*new_name*/, ReferenceHits& hits) {
  FindVariableDelete(ifs, entity, old_name, hits);
}

void CIFSNode::ApplyVariableRename(const CStringEx& /*ifs*/, const CStringEx& /*entity*/, const CStringEx& old_name,
                                   const CStringEx& new_name, CReferenceHit& hit) {
  ApplyToConditions(hit, 1, CRenameListener4::GetListenerIdentity(), old_name, new_name);
}

void CIFSNode::ApplyVariableDelete(const CStringEx& ifs, const CStringEx& entity, const CStringEx& name,
                                   CReferenceHit& hit) {
  ApplyVariableRename(ifs, entity, name, CStringEx(), hit);
}

// Global ER tables and DB stones, named after their prefix in the source.
// Both finds need the prefix, so that the empty name never matches a node
// of another source.

void CIFSNode::FindGlobalERTableDelete(const CStringEx& ifs, const CStringEx& name, ReferenceHits& hits) {
  if (!IsAttachedForReferences(*this) || GetIFSName() != ifs || !IsGlobalTableSource()) return;
  RecordPlainHit(MakeHitHeader(CRenameListener4::GetListenerIdentity()), kSourcePlace, kSourceIndex,
                 GetGlobalTableName(), name, hits);
}

void CIFSNode::FindGlobalERTableRename(const CStringEx& ifs, const CStringEx& old_name, const CStringEx& /*new_name*/,
                                       ReferenceHits& hits) {
  FindGlobalERTableDelete(ifs, old_name, hits);
}

void CIFSNode::ApplyGlobalERTableRename(const CStringEx& /*ifs*/, const CStringEx& /*old_name*/,
                                        const CStringEx& new_name, CReferenceHit& hit) {
  if (!IsPlainHitFor(hit, CRenameListener4::GetListenerIdentity(), kSourceIndex)) return;
  SetGlobalTableSource(new_name);
  SetModified();
}

void CIFSNode::ApplyGlobalERTableDelete(const CStringEx& /*ifs*/, const CStringEx& /*name*/, CReferenceHit& hit) {
  if (!IsPlainHitFor(hit, CRenameListener4::GetListenerIdentity(), kSourceIndex)) return;
  SetSourceName(CStringEx());
  SetModified();
}

void CIFSNode::FindStoneOrTemplateDelete(const CStringEx& name, ReferenceHits& hits) {
  if (!IsAttachedForReferences(*this) || !IsDBStoneSource()) return;
  RecordPlainHit(MakeHitHeader(CRenameListener5::GetListenerIdentity()), kSourcePlace, kSourceIndex, GetDBStoneName(),
                 name, hits);
}

void CIFSNode::FindStoneOrTemplateRename(const CStringEx& old_name, const CStringEx& /*new_name*/,
                                         ReferenceHits& hits) {
  FindStoneOrTemplateDelete(old_name, hits);
}

void CIFSNode::ApplyStoneOrTemplateRename(const CStringEx& /*old_name*/, const CStringEx& new_name,
                                          CReferenceHit& hit) {
  if (!IsPlainHitFor(hit, CRenameListener5::GetListenerIdentity(), kSourceIndex)) return;
  SetDBStoneSource(new_name);
  SetModified();
}

void CIFSNode::ApplyStoneOrTemplateDelete(const CStringEx& /*name*/, CReferenceHit& hit) {
  if (!IsPlainHitFor(hit, CRenameListener5::GetListenerIdentity(), kSourceIndex)) return;
  SetSourceName(CStringEx());
  SetModified();
}

}  // namespace vexo
