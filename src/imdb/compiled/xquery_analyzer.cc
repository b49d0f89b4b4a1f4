/*
 * Translates an XQuery statement into a flat sequence of code words. The text is cut into tokens,
 * documents get their tables and paths are tokenized; then the first token picks the kind of
 * statement, and for FOR and LET the variables are bound before code is written. Subselects queued
 * by the main statement are written after it. The phases communicate through one token array whose
 * codes, flags, links and integer fields are rewritten in place, so their order matters. Tables
 * created on the way are listed in the object, so that a failed analysis can drop them.
 */
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "imdb/compiled/analyzer.h"

namespace vexo::imdb::compiled {
namespace {

// Bounds the temporary tables and the list of XML tables separately; the 65th entry of either
// fails with 810.
inline constexpr uint32_t kMaxStatementTables = 64;
// Counts references to documents that have no table yet, before equal names are grouped; the 64th
// reference fails with 810.
inline constexpr uint32_t kMaxDocuments = 63;
inline constexpr int32_t kValueColumn = 4;
// Covers bits 12 to 22. AnalyzeFlwr copies them from a source path to its variable, and the node
// updates test them to recognize a path that ends in a type function.
inline constexpr uint32_t kTypeFunctionBits = 0x7FF000;

// Words of the XQuery blocks that the Parts of the statement code name.
enum : uintptr_t {
  // This word and the next are the two kinds given to WritePredicateGroups: the first for
  // predicates inside a variable's own block, the second for those in a path block.
  kWordVariablePredicate = 137,
  kWordColumnPredicate = 205,
  kWordConversionsEnd = 204,
  kWordNextItem = 191,
  kWordNextColumn = 197,
};

bool StartsQuery(int32_t code) { return code == kKwFor || code == kKwLet || code == kKwSelect; }
bool StartsStatement(int32_t code) {
  return StartsQuery(code) || code == kKwInsert || code == kKwUpdate || code == kKwDelete;
}
bool IsAction(int32_t code) {
  return code == kKwReturn || code == kKwDelete || code == kKwRename || code == kKwReplace || code == kKwInsert ||
         code == kXqDelete || code == kXqInsert;
}
// The characters of a plain step name. Others, such as [ or *, end the name, and ResolveDocuments
// then leaves that step in the path.
bool IsStepChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-' || c == ':';
}

// The address of the owning token keeps the names apart as long as the owners are different
// tokens. 16 hex digits and the end mark fit well into 32 bytes.
std::string HexName(const void* address) {
  char name[32];
  std::snprintf(name, sizeof name, "%llX", static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(address)));
  return name;
}

}  // namespace

// Recognizes what ResolveVariableToken makes of a variable reference, so the three fields tested
// here and set there have to stay in step.
bool CImdbAnalyzer::IsPathColumn(const ImdbToken& token) const {
  return token.code == kName && token.columnIndex == kValueColumn && token.columnType == kNodeValue;
}

// With a code of 0 the error left by CreateXmlTable stands; otherwise the given code replaces it.
// The table is listed at once, so that DropStatementTables finds it after a later failure.
CImdbTable* CImdbAnalyzer::TemporaryTable(const void* owner, uint32_t code) {
  if (tempTables_.size() == kMaxStatementTables) {
    Fail(810, cursor_);
    return nullptr;
  }
  const std::string name = HexName(owner);
  CImdbTable* table = CreateXmlTable(name.c_str(), static_cast<uint32_t>(name.size()), false, false);
  if (!table) {
    if (code) error_ = code;
    return nullptr;
  }
  tempTables_.push_back(table);
  return table;
}

// Temporary and LET tables go entirely. The statement's XML tables stay and lose only their token
// rows, and that only if they are marked as touched. Emptying the two lists keeps a second call
// from dropping the same tables again.
void CImdbAnalyzer::DropStatementTables() {
  for (CImdbTable* table : tempTables_) instance_->DropTable(table);
  for (CImdbTable* table : letTables_) instance_->DropTable(table);
  for (CImdbTable* table : xmlTables_)
    if (table->flags & kTableXmlTouched) instance_->DropTokenRows(table);
  tempTables_.clear();
  letTables_.clear();
}

// --- entry -------------------------------------------------------------------

int CImdbAnalyzer::AnalyzeXql(uintptr_t* code, char* text, uint32_t* error, uint32_t* position, ImdbToken* tokens) {
  Reset(text, tokens);
  xquery_ = true;
  code_ = code;
  // False while the outermost statement is written. AnalyzeFlwr sets it at its end, so FLWR
  // statements that follow count as nested.
  inSubselect_ = false;
  documentRuns_.clear();
  tempTables_.clear();
  xmlTables_.clear();
  letTables_.clear();
  // ResolveDocuments cuts shared leading steps off the path texts, so it has to run before
  // TokenizePaths, which must see the shortened texts.
  int ok = Tokenize() && ResolveDocuments() && TokenizePaths();
  if (ok) {
    uint32_t end = tokenCount_;
    ok = DispatchXql(end);
    // Comes after the main statement because writing that statement fills the list of subselects.
    if (ok) ok = AnalyzeXqlSubselects();
    if (!ok) DropStatementTables();
  }
  if (write_ <= kStatementCodeWords) code_[write_] = 0;
  *error = ok ? 0 : error_;
  *position = ok ? 0 : errorPosition_;
  return ok;
}

// FOR, LET and DELETE resolve their names before code is written; the other kinds go straight to
// their own routine. SELECT stands only inside a query, so as the first word it fails with 255. An
// empty statement succeeds without code.
int CImdbAnalyzer::DispatchXql(uint32_t end) {
  TableEntry entries[kMaxTableEntries];
  uint32_t entryCount = 0;
  int32_t depth = 0;
  switch (tokens_[0].code) {
    case kKwFor:
    case kKwLet:
      return ResolveVariables(0, end, 0, &entryCount, &serial_, entries, &depth) && AnalyzeFlwr(0, end);
    case kKwLoad:
      return AnalyzeXmlLoad();
    case kKwSave:
      return AnalyzeXmlSave();
    case kKwCreate:
      return AnalyzeXmlCreate();
    case kKwDrop:
      return AnalyzeDrop();
    case kKwInsert:
      return AnalyzeXmlInsertInto();
    case kKwDelete:
      return ResolveNames(0, end, 0, &entryCount, &serial_, entries, &depth) && AnalyzeXmlDeleteFrom();
    case kKwSelect:
      return Fail(255, 0);
    case kEnd:
      return 1;
    default:
      return Fail(137, 0);
  }
}

