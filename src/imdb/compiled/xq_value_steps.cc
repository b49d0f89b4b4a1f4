// The value steps of XQuery expressions: XML text of matching nodes or of a
// LET sequence, the name of a node, last(), the value of an SQL subselect,
// and the context node of a path predicate.

#include <algorithm>
#include <deque>
#include <string>
#include <string_view>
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

// Goes into the engine's error field when SetSlotText cannot store a result text.
constexpr uint32_t kErrorTextMemory = 813;

// Tells whether a later row still belongs to the node at the given level. An attribute counts at
// the same level too, a plain node only when it is deeper: with level 2, an attribute at 2 is
// inside, while an element at 2 is already the next node and ends the walk.
bool InSubtree(const uint8_t* row, int32_t level) {
  const int32_t l = CImdbEngine::GetNodeLevel(row);
  return CImdbEngine::IsNodeAttribute(row) ? l >= level : l > level;
}

void AppendEscaped(std::string_view text, bool escape, std::string& out) {
  if (escape) {
    ImdbAppendXmlEscaped(text, out);
  } else {
    out.append(text);
  }
}

// A missing VALUE and one of length 0 both come back as an empty view, so the callers write
// nothing in either case.
std::string_view ValueOf(const uint8_t* node) {
  uint32_t length = 0;
  const char* value = CImdbEngine::GetNodeValue(node, &length);
  return value ? std::string_view(value, length) : std::string_view();
}

// Token ids count from 1 and names from 0, so id 3 reads names[2]. An id outside 1 to highest or
// an unfilled entry gives an empty string and never a null pointer, which lets the callers append
// and measure the name without a check.
const char* NameOf(const char* const* names, int32_t highest, const uint8_t* node) {
  const int32_t id = CImdbEngine::GetNodeToken(node);
  return id >= 1 && id <= highest && names[id - 1] ? names[id - 1] : "";
}

// An attribute as name="value".
void WriteAttribute(const char* const* names, int32_t highest, const uint8_t* node, bool escape, std::string& out) {
  out += NameOf(names, highest, node);
  out += "=\"";
  AppendEscaped(ValueOf(node), escape, out);
  out += "\"";
}

// A node with its subtree as XML text; an element's text follows its
// attributes.
void Serialize(CImdbEngine& e, CImdbTable* table, const char* const* names, int32_t highest, uint8_t* node, bool escape,
               std::string& out) {
  if (CImdbEngine::IsTableTop(node)) return;  // a table's top is no node
  struct Open {
    int32_t level;
    const char* name;
  };
  // The rows come as a flat sequence with levels, so this stack holds the elements whose end tag
  // is still due, outermost first.
  std::vector<Open> open;
  bool tagOpen = false;
  std::string_view pending;
  // The start tag stays open until the next element or the end of the walk, because attributes
  // arrive as rows after their element. Only then are the closing bracket and the held text
  // written.
  auto finishStart = [&] {
    if (!tagOpen) return;
    out += ">";
    AppendEscaped(pending, escape, out);
    tagOpen = false;
  };
  const int32_t top = CImdbEngine::GetNodeLevel(node);
  for (uint8_t* row = node; row && (row == node || InSubtree(row, top)); row = e.instance->NextRow(table, row)) {
    if (CImdbEngine::IsNodeAttribute(row) && row != node) {
      out += " ";
      WriteAttribute(names, highest, row, escape, out);
      continue;
    }
    const int32_t level = CImdbEngine::GetNodeLevel(row);
    finishStart();
    // With a at level 1 and b and c at level 2, reaching c closes b because 2 >= 2, while a stays
    // open. The order written is start a, start b, end b, start c, end c, end a.
    while (!open.empty() && open.back().level >= level) {
      out += "</";
      out += open.back().name;
      out += ">";
      open.pop_back();
    }
    const char* name = NameOf(names, highest, row);
    out += "<";
    out += name;
    open.push_back({level, name});
    tagOpen = true;
    pending = ValueOf(row);
  }
  finishStart();
  while (!open.empty()) {
    out += "</";
    out += open.back().name;
    out += ">";
    open.pop_back();
  }
}

// Returns 0 also when the push worked but the engine already carries an error, so the caller stops
// either way.
int PushText(CImdbEngine& e, const ImdbToken* head, const std::string& text) {
  ImdbToken* slot = e.TakeSlot();
  if (!slot) return 0;
  if (!e.SetSlotText(slot, text.data(), static_cast<uint32_t>(text.size()))) {
    e.error = kErrorTextMemory;
    return 0;
  }
  if (head) slot->column = head->column;
  if (!e.Push(slot)) return 0;
  return e.error == 0;
}

