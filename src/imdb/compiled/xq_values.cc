// Path values inside XQuery expressions: the first match's value, the texts
// of all matches, counts, sums, averages and extremes; LET values; and the
// scalar operations on them (concatenation, numeric IN and BETWEEN).

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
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

constexpr uint32_t kErrorTextMemory = 813;
// A subselect may deliver 255 rows to IN, and one more fails with kErrorInRows. A written list is
// not measured against this limit.
constexpr uint32_t kMaxInRows = 255;
// With one of these flags on the head, a COUNT outside a LET leaves out nodes that have no VALUE.
constexpr uint32_t kValueAccessors =
    kFlagText | kFlagBool | kFlagNumber | kFlagDate | kFlagTime | kFlagDateTime | kFlagReal;

// Pops the path operand and its counted alternatives; null with `error`.
ImdbToken* PopPath(CImdbEngine& e, ImdbPathOperands* path) {
  ImdbToken* head = e.Pop();
  if (!IsPathOperand(head)) {
    if (!e.error) e.error = kErrorLimit;
    return nullptr;
  }
  return ImdbPopAlternatives(e, head, path) ? head : nullptr;
}

// The found nodes: below the variable's current node, or the nodes of a LET
// sequence from its current row to the ending row.
bool FoundNodes(CImdbEngine& e, const ImdbPathOperands& path, std::vector<uint8_t*>* nodes) {
  const ImdbToken* head = path.Head();
  if (head->flags & kFlagLet) {
    CImdbTable* let = head->letTable;
    // A LET of a number (an aggregate) holds no nodes to follow.
    if (!let || let->typeToken[0] != kNodeValue) return true;
    const uint32_t slot = let->slotOffset[0];
    // The column holds node addresses as 64-bit integers, and 0 ends the sequence. With rows n1,
    // n2, 0 and the current row at n2, only n2 is delivered.
    for (uint8_t* row = e.rowArray[head->levelLink]; row; row = e.instance->NextRow(let, row)) {
      auto* node = reinterpret_cast<uint8_t*>(static_cast<uintptr_t>(CImdbEngine::GetRowInt64(row, slot)));
      if (!node) break;
      nodes->push_back(node);
    }
    return true;
  }
  bool found = false;
  // A negative result is a failure. The callback returns false after each node so that the walk
  // goes on past the first one.
  return ImdbForFoundNodes(e, path, &found, [nodes](uint8_t* node) {
           nodes->push_back(node);
           return false;
         }) >= 0;
}

// Chooses the type of the NULL that ImdbOpPathValue pushes for a missing node or VALUE. A missing
// date is an integer NULL because a found date is pushed as an integer; types not listed become
// text.
int32_t NullTypeOf(int32_t type) {
  switch (type) {
    case kNodeInteger:
    case kNodeBool:
    case kNodeToken:
    case kNodePosition:
    case kNodeDate:
    case kNodeTime:
    case kNodeDateTime:
    case kNodeIdentity:
    case kValueInteger:
      return kValueInteger;
    case kNodeNumber:
      return kValueDouble;
    default:
      return kValueText;
  }
}

// Returns 0 also if Push succeeded while an error was already recorded, so handlers that end here
// need no check of their own.
int PushSlot(CImdbEngine& e, ImdbToken* slot) {
  if (!e.Push(slot)) return 0;
  return e.error == 0;
}

ImdbToken* NewSlot(CImdbEngine& e, const ImdbToken* head) {
  ImdbToken* slot = e.TakeSlot();
  if (slot && head) slot->column = head->column;
  return slot;
}

int PushNull(CImdbEngine& e, const ImdbToken* head, int32_t nullType) {
  ImdbToken* slot = NewSlot(e, head);
  if (!slot) return 0;
  e.SetSlotNull(slot, nullType);
  slot->missingNode = 1;
  return PushSlot(e, slot);
}

int PushInteger(CImdbEngine& e, const ImdbToken* head, int64_t value) {
  ImdbToken* slot = NewSlot(e, head);
  if (!slot) return 0;
  SetInteger(slot, value);
  return PushSlot(e, slot);
}

int PushReal(CImdbEngine& e, const ImdbToken* head, double value) {
  ImdbToken* slot = NewSlot(e, head);
  if (!slot) return 0;
  SetReal(slot, value);
  return PushSlot(e, slot);
}

int PushText(CImdbEngine& e, const ImdbToken* head, const std::string& text) {
  ImdbToken* slot = NewSlot(e, head);
  if (!slot) return 0;
  if (!e.SetSlotText(slot, text.data(), static_cast<uint32_t>(text.size()))) {
    e.error = kErrorTextMemory;
    return 0;
  }
  return PushSlot(e, slot);
}