int CImdbAnalyzer::AnalyzeXqlSubselects() {
  // The count is read anew in each round, because analysing one subselect can queue further ones
  // behind it.
  for (uint32_t n = 0; n < subselectCount_; ++n) {
    const uint32_t first = subselects_[n];
    ImdbToken& token = tokens_[first];
    token.levelLink = static_cast<int32_t>(n + 1);
    // The index of the closing parenthesis, left here when the names were resolved.
    const uint32_t end = static_cast<uint32_t>(token.integer);
    int ok = 1;
    switch (token.code) {
      case kKwFor:
      case kKwLet:
        ok = AnalyzeFlwr(first, end);
        token.flags |= kFlagTable;
        break;
      case kKwSelect:
        ok = AnalyzeSelect(first, end);
        token.flags |= kFlagSqlInXquery;
        break;
      case kKwDelete:
      case kKwUpdate:
      case kKwInsert:
        ok = ChangesSqlTable(first, end);
        if (ok) {
          ok = token.code == kKwDelete   ? AnalyzeDelete(first, end)
               : token.code == kKwUpdate ? AnalyzeUpdate(first, end)
                                         : AnalyzeInsert(first, end);
        }
        token.secondFlags |= kFlag2SqlChange;
        break;
      default:
        ok = Fail(151, first);
        break;
    }
    if (!ok) return 0;
    // The keyword code is replaced only now, since the switch and the choice between the three
    // changes still needed it.
    token.code = (token.flags & kFlagCorrelated) ? kSubselectCorrelated : kSubselectFixed;
    // A subselect that feeds a variable hands it its code and number.
    if (ImdbToken* variable = token.pathList; variable && variable->code == kVariable) {
      // AnalyzeFlwr pointed the query's pathList at the variable that it feeds. The test of the
      // variable's code keeps out a pathList that leads to something else.
      variable->code = token.code;
      variable->secondFlags |= token.flags;
      variable->integer = token.levelLink;
      variable->sourceTable = variable->table;
    }
  }
  return 1;
}

int CImdbAnalyzer::ChangesSqlTable(uint32_t first, uint32_t end) {
  // The table that an INSERT, UPDATE or DELETE inside a query changes: XML
  // tables change through the XML updates only.
  uint32_t target = NextIndex(first + 1);
  // DELETE can have something in front of FROM, so the token after the first FROM is taken;
  // without a FROM it is the token right after DELETE.
  if (tokens_[first].code == kKwDelete) {
    for (uint32_t i = first + 1; i < end; ++i)
      if (tokens_[i].code == kKwFrom) {
        target = NextIndex(i + 1);
        break;
      }
  } else if (tokens_[first].code == kKwInsert && CodeAt(target) == kKwInto) {
    target = NextIndex(target + 1);
  }
  const CImdbTable* table = target < end ? tokens_[target].table : nullptr;
  if (table && (table->flags & kTableXml)) return Fail(83, target);
  return 1;
}

// --- documents and paths -------------------------------------------------------

int CImdbAnalyzer::ResolveDocuments() {
  std::vector<uint32_t> open;
  for (uint32_t i = 0; i < tokenCount_; ++i) {
    ImdbToken& token = tokens_[i];
    if (token.code != kKwDocument) continue;
    if (CImdbTable* table = instance_->FindTable(token.text, token.length)) {
      token.table = table;
      // A table can be named several times but is listed once, because the list is walked later to
      // drop token rows and to write the tables into the code.
      if (std::find(xmlTables_.begin(), xmlTables_.end(), table) == xmlTables_.end()) {
        if (xmlTables_.size() == kMaxStatementTables) return Fail(810, i);
        xmlTables_.push_back(table);
      }
      continue;
    }
    if (open.size() == kMaxDocuments) return Fail(810, i);
    open.push_back(i);
  }
  auto name = [&](uint32_t i) { return std::string(tokens_[i].text, tokens_[i].length); };
  // Brings equal names together, while the stable sort keeps their order in the statement.
  // References b, a, b at tokens 3, 9, 14 become 9, 3, 14 and form the groups 9 and 3, 14.
  std::stable_sort(open.begin(), open.end(), [&](uint32_t a, uint32_t b) { return name(a) < name(b); });
  for (size_t first = 0; first < open.size();) {
    size_t last = first;
    while (last + 1 < open.size() && name(open[last + 1]) == name(open[first])) ++last;
    CImdbTable* table = TemporaryTable(&tokens_[open[last]], 0);
    if (!table) return 0;
    DocumentRun run{table, open[first], {}};
    // Steps that every reference begins with move into the table's root.
    bool paths = tokens_[open[first]].pathText && std::strncmp(tokens_[open[first]].pathText, "//", 2) != 0;
    // A single reference without a path has no step to share, so nothing is moved for the whole
    // group.
    for (size_t r = first; r <= last && paths; ++r) paths = tokens_[open[r]].pathText != nullptr;
    // Each round moves one step. The paths /a/b/c and /a/b/d lose /a and then /b, which leaves the
    // root /a/b and the paths /c and /d. The last step always stays, because each reference needs
    // a slash and at least one more character behind the shared step.
    while (paths) {
      const ImdbToken& lead = tokens_[open[first]];
      int32_t length = 1;
      while (length < lead.pathLength && IsStepChar(lead.pathText[length])) ++length;
      if (length == 1 || (length < lead.pathLength && lead.pathText[length] != '/')) break;
      bool shared = true;
      for (size_t r = first; r <= last && shared; ++r) {
        const ImdbToken& t = tokens_[open[r]];
        shared = t.pathLength >= length + 2 && std::memcmp(t.pathText, lead.pathText, length) == 0 &&
                 t.pathText[length] == '/';
      }
      if (!shared) break;
      const std::string step(lead.pathText + 1, length - 1);
      // The step needs an id in the table although it leaves the paths, since the references keep
      // it in tokenId. After the loop they hold the id of the last step that was moved.
      const uint32_t id = instance_->AddToken(table, step.c_str(), static_cast<uint32_t>(step.size()));
      if (!id) return Fail(instance_->error ? instance_->error : 7, open[first]);
      run.root += "/" + step;
      for (size_t r = first; r <= last; ++r) {
        ImdbToken& t = tokens_[open[r]];
        t.pathText += length;
        t.pathLength -= length;
        t.tokenId = static_cast<int32_t>(id);
      }
    }
    for (size_t r = first; r <= last; ++r) tokens_[open[r]].table = table;
    documentRuns_.push_back(std::move(run));
    first = last + 1;
  }
  return 1;
}