int PushNull(CImdbEngine& e, const ImdbToken* head, int32_t nullType) {
  ImdbToken* slot = e.TakeSlot();
  if (!slot) return 0;
  e.SetSlotNull(slot, nullType);
  slot->missingNode = 1;
  if (head) slot->column = head->column;
  if (!e.Push(slot)) return 0;
  return e.error == 0;
}

// The head operand lies above its alternatives, so it is popped first and then used to collect
// them. An error code that is already set is kept; kErrorLimit only fills an empty one.
ImdbToken* PopPath(CImdbEngine& e, ImdbPathOperands* path) {
  ImdbToken* head = e.Pop();
  if (!IsPathOperand(head)) {
    if (!e.error) e.error = kErrorLimit;
    return nullptr;
  }
  return ImdbPopAlternatives(e, head, path) ? head : nullptr;
}

// Appends `item` unless the operand is distinct and it was written before.
void AppendItem(CImdbEngine& e, const ImdbToken* head, std::string item, std::deque<std::string>& kept,
                ImdbDistinctSet& set, std::string& out, const char* separator) {
  if (head->flags & kFlagDistinct) {
    // The item is stored before its pointer goes to the set. push_back on a deque leaves
    // references to its elements valid, so pointers handed over earlier still hold; in a vector,
    // growth could move short strings together with their characters.
    kept.push_back(std::move(item));
    // A true result means that the text was there before. For items a, b, a the third call returns
    // true and out stays at a and b.
    if (e.AddDistinctString(kept.back().c_str(), &set)) return;
    if (!out.empty()) out += separator;
    out += kept.back();
    return;
  }
  if (!out.empty()) out += separator;
  out += item;
}

}  // namespace

// Gathers the matches in an engine buffer first and then turns each into text. A missing context
// node or an empty match list gives a text NULL, not an empty text.
int ImdbOpXqlPathXml() {
  CImdbEngine& e = *ImdbCurrentEngine();
  ImdbPathOperands path;
  ImdbToken* head = PopPath(e, &path);
  if (!head) return 0;
  uint8_t* context = e.rowArray[head->levelLink];
  if (!context) return PushNull(e, head, kValueText);
  e.ResetLevelBuffers();
  uint32_t length = 0;
  CImdbEngine::GetNodePath(context, &length);
  const uint32_t k = e.levelBase;
  e.ForEachPathMatch(k, context, context, path.items.data(), CImdbEngine::GetNodeLevel(context), length, path.count);
  if (e.error) return 0;
  const ImdbLevelBuffer& level = e.levels[k];
  if (level.count == 0) return PushNull(e, head, kValueText);
  const char** names = e.GetTokenArray(head->table);
  if (!names) return 0;
  // The table's first row carries the highest token id in its own token field, which bounds the
  // lookups in names.
  const int32_t highest = CImdbEngine::GetNodeToken(e.instance->FirstRow(head->table));
  const bool escape = e.instance->xmlMode == 2;
  // The first match decides for the whole list: attributes are written as pairs with a blank
  // between them, other nodes as XML with nothing between.
  const bool attributes = CImdbEngine::IsNodeAttribute(reinterpret_cast<uint8_t*>(level.items[0])) != 0;
  std::string out;
  std::deque<std::string> kept;
  ImdbDistinctSet set;
  for (uint32_t i = 0; i < level.count; ++i) {
    auto* node = reinterpret_cast<uint8_t*>(level.items[i]);
    std::string item;
    if (attributes) {
      WriteAttribute(names, highest, node, escape, item);
    } else {
      Serialize(e, head->table, names, highest, node, escape, item);
    }
    AppendItem(e, head, std::move(item), kept, set, out, attributes ? " " : "");
  }
  // Freed while kept is still alive, since the set was filled with pointers to its strings.
  e.FreeDistinctSet(&set);
  return PushText(e, head, out);
}

// Asks for a single match and pushes its name, where ImdbOpXqlPathXml collects them all. NULL
// comes only from a missing context or match; a node without a known name gives an empty text.
int ImdbOpXqlPathName() {
  CImdbEngine& e = *ImdbCurrentEngine();
  ImdbPathOperands path;
  ImdbToken* head = PopPath(e, &path);
  if (!head) return 0;
  uint8_t* context = e.rowArray[head->levelLink];
  uint8_t* found = nullptr;
  if (context) {
    int32_t level = CImdbEngine::GetNodeLevel(context);
    uint32_t length = 0;
    CImdbEngine::GetNodePath(context, &length);
    found = e.FindNextPathMatch(context, context, path.items.data(), &level, length, path.count);
    if (e.error) return 0;
  }
  if (!found) return PushNull(e, head, kValueText);
  const char** names = e.GetTokenArray(head->table);
  if (!names) return 0;
  const int32_t highest = CImdbEngine::GetNodeToken(e.instance->FirstRow(head->table));
  ImdbToken* slot = e.TakeSlot();
  if (!slot) return 0;
  const char* name = NameOf(names, highest, found);
  slot->kind = kValueXmlText;
  // The slot borrows the name from the token array or from a literal, so nothing is allocated here
  // and the array has to outlive the use of the slot.
  slot->text = const_cast<char*>(name);
  slot->length = static_cast<int32_t>(std::string_view(name).size());
  slot->column = head->column;
  if (!e.Push(slot)) return 0;
  return 1;
}

