#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "foundation/string_ex.h"

namespace vexo {

// Identity of a listener object as seen through one of its interfaces.
using ListenerIdentity = uint64_t;

// One property of one object that holds a name being renamed or deleted. A
// find records it; the driver marks the occurrences to change in Selected;
// the matching apply of the object that recorded it consumes it.
struct CReferenceHit {
  CReferenceHit(int32_t kind, const CStringEx& module_name, const CStringEx& entity_name, const CStringEx& object_name,
                int32_t owner_class_code, ListenerIdentity owner)
      : Kind(kind),
        ModuleName(module_name),
        EntityName(entity_name),
        ObjectName(object_name),
        OwnerClassCode(owner_class_code),
        Owner(owner) {}

  void SetOccurrences(int32_t place_code, int32_t property_index, const CStringEx& matched_text,
                      const std::vector<int32_t>& text_offsets, const std::vector<int32_t>& value_offsets) {
    PlaceCode = place_code;
    PropertyIndex = property_index;
    MatchedText = matched_text;
    TextOffsets = text_offsets;
    ValueOffsets = value_offsets;
    IsPlain = false;
    Selected.insert(Selected.end(), text_offsets.size(), false);
  }

  void SetPlainOccurrence(int32_t place_code, int32_t property_index, const CStringEx& matched_text, int32_t offset) {
    PlaceCode = place_code;
    PropertyIndex = property_index;
    MatchedText = matched_text;
    IsPlain = true;
    TextOffsets.push_back(offset);
    ValueOffsets.push_back(0);
    Selected.push_back(false);
  }

  // The first occurrence is selected; false for a hit without occurrences.
  [[nodiscard]] bool IsFirstSelected() const { return !Selected.empty() && Selected.front(); }

  int32_t Kind;
  CStringEx ModuleName;
  CStringEx EntityName;
  CStringEx ObjectName;
  int32_t OwnerClassCode;
  ListenerIdentity Owner;  // the recording object, as seen through the recording interface
  int32_t PlaceCode = 0;
  int32_t PropertyIndex = 0;
  CStringEx MatchedText;
  bool IsPlain = false;
  std::vector<int32_t> TextOffsets;
  std::vector<int32_t> ValueOffsets;
  std::vector<bool> Selected;
};

// The caller owns the hits and the list; finds append at the end.
using ReferenceHits = std::vector<std::unique_ptr<CReferenceHit>>;

}  // namespace vexo