// Puts the tokens of each path into the same array, behind those of the statement. Later loops
// over a pathList run until kEnd, so each list needs its closing slot.
int CImdbAnalyzer::TokenizePaths() {
  CImdbAnalyzer paths;
  paths.SetInstance(instance_);
  // Leaves the slot at tokenCount_ alone, so that the statement's own tokens stay closed off from
  // the paths.
  uint32_t next = tokenCount_ + 1;
  usedLow_ = kTokenSlots;
  auto cut = [&](uint32_t index) {
    ImdbToken& token = tokens_[index];
    token.pathList = &tokens_[next];
    uint32_t error = 0;
    uint32_t position = 0;
    if (!paths.TokenizePath(token.pathText, static_cast<uint32_t>(token.pathLength), &error, &position, tokens_,
                            &next)) {
      error_ = error;
      errorPosition_ = position;
      return 0;
    }
    ++next;  // the empty slot that ends the path
    return 1;
  };
  std::vector<uint32_t> inner;
  for (uint32_t i = 0; i < tokenCount_; ++i) {
    const int32_t c = tokens_[i].code;
    if (!tokens_[i].pathText || (c != kKwDocument && c != kVariable && c != kTableRef)) continue;
    if (!cut(i)) return 0;
    inner.insert(inner.end(), paths.PathVariables().begin(), paths.PathVariables().end());
  }
  // Predicates inside a path can hold variables with paths of their own. The list grows while it
  // is walked, so an index is used; an iterator would be invalid after the insert.
  for (size_t k = 0; k < inner.size(); ++k) {
    if (!tokens_[inner[k]].pathText || tokens_[inner[k]].pathList) continue;
    if (next >= kTokenSlots) return Fail(16, kTokenSlots - 1);
    if (!cut(inner[k])) return 0;
    inner.insert(inner.end(), paths.PathVariables().begin(), paths.PathVariables().end());
  }
  return 1;
}

// --- variables -------------------------------------------------------------------

int CImdbAnalyzer::ResolveVariableToken(ImdbToken& token, uint32_t position, int32_t level, uint32_t entryCount,
                                        TableEntry* entries, int32_t* depth) {
  int hit = -1;
  // Searched from the newest entry back, so an inner variable hides an outer one of the same name.
  for (int k = static_cast<int>(entryCount) - 1; k >= 0 && hit < 0; --k)
    if (entries[k].length == token.length && std::memcmp(entries[k].name, token.text, token.length) == 0) hit = k;
  if (hit < 0) return Fail(211, position);
  const TableEntry& entry = entries[hit];
  // defining_ holds the serial of the variable whose source is being read at that level. A query
  // inside that source must not use the variable itself, because it has no value yet. The value 0
  // means that no definition is under way.
  if (entry.level >= 0 && entry.level < 32 && entry.serial != 0 && defining_[entry.level] == entry.serial)
    return Fail(253, position);
  // On the same level the link is the distance back from the newest entry: with entries a, b, c, a
  // reference to a gets 3 - 1 - 0 = 2. For an outer level it is the variable's serial. AnalyzeFlwr
  // tells the two apart by the sign, so serials have to be negative.
  if (entry.level == level) {
    token.levelLink = static_cast<int32_t>(entryCount) - 1 - hit;
  } else {
    // The depth records how far out the reference reaches: a query at level 3 that uses a variable
    // of level 1 reports 2.
    token.levelLink = entry.serial;
    *depth = std::max(*depth, level - entry.level);
  }
  token.code = kName;
  token.table = entry.table;
  token.columnIndex = kValueColumn;
  token.columnType = kNodeValue;
  // The path is compiled first; the variables in its predicates are then looked up in the same
  // entries.
  if (ImdbToken* own = token.pathList) {
    return CompilePath(&token, own) && ResolvePathVariables(own, level, entryCount, entries, depth);
  }
  token.pathText = StorePattern("");
  token.pathLength = 0;
  token.integer = 1;
  return 1;
}

void CImdbAnalyzer::TakeSourcePattern(ImdbToken& variable, const ImdbToken& source) {
  // The variable binds the nodes of its source's path: it carries the
  // compiled pattern, the last step's id and the path's marks.
  if (!source.pathList) return;
  variable.pathText = source.pathText;
  variable.pathLength = source.pathLength;
  variable.tokenId = source.tokenId;
  variable.flags |= source.flags & (kFlagWildcard | kFlagAlternatives | kFlagPredicates);
  variable.secondFlags |= source.secondFlags & (kFlag2Attribute | kFlag2Children);
}

// Enters one variable with its table. The table is the one of its source, or a new temporary one
// if the source is a subselect or an SQL table.
int CImdbAnalyzer::DefineVariable(uint32_t index, uint32_t end, int32_t level, uint32_t* entryCount, int32_t* serial,
                                  TableEntry* entries) {
  ImdbToken& variable = tokens_[index];
  // Saved first, because a variable that draws on another one gets that one's path written over
  // its text and length below, while the entry needs the name.
  const char* name = variable.text;
  const int32_t length = variable.length;
  const char* path = nullptr;
  int32_t pathLength = 0;
  // Starts behind the variable and IN. Tokens such as aggregate words are passed over until a
  // source appears. WHERE or an action sets j to end, and the loop's increment then leaves it past
  // end, which the check below also catches.
  uint32_t j = index + 2;
  for (; j < end; ++j) {
    const int32_t c = tokens_[j].code;
    // The keyword TABLE shares its code with table references, which have
    // their table.
    const bool reference = c == kTableRef && tokens_[j].table;
    if (c == kVariable || c == kKwDocument || reference || (c == '(' && StartsQuery(CodeAt(j + 1)))) break;
    if (c == kKwWhere || IsAction(c)) j = end;
  }
  if (j >= end) return Fail(233, index + 2);
  ImdbToken& source = tokens_[j];
  cursor_ = j;
  if (source.code == kVariable) {
    int hit = -1;
    for (int k = static_cast<int>(*entryCount) - 1; k >= 0 && hit < 0; --k)
      if (entries[k].length == source.length && std::memcmp(entries[k].name, source.text, source.length) == 0) hit = k;
    if (hit < 0) return Fail(211, j);
    variable.table = entries[hit].table;
    variable.pathList = source.pathList;
    variable.text = const_cast<char*>(entries[hit].path);
    variable.length = entries[hit].pathLength;
    path = source.pathText;
    pathLength = source.pathLength;
    // The new code makes the second pass of ResolveVariables bind this token like other
    // references.
    source.code = kVariableSource;
  } else if (source.code == kKwDocument) {
    variable.table = source.table;
    variable.pathList = source.pathList;
    variable.tokenId = source.tokenId;
    if (source.pathList && !CompilePath(&source, source.pathList)) return 0;
    TakeSourcePattern(variable, source);
    path = source.pathText;
    pathLength = source.pathLength;
  } else if (source.code == '(') {
    // Named after the first token of the query, while the SQL branch below uses the variable's
    // token, so the names cannot collide.
    CImdbTable* table = TemporaryTable(&tokens_[j + 1], 76);
    if (!table) return 0;
    variable.table = table;
  } else if (source.table->flags & kTableXml) {
    variable.table = source.table;
    variable.secondFlags |= kFlag2XmlTable;
    variable.pathList = source.pathList;
    if (std::find(xmlTables_.begin(), xmlTables_.end(), source.table) == xmlTables_.end()) {
      if (xmlTables_.size() == kMaxStatementTables) return Fail(810, j);
      xmlTables_.push_back(source.table);
    }
    if (source.pathList && !CompilePath(&source, source.pathList)) return 0;
    TakeSourcePattern(variable, source);
    path = source.pathText;
    pathLength = source.pathLength;
  } else {
    if (source.pathText) return Fail(247, j);
    CImdbTable* table = TemporaryTable(&variable, 80);
    if (!table) return 0;
    variable.table = table;
    // AnalyzeFlwr looks for this mark to write the SQL table and the temporary table as a pair for
    // the conversion.
    variable.secondFlags |= kFlag2SqlSource;
    variable.sourceTable = source.table;
  }
  // Only the same level is compared. A variable of an outer level may have the same name and is
  // then hidden.
  for (uint32_t k = 0; k < *entryCount; ++k)
    if (entries[k].level == level && entries[k].length == length && std::memcmp(entries[k].name, name, length) == 0)
      return Fail(209, index);
  // The test looks one entry ahead, so the last place of the array stays unused.
  if (*entryCount + 1 >= kMaxTableEntries) return Fail(210, index);
  entries[(*entryCount)++] = TableEntry{name, length, path, pathLength, variable.table, level, *serial};
  variable.flags |= kFlagTable;
  variable.levelLink = *serial;
  // From here to the next definition, WHERE or action of this level, the variable counts as being
  // defined.
  if (level >= 0 && level < 32) defining_[level] = *serial;
  // Each variable gets a serial of its own, also across levels, because the counter is shared and
  // only runs downwards.
  --*serial;
  return 1;
}

