#pragma once

#include <cstdint>
#include <span>

#include "foundation/string_ex.h"

namespace vexo {

// What a property holds: an ordinary value, a heading that groups the
// properties after it, the name of a free stone, a fixed producer entry, or
// a value computed from a file.
enum class PropertyType : int32_t { kValue = 0, kHeading = 1, kFreeStoneName = 3, kProducer = 4, kFromFile = 5 };

// How a file property is computed.
enum class PropertyFunction : int32_t { kNone = 0, kContentBase64 = 1, kModificationTime = 2, kSize = 3, kMd5 = 4 };

struct PropertyTemplate {
  int32_t code;
  const char* internal_name;
  PropertyType type = PropertyType::kValue;
  PropertyFunction function = PropertyFunction::kNone;
  const char* default_text = nullptr;
};

struct PropStoneType {
  int32_t category;
  int32_t code;
  const char* name;
  std::span<const PropertyTemplate> templates;
};

// The built-in property-stone types, in their table order.
[[nodiscard]] std::span<const PropStoneType> PropStoneTypes();
// The type of that code, or null.
[[nodiscard]] const PropStoneType* FindPropStoneType(int32_t code);

[[nodiscard]] int32_t GetPropStoneTypeCount();
[[nodiscard]] bool IsPropStoneTypeIndex(int32_t index);
[[nodiscard]] CStringEx GetPropStoneTypeName(int32_t index);
// 0 when no type has exactly that name.
[[nodiscard]] int32_t GetPropStoneTypeCode(const CStringEx& name);
[[nodiscard]] CStringEx GetPropStoneNameKey();
// Cuts an internal name at markup that follows its first character and
// removes blanks and punctuation, leaving a bare word.
[[nodiscard]] CStringEx StripNonIdentifierChars(const CStringEx& text);

}  // namespace vexo
