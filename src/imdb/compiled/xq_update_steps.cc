// The XQuery update steps: DELETE, RENAME, REPLACE and INSERT over the
// target nodes that a path selects below a FOR variable, for every tuple of
// the current set. The node operations themselves live in xml_updates.cc;
// these steps pick targets and sources, handle each live target once, and
// keep the table's indexes whole.

#include <expat.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <unordered_set>
#include <vector>

#include "imdb/compiled/engine.h"
#include "imdb/compiled/operand.h"
#include "imdb/compiled/xml_nodes.h"
#include "imdb/compiled/xq_handlers.h"
#include "imdb/compiled/xq_operands.h"
#include "imdb/storage/imdb_error.h"
#include "imdb/storage/instance.h"
#include "imdb/storage/text_helpers.h"

namespace vexo::imdb::compiled {

namespace {

constexpr uint32_t kErrorFragment = 284;
constexpr uint32_t kContentForm = 0x40;
constexpr int32_t kInto = -52;
constexpr int32_t kBefore = -133;
constexpr int32_t kAfter = -132;

bool InSubtree(const uint8_t* row, int32_t level) {
  const int32_t l = CImdbEngine::GetNodeLevel(row);
  return CImdbEngine::IsNodeAttribute(row) ? l >= level : l > level;
}

// A row and its subtree.
std::vector<uint8_t*> WithSubtree(CImdbEngine& e, CImdbTable* table, uint8_t* node) {
  std::vector<uint8_t*> rows{node};
  if (CImdbEngine::IsNodeAttribute(node)) return rows;
  const int32_t level = CImdbEngine::GetNodeLevel(node);
  for (uint8_t* row = e.instance->NextRow(table, node); row && InSubtree(row, level);
       row = e.instance->NextRow(table, row))
    rows.push_back(row);
  return rows;
}

ImdbToken* PopTarget(CImdbEngine& e, ImdbPathOperands* path) {
  ImdbToken* head = e.Pop();
  if (!IsPathOperand(head)) {
    if (!e.error) e.error = kErrorLimit;
    return nullptr;
  }
  return ImdbPopAlternatives(e, head, path) ? head : nullptr;
}

// The frame of every step: the tuples of `current` from the last to the
// first, each target below the tuple's node once, rows that an earlier
// change removed never touched again. `perTuple` prepares a tuple's source
// (false ends the step), `apply` changes one target.
// Rows that earlier targets of the same step removed, and whether the
// tuples stay for a further target.
struct ImdbStepCarry {
  std::unordered_set<const uint8_t*> gone;
  bool keepTuples = false;
  // The indexes are built anew when the targets are many rows of the table:
  // one pass, where removing their keys one by one walks every index list.
  bool rebuildForMany = false;
};

template <class PerTuple, class Apply>
int ForEachTarget(CImdbEngine& e, const ImdbPathOperands& target, bool rebuildIndexes, PerTuple perTuple, Apply apply,
                  ImdbStepCarry* carry = nullptr) {
  const ImdbToken* head = target.Head();
  CImdbTable* table = head->table;
  const uint32_t touched = table->flags & kTableXmlTouched;
  table->flags &= ~kTableXmlTouched;
  if (rebuildIndexes) e.instance->DropIndexes(table);
  e.deferRenumber = true;
  e.renumberLater.clear();
  std::unordered_set<const uint8_t*> gone;
  if (carry) gone.swap(carry->gone);
  std::unordered_set<const uint8_t*> handled;
  const uint8_t* previous = nullptr;
  bool ok = true;
  CImdbCursor* set = e.current;
  const uint32_t variables = e.tupleRowBytes / kRowPointerBytes;
  // A target over a variable that no tuple binds (one named only inside the
  // target's own expression) has no node to start from.
  if (head->levelLink < 0 || static_cast<uint32_t>(head->levelLink) >= variables) {
    e.error = kErrorLimit;
    ok = false;
  }
  // The targets of every tuple are found before anything changes, so that a
  // row made by a change never stands for one that an earlier change freed.
  struct Handled {
    ImdbTuple* tuple;
    std::vector<uint8_t*> targets;
  };
  std::vector<Handled> work;
  for (auto* t = set ? static_cast<ImdbTuple*>(set->last) : nullptr; ok && t; t = t->prev) {
    uint8_t* node = t->Rows()[head->levelLink];
    if (!node || node == previous) continue;
    bool dead = false;
    for (uint32_t k = 0; k < variables && !dead; ++k) dead = gone.count(t->Rows()[k]) != 0;
    if (dead) continue;
    previous = node;
    for (uint32_t k = 0; k < variables; ++k) e.rowArray[k] = t->Rows()[k];
    e.ResetLevelBuffers();
    uint32_t length = 0;
    CImdbEngine::GetNodePath(node, &length);
    e.ForEachPathMatch(e.levelBase, node, node, target.items.data(), CImdbEngine::GetNodeLevel(node), length,
                       target.count);
    if (e.error) {
      ok = false;
      break;
    }
    const ImdbLevelBuffer& level = e.levels[e.levelBase];
    Handled entry{t, {}};
    for (uint32_t i = 0; i < level.count; ++i) entry.targets.push_back(reinterpret_cast<uint8_t*>(level.items[i]));
    e.affectedRows += static_cast<uint32_t>(entry.targets.size());
    work.push_back(std::move(entry));
  }
  if (!rebuildIndexes && carry && carry->rebuildForMany) {
    size_t targets = 0;
    for (const Handled& entry : work) targets += entry.targets.size();
    if (targets * 4 > table->count) {
      rebuildIndexes = true;
      e.instance->DropIndexes(table);
    }
  }
  for (const Handled& entry : work) {
    if (!ok) break;
    // A tuple whose nodes an earlier change removed has nothing left to change.
    bool live = true;
    for (uint32_t k = 0; k < variables; ++k) live = live && !gone.count(entry.tuple->Rows()[k]);
    if (!live) continue;
    for (uint32_t k = 0; k < variables; ++k) e.rowArray[k] = entry.tuple->Rows()[k];
    e.ResetLevelBuffers();
    if (!perTuple()) {
      ok = false;
      break;
    }
    for (uint8_t* t : entry.targets) {
      if (gone.count(t) || !handled.insert(t).second) continue;
      if (!apply(t, gone)) {
        ok = false;
        break;
      }
    }
  }
  // Each parent's children are counted once, after every change.
  e.deferRenumber = false;
  std::unordered_set<const uint8_t*> counted;
  for (const auto& [renumbered, parent] : e.renumberLater)
    if (!gone.count(parent) && counted.insert(parent).second) e.RenumberChildren(renumbered, parent);
  e.renumberLater.clear();
  if (rebuildIndexes) {
    uint32_t code = 0;
    if (!e.instance->IndexAllRows(table, &code) && !e.error) e.error = code ? code : kErrorOutOfMemory;
  }
  table->flags |= touched;
  if (carry && carry->keepTuples) {
    carry->gone.swap(gone);
    return ok && e.error == 0;
  }
  e.FreeResult(e.current);
  e.current = nullptr;
  return ok && e.error == 0;
}

auto NoSource = [] { return true; };

// Notes what a change removes, so that later targets inside it are skipped.
void Forget(CImdbEngine& e, CImdbTable* table, uint8_t* node, bool contentOnly,
            std::unordered_set<const uint8_t*>& gone) {
  std::vector<uint8_t*> rows = WithSubtree(e, table, node);
  for (size_t i = contentOnly ? 1 : 0; i < rows.size(); ++i) gone.insert(rows[i]);
}

std::string NumberText(const ImdbToken* value) {
  if (IsTextValue(value)) return value->text ? std::string(value->text, static_cast<size_t>(value->length)) : "";
  char text[400];
  if (value->kind == kValueDouble) {
    std::snprintf(text, sizeof text, "%lf", value->real);
  } else {
    ImdbInt64ToStr(value->integer, text);
  }
  return text;
}

// Parses XML text inside the wrapper into the table's end and moves the new
// rows into a node list; false with `error` (284 for no node).
bool FragmentList(CImdbEngine& e, CImdbTable* table, const ImdbToken* text, ImdbList* list) {
  *list = {nullptr, nullptr, 0};
  uint8_t* last = e.instance->LastRow(table);
  // The parsed rows are flagged as a change that is never finished: they
  // only pass through the table.
  e.parsingFragment = true;
  e.fragmentHeadPending = true;
  const bool parsed =
      IsTextValue(text) && text->text && e.ParseXmlText(table, text->text, static_cast<uint32_t>(text->length));
  e.parsingFragment = false;
  if (!parsed) {
    e.error = kErrorFragment;
    return false;
  }
  for (uint8_t* row = e.instance->LastRow(table); row && row != last;) {
    uint8_t* before = e.instance->PrevRow(table, row);
    if (CImdbEngine::GetNodeLevel(row) > 0) {
      if (!e.CopyRowToList(list, row)) return false;
      e.instance->DeleteRow(table, row);
    }
    row = before;
  }
  if (list->count == 0) {
    e.error = kErrorFragment;
    return false;
  }
  return true;
}

int32_t Position(const ImdbToken* head) { return static_cast<int32_t>(head->integer & 0xFFFFFFFF); }

// Copies of nodes from level buffer 1 of S (or the LET rows of R) at one
// target, by the form.
bool PlaceCopies(CImdbEngine& e, CImdbTable* table, CImdbTable* source, CImdbTable* refs, uint8_t* firstRef,
                 const ImdbToken* head, bool replace, uint8_t* target, std::unordered_set<const uint8_t*>& gone) {
  uint32_t token = 0;
  const bool content = (head->secondFlags & kContentForm) != 0;
  if (replace) {
    Forget(e, table, target, content, gone);
    if (refs) {
      content ? e.ReplaceNodeContentFromRefs(table, refs, source, target, firstRef)
              : e.ReplaceNodeFromRefs(table, refs, source, target, firstRef, &token);
    } else {
      content ? e.ReplaceNodeContent(table, source, target) : e.ReplaceNode(table, source, target, &token);
    }
    return e.error == 0;
  }
  switch (Position(head)) {
    case kInto:
      refs ? e.InsertNodesIntoFromRefs(table, refs, source, target, firstRef)
           : e.InsertNodesInto(table, source, target);
      break;
    case kBefore:
      refs ? e.InsertNodesBeforeFromRefs(table, refs, source, target, firstRef, &token)
           : e.InsertNodesBefore(table, source, target, &token);
      break;
    case kAfter:
      refs ? e.InsertNodesAfterFromRefs(table, refs, source, target, firstRef, &token)
           : e.InsertNodesAfter(table, source, target, &token);
      break;
    default:
      break;
  }
  return e.error == 0;
}

// 218, 219, 226, 227: a subselect turned into nodes of its temporary table
// per tuple.
int SubselectSource(bool replace, bool xmlText) {
  CImdbEngine& e = *ImdbCurrentEngine();
  const ImdbToken* source = e.Pop();
  ImdbPathOperands target;
  if (!IsSubselect(source) || !PopTarget(e, &target)) {
    if (!e.error) e.error = kErrorLimit;
    return 0;
  }
  auto* temporary = reinterpret_cast<CImdbTable*>(source->pathList);
  const ImdbToken* head = target.Head();
  // A tuple whose subselect gives no node leaves its targets as they are.
  bool empty = false;
  const int ok = ForEachTarget(
      e, target, true,
      [&] {
        if (temporary) e.instance->DeleteAllRows(temporary);
        if (!(xmlText ? e.LoadXmlFromSubselect(source) : e.LoadSqlSubselectAsXml(source))) return false;
        empty = !temporary || !e.FirstNode(temporary);
        return true;
      },
      [&](uint8_t* t, std::unordered_set<const uint8_t*>& gone) {
        return empty || PlaceCopies(e, head->table, temporary, nullptr, nullptr, head, replace, t, gone);
      });
  if (temporary) e.instance->DropTable(temporary);
  return ok;
}

// 220, 224: the nodes of a path below another variable of the same tuple.
int PathSource(bool replace) {
  CImdbEngine& e = *ImdbCurrentEngine();
  ImdbPathOperands source;
  ImdbToken* sourceHead = PopTarget(e, &source);
  ImdbPathOperands target;
  if (!sourceHead || !PopTarget(e, &target)) return 0;
  const ImdbToken* head = target.Head();
  return ForEachTarget(
      e, target, true,
      [&] {
        uint8_t* node = e.rowArray[sourceHead->levelLink];
        e.levels[1].count = 0;
        if (!node) return true;
        uint32_t length = 0;
        CImdbEngine::GetNodePath(node, &length);
        e.ForEachPathMatch(1, node, node, source.items.data(), CImdbEngine::GetNodeLevel(node), length, source.count);
        return e.error == 0;
      },
      [&](uint8_t* t, std::unordered_set<const uint8_t*>& gone) {
        return PlaceCopies(e, head->table, sourceHead->table, nullptr, nullptr, head, replace, t, gone);
      });
}

// 221, 223: the nodes that a LET sequence's rows reference.
int SequenceSource(bool replace) {
  CImdbEngine& e = *ImdbCurrentEngine();
  ImdbToken* source = e.Pop();
  ImdbPathOperands target;
  if (!IsPathOperand(source) || !PopTarget(e, &target)) {
    if (!e.error) e.error = kErrorLimit;
    return 0;
  }
  const ImdbToken* head = target.Head();
  return ForEachTarget(e, target, true, NoSource, [&](uint8_t* t, std::unordered_set<const uint8_t*>& gone) {
    return PlaceCopies(e, head->table, source->table, source->letTable, e.rowArray[source->levelLink], head, replace, t,
                       gone);
  });
}

// 217, 225: a literal XML text, parsed once.
int TextSource(bool replace) {
  CImdbEngine& e = *ImdbCurrentEngine();
  const ImdbToken* text = e.Pop();
  ImdbPathOperands target;
  if (!text || !PopTarget(e, &target)) {
    if (!e.error) e.error = kErrorLimit;
    return 0;
  }
  const ImdbToken* head = target.Head();
  CImdbTable* table = head->table;
  ImdbList list;
  // The fragment's names stay in the dictionary, as those of a change do.
  const uint32_t touched = table->flags & kTableXmlTouched;
  table->flags &= ~kTableXmlTouched;
  const bool parsed = FragmentList(e, table, text, &list);
  table->flags |= touched;
  if (!parsed) {
    e.FreeNodeList(&list);
    e.FreeResult(e.current);
    e.current = nullptr;
    return 0;
  }
  const bool content = (head->secondFlags & kContentForm) != 0;
  const int ok = ForEachTarget(e, target, true, NoSource, [&](uint8_t* t, std::unordered_set<const uint8_t*>& gone) {
    if (replace) {
      Forget(e, table, t, content, gone);
      content ? e.ReplaceContentWithFragment(&list, table, t) : e.ReplaceNodeWithFragment(&list, table, t);
    } else if (Position(head) == kInto) {
      e.InsertFragmentInto(&list, table, t);
    } else if (Position(head) == kBefore) {
      e.InsertFragmentBefore(&list, table, t);
    } else if (Position(head) == kAfter) {
      e.InsertFragmentAfter(&list, table, t);
    }
    return e.error == 0;
  });
  e.FreeNodeList(&list);
  return ok;
}

// 216, 222: an attribute with a name and a value.
int AttributeSource(bool replace) {
  CImdbEngine& e = *ImdbCurrentEngine();
  const ImdbToken* value = e.Pop();
  const ImdbToken* name = e.Pop();
  ImdbPathOperands target;
  if (!value || !IsTextValue(name) || !name->text || !PopTarget(e, &target)) {
    if (!e.error) e.error = kErrorLimit;
    return 0;
  }
  const ImdbToken* head = target.Head();
  CImdbTable* table = head->table;
  // The attribute's name stays in the dictionary, as a change does.
  const uint32_t touched = table->flags & kTableXmlTouched;
  table->flags &= ~kTableXmlTouched;
  const uint32_t token = e.instance->AddToken(table, name->text, static_cast<uint32_t>(name->length));
  table->flags |= touched;
  if (!token) {
    e.error = e.instance->error ? e.instance->error : kErrorOutOfMemory;
    return 0;
  }
  const std::string text = IsNullValue(value) ? std::string() : NumberText(value);
  const std::string id = std::to_string(token);
  return ForEachTarget(e, target, true, NoSource, [&](uint8_t* t, std::unordered_set<const uint8_t*>& gone) {
    uint32_t length = 0;
    const char* pathText = CImdbEngine::GetNodePath(t, &length);
    const std::string path(pathText, length);
    ImdbXmlNode node;
    node.level = CImdbEngine::GetNodeLevel(t);
    node.token = token;
    node.position = 0;
    node.attribute = true;
    if (!text.empty()) {
      node.value = text.c_str();
      node.valueLength = static_cast<uint32_t>(text.size());
    }
    std::string newPath;
    uint8_t* parent = nullptr;
    if (replace && CImdbEngine::IsNodeAttribute(t)) {
      const size_t cut = path.find_last_of('@');
      newPath = (cut == std::string::npos ? std::string() : path.substr(0, cut + 1)) + id;
      node.nodeId = CImdbEngine::GetNodeId(t);
    } else if (replace) {
      // An element replaced by an attribute: the attribute belongs to the
      // element's parent, as the node model has it; a top element has none.
      parent = e.FindParentNode(table, t);
      if (!parent) return true;
      uint32_t parentLength = 0;
      const char* parentPath = CImdbEngine::GetNodePath(parent, &parentLength);
      newPath = std::string(parentPath, parentLength) + ".@" + id;
      node.level = CImdbEngine::GetNodeLevel(parent);
      node.nodeId = CImdbEngine::GetNodeId(t);
    } else {
      newPath = path + ".@" + id;
      // An attribute of that name already there takes the new value.
      const int32_t level = CImdbEngine::GetNodeLevel(t);
      for (uint8_t* row = e.instance->NextRow(table, t);
           row && CImdbEngine::IsNodeAttribute(row) && CImdbEngine::GetNodeLevel(row) == level;
           row = e.instance->NextRow(table, row)) {
        if (static_cast<uint32_t>(CImdbEngine::GetNodeToken(row)) != token) continue;
        node.nodeId = CImdbEngine::GetNodeId(row);
        node.path = newPath.c_str();
        node.pathLength = static_cast<uint32_t>(newPath.size());
        uint32_t code = 0;
        uint8_t* fresh = e.instance->NewXmlNode(table, node, &code);
        if (!fresh) {
          e.error = code ? code : kErrorOutOfMemory;
          return false;
        }
        CImdbStoreBase& store = e.instance->StoreOf(table);
        store.BeginReplacing(fresh, row);
        e.instance->InsertRowAfter(table, row, fresh);
        e.instance->DeleteRow(table, row);
        store.EndReplacing(fresh);
        gone.insert(row);
        return true;
      }
    }
    node.path = newPath.c_str();
    node.pathLength = static_cast<uint32_t>(newPath.size());
    uint32_t code = 0;
    uint8_t* fresh = e.instance->NewXmlNode(table, node, &code);
    if (!fresh) {
      e.error = code ? code : kErrorOutOfMemory;
      return false;
    }
    CImdbStoreBase& store = e.instance->StoreOf(table);
    if (replace && !parent) {
      gone.insert(t);
      store.BeginReplacing(fresh, t);
      e.instance->InsertRowAfter(table, t, fresh);
      e.instance->DeleteRow(table, t);
      store.EndReplacing(fresh);
    } else if (replace) {
      // The attribute goes in first, taking the element's place; the
      // element goes with its subtree once it is in.
      Forget(e, table, t, false, gone);
      const std::vector<uint8_t*> rows = WithSubtree(e, table, t);
      store.BeginNewNode(table, fresh, true, t, kRowNodesTakePlace);
      e.instance->InsertRowAfter(table, parent, fresh);
      store.NodesIn(table, fresh);
      store.BeginDeletingNode(table, t, false);
      store.BeginRenumber(table, parent);
      for (auto row = rows.rbegin(); row != rows.rend(); ++row) e.instance->DeleteRow(table, *row);
      e.RenumberChildren(table, parent);
      store.EndNewNodes(fresh);
    } else {
      // Behind the element's own attributes, before its children.
      e.instance->InsertRowAfter(table, t, fresh);
    }
    return true;
  });
}

}  // namespace

int CImdbEngine::ParseXmlText(CImdbTable* table, const char* text, uint32_t length) {
  BeginXmlLoad(table, nullptr, 0);
  XML_Parser parser = XML_ParserCreate_MM(nullptr, ImdbXmlMemorySuite(), nullptr);
  if (!parser) {
    error = 1003;
    return 0;
  }
  XML_SetElementHandler(
      parser,
      [](void*, const XML_Char* name, const XML_Char** attributes) {
        ImdbCurrentEngine()->OnXmlStartElement(name, attributes);
      },
      [](void*, const XML_Char* name) { ImdbCurrentEngine()->OnXmlEndElement(name); });
  XML_SetCharacterDataHandler(
      parser, [](void*, const XML_Char* data, int size) { ImdbCurrentEngine()->OnXmlCharData(data, size); });
  static constexpr char kStart[] = "<ui4d3ugf878de>";
  static constexpr char kEnd[] = "</ui4d3ugf878de>";
  const bool ok = XML_Parse(parser, kStart, sizeof kStart - 1, 0) != XML_STATUS_ERROR && !error &&
                  XML_Parse(parser, text, static_cast<int>(length), 0) != XML_STATUS_ERROR && !error &&
                  XML_Parse(parser, kEnd, sizeof kEnd - 1, 1) != XML_STATUS_ERROR && !error;
  if (!ok && !error) error = ImdbXmlErrorCode(static_cast<int>(XML_GetErrorCode(parser)));
  XML_ParserFree(parser);
  return ok ? 1 : 0;
}

int ImdbOpXqlDelete() {
  CImdbEngine& e = *ImdbCurrentEngine();
  // Every target of the statement lies on the stack, the last one on top;
  // they are deleted in written order, none used after an earlier one
  // removed it.
  std::vector<ImdbPathOperands> targets;
  do {
    ImdbPathOperands target;
    if (!PopTarget(e, &target)) return 0;
    targets.push_back(target);
  } while (e.operandTop != e.operands.data() && IsPathOperand(reinterpret_cast<ImdbToken*>(e.operandTop[-1])));
  ImdbStepCarry carry;
  carry.rebuildForMany = true;
  for (size_t i = targets.size(); i-- > 0;) {
    const ImdbPathOperands& target = targets[i];
    CImdbTable* table = target.Head()->table;
    carry.keepTuples = i > 0;
    const int ok = ForEachTarget(
        e, target, false, NoSource,
        [&](uint8_t* t, std::unordered_set<const uint8_t*>& gone) {
          const bool attribute = CImdbEngine::IsNodeAttribute(t) != 0;
          uint8_t* parent = attribute ? nullptr : e.FindParentNode(table, t);
          const std::vector<uint8_t*> rows = WithSubtree(e, table, t);
          // Recorded first, and the nodes below t go before it, so that a
          // repair finishes a cut deletion.
          CImdbStoreBase& store = e.instance->StoreOf(table);
          if (rows.size() > 1) store.BeginDeletingNode(table, t, false);
          if (!attribute) store.BeginRenumber(table, parent);
          for (uint8_t* row : rows) gone.insert(row);
          for (auto row = rows.rbegin(); row != rows.rend(); ++row) e.instance->DeleteRow(table, *row);
          if (!attribute) e.RenumberChildren(table, parent);
          return true;
        },
        &carry);
    if (!ok) {
      if (i > 0) {
        e.FreeResult(e.current);
        e.current = nullptr;
      }
      return 0;
    }
  }
  return 1;
}

int ImdbOpXqlRename() {
  CImdbEngine& e = *ImdbCurrentEngine();
  const ImdbToken* name = e.Pop();
  ImdbPathOperands target;
  if (!IsTextValue(name) || !name->text || !PopTarget(e, &target)) {
    if (!e.error) e.error = kErrorLimit;
    return 0;
  }
  CImdbTable* table = target.Head()->table;
  // The new name stays in the dictionary: it is entered as a change, not as
  // a name that the statement only looked up.
  const uint32_t touched = table->flags & kTableXmlTouched;
  table->flags &= ~kTableXmlTouched;
  const uint32_t token = e.instance->AddToken(table, name->text, static_cast<uint32_t>(name->length));
  table->flags |= touched;
  if (!token) {
    e.error = e.instance->error ? e.instance->error : kErrorOutOfMemory;
    return 0;
  }
  return ForEachTarget(e, target, true, NoSource, [&](uint8_t* t, std::unordered_set<const uint8_t*>& gone) {
    // The renamed rows are built anew.
    Forget(e, table, t, false, gone);
    e.RenameNode(table, t, token);
    return e.error == 0;
  });
}

int ImdbOpXqlReplaceValue() {
  CImdbEngine& e = *ImdbCurrentEngine();
  ImdbPathOperands target;
  if (!PopTarget(e, &target)) return 0;
  const ImdbToken* head = target.Head();
  CImdbTable* table = head->table;
  ImdbWord* const block = e.ip;
  const ImdbWord stop = ImdbHandlerWord(kOpStop);
  if (!e.current || !e.current->first) {
    while (*e.ip != stop) ++e.ip;
    ++e.ip;
    return ForEachTarget(e, target, false, NoSource,
                         [](uint8_t*, std::unordered_set<const uint8_t*>&) { return true; });
  }
  const int32_t type = head->columnType;
  const ImdbToken* value = nullptr;
  const int ok = ForEachTarget(
      e, target, type == kNodeToken,
      [&] {
        if (!e.RunStepsFrom(block)) return false;
        value = e.Pop();
        return true;
      },
      [&](uint8_t* t, std::unordered_set<const uint8_t*>& gone) {
        if (IsNullValue(value)) return true;
        if (type == kNodeToken) {
          const std::string name = NumberText(value);
          const uint32_t token = e.instance->AddToken(table, name.c_str(), static_cast<uint32_t>(name.size()));
          Forget(e, table, t, false, gone);
          e.RenameNode(table, t, token);
          return e.error == 0;
        }
        std::string text;
        bool null = false;
        switch (type) {
          case kNodeInteger:
          case kNodeText:
          case kNodeNumber:
          case kNodeDate:
          case kNodeTime:
          case kNodeDateTime:
            text = NumberText(value);
            break;
          case kNodeBool:
            text = value->integer ? "true" : "false";
            break;
          case kNodeIsNull:
            null = true;
            break;
          default:
            return true;
        }
        if (type == kNodeInteger && !IsTextValue(value)) {
          char digits[32];
          ImdbInt64ToStr(value->kind == kValueDouble ? TruncateToInteger(value->real) : value->integer, digits);
          text = digits;
        }
        uint32_t length = 0;
        const char* pathText = CImdbEngine::GetNodePath(t, &length);
        const std::string path(pathText, length);
        ImdbXmlNode node;
        node.level = CImdbEngine::GetNodeLevel(t);
        node.token = CImdbEngine::GetNodeToken(t);
        node.position = CImdbEngine::GetNodePosition(t);
        node.path = path.c_str();
        node.pathLength = static_cast<uint32_t>(path.size());
        if (!null && !text.empty()) {
          node.value = text.c_str();
          node.valueLength = static_cast<uint32_t>(text.size());
        }
        node.attribute = CImdbEngine::IsNodeAttribute(t) != 0;
        node.nodeId = CImdbEngine::GetNodeId(t);
        uint32_t code = 0;
        uint8_t* fresh = e.instance->NewXmlNode(table, node, &code);
        if (!fresh) {
          e.error = code ? code : kErrorOutOfMemory;
          return false;
        }
        if (!e.instance->ReplaceXmlNodeRow(table, t, fresh, node.token, path.c_str())) {
          e.error = e.instance->error ? e.instance->error : kErrorOutOfMemory;
          return false;
        }
        gone.insert(t);
        return true;
      });
  return ok;
}

int ImdbOpXqlReplaceWithAttribute() { return AttributeSource(true); }
int ImdbOpXqlReplaceWithText() { return TextSource(true); }
int ImdbOpXqlReplaceWithSqlRows() { return SubselectSource(true, false); }
int ImdbOpXqlReplaceWithXmlSubselect() { return SubselectSource(true, true); }
int ImdbOpXqlReplaceWithPath() { return PathSource(true); }
int ImdbOpXqlReplaceWithSequence() { return SequenceSource(true); }
int ImdbOpXqlInsertAttribute() { return AttributeSource(false); }
int ImdbOpXqlInsertSequence() { return SequenceSource(false); }
int ImdbOpXqlInsertPath() { return PathSource(false); }
int ImdbOpXqlInsertText() { return TextSource(false); }
int ImdbOpXqlInsertSqlRows() { return SubselectSource(false, false); }
int ImdbOpXqlInsertXmlSubselect() { return SubselectSource(false, true); }

}  // namespace vexo::imdb::compiled