// Works in two passes over one level. The first defines the variables and descends into nested
// statements, which see the entries made so far. The second binds the references of this level and
// jumps over the nested statements. At the end the entries of this level are dropped, so they stay
// unknown outside.
int CImdbAnalyzer::ResolveVariables(uint32_t start, uint32_t end, int32_t level, uint32_t* entryCount, int32_t* serial,
                                    TableEntry* entries, int32_t* depth) {
  const uint32_t levelStart = *entryCount;
  bool where = false;
  for (uint32_t i = start; i < end; ++i) {
    ImdbToken& token = tokens_[i];
    const int32_t c = token.code;
    if (c == kVariable && !where && !(token.flags & kFlagTable) && CodeAt(i + 1) == kKwIn) {
      if (!DefineVariable(i, end, level, entryCount, serial, entries)) return 0;
      continue;
    }
    if (c == '(' && i + 1 < end) {
      const int32_t next = tokens_[i + 1].code;
      const bool flwr = next == kKwFor || next == kKwLet;
      const bool sql = next == kKwSelect || next == kKwInsert || next == kKwUpdate || next == kKwDelete;
      if (!flwr && !sql) continue;
      const uint32_t close = MatchingClose(i);
      int32_t inner = 0;
      const int ok = flwr ? ResolveVariables(i + 1, close, level + 1, entryCount, serial, entries, &inner)
                          : ResolveNames(i + 1, close, level + 1, entryCount, serial, entries, &inner);
      if (!ok) return 0;
      // inner tells how many levels the nested statement reaches out, and one of them is used up
      // here. A reach of 2 marks the nested query as correlated and passes 1 on, so the query
      // around it is marked by its own caller in turn.
      if (inner > 0) {
        tokens_[i + 1].flags |= kFlagCorrelated;
        --inner;
      }
      *depth = std::max(*depth, inner);
      // The later passes jump over the nested statement with this index.
      tokens_[i + 1].integer = close;
      i = close;
      continue;
    }
    // SELECT and UPDATE stand only in parentheses.
    if ((c == kKwSelect || c == kKwUpdate) && (i == 0 || tokens_[i - 1].code != '(')) return Fail(223, i);
    if (c == kKwWhere) where = true;
    if (IsAction(c) || c == kKwWhere) {
      // The sources end here, so a query inside WHERE or the action may use the last variable too.
      if (level >= 0 && level < 32) defining_[level] = 0;
    }
    // Names stand only for a new name and for the table that RETURN fills.
    const int32_t before = i > 0 ? tokens_[i - 1].code : kEnd;
    if (c == kName && before != kKwTo && before != kKwInto && before != kKwTable && before != kKwSqlTable)
      return Fail(252, i);
  }
  for (uint32_t i = start; i < end; ++i) {
    ImdbToken& token = tokens_[i];
    // A statement keyword behind the parenthesis together with a closing index beyond i identifies
    // a statement that the first pass has already handled.
    if (token.code == '(' && i + 1 < end && tokens_[i + 1].integer > static_cast<int64_t>(i) &&
        (StartsQuery(tokens_[i + 1].code) || tokens_[i + 1].code == kKwInsert || tokens_[i + 1].code == kKwUpdate ||
         tokens_[i + 1].code == kKwDelete)) {
      i = static_cast<uint32_t>(tokens_[i + 1].integer);
      continue;
    }
    if ((token.code == kVariable && !(token.flags & kFlagTable)) || token.code == kVariableSource) {
      if (!ResolveVariableToken(token, i, level, *entryCount, entries, depth)) return 0;
    } else if ((token.code == kKwDocument || token.code == kTableRef || token.code == kVariable) && token.pathList &&
               !(token.secondFlags & kFlag2SqlSource)) {
      if (!ResolvePathVariables(token.pathList, level, *entryCount, entries, depth)) return 0;
    }
  }
  *entryCount = levelStart;
  return 1;
}

// --- FOR/LET statements ------------------------------------------------------------

