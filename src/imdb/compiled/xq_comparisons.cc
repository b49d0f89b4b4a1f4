// The general comparison of XQuery conditions. A path stands for the nodes
// that it selects below its variable's current node, and a comparison holds
// when some node of one side and some value or node of the other satisfy the
// operator.

#include <array>

#include "imdb/compiled/engine.h"
#include "imdb/compiled/operand.h"
#include "imdb/compiled/xml_nodes.h"
#include "imdb/compiled/xq_handlers.h"
#include "imdb/compiled/xq_operands.h"

namespace vexo::imdb::compiled {

namespace {

// Pops two operands from the engine's run stack, works out which are paths, and pushes one boolean
// for the pair. Each path is first collected into a level buffer, the left side at levelBase and
// the right side at the one after it, and the compare methods for nodes read those buffers, so
// collecting has to come first. The engine's quantifier, when set, sends a path and a subselect
// through a row-by-row loop instead of a single test. A path that selects no nodes makes the
// comparison false before the operator is applied.
bool IsPath(const ImdbToken* value) { return IsPathOperand(value); }

using PathOperands = ImdbPathOperands;

// Pops one operand; a path brings the alternatives that lie below its head.
ImdbToken* PopOperand(CImdbEngine& e, PathOperands* path) {
  ImdbToken* top = e.Pop();
  path->count = 0;
  if (!IsPath(top)) return top;
  return ImdbPopAlternatives(e, top, path) ? top : nullptr;
}

// Collects the nodes of a path below its variable's current node into level
// buffer k; false when there are none.
bool CollectPath(CImdbEngine& e, uint32_t k, const PathOperands& path) {
  // The first item decides the context for the whole path: the generator copies the alternatives
  // from one token, so they share its variable. A variable without a current node selects nothing,
  // which the caller treats as a false comparison.
  uint8_t* context = e.rowArray[path.items[0]->levelLink];
  if (!context) return false;
  uint32_t length = 0;
  CImdbEngine::GetNodePath(context, &length);
  e.ForEachPathMatch(k, context, context, path.items.data(), CImdbEngine::GetNodeLevel(context), length, path.count);
  return e.levels[k].count != 0;
}

uint8_t* NodeAt(const ImdbLevelBuffer& level, uint32_t i) { return reinterpret_cast<uint8_t*>(level.items[i]); }

// Node-with-node and node-with-row comparisons read the null-test and the
// unnamed types as text.
int32_t TextualType(int32_t type) { return type == kNodeIsNull || type == kNodeIsNotNull ? kNodeText : type; }

// Whether some node of level buffer k satisfies `node op value` (or `value
// op node` when `nodeLeft` is false); -1 when reading a node failed.
int SomeNodeHolds(CImdbEngine& e, uint32_t k, const ImdbToken* value, int32_t type, int32_t op, uint32_t column,
                  bool nodeLeft, bool othersAsText) {
  const ImdbLevelBuffer& level = e.levels[k];
  ImdbNodeValue constant;
  const bool nullTest = !othersAsText && (type == kNodeIsNull || type == kNodeIsNotNull);
  // The constant is converted once, ahead of the loop, to the family of the node type. A value
  // that does not convert can match no node, so the answer is 0 and not an error. A null test has
  // no constant and skips this.
  if (!nullTest && !ImdbValueAsNodeValue(value, ImdbNodeFamily(type), &constant)) return 0;
  for (uint32_t i = 0; i < level.count; ++i) {
    ImdbNodeValue node;
    if (!ImdbReadNodeValue(e, NodeAt(level, i), type, column, othersAsText, &node)) {
      // A failed read ends the search only when the engine reports an error; otherwise this node
      // is passed over and the next one may still match.
      if (e.error) return -1;
      continue;
    }
    if (nullTest) {
      if (node.integer == 1) return 1;
      continue;
    }
    if (nodeLeft ? ImdbNodeValuesHold(node, constant, op) : ImdbNodeValuesHold(constant, node, op)) return 1;
  }
  return 0;
}

// The nodes of level buffer k against the rows of a subselect under the
// quantifier: ALL wants every row to meet some node, ANY one row.
int QuantifiedNodes(CImdbEngine& e, uint32_t k, int32_t type, const ImdbToken* subselect, int32_t op, bool nodeLeft) {
  bool keep = false;
  CImdbCursor* result = e.SubselectRows(subselect, &keep);
  if (!result) return 0;
  const bool all = e.quantifier == kOpAll;
  const int32_t readType = TextualType(type);
  // Only a type that really reads a value is asked of the subselect; a null test, already turned
  // into text for reading, and a type that reads nothing pass 0.
  const int32_t wanted = ImdbTypeReadsNothing(type) || readType != type ? 0 : type;
  // ALL over no rows holds; ANY over no rows does not.
  int outcome = all ? 1 : 0;
  for (void* member = result->first; member; member = CImdbCursor::Next(member)) {
    ImdbToken value{};
    if (!e.LoadSubselectValue(&value, wanted, result, member)) {
      outcome = -1;
      break;
    }
    // A null row satisfies no comparison: it ends ALL as false, while ANY goes on to the next row.
    if (value.kind == kValueNull) {
      if (all) {
        outcome = 0;
        break;
      }
      continue;
    }
    const int hit = SomeNodeHolds(e, k, &value, readType, op, kNodeValueColumn, nodeLeft, true);
    if (hit < 0) {
      outcome = -1;
      break;
    }
    if (all && !hit) {
      outcome = 0;
      break;
    }
    if (!all && hit) {
      outcome = 1;
      break;
    }
  }
  // The rows are released here on each way out of the loop, unless SubselectRows asked for them to
  // be kept.
  if (!keep) e.FreeResult(result);
  return outcome < 0 ? 0 : outcome;
}

}  // namespace

bool ImdbPopAlternatives(CImdbEngine& e, ImdbToken* head, ImdbPathOperands* path) {
  path->count = 0;
  path->items[path->count++] = head;
  if (!(head->flags & kFlagAlternatives)) return true;
  // Tested before anything more is popped, because the count comes from the token and the items
  // array holds no more than kMaxPathOperands entries.
  if (head->integer > static_cast<int64_t>(kMaxPathOperands)) {
    e.error = kErrorLimit;
    return false;
  }
  // The head is already item 0, so a count of 3 pops two more. The items end up in the reverse of
  // the order in which they were pushed.
  for (int64_t i = 1; i < head->integer; ++i) {
    ImdbToken* alternative = e.Pop();
    if (!alternative) break;
    path->items[path->count++] = alternative;
  }
  return true;
}

int CImdbEngine::NodesEqual(const uint8_t* left, const uint8_t* right, int32_t leftType, int32_t rightType) {
  return CompareNodes(left, right, leftType, rightType, kEqual);
}

int CImdbEngine::CompareNodes(const uint8_t* left, const uint8_t* right, int32_t leftType, int32_t rightType,
                              int32_t op) {
  ImdbNodeValue a;
  ImdbNodeValue b;
  // A side that cannot be read makes the comparison false whatever the operator, so `<>` does not
  // hold for it either.
  if (!ImdbReadNodeValue(*this, left, TextualType(leftType), kNodeValueColumn, true, &a)) return 0;
  if (!ImdbReadNodeValue(*this, right, TextualType(rightType), kNodeValueColumn, true, &b)) return 0;
  return ImdbNodeValuesHold(a, b, op);
}

int CImdbEngine::CompareNodesWithValue(const ImdbToken* value, int32_t leftType, int32_t op, uint32_t column) {
  // ResolveSingle receives the address of the pointer, so the tests below look at the value it
  // leaves there and must follow it.
  if (!ResolveSingle(*this, &value, leftType)) return 0;
  if (IsNullValue(value) && leftType != kNodeIsNull && leftType != kNodeIsNotNull) return 0;
  if (ImdbTypeReadsNothing(leftType)) return 0;
  // Testing for 1 turns the -1 of a failed read into false; the failure itself stays in the
  // engine's error.
  return SomeNodeHolds(*this, levelBase, value, leftType, op, column, true, false) == 1;
}

int CImdbEngine::CompareValueWithNodes(const ImdbToken* value, int32_t rightType, int32_t op, uint32_t column) {
  // A subselect is run on this side too.
  if (!ResolveSingle(*this, &value, rightType)) return 0;
  if (IsNullValue(value) && rightType != kNodeIsNull && rightType != kNodeIsNotNull) return 0;
  if (ImdbTypeReadsNothing(rightType)) return 0;
  return SomeNodeHolds(*this, levelBase + 1, value, rightType, op, column, false, false) == 1;
}

int CImdbEngine::CompareNodesWithSubselect(int32_t leftType, const ImdbToken* subselect, int32_t op) {
  return QuantifiedNodes(*this, levelBase, leftType, subselect, op, true);
}

int CImdbEngine::CompareSubselectWithNodes(int32_t rightType, const ImdbToken* subselect, int32_t op) {
  return QuantifiedNodes(*this, levelBase + 1, rightType, subselect, op, false);
}

int CImdbEngine::CompareXqlOperands(int32_t op) {
  PathOperands rightPath;
  PathOperands leftPath;
  // The right operand was pushed last and comes off first. The left one is not popped after an
  // error.
  const ImdbToken* right = PopOperand(*this, &rightPath);
  const ImdbToken* left = error ? nullptr : PopOperand(*this, &leftPath);
  if (!left || !right) {
    if (!error) error = kErrorLimit;
    return 0;
  }
  ImdbToken* slot = TakeSlot();
  if (!slot) return 0;
  const bool leftNull = left->kind == kValueNull;
  const bool rightNull = right->kind == kValueNull;
  // Null satisfies no operator here, with one exception: a left path `=` null goes on, because it
  // may be a null test on the nodes.
  const bool early = op == kEqual ? (leftNull || (rightNull && !IsPath(left))) : (leftNull || rightNull);
  int result = 0;
  if (early) {
    quantifier = 0;
  } else {
    // Both buffers must start empty, since an earlier comparison may have used them.
    ResetLevelBuffers();
    const bool leftIsPath = IsPath(left);
    const bool rightIsPath = IsPath(right);
    bool empty = false;
    if (leftIsPath) empty = !CollectPath(*this, levelBase, leftPath);
    if (!empty && rightIsPath) empty = !CollectPath(*this, levelBase + 1, rightPath);
    if (error) return 0;
    if (empty) {
      result = 0;
    } else if (leftIsPath && rightIsPath) {
      const ImdbLevelBuffer& a = levels[levelBase];
      const ImdbLevelBuffer& b = levels[levelBase + 1];
      for (uint32_t i = 0; i < a.count && !result; ++i)
        for (uint32_t j = 0; j < b.count && !result; ++j)
          result = CompareNodes(NodeAt(a, i), NodeAt(b, j), left->columnType, right->columnType, op);
    } else if (leftIsPath) {
      const uint32_t column = static_cast<uint32_t>(left->column);
      if (quantifier) {
        result = CompareNodesWithSubselect(left->columnType, right, op);
        // Cleared after use, or the next comparison would be read as quantified too.
        quantifier = 0;
      } else if (op == kEqual && rightNull) {
        int32_t type = left->columnType;
        // The null's integer tells the two tests apart: 0 asks for nodes without a value, 1 for
        // nodes with one. With another number the path keeps its own class.
        if (right->integer == 0) type = kNodeIsNull;
        if (right->integer == 1) type = kNodeIsNotNull;
        result = CompareNodesWithValue(right, type, kEqual, column);
      } else {
        result = CompareNodesWithValue(right, left->columnType, op, column);
      }
    } else if (rightIsPath) {
      const uint32_t column = static_cast<uint32_t>(right->column);
      if (quantifier) {
        result = CompareSubselectWithNodes(right->columnType, left, op);
        quantifier = 0;
      } else {
        result = CompareValueWithNodes(left, right->columnType, op, column);
      }
    } else if (quantifier) {
      result = CompareValueWithSubselect(right, left, op);
      quantifier = 0;
    } else {
      result = CompareValues(left, right, op);
    }
  }
  SetBoolean(slot, result != 0);
  if (!Push(slot)) return 0;
  // Tells whether the step ran without error; the outcome of the comparison is the boolean on the
  // stack.
  return error == 0;
}

int ImdbOpXqlLess() { return ImdbCurrentEngine()->CompareXqlOperands(kLess); }
int ImdbOpXqlLessEqual() { return ImdbCurrentEngine()->CompareXqlOperands(kLessEqual); }
int ImdbOpXqlEqual() { return ImdbCurrentEngine()->CompareXqlOperands(kEqual); }
int ImdbOpXqlGreaterEqual() { return ImdbCurrentEngine()->CompareXqlOperands(kGreaterEqual); }
int ImdbOpXqlGreater() { return ImdbCurrentEngine()->CompareXqlOperands(kGreater); }
int ImdbOpXqlNotEqual() { return ImdbCurrentEngine()->CompareXqlOperands(kNotEqual); }

}  // namespace vexo::imdb::compiled