const char* ValueOf(const uint8_t* node, uint32_t* length) { return CImdbEngine::GetNodeValue(node, length); }

// The range test relies on the declaration order of the node types from kNodePosition to
// kNodeDateTime; a type inserted between them becomes an integer sum as well.
bool IsIntegerSum(int32_t type) {
  return type == kNodeInteger || type == kNodeToken || (type >= kNodePosition && type <= kNodeDateTime);
}

// Sums the VALUEs of the found nodes (new texts only with DISTINCT).
bool Sum(CImdbEngine& e, int* which, double* sum, int64_t* n) {
  ImdbPathOperands path;
  ImdbToken* head = PopPath(e, &path);
  if (!head) return false;
  std::vector<uint8_t*> nodes;
  if (!FoundNodes(e, path, &nodes)) return false;
  ImdbDistinctSet set;
  *sum = 0;
  *n = 0;
  for (const uint8_t* node : nodes) {
    uint32_t length = 0;
    const char* value = ValueOf(node, &length);
    if (!value) continue;
    // DISTINCT goes by text and not by number: 1 and 1.0 are both added, a second 1 is skipped.
    if ((head->flags & kFlagDistinct) && e.AddDistinctString(value, &set)) continue;
    *sum += std::strtod(value, nullptr);
    // Counts each added VALUE, also one in which strtod finds no number and adds 0: the VALUEs 5
    // and x give a sum of 5 with n at 2.
    ++*n;
  }
  e.FreeDistinctSet(&set);
  *which = head->columnType;
  return true;
}

// Serves MAX and MIN with one loop and two running results, best for types compared as integers
// and bestReal for the rest. For kNodeText the lengths are compared, so ab and abcd have a maximum
// of 4.
int Extreme(bool max) {
  CImdbEngine& e = *ImdbCurrentEngine();
  ImdbPathOperands path;
  ImdbToken* head = PopPath(e, &path);
  if (!head) return 0;
  std::vector<uint8_t*> nodes;
  if (!FoundNodes(e, path, &nodes)) return 0;
  const int32_t type = head->columnType;
  // This list has to name the same types as the cases below that fill v. A type that fills v but
  // is missing here would be compared through r, which stays 0.
  const bool integer =
      type == kNodeText || type == kNodeToken || type == kNodePosition || (type >= kNodeDate && type <= kNodeDateTime);
  bool any = false;
  int64_t best = 0;
  double bestReal = 0;
  for (const uint8_t* node : nodes) {
    uint32_t length = 0;
    const char* value = ValueOf(node, &length);
    int64_t v = 0;
    double r = 0;
    switch (type) {
      case kNodeText:
        if (!value) continue;
        v = length;
        break;
      case kNodeToken:
        v = CImdbEngine::GetNodeToken(node);
        break;
      case kNodePosition:
        v = CImdbEngine::GetNodePosition(node);
        break;
      case kNodeDate:
      case kNodeTime:
      case kNodeDateTime: {
        if (!value) continue;
        ImdbNodeValue parsed;
        // A VALUE that cannot be read as the wanted type ends the whole aggregate, not just this
        // node.
        if (!ImdbReadNodeValue(e, node, type, kNodeValueColumn, false, &parsed)) return 0;
        v = parsed.integer;
        break;
      }
      default:
        if (!value) continue;
        r = std::strtod(value, nullptr);
        break;
    }
    if (integer) {
      // The test of any is needed because best starts at 0: the minimum of 5 and 3 would otherwise
      // stay 0. With it, best goes to 5 and then to 3.
      if (!any || (max ? v > best : v < best)) best = v;
    } else if (!any || (max ? r > bestReal : r < bestReal)) {
      bestReal = r;
    }
    any = true;
  }
  // The extreme of nothing is NULL.
  if (!any) return PushNull(e, head, integer ? kValueInteger : kValueDouble);
  return integer ? PushInteger(e, head, best) : PushReal(e, head, bestReal);
}

// Text of a value for concatenation.
std::string TextOf(const ImdbToken* value) {
  if (!value) return {};
  switch (value->kind) {
    case kValueText:
    case kValueXmlText:
      return value->text ? std::string(value->text, static_cast<size_t>(value->length)) : std::string();
    case kValueDouble: {
      // The longest finite double takes a sign, 309 digits, the point, 6 decimals and the end
      // mark, 318 characters in all. The value 1.5 becomes 1.500000.
      char text[400];
      std::snprintf(text, sizeof text, "%lf", value->real);
      return text;
    }
    case kValueInteger:
    case kValueBoolean: {
      // An int64 needs at most 20 characters with its sign, plus the end mark.
      char text[32];
      ImdbInt64ToStr(value->integer, text);
      return text;
    }
    default:
      return {};
  }
}