int CImdbAnalyzer::CreateLetTable(ImdbToken* variable) {
  const std::string name = HexName(variable);
  uint32_t code = 0;
  CImdbTable* table = instance_->CreateTable(false, name.c_str(), static_cast<uint32_t>(name.size()), &code);
  if (!table) return Fail(code, static_cast<uint32_t>(variable - tokens_));
  // Listed before the type check, so that a failure with 251 still leaves the table where
  // DropStatementTables finds it.
  letTables_.push_back(table);
  table->flags = kTableSql;
  std::strcpy(table->columnNames[0], "VALUE");
  table->slotOffset[0] = kRowHeader;
  table->columnCount = 1;
  const uint32_t aggregate = variable->flags & (kFlagMin | kFlagMax | kFlagAvg | kFlagSum);
  // Nodes are the default. The column then holds a node's address as an integer, which is why
  // every type but double gets the integer storage class.
  int32_t type = kNodeValue;
  // COUNT is tested first because it may stand on a text; the other aggregates on a text fail with
  // 251.
  if (variable->flags & kFlagCount) {
    type = kKwInt;
  } else if (aggregate) {
    if (variable->flags & kFlagText) return Fail(251, static_cast<uint32_t>(variable - tokens_));
    const bool integral =
        variable->flags & (kFlagDate | kFlagTime | kFlagDateTime | kFlagPosition | kFlagName | kFlagNumber);
    type = integral ? kKwInt : kKwDouble;
  }
  table->typeToken[0] = type;
  table->storageClass[0] =
      static_cast<uint32_t>(type == kKwDouble ? ImdbStorageClass::kDouble : ImdbStorageClass::kInteger);
  variable->letTable = table;
  return 1;
}

// Moves aggregate words and NOT from tokens of their own onto the path column that follows them.
// The words are marked as consumed and the flags are cleared after that column, so they reach one
// path only.
int CImdbAnalyzer::ApplyPathFlags(ImdbToken* list) {
  uint32_t running = 0;
  for (ImdbToken* t = list; t->code != kEnd; ++t) {
    bool taken = false;
    for (const ImdbAggregateWord& a : kAggregateWords) {
      if (t->code != a.keyword) continue;
      running |= a.flag;
      t->code = kConsumed;
      StripParentheses(static_cast<uint32_t>(t - tokens_));
      taken = true;
      break;
    }
    if (taken) continue;
    // A NOT before BETWEEN, LIKE or IN belongs to that operator and keeps its token.
    if (t->code == kKwNot && t[1].code != kKwBetween && t[1].code != kKwLike && t[1].code != kKwIn) {
      running |= kFlagNot;
      t->code = kConsumed;
      continue;
    }
    if (!IsPathColumn(*t)) continue;
    const uint32_t set = (t->flags | running) & kFlagAggregates;
    // The expression clears the lowest set bit, so it is nonzero if two or more aggregates meet on
    // one path: 110 & 101 = 100 fails with 234, while 100 & 011 = 0 passes.
    if (set & (set - 1)) return Fail(234, static_cast<uint32_t>(t - tokens_));
    t->flags |= running;
    running = 0;
  }
  return 1;
}

// Writes the bracket groups of one path. Two groups come out as bracket token, kind, first
// condition, AND, bracket token, kind, AND, second condition, AND. A path without brackets writes
// nothing.
int CImdbAnalyzer::WritePredicateGroups(ImdbToken* list, uintptr_t kind) {
  if (!list) return 1;
  if (!ApplyPathFlags(list)) return 0;
  bool first = true;
  for (ImdbToken* t = list; t->code != kEnd; ++t) {
    if (t->code != '[') continue;
    ImdbToken* close = t;
    while (close->code != kEnd && close->code != ']') ++close;
    if (close->code != ']') return Fail(106, static_cast<uint32_t>(t - tokens_));
    if (!EmitToken(t) || !Emit(kind) || (!first && !Emit(kOpAnd))) return 0;
    if (!CompilePredicate(static_cast<uint32_t>(t - tokens_), static_cast<uint32_t>(close - tokens_)) || !Emit(kOpAnd))
      return 0;
    first = false;
    t = close;
  }
  return 1;
}

int CImdbAnalyzer::WritePathPredicates(uint32_t from, uint32_t to) {
  for (uint32_t i = from; i < to; ++i) {
    ImdbToken& token = tokens_[i];
    // A nested statement writes the blocks of its own columns.
    if (i > from && tokens_[i - 1].code == '(' && StartsStatement(token.code) &&
        token.integer > static_cast<int64_t>(i)) {
      i = static_cast<uint32_t>(token.integer);
      continue;
    }
    if (!IsPathColumn(token) || !(token.flags & kFlagPredicates) || !token.pathList) continue;
    if (!Emit(kBlockPathPredicates) || !EmitToken(&token) ||
        !WritePredicateGroups(token.pathList, kWordColumnPredicate) || !Emit(kBlockPathPredicatesEnd))
      return 0;
  }
  return 1;
}

