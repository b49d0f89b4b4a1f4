// The FOR restrictions: a WHERE term that compares a path below one FOR
// variable with constants narrows that variable's candidate list. The first
// restriction of a variable finds its nodes through the table's indexes;
// every later one filters the candidates that it finds.

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "imdb/compiled/engine.h"
#include "imdb/compiled/operand.h"
#include "imdb/compiled/xml_nodes.h"
#include "imdb/compiled/xq_handlers.h"
#include "imdb/compiled/xq_operands.h"
#include "imdb/storage/instance.h"
#include "imdb/storage/text_helpers.h"
#include "imdb/storage/xml_table.h"

namespace vexo::imdb::compiled {

namespace {

constexpr uint32_t kMaxInRows = 255;
constexpr uint32_t kTokenColumn = 1;
constexpr uint32_t kPathColumn = 3;

// What one term asks of a found node: 1 it passes, 0 not, -1 the run ends.
using NodeTest = std::function<int(const uint8_t*)>;

struct Member {
  NodeTest passes;
  bool keepWithoutPass = false;  // NOT IN: a candidate stays when none of its nodes passes
  bool keepAll = false;          // IS NULL of a name: every candidate stays
  // A VALUE text that every passing node holds: the nodes can be found by
  // path and value.
  bool byValue = false;
  std::string value;
};

// The nodes whose PATH is `path` and whose VALUE is `value`, in chain order,
// through the table's index over both; false when it has none.
bool FindByValue(CImdbEngine& e, CImdbTable* table, const std::string& path, const std::string& value,
                 std::vector<uint8_t*>* rows) {
  constexpr uint64_t kPathAndValue = (uint64_t{1} << kPathColumn) | (uint64_t{1} << kNodeValueColumn);
  if (table->compositeMulti[kXmlPathValueIndex] != kPathAndValue) return false;
  ImdbKeyValue keys[2];
  keys[0].storageClass = ImdbStorageClass::kCharacter;
  keys[0].text = path.c_str();
  keys[0].length = static_cast<uint32_t>(path.size());
  keys[1].storageClass = ImdbStorageClass::kCharacter;
  keys[1].text = value.c_str();
  keys[1].length = static_cast<uint32_t>(value.size());
  *rows = e.instance->FindCompositeRows(table, kXmlPathValueIndex, keys);
  return true;
}

// The comparison type and node column of a path, after its accessor bits.
void TypeOf(const ImdbToken* head, int32_t* type, uint32_t* column) {
  *type = head->columnType;
  *column = kNodeValueColumn;
  const uint32_t f = head->flags;
  if (f & kFlagDate) *type = kNodeDate;
  if (f & kFlagTime) *type = kNodeTime;
  if (f & kFlagDateTime) *type = kNodeDateTime;
  if (f & kFlagNode) *type = kNodeIdentity;
  if (f & kFlagPosition) {
    *type = kNodePosition;
    *column = 2;
  }
  if (f & kFlagName) {
    *type = kNodeToken;
    *column = kTokenColumn;
  }
}

// The step text of the FOR node: the operand's text, or the decimal form of
// its integer when it has none.
std::string StepOf(const ImdbToken* head) {
  if (head->text && head->length > 0) return std::string(head->text, static_cast<size_t>(head->length));
  return std::to_string(head->integer);
}

// A variable over a table itself: its one FOR node is the table's top.
bool OverTableItself(const ImdbToken* head) { return !(head->text && head->length > 0) && head->integer == 0; }

bool StepWildcard(const ImdbToken* head) { return (head->secondFlags & kFlagWildcard) != 0; }
bool PathWildcard(const ImdbToken* head) { return ((head->flags | head->secondFlags) & kFlagWildcard) != 0; }

bool StepMatches(const uint8_t* node, const std::string& step, bool wildcard) {
  uint32_t length = 0;
  const char* text = CImdbEngine::GetNodePath(node, &length);
  const std::string_view path(text, length);
  return wildcard ? ImdbMatchPathPattern(path, step) : path == step;
}

// Rows of a node column with a key, through the index when the column has
// one, else by a walk over the chain; oldest first either way.
std::vector<uint8_t*> FindRows(CImdbEngine& e, CImdbTable* table, uint32_t column, const ImdbKeyValue& key) {
  if (TestBit(table->multiColumns, column)) return e.instance->FindIndexedRows(table, column, key);
  std::vector<uint8_t*> rows;
  for (uint8_t* row = e.instance->FirstRow(table); row; row = e.instance->NextRow(table, row)) {
    if (CImdbEngine::GetNodeLevel(row) == 0) continue;
    if (column == kTokenColumn ? CImdbEngine::GetNodeToken(row) == key.integer
                               : StepMatches(row, std::string(key.text, key.length), false))
      rows.push_back(row);
  }
  return rows;
}

// Every FOR node of the variable: the rows whose PATH is the step, that pass
// the step's predicate.
bool AllForNodes(CImdbEngine& e, const ImdbToken* head, uint32_t v) {
  CImdbTable* table = head->table;
  if (OverTableItself(head)) return !e.FirstNode(table) || e.AddCandidateRow(v, CImdbEngine::TableTop());
  const std::string step = StepOf(head);
  std::vector<uint8_t*> rows;
  if (StepWildcard(head)) {
    for (uint8_t* row = e.instance->FirstRow(table); row; row = e.instance->NextRow(table, row))
      if (CImdbEngine::GetNodeLevel(row) > 0 && StepMatches(row, step, true)) rows.push_back(row);
  } else {
    ImdbKeyValue key;
    key.storageClass = ImdbStorageClass::kCharacter;
    key.text = step.c_str();
    key.length = static_cast<uint32_t>(step.size());
    rows = FindRows(e, table, kPathColumn, key);
  }
  for (uint8_t* row : rows) {
    if (head->pathList && !e.EvalPredicate(row, row, head)) {
      if (e.error) return false;
      continue;
    }
    if (!e.AddCandidateRow(v, row)) return false;
  }
  return true;
}

// Keeps the candidates of v by the member's rule over the nodes that the
// path finds below each; the kept ones move to the front in their order.
bool Filter(CImdbEngine& e, ImdbPathOperands path, uint32_t v, const Member& member) {
  // The candidates passed the step's predicate when they were bound; the
  // search below them looks for the path's nodes alone.
  ImdbToken head = *path.Head();
  if (!(head.flags & kFlagAlternatives)) head.pathList = nullptr;
  path.items[0] = &head;
  ImdbCandidates& slot = e.candidates[v];
  uint8_t*& current = e.rowArray[head.levelLink];
  uint8_t* const saved = current;
  uint32_t kept = 0;
  for (uint32_t i = 0; i < slot.count; ++i) {
    uint8_t* c = slot.rows[i];
    bool found = false;
    bool keep = member.keepAll;
    if (!keep) {
      current = c;
      const int outcome = ImdbForFoundNodes(e, path, &found, [&](uint8_t* node) {
        const int r = member.passes(node);
        return r != 0;  // an error stops the search too
      });
      if (outcome < 0 || e.error) {
        current = saved;
        return false;
      }
      keep = member.keepWithoutPass ? outcome == 0 : outcome == 1;
    }
    if (keep) slot.rows[kept++] = c;
  }
  slot.count = kept;
  current = saved;
  return true;
}

// The first restriction of v: bind it, find the passing nodes through the
// index and replace each by its FOR node.
bool FirstRestriction(CImdbEngine& e, const ImdbPathOperands& path, uint32_t v, const Member& member) {
  const ImdbToken* head = path.Head();
  ImdbCandidates& slot = e.candidates[v];
  slot.table = head->table;
  slot.count = 0;
  // ORed paths and NOT IN keep nodes by what is absent below them: both take
  // every FOR node and the filtering rule.
  if (path.count > 1 || member.keepWithoutPass || member.keepAll || OverTableItself(head)) {
    if (!AllForNodes(e, head, v)) return false;
    return Filter(e, path, v, member);
  }
  const std::string step = StepOf(head);
  const std::string relative =
      head->pathText && head->pathLength > 0 ? std::string(head->pathText, static_cast<size_t>(head->pathLength)) : "";
  const std::string full = step + relative;
  const bool wildcard = PathWildcard(head);
  std::vector<uint8_t*> found;
  if (wildcard && head->tokenId > 0) {
    ImdbKeyValue key;
    key.storageClass = ImdbStorageClass::kInteger;
    key.integer = head->tokenId;
    found = FindRows(e, head->table, kTokenColumn, key);
  } else if (wildcard) {
    for (uint8_t* row = e.instance->FirstRow(head->table); row; row = e.instance->NextRow(head->table, row))
      if (CImdbEngine::GetNodeLevel(row) > 0) found.push_back(row);
  } else if (member.byValue && FindByValue(e, head->table, full, member.value, &found)) {
    // The index keeps the chain's order unless a row's value changed in place.
    e.nodeOrder.Sort(*e.instance, head->table, &found);
  } else {
    ImdbKeyValue key;
    key.storageClass = ImdbStorageClass::kCharacter;
    key.text = full.c_str();
    key.length = static_cast<uint32_t>(full.size());
    found = FindRows(e, head->table, kPathColumn, key);
  }
  ImdbToken stepOperand = *head;
  stepOperand.text = const_cast<char*>(step.c_str());
  stepOperand.length = static_cast<int32_t>(step.size());
  uint8_t* previous = nullptr;
  for (uint8_t* node : found) {
    if (wildcard && !StepMatches(node, full, true)) continue;
    if (wildcard && head->tokenId == -2 && !CImdbEngine::IsNodeAttribute(node)) continue;
    if (wildcard && head->tokenId == -1 && CImdbEngine::IsNodeAttribute(node)) continue;
    const int r = member.passes(node);
    if (r < 0 || e.error) return false;
    if (!r) continue;
    uint8_t* forNode = e.FindPrevPathMatch(head->table, node, &stepOperand);
    if (!forNode || forNode == previous) continue;
    if (head->pathList && !e.EvalPredicate(forNode, forNode, head)) {
      if (e.error) return false;
      continue;
    }
    if (!e.AddCandidateRow(v, forNode)) return false;
    previous = forNode;
  }
  return true;
}

// The first restriction of a variable over a path of another variable of
// the same level, by value: the nodes below the context whose path and value
// pass, replaced by their FOR nodes, as binding and filtering would keep them.
bool BelowByValue(CImdbEngine& e, const ImdbPathOperands& path, uint32_t v, const Member& member, uint8_t* context,
                  const ImdbToken* binding, bool* done) {
  const ImdbToken* head = path.Head();
  CImdbTable* table = head->table;
  uint32_t length = 0;
  const char* contextPath = CImdbEngine::GetNodePath(context, &length);
  std::string step(contextPath, length);
  step.append(binding->pathText, static_cast<size_t>(binding->pathLength));
  std::string full = step;
  if (head->pathText && head->pathLength > 0) full.append(head->pathText, static_cast<size_t>(head->pathLength));
  std::vector<uint8_t*> found;
  *done = FindByValue(e, table, full, member.value, &found);
  if (!*done) return true;
  ImdbToken stepOperand = *binding;
  stepOperand.text = step.data();
  stepOperand.length = static_cast<int32_t>(step.size());
  stepOperand.secondFlags &= ~static_cast<uint32_t>(kFlagWildcard);
  std::vector<uint8_t*> forNodes;
  for (uint8_t* node : found) {
    const int r = member.passes(node);
    if (r < 0 || e.error) return false;
    if (!r) continue;
    uint8_t* forNode = e.FindPrevPathMatch(table, node, &stepOperand);
    if (forNode && e.nodeOrder.Below(*e.instance, table, context, forNode)) forNodes.push_back(forNode);
  }
  // Each FOR node once, in chain order.
  e.nodeOrder.Sort(*e.instance, table, &forNodes);
  forNodes.erase(std::unique(forNodes.begin(), forNodes.end()), forNodes.end());
  for (uint8_t* forNode : forNodes)
    if (!e.AddCandidateRow(v, forNode)) return false;
  return true;
}

bool Restrict(CImdbEngine& e, const ImdbPathOperands& path, const Member& member) {
  const auto v = static_cast<uint32_t>(path.Head()->levelLink);
  ImdbCandidates& slot = e.candidates[v];
  if (ImdbToken* binding = slot.deferredPath) {
    uint8_t* const context = slot.deferredContext;
    slot.deferredPath = nullptr;
    slot.deferredContext = nullptr;
    const bool single = path.count == 1 && !PathWildcard(path.Head()) && !member.keepWithoutPass && !member.keepAll;
    if (single && member.byValue) {
      bool done = false;
      if (!BelowByValue(e, path, v, member, context, binding, &done)) return false;
      if (done) return true;
    }
    ImdbPathOperands bound;
    bound.items[0] = binding;
    bound.count = 1;
    if (!ImdbAppendNodesBelow(e, v, context, bound)) return false;
  }
  if (slot.table) return Filter(e, path, v, member);
  return FirstRestriction(e, path, v, member);
}

// Binds v to its table with no candidates: nothing passes, also of a
// binding that waited for this restriction.
int Empty(CImdbEngine& e, const ImdbPathOperands& path) {
  ImdbCandidates& slot = e.candidates[static_cast<uint32_t>(path.Head()->levelLink)];
  slot.table = path.Head()->table;
  slot.count = 0;
  slot.deferredContext = nullptr;
  slot.deferredPath = nullptr;
  return 1;
}

// Pops the path and, below it, its ORed alternatives down to the bottom.
bool PopPathToBottom(CImdbEngine& e, ImdbPathOperands* path) {
  ImdbToken* head = e.Pop();
  if (!IsPathOperand(head)) {
    if (!e.error) e.error = kErrorLimit;
    return false;
  }
  path->count = 0;
  path->items[path->count++] = head;
  if (!(head->flags & kFlagAlternatives)) return true;
  while (ImdbToken* alternative = e.Pop()) {
    if (path->count == kMaxPathOperands) {
      e.error = kErrorLimit;
      return false;
    }
    path->items[path->count++] = alternative;
  }
  return true;
}

// A constant as a node value of the path's type; a name becomes its token id.
bool ConstantFor(CImdbEngine& e, const ImdbToken* head, int32_t type, const ImdbToken* value, ImdbNodeValue* out) {
  if (type == kNodeToken && IsTextValue(value) && value->text) {
    out->family = ImdbNodeValue::kInteger;
    out->integer = e.instance->FindToken(head->table, value->text, static_cast<uint32_t>(value->length));
    return true;
  }
  return ImdbValueAsNodeValue(value, ImdbNodeFamily(type), out);
}

// The test of one node's value against constants by `holds`.
NodeTest ValueTest(CImdbEngine& e, int32_t type, uint32_t column, std::function<bool(const ImdbNodeValue&)> holds) {
  return [&e, type, column, holds](const uint8_t* node) {
    ImdbNodeValue v;
    if (!ImdbReadNodeValue(e, node, type, column, false, &v)) return e.error ? -1 : 0;
    return holds(v) ? 1 : 0;
  };
}

int ForCompare(int32_t op) {
  CImdbEngine& e = *ImdbCurrentEngine();
  const ImdbToken* constant = e.Pop();
  ImdbPathOperands path;
  if (!constant || !PopPathToBottom(e, &path)) {
    if (!e.error) e.error = kErrorLimit;
    return 0;
  }
  const ImdbToken* head = path.Head();
  int32_t type;
  uint32_t column;
  TypeOf(head, &type, &column);
  const bool literalNull = constant->kind == kValueNull;
  if (!ResolveSingle(e, &constant, type)) return 0;
  if (op == kEqual && literalNull) {
    // A NULL written in the statement stands for IS NULL (0) or IS NOT NULL (1).
    const bool isNull = constant->integer == 0;
    Member member;
    if (isNull && column == kTokenColumn) {
      if (e.candidates[static_cast<uint32_t>(head->levelLink)].table) {
        member.keepAll = true;
      } else {
        return Empty(e, path);  // no name is NULL
      }
    }
    member.passes = ValueTest(e, isNull ? kNodeIsNull : kNodeIsNotNull, column,
                              [](const ImdbNodeValue& v) { return v.integer == 1; });
    return Restrict(e, path, member) ? 1 : 0;
  }
  if (IsNullValue(constant)) return Empty(e, path);
  ImdbNodeValue value;
  if (ImdbTypeReadsNothing(type) || !ConstantFor(e, head, type, constant, &value)) return Empty(e, path);
  if (type == kNodeIdentity && op != kEqual && op != kNotEqual) return Empty(e, path);
  Member member;
  member.passes =
      ValueTest(e, type, column, [value, op](const ImdbNodeValue& v) { return ImdbNodeValuesHold(v, value, op) != 0; });
  if (op == kEqual && type == kNodeText && column == kNodeValueColumn && value.family == ImdbNodeValue::kText &&
      value.text) {
    member.byValue = true;
    member.value.assign(value.text, value.length);
  }
  return Restrict(e, path, member) ? 1 : 0;
}

int ForIn(bool negated) {
  CImdbEngine& e = *ImdbCurrentEngine();
  std::vector<const ImdbToken*> entries;
  while (const ImdbToken* entry = e.Pop()) entries.push_back(entry);
  if (entries.empty() || !IsPathOperand(entries.back())) {
    if (!e.error) e.error = kErrorLimit;
    return 0;
  }
  ImdbPathOperands path;
  path.items[0] = const_cast<ImdbToken*>(entries.back());
  path.count = 1;
  entries.pop_back();
  const ImdbToken* head = path.Head();
  int32_t type;
  uint32_t column;
  TypeOf(head, &type, &column);
  std::vector<ImdbNodeValue> values;
  if (!entries.empty() && IsSubselect(entries.front())) {
    CImdbCursor* result = e.RunSubselect(entries.front());
    if (!result) return 0;
    if (result->count > kMaxInRows) {
      e.FreeResult(result);
      e.error = kErrorInRows;
      return 0;
    }
    const int32_t wanted = type == kNodeToken ? kNodeText : type;
    for (void* member = result->first; member; member = CImdbCursor::Next(member)) {
      ImdbToken row{};
      if (!e.LoadSubselectValue(&row, wanted, result, member)) {
        e.FreeResult(result);
        return 0;
      }
      ImdbNodeValue v;
      if (!IsNullValue(&row) && ConstantFor(e, head, type, &row, &v)) values.push_back(v);
    }
    const bool none = result->count == 0;
    e.FreeResult(result);
    if (none && !negated) return Empty(e, path);
  } else {
    for (const ImdbToken* item : entries) {
      ImdbNodeValue v;
      if (!IsNullValue(item) && ConstantFor(e, head, type, item, &v)) values.push_back(v);
    }
  }
  Member member;
  member.keepWithoutPass = negated;
  if (!negated && values.size() == 1 && type == kNodeText && column == kNodeValueColumn &&
      values[0].family == ImdbNodeValue::kText && values[0].text) {
    member.byValue = true;
    member.value.assign(values[0].text, values[0].length);
  }
  member.passes = ValueTest(e, type, column, [values](const ImdbNodeValue& v) {
    return std::any_of(values.begin(), values.end(),
                       [&v](const ImdbNodeValue& item) { return ImdbNodeValuesHold(v, item, kEqual) != 0; });
  });
  return Restrict(e, path, member) ? 1 : 0;
}

NodeTest TokenTest(const std::vector<char>& set, bool negated) {
  return [set, negated](const uint8_t* node) {
    const int32_t id = CImdbEngine::GetNodeToken(node);
    const bool in = id > 0 && static_cast<size_t>(id) < set.size() && set[static_cast<size_t>(id)];
    return in != negated ? 1 : 0;
  };
}

int ForLike(bool negated) {
  CImdbEngine& e = *ImdbCurrentEngine();
  const ImdbToken* pattern = e.Pop();
  ImdbPathOperands path;
  if (!pattern || !PopPathToBottom(e, &path)) {
    if (!e.error) e.error = kErrorLimit;
    return 0;
  }
  if (!ResolveSingle(e, &pattern, kNodeText)) return 0;
  if (!IsTextValue(pattern) || !pattern->text) return Empty(e, path);
  const std::string cut(pattern->text, static_cast<size_t>(pattern->length));
  const int ignoreCase = static_cast<int>(e.instance->GetLikeIgnoreCase());
  const ImdbToken* head = path.Head();
  int32_t type;
  uint32_t column;
  TypeOf(head, &type, &column);
  Member member;
  if (type == kNodeToken) {
    if (!e.instance->FirstRow(head->table)) return 1;  // an empty table leaves the list as it is
    member.passes = TokenTest(
        ImdbTokenSet(e, head->table, [&](const char* name) { return ImdbLike(name, cut.c_str(), ignoreCase) != 0; }),
        negated);
  } else {
    member.passes = [cut, ignoreCase, negated](const uint8_t* node) {
      uint32_t length = 0;
      const char* text = CImdbEngine::GetNodeValue(node, &length);
      if (!text) return 0;
      return (ImdbLike(text, cut.c_str(), ignoreCase) != 0) != negated ? 1 : 0;
    };
  }
  return Restrict(e, path, member) ? 1 : 0;
}

int ForBetween(bool negated) {
  CImdbEngine& e = *ImdbCurrentEngine();
  const ImdbToken* upper = e.Pop();
  const ImdbToken* lower = e.Pop();
  ImdbPathOperands path;
  if (!upper || !lower || !PopPathToBottom(e, &path)) {
    if (!e.error) e.error = kErrorLimit;
    return 0;
  }
  const ImdbToken* head = path.Head();
  int32_t type;
  uint32_t column;
  TypeOf(head, &type, &column);
  if (!ResolveSingle(e, &lower, type) || !ResolveSingle(e, &upper, type)) return 0;
  if (IsNullValue(lower) || IsNullValue(upper)) return Empty(e, path);
  Member member;
  if (type == kNodeToken) {
    std::string low = IsTextValue(lower) && lower->text ? std::string(lower->text, lower->length) : "";
    std::string high = IsTextValue(upper) && upper->text ? std::string(upper->text, upper->length) : "";
    if (ImdbStrCmp(low.c_str(), high.c_str()) > 0) std::swap(low, high);
    if (!e.instance->FirstRow(head->table)) return 1;
    member.passes =
        TokenTest(ImdbTokenSet(e, head->table,
                               [&](const char* name) {
                                 return ImdbStrCmp(name, low.c_str()) >= 0 && ImdbStrCmp(name, high.c_str()) <= 0;
                               }),
                  negated);
  } else {
    ImdbNodeValue low;
    ImdbNodeValue high;
    if (ImdbTypeReadsNothing(type) || !ConstantFor(e, head, type, lower, &low) ||
        !ConstantFor(e, head, type, upper, &high))
      return Empty(e, path);
    // Reversed bounds mean the same range.
    if (ImdbNodeValuesHold(low, high, kGreater)) std::swap(low, high);
    member.passes = ValueTest(e, type, column, [low, high, negated](const ImdbNodeValue& v) {
      const bool inside = ImdbNodeValuesHold(v, low, kGreaterEqual) && ImdbNodeValuesHold(v, high, kLessEqual);
      return inside != negated;
    });
  }
  return Restrict(e, path, member) ? 1 : 0;
}

}  // namespace

int ImdbOpForLess() { return ForCompare(kLess); }
int ImdbOpForLessEqual() { return ForCompare(kLessEqual); }
int ImdbOpForEqual() { return ForCompare(kEqual); }
int ImdbOpForGreaterEqual() { return ForCompare(kGreaterEqual); }
int ImdbOpForGreater() { return ForCompare(kGreater); }
int ImdbOpForNotEqual() { return ForCompare(kNotEqual); }
int ImdbOpForIn() { return ForIn(false); }
int ImdbOpForNotIn() { return ForIn(true); }
int ImdbOpForLike() { return ForLike(false); }
int ImdbOpForNotLike() { return ForLike(true); }
int ImdbOpForBetween() { return ForBetween(false); }
int ImdbOpForNotBetween() { return ForBetween(true); }

}  // namespace vexo::imdb::compiled
