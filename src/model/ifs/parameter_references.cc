// Rename and delete of the names in an entity's parameter list: the names in
// the constants' expressions, and the ER parameters that the constants and
// the bracketed names of the text form mirror.
#include <utility>

#include "model/er/er_field.h"
#include "model/ifs/ifs_node.h"
#include "model/ifs/parameters.h"

namespace vexo {
namespace {

constexpr int32_t kIFSKind = 2;
constexpr int32_t kConstantPlace = 20;
constexpr int32_t kTextFormPlace = 18;
constexpr int32_t kConstantNamePlace = 19;
// Indexes of the plain hits, by which the ER parameter methods choose between editing the text
// form and editing a constant. Hits in the constants' expressions carry the position in the list
// instead, counted from 0.
constexpr int32_t kTextFormIndex = 1000;
constexpr int32_t kConstantNameIndex = 2000;

}  // namespace

CStringEx CParameters::GetNodeName() const { return owner_node_ != nullptr ? owner_node_->GetName() : CStringEx(); }

// Passes the change to the owner node; a list without a node has nothing to mark.
void CParameters::SetModified() {
  if (owner_node_ != nullptr) owner_node_->SetModified();
}

// The caller supplies the object name, because a hit may stand for the list itself or for one
// constant in it.
HitHeader CParameters::MakeHitHeader(const CStringEx& object_name, ListenerIdentity owner) const {
  return {kIFSKind, GetIFSName(), GetNodeName(), object_name, CRenameListener2::GetListenerCode(), owner};
}

// Appends without comparing names, so callers must first make sure that there is something to
// report. The owner is fixed to CRenameListener3, the identity that the ER parameter apply methods
// test for. Ownership of the new hit passes to hits.
void CParameters::AppendPlainHit(const CStringEx& object_name, int32_t place, int32_t index, const CStringEx& matched,
                                 int32_t offset, ReferenceHits& hits) const {
  const HitHeader header = MakeHitHeader(object_name, CRenameListener3::GetListenerIdentity());
  auto hit = std::make_unique<CReferenceHit>(header.kind, header.module_name, header.entity_name, header.object_name,
                                             header.owner_class_code, header.owner);
  hit->SetPlainOccurrence(place, index, matched, offset);
  hits.push_back(std::move(hit));
}

// Tells whether the list's node is built on the given table of the given model. The node is tested
// for null before its table name is read, so the order of the conditions matters.
bool CParameters::ReadsTable(const CStringEx& model, const CStringEx& table) const {
  return IsAttachedForReferences(*this) && GetIFSERModelName() == model && owner_node_ != nullptr &&
         owner_node_->GetTableName() == table;
}

// At most one hit per constant, in list order; the index is the position.
void CParameters::FindInConstants(const NameQuery& query, ListenerIdentity owner, ReferenceHits& hits) {
  for (size_t i = 0; i < constants_.size(); ++i) {
    CParameterConstant* constant = constants_[i].get();
    // An empty slot is skipped but still counted. With constants in slots 0 and 2 and nothing in
    // slot 1, the indexes stay 0 and 2, as ApplyToConstant expects.
    if (constant == nullptr) continue;
    // The object name joins constant and list: a constant "Max" in a list "Params" is shown as
    // "Max/Params".
    RecordExpressionHits(MakeHitHeader(constant->Name + "/" + name_, owner),
                         {{&constant->TextForm, kConstantPlace, static_cast<int32_t>(i)}}, query, hits);
  }
}

// Finds the constant by the position stored in the hit, not by its name. The order of the list
// must therefore stay the same between search and apply.
void CParameters::ApplyToConstant(const CReferenceHit& hit, ListenerIdentity owner, const CStringEx& old_name,
                                  const CStringEx& new_name) {
  // A position outside the list is ignored. With three constants, 0 to 2 pass and 3 is dropped, so
  // a hit left over from a longer list does not read past the end.
  if (hit.PropertyIndex < 0 || static_cast<size_t>(hit.PropertyIndex) >= constants_.size()) return;
  CParameterConstant* constant = constants_[static_cast<size_t>(hit.PropertyIndex)].get();
  if (constant == nullptr) return;
  // One site is enough, because the hit has already chosen the constant. The site takes its index
  // from the hit, so the two agree.
  ApplyExpressionHit({{&constant->TextForm, kConstantPlace, hit.PropertyIndex, true}}, hit, owner, old_name, new_name,
                     false, [this] { SetModified(); });
}

// Project constants.

void CParameters::FindProjectConstantDelete(const CStringEx& name, ReferenceHits& hits) {
  if (!IsAttachedForReferences(*this)) return;
  FindInConstants({NameSearch::kOccurrences, name, {}, {}, {}}, CRenameListener2::GetListenerIdentity(), hits);
}

void CParameters::FindProjectConstantRename(const CStringEx& old_name, const CStringEx& /*new_name*/,
                                            ReferenceHits& hits) {
  FindProjectConstantDelete(old_name, hits);
}

// Project constants, ER fields, entities and variables are applied through the same helper and
// differ in the listener identity, which has to be the one used in the search.
void CParameters::ApplyProjectConstantRename(const CStringEx& old_name, const CStringEx& new_name, CReferenceHit& hit) {
  ApplyToConstant(hit, CRenameListener2::GetListenerIdentity(), old_name, new_name);
}

void CParameters::ApplyProjectConstantDelete(const CStringEx& name, CReferenceHit& hit) {
  ApplyProjectConstantRename(name, CStringEx(), hit);
}

// ER fields.

void CParameters::FindERFieldDelete(const CStringEx& model, const CStringEx& table, const CStringEx& name,
                                    ReferenceHits& hits) {
  // A list whose IFS uses another ER model is left out at once. The table is not compared with the
  // node's own table, as ReadsTable would do, but goes into the query, so fields of other tables
  // in the constants' expressions can be found too.
  if (!IsAttachedForReferences(*this) || GetIFSERModelName() != model) return;
  FindInConstants({NameSearch::kFieldReferences, name, GetIFSName(), model, table},
                  CRenameListener3::GetListenerIdentity(), hits);
}

void CParameters::FindERFieldRename(const CStringEx& model, const CStringEx& table, const CStringEx& old_name,
                                    const CStringEx& /*new_name*/, ReferenceHits& hits) {
  FindERFieldDelete(model, table, old_name, hits);
}

void CParameters::ApplyERFieldRename(const CStringEx& /*model*/, const CStringEx& /*table*/, const CStringEx& old_name,
                                     const CStringEx& new_name, CReferenceHit& hit) {
  ApplyToConstant(hit, CRenameListener3::GetListenerIdentity(), old_name, new_name);
}

// The name is replaced by an empty text inside the constant's expression; the constant stays in
// the list.
void CParameters::ApplyERFieldDelete(const CStringEx& model, const CStringEx& table, const CStringEx& name,
                                     CReferenceHit& hit) {
  ApplyERFieldRename(model, table, name, CStringEx(), hit);
}

// ER parameters: the bracketed name in the text form (recorded first, and
// applied only while the constant still bears the old name), then the
// constant itself.

void CParameters::FindERParamDelete(const CStringEx& model, const CStringEx& table, const CStringEx& name,
                                    ReferenceHits& hits) {
  // The constant must exist. A bracketed name in the text form without a matching constant gives
  // no hit.
  if (!ReadsTable(model, table) || FindParameterConstant(name) == nullptr) return;
  int32_t position = 0;
  int32_t length = 0;
  if (FindNameInTextForm(MakeBracketedName(name), name, position, length)) {
    // The hit holds the full text form, with the offset of the bracketed name in it. This hit
    // depends on the name being found, whereas the one for the constant below is recorded in
    // either case.
    AppendPlainHit(name_, kTextFormPlace, kTextFormIndex, text_form_, position, hits);
  }
  AppendPlainHit(name + "/" + name_, kConstantNamePlace, kConstantNameIndex, name, 0, hits);
}

void CParameters::FindERParamRename(const CStringEx& model, const CStringEx& table, const CStringEx& old_name,
                                    const CStringEx& /*new_name*/, ReferenceHits& hits) {
  FindERParamDelete(model, table, old_name, hits);
}

// Handles one of the two hits per call, chosen by index. Once the constant has its new name, the
// lookup of old_name in the first branch fails and the text form keeps the old name, so the hits
// must be applied in the order recorded.
void CParameters::ApplyERParamRename(const CStringEx& /*model*/, const CStringEx& /*table*/, const CStringEx& old_name,
                                     const CStringEx& new_name, CReferenceHit& hit) {
  const ListenerIdentity self = CRenameListener3::GetListenerIdentity();
  if (IsPlainHitFor(hit, self, kTextFormIndex)) {
    if (FindParameterConstant(old_name) == nullptr) return;
    int32_t position = 0;
    int32_t length = 0;
    // The position is looked up again instead of being taken from the hit, because earlier edits
    // may have moved the text. If the bracketed name is gone, nothing changes and the node is not
    // marked.
    if (!FindInTextForm(MakeBracketedName(old_name), position, length)) return;
    // One occurrence is replaced, brackets included, so the new name may be longer or shorter than
    // the old one.
    text_form_.replace(static_cast<size_t>(position), static_cast<size_t>(length), MakeBracketedName(new_name));
    SetModified();
  } else if (IsPlainHitFor(hit, self, kConstantNameIndex)) {
    CParameterConstant* constant = FindParameterConstant(old_name);
    if (constant == nullptr) return;
    // The constant keeps its place in the list, so positions held by expression hits stay valid.
    constant->Name = new_name;
    SetModified();
  }
}

// Does not go through the rename, unlike the other deletes here. A rename to an empty text would
// keep the constant in the list and put a new bracketed text where the old one stood, whereas this
// cuts out the text and removes the constant.
void CParameters::ApplyERParamDelete(const CStringEx& /*model*/, const CStringEx& /*table*/, const CStringEx& name,
                                     CReferenceHit& hit) {
  const ListenerIdentity self = CRenameListener3::GetListenerIdentity();
  if (IsPlainHitFor(hit, self, kTextFormIndex)) {
    // As with the rename, the text hit needs the constant to be present still, so it must be
    // applied before the hit that removes the constant.
    if (FindParameterConstant(name) == nullptr) return;
    int32_t position = 0;
    int32_t length = 0;
    if (!FindInTextForm(MakeBracketedName(name), position, length)) return;
    text_form_.erase(static_cast<size_t>(position), static_cast<size_t>(length));
    SetModified();
  } else if (IsPlainHitFor(hit, self, kConstantNameIndex)) {
    RemoveParameterConstantByName(name);
    SetModified();
  }
}

// There is no constant to look up yet, so a matching table and a given parameter are enough for
// both hits. The object name of the second hit is the node's name, since no constant can supply
// one.
void CParameters::FindERParamInsert(const CStringEx& model, const CStringEx& table, const CStringEx& name,
                                    const CERParam* param, ReferenceHits& hits) {
  if (param == nullptr || !ReadsTable(model, table)) return;
  AppendPlainHit(name_, kTextFormPlace, kTextFormIndex, text_form_, 0, hits);
  AppendPlainHit(GetNodeName(), kConstantNamePlace, kConstantNameIndex, name, 0, hits);
}

void CParameters::ApplyERParamInsert(const CStringEx& /*model*/, const CStringEx& /*table*/, const CStringEx& /*name*/,
                                     const CERParam* param, CReferenceHit& hit) {
  if (param == nullptr) return;
  const ListenerIdentity self = CRenameListener3::GetListenerIdentity();
  if (IsPlainHitFor(hit, self, kTextFormIndex)) {
    // The new name goes to the end of the text form. It is read from param, not from the name
    // argument.
    text_form_ += MakeBracketedName(param->GetName());
    SetModified();
  } else if (IsPlainHitFor(hit, self, kConstantNameIndex)) {
    CParameterConstant constant;
    constant.InitFromERParam(param);
    // The constant is a local of this block, so its address is valid only for the length of this
    // call.
    AddParameterConstant(&constant);
    SetModified();
  }
}

void CParameters::FindERParamUpdate(const CStringEx& model, const CStringEx& table, const CStringEx& name,
                                    const CERParam* param, ReferenceHits& hits) {
  if (param == nullptr || !ReadsTable(model, table) || FindParameterConstant(name) == nullptr) return;
  // An update records one hit, for the constant, yet gives it the index of the text form.
  // ApplyERParamUpdate tests for that same index, so the two must be changed together. Index 1000
  // also marks the text form hits of rename, delete and insert, so an update hit must not reach
  // their apply methods.
  AppendPlainHit(name_, kConstantNamePlace, kTextFormIndex, name, 0, hits);
}

void CParameters::ApplyERParamUpdate(const CStringEx& /*model*/, const CStringEx& /*table*/, const CStringEx& name,
                                     const CERParam* param, CReferenceHit& hit) {
  if (param == nullptr || !IsPlainHitFor(hit, CRenameListener3::GetListenerIdentity(), kTextFormIndex)) return;
  CParameterConstant* constant = FindParameterConstant(name);
  if (constant == nullptr) return;
  // The constant is refreshed in place, and the text form is left as it is. The lookup before it
  // guards against a constant removed or renamed since the search.
  constant->UpdateFromERParam(param);
  SetModified();
}

// Entities and variables.

void CParameters::FindEntityDelete(const CStringEx& ifs, const CStringEx& name, ReferenceHits& hits) {
  // Entity names belong to one IFS, so here the IFS is compared and not the ER model.
  if (!IsAttachedForReferences(*this) || GetIFSName() != ifs) return;
  FindInConstants({NameSearch::kOccurrences, name, {}, {}, {}}, CRenameListener4::GetListenerIdentity(), hits);
}

void CParameters::FindEntityRename(const CStringEx& ifs, const CStringEx& old_name, const CStringEx& /*new_name*/,
                                   ReferenceHits& hits) {
  FindEntityDelete(ifs, old_name, hits);
}

void CParameters::ApplyEntityRename(const CStringEx& /*ifs*/, const CStringEx& old_name, const CStringEx& new_name,
                                    CReferenceHit& hit) {
  ApplyToConstant(hit, CRenameListener4::GetListenerIdentity(), old_name, new_name);
}

void CParameters::ApplyEntityDelete(const CStringEx& ifs, const CStringEx& name, CReferenceHit& hit) {
  ApplyEntityRename(ifs, name, CStringEx(), hit);
}

// The entity fills the third query member and says whose variable is meant. Constants are searched
// whether or not that entity is this list's own node.
void CParameters::FindVariableDelete(const CStringEx& ifs, const CStringEx& entity, const CStringEx& name,
                                     ReferenceHits& hits) {
  if (!IsAttachedForReferences(*this) || GetIFSName() != ifs) return;
  FindInConstants({NameSearch::kTokenLists, name, entity, {}, {}}, CRenameListener4::GetListenerIdentity(), hits);
}

void CParameters::FindVariableRename(const CStringEx& ifs, const CStringEx& entity, const CStringEx& old_name,
                                     const CStringEx& /*new_name*/, ReferenceHits& hits) {
  FindVariableDelete(ifs, entity, old_name, hits);
}

// The IFS and entity narrowed the search; the position in the hit now suffices to find the
// expression.
void CParameters::ApplyVariableRename(const CStringEx& /*ifs*/, const CStringEx& /*entity*/, const CStringEx& old_name,
                                      const CStringEx& new_name, CReferenceHit& hit) {
  ApplyToConstant(hit, CRenameListener4::GetListenerIdentity(), old_name, new_name);
}

void CParameters::ApplyVariableDelete(const CStringEx& ifs, const CStringEx& entity, const CStringEx& name,
                                      CReferenceHit& hit) {
  ApplyVariableRename(ifs, entity, name, CStringEx(), hit);
}

}  // namespace vexo