// Writes one FOR or LET statement, outermost or nested. It pairs the variables with their sources,
// writes the setup blocks, then WHERE, the action and ORDER BY, and last the table lists and path
// predicates. It relies on the flags, links and closing indexes that ResolveVariables left in the
// tokens.
int CImdbAnalyzer::AnalyzeFlwr(uint32_t first, uint32_t end) {
  std::vector<ImdbToken*> variables;
  ImdbToken* pending = nullptr;
  int32_t clause = 0;
  // False from a variable until its source is seen; the next FOR or LET checks it.
  bool sourced = true;
  uint32_t i = first;
  for (; i < end; ++i) {
    ImdbToken& token = tokens_[i];
    const int32_t c = token.code;
    if (c == kKwWhere || IsAction(c)) break;
    if (c == kKwFor || c == kKwLet) {
      if (!sourced) return Fail(clause == kKwFor ? 213 : 214, i);
      clause = c;
      pending = nullptr;
      continue;
    }
    if (c == ',' || c == ')' || c == kConsumed) continue;
    if (c == '(') {
      if (i + 1 < end && StartsQuery(tokens_[i + 1].code)) {
        if (!pending) {
          if (tokens_[i + 1].code == kKwSelect) return Fail(215, i);
          return Fail(225, i);
        }
        token.code = kConsumed;
        ImdbToken& query = tokens_[i + 1];
        // A link back from the query to its variable. AnalyzeXqlSubselects follows it to hand over
        // the subselect's code and number.
        query.pathList = pending;
        pending->flags |= kFlagSubselectSource;
        if (subselectCount_ == kMaxSubselects) return Fail(19, i);
        subselects_[subselectCount_++] = i + 1;
        sourced = true;
        // Jumps to the closing parenthesis, because the query is written later from the list of
        // subselects.
        i = static_cast<uint32_t>(query.integer);
      }
      continue;
    }
    if (c == kVariable && (token.flags & kFlagTable)) {
      if (!clause) return Fail(226, i);
      variables.push_back(&token);
      if (clause == kKwLet) token.flags |= kFlagLet;
      token.columnType = -146;
      pending = &token;
      sourced = false;
      continue;
    }
    if (c == kKwIn) {
      if (!pending) return Fail(225, i);
      continue;
    }
    if (c == kKwDocument || (c == kTableRef && token.table)) {
      if (!pending) return Fail(225, i);
      token.code = kConsumed;
      // A path written on the document itself ends in its type function
      // here, as a path on a variable ends in it on its name.
      pending->flags |= token.flags & kTypeFunctionBits;
      pending->flags |= kFlagDocumentSource;
      sourced = true;
      continue;
    }
    // A source variable, which ResolveVariableToken has turned into a name. Its link and compiled
    // path move to the variable being defined, and the sign of the link tells the same level from
    // an outer one.
    if (c == kName) {
      if (!pending) return Fail(225, i);
      pending->flags |= token.flags & (kTypeFunctionBits | kFlagWildcard | kFlagAlternatives | kFlagPredicates);
      // Such a variable gets no predicates in its own block; they follow in a path block near the
      // end of the statement.
      if (token.flags & kFlagPredicates) pending->secondFlags |= kFlag2PathPredicates;
      pending->tokenId = token.tokenId;
      pending->integer = token.levelLink;
      pending->pathText = token.pathText;
      pending->pathLength = token.pathLength;
      pending->flags |= token.levelLink >= 0 ? kFlagSameLevelPath : kFlagOuterLevelPath;
      token.code = kConsumed;
      sourced = true;
      continue;
    }
    if (c == kKwMax || c == kKwMin || c == kKwSum || c == kKwAvg || c == kKwCount || c == kKwDistinct) {
      if (!pending) return Fail(225, i);
      if (c == kKwDistinct) {
        pending->flags |= kFlagDistinct;
        continue;
      }
      // An aggregate makes one value of a whole sequence, which only LET can bind. In FOR just
      // DISTINCT is accepted.
      if (clause == kKwFor) return Fail(222, i);
      pending->flags |= c == kKwMax   ? kFlagMax
                        : c == kKwMin ? kFlagMin
                        : c == kKwSum ? kFlagSum
                        : c == kKwAvg ? kFlagAvg
                                      : kFlagCount;
      pending->columnType = c == kKwCount ? kKwInt : kKwDouble;
      continue;
    }
    return Fail(233, i);
  }
  // The statement's first word is four times the number of variables, 12 for three. Its place is
  // remembered because it is stored once more at the end.
  const uint32_t header = write_;
  if (!Emit(4 * variables.size())) return 0;
  // Documents are loaded with the outermost statement only. The root from ResolveDocuments is
  // added to the name, so a.xml with the root /a/b becomes a.xml/a/b. The text has to be stored
  // with an end mark, as strlen measures it next.
  if (!inSubselect_) {
    for (const DocumentRun& run : documentRuns_) {
      ImdbToken& document = tokens_[run.token];
      document.text = StorePattern(std::string(document.text, document.length) + run.root);
      document.length = static_cast<int32_t>(std::strlen(document.text));
      if (!Emit(kBlockDocumentLoad) || !EmitToken(&document) || !Emit(kOpXmlLoad) || !Emit(kBlockDocumentLoadEnd))
        return 0;
    }
  }
  if (!Emit(kBlockConversions)) return 0;
  for (ImdbToken* v : variables) {
    // Only variables over SQL tables need a conversion. For each, the SQL table goes out first and
    // the temporary table that takes its rows second.
    if (!(v->secondFlags & kFlag2SqlSource)) continue;
    if (!Emit(kOpPush) || !Emit(reinterpret_cast<uintptr_t>(v->sourceTable)) || !Emit(kOpPush) ||
        !Emit(reinterpret_cast<uintptr_t>(v->table)))
      return 0;
  }
  if (!Emit(kWordConversionsEnd) || !Emit(kBlockConversionsEnd) || !Emit(kBlockVariables)) return 0;
  // Written from last to first: for a, b, c the order is c, b, a. The blocks for the single
  // variables further down run forward.
  for (auto v = variables.rbegin(); v != variables.rend(); ++v) {
    const uint32_t set = (*v)->flags & (kFlagMin | kFlagMax | kFlagAvg | kFlagSum | kFlagCount);
    if (set & (set - 1)) return Fail(234, static_cast<uint32_t>(*v - tokens_));
    if (((*v)->flags & kFlagLet) && !CreateLetTable(*v)) return 0;
    if (!EmitToken(*v)) return 0;
  }
  if (!Emit(kBlockVariablesEnd)) return 0;
  // The action that the statement ends in.
  uint32_t action = i;
  if (CodeAt(i) == kKwWhere) {
    // The action is located before the condition is written, because MarkAggregates needs the
    // range and the condition has to end right at the action. Tokens left between them fail with
    // 146.
    for (action = i + 1; action < end && !IsAction(tokens_[action].code); ++action) {
      const int32_t c = tokens_[action].code;
      if (StartsQuery(c) && tokens_[action - 1].code != '(') return Fail(223, action);
      if (c == '(' && action + 1 < end && tokens_[action + 1].integer > static_cast<int64_t>(action) &&
          (StartsQuery(tokens_[action + 1].code) || tokens_[action + 1].code == kKwInsert ||
           tokens_[action + 1].code == kKwUpdate || tokens_[action + 1].code == kKwDelete))
        action = static_cast<uint32_t>(tokens_[action + 1].integer);
    }
    if (!MarkAggregates(i, action) || !Emit(kBlockXqWhere)) return 0;
    uint32_t cursor = i + 1;
    if (!ParseCondition(&cursor) || !Emit(kBlockXqWhereEnd)) return 0;
    if (cursor < action) return Fail(146, cursor);
  }
  for (ImdbToken* v : variables) {
    if (!Emit(kBlockForVariable) || !EmitToken(v)) return 0;
    if (!(v->secondFlags & kFlag2PathPredicates) && !WritePredicateGroups(v->pathList, kWordVariablePredicate))
      return 0;
    if (!Emit(kBlockForVariableEnd)) return 0;
  }
  if (!Emit(kBlockXqFilters)) return 0;
  // The action part, up to ORDER BY, GROUP or the end.
  uint32_t stop = action;
  // Finds the end of the action part and recodes tokens on the way: SQL aggregate words become the
  // path aggregates, and a DELETE or INSERT outside parentheses becomes a node update. The switch
  // on the action below depends on this having run.
  for (int depth = 0; stop < end; ++stop) {
    ImdbToken& token = tokens_[stop];
    const int32_t c = token.code;
    if (c == '(') ++depth;
    if (c == ')') --depth;
    if (depth <= 0 && (c == kKwOrder || c == kKwGroup)) break;
    switch (c) {
      case kKwSqlSum:
        token.code = kKwSum;
        break;
      case kKwSqlMin:
        token.code = kKwMin;
        break;
      case kKwSqlMax:
        token.code = kKwMax;
        break;
      case kKwSqlDistinct:
        token.code = kKwDistinct;
        break;
      case kKwSqlCount:
        token.code = kKwCount;
        break;
      case kKwSqlAvg:
        token.code = kKwAvg;
        break;
      default:
        break;
    }
    const bool afterParenthesis = stop > 0 && tokens_[stop - 1].code == '(';
    if ((StartsQuery(c) || c == kKwUpdate) && !afterParenthesis) return Fail(223, stop);
    if (c == kKwDelete && !afterParenthesis) token.code = kXqDelete;
    if (c == kKwInsert && !afterParenthesis) token.code = kXqInsert;
    if (afterParenthesis && token.integer > static_cast<int64_t>(stop) &&
        (StartsQuery(c) || c == kKwUpdate || c == kKwDelete || c == kKwInsert)) {
      // Lands on the closing parenthesis, which the loop's increment then skips. It is therefore
      // not counted there, and depth has to be lowered here.
      stop = static_cast<uint32_t>(token.integer);
      --depth;
    }
  }
  int ok = 0;
  switch (CodeAt(action)) {
    case kKwReturn:
      ok = WriteReturn(action, stop);
      break;
    case kXqDelete:
      ok = WriteNodeDelete(action, stop);
      break;
    case kKwRename:
      ok = WriteNodeRename(action, stop);
      break;
    case kKwReplace:
      ok = WriteNodeReplace(action, stop);
      break;
    case kXqInsert:
      ok = WriteNodeInsert(action, stop);
      break;
    default:
      return Fail(238, action < end ? action : first);
  }
  if (!ok) return 0;
  if (stop < end && tokens_[stop].code == kKwOrder) {
    if (CodeAt(stop + 1) != kKwBy) return Fail(139, stop + 1);
    if (!WriteOrder(stop + 2, end)) return 0;
  }
  // These lists cover the whole statement with its subselects, so only the outermost one writes
  // them. The LET tables below are listed by each statement for itself.
  if (!inSubselect_) {
    if (!Emit(kBlockTempTables)) return 0;
    for (CImdbTable* table : tempTables_)
      if (!Emit(kOpPush) || !Emit(reinterpret_cast<uintptr_t>(table))) return 0;
    if (!Emit(kBlockTempTablesEnd) || !Emit(kBlockDocumentTables)) return 0;
    for (CImdbTable* table : xmlTables_)
      if ((table->flags & kTableXmlTouched) && (!Emit(kOpPush) || !Emit(reinterpret_cast<uintptr_t>(table)))) return 0;
    if (!Emit(kBlockDocumentTablesEnd)) return 0;
  }
  if (!Emit(kBlockLetTables)) return 0;
  for (ImdbToken* v : variables)
    if (v->letTable && (!Emit(kOpPush) || !Emit(reinterpret_cast<uintptr_t>(v->letTable)))) return 0;
  if (!Emit(kBlockLetTablesEnd)) return 0;
  // The paths of the WHERE clause and of the action carry their own predicates.
  if (!WritePathPredicates(i, stop)) return 0;
  for (ImdbToken* v : variables) {
    if (!(v->secondFlags & kFlag2PathPredicates) || !v->pathList) continue;
    if (!Emit(kBlockPathPredicates) || !EmitToken(v) || !WritePredicateGroups(v->pathList, kWordColumnPredicate) ||
        !Emit(kBlockPathPredicatesEnd))
      return 0;
  }
  if (!Emit(kOpStop)) return 0;
  code_[header] = 4 * variables.size();
  // Set last, so that the action above still saw the outermost state. Node updates in the
  // statements that follow are refused because of it.
  inSubselect_ = true;
  return 1;
}