int ImdbOpXqlSequenceXml() {
  CImdbEngine& e = *ImdbCurrentEngine();
  ImdbPathOperands path;
  ImdbToken* head = PopPath(e, &path);
  if (!head) return 0;
  CImdbTable* let = head->letTable;
  std::string out;
  if (let) {
    const char** names = e.GetTokenArray(head->table);
    if (!names) return 0;
    const int32_t highest = CImdbEngine::GetNodeToken(e.instance->FirstRow(head->table));
    const bool escape = e.instance->xmlMode == 2;
    const uint32_t slot = let->slotOffset[0];
    std::deque<std::string> kept;
    ImdbDistinctSet set;
    for (uint8_t* row = e.rowArray[head->levelLink]; row; row = e.instance->NextRow(let, row)) {
      // The first column of the LET table holds node addresses as 64-bit integers, and a zero ends
      // the sequence: rows n1, n2, 0, n3 deliver n1 and n2.
      auto* node = reinterpret_cast<uint8_t*>(static_cast<uintptr_t>(CImdbEngine::GetRowInt64(row, slot)));
      if (!node) break;
      std::string item;
      if (CImdbEngine::IsNodeAttribute(node)) {
        // An attribute brings its own leading blank because the separator below is empty. One
        // sequence can mix attributes and elements, so the kind is tested for each node.
        item = " ";
        WriteAttribute(names, highest, node, escape, item);
      } else {
        Serialize(e, head->table, names, highest, node, escape, item);
      }
      AppendItem(e, head, std::move(item), kept, set, out, "");
    }
    e.FreeDistinctSet(&set);
  }
  // A sequence is text, also when it holds nothing.
  ImdbToken* slot = e.TakeSlot();
  if (!slot) return 0;
  if (out.empty()) {
    // The release has to come before text is set to null; afterwards the slot would no longer hold
    // the pointer to release.
    e.ReleaseSlotText(slot);
    slot->kind = kValueText;
    slot->text = nullptr;
    slot->length = 0;
  } else if (!e.SetSlotText(slot, out.data(), static_cast<uint32_t>(out.size()))) {
    e.error = kErrorTextMemory;
    return 0;
  }
  slot->column = head->column;
  return e.Push(slot) ? 1 : 0;
}

// Reduces the first column of the result to one value. Text and binary rows are joined in order:
// ab, NULL, cd give abcd. Other types keep the last row that is not NULL: 3, 7, NULL give 7.
// Without such a row the answer is a NULL of the column's type.
int ImdbOpXqlSubselectValue() {
  CImdbEngine& e = *ImdbCurrentEngine();
  const ImdbToken* subselect = e.Pop();
  if (!IsSubselect(subselect)) {
    if (!e.error) e.error = kErrorLimit;
    return 0;
  }
  // A change that names no variable of the query runs once per run.
  if ((subselect->secondFlags & kFlag2SqlChange) && subselect->kind == kValueSubselect) {
    if (std::find(e.changesRun.begin(), e.changesRun.end(), subselect) != e.changesRun.end())
      return PushNull(e, nullptr, kValueText);
    // Entered before the run, so the statement counts as run even if RunSubselect fails.
    e.changesRun.push_back(subselect);
  }
  CImdbCursor* result = e.RunSubselect(subselect);
  if (!result) return 0;
  const int32_t type = result->columnCount ? result->columnType[0] : kValueText;
  const int32_t storage = CImdbEngine::GetStorageClass(type);
  std::string joined;
  bool any = false;
  ImdbToken last{};
  for (void* member = result->first; member; member = CImdbCursor::Next(member)) {
    ImdbToken value{};
    result->Read(member, 0, &value);
    if (value.kind == kValueNull) continue;
    any = true;
    if ((storage == kClassText || storage == kClassBinary) && value.text)
      joined.append(value.text, static_cast<size_t>(value.length));
    last = value;
  }
  // From here on only joined and the numbers in last are read. A text pointer left in last came
  // from the result and must not be followed.
  e.FreeResult(result);
  if (!any) return PushNull(e, nullptr, type);
  if (storage == kClassText || storage == kClassBinary) return PushText(e, nullptr, joined);
  ImdbToken* slot = e.TakeSlot();
  if (!slot) return 0;
  if (storage == kClassDouble || last.kind == kValueDouble) {
    SetReal(slot, last.real);
  } else {
    SetInteger(slot, last.integer);
  }
  return e.Push(slot) ? 1 : 0;
}

