#pragma once

// The byte places of the node columns in the rows of XML tables, and the
// path pattern test of the XQuery steps. The walks over nodes are methods of
// `CImdbEngine` (engine.h).

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace vexo::imdb {
struct CImdbTable;
}  // namespace vexo::imdb

namespace vexo::imdb::compiled {

// Columns LEVEL, TOKEN, POSITION, PATH, VALUE, ATTRIB, NODEID: slot offsets
// from the row's start, and the column numbers of the null and bool bits.
inline constexpr uint32_t kNodeLevelSlot = 72;
inline constexpr uint32_t kNodeTokenSlot = 80;
inline constexpr uint32_t kNodePositionSlot = 88;
inline constexpr uint32_t kNodePathSlot = 96;
inline constexpr uint32_t kNodeValueSlot = 104;
inline constexpr uint32_t kNodeIdSlot = 112;
inline constexpr uint32_t kNodeValueColumn = 4;
inline constexpr uint32_t kNodeAttribColumn = 5;

// A path and its ORed alternatives have at most this many operands.
inline constexpr uint32_t kMaxPathOperands = 16;

// "Internal Error: Can not build token array on empty table"
inline constexpr uint32_t kErrorEmptyTokenTable = 817;

// A PATH text against a pattern: "*" spans any run of whole components (the
// dots included), a pattern ending in "*." wants exactly one more component.
bool ImdbMatchPathPattern(std::string_view path, std::string_view pattern);

class CImdbEngine;
struct ImdbToken;

// Comparison types of path operands: which accessor reads a node's value.
enum ImdbNodeType : int32_t {
  kNodeInteger = 1,
  kNodeText = 4,
  kNodeNumber = 5,
  kNodeBool = 6,
  kNodeToken = 7,
  kNodeIsNull = 8,
  kNodeIsNotNull = 9,
  kNodePosition = 10,
  kNodeDate = 11,
  kNodeTime = 12,
  kNodeDateTime = 13,
  kNodeIdentity = 14,
};

// A node's value as its comparison type reads it.
struct ImdbNodeValue {
  enum Family { kNone, kInteger, kReal, kText } family = kNone;
  int64_t integer = 0;
  double real = 0;
  const char* text = nullptr;
  uint32_t length = 0;
};

// The family in which a comparison type compares.
inline ImdbNodeValue::Family ImdbNodeFamily(int32_t type) {
  switch (type) {
    case kNodeNumber:
      return ImdbNodeValue::kReal;
    case kNodeInteger:
    case kNodeBool:
    case kNodeToken:
    case kNodePosition:
    case kNodeDate:
    case kNodeTime:
    case kNodeDateTime:
    case kNodeIdentity:
      return ImdbNodeValue::kInteger;
    default:
      return ImdbNodeValue::kText;
  }
}

// The types that a comparison with a value never lets pass.
inline bool ImdbTypeReadsNothing(int32_t type) { return type == 2 || type == 3 || type > kNodeIdentity; }

// Reads a node by type; `column` is the column of the null tests (8, 9).
// The types 2, 3 and those above 14 read the text when `othersAsText`, else
// nothing. False when the node takes no part: a NULL VALUE, a type that reads
// nothing, or a date that does not parse (then with the engine's `error`).
bool ImdbReadNodeValue(CImdbEngine& e, const uint8_t* node, int32_t type, uint32_t column, bool othersAsText,
                       ImdbNodeValue* out);
// Whether `a op b` holds, compared in a's family. Texts: "=" wants equal
// lengths, "<>" is the byte order's inequality.
int ImdbNodeValuesHold(const ImdbNodeValue& a, const ImdbNodeValue& b, int32_t op);
// A node that an update creates: its depth below the top new node (0 for
// the top), its token in the target table, its value, whether it is an
// attribute, its POSITION and NODEID (0: a new one).
struct ImdbNewNode {
  int32_t depth = 0;
  uint32_t token = 0;
  std::string value;
  bool hasValue = false;
  bool attribute = false;
  int64_t position = 0;
  int64_t nodeId = 0;
  std::string path;  // empty: built from the top PATH and the tokens
};

// The byte size of a node row: its fixed part and its two text areas.
uint32_t ImdbNodeRowBytes(const uint8_t* row);

// The VALUE text of a result or row value by its column type (dates in the
// instance's formats, booleans as "true" or "false", reals by "%lf"); false
// when the type has no text form.
bool ImdbNodeValueText(CImdbEngine& e, const ImdbToken& value, int32_t columnType, std::string* out);

// The token ids of a table whose names `accept` takes, indexed by id
// (entry 0 unused); empty for a table without token rows.
std::vector<char> ImdbTokenSet(CImdbEngine& e, CImdbTable* table, const std::function<bool(const char*)>& accept);

// A value record (integer, double, boolean or text) as a node value of the
// family of `like`; false for NULL and for what the family cannot read.
bool ImdbValueAsNodeValue(const ImdbToken* value, ImdbNodeValue::Family family, ImdbNodeValue* out);

}  // namespace vexo::imdb::compiled
