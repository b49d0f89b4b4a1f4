// Rename and delete of the names that a hit name holds.
#include "model/ifs/hit_name.h"
#include "model/ifs/ifs_node.h"

namespace vexo {
namespace {

// The first value of each hit header built here. The headers of the IFS main property begin with
// the same 2.
constexpr int32_t kIFSKind = 2;
// The one type whose HitName is searched as an expression. It equals kMaxHitType, so raising that
// limit must not move this value along with it.
constexpr int32_t kExpressionHitType = 10;

// For these types the text of HitName is itself a stone or template name and is compared as a
// whole.
bool NamesAStone(int32_t hit_type) { return hit_type == 1 || hit_type == 2; }

}  // namespace

// A hit keeps no changed state of its own; the node takes the report. Without a node the call does
// nothing, so a loose hit can still be edited.
void CHitName::SetModified() {
  if (owner_node_ != nullptr) owner_node_->SetModified();
}

// The listener code is taken from CRenameListener2 whichever base is searching; the owner argument
// is what differs between the searches. The node's name fills two fields of the header and is
// empty when no node holds the hit.
HitHeader CHitName::MakeHitHeader(ListenerIdentity owner) const {
  const CStringEx node = GetNodeName();
  return {kIFSKind, GetIFSName(), node, node, CRenameListener2::GetListenerCode(), owner};
}

// Pairs each searched expression with its place code and index. With first_index 1 the indexes are
// 1 for HitName, 2, 3 and 4 for the template texts and 5 for Visibility; with 2 they run from 2 to
// 6. For a hit of type 2 the list starts at first_index + 1, so an index is not a position in the
// vector.
std::vector<ExpressionSite> CHitName::Sites(int32_t first_index) {
  std::vector<ExpressionSite> sites;
  // The hit name expression keeps its index also where it is not searched.
  if (HitType == kExpressionHitType) sites.push_back({&HitName, 23, first_index});
  sites.push_back({&TemplateFileShowName, 26, first_index + 1});
  sites.push_back({&TemplateFile, 27, first_index + 2});
  sites.push_back({&TemplateFolder, 28, first_index + 3});
  sites.push_back({&Visibility, 29, first_index + 4});
  return sites;
}

void CHitName::ApplyToExpressions(const CReferenceHit& hit, int32_t first_index, ListenerIdentity owner,
                                  const CStringEx& old_name, const CStringEx& new_name) {
  // The list is built anew from the current HitType. A hit on HitName recorded while the type was
  // 10 has no entry here once the type has changed. The callback lets the helper report a change
  // to the node.
  ApplyExpressionHit(Sites(first_index), hit, owner, old_name, new_name, false, [this] { SetModified(); });
}

// Does the search for both delete and rename, as the places are the same and a search needs no new
// name. A hit that is not attached records nothing.
void CHitName::FindProjectConstantDelete(const CStringEx& name, ReferenceHits& hits) {
  if (!IsAttachedForReferences(*this)) return;
  const ListenerIdentity self = CRenameListener2::GetListenerIdentity();
  RecordExpressionHits(MakeHitHeader(self), Sites(1), {NameSearch::kOccurrences, name, {}, {}, {}}, hits);
}

void CHitName::FindProjectConstantRename(const CStringEx& old_name, const CStringEx& /*new_name*/,
                                         ReferenceHits& hits) {
  FindProjectConstantDelete(old_name, hits);
}

void CHitName::ApplyProjectConstantRename(const CStringEx& old_name, const CStringEx& new_name, CReferenceHit& hit) {
  // Index 1 and the CRenameListener2 identity repeat what FindProjectConstantDelete used; change
  // them only together.
  ApplyToExpressions(hit, 1, CRenameListener2::GetListenerIdentity(), old_name, new_name);
}

void CHitName::ApplyProjectConstantDelete(const CStringEx& name, CReferenceHit& hit) {
  // An empty new name stands for removal, so a delete needs no code of its own.
  ApplyProjectConstantRename(name, CStringEx(), hit);
}

void CHitName::FindERFieldDelete(const CStringEx& model, const CStringEx& table, const CStringEx& name,
                                 ReferenceHits& hits) {
  if (!IsAttachedForReferences(*this)) return;
  const ListenerIdentity self = CRenameListener3::GetListenerIdentity();
  // Unlike a constant, a field name is not enough here: the IFS name, model and table go along so
  // that the search can tell equal field names of different tables apart.
  RecordExpressionHits(MakeHitHeader(self), Sites(1), {NameSearch::kFieldReferences, name, GetIFSName(), model, table},
                       hits);
}

void CHitName::FindERFieldRename(const CStringEx& model, const CStringEx& table, const CStringEx& old_name,
                                 const CStringEx& /*new_name*/, ReferenceHits& hits) {
  FindERFieldDelete(model, table, old_name, hits);
}

void CHitName::ApplyERFieldRename(const CStringEx& /*model*/, const CStringEx& /*table*/, const CStringEx& old_name,
                                  const CStringEx& new_name, CReferenceHit& hit) {
  // Model and table served to find the place; the hit already carries that result, so only the
  // names are passed on.
  ApplyToExpressions(hit, 1, CRenameListener3::GetListenerIdentity(), old_name, new_name);
}

void CHitName::ApplyERFieldDelete(const CStringEx& model, const CStringEx& table, const CStringEx& name,
                                  CReferenceHit& hit) {
  ApplyERFieldRename(model, table, name, CStringEx(), hit);
}

// Place 21 with index 1 stands for the view's text. Renaming the hit's own IFS is recorded too
// when the view names it; only the delete leaves that case out.
void CHitName::FindIFSRename(const CStringEx& old_name, const CStringEx& /*new_name*/, ReferenceHits& hits) {
  if (!IsAttachedForReferences(*this)) return;
  RecordPlainHit(MakeHitHeader(CRenameListener4::GetListenerIdentity()), 21, 1, ifs_view_.text, old_name, hits);
}

void CHitName::FindIFSDelete(const CStringEx& name, ReferenceHits& hits) {
  // A hit name that views its own IFS goes with it.
  if (name == GetIFSName()) return;
  FindIFSRename(name, CStringEx(), hits);
}

void CHitName::ApplyIFSRename(const CStringEx& /*old_name*/, const CStringEx& new_name, CReferenceHit& hit) {
  // A hit recorded by another object or under another index is ignored, without a change and
  // without a report to the node.
  if (!IsPlainHitFor(hit, CRenameListener4::GetListenerIdentity(), 1)) return;
  ifs_view_.text = new_name;
  SetModified();
}

// Empties the view's text but leaves its use flag. From then on the entity and variable searches
// no longer filter this hit by IFS.
void CHitName::ApplyIFSDelete(const CStringEx& name, CReferenceHit& hit) { ApplyIFSRename(name, CStringEx(), hit); }

void CHitName::FindEntityDelete(const CStringEx& ifs, const CStringEx& name, ReferenceHits& hits) {
  if (!IsAttachedForReferences(*this)) return;
  // With view "A" a search for an entity of "B" stops here; with an empty view it goes on.
  if (!ifs_view_.text.empty() && ifs_view_.text != ifs) return;
  const ListenerIdentity self = CRenameListener4::GetListenerIdentity();
  // The target entity takes index 1, so the expressions must start at 2. One entity can be
  // recorded several times, once as this plain text and again in the expressions.
  RecordPlainHit(MakeHitHeader(self), 22, 1, ifs_target_entity_.text, name, hits);
  RecordExpressionHits(MakeHitHeader(self), Sites(2), {NameSearch::kOccurrences, name, {}, {}, {}}, hits);
}

void CHitName::FindEntityRename(const CStringEx& ifs, const CStringEx& old_name, const CStringEx& /*new_name*/,
                                ReferenceHits& hits) {
  FindEntityDelete(ifs, old_name, hits);
}

void CHitName::ApplyEntityRename(const CStringEx& /*ifs*/, const CStringEx& old_name, const CStringEx& new_name,
                                 CReferenceHit& hit) {
  const ListenerIdentity self = CRenameListener4::GetListenerIdentity();
  // Plain and expression hits arrive through the same method, and only a plain one may replace the
  // target entity.
  if (hit.IsPlain) {
    if (!IsPlainHitFor(hit, self, 1)) return;
    ifs_target_entity_.text = new_name;
    SetModified();
    return;
  }
  // The 2 matches Sites(2) in FindEntityDelete; with 1, a hit on TemplateFile, recorded as 4,
  // would select TemplateFolder.
  ApplyToExpressions(hit, 2, self, old_name, new_name);
}

void CHitName::ApplyEntityDelete(const CStringEx& ifs, const CStringEx& name, CReferenceHit& hit) {
  ApplyEntityRename(ifs, name, CStringEx(), hit);
}

// No plain text holds a variable, so the expressions start at 1. IFS, entity and variable searches
// share one identity, and index 1 means the view, the target entity or HitName in turn. A recorded
// hit must therefore go back to the Apply method of its own pair.
void CHitName::FindVariableDelete(const CStringEx& ifs, const CStringEx& entity, const CStringEx& name,
                                  ReferenceHits& hits) {
  if (!IsAttachedForReferences(*this)) return;
  if (!ifs_view_.text.empty() && ifs_view_.text != ifs) return;
  RecordExpressionHits(MakeHitHeader(CRenameListener4::GetListenerIdentity()), Sites(1),
                       {NameSearch::kTokenLists, name, entity, {}, {}}, hits);
}

void CHitName::FindVariableRename(const CStringEx& ifs, const CStringEx& entity, const CStringEx& old_name,
                                  const CStringEx& /*new_name*/, ReferenceHits& hits) {
  FindVariableDelete(ifs, entity, old_name, hits);
}

void CHitName::ApplyVariableRename(const CStringEx& /*ifs*/, const CStringEx& /*entity*/, const CStringEx& old_name,
                                   const CStringEx& new_name, CReferenceHit& hit) {
  ApplyToExpressions(hit, 1, CRenameListener4::GetListenerIdentity(), old_name, new_name);
}

void CHitName::ApplyVariableDelete(const CStringEx& ifs, const CStringEx& entity, const CStringEx& name,
                                   CReferenceHit& hit) {
  ApplyVariableRename(ifs, entity, name, CStringEx(), hit);
}

void CHitName::FindStoneOrTemplateDelete(const CStringEx& name, ReferenceHits& hits) {
  if (!IsAttachedForReferences(*this)) return;
  const HitHeader header = MakeHitHeader(CRenameListener5::GetListenerIdentity());
  // A hit of type 1 or 2 can give two records for one name, told apart by index 1 for HitName and
  // 2 for the separate text. The second text is searched for each hit type.
  if (NamesAStone(HitType)) RecordPlainHit(header, 23, 1, HitName.GetText(), name, hits);
  RecordPlainHit(header, 24, 2, stone_or_template_.text, name, hits);
}

void CHitName::FindStoneOrTemplateRename(const CStringEx& old_name, const CStringEx& /*new_name*/,
                                         ReferenceHits& hits) {
  FindStoneOrTemplateDelete(old_name, hits);
}

void CHitName::ApplyStoneOrTemplateRename(const CStringEx& /*old_name*/, const CStringEx& new_name,
                                          CReferenceHit& hit) {
  const ListenerIdentity self = CRenameListener5::GetListenerIdentity();
  if (IsPlainHitFor(hit, self, 1)) {
    // HitName is an expression even when it holds a plain name, so it is cleared before the new
    // name is set. On a delete the new name is empty and it stays cleared.
    HitName.Clear();
    if (!new_name.empty()) HitName.SetText(new_name);
    SetModified();
  } else if (IsPlainHitFor(hit, self, 2)) {
    stone_or_template_.text = new_name;
    SetModified();
  }
}

void CHitName::ApplyStoneOrTemplateDelete(const CStringEx& name, CReferenceHit& hit) {
  ApplyStoneOrTemplateRename(name, CStringEx(), hit);
}

void CHitName::FindStoneOrTemplateRefDelete(const CStringEx& stoneOrTemplate, const CStringEx& name,
                                            ReferenceHits& hits) {
  // Equal reference names under another stone or template are left alone: with "S1" stored here, a
  // search under "S2" ends at once.
  if (!IsAttachedForReferences(*this) || stone_or_template_.text != stoneOrTemplate) return;
  RecordPlainHit(MakeHitHeader(CRenameListener5::GetListenerIdentity()), 25, 1, stone_or_template_ref_, name, hits);
}

void CHitName::FindStoneOrTemplateRefRename(const CStringEx& stoneOrTemplate, const CStringEx& old_name,
                                            const CStringEx& /*new_name*/, ReferenceHits& hits) {
  FindStoneOrTemplateRefDelete(stoneOrTemplate, old_name, hits);
}

void CHitName::ApplyStoneOrTemplateRefRename(const CStringEx& /*stoneOrTemplate*/, const CStringEx& /*old_name*/,
                                             const CStringEx& new_name, CReferenceHit& hit) {
  if (!IsPlainHitFor(hit, CRenameListener5::GetListenerIdentity(), 1)) return;
  stone_or_template_ref_ = new_name;
  SetModified();
}

void CHitName::ApplyStoneOrTemplateRefDelete(const CStringEx& stoneOrTemplate, const CStringEx& name,
                                             CReferenceHit& hit) {
  ApplyStoneOrTemplateRefRename(stoneOrTemplate, name, CStringEx(), hit);
}

}  // namespace vexo
