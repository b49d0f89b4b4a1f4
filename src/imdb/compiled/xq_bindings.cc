// FOR bindings: the steps that give a variable its candidate nodes, narrow
// them with an inline predicate list, and combine the variables into the
// tuple list that RETURN reads.

#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "imdb/compiled/engine.h"
#include "imdb/compiled/operand.h"
#include "imdb/compiled/xml_nodes.h"
#include "imdb/compiled/xq_handlers.h"
#include "imdb/compiled/xq_operands.h"
#include "imdb/storage/instance.h"

namespace vexo::imdb::compiled {

namespace {

// Raised by ImdbOpTupleExpand when there is no tuple set to expand, which is not the same as a set
// without tuples.
constexpr uint32_t kErrorNullCursor = 816;
// Column numbers count from 0 in the order LEVEL, TOKEN, POSITION, PATH; Lookup tells its two
// kinds of key apart by them.
constexpr uint32_t kTokenColumn = 1;
constexpr uint32_t kPathColumn = 3;

std::string_view PathOf(const uint8_t* node) {
  uint32_t length = 0;
  const char* text = CImdbEngine::GetNodePath(node, &length);
  return {text, length};
}

// The length is signed, so a missing text and a length of zero or less both become the empty
// pattern.
std::string_view PatternOf(const ImdbToken* operand) {
  if (!operand->pathText || operand->pathLength <= 0) return {};
  return {operand->pathText, static_cast<size_t>(operand->pathLength)};
}

// An error that is already set is kept; kErrorLimit is set only when the popped entry is no path
// operand and nothing else was reported.
ImdbToken* PopHead(CImdbEngine& e) {
  ImdbToken* head = e.Pop();
  if (!IsPathOperand(head) && !e.error) e.error = kErrorLimit;
  return IsPathOperand(head) ? head : nullptr;
}

// The ORed alternatives of a binding lie below the head, down to the bottom.
bool PopToBottom(CImdbEngine& e, ImdbToken* head, ImdbPathOperands* path) {
  // The head takes entry 0, so 15 alternatives fit below it. The count is tested before the write,
  // and a 16th alternative fails with kErrorLimit. Because popping goes on until the stack is
  // empty, a step that uses this must have nothing else of its own below the operands.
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

// Makes the head's table the one of its variable and starts it with no candidates. A deferred
// context left from an earlier binding is dropped too, since nested lists bind the same variable
// once per tuple.
ImdbCandidates& Bind(CImdbEngine& e, const ImdbToken* head) {
  ImdbCandidates& slot = e.candidates[static_cast<uint32_t>(head->levelLink)];
  slot.table = head->table;
  slot.count = 0;
  slot.deferredContext = nullptr;
  slot.deferredPath = nullptr;
  return slot;
}

// Skips an inline list up to and including its end step.
void SkipList(CImdbEngine& e) {
  // For steps that have no candidate to run the list for: without the skip, the engine would go on
  // with the predicate's own first step.
  const ImdbWord stop = ImdbHandlerWord(kOpStop);
  while (*e.ip != stop) ++e.ip;
  ++e.ip;
}

// Runs the inline list that starts at `list` and answers its boolean: 1, 0,
// or -1 when the run ends.
int RunPredicate(CImdbEngine& e, ImdbWord* list) {
  if (!e.RunSteps(list)) return -1;
  // A missing result counts as false, and only the integer field decides.
  const ImdbToken* result = e.Pop();
  return result && result->integer != 0 ? 1 : 0;
}

// Tests a row's PATH against the head and its alternatives. A single operand is matched as a
// pattern. Several are matched as patterns only if the head carries the wildcard flag, otherwise
// by equality: with "1.2" and "1.3", the PATH "1.3" passes on the second and "1.3.4" fails.
bool Selected(std::string_view path, const uint8_t* row, const ImdbPathOperands& path_) {
  const ImdbToken* head = path_.Head();
  const bool wildcard = ((head->flags | head->secondFlags) & kFlagWildcard) != 0;
  const bool attribute = CImdbEngine::IsNodeAttribute(row) != 0;
  const bool node = CImdbEngine::GetNodeLevel(row) > 0;
  if (path_.count == 1) {
    if (!ImdbMatchPathPattern(path, PatternOf(head))) return false;
    // An operand with token id -1 takes elements only, so an attribute whose PATH fits the pattern
    // is still refused.
    return head->tokenId != -1 || (!attribute && node);
  }
  for (uint32_t a = 0; a < path_.count; ++a) {
    const ImdbToken* alternative = path_.items[a];
    if (wildcard) {
      if (ImdbMatchPathPattern(path, PatternOf(alternative)) && (alternative->tokenId != -1 || (!attribute && node)))
        return true;
    } else if (path == PatternOf(alternative)) {
      return true;
    }
  }
  return false;
}

// Finds rows by TOKEN or PATH, through the index if the column has one, else by a scan in chain
// order. The scan compares every column other than TOKEN as PATH, so no third column may be
// passed. The key only points to its text, which must live until this returns.
std::vector<uint8_t*> Lookup(CImdbEngine& e, CImdbTable* table, uint32_t column, const ImdbKeyValue& key) {
  if (TestBit(table->multiColumns, column)) return e.instance->FindIndexedRows(table, column, key);
  std::vector<uint8_t*> rows;
  for (uint8_t* row = e.instance->FirstRow(table); row; row = e.instance->NextRow(table, row)) {
    if (CImdbEngine::GetNodeLevel(row) == 0) continue;
    if (column == kTokenColumn ? CImdbEngine::GetNodeToken(row) == key.integer
                               : PathOf(row) == std::string_view(key.text, key.length))
      rows.push_back(row);
  }
  return rows;
}

}  // namespace

bool ImdbAppendNodesBelow(CImdbEngine& e, uint32_t v, uint8_t* context, const ImdbPathOperands& path) {
  int32_t level = CImdbEngine::GetNodeLevel(context);
  uint32_t length = 0;
  CImdbEngine::GetNodePath(context, &length);
  // The table's top with an empty pattern stands for itself and becomes the only candidate.
  if (CImdbEngine::IsTableTop(context) && path.Head()->pathLength <= 0) return e.AddCandidateRow(v, context);
  for (uint8_t* n = context;;) {
    // Each match is the starting point of the next search, and `level` carries the walk's state
    // between the calls. The error is tested before the null, so that a failed search is not taken
    // for the end of the matches.
    n = e.FindNextPathMatch(context, n, path.items.data(), &level, length, path.count);
    if (e.error) return false;
    if (!n) return true;
    if (!e.AddCandidateRow(v, n)) return false;
  }
}

namespace {

// Mends the neighbours, or the set's ends, around the tuple. The tuple's own links stay as they
// are and its memory is not released here.
void Unlink(CImdbCursor* set, ImdbTuple* tuple) {
  if (tuple->prev) {
    tuple->prev->next = tuple->next;
  } else {
    set->first = tuple->next;
  }
  if (tuple->next) {
    tuple->next->prev = tuple->prev;
  } else {
    set->last = tuple->prev;
  }
  --set->count;
}

}  // namespace

int ImdbOpForEmpty() {
  CImdbEngine& e = *ImdbCurrentEngine();
  ImdbToken* head = PopHead(e);
  if (!head) return 0;
  Bind(e, head);
  return 1;
}

int ImdbOpForWhere() {
  CImdbEngine& e = *ImdbCurrentEngine();
  ImdbToken* head = PopHead(e);
  if (!head) return 0;
  // Every candidate runs the same list, so its start is kept before a run moves the instruction
  // pointer.
  ImdbWord* const list = e.ip;
  ImdbCandidates& slot = e.candidates[static_cast<uint32_t>(head->levelLink)];
  if (slot.count == 0) {
    SkipList(e);
    return 1;
  }
  // A reference into the row array: assigning it makes the candidate the variable's current row
  // for the predicate.
  uint8_t*& current = e.rowArray[head->levelLink];
  uint32_t kept = 0;
  for (uint32_t i = 0; i < slot.count; ++i) {
    current = slot.rows[i];
    const int holds = RunPredicate(e, list);
    if (holds < 0) return 0;
    // Narrows in place. `kept` never passes `i`, so no unread row is overwritten: of A, B, C with
    // B refused, C moves to entry 1 and the count becomes 2.
    if (holds) slot.rows[kept++] = slot.rows[i];
  }
  slot.count = kept;
  return 1;
}

int ImdbOpForScan() {
  CImdbEngine& e = *ImdbCurrentEngine();
  ImdbToken* head = PopHead(e);
  ImdbPathOperands path;
  if (!head || !PopToBottom(e, head, &path)) return 0;
  Bind(e, head);
  const auto v = static_cast<uint32_t>(head->levelLink);
  // One pass over the chain adds a row at most once, even when several alternatives fit it.
  for (uint8_t* row = e.instance->FirstRow(head->table); row; row = e.instance->NextRow(head->table, row)) {
    if (CImdbEngine::GetNodeLevel(row) == 0) continue;  // token rows are no nodes
    if (Selected(PathOf(row), row, path) && !e.AddCandidateRow(v, row)) return 0;
  }
  return 1;
}

int ImdbOpForIndex() {
  CImdbEngine& e = *ImdbCurrentEngine();
  ImdbToken* head = PopHead(e);
  if (!head) return 0;
  Bind(e, head);
  const auto v = static_cast<uint32_t>(head->levelLink);
  CImdbTable* table = head->table;
  std::vector<uint8_t*> rows;
  ImdbKeyValue key;
  // Four cases follow: no pattern and no token is the table's top, a token alone is a top element,
  // several or wildcard patterns are looked up by token and then filtered, and one plain pattern
  // is an exact PATH.
  if (head->pathLength <= 0 && head->tokenId == 0) {
    if (e.FirstNode(table)) rows.push_back(CImdbEngine::TableTop());
  } else if (head->pathLength <= 0) {
    // The PATH of a top element is just its token id, so token 7 is looked up as the text "7".
    const std::string id = std::to_string(head->tokenId);
    key.storageClass = ImdbStorageClass::kCharacter;
    key.text = id.c_str();
    key.length = static_cast<uint32_t>(id.size());
    rows = Lookup(e, table, kPathColumn, key);
  } else {
    ImdbPathOperands path;
    if (!PopToBottom(e, head, &path)) return 0;
    const bool wildcard = ((head->flags | head->secondFlags) & kFlagWildcard) != 0;
    if (path.count > 1 || wildcard) {
      key.storageClass = ImdbStorageClass::kInteger;
      key.integer = head->tokenId;
      std::vector<uint8_t*> found;
      // Without a positive token id there is nothing to look up, so every row above LEVEL 0 goes
      // to the filter.
      if (head->tokenId > 0) {
        found = Lookup(e, table, kTokenColumn, key);
      } else {
        for (uint8_t* row = e.instance->FirstRow(table); row; row = e.instance->NextRow(table, row))
          if (CImdbEngine::GetNodeLevel(row) > 0) found.push_back(row);
      }
      for (uint8_t* row : found)
        if (Selected(PathOf(row), row, path)) rows.push_back(row);
    } else {
      const std::string text(PatternOf(head));
      key.storageClass = ImdbStorageClass::kCharacter;
      key.text = text.c_str();
      key.length = static_cast<uint32_t>(text.size());
      rows = Lookup(e, table, kPathColumn, key);
    }
  }
  for (uint8_t* row : rows)
    if (!e.AddCandidateRow(v, row)) return 0;
  return 1;
}

int ImdbOpForGroupWhere() {
  CImdbEngine& e = *ImdbCurrentEngine();
  ImdbToken* head = PopHead(e);
  ImdbPathOperands path;
  if (!head || !ImdbPopAlternatives(e, head, &path)) return 0;
  ImdbWord* const list = e.ip;
  ImdbCandidates& slot = e.candidates[static_cast<uint32_t>(head->levelLink)];
  if (slot.count == 0) {
    SkipList(e);
    return 1;
  }
  uint8_t*& current = e.rowArray[head->levelLink];
  auto marked = [](const uint8_t* row) { return (reinterpret_cast<const ImdbRowHead*>(row)->flags & kRowMarked) != 0; };
  uint32_t kept = 0;
  for (uint32_t i = 0; i < slot.count;) {
    e.FindGroupNode(slot.rows[i], path.items.data(), path.count);
    // Both are engine fields, so they are copied before the predicate runs; the marks must be
    // cleared over this same range afterwards.
    uint8_t* const group = e.groupNode;
    uint8_t* const end = e.groupEnd;
    // The predicate is evaluated on the group node, not on the candidate.
    current = group;
    const int holds = RunPredicate(e, list);
    if (holds < 0) {
      // The marks go on failure as well, so that none stay behind on the rows.
      e.instance->ClearMarks(head->table, group, end);
      return 0;
    }
    // The candidate itself and the marked ones after it share the answer.
    uint32_t j = i + 1;
    while (j < slot.count && marked(slot.rows[j])) ++j;
    // If entries 1 and 2 are marked after candidate 0, j is 3 and one run of the list keeps or
    // drops all three. The marks are cleared before moving on, or they would blur where the next
    // group ends.
    for (uint32_t k = i; k < j; ++k)
      if (holds) slot.rows[kept++] = slot.rows[k];
    e.instance->ClearMarks(head->table, group, end);
    i = j;
  }
  slot.count = kept;
  return 1;
}

int ImdbOpTupleStart() {
  CImdbEngine& e = *ImdbCurrentEngine();
  ImdbToken* head = PopHead(e);
  if (!head) return 0;
  // The new set is made before the old result is freed, so a failure here leaves the current one
  // in place.
  CImdbCursor* set = e.NewSet();
  if (!set) return 0;
  e.FreeResult(e.current);
  e.current = set;
  set->tableCount = e.tableCount;
  const auto v = static_cast<uint32_t>(head->levelLink);
  set->tables[v] = head->table;
  const ImdbCandidates& slot = e.candidates[v];
  for (uint32_t i = 0; i < slot.count; ++i) {
    ImdbTuple* tuple = e.AllocTuple(set, slot.count);
    if (!tuple) {
      e.error = kErrorOutOfMemory;
      return 0;
    }
    // The variables not bound yet read as null rows until an expansion fills them.
    std::memset(tuple->Rows(), 0, e.tupleRowBytes);
    tuple->Rows()[v] = slot.rows[i];
    // Appending at the end keeps the tuples in candidate order. No candidates give an empty set,
    // which a later expansion accepts.
    ImdbListInsert(reinterpret_cast<ImdbList*>(set), tuple, set->last);
  }
  return 1;
}

// Joins one more variable to the tuples: the nested list runs once per tuple, and the candidates
// it leaves decide how many tuples come of it. Three tuples with 2, 0 and 1 candidates end as 2 +
// 0 + 1 = 3.
int ImdbOpTupleExpand() {
  CImdbEngine& e = *ImdbCurrentEngine();
  ImdbToken* head = PopHead(e);
  if (!head) return 0;
  CImdbCursor* set = e.current;
  if (!set) {
    e.error = kErrorNullCursor;
    return 0;
  }
  const auto c = static_cast<uint32_t>(head->levelLink);
  set->tables[c] = head->table;
  ImdbCandidates& slot = e.candidates[c];
  // The list may narrow or rebind the candidates, yet each tuple must start from the same ones,
  // hence the copy.
  const std::vector<uint8_t*> saved(slot.rows, slot.rows + slot.count);
  ImdbWord* const list = e.ip;
  if (!set->first) {
    SkipList(e);
    return 1;
  }
  // Every variable of the tuple is current while the list runs: the outer
  // ones are what the nested variable's nodes are found from.
  const uint32_t variables = e.tupleRowBytes / kRowPointerBytes;
  // Goes from last to first and takes `previous` early: the tuple may be unlinked, and the copies
  // linked after it are not visited again.
  for (auto* t = static_cast<ImdbTuple*>(set->last); t;) {
    ImdbTuple* const previous = t->prev;
    for (uint32_t k = variables; k-- > 0;) e.rowArray[k] = t->Rows()[k];
    if (!e.RunStepsFrom(list)) return 0;
    if (slot.count == 0) {
      Unlink(set, t);
    } else {
      // The tuple itself takes the first candidate, and copies take the others, each linked after
      // the one before to keep candidate order.
      t->Rows()[c] = slot.rows[0];
      ImdbTuple* after = t;
      for (uint32_t i = 1; i < slot.count; ++i) {
        ImdbTuple* copy = e.AllocTuple(set, slot.count);
        if (!copy) {
          e.error = kErrorOutOfMemory;
          return 0;
        }
        std::memcpy(copy->Rows(), t->Rows(), e.tupleRowBytes);
        copy->Rows()[c] = slot.rows[i];
        ImdbListInsert(reinterpret_cast<ImdbList*>(set), copy, after);
        after = copy;
      }
    }
    // A list that only filters and keeps every row leaves them unchanged, so an equal count needs
    // no rebuild. A LET is rebuilt regardless of the count.
    if (slot.count != saved.size() || (head->flags & kFlagLet)) {
      slot.count = 0;
      for (uint8_t* row : saved)
        if (!e.AddCandidateRow(c, row)) return 0;
      slot.table = head->table;
    }
    t = previous;
  }
  return 1;
}

int ImdbOpForChildPath() {
  CImdbEngine& e = *ImdbCurrentEngine();
  ImdbToken* head = PopHead(e);
  ImdbPathOperands path;
  if (!head || !ImdbPopAlternatives(e, head, &path)) return 0;
  ImdbCandidates& slot = Bind(e, head);
  // The head's `column` is the number of the variable that the path starts from. A null row there
  // gives no candidates and is not an error.
  uint8_t* context = e.rowArray[head->column];
  if (!context) return 1;
  // The first restriction that follows finds the nodes below the context by
  // their value; a context that is no element is bound here.
  if ((head->secondFlags & kFlag2BindByValue) && path.count == 1 && !CImdbEngine::IsTableTop(context) &&
      !CImdbEngine::IsNodeAttribute(context)) {
    // The variable stays without candidates for now; only the context and the path are noted.
    slot.deferredContext = context;
    slot.deferredPath = head;
    return 1;
  }
  return ImdbAppendNodesBelow(e, static_cast<uint32_t>(head->levelLink), context, path) ? 1 : 0;
}

int ImdbOpForSequencePath() {
  CImdbEngine& e = *ImdbCurrentEngine();
  ImdbToken* head = PopHead(e);
  ImdbPathOperands path;
  if (!head || !ImdbPopAlternatives(e, head, &path)) return 0;
  Bind(e, head);
  CImdbTable* let = head->letTable;
  // A LET of a number (an aggregate) holds no nodes to follow.
  if (!let || let->typeToken[0] != kNodeValue) return 1;
  const uint32_t slot = let->slotOffset[0];
  // Starts at the LET variable's current row and follows its table to the end or to the first zero
  // reference; each row holds a node's address as a 64-bit integer.
  for (uint8_t* row = e.rowArray[head->column]; row; row = e.instance->NextRow(let, row)) {
    auto* node = reinterpret_cast<uint8_t*>(static_cast<uintptr_t>(CImdbEngine::GetRowInt64(row, slot)));
    if (!node) break;
    // The nodes of all contexts collect in the one variable, in the order of the sequence.
    if (!ImdbAppendNodesBelow(e, static_cast<uint32_t>(head->levelLink), node, path)) return 0;
  }
  return 1;
}

}  // namespace vexo::imdb::compiled
