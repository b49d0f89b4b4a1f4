#pragma once

// Classes of column types and operands, shared by the type check and the
// WHERE optimizer.

#include <cstdint>

#include "imdb/compiled/token.h"
#include "imdb/storage/image_layout.h"

namespace vexo::imdb::compiled {

// Value classes of the type check: the token codes of the constants.
enum ImdbValueClass : int32_t {
  kTypeClassNone = 0,
  kTypeClassString = -49,
  kTypeClassInteger = -50,
  kTypeClassDouble = -58,
  kTypeClassBoolean = -119,
};

inline constexpr int32_t kTypeNodeValue = -139;  // an XML node value whose type is not known
inline constexpr int32_t kTypeLetVariable = -146;
inline constexpr int32_t kCodePrepared = 63;  // `?`
inline constexpr int32_t kCodeBooleanItem = -119;

// Flag the builders set on tokens and items: a value computed from others.
inline constexpr uint32_t kFlagComputed = 0x4;
// Second-flags bit of a prepared XML column.
inline constexpr uint32_t kFlag2PreparedXml = 0x10;
// Outer-join marks on the last pushed token of a join term.
inline constexpr uint32_t kJoinRightOuter = 0x20;
inline constexpr uint32_t kJoinLeftOuter = 0x10;
inline constexpr uint32_t kJoinFullOuter = 0x50;
// Flags of join-term tokens: evaluated per pair, equality over column pairs.
inline constexpr uint32_t kKeyEvaluated = 0x4;
inline constexpr uint32_t kKeyHashed = 0x8;
// ORDER BY key flag: sort this key descending.
inline constexpr uint32_t kFlagDescending = 0x2;

// The category of a declared type: string, boolean, integer or double.
int32_t TypeCategory(int32_t typeCode);
// The storage class of a type code (1 integer, 3 binary, 4 string, 5 double,
// 6 boolean, 0 none).
uint32_t TypeStorageClass(int32_t typeCode);
// Whether two column types may be compared.
bool TypesCompatible(int32_t a, int32_t b);

[[nodiscard]] inline bool IsColumn(const ImdbToken* token) { return token && token->code == kName; }
[[nodiscard]] inline bool IsComputed(const ImdbToken* token) { return token && (token->flags & kFlagComputed); }
[[nodiscard]] inline bool IsSubselect(const ImdbToken* token) {
  return token && (token->code == kSubselectFixed || token->code == kSubselectCorrelated);
}
[[nodiscard]] inline bool IsSqlTable(const CImdbTable* table) { return table && !(table->flags & kTableXml); }

// The class of a value operand (not a column), by its code.
int32_t ValueClassOf(const ImdbToken* token);

}  // namespace vexo::imdb::compiled
