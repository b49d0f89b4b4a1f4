/*
 * Records where a name stands in an object's stored values and expressions, and later rewrites the
 * expression that a hit points to. A search takes the sites in order and copies the offsets found
 * into a new hit at the end of the caller's list. Once occurrences are marked in Selected, the
 * apply step finds the site again by owner and index, so an object must give a site the same index
 * in both steps.
 */
#include "model/reference_procedure.h"

#include "model/module_object.h"
#include "model/reference_search.h"

namespace vexo {
namespace {

std::unique_ptr<CReferenceHit> MakeHit(const HitHeader& header) {
  return std::make_unique<CReferenceHit>(header.kind, header.module_name, header.entity_name, header.object_name,
                                         header.owner_class_code, header.owner);
}

bool Search(const NameQuery& query, const CStringEx& text, const CStringEx& values, std::vector<int32_t>& text_offsets,
            std::vector<int32_t>& value_offsets) {
  switch (query.search) {
    case NameSearch::kFieldReferences:
      return FindNameReferences(query.qualifier, query.model, query.table, query.name, text, values, text_offsets,
                                value_offsets);
    case NameSearch::kTokenLists:
      return FindNameInTokenLists(query.qualifier, query.name, text, values, text_offsets, value_offsets);
    case NameSearch::kOccurrences:
      // Plain occurrences leave the switch for the search below it, so a return stands on the path
      // of each kind.
      break;
  }
  return FindNameOccurrences(query.name, text, values, text_offsets, value_offsets);
}

}  // namespace

bool IsAttachedForReferences(const CModuleItem& item) {
  const CModuleObject* module = item.GetOwner();
  return module != nullptr && module->GetModuleType() != ModuleType::kNone;
}

void RecordPlainHit(const HitHeader& header, int32_t place, int32_t index, const CStringEx& value,
                    const CStringEx& name, ReferenceHits& hits) {
  if (value != name) return;
  auto hit = MakeHit(header);
  // The value is the whole name, so its single occurrence starts at 0.
  hit->SetPlainOccurrence(place, index, value, 0);
  hits.push_back(std::move(hit));
}

void RecordExpressionHits(const HitHeader& header, const std::vector<ExpressionSite>& sites, const NameQuery& query,
                          ReferenceHits& hits) {
  // One pair of lists serves the whole loop: each search clears them first, and the hit keeps its
  // own copies.
  std::vector<int32_t> text_offsets;
  std::vector<int32_t> value_offsets;
  for (const ExpressionSite& site : sites) {
    if (site.expression == nullptr) continue;
    const CStringEx text = site.expression->GetText();
    if (!Search(query, text, site.expression->GetValues(), text_offsets, value_offsets)) continue;
    auto hit = MakeHit(header);
    hit->SetOccurrences(site.place, site.index, text, text_offsets, value_offsets);
    hits.push_back(std::move(hit));
  }
}

bool IsPlainHitFor(const CReferenceHit& hit, ListenerIdentity owner, int32_t index) {
  return hit.Owner == owner && hit.PropertyIndex == index && hit.IsFirstSelected();
}

bool ApplyExpressionHit(const std::vector<ExpressionSite>& sites, const CReferenceHit& hit, ListenerIdentity owner,
                        const CStringEx& old_name, const CStringEx& new_name, bool first_selected,
                        const std::function<void()>& modified) {
  if (hit.Owner != owner || hit.IsPlain) return false;
  if (first_selected && !hit.IsFirstSelected()) return false;
  for (const ExpressionSite& site : sites) {
    if (site.index != hit.PropertyIndex || site.expression == nullptr) continue;
    CStringEx text = site.expression->GetText();
    CStringEx values = site.expression->GetValues();
    CStringEx offsets = site.offsets ? site.expression->GetOffsets() : CStringEx();
    // The replacement works on local copies, so a refusal leaves the expression as it was, and no
    // later site is tried.
    if (!ReplaceNameAtOffsets(old_name, new_name, text, values, offsets, hit.TextOffsets, hit.ValueOffsets,
                              hit.Selected)) {
      return false;
    }
    site.expression->SetText(text);
    site.expression->SetValues(values);
    if (site.offsets) site.expression->SetOffsets(offsets);
    // An empty function is allowed here; calling one would throw std::bad_function_call.
    if (modified) modified();
    return true;
  }
  return false;
}

}  // namespace vexo
