#include <strings.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "imdb/compiled/analyzer.h"
#include "imdb/compiled/value_classes.h"

namespace vexo::imdb::compiled {
namespace {

bool IsComparisonCode(int32_t code) { return code <= kLess && code >= kGreater; }
bool IsTableToken(const ImdbToken& token) { return token.code == kName && (token.flags & kFlagTable); }
bool IsColumnToken(const ImdbToken& token) { return token.code == kName && !(token.flags & kFlagTable); }

// The six plain comparisons in the order of their outer forms.
int OuterIndex(int32_t code) {
  switch (code) {
    case kLess:
      return 0;
    case kLessEqual:
      return 1;
    case kEqual:
      return 2;
    case kNotEqual:
      return 3;
    case kGreaterEqual:
      return 4;
    case kGreater:
      return 5;
    default:
      return -1;
  }
}

enum JoinKind : int32_t { kNoJoin = 0, kInnerJoin, kLeftJoin, kRightJoin, kFullJoin, kCrossJoin };

}  // namespace

int CImdbAnalyzer::AnalyzeSql(uintptr_t* code, char* text, uint32_t* error, uint32_t* position, ImdbToken* tokens) {
  Reset(text, tokens);
  code_ = code;
  int ok = Tokenize();
  if (ok) {
    uint32_t end = tokenCount_;
    // FOR UPDATE: the range ends before the UPDATE, which the SELECT still sees.
    if (end >= 2 && tokens_[end - 1].code == kKwUpdate && tokens_[end - 2].code == kKwFor) --end;
    TableEntry entries[kMaxTableEntries];
    uint32_t entryCount = 0;
    int32_t serial = -1;
    int32_t depth = 0;
    const int32_t first = tokens_[0].code;
    switch (first) {
      case kKwSelect:
      case kKwGrab:
      case kKwDelete:
      case kKwUpdate:
      case kKwInsert:
        // The keyword that the statement needs comes before its names.
        if (first == kKwInsert   ? !FindAtDepth(1, end, kKwInto)
            : first == kKwUpdate ? !FindAtDepth(1, end, kKwSet)
                                 : !FindAtDepth(1, end, kKwFrom)) {
          ok = Fail(first == kKwInsert ? 159 : first == kKwUpdate ? 155 : 138, 0);
          break;
        }
        ok = ResolveNames(0, end, 0, &entryCount, &serial, entries, &depth);
        if (ok && first == kKwSelect) ok = AnalyzeSelect(0, end);
        if (ok && first == kKwGrab) ok = AnalyzeGrab(0, end);
        if (ok && first == kKwDelete) ok = AnalyzeDelete(0, end);
        if (ok && first == kKwUpdate) ok = AnalyzeUpdate(0, end);
        if (ok && first == kKwInsert) ok = AnalyzeInsert(0, end);
        if (ok) ok = AnalyzeSubselects();
        break;
      case kKwCreate:
        ok = AnalyzeCreate();
        break;
      case kKwDrop:
        ok = AnalyzeDrop();
        break;
      case kKwRename:
        ok = AnalyzeRename();
        break;
      case kKwLoad:
        ok = AnalyzeLoad();
        break;
      case kKwSave:
        ok = AnalyzeSave();
        break;
      case kEnd:
        break;  // an empty statement: nothing to run
      default:
        ok = Fail(137, 0);
        break;
    }
  }
  if (write_ <= kStatementCodeWords) code_[write_] = 0;
  *error = ok ? 0 : error_;
  *position = ok ? 0 : errorPosition_;
  return ok;
}

int CImdbAnalyzer::AnalyzeSubselects() {
  for (uint32_t n = 0; n < subselectCount_; ++n) {
    const uint32_t first = subselects_[n];
    ImdbToken& token = tokens_[first];
    token.levelLink = static_cast<int32_t>(n + 1);
    const uint32_t end = static_cast<uint32_t>(token.integer);
    if (!AnalyzeSelect(first, end)) return 0;
    token.code = (token.flags & kFlagCorrelated) ? kSubselectCorrelated : kSubselectFixed;
  }
  return 1;
}

// --- name resolution -------------------------------------------------------

uint32_t CImdbAnalyzer::FindAtDepth(uint32_t first, uint32_t end, int32_t code) const {
  int depth = 0;
  for (uint32_t i = first; i < end; ++i) {
    const int32_t c = tokens_[i].code;
    if (c == '(') ++depth;
    if (c == ')') --depth;
    if (c == code && depth <= 0) return i;
  }
  return 0;
}

int CImdbAnalyzer::FindColumn(const CImdbTable* table, const ImdbToken& name) {
  for (uint32_t k = 0; k < kMaxColumns; ++k) {
    const char* column = table->columnNames[k];
    if (static_cast<int32_t>(std::strlen(column)) == name.length && name.length > 0 &&
        strncasecmp(column, name.text, name.length) == 0)
      return static_cast<int>(k);
  }
  return -1;
}

int CImdbAnalyzer::AddEntry(ImdbToken& token, const char* name, int32_t length, CImdbTable* table, int32_t level,
                            uint32_t* entryCount, int32_t* serial, TableEntry* entries, uint32_t position) {
  for (uint32_t k = 0; k < *entryCount; ++k) {
    const TableEntry& e = entries[k];
    if (e.level == level && e.length == length && strncasecmp(e.name, name, length) == 0) return Fail(129, position);
  }
  if (*entryCount + 1 >= kMaxTableEntries) return Fail(136, position);
  entries[(*entryCount)++] = TableEntry{name, length, nullptr, 0, table, level, *serial};
  token.table = table;
  token.flags |= kFlagTable;
  token.levelLink = *serial;
  --*serial;
  return 1;
}

int CImdbAnalyzer::ResolveTables(uint32_t* index, uint32_t end, int32_t level, uint32_t* entryCount, int32_t* serial,
                                 TableEntry* entries, bool into) {
  uint32_t j = *index + 1;
  if (into) {
    for (;;) {
      if (j >= end || tokens_[j].code != kName) return Fail(128, j);
      ImdbToken& token = tokens_[j];
      CImdbTable* table = instance_->FindTable(token.text, token.length);
      if (!table) return Fail(127, j);
      if (!AddEntry(token, token.text, token.length, table, level, entryCount, serial, entries, j)) return 0;
      if (CodeAt(j + 1) != ',' || CodeAt(j + 2) != kName) break;
      j += 2;
    }
    *index = j;
    return 1;
  }
  while (j < end && tokens_[j].code == '(') ++j;
  if (j >= end || tokens_[j].code != kName) return Fail(128, j);
  for (; j < end; ++j) {
    const int32_t c = tokens_[j].code;
    if (c == kKwWhere || c == kKwFor || c == kKwOrder || c == kKwGroup || c == kKwSelect || c == kKwSet) break;
    if (c != kName || (tokens_[j].flags & kFlagTable)) continue;
    const int32_t before = j > 0 ? tokens_[j - 1].code : 0;
    const int32_t after = CodeAt(j + 1);
    if (before == '.' || after == '.' || IsComparisonCode(before) || IsComparisonCode(after)) continue;
    ImdbToken& name = tokens_[j];
    CImdbTable* table = instance_->FindTable(name.text, name.length);
    if (!table) return Fail(127, j);
    uint32_t alias = j;
    if (after == kKwAs) {
      if (CodeAt(j + 2) != kName) return Fail(128, j + 2);
      alias = j + 2;
      tokens_[j + 1].code = kConsumed;
    } else if (after == kName && j + 1 < end) {
      alias = j + 1;
    }
    ImdbToken& entry = tokens_[alias];
    if (alias != j) {
      if (instance_->FindTable(entry.text, entry.length)) return Fail(130, alias);
      name.code = kConsumed;
    }
    if (!AddEntry(entry, entry.text, entry.length, table, level, entryCount, serial, entries, alias)) return 0;
    j = alias;
  }
  *index = j - 1;
  return 1;
}

int CImdbAnalyzer::ResolveNames(uint32_t start, uint32_t end, int32_t level, uint32_t* entryCount, int32_t* serial,
                                TableEntry* entries, int32_t* depth) {
  const uint32_t levelStart = *entryCount;
  auto subselectEnd = [&](uint32_t from) {
    int open = 0;
    for (uint32_t j = from; j < end; ++j) {
      if (tokens_[j].code == '(') ++open;
      if (tokens_[j].code == ')' && open-- == 0) return j;
    }
    return end;
  };
  // The tables of this level first, so that subselects anywhere in it can
  // refer to them. A level names its tables once: the tables of a second
  // list would stand in no FROM block, and their columns would read rows
  // that the statement does not have.
  bool beforeFrom = true;
  bool tablesNamed = false;
  for (uint32_t i = start; i < end; ++i) {
    const int32_t c = tokens_[i].code;
    if ((c == kKwSelect || c == kKwGrab) && i != start) {
      i = subselectEnd(i);
      continue;
    }
    if (c == kStar && beforeFrom) {
      const int32_t next = CodeAt(i + 1);
      if (next == ')' || next == ',' || next == kKwFrom) tokens_[i].code = kTableStar;
    }
    if (c == kKwFrom || c == kKwUpdate || c == kKwInto) {
      if (tablesNamed) return Fail(117, i);
      tablesNamed = true;
      beforeFrom = false;
      if (!ResolveTables(&i, end, level, entryCount, serial, entries, c == kKwInto)) return 0;
    }
  }
  for (uint32_t i = start + 1; i < end; ++i) {
    const int32_t c = tokens_[i].code;
    if (c != kKwSelect && c != kKwGrab) continue;
    const uint32_t close = subselectEnd(i);
    int32_t inner = 0;
    if (!ResolveNames(i, close, level + 1, entryCount, serial, entries, &inner)) return 0;
    if (inner > 0) {
      tokens_[i].flags |= kFlagCorrelated;
      --inner;
    }
    *depth = std::max(*depth, inner);
    tokens_[i].integer = close;
    i = close;
  }
  if (!ResolveColumns(start, end, level, *entryCount, entries, depth)) return 0;
  *entryCount = levelStart;
  return 1;
}

int CImdbAnalyzer::ResolveColumns(uint32_t start, uint32_t end, int32_t level, uint32_t entryCount, TableEntry* entries,
                                  int32_t* depth) {
  bool selectList = tokens_[start].code == kKwSelect || tokens_[start].code == kKwGrab;
  for (uint32_t i = start; i < end; ++i) {
    ImdbToken& token = tokens_[i];
    if ((token.code == kKwSelect || token.code == kKwGrab) && i != start) {
      i = static_cast<uint32_t>(token.integer);
      continue;
    }
    if (token.code == kKwFrom || token.code == kKwInto || token.code == kKwUpdate) selectList = false;
    // Inside an XQuery statement, its variables are path columns.
    if (token.code == kVariable && xquery_) {
      if (!ResolveVariableToken(token, i, level, entryCount, entries, depth)) return 0;
      // The SQL steps read it through the value step of its path.
      token.secondFlags |= kFlag2PreparedXml;
      continue;
    }
    if (!(token.code == kName || token.code == kTableStar) || (token.flags & kFlagTable)) continue;
    if (!ResolveColumn(i, selectList, level, entryCount, entries, depth)) return 0;
    // The column may have been qualified: go on after it.
    while (i + 1 < end && tokens_[i].code == kConsumed) ++i;
  }
  return 1;
}

int CImdbAnalyzer::ResolveColumn(uint32_t index, bool selectList, int32_t level, uint32_t entryCount,
                                 TableEntry* entries, int32_t* depth) {
  uint32_t column = index;
  int hit = -1;
  auto entryOf = [&](const ImdbToken& name, bool currentOnly) {
    for (int k = static_cast<int>(entryCount) - 1; k >= 0; --k) {
      const TableEntry& e = entries[k];
      if (currentOnly && e.level != level) continue;
      if (e.length == name.length && strncasecmp(e.name, name.text, name.length) == 0) return k;
    }
    return -1;
  };
  if (tokens_[index].code == kName && CodeAt(index + 1) == '.') {
    column = index + 2;
    const int32_t c = CodeAt(column);
    if (c != kName && c != kStar && c != kTableStar) return Fail(190, column);
    if (c == kStar) tokens_[column].code = kTableStar;
    hit = entryOf(tokens_[index], selectList);
    if (hit < 0) return Fail(131, index);
    tokens_[index].code = kConsumed;
    tokens_[index + 1].code = kConsumed;
  }
  ImdbToken& token = tokens_[column];
  int columnIndex = 0;
  if (hit >= 0) {
    if (token.code == kName) {
      columnIndex = FindColumn(entries[hit].table, token);
      if (columnIndex < 0) return Fail(133, column);
    }
  } else if (token.code == kTableStar) {
    for (int k = static_cast<int>(entryCount) - 1; k >= 0 && hit < 0; --k)
      if (entries[k].level == level) hit = k;
    if (hit < 0) return Fail(133, column);
  } else {
    for (int k = static_cast<int>(entryCount) - 1; k >= 0; --k) {
      if (selectList && entries[k].level != level) continue;
      const int found = FindColumn(entries[k].table, token);
      if (found < 0) continue;
      if (hit < 0) {
        hit = k;
        columnIndex = found;
      } else if (entries[k].level == level && entries[hit].level == level) {
        return Fail(132, column);
      }
    }
    if (hit < 0) return Fail(133, column);
  }
  const TableEntry& entry = entries[hit];
  token.table = entry.table;
  token.columnIndex = columnIndex;
  token.columnType = entry.table->typeToken[columnIndex];
  if (entry.level == level) {
    token.levelLink = static_cast<int32_t>(entryCount) - 1 - hit;
  } else {
    token.levelLink = entry.serial;
    *depth = std::max(*depth, level - entry.level);
  }
  columnSerial_[column] = entry.serial;
  if (!selectList) return 1;
  // A column alias is dropped.
  uint32_t next = column + 1;
  if (CodeAt(next) == kKwAs) {
    if (CodeAt(next + 1) != kName) return Fail(134, next + 1);
    tokens_[next].code = kConsumed;
    tokens_[next + 1].code = kConsumed;
    next += 2;
  } else if (CodeAt(next) == kName && !(tokens_[next].flags & kFlagTable)) {
    tokens_[next].code = kConsumed;
    ++next;
  }
  if (CodeAt(next) == kName) return Fail(135, next);
  return 1;
}

// --- queries ---------------------------------------------------------------

int CImdbAnalyzer::AnalyzeSelect(uint32_t first, uint32_t end) { return AnalyzeQuery(first, end, false); }

int CImdbAnalyzer::AnalyzeGrab(uint32_t first, uint32_t end) { return AnalyzeQuery(first, end, true); }

int CImdbAnalyzer::WriteWhere(uint32_t where, uint32_t end, uint32_t* next) {
  if (!MarkAggregates(where, end) || !Emit(kBlockWhere)) return 0;
  uint32_t cursor = where + 1;
  if (!ParseCondition(&cursor)) return 0;
  *next = cursor;
  return Emit(kBlockWhereEnd);
}

int CImdbAnalyzer::AnalyzeQuery(uint32_t first, uint32_t end, bool grab) {
  const uint32_t header = write_;
  if (!Emit(0)) return 0;
  const uint32_t from = FindAtDepth(first + 1, end, kKwFrom);
  if (!from) return Fail(138, first);
  bool fromWritten = false;
  bool forUpdate = false;
  bool grouped = false;
  uint32_t orderKeys = 0;
  uint32_t forAt = 0;
  uintptr_t tables = 0;
  auto writeFrom = [&]() {
    if (fromWritten) return 1;
    fromWritten = true;
    return AnalyzeFrom(from + 1, end, &tables);
  };
  // WHERE, GROUP BY, HAVING and ORDER BY stand once each and in this order:
  // a block out of its place would be run on the rows of another, or not at
  // all.
  const auto clauseRank = [](int32_t code) {
    switch (code) {
      case kKwWhere:
        return 1;
      case kKwGroup:
        return 2;
      case kKwHaving:
        return 3;
      case kKwOrder:
        return 4;
      default:
        return 0;
    }
  };
  int lastClause = 0;
  int depth = 0;
  for (uint32_t i = from + 1; i < end;) {
    const int32_t c = tokens_[i].code;
    if (c == '(') ++depth;
    if (c == ')') --depth;
    if (depth > 0 || c == '(' || c == ')') {
      ++i;
      continue;
    }
    if (const int rank = clauseRank(c); rank != 0) {
      if (rank <= lastClause) return Fail(143, i);
      lastClause = rank;
    }
    if (c == kKwFor) {
      if (CodeAt(i + 1) != kKwUpdate) return Fail(194, i);
      if (grab) return Fail(308, i);
      forUpdate = true;
      forAt = i;
      i += 2;
    } else if (c == kKwWhere) {
      uint32_t next = i + 1;
      if (!WriteWhere(i, end, &next) || !writeFrom()) return 0;
      i = next;
    } else if (c == kKwGroup) {
      if (grab) return Fail(307, i);
      if (CodeAt(i + 1) != kKwBy) return Fail(140, i + 1);
      if (!writeFrom() || !Emit(kBlockGroupBy)) return 0;
      uint32_t j = i + 2;
      for (; j < end; ++j) {
        const ImdbToken& token = tokens_[j];
        if (token.code == kKwHaving || token.code == kKwOrder || token.code == kKwFor) break;
        if (token.code == ',' || token.code == kConsumed) continue;
        if (!IsColumnToken(token)) return Fail(145, j);
        cursor_ = j;
        if (!EmitToken(&tokens_[j])) return 0;
      }
      if (!Emit(kBlockGroupByEnd)) return 0;
      grouped = true;
      i = j;
    } else if (c == kKwHaving) {
      if (!grouped) return Fail(141, i);
      if (!Emit(kBlockHaving)) return 0;
      uint32_t cursor = i + 1;
      if (!ParseCondition(&cursor) || !Emit(kBlockHavingEnd)) return 0;
      i = cursor;
    } else if (c == kKwOrder) {
      if (CodeAt(i + 1) != kKwBy) return Fail(139, i + 1);
      orderKeys = i + 2;
      i += 2;
    } else {
      ++i;
    }
  }
  if (!writeFrom()) return 0;
  if (!WriteProjection(first, from,
                       forUpdate ? kBlockForUpdate
                       : grab    ? kBlockGrab
                                 : kBlockProjection,
                       grab ? kBlockGrabEnd : kBlockProjectionEnd))
    return 0;
  if (orderKeys && !WriteOrder(orderKeys, end)) return 0;
  if (forUpdate && (grouped || orderKeys)) return Fail(195, forAt);
  if (forUpdate && tables > 4) return Fail(196, forAt);
  if (!WritePathPredicates(first, end) || !Emit(kOpStop)) return 0;
  code_[header] = tables;
  return 1;
}

int CImdbAnalyzer::WriteProjection(uint32_t first, uint32_t from, uintptr_t open, uintptr_t close) {
  if (!Emit(open)) return 0;
  cursor_ = NextIndex(first + 1);
  if (Current() == kKwDistinct && CodeAt(NextIndex(cursor_ + 1)) != '(') {
    if (!Emit(kOpDistinctTuples)) return 0;
    Advance();
  }
  if (Current() == kKwTop) {
    Advance();
    if (Current() != kInteger && Current() != kFloat) return Fail(294, cursor_);
    ImdbToken& count = tokens_[cursor_];
    if (!Emit(kOpTop) || !EmitCurrentToken()) return 0;
    Advance();
    if (Current() == kKwPercent) {
      count.code = kFloat;
      Advance();
    }
  }
  while (cursor_ < from) {
    if (Current() == ',') {
      Advance();
      continue;
    }
    if (!ParseExpression() || !Emit(kOpProjectColumns)) return 0;
    if (cursor_ < from && Current() != ',') return Fail(143, cursor_);
  }
  return Emit(close);
}

int CImdbAnalyzer::WriteOrder(uint32_t keys, uint32_t end) {
  if (!Emit(kBlockOrderBy)) return 0;
  for (uint32_t j = keys; j < end;) {
    const ImdbToken& token = tokens_[j];
    if (token.code == ',' || token.code == kConsumed) {
      ++j;
      continue;
    }
    if (token.code == kKwFor) break;
    if (!IsColumnToken(token) && token.code != kInteger) return Fail(142, j);
    cursor_ = j;
    if (!EmitToken(&tokens_[j])) return 0;
    uint32_t next = NextIndex(j + 1);
    if (next < end && tokens_[next].code == kKwDesc) {
      if (!Emit(kBlockDescending)) return 0;
      j = next + 1;
      continue;
    }
    if (next < end && tokens_[next].code == kKwAsc) ++next;
    if (!Emit(kBlockAscending)) return 0;
    j = next;
  }
  return Emit(kBlockOrderByEnd);
}

void CImdbAnalyzer::KeepJoinOrder(uint32_t op, const std::vector<uint32_t>& tables, int32_t kind) {
  // An outer comparison keeps the side of its left operand; in a LEFT or
  // RIGHT JOIN the kept table is the one on that side of the JOIN, whatever
  // the order of the operands in ON.
  if (kind != kLeftJoin && kind != kRightJoin) return;
  const uint32_t left = PreviousIndex(op);
  const uint32_t right = NextIndex(op + 1);
  if (left >= kTokenSlots || right >= kTokenSlots) return;
  if (!IsColumnToken(tokens_[left]) || !IsColumnToken(tokens_[right])) return;
  auto position = [&](uint32_t column) {
    for (size_t p = 0; p < tables.size(); ++p)
      if (tokens_[tables[p]].levelLink == columnSerial_[column]) return p;
    return tables.size();
  };
  if (position(left) <= position(right)) return;
  int32_t& code = tokens_[op].code;
  // Left forms are -14 to -19, right forms -8 to -13, in the same order.
  code = code <= kLeftLess ? code + 6 : code - 6;
}

int CImdbAnalyzer::AnalyzeFrom(uint32_t first, uint32_t end, uintptr_t* header) {
  uint32_t stop = first;
  for (int depth = 0; stop < end; ++stop) {
    const int32_t c = tokens_[stop].code;
    if (c == '(') ++depth;
    if (c == ')') --depth;
    if (depth <= 0 && (c == kKwWhere || c == kKwFor || c == kKwOrder || c == kKwGroup || c == kKwSet)) break;
  }
  std::vector<uint32_t> tables;
  int32_t pending = kNoJoin;
  int32_t kind = kNoJoin;
  bool declared = false;
  bool comparisons = false;
  bool firstJoin = true;
  for (uint32_t i = first; i < stop; ++i) {
    ImdbToken& token = tokens_[i];
    const int32_t c = token.code;
    switch (c) {
      case kKwInner:
        pending = kInnerJoin;
        token.code = kConsumed;
        continue;
      case kKwLeft:
        pending = kLeftJoin;
        token.code = kConsumed;
        continue;
      case kKwRight:
        pending = kRightJoin;
        token.code = kConsumed;
        continue;
      case kKwFull:
        pending = kFullJoin;
        token.code = kConsumed;
        continue;
      case kKwCross:
        pending = kCrossJoin;
        token.code = kConsumed;
        continue;
      case kKwOn:
      case kKwOuter:
        token.code = kConsumed;
        continue;
      case kKwUsing:
        return Fail(298, i);
      case kKwUnion:
        return Fail(297, i);
      case kKwNatural:
        return Fail(302, i);
      default:
        break;
    }
    if (c == kKwJoin) {
      kind = pending ? pending : kInnerJoin;
      pending = kNoJoin;
      declared = true;
      if (CodeAt(i + 1) == '(') {
        const uint32_t close = MatchingClose(i + 1);
        tokens_[i + 1].code = kConsumed;
        if (tokens_[close].code == ')') tokens_[close].code = kConsumed;
        if (kind != kCrossJoin && CodeAt(close + 1) != kKwOn) return Fail(303, i);
      } else if (kind != kCrossJoin) {
        // ON after the table, its alias, or AS and the alias.
        bool on = false;
        for (uint32_t k = i + 2; k <= i + 4 && k < stop; ++k) {
          if (tokens_[k].code == kKwOn) {
            on = true;
            break;
          }
          if (tokens_[k].code != kConsumed && !IsTableToken(tokens_[k])) break;
        }
        if (!on) return Fail(303, i);
      }
      token.code = firstJoin || kind == kCrossJoin ? kConsumed : kJoinSeparator;
      firstJoin = false;
      continue;
    }
    if (IsTableToken(token)) {
      tables.push_back(i);
      token.code = kConsumed;
      continue;
    }
    if (IsComparisonCode(c)) {
      if (!declared) return Fail(299, i);
      if (kind == kCrossJoin) return Fail(300, i);
      if (kind == kLeftJoin || kind == kRightJoin || kind == kFullJoin) {
        const int index = OuterIndex(c);
        if (index < 0) return Fail(301, i);
        token.code = (kind == kLeftJoin ? kLeftLess : kind == kRightJoin ? kRightLess : kFullLess) - index;
        KeepJoinOrder(i, tables, kind);
      }
      comparisons = true;
      continue;
    }
    if (IsColumnToken(token) || c == '(' || c == ')' || c == ',' || c == kKwAnd || c == kKwOr || c == kConsumed)
      continue;
    return Fail(144, i);
  }
  if (declared && comparisons) {
    if (!Emit(kBlockJoinOn)) return 0;
    for (uint32_t cursor = first;;) {
      // Between conditions: closing parentheses of join groups, separators
      // and the commas of further tables.
      while (cursor < stop &&
             (tokens_[cursor].code == ')' || tokens_[cursor].code == kJoinSeparator || tokens_[cursor].code == ',' ||
              tokens_[cursor].code == kConsumed || tokens_[cursor].code == '@'))
        ++cursor;
      if (cursor >= stop) break;
      if (!ParseCondition(&cursor) || !Emit(kBlockJoinConditionEnd)) return 0;
    }
    if (!Emit(kBlockJoinOnEnd)) return 0;
  }
  if (tables.empty()) return Fail(144, first);
  if (!Emit(kBlockFrom)) return 0;
  for (const uint32_t t : tables) {
    tokens_[t].code = kName;
    if (!EmitToken(&tokens_[t])) return 0;
  }
  *header = 4 * tables.size();
  return Emit(kBlockFromEnd);
}

// --- data changes ----------------------------------------------------------

int CImdbAnalyzer::AnalyzeDelete(uint32_t first, uint32_t end) {
  const uint32_t header = write_;
  if (!Emit(0)) return 0;
  const uint32_t from = FindAtDepth(first + 1, end, kKwFrom);
  if (!from) return Fail(138, first);
  const uint32_t where = FindAtDepth(from + 1, end, kKwWhere);
  if (where) {
    uint32_t next = where + 1;
    if (!WriteWhere(where, end, &next)) return 0;
    if (next < end) return Fail(117, next);
  }
  const uint32_t target = NextIndex(from + 1);
  if (target >= end || !IsTableToken(tokens_[target])) return Fail(144, target);
  const uint32_t after = NextIndex(target + 1);
  if (after < end && tokens_[after].code != kKwWhere) return Fail(154, after);
  if (!Emit(kBlockDelete) || !EmitToken(&tokens_[target]) || !Emit(kBlockDeleteEnd) ||
      !WritePathPredicates(first, end) || !Emit(kOpStop))
    return 0;
  code_[header] = 4;
  return 1;
}

int CImdbAnalyzer::AnalyzeUpdate(uint32_t first, uint32_t end) {
  const uint32_t header = write_;
  if (!Emit(0)) return 0;
  const uint32_t set = FindAtDepth(first + 1, end, kKwSet);
  if (!set) return Fail(155, first);
  if (!MarkAggregates(set, end)) return 0;
  const uint32_t where = FindAtDepth(set + 1, end, kKwWhere);
  if (where) {
    uint32_t next = where + 1;
    if (!WriteWhere(where, end, &next)) return 0;
    if (next < end) return Fail(117, next);
  }
  uintptr_t tables = 0;
  if (!AnalyzeFrom(first + 1, set + 1, &tables)) {
    if (error_ != 18) error_ = 295;
    return 0;
  }
  if (!Emit(kBlockUpdate)) return 0;
  const uint32_t stop = where ? where : end;
  cursor_ = NextIndex(set + 1);
  while (cursor_ < stop) {
    const int32_t c = Current();
    if (c == ',' || c == ')' || c == '}' || c == kKwAnd) {
      Advance();
      continue;
    }
    if (!IsColumnToken(tokens_[cursor_])) return Fail(156, cursor_);
    if (!EmitCurrentToken()) return 0;
    Advance();
    if (Current() != kEqual) return Fail(157, cursor_);
    Advance();
    const uint32_t value = cursor_;
    if (!ParseExpression()) {
      if (error_ != 18) {
        error_ = 158;
        errorPosition_ = value;
      }
      return 0;
    }
    if (!Emit(kOpEqual)) return 0;
  }
  if (!Emit(kBlockUpdateEnd) || !WritePathPredicates(first, end) || !Emit(kOpStop)) return 0;
  code_[header] = tables;
  return 1;
}

int CImdbAnalyzer::AnalyzeInsert(uint32_t first, uint32_t end) {
  const uint32_t header = write_;
  if (!Emit(0)) return 0;
  const uint32_t into = FindAtDepth(first + 1, end, kKwInto);
  if (!into) return Fail(159, first);
  if (!Emit(kBlockInsert)) return 0;
  cursor_ = NextIndex(into + 1);
  if (cursor_ >= end) return Fail(160, cursor_);
  if (!IsTableToken(tokens_[cursor_])) return Fail(161, cursor_);
  if (!EmitCurrentToken()) return 0;
  Advance();
  if (Current() == '(' && CodeAt(NextIndex(cursor_ + 1)) != kKwSelect) {
    for (Advance(); Current() != ')'; Advance()) {
      if (Current() == ',') continue;
      if (!IsColumnToken(tokens_[cursor_])) return Fail(cursor_ >= end ? 162 : 163, cursor_);
      if (!EmitCurrentToken()) return 0;
    }
    Advance();
  }
  if (cursor_ >= end) return Fail(160, cursor_);
  if (Current() != kKwValues && Current() != kKwSelect) return Fail(162, cursor_);
  if (!Emit(kOpInsertRow)) return 0;
  if (Current() == kKwSelect) {
    if (subselectCount_ == kMaxSubselects) return Fail(19, cursor_);
    ImdbToken& select = tokens_[cursor_];
    subselects_[subselectCount_++] = cursor_;
    select.integer = end;
    if (!EmitCurrentToken() || !Emit(kBlockInsertSelect) || !Emit(kBlockInsertEnd) || !Emit(kOpStop)) return 0;
    code_[header] = 0;
    return 1;
  }
  if (!MarkAggregates(cursor_, end)) return 0;
  Advance();
  if (Current() != '(') return Fail(164, cursor_);
  for (Advance();; Advance()) {
    const int32_t c = Current();
    if (c == ',') continue;
    if (c == ')') break;
    if (cursor_ >= end) return Fail(162, cursor_);
    if (c != '?' && c != kBoolean && c != kNull && c != kFloat && c != kInteger && c != kString && c != kName)
      return Fail(147, cursor_);
    if (!EmitCurrentToken()) return 0;
  }
  Advance();
  if (cursor_ < end) return Fail(117, cursor_);
  if (!Emit(kBlockValues) || !Emit(kBlockInsertEnd) || !WritePathPredicates(first, end) || !Emit(kOpStop)) return 0;
  code_[header] = 0;
  return 1;
}

}  // namespace vexo::imdb::compiled