// Two integers are compared exactly; if either side is a double, the other is converted. Beyond
// 2^53 that can round: the integer 9007199254740993 equals the double 9007199254740992 here. Only
// the number fields are read, so texts and NULLs have to be sorted out beforehand.
bool Equal(const ImdbToken* tested, const ImdbToken& item) {
  if (tested->kind == kValueDouble) return tested->real == (item.kind == kValueDouble ? item.real : item.integer);
  if (item.kind == kValueDouble) return static_cast<double>(tested->integer) == item.real;
  return tested->integer == item.integer;
}

// From the top, the stack holds the list entries, a path operand that closes the list off, and the
// tested value. Entries are popped until that operand appears, so they stand in list in reverse
// order.
int NumberIn(bool negated) {
  CImdbEngine& e = *ImdbCurrentEngine();
  std::vector<const ImdbToken*> list;
  const ImdbToken* entry = nullptr;
  while ((entry = e.Pop()) && !IsPathOperand(entry)) list.push_back(entry);
  const ImdbToken* tested = e.Pop();
  if (!entry || !tested) {
    if (!e.error) e.error = kErrorLimit;
    return 0;
  }
  // A tested value that is no number, NULL included, gives false for IN and for NOT IN alike.
  if (tested->kind != kValueInteger && tested->kind != kValueDouble) {
    ImdbToken* slot = e.TakeSlot();
    if (!slot) return 0;
    SetBoolean(slot, false);
    return PushSlot(e, slot);
  }
  std::vector<ImdbToken> values;
  if (!list.empty() && IsSubselect(list.front())) {
    CImdbCursor* result = e.RunSubselect(list.front());
    if (!result) return 0;
    if (result->count > kMaxInRows) {
      e.FreeResult(result);
      e.error = kErrorInRows;
      return 0;
    }
    // The rows are loaded in the class of the tested value, so that Equal mostly compares like
    // with like.
    const int32_t wanted = tested->kind == kValueDouble ? kClassDouble : kClassInteger;
    for (void* member = result->first; member; member = CImdbCursor::Next(member)) {
      ImdbToken row{};
      if (!e.LoadSubselectValue(&row, wanted, result, member)) {
        e.FreeResult(result);
        return 0;
      }
      // NULL rows drop out, as NULL and text entries do in the written list below. So 5 NOT IN (1,
      // NULL) is true here, where standard SQL gives unknown.
      if (row.kind != kValueNull) values.push_back(row);
    }
    // The copies in values live on after this, but Equal reads only the numbers inside them and
    // nothing that the result owned.
    e.FreeResult(result);
  } else {
    for (const ImdbToken* item : list)
      if (!IsNullValue(item) && !IsTextValue(item)) values.push_back(*item);
  }
  bool in = false;
  for (const ImdbToken& item : values) in = in || Equal(tested, item);
  ImdbToken* slot = e.TakeSlot();
  if (!slot) return 0;
  // Nothing is in an empty list, so NOT IN holds.
  SetBoolean(slot, negated ? !in : in);
  return PushSlot(e, slot);
}

int NumberBetween(bool negated) {
  CImdbEngine& e = *ImdbCurrentEngine();
  // Popped against the order of the expression: upper bound, lower bound, then the tested value.
  const ImdbToken* upper = e.Pop();
  const ImdbToken* lower = e.Pop();
  const ImdbToken* tested = e.Pop();
  if (!upper || !lower || !tested) {
    if (!e.error) e.error = kErrorLimit;
    return 0;
  }
  // Stays false for a tested value that is neither double nor integer, with and without NOT.
  bool result = false;
  if (tested->kind == kValueDouble) {
    double low = lower->kind == kValueDouble ? lower->real : static_cast<double>(lower->integer);
    double high = upper->kind == kValueDouble ? upper->real : static_cast<double>(upper->integer);
    // The bounds may come in either order: 2.5 BETWEEN 3 AND 1 is tested against 1 to 3 and holds,
    // and NOT BETWEEN gives false.
    if (low > high) std::swap(low, high);
    const bool inside = tested->real >= low && tested->real <= high;
    result = inside != negated;
  } else if (tested->kind == kValueInteger) {
    int64_t low = lower->integer;
    int64_t high = upper->integer;
    if (low > high) std::swap(low, high);
    const bool inside = tested->integer >= low && tested->integer <= high;
    result = inside != negated;
  }
  ImdbToken* slot = e.TakeSlot();
  if (!slot) return 0;
  SetBoolean(slot, result);
  return PushSlot(e, slot);
}

}  // namespace

