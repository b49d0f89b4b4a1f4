#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "foundation/string_ex.h"
#include "model/expression/expression.h"
#include "model/module_item.h"
#include "model/reference_hit.h"

namespace vexo {

// The find and apply steps that every listener class shares. Each class
// describes its properties in a table of sites and hands it to these.

// Who records: the names and codes that go into each hit.
struct HitHeader {
  int32_t kind = 0;
  CStringEx module_name;
  CStringEx entity_name;
  CStringEx object_name;
  int32_t owner_class_code = 0;
  ListenerIdentity owner = 0;
};

// How an expression is searched.
enum class NameSearch {
  kOccurrences,      // any whole word
  kFieldReferences,  // a field of an ER table
  kTokenLists,       // bare, or after the given entity and a dot
};

struct NameQuery {
  NameSearch search = NameSearch::kOccurrences;
  CStringEx name;
  CStringEx qualifier;  // the entity for token lists, the IFS for field references
  CStringEx model;
  CStringEx table;
};

// One stored expression of an object, with its place code and the index
// that the group gives it; offsets: the offsets text follows a rename.
struct ExpressionSite {
  CExpression* expression;
  int32_t place;
  int32_t index;
  bool offsets = false;
};

// Whether finds go ahead: attached to a module of a type other than 0.
[[nodiscard]] bool IsAttachedForReferences(const CModuleItem& item);

// Appends a plain hit when the value equals the name.
void RecordPlainHit(const HitHeader& header, int32_t place, int32_t index, const CStringEx& value,
                    const CStringEx& name, ReferenceHits& hits);
// Appends one hit per site whose text holds the name, in site order.
void RecordExpressionHits(const HitHeader& header, const std::vector<ExpressionSite>& sites, const NameQuery& query,
                          ReferenceHits& hits);

// A plain hit of this owner for the index, first occurrence selected.
[[nodiscard]] bool IsPlainHitFor(const CReferenceHit& hit, ListenerIdentity owner, int32_t index);

// Replaces at the hit's occurrences in the site whose index the hit names;
// first_selected: the class also needs the first occurrence selected.
// Calls modified once when the expression changed; true then.
bool ApplyExpressionHit(const std::vector<ExpressionSite>& sites, const CReferenceHit& hit, ListenerIdentity owner,
                        const CStringEx& old_name, const CStringEx& new_name, bool first_selected,
                        const std::function<void()>& modified);

}  // namespace vexo