// Leaves its answer in rowArray at the head's levelLink and pushes nothing. A head without a path
// takes the predicate's own node; with one, a search runs backwards from that node. Finding
// nothing stores null and still returns 1.
int ImdbOpXqlPredicateContext() {
  CImdbEngine& e = *ImdbCurrentEngine();
  ImdbPathOperands path;
  ImdbToken* head = PopPath(e, &path);
  if (!head) return 0;
  if (head->pathLength <= 0) {
    e.rowArray[head->levelLink] = e.predicateNode;
    return 1;
  }
  // The absolute patterns: the context's PATH and each relative path.
  std::string base;
  // With the context at /a/b, the alternatives /c and /d become /a/b/c and /a/b/d. Without a
  // context the base stays empty.
  if (e.predicateContext) {
    uint32_t length = 0;
    const char* text = CImdbEngine::GetNodePath(e.predicateContext, &length);
    base.assign(text, length);
  }
  std::vector<std::string> patterns;
  std::vector<std::pair<char*, int32_t>> saved;
  for (uint32_t a = 0; a < path.count; ++a) {
    ImdbToken* alternative = path.items[a];
    std::string pattern = base;
    if (alternative->pathText && alternative->pathLength > 0)
      pattern.append(alternative->pathText, static_cast<size_t>(alternative->pathLength));
    if (!pattern.empty() && pattern.back() == '*') pattern.push_back('.');
    patterns.push_back(std::move(pattern));
  }
  // The tokens are changed only after patterns is complete. Growth of the vector can move short
  // strings, and a pointer taken with data() in the loop above would then dangle.
  for (uint32_t a = 0; a < path.count; ++a) {
    ImdbToken* alternative = path.items[a];
    saved.emplace_back(alternative->pathText, alternative->pathLength);
    alternative->pathText = patterns[a].data();
    alternative->pathLength = static_cast<int32_t>(patterns[a].size());
  }
  uint8_t* found = e.predicateNode ? e.FindPrevPathMatchAny(e.predicateNode, path.items.data(), path.count) : nullptr;
  // The tokens outlive this call but patterns does not, so their own texts have to come back here.
  // Otherwise they would point at freed memory, and another evaluation would append an absolute
  // path to the base.
  for (uint32_t a = 0; a < path.count; ++a) {
    path.items[a]->pathText = saved[a].first;
    path.items[a]->pathLength = saved[a].second;
  }
  e.rowArray[head->levelLink] = found;
  return 1;
}

// Pushes the position of the last following node with the same path under the same parent.
// Starting on node 2 of 3, last goes from 2 to 3; on the final node its own position stands. No
// node, or the table's top, gives 0.
int ImdbOpXqlLastPosition() {
  CImdbEngine& e = *ImdbCurrentEngine();
  ImdbToken* head = e.Pop();
  if (!IsPathOperand(head)) {
    if (!e.error) e.error = kErrorLimit;
    return 0;
  }
  uint8_t* node = e.rowArray[head->levelLink];
  ImdbToken* slot = e.TakeSlot();
  if (!slot) return 0;
  int64_t last = 0;
  if (node && !CImdbEngine::IsTableTop(node)) {
    uint32_t length = 0;
    const char* text = CImdbEngine::GetNodePath(node, &length);
    // A copy with its own length, because length is overwritten for each row in the loop.
    const std::string own(text, length);
    const int32_t level = CImdbEngine::GetNodeLevel(node);
    last = CImdbEngine::GetNodePosition(node);
    // A row above the node's level means that the parent has ended. Deeper rows are walked over
    // and drop out in the path comparison.
    for (uint8_t* row = e.instance->NextRow(head->table, node); row && CImdbEngine::GetNodeLevel(row) >= level;
         row = e.instance->NextRow(head->table, row)) {
      const char* path = CImdbEngine::GetNodePath(row, &length);
      if (!CImdbEngine::IsNodeAttribute(row) && std::string_view(path, length) == own)
        last = CImdbEngine::GetNodePosition(row);
    }
  }
  SetInteger(slot, last);
  slot->nullType = kValueInteger;
  slot->tablePos = head->tablePos;
  slot->object = head->object;
  return e.Push(slot) ? 1 : 0;
}

}  // namespace vexo::imdb::compiled