int ImdbOpPathCount() {
  CImdbEngine& e = *ImdbCurrentEngine();
  ImdbPathOperands path;
  ImdbToken* head = PopPath(e, &path);
  if (!head) return 0;
  std::vector<uint8_t*> nodes;
  if (!FoundNodes(e, path, &nodes)) return 0;
  const bool byValue = (head->flags & kValueAccessors) != 0;
  // Nodes of a LET count even without a VALUE. Outside a LET, three nodes with the VALUEs a, a and
  // none count as 3 without an accessor, 2 with one, and 1 with an accessor and DISTINCT.
  const bool let = (head->flags & kFlagLet) != 0;
  int64_t count = 0;
  ImdbDistinctSet set;
  for (const uint8_t* node : nodes) {
    uint32_t length = 0;
    const char* value = ValueOf(node, &length);
    // DISTINCT compares VALUEs if there is an accessor and token ids if not, so three nodes of the
    // same name then count as 1.
    if (head->flags & kFlagDistinct) {
      if (byValue ? (value && !e.AddDistinctString(value, &set))
                  : !e.AddDistinctInt(CImdbEngine::GetNodeToken(node), &set))
        ++count;
    } else if (let || !byValue || value) {
      ++count;
    }
  }
  e.FreeDistinctSet(&set);
  return PushInteger(e, head, count);
}

int ImdbOpPathSum() {
  CImdbEngine& e = *ImdbCurrentEngine();
  int type = 0;
  double sum = 0;
  int64_t n = 0;
  if (!Sum(e, &type, &sum, &n)) return 0;
  if (IsIntegerSum(type)) {
    ImdbToken* slot = e.TakeSlot();
    if (!slot) return 0;
    SetInteger(slot, TruncateToInteger(sum));
    // An integer sum keeps the untruncated total beside it: the VALUEs 1.5 and 1.25 give the
    // integer 2 and the real 2.75.
    slot->real = sum;
    return PushSlot(e, slot);
  }
  return PushReal(e, nullptr, sum);
}

int ImdbOpPathAvg() {
  CImdbEngine& e = *ImdbCurrentEngine();
  int type = 0;
  double sum = 0;
  int64_t n = 0;
  if (!Sum(e, &type, &sum, &n)) return 0;
  ImdbToken* slot = e.TakeSlot();
  if (!slot) return 0;
  // Both number fields are filled whatever the kind is. A sum of 7 over 2 nodes gives the real 3.5
  // and the integer 7 / 2 = 3. With n at 0 the division is left out and the average is 0, not
  // NULL.
  slot->kind = IsIntegerSum(type) ? kValueInteger : kValueDouble;
  slot->real = n ? sum / static_cast<double>(n) : sum;
  slot->integer = n ? TruncateToInteger(sum) / n : TruncateToInteger(sum);
  return PushSlot(e, slot);
}

int ImdbOpPathMax() { return Extreme(true); }
int ImdbOpPathMin() { return Extreme(false); }

// Gathers the matches but reads only the first. Types answered without a VALUE are handled first,
// and the conversions of the text come after the check for a missing one.
int ImdbOpPathValue() {
  CImdbEngine& e = *ImdbCurrentEngine();
  ImdbPathOperands path;
  ImdbToken* head = PopPath(e, &path);
  if (!head) return 0;
  std::vector<uint8_t*> nodes;
  if (!FoundNodes(e, path, &nodes)) return 0;
  const int32_t type = head->columnType;
  if (nodes.empty()) return PushNull(e, head, NullTypeOf(type));
  const uint8_t* node = nodes.front();
  uint32_t length = 0;
  const char* value = ValueOf(node, &length);
  switch (type) {
    case kNodeToken:
      return PushInteger(e, head, CImdbEngine::GetNodeToken(node));
    case kNodePosition:
      return PushInteger(e, head, CImdbEngine::GetNodePosition(node));
    case kNodeIdentity:
      return PushInteger(e, head, CImdbEngine::GetNodeId(node));
    case kValueInteger:
      // The number comes from the operand and not from the node, yet it is delivered only if at
      // least one node was found.
      return PushInteger(e, head, head->integer);
    default:
      break;
  }
  // Has to follow the switch above: token, position and identity can be read from a node that has
  // no VALUE.
  if (!value) return PushNull(e, head, NullTypeOf(type));
  switch (type) {
    case kNodeInteger:
      return PushInteger(e, head, ImdbStrToInt64(value));
    case kNodeText:
      return PushText(e, head, std::string(value, length));
    case kNodeBool: {
      ImdbToken* slot = NewSlot(e, head);
      if (!slot) return 0;
      SetBoolean(slot, CImdbEngine::GetNodeValueAsBool(node) != 0);
      return PushSlot(e, slot);
    }
    case kNodeDate:
    case kNodeTime:
    case kNodeDateTime: {
      ImdbNodeValue parsed;
      if (!ImdbReadNodeValue(e, node, type, kNodeValueColumn, false, &parsed)) return 0;
      return PushInteger(e, head, parsed.integer);
    }
    default:
      // kNodeNumber and the types not listed end here; a text that does not begin with a number
      // gives 0.
      return PushReal(e, head, std::strtod(value, nullptr));
  }
}

