// The node model of XML tables as the XQuery steps see it: typed accessors,
// the walks that compare PATH texts with path patterns, the predicate of a
// path step, the group search, distinct sets and token-name arrays.

#include "imdb/compiled/xml_nodes.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <string_view>

#include "imdb/compiled/engine.h"
#include "imdb/compiled/operand.h"
#include "imdb/storage/date_time.h"
#include "imdb/storage/instance.h"
#include "imdb/storage/text_helpers.h"

namespace vexo::imdb::compiled {

namespace {

// Marks a text that failed to parse in the date, time and date-time getters. A node without a
// value gives 0 ticks instead, so the two cases stay apart.
constexpr int64_t kInvalidTicks = std::numeric_limits<int64_t>::min();

// The view borrows the row's own bytes, so it must not outlive the row.
std::string_view PathOf(const uint8_t* node) {
  uint32_t length = 0;
  const char* text = CImdbEngine::GetNodePath(node, &length);
  return {text, length};
}

// A null pointer or a length of 0 or less becomes an empty view, which keeps a negative length
// from turning into a huge size_t.
std::string_view RelativeText(const ImdbToken* operand) {
  if (!operand->pathText || operand->pathLength <= 0) return {};
  return {operand->pathText, static_cast<size_t>(operand->pathLength)};
}

std::string_view StepText(const ImdbToken* operand) {
  if (!operand->text || operand->length <= 0) return {};
  return {operand->text, static_cast<size_t>(operand->length)};
}

// Whether a row belongs to the subtree of a node of LEVEL `level`: deeper
// elements, and attributes of that LEVEL or deeper.
bool InSubtree(const uint8_t* row, int32_t level) {
  const int32_t l = CImdbEngine::GetNodeLevel(row);
  return CImdbEngine::IsNodeAttribute(row) ? l >= level : l > level;
}

// The step whose predicate list the path carries: the head itself, or for
// ORed paths the second operand that the head leads to.
const ImdbToken* PredicateOperand(const ImdbToken* head) {
  // On an ORed head, pathList leads to the second operand and is not a predicate list, so the flag
  // has to be tested before the pointer is used. Null means that the path has no predicate.
  const ImdbToken* operand = (head->flags & kFlagAlternatives) ? head->pathList : head;
  return operand && operand->pathList ? operand : nullptr;
}

bool Wildcard(const ImdbToken* head) { return (head->flags & kFlagWildcard) != 0; }

// Exact comparison from the last byte backwards, where paths that share a
// prefix first differ.
bool SameBackward(std::string_view a, std::string_view b) {
  // A negative result counts as "no byte differs". The sizes are compared first because the byte
  // comparison takes a single length for both texts.
  return a.size() == b.size() && ImdbMemCmpBackward(a.data(), b.data(), a.size()) < 0;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

// Walks both texts in step and, at a star, tries the remaining pattern at each later place that
// could start it. With path ".1.2.3" and pattern ".1*.3", the rest ".3" is tried first on ".2.3",
// which fails at '2', then on ".3", which matches.
bool ImdbMatchPathPattern(std::string_view path, std::string_view pattern) {
  size_t i = 0;
  size_t j = 0;
  while (j < pattern.size()) {
    if (pattern[j] == '*') {
      while (j < pattern.size() && pattern[j] == '*') ++j;
      // A star at the end takes whatever is left of the path, even nothing: ".1*" accepts ".1" as
      // well as ".1.2".
      if (j == pattern.size()) return true;
      const std::string_view rest = pattern.substr(j);
      // A lone dot after the star is a form of its own, not a literal: what is left of the path
      // may hold no dot. So ".1*." accepts ".1@2" but rejects ".1.2".
      if (rest == ".") return path.substr(i).find('.') == std::string_view::npos;
      // What follows the run must start where a component starts in the
      // path: ".*3" is a node named 3 at any depth, never one named 13.
      for (size_t k = i; k < path.size(); ++k) {
        if (path[k] != rest[0]) continue;
        // In ".13" the '3' follows '1' and is skipped; in ".2.3" it follows a dot and is tried.
        // The look at k - 1 also works inside a recursive call, since the rest begins with a
        // literal that is consumed before the next star is reached.
        if (IsDigit(rest[0]) && k > 0 && path[k - 1] != '.' && path[k - 1] != '@') continue;
        if (ImdbMatchPathPattern(path.substr(k), rest)) return true;
      }
      return false;
    }
    if (i >= path.size() || path[i] != pattern[j]) return false;
    ++i;
    ++j;
  }
  // The pattern must use up the whole path, so ".1" without a star does not select ".1.2".
  return i == path.size();
}

// --- accessors -----------------------------------------------------------------

uint8_t* CImdbEngine::TableTop() {
  // One zeroed row shared by all engines. As a static it keeps one address for the life of the
  // program, and the alignment suits the 64-bit slots that the accessors read from rows.
  alignas(8) static uint8_t top[1024] = {};
  return top;
}

// Rows of level 0 at the front of a table hold the token names, see GetTokenArray, and are passed
// over here. A table with nothing but such rows gives null.
uint8_t* CImdbEngine::FirstNode(CImdbTable* table) {
  uint8_t* n = instance->FirstRow(table);
  while (n && GetNodeLevel(n) == 0) n = instance->NextRow(table, n);
  return n;
}

int32_t CImdbEngine::GetNodeLevel(const uint8_t* node) {
  return static_cast<int32_t>(GetRowInt64(node, kNodeLevelSlot));
}

// On a row of level 0 this is the id that the row's name belongs to; on a node it is the id of the
// node's own name.
int32_t CImdbEngine::GetNodeToken(const uint8_t* node) {
  return static_cast<int32_t>(GetRowInt64(node, kNodeTokenSlot));
}

int32_t CImdbEngine::GetNodePosition(const uint8_t* node) {
  return static_cast<int32_t>(GetRowInt64(node, kNodePositionSlot));
}

int32_t CImdbEngine::GetNodeId(const uint8_t* node) { return static_cast<int32_t>(GetRowInt64(node, kNodeIdSlot)); }

int CImdbEngine::IsNodeAttribute(const uint8_t* node) { return GetRowBit(node, kNodeAttribColumn); }

const char* CImdbEngine::GetNodeValue(const uint8_t* node, uint32_t* length) {
  *length = 0;
  // Null stands for "no value", either by the null bit or by a slot that is not positive. The
  // comparisons below depend on telling this from an empty text.
  if (IsColumnNull(node, kNodeValueColumn) || GetRowInt64(node, kNodeValueSlot) <= 0) return nullptr;
  return GetRowString(node, kNodeValueSlot, length);
}

const char* CImdbEngine::GetNodePath(const uint8_t* node, uint32_t* length) {
  *length = 0;
  // A row without a path gives an empty text, not null, so the walks can build a view from it
  // without a test.
  if (GetRowInt64(node, kNodePathSlot) <= 0) return "";
  return GetRowString(node, kNodePathSlot, length);
}

int64_t CImdbEngine::GetNodeValueAsInt64(const uint8_t* node) {
  uint32_t length = 0;
  const char* text = GetNodeValue(node, &length);
  // The length is not passed on, so the conversion relies on the text's terminating zero. A node
  // without a value reads as 0, which callers cannot tell from the text "0"; ImdbReadNodeValue
  // tests for null before it converts.
  return text ? ImdbStrToInt64(text) : 0;
}

double CImdbEngine::GetNodeValueAsNumber(const uint8_t* node) {
  uint32_t length = 0;
  const char* text = GetNodeValue(node, &length);
  return text ? std::strtod(text, nullptr) : 0.0;
}

int CImdbEngine::GetNodeValueAsBool(const uint8_t* node) {
  uint32_t length = 0;
  const char* text = GetNodeValue(node, &length);
  if (!text) return 0;
  // The first character alone decides for these letters and for '0', so "0.5" is false. Other
  // texts are true unless empty: "5" gives 1 and "" gives 0.
  switch (text[0]) {
    case '0':
    case 'F':
    case 'f':
      return 0;
    case 'T':
    case 't':
      return 1;
    default:
      return length != 0 ? 1 : 0;
  }
}

// Reports a failed parse twice: through the engine's error and through kInvalidTicks. A node
// without a value leaves code at 0 and returns 0 ticks with no error, and a successful call leaves
// an earlier error in place.
int64_t CImdbEngine::GetNodeValueAsDate(const uint8_t* node) {
  uint32_t length = 0;
  const char* text = GetNodeValue(node, &length);
  uint32_t code = 0;
  CImdbDateTime dates;
  const int64_t ticks = text ? dates.ParseDate(text, length, instance->dateOrder, &code) : 0;
  if (code == 0) return ticks;
  error = code;
  return kInvalidTicks;
}

int64_t CImdbEngine::GetNodeValueAsTime(const uint8_t* node) {
  uint32_t length = 0;
  const char* text = GetNodeValue(node, &length);
  uint32_t code = 0;
  CImdbDateTime dates;
  // Unlike the two getters that read a date, this one does not depend on the instance's dateOrder.
  const int64_t ticks = text ? dates.ParseTime(text, length, &code) : 0;
  if (code == 0) return ticks;
  error = code;
  return kInvalidTicks;
}

int64_t CImdbEngine::GetNodeValueAsDateTime(const uint8_t* node) {
  uint32_t length = 0;
  const char* text = GetNodeValue(node, &length);
  uint32_t code = 0;
  CImdbDateTime dates;
  const int64_t ticks = text ? dates.ParseDateTime(text, length, instance->dateOrder, &code) : 0;
  if (code == 0) return ticks;
  error = code;
  return kInvalidTicks;
}

// --- forward matching ------------------------------------------------------------

namespace {

// Whether the relative path `s` of a node is selected by the head's rule.
// `byToken` adds the attribute tests of the single walk.
bool Selected(std::string_view s, const uint8_t* node, ImdbToken* const* alternatives, uint32_t count, bool byToken) {
  const ImdbToken* head = alternatives[0];
  const bool attribute = CImdbEngine::IsNodeAttribute(node) != 0;
  if (head->flags & kFlagAlternatives) {
    for (uint32_t a = 0; a < count; ++a) {
      const ImdbToken* alt = alternatives[a];
      // The head's wildcard flag governs the whole list of alternatives; the flags of the other
      // operands are not looked at.
      if (Wildcard(head)) {
        if (ImdbMatchPathPattern(s, RelativeText(alt)) && !(byToken && alt->tokenId == -1 && attribute)) return true;
      } else if (s == RelativeText(alt)) {
        return true;
      }
    }
    return false;
  }
  if (!Wildcard(head)) return s == RelativeText(head);
  if (!ImdbMatchPathPattern(s, RelativeText(head))) return false;
  // In the single walk a head with tokenId -2 accepts attributes alone and one with -1 accepts
  // nodes other than attributes. This applies just to wildcard paths, since an exact path has
  // already returned above.
  if (byToken && head->tokenId == -2) return attribute;
  if (byToken && head->tokenId == -1) return !attribute;
  return true;
}

}  // namespace

// Returns the next selected row after `start`, or null at the end of the context's subtree or on
// an error. To go on, a caller passes the row it got as the new `start`, while the context, its
// level and its path length stay as they were.
uint8_t* CImdbEngine::FindNextPathMatch(uint8_t* context, uint8_t* start, ImdbToken* const* alternatives,
                                        int32_t* levelWord, uint32_t contextPathLength, uint32_t count) {
  const ImdbToken* head = alternatives[0];
  const ImdbToken* predicate = PredicateOperand(head);
  // An empty relative path selects the start node itself. The level word doubles as a "done" flag:
  // it is zeroed before the predicate runs, so the next call with the same word returns null
  // instead of giving the node again.
  if (head->pathLength <= 0) {
    if (*levelWord == 0 || IsTableTop(start)) return nullptr;
    *levelWord = 0;
    if (!predicate || EvalPredicate(start, start, predicate)) return start;
    return nullptr;
  }
  const bool top = IsTableTop(start);
  // Below the top the walk begins with the table's first real node; otherwise it begins behind
  // `start`, so the row found last is not returned twice.
  uint8_t* first = top ? FirstNode(head->table) : instance->NextRow(head->table, start);
  for (uint8_t* n = first; n; n = instance->NextRow(head->table, n)) {
    const std::string_view path = PathOf(n);
    // A descendant's path extends that of its context, so a path that is not longer marks the end
    // of the subtree. The test also keeps substr below within the text.
    if (path.size() <= contextPathLength) return nullptr;
    if (!InSubtree(n, *levelWord)) return nullptr;
    // Below the table's top a path is matched as below a context of empty
    // PATH: with its leading separator.
    const std::string relative = top ? "." + std::string(path) : std::string();
    // With a context path "1.2" of length 3, the node "1.2.5" is tested as ".5". At the top the
    // node "1.2" is tested as ".1.2". The view points into `relative`, which therefore has to live
    // for the whole turn of the loop.
    if (!Selected(top ? std::string_view(relative) : path.substr(contextPathLength), n, alternatives, count, true))
      continue;
    // The predicate runs a list of steps, so it comes after the cheaper path test. A plain
    // rejection goes on to the next row, while an error ends the walk with null.
    if (!predicate || EvalPredicate(context, n, predicate)) return n;
    if (error) return nullptr;
  }
  return nullptr;
}

// The collecting form of FindNextPathMatch: it runs through the whole subtree in one call and
// appends the row addresses to level buffer k. The context level is passed by value, as there is
// no later call to prepare for.
void CImdbEngine::ForEachPathMatch(uint32_t k, uint8_t* context, uint8_t* start, ImdbToken* const* alternatives,
                                   int32_t contextLevel, uint32_t contextPathLength, uint32_t count) {
  const ImdbToken* head = alternatives[0];
  const ImdbToken* predicate = PredicateOperand(head);
  if (head->pathLength <= 0) {
    // The top is no real row, so an empty path there appends nothing.
    if (IsTableTop(start)) return;
    if (!predicate || EvalPredicate(context, start, predicate)) AddToLevelBuffer(k, reinterpret_cast<ImdbWord>(start));
    return;
  }
  const bool ored = (head->flags & kFlagAlternatives) != 0;
  const bool top = IsTableTop(start);
  uint8_t* first = top ? FirstNode(head->table) : instance->NextRow(head->table, start);
  for (uint8_t* n = first; n; n = instance->NextRow(head->table, n)) {
    const std::string_view path = PathOf(n);
    if (path.size() <= contextPathLength) return;
    if (!InSubtree(n, contextLevel)) return;
    const std::string relative = top ? "." + std::string(path) : std::string();
    const std::string_view s = top ? std::string_view(relative) : path.substr(contextPathLength);
    // Each ORed alternative that selects the node appends it once more.
    const uint32_t tests = ored ? count : 1;
    // With the wildcard alternatives ".5" and ".*", a node whose relative path is ".5" is appended
    // twice, and its predicate runs twice. Selected cannot serve the ORed case because it stops at
    // the first hit.
    for (uint32_t a = 0; a < tests; ++a) {
      ImdbToken* const* one = ored ? alternatives + a : alternatives;
      bool hit;
      if (ored) {
        hit = Wildcard(head) ? ImdbMatchPathPattern(s, RelativeText(*one)) : s == RelativeText(*one);
      } else {
        // Passing false leaves out the tokenId tests, so a wildcard here takes attributes and
        // elements alike.
        hit = Selected(s, n, alternatives, 1, false);
      }
      if (!hit) continue;
      if (!predicate || EvalPredicate(context, n, predicate)) AddToLevelBuffer(k, reinterpret_cast<ImdbWord>(n));
      // Leaves both loops at once; rows appended before the error stay in the buffer.
      if (error) return;
    }
  }
}

// --- backward matching -----------------------------------------------------------

uint8_t* CImdbEngine::FindPrevPathMatch(CImdbTable* table, uint8_t* start, const ImdbToken* operand) {
  // The backward search compares the whole PATH of a row, not a part relative to a context. It
  // takes its pattern from the operand's text and its wildcard bit from secondFlags, whereas the
  // forward walks use pathText and flags.
  const std::string_view step = StepText(operand);
  const bool wildcard = (operand->secondFlags & kFlagWildcard) != 0;
  // The start row is itself a candidate, so a node that matches is returned without a move.
  for (uint8_t* n = start; n; n = instance->PrevRow(table, n)) {
    const std::string_view path = PathOf(n);
    if (wildcard ? ImdbMatchPathPattern(path, step) : path == step) return n;
  }
  return nullptr;
}

namespace {

// One hit is enough here, unlike in ForEachPathMatch, because the callers want to know just
// whether the row qualifies.
bool MatchesAny(std::string_view path, ImdbToken* const* alternatives, uint32_t count) {
  const ImdbToken* head = alternatives[0];
  const uint32_t tests = (head->flags & kFlagAlternatives) ? count : 1;
  for (uint32_t a = 0; a < tests; ++a) {
    const std::string_view pattern = RelativeText(alternatives[a]);
    if (Wildcard(head) ? ImdbMatchPathPattern(path, pattern) : SameBackward(path, pattern)) return true;
  }
  return false;
}

}  // namespace

// Goes back row by row from `start`, itself included, until one alternative matches. The head
// supplies the table for the whole search.
uint8_t* CImdbEngine::FindPrevPathMatchAny(uint8_t* start, ImdbToken* const* alternatives, uint32_t count) {
  CImdbTable* table = alternatives[0]->table;
  for (uint8_t* n = start; n; n = instance->PrevRow(table, n))
    if (MatchesAny(PathOf(n), alternatives, count)) return n;
  return nullptr;
}

// Sets groupNode and groupEnd and marks the rows between them. With rows of levels 1, 2, 2, 3, 1,
// a start at the third row and a match at the first, rows one to four are marked and groupEnd is
// the fifth.
void CImdbEngine::FindGroupNode(uint8_t* start, ImdbToken* const* alternatives, uint32_t count) {
  CImdbTable* table = alternatives[0]->table;
  // The mark is a bit in the row's own head and so outlives this call. It is ORed in to keep the
  // other flags.
  auto mark = [](uint8_t* row) { reinterpret_cast<ImdbRowHead*>(row)->flags |= kRowMarked; };
  groupNode = nullptr;
  for (uint8_t* n = start; n; n = instance->PrevRow(table, n)) {
    if (MatchesAny(PathOf(n), alternatives, count)) {
      groupNode = n;
      break;
    }
  }
  // Without a matching ancestor the node is a group of its own. The marks
  // run from the group node on, where the caller clears them again.
  if (!groupNode) groupNode = start;
  for (uint8_t* n = groupNode; n && n != start; n = instance->NextRow(table, n)) mark(n);
  mark(start);
  const int32_t g = GetNodeLevel(groupNode);
  uint8_t* n = instance->NextRow(table, start);
  // Attributes directly behind the start row are marked whatever their level. When the start row
  // is its own group node, they may share its level and would fail the deeper-than-g test below.
  for (; n && IsNodeAttribute(n); n = instance->NextRow(table, n)) mark(n);
  if (!n) {
    // Null means that the group reaches to the end of the table.
    groupEnd = nullptr;
    return;
  }
  for (; n && GetNodeLevel(n) > g; n = instance->NextRow(table, n)) mark(n);
  // The end is exclusive: this is the first row that is no longer deeper than the group node, and
  // it carries no mark from this call.
  groupEnd = n;
}

// Runs the predicate's step list as a nested program on the same engine. The registers that the
// outer steps depend on are saved first, because the nested steps use the same fields and may
// reach this method again through a path walk.
int CImdbEngine::EvalPredicate(uint8_t* context, uint8_t* node, const ImdbToken* operand) {
  const int32_t v = operand->levelLink;
  const uint32_t savedSlot = slotNext;
  ImdbWord* const savedIp = ip;
  uint8_t* const savedRow = rowArray[v];
  const uint32_t savedBase = levelBase;
  uint8_t* const savedContext = predicateContext;
  uint8_t* const savedNode = predicateNode;
  levelBase = 2;
  // The nested steps get their context and candidate node through these two fields, so both must
  // be set before the run.
  predicateContext = context;
  predicateNode = node;
  // A run that does not complete answers 0, just like a rejection. The walks therefore look at
  // `error` afterwards to tell the two apart.
  if (!RunStepsFrom(reinterpret_cast<ImdbWord*>(operand->pathList))) return 0;
  rowArray[v] = savedRow;
  slotNext = savedSlot;
  ip = savedIp;
  // A nested predicate gives its caller back the level buffers it had.
  levelBase = savedBase;
  predicateContext = savedContext;
  predicateNode = savedNode;
  // The steps leave their verdict as a token, which is taken off here so that the outer steps do
  // not find it. A missing token or an integer of 0 rejects the node.
  const ImdbToken* result = Pop();
  return result && result->integer != 0 ? 1 : 0;
}

// --- distinct sets ---------------------------------------------------------------

bool CImdbEngine::AddDistinctInt(int32_t key, ImdbDistinctSet* set) { return !set->integers.insert(key).second; }

// Returns true when the text was already in the set and false when this call added it, the same
// sense as for integers and subtrees.
bool CImdbEngine::AddDistinctString(const char* text, ImdbDistinctSet* set) {
  // The set's own hash of the whole text; the 32-bit text hash of the
  // database keeps too few bits to spread large sets.
  auto& entries = set->byHash[std::hash<std::string_view>{}(text)];
  for (const auto& [kept, table] : entries)
    if (ImdbStrCmp(static_cast<const char*>(kept), text) == 0) return true;
  // The set keeps the pointer and no copy, so the text must stay in place and unchanged for as
  // long as the set is used.
  entries.emplace_back(text, nullptr);
  return false;
}

// Folds one row into a running hash, so a subtree's hash depends on the order of its rows. Level
// and attribute bit are left out, and a null value adds as little as an empty one; SameNode tells
// such rows apart later.
uint32_t CImdbEngine::HashNode(uint32_t h, const uint8_t* node) {
  const auto* token = reinterpret_cast<const signed char*>(node + kNodeTokenSlot);
  // Bytes are added as signed numbers and the sum wraps at 32 bits. From h = 1 a byte of 97 gives
  // 31 + 97 = 128, while a byte of 0xFF counts as -1 and gives 30.
  for (int i = 0; i < 8; ++i) h = h * 31u + static_cast<uint32_t>(static_cast<int32_t>(token[i]));
  uint32_t length = 0;
  if (const char* value = GetNodeValue(node, &length))
    for (const char* c = value; *c; ++c)
      h = h * 31u + static_cast<uint32_t>(static_cast<int32_t>(static_cast<signed char>(*c)));
  return h;
}

namespace {

// Equality covers token, level, attribute bit and value; node id, position and PATH play no part,
// so copies at different places in a table count as equal.
bool SameNode(const uint8_t* a, const uint8_t* b, int32_t levelA, int32_t levelB) {
  if (CImdbEngine::GetNodeToken(a) != CImdbEngine::GetNodeToken(b)) return false;
  // Levels are compared relative to each subtree's root: a child of level 3 under a root of level
  // 2 equals one of level 6 under a root of level 5.
  if (CImdbEngine::GetNodeLevel(a) - levelA != CImdbEngine::GetNodeLevel(b) - levelB) return false;
  if (CImdbEngine::IsNodeAttribute(a) != CImdbEngine::IsNodeAttribute(b)) return false;
  uint32_t la = 0;
  uint32_t lb = 0;
  const char* va = CImdbEngine::GetNodeValue(a, &la);
  const char* vb = CImdbEngine::GetNodeValue(b, &lb);
  // Two missing values are equal, but a missing value differs from an empty text.
  if (!va || !vb) return !va && !vb;
  return la == lb && std::memcmp(va, vb, la) == 0;
}

}  // namespace

// Hashes the whole subtree first, then compares it row by row with the kept subtrees of the same
// hash. True means that an equal one was there already and nothing was added.
bool CImdbEngine::AddDistinctSubtree(CImdbTable* table, uint8_t* node, ImdbDistinctSet* set) {
  const int32_t level = GetNodeLevel(node);
  uint32_t h = HashNode(0, node);
  for (uint8_t* n = instance->NextRow(table, node); n && InSubtree(n, level); n = instance->NextRow(table, n))
    h = HashNode(h, n);
  auto& entries = set->byHash[h];
  // Equal hashes are only a hint: the contents decide.
  for (const auto& [keptRow, keptTable] : entries) {
    auto* kept = static_cast<uint8_t*>(const_cast<void*>(keptRow));
    // Token ids are numbered per table, so equal ids from different tables need not mean the same
    // name. Subtrees are thus compared within one table alone.
    if (keptTable != table) continue;
    const int32_t keptLevel = GetNodeLevel(kept);
    uint8_t* a = kept;
    uint8_t* b = node;
    bool same = true;
    while (same) {
      if (!SameNode(a, b, keptLevel, level)) {
        same = false;
        break;
      }
      a = instance->NextRow(keptTable, a);
      b = instance->NextRow(table, b);
      const bool aIn = a && InSubtree(a, keptLevel);
      const bool bIn = b && InSubtree(b, level);
      // Once either subtree ends, they are equal only if both end at this row. A subtree that is
      // merely the beginning of a longer one counts as different.
      if (!aIn || !bIn) {
        same = aIn == bIn;
        break;
      }
    }
    if (same) return true;
  }
  // What is kept is the row's address with its table, so the rows must stay where they are while
  // the set is in use.
  entries.emplace_back(node, table);
  return false;
}

// Empties the containers and nothing else: the kept texts and rows belong to their owners, and the
// set can be filled again.
void CImdbEngine::FreeDistinctSet(ImdbDistinctSet* set) {
  set->integers.clear();
  set->byHash.clear();
}

// --- token names -----------------------------------------------------------------

const char** CImdbEngine::GetTokenArray(CImdbTable* table) {
  // Gives an array in which the name of token t stands at index t - 1, built once per table and
  // then reused until the table's changeCount moves. The engine keeps the array and frees a stale
  // one here, so callers must not hold it across changes to the table.
  uint32_t e = 0;
  // Slots are filled from the front, so the first one without a table ends the search and is the
  // one to use.
  for (; e < kTokenArrays && tokenTables[e]; ++e) {
    if (tokenTables[e] != table) continue;
    // The names point into the token rows: a table whose rows changed since
    // (a temporary table emptied and filled again) gets a new array.
    if (tokenChanges[e] == table->changeCount) return static_cast<const char**>(tokenArrays[e]);
    instance->FreeLocal(tokenArrays[e]);
    // Cleared at once, so that the freed array is not left in the slot if a step below fails. The
    // old change count stays too, which makes a later call build the array anew.
    tokenArrays[e] = nullptr;
    break;
  }
  // Reached when all slots belong to other tables; no slot is given up for a new table.
  if (e == kTokenArrays) {
    error = kErrorOutOfMemory;
    return nullptr;
  }
  uint8_t* first = instance->FirstRow(table);
  if (!first) {
    error = kErrorEmptyTokenTable;
    return nullptr;
  }
  // The size comes from the first row alone, which relies on the token row with the highest id
  // standing first. With 3 there, the array has three entries and token 2 goes to index 1.
  const int32_t highest = GetNodeLevel(first) == 0 ? GetNodeToken(first) : 0;
  // At least one entry is allocated, so a table without token names still gets a real array and
  // null keeps its meaning of failure.
  const size_t entries = highest > 0 ? static_cast<size_t>(highest) : 1;
  auto* names = static_cast<const char**>(instance->AllocLocal(static_cast<uint32_t>(entries * sizeof(char*))));
  if (!names) {
    error = kErrorOutOfMemory;
    return nullptr;
  }
  std::fill(names, names + entries, nullptr);
  for (uint8_t* row = first; row && GetNodeLevel(row) == 0; row = instance->NextRow(table, row)) {
    const int32_t token = GetNodeToken(row);
    // Ids outside 1 to `highest` have no place in the array and are passed over.
    if (token < 1 || token > highest) continue;
    uint32_t length = 0;
    const char* name = GetNodeValue(row, &length);
    // A token row without a value yields an empty name, while an id without a row keeps the null
    // from the fill above.
    names[token - 1] = name ? name : "";
  }
  // The slot is claimed once the array is complete. After a failure above, a fresh slot still has
  // no table and stays available.
  tokenArrays[e] = names;
  tokenTables[e] = table;
  tokenChanges[e] = table->changeCount;
  return names;
}

// --- node values by comparison type ------------------------------------------------

bool ImdbReadNodeValue(CImdbEngine& e, const uint8_t* node, int32_t type, uint32_t column, bool othersAsText,
                       ImdbNodeValue* out) {
  // Returns true itself, so that a case can store its number and report success in one statement.
  // The whole function returns false when the node has nothing to compare.
  auto integer = [out](int64_t value) {
    out->family = ImdbNodeValue::kInteger;
    out->integer = value;
    return true;
  };
  uint32_t length = 0;
  switch (type) {
    // These kinds describe the node and not its text, so they are answered before the value is
    // read and also work for nodes without one.
    case kNodeToken:
      return integer(CImdbEngine::GetNodeToken(node));
    case kNodePosition:
      return integer(CImdbEngine::GetNodePosition(node));
    case kNodeIdentity:
      return integer(CImdbEngine::GetNodeId(node));
    case kNodeIsNull:
      // The value column also counts as null when its bit is clear but GetNodeValue finds no text.
      return integer(CImdbEngine::IsColumnNull(node, column) ||
                     (column == kNodeValueColumn && !CImdbEngine::GetNodeValue(node, &length)));
    case kNodeIsNotNull:
      return integer(!(CImdbEngine::IsColumnNull(node, column) ||
                       (column == kNodeValueColumn && !CImdbEngine::GetNodeValue(node, &length))));
    default:
      break;
  }
  const char* text = CImdbEngine::GetNodeValue(node, &length);
  if (!text) return false;
  switch (type) {
    case kNodeInteger:
      return integer(ImdbStrToInt64(text));
    case kNodeBool:
      return integer(CImdbEngine::GetNodeValueAsBool(node));
    case kNodeNumber:
      out->family = ImdbNodeValue::kReal;
      out->real = std::strtod(text, nullptr);
      return true;
    case kNodeDate:
    case kNodeTime:
    case kNodeDateTime: {
      const int64_t ticks = type == kNodeDate   ? e.GetNodeValueAsDate(node)
                            : type == kNodeTime ? e.GetNodeValueAsTime(node)
                                                : e.GetNodeValueAsDateTime(node);
      // The getter has already put its code into the engine's error; false here merely keeps the
      // marker from being compared as a real number of ticks.
      if (ticks == kInvalidTicks) return false;
      return integer(ticks);
    }
    case kNodeText:
      break;
    default:
      // The caller decides whether a type not listed here is compared as text or has no value.
      if (!othersAsText) return false;
      break;
  }
  out->family = ImdbNodeValue::kText;
  // Borrowed from the row, not copied, so the result is good only while the row stays in place.
  out->text = text;
  out->length = length;
  return true;
}

namespace {

// The database's byte order (signed bytes) over counted texts.
int TextOrder(const char* a, uint32_t la, const char* b, uint32_t lb) {
  const uint32_t n = la < lb ? la : lb;
  for (uint32_t i = 0; i < n; ++i) {
    // As signed bytes, values from 0x80 up sort before ASCII: 0xE9 is -23 and comes before 'a'
    // with 97.
    const auto x = static_cast<signed char>(a[i]);
    const auto y = static_cast<signed char>(b[i]);
    if (x != y) return x < y ? -1 : 1;
  }
  // When the shorter text is the beginning of the longer one, the lengths decide, so "ab" comes
  // before "abc".
  return ImdbOrder(static_cast<int64_t>(la), static_cast<int64_t>(lb));
}

}  // namespace

int ImdbNodeValuesHold(const ImdbNodeValue& a, const ImdbNodeValue& b, int32_t op) {
  switch (a.family) {
    case ImdbNodeValue::kInteger:
      // An integer beside a real is widened to double, so 3 against 3.5 compares as 3.0 with 3.5
      // and no fraction is lost.
      if (b.family == ImdbNodeValue::kReal) return ImdbHolds(ImdbOrder(static_cast<double>(a.integer), b.real), op);
      return ImdbHolds(ImdbOrder(a.integer, b.integer), op);
    case ImdbNodeValue::kReal:
      return ImdbHolds(ImdbOrder(a.real, b.family == ImdbNodeValue::kInteger ? static_cast<double>(b.integer) : b.real),
                       op);
    case ImdbNodeValue::kText:
      if (!b.text) return 0;
      // Equality needs no order, so differing lengths settle it before a byte is read.
      if (op == kEqual) return a.length == b.length && std::memcmp(a.text, b.text, a.length) == 0;
      return ImdbHolds(TextOrder(a.text, a.length, b.text, b.length), op);
    default:
      return 0;
  }
}

// Brings a computed value into the form of a node value, without converting between text and
// numbers: such a pairing returns false, as does a null value.
bool ImdbValueAsNodeValue(const ImdbToken* value, ImdbNodeValue::Family family, ImdbNodeValue* out) {
  if (!value || value->kind == kValueNull) return false;
  const bool text = value->kind == kValueText || value->kind == kValueXmlText;
  switch (family) {
    case ImdbNodeValue::kText:
      if (!text || !value->text) return false;
      out->family = ImdbNodeValue::kText;
      out->text = value->text;
      out->length = static_cast<uint32_t>(value->length);
      return true;
    case ImdbNodeValue::kInteger:
    case ImdbNodeValue::kReal:
      if (text) return false;
      // A fraction beside an integer node compares as a double.
      if (value->kind == kValueDouble) {
        out->family = ImdbNodeValue::kReal;
        out->real = value->real;
      } else {
        out->family = ImdbNodeValue::kInteger;
        out->integer = value->integer;
      }
      return true;
    default:
      return false;
  }
}

// Runs `accept` over the token names of a table and returns flags indexed by token id, so a walk
// can test a node's token without comparing names. A table that does not begin with a token row
// gives an empty vector, so an index has to be checked against the size.
std::vector<char> ImdbTokenSet(CImdbEngine& e, CImdbTable* table, const std::function<bool(const char*)>& accept) {
  std::vector<char> set;
  uint8_t* first = e.instance->FirstRow(table);
  if (!first || CImdbEngine::GetNodeLevel(first) != 0) return set;
  // The first token row again supplies the highest id. With 3 there the set has four entries;
  // entry 0 stays 0, and the ids index it directly, without the shift by one used in
  // GetTokenArray.
  set.assign(static_cast<size_t>(CImdbEngine::GetNodeToken(first)) + 1, 0);
  for (uint8_t* row = first; row && CImdbEngine::GetNodeLevel(row) == 0; row = e.instance->NextRow(table, row)) {
    const int32_t id = CImdbEngine::GetNodeToken(row);
    uint32_t length = 0;
    const char* name = CImdbEngine::GetNodeValue(row, &length);
    if (id > 0 && static_cast<size_t>(id) < set.size() && name && accept(name)) set[static_cast<size_t>(id)] = 1;
  }
  return set;
}

}  // namespace vexo::imdb::compiled