// --- actions -------------------------------------------------------------------------

int CImdbAnalyzer::WriteReturn(uint32_t first, uint32_t stop) {
  // RETURN ... INTO [SHARED] TABLE | SQLTABLE name fills a table instead.
  uint32_t into = 0;
  // Looks for INTO outside parentheses, so one inside a nested INSERT is ignored. Index 0 can
  // stand for none, because INTO comes after the action's first token.
  for (uint32_t i = first + 1, depth = 0; i < stop; ++i) {
    const int32_t c = tokens_[i].code;
    if (c == '(') ++depth;
    if (c == ')' && depth) --depth;
    if (c == kKwInto && !depth) into = i;
  }
  ImdbToken* target = nullptr;
  if (into) {
    uint32_t at = NextIndex(into + 1);
    const bool shared = CodeAt(at) == kKwShared;
    if (shared) at = NextIndex(at + 1);
    const int32_t kind = CodeAt(at);
    if (kind == kKwTable || kind == kKwSqlTable) at = NextIndex(at + 1);
    if (at >= stop || (CodeAt(at) != kName && CodeAt(at) != kString)) return Fail(107, at);
    target = &tokens_[at];
    // SQLTABLE gives 1, and TABLE or no word at all gives 2. SHARED adds 2, so a shared SQL table
    // is 3 and a shared XML table 4.
    target->integer = (kind == kKwSqlTable ? 1 : 2) + (shared ? 2 : 0);
    stop = into;
  }
  if (!Emit(target ? kBlockResultTable : kBlockReturn)) return 0;
  if (target && !EmitToken(target)) return 0;
  uint32_t items = 0;
  cursor_ = NextIndex(first + 1);
  while (cursor_ < stop) {
    const int32_t c = Current();
    // DISTINCT without a parenthesis holds for whole result rows and gets a word of its own;
    // followed by one it is left to ParseExpression.
    if (c == kKwDistinct && CodeAt(NextIndex(cursor_ + 1)) != '(') {
      if (!Emit(kOpDistinctTuples)) return 0;
      Advance();
      continue;
    }
    if (c == ',') {
      if (!Emit(kWordNextColumn)) return 0;
      items = 0;
      Advance();
      continue;
    }
    if (c == '{' || c == '}') {
      Advance();
      continue;
    }
    // XML text that opens a column goes out as a marker and its token. Later in the same column it
    // is parsed like other expressions.
    if (c == kXmlText && items == 0) {
      if (write_ + 2 > kStatementCodeWords) return Fail(18, cursor_);
      code_[write_++] = kBlockXmlText;
      code_[write_++] = reinterpret_cast<uintptr_t>(&tokens_[cursor_]);
      Advance();
    } else if (c == '(' && StartsStatement(CodeAt(NextIndex(cursor_ + 1)))) {
      if (!ParseSubselect()) return 0;
    } else if (!ParseExpression()) {
      // Code 18 means that the code has no room left and is kept. Other parse errors are replaced
      // by 248 at the current token.
      if (error_ != 18) {
        error_ = 248;
        errorPosition_ = cursor_;
      }
      return 0;
    }
    // From the second item of a column on, a word joins the item to what came before. Two items in
    // the first column and one in the second give item, item, next item, next column, item, next
    // column.
    if (++items > 1 && !Emit(kWordNextItem)) return 0;
  }
  // No comma follows the last column, so it is closed here. The end word of the table block is the
  // block's own code plus one, so the two constants have to stay adjacent.
  return Emit(kWordNextColumn) && Emit(target ? kBlockResultTable + 1 : kBlockReturnEnd);
}