// One match and several are treated differently. A single node without a VALUE gives NULL, while
// several nodes without one give an empty text.
int ImdbOpPathText() {
  CImdbEngine& e = *ImdbCurrentEngine();
  ImdbPathOperands path;
  ImdbToken* head = PopPath(e, &path);
  if (!head) return 0;
  std::vector<uint8_t*> nodes;
  if (!FoundNodes(e, path, &nodes)) return 0;
  if (nodes.empty()) return PushNull(e, head, kValueText);
  if (nodes.size() == 1) {
    uint32_t length = 0;
    const char* value = ValueOf(nodes.front(), &length);
    if (!value) return PushNull(e, head, kValueText);
    // One node: its own text, no copy.
    ImdbToken* slot = NewSlot(e, head);
    if (!slot) return 0;
    slot->kind = kValueXmlText;
    // The text belongs to the node. The cast only satisfies the type of the slot's field, and
    // writing through it would change the node's VALUE.
    slot->text = const_cast<char*>(value);
    slot->length = static_cast<int32_t>(length);
    return PushSlot(e, slot);
  }
  std::string joined;
  bool first = true;
  for (const uint8_t* node : nodes) {
    uint32_t length = 0;
    const char* value = ValueOf(node, &length);
    if (!value) continue;
    // The flag is tested and not joined.empty(), so an empty first VALUE still gets its separator:
    // an empty text and b join to a blank followed by b.
    if (!first) joined.push_back(' ');
    joined.append(value, length);
    first = false;
  }
  return PushText(e, head, joined);
}

// Reads a LET that holds a number instead of nodes. The operand's columnType decides whether the
// first column is taken as double or as int64, and a missing row or an empty column gives a NULL
// of that same type.
int ImdbOpLetValue() {
  CImdbEngine& e = *ImdbCurrentEngine();
  ImdbToken* head = e.Pop();
  if (!IsPathOperand(head) || !head->letTable) {
    if (!e.error) e.error = kErrorLimit;
    return 0;
  }
  const uint8_t* row = e.rowArray[head->levelLink];
  const bool real = head->columnType == kNodeNumber;
  if (!row || CImdbEngine::IsColumnNull(row, 0)) return PushNull(e, head, real ? kValueDouble : kValueInteger);
  const uint32_t slot = head->letTable->slotOffset[0];
  if (real) return PushReal(e, head, CImdbEngine::GetRowDouble(row, slot));
  return PushInteger(e, head, CImdbEngine::GetRowInt64(row, slot));
}

int ImdbOpFalse() {
  CImdbEngine& e = *ImdbCurrentEngine();
  ImdbToken* slot = e.TakeSlot();
  if (!slot) return 0;
  SetBoolean(slot, false);
  return PushSlot(e, slot);
}

// An empty side adds nothing, so NULL and ab give ab. Only if both sides are empty does the result
// turn into NULL.
int ImdbOpConcat() {
  CImdbEngine& e = *ImdbCurrentEngine();
  // The right operand was pushed last and therefore comes off first.
  const ImdbToken* right = e.Pop();
  const ImdbToken* left = e.Pop();
  if (!left || !right) {
    if (!e.error) e.error = kErrorLimit;
    return 0;
  }
  const std::string text = TextOf(left) + TextOf(right);
  if (text.empty()) return PushNull(e, nullptr, kValueText);
  return PushText(e, nullptr, text);
}

int ImdbOpNumberIn() { return NumberIn(false); }
int ImdbOpNumberNotIn() { return NumberIn(true); }
int ImdbOpNumberBetween() { return NumberBetween(false); }
int ImdbOpNumberNotBetween() { return NumberBetween(true); }

}  // namespace vexo::imdb::compiled
