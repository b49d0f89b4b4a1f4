// Path tests inside XQuery expressions: a path below a variable's current
// node against a constant, a list, a pattern or two bounds. Each pushes true
// when some node that the path selects passes.

#include <cstring>
#include <string>
#include <vector>

#include "imdb/compiled/engine.h"
#include "imdb/compiled/operand.h"
#include "imdb/compiled/xml_nodes.h"
#include "imdb/compiled/xq_handlers.h"
#include "imdb/compiled/xq_operands.h"
#include "imdb/storage/instance.h"
#include "imdb/storage/text_helpers.h"

namespace vexo::imdb::compiled {

namespace {

// The most list values that an IN subselect may give.
constexpr uint32_t kMaxInRows = 255;

// The return value tells whether the step succeeded, not the truth value: a pushed false still
// returns 1, and 0 means that no slot was free, the push failed or the engine's error is set.
int PushBoolean(CImdbEngine& e, bool value) {
  ImdbToken* slot = e.TakeSlot();
  if (!slot) return 0;
  SetBoolean(slot, value);
  if (!e.Push(slot)) return 0;
  return e.error == 0;
}

// Pops the path operand that lies under the constants, with its ORed
// alternatives; false with the engine's error set.
bool PopPath(CImdbEngine& e, ImdbPathOperands* path) {
  ImdbToken* head = e.Pop();
  if (!IsPathOperand(head)) {
    // An error that is already set is kept, so the first cause is the one reported.
    if (!e.error) e.error = kErrorLimit;
    return false;
  }
  return ImdbPopAlternatives(e, head, path);
}

// For these two types the test lies in the path operand itself: reading a node yields integer 1
// when the test holds, and the constant's value is never compared.
bool IsNullTest(int32_t type) { return type == kNodeIsNull || type == kNodeIsNotNull; }

// A constant as a node value of the path's type; a name for the name
// accessor becomes its token id in the path's table.
bool ConstantFor(CImdbEngine& e, const ImdbPathOperands& path, const ImdbToken* value, ImdbNodeValue* out) {
  const int32_t type = path.Head()->columnType;
  if (type == kNodeToken && IsTextValue(value) && value->text) {
    out->family = ImdbNodeValue::kInteger;
    out->integer = e.instance->FindToken(path.Head()->table, value->text, static_cast<uint32_t>(value->length));
    return true;
  }
  return ImdbValueAsNodeValue(value, ImdbNodeFamily(type), out);
}

// The set is indexed by token id, with a nonzero entry for a member. Ids of 0 or less and ids past
// the end count as absent: a set of size 5 can answer yes for ids 1 to 4 only. With a negated test
// such a node therefore passes.
bool InTokenSet(const std::vector<char>& set, const uint8_t* node) {
  const int32_t id = CImdbEngine::GetNodeToken(node);
  return id > 0 && static_cast<size_t>(id) < set.size() && set[static_cast<size_t>(id)];
}

// Comparisons 138 to 143 (`constantFirst` false) and 179 to 184: both test
// node op constant.
int PathCompare(int32_t op, bool constantFirst) {
  CImdbEngine& e = *ImdbCurrentEngine();
  ImdbPathOperands path;
  const ImdbToken* constant = nullptr;
  if (constantFirst) {
    ImdbToken* head = e.Pop();
    // Here the stack holds, from the top, the head, the constant and then any alternatives. The
    // constant has to come off before ImdbPopAlternatives runs, or it would be taken for an
    // alternative.
    constant = e.Pop();
    if (!IsPathOperand(head) || !constant) {
      if (!e.error) e.error = kErrorLimit;
      return 0;
    }
    if (!ImdbPopAlternatives(e, head, &path)) return 0;
  } else {
    constant = e.Pop();
    if (!constant || !PopPath(e, &path)) {
      if (!e.error) e.error = kErrorLimit;
      return 0;
    }
  }
  const ImdbToken* head = path.Head();
  const int32_t type = head->columnType;
  const uint32_t column = static_cast<uint32_t>(head->column);
  if (!ResolveSingle(e, &constant, type)) return 0;
  const bool nullTest = IsNullTest(type);
  if (nullTest && op != kEqual) return PushBoolean(e, false);
  // A NULL constant makes every comparison false, kNotEqual included. The null tests are exempt,
  // as they don't use the constant's value.
  if (!nullTest && IsNullValue(constant)) return PushBoolean(e, false);
  if (ImdbTypeReadsNothing(type)) return PushBoolean(e, false);
  // Node identity has no order, so only equality and inequality can hold.
  if (type == kNodeIdentity && op != kEqual && op != kNotEqual) return PushBoolean(e, false);
  ImdbNodeValue value;
  if (!nullTest && !ConstantFor(e, path, constant, &value)) return PushBoolean(e, false);
  bool found = false;
  // One passing node is enough. With nodes 3 and 7, kGreater and constant 5, node 3 fails, node 7
  // passes and the search stops with outcome 1. For the same reason kNotEqual with constant 3
  // holds through node 7. A node that can't be read is passed over, unless reading it set the
  // error, which gives outcome -1.
  const int outcome = ImdbForFoundNodes(e, path, &found, [&](uint8_t* node) {
    ImdbNodeValue v;
    if (!ImdbReadNodeValue(e, node, type, column, false, &v)) return false;
    if (nullTest) return v.integer == 1;
    return ImdbNodeValuesHold(v, value, op) != 0;
  });
  if (outcome < 0) return 0;
  bool result = outcome == 1;
  // IS NULL on a name: no name is NULL, but a missing node counts.
  if (type == kNodeIsNull && column == 1) result = result || constantFirst || !found;
  return PushBoolean(e, result);
}

int PathIn(bool negated) {
  CImdbEngine& e = *ImdbCurrentEngine();
  std::vector<const ImdbToken*> list;
  ImdbToken* head = nullptr;
  // The entries come off last one first, so list.front() is the topmost. The loop stops at the
  // first path operand and leaves its alternatives on the stack for ImdbPopAlternatives.
  while (ImdbToken* entry = e.Pop()) {
    if (IsPathOperand(entry)) {
      head = entry;
      break;
    }
    list.push_back(entry);
  }
  ImdbPathOperands path;
  if (!head) {
    if (!e.error) e.error = kErrorLimit;
    return 0;
  }
  if (!ImdbPopAlternatives(e, head, &path)) return 0;
  const int32_t type = head->columnType;
  const uint32_t column = static_cast<uint32_t>(head->column);
  std::vector<ImdbNodeValue> values;
  CImdbCursor* result = nullptr;
  if (!list.empty() && IsSubselect(list.front())) {
    result = e.RunSubselect(list.front());
    if (!result) return 0;
    // The limit is checked before any row is loaded: 255 rows pass, 256 end the step with
    // kErrorInRows. From here on each exit has to free the result.
    if (result->count > kMaxInRows) {
      e.FreeResult(result);
      e.error = kErrorInRows;
      return 0;
    }
    if (result->count == 0) {
      // Nothing is in an empty list, so NOT IN holds.
      e.FreeResult(result);
      return PushBoolean(e, negated);
    }
    // Names are loaded as text because ConstantFor needs the text to look up the token id.
    const int32_t wanted = type == kNodeToken ? kNodeText : type;
    for (void* member = result->first; member; member = CImdbCursor::Next(member)) {
      ImdbToken row{};
      if (!e.LoadSubselectValue(&row, wanted, result, member)) {
        e.FreeResult(result);
        return 0;
      }
      ImdbNodeValue v;
      if (!IsNullValue(&row) && ConstantFor(e, path, &row, &v)) values.push_back(v);
    }
  } else {
    for (const ImdbToken* item : list) {
      ImdbNodeValue v;
      // NULL entries and entries that don't convert to the path's type are dropped, so NOT IN (3,
      // NULL) acts as NOT IN (3). If nothing is left, no node can match: IN gives false and NOT IN
      // true.
      if (!IsNullValue(item) && ConstantFor(e, path, item, &v)) values.push_back(v);
    }
  }
  bool found = false;
  const int outcome = ImdbForFoundNodes(e, path, &found, [&](uint8_t* node) {
    ImdbNodeValue v;
    if (!ImdbReadNodeValue(e, node, type, column, false, &v)) return false;
    for (const ImdbNodeValue& item : values)
      if (ImdbNodeValuesHold(v, item, kEqual)) return true;
    return false;
  });
  // Freed before the outcome is looked at, so that a failed search doesn't leak the result.
  e.FreeResult(result);
  if (outcome < 0) return 0;
  // The negation applies to the whole search, not to each node: with nodes 3 and 7 and the list
  // (3), NOT IN is false although 7 is not listed. A path that finds no node makes NOT IN true.
  return PushBoolean(e, negated ? outcome != 1 : outcome == 1);
}

int PathLike(bool negated) {
  CImdbEngine& e = *ImdbCurrentEngine();
  const ImdbToken* pattern = e.Pop();
  ImdbPathOperands path;
  if (!pattern || !PopPath(e, &path)) return 0;
  if (!ResolveSingle(e, &pattern, kNodeText)) return 0;
  // Without a pattern text the answer is false for NOT LIKE as well.
  if (!IsTextValue(pattern) || !pattern->text) return PushBoolean(e, false);
  // The token gives its text with a separate length; the copy supplies the terminator that c_str()
  // needs below.
  const std::string cut(pattern->text, static_cast<size_t>(pattern->length));
  const int ignoreCase = static_cast<int>(e.instance->GetLikeIgnoreCase());
  const ImdbToken* head = path.Head();
  bool found = false;
  int outcome;
  if (head->columnType == kNodeToken) {
    // The pattern is matched against the table's names once, up front; each node then costs only a
    // lookup by its token id.
    const std::vector<char> names =
        ImdbTokenSet(e, head->table, [&](const char* name) { return ImdbLike(name, cut.c_str(), ignoreCase) != 0; });
    // Unlike in PathIn, the negation applies to each node: NOT LIKE holds as soon as one node's
    // name fails the pattern, and is false when the path finds no node.
    outcome = ImdbForFoundNodes(e, path, &found, [&](uint8_t* node) { return InTokenSet(names, node) != negated; });
  } else {
    outcome = ImdbForFoundNodes(e, path, &found, [&](uint8_t* node) {
      uint32_t length = 0;
      const char* text = CImdbEngine::GetNodeValue(node, &length);
      // A node without a value passes neither LIKE nor NOT LIKE.
      if (!text) return false;
      return (ImdbLike(text, cut.c_str(), ignoreCase) != 0) != negated;
    });
  }
  if (outcome < 0) return 0;
  return PushBoolean(e, outcome == 1);
}

std::string TextOf(const ImdbToken* value) {
  return IsTextValue(value) && value->text ? std::string(value->text, static_cast<size_t>(value->length))
                                           : std::string();
}

int PathBetween(bool negated) {
  CImdbEngine& e = *ImdbCurrentEngine();
  // The upper bound was pushed last, so it comes off first.
  const ImdbToken* upper = e.Pop();
  const ImdbToken* lower = e.Pop();
  ImdbPathOperands path;
  if (!upper || !lower || !PopPath(e, &path)) {
    if (!e.error) e.error = kErrorLimit;
    return 0;
  }
  const ImdbToken* head = path.Head();
  const int32_t type = head->columnType;
  const uint32_t column = static_cast<uint32_t>(head->column);
  if (!ResolveSingle(e, &lower, type) || !ResolveSingle(e, &upper, type)) return 0;
  // A NULL bound gives false for NOT BETWEEN too.
  if (IsNullValue(lower) || IsNullValue(upper)) return PushBoolean(e, false);
  bool found = false;
  int outcome;
  if (type == kNodeToken) {
    std::string low = TextOf(lower);
    std::string high = TextOf(upper);
    // Reversed names are swapped, as the range test below would otherwise accept no name.
    if (ImdbStrCmp(low.c_str(), high.c_str()) > 0) std::swap(low, high);
    const std::vector<char> names = ImdbTokenSet(e, head->table, [&](const char* name) {
      return ImdbStrCmp(name, low.c_str()) >= 0 && ImdbStrCmp(name, high.c_str()) <= 0;
    });
    outcome = ImdbForFoundNodes(e, path, &found, [&](uint8_t* node) { return InTokenSet(names, node) != negated; });
  } else {
    ImdbNodeValue low;
    ImdbNodeValue high;
    if (ImdbTypeReadsNothing(type) || !ConstantFor(e, path, lower, &low) || !ConstantFor(e, path, upper, &high))
      return PushBoolean(e, false);
    // Reversed bounds mean the same range.
    if (ImdbNodeValuesHold(low, high, kGreater)) std::swap(low, high);
    outcome = ImdbForFoundNodes(e, path, &found, [&](uint8_t* node) {
      ImdbNodeValue v;
      if (!ImdbReadNodeValue(e, node, type, column, false, &v)) return false;
      // Both bounds belong to the range. Bounds 10 and 5 are swapped to 5 and 10 above; then 5 and
      // 10 are inside, while 11 passes only when negated.
      const bool inside = ImdbNodeValuesHold(v, low, kGreaterEqual) && ImdbNodeValuesHold(v, high, kLessEqual);
      return inside != negated;
    });
  }
  if (outcome < 0) return 0;
  return PushBoolean(e, outcome == 1);
}

}  // namespace

int ImdbOpPathLess() { return PathCompare(kLess, false); }
int ImdbOpPathLessEqual() { return PathCompare(kLessEqual, false); }
int ImdbOpPathEqual() { return PathCompare(kEqual, false); }
int ImdbOpPathGreaterEqual() { return PathCompare(kGreaterEqual, false); }
int ImdbOpPathGreater() { return PathCompare(kGreater, false); }
int ImdbOpPathNotEqual() { return PathCompare(kNotEqual, false); }
// The operator is not mirrored for the constant-first forms: with a node value of 4 and the
// constant 5, this pushes true, just as ImdbOpPathLess does.
int ImdbOpConstPathLess() { return PathCompare(kLess, true); }
int ImdbOpConstPathLessEqual() { return PathCompare(kLessEqual, true); }
int ImdbOpConstPathEqual() { return PathCompare(kEqual, true); }
int ImdbOpConstPathGreaterEqual() { return PathCompare(kGreaterEqual, true); }
int ImdbOpConstPathGreater() { return PathCompare(kGreater, true); }
int ImdbOpConstPathNotEqual() { return PathCompare(kNotEqual, true); }
int ImdbOpPathIn() { return PathIn(false); }
int ImdbOpPathNotIn() { return PathIn(true); }
int ImdbOpPathLike() { return PathLike(false); }
int ImdbOpPathNotLike() { return PathLike(true); }
int ImdbOpPathBetween() { return PathBetween(false); }
int ImdbOpPathNotBetween() { return PathBetween(true); }

}  // namespace vexo::imdb::compiled