// Accepts several targets separated by commas. Each has to be a node itself, so aggregates fail
// with 263, and type functions or paths marked for children fail with 262.
int CImdbAnalyzer::WriteNodeDelete(uint32_t first, uint32_t stop) {
  if (inSubselect_) return Fail(264, first);
  if (!Emit(kBlockXqDelete)) return 0;
  for (cursor_ = NextIndex(first + 1); cursor_ < stop; Advance()) {
    ImdbToken& target = tokens_[cursor_];
    if (target.code == ',') continue;
    if (!IsPathColumn(target)) return Fail(261, cursor_);
    if (target.flags & kFlagAggregates) return Fail(263, cursor_);
    if ((target.flags & kTypeFunctionBits) || (target.secondFlags & kFlag2Children)) return Fail(262, cursor_);
    if (!EmitToken(&target)) return 0;
  }
  return Emit(kBlockXqDelete + 1);
}

int CImdbAnalyzer::WriteNodeRename(uint32_t first, uint32_t stop) {
  if (inSubselect_) return Fail(265, first);
  cursor_ = NextIndex(first + 1);
  ImdbToken& target = tokens_[cursor_];
  if (cursor_ >= stop || !IsPathColumn(target)) return Fail(266, cursor_);
  if (target.flags & kFlagAggregates) return Fail(269, cursor_);
  if ((target.flags & kTypeFunctionBits) || (target.secondFlags & kFlag2Children)) return Fail(270, cursor_);
  Advance();
  if (Current() != kKwTo) return Fail(267, cursor_);
  Advance();
  ImdbToken& name = tokens_[cursor_];
  if (cursor_ >= stop || (name.code != kName && name.code != kString)) return Fail(268, cursor_);
  // A bare name and a string are both accepted; the text is stored anew and the token leaves as a
  // string either way.
  name.text = StorePattern(std::string(name.text, name.length));
  name.code = kString;
  Advance();
  return Emit(kBlockXqRename) && EmitToken(&target) && EmitToken(&name) && Emit(kBlockXqRename + 1);
}

// Reads the new content for replace and insert: a query, an attribute with name and value, or a
// string or name. It starts at *cursor and moves that past the source only on success. The two
// codes let each caller report a bad source under its own number.
int CImdbAnalyzer::NodeSource(uint32_t* cursor, uint32_t subselectError, uint32_t otherError) {
  cursor_ = *cursor;
  const int32_t c = Current();
  if (c == '(') {
    if (!StartsQuery(CodeAt(NextIndex(cursor_ + 1)))) return Fail(subselectError, cursor_);
    if (!ParseSubselect()) return 0;
  } else if (c == kKwAttribute) {
    ImdbToken& attribute = tokens_[cursor_];
    Advance();
    if (Current() != '(') return Fail(277, cursor_);
    Advance();
    if (Current() != kString) return Fail(278, cursor_);
    ImdbToken& name = tokens_[cursor_];
    Advance();
    if (Current() != ',') return Fail(279, cursor_);
    Advance();
    ImdbToken& value = tokens_[cursor_];
    if (value.code != kFloat && value.code != kInteger && value.code != kString) return Fail(280, cursor_);
    // The attribute's name travels in the path fields of the value token, so one operand carries
    // both. The ATTRIBUTE token follows it in the code.
    value.pathText = name.text;
    value.pathLength = name.length;
    Advance();
    if (Current() == ')') Advance();
    if (!EmitToken(&value) || !EmitToken(&attribute)) return 0;
  } else if (c == kString || c == kName) {
    if (!EmitCurrentToken()) return 0;
    Advance();
  } else if (c == kNull) {
    return Fail(283, cursor_);
  } else {
    return Fail(otherError, cursor_);
  }
  *cursor = cursor_;
  return 1;
}

int CImdbAnalyzer::WriteNodeReplace(uint32_t first, uint32_t stop) {
  if (inSubselect_) return Fail(271, first);
  cursor_ = NextIndex(first + 1);
  ImdbToken& target = tokens_[cursor_];
  if (cursor_ >= stop || !IsPathColumn(target)) return Fail(273, cursor_);
  if (target.flags & kFlagAggregates) return Fail(272, cursor_);
  Advance();
  if (Current() != kKwWith) return Fail(274, cursor_);
  Advance();
  // A type function on the target asks for a new value: target, expression and an equal operator
  // are written in that order. Without one the whole node is replaced, and there the source comes
  // before the target.
  if (target.flags & kTypeFunctionBits) {
    if (!Emit(kBlockXqReplaceValue) || !EmitToken(&target)) return 0;
    // Remembered before parsing, so that an error points at the start of the value and not at the
    // place where the parser stopped.
    const uint32_t value = cursor_;
    if (!ParseExpression()) {
      if (error_ != 18) {
        error_ = 275;
        errorPosition_ = value;
      }
      return 0;
    }
    return Emit(kOpEqual) && Emit(kBlockXqReplaceValue + 1);
  }
  if (!Emit(kBlockXqReplace)) return 0;
  uint32_t cursor = cursor_;
  if (!NodeSource(&cursor, 281, 275)) return 0;
  return EmitToken(&target) && Emit(kBlockXqReplace + 1);
}

// The source is written first and the target second, as in a replacement of whole nodes. The
// statement is refused inside a subselect with 285.
int CImdbAnalyzer::WriteNodeInsert(uint32_t first, uint32_t stop) {
  if (inSubselect_) return Fail(285, first);
  if (!Emit(kBlockXqInsert)) return 0;
  uint32_t cursor = NextIndex(first + 1);
  if (!NodeSource(&cursor, 287, 286)) return 0;
  cursor_ = cursor;
  const int32_t position = Current();
  if (position != kKwBefore && position != kKwAfter && position != kKwInto) return Fail(288, cursor_);
  Advance();
  ImdbToken& target = tokens_[cursor_];
  if (cursor_ >= stop || !IsPathColumn(target)) return Fail(290, cursor_);
  if (target.flags & kFlagAggregates) return Fail(289, cursor_);
  // The target carries the keyword BEFORE, AFTER or INTO with it, so the code needs no separate
  // word for the place.
  target.integer = position;
  Advance();
  return EmitToken(&target) && Emit(kBlockXqInsert + 1);
}

}  // namespace vexo::imdb::compiled
