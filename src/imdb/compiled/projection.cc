// Result rows and the steps that shape a result: projection, grouping,
// DISTINCT, ORDER BY, TOP and GRAB.

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "imdb/compiled/handlers.h"
#include "imdb/compiled/operand.h"
#include "imdb/storage/instance.h"
#include "imdb/storage/text_helpers.h"

namespace vexo::imdb::compiled {

namespace {

// Null marks of result values: 1 NULL; computed numbers also note their
// kind, so that a column that meets both becomes a double column.
constexpr uint8_t kMarkNull = kResultMarkNull;
constexpr uint8_t kMarkInteger = kResultMarkInteger;
constexpr uint8_t kMarkDouble = 3;

uint32_t TextRecordBytes(uint32_t length) { return (length + 12) & ~7u; }

// Whether a set's members are blocks of their own, freed one by one.
bool OwnsMembers(const CImdbCursor* set) { return !set->chunks && !(set->flags & kSetBorrows); }

const CImdbTable* TableOf(const ImdbToken* value) { return static_cast<const CImdbTable*>(value->object); }

constexpr uint32_t kDescending = 0x2;  // flag of an ORDER BY key

// The number of rows that a TOP keeps of `count`: a number, or a percentage.
uint32_t TopCount(const ImdbToken* limit, uint32_t count) {
  if (limit->kind != kValueDouble) return static_cast<uint32_t>(limit->integer);
  const double p = limit->real;
  return p <= 0 ? 0 : static_cast<uint32_t>(TruncateToInteger(count / (100.0 / p)));
}

// The TOP that directly follows the step at `ip`, or null.
const ImdbToken* FollowingTop(const ImdbWord* ip) {
  if (ip[0] != ImdbHandlerWord(kOpPush) || ip[2] != ImdbHandlerWord(kOpTop)) return nullptr;
  return reinterpret_cast<const ImdbToken*>(ip[1]);
}

// Set while an expression projection runs the block in front of its items:
// a DISTINCT there belongs to one aggregate, which keeps its own distinct
// values, and must not thin the rows of the others.
thread_local bool inAggregateDistinct = false;

// The kind of a result column that holds a value: the text of a node is
// copied into the row like any other text, and a NULL of a path stands for
// the kind of value that the path gives.
int32_t ColumnKindOf(const ImdbToken* value) {
  if (value->kind == kValueXmlText) return kValueText;
  if (value->kind == kValueNull && value->missingNode && value->nullType != 0) return value->nullType;
  return value->kind;
}

}  // namespace

ImdbResultRow* CImdbEngine::BuildResultRow(uint32_t columnCount) {
  uint32_t textBytes = 0;
  for (const ImdbValueListEntry& entry : valueList) {
    if (!entry.data) break;
    const auto* value = reinterpret_cast<const ImdbToken*>(entry.data);
    if (IsTextValue(value)) textBytes += TextRecordBytes(static_cast<uint32_t>(value->length));
  }
  const uint32_t slotBytes = 8 * columnCount;
  const uint32_t bytes = kTupleLinkBytes + slotBytes + NullMarkBytes(columnCount) + textBytes;
  auto* row = static_cast<ImdbResultRow*>(instance->AllocLocal(bytes));
  if (!row) return nullptr;
  std::memset(row, 0, kTupleLinkBytes + slotBytes + NullMarkBytes(columnCount));
  uint64_t* slotsOf = row->Slots();
  uint8_t* marks = row->NullMarks(columnCount);
  uint32_t textAt = slotBytes + NullMarkBytes(columnCount);
  auto* area = reinterpret_cast<uint8_t*>(slotsOf);
  uint32_t c = 0;
  for (const ImdbValueListEntry& entry : valueList) {
    if (!entry.data || c >= columnCount) break;
    const auto* value = reinterpret_cast<const ImdbToken*>(entry.data);
    switch (value->kind) {
      case kValueColumn: {
        const CImdbTable* table = TableOf(value);
        const uint8_t* source = rowArray[value->tablePos];
        slotsOf[c++] = reinterpret_cast<uint64_t>(source + table->slotOffset[value->column]);
        break;
      }
      case kValueWholeTable: {
        const CImdbTable* table = TableOf(value);
        const uint8_t* source = rowArray[value->tablePos];
        for (uint32_t k = 0; k < table->columnCount && c < columnCount; ++k)
          slotsOf[c++] = reinterpret_cast<uint64_t>(source + table->slotOffset[k]);
        break;
      }
      case kValueText:
      case kValueXmlText: {
        const auto length = static_cast<uint32_t>(value->length);
        std::memcpy(area + textAt, &length, sizeof length);
        if (length) std::memcpy(area + textAt + 4, value->text, length);
        area[textAt + 4 + length] = 0;
        slotsOf[c++] = textAt;
        textAt += TextRecordBytes(length);
        break;
      }
      case kValueInteger:
      case kValueBoolean:
        marks[c] = kMarkInteger;
        slotsOf[c++] = static_cast<uint64_t>(value->integer);
        break;
      case kValueDouble:
        marks[c] = kMarkDouble;
        std::memcpy(&slotsOf[c++], &value->real, sizeof value->real);
        break;
      case kValueNull:
        marks[c++] = kMarkNull;
        break;
      default:
        marks[c++] = kMarkNull;
        break;
    }
  }
  return row;
}

int32_t CImdbEngine::PrepareSortKey(uint64_t* key, const uint8_t* base, uint32_t column, int32_t typeToken) {
  switch (typeToken) {
    case kTypeChar:
    case kTypeCharacter:
    case kTypeText:
    case kTypeVarchar:
    case kTypeGuid:
    case kValueText:
      *key = reinterpret_cast<uint64_t>(base + static_cast<uint32_t>(*key) + 4);
      return kTypeChar;
    case kTypeBool:
    case kTypeBoolean:
    case kTypeYesNo:
      *key = GetRowBit(base, column) ? 1 : 0;
      return kTypeBool;
    case kTypeCounter:
      return kTypeCounter;
    case kTypeInt:
    case kTypeInteger:
    case kTypeLong:
    case kTypeShort:
    case kTypeSmallInt:
    case kTypeTime:
    case kTypeDate:
    case kTypeDateTime:
    case kValueInteger:
      return kTypeInt;
    case kTypeDouble:
    case kTypeFloat:
    case kTypeSingle:
    case kTypeCurrency:
    case kTypeReal:
    case kValueDouble:
      return kTypeDouble;
    default:
      return 0;
  }
}

int CImdbEngine::SortKeysEqual(uint64_t keyA, uint64_t keyB, int32_t keyKind) {
  if (keyA == 0 || keyB == 0) return keyA == keyB;
  switch (keyKind) {
    case kTypeInt:
    case kTypeCounter:
    case kTypeBool:
    case kValueInteger:
    case kTypeDouble:
    case kValueDouble:
      return keyA == keyB;
    case kTypeChar:
    case kValueText:
      return std::strcmp(reinterpret_cast<const char*>(keyA), reinterpret_cast<const char*>(keyB)) == 0;
    default:
      return 0;
  }
}

// --- projection ------------------------------------------------------------------

namespace {

// A column name into its 64-byte place, cut to 63 bytes and terminated.
void SetName(std::array<char, kColumnNameSize>& place, const std::string& name) {
  const size_t length = std::min(name.size(), place.size() - 1);
  std::memcpy(place.data(), name.data(), length);
  place[length] = 0;
}

// Adds output column descriptors for a projected value; false with 183.
bool Describe(CImdbEngine& e, CImdbCursor* set, const ImdbToken* value) {
  auto add = [&](const CImdbTable* table, uint32_t column, int32_t position) {
    if (set->columnCount >= kMaxOutputColumns) return false;
    const uint32_t c = set->columnCount++;
    if (table) {
      SetName(set->columnName[c], table->columnNames[column]);
      set->columnOffset[c] = table->slotOffset[column];
      set->columnIndex[c] = static_cast<int32_t>(column);
      set->columnTable[c] = static_cast<uint32_t>(position);
      set->columnType[c] = table->typeToken[column];
    } else {
      SetName(set->columnName[c], "col" + std::to_string(c + 1));
      set->columnOffset[c] = 0;
      set->columnIndex[c] = -1;
      set->columnTable[c] = 0;
      set->columnType[c] = ColumnKindOf(value);
    }
    return true;
  };
  bool ok = true;
  if (value->kind == kValueColumn) {
    ok = add(TableOf(value), static_cast<uint32_t>(value->column), value->tablePos);
  } else if (value->kind == kValueWholeTable) {
    const CImdbTable* table = TableOf(value);
    for (uint32_t k = 0; k < table->columnCount && ok; ++k) ok = add(table, k, value->tablePos);
  } else {
    ok = add(nullptr, 0, 0);
  }
  if (!ok) e.error = kErrorTooManyColumns;
  return ok;
}

// Pops the values that one pass of a projection block left, down to the
// empty entry, into `valueList`; the descriptors are made on the first pass,
// and later passes give computed columns the kind of a non-NULL value. A
// subselect stands for its single value.
bool PopProjected(CImdbEngine& e, CImdbCursor* set, bool describe, uint32_t* count) {
  uint32_t n = 0, column = 0;
  while (const ImdbToken* value = e.Pop()) {
    if (n == kMaxOutputColumns) {
      e.error = kErrorTooManyColumns;
      return false;
    }
    if (!ResolveSingle(e, &value, kClassNone)) return false;
    if (describe && !Describe(e, set, value)) return false;
    if (value->kind == kValueWholeTable) {
      column += static_cast<const CImdbTable*>(value->object)->columnCount;
    } else {
      if (!describe && value->kind != kValueColumn && value->kind != kValueNull && column < set->columnCount)
        set->columnType[column] = ColumnKindOf(value);
      ++column;
    }
    e.valueList[n++] = {reinterpret_cast<ImdbWord>(value), 0, 0};
  }
  if (n < kMaxOutputColumns) e.valueList[n] = {};
  *count = n;
  return true;
}

void ClearValueList(CImdbEngine& e) { e.valueList.fill({}); }

// The FROM frame of a set: its tables and outer-join marks.
void CopyFrame(CImdbCursor* to, const CImdbCursor* from) {
  to->tableCount = from->tableCount;
  to->outerMask = from->outerMask;
  to->tables = from->tables;
}

// The frame and the output column descriptors.
void CopyHeader(CImdbCursor* to, const CImdbCursor* from) {
  CopyFrame(to, from);
  const uint32_t n = to->columnCount = from->columnCount;
  std::copy_n(from->columnOffset.begin(), n, to->columnOffset.begin());
  std::copy_n(from->columnIndex.begin(), n, to->columnIndex.begin());
  std::copy_n(from->columnTable.begin(), n, to->columnTable.begin());
  std::copy_n(from->columnType.begin(), n, to->columnType.begin());
  std::copy_n(from->columnName.begin(), n, to->columnName.begin());
}

// One type per computed column: integers of a column that also holds
// doubles become doubles.
void SettleColumnTypes(CImdbCursor* set) {
  for (uint32_t c = 0; c < set->columnCount; ++c) {
    if (set->columnIndex[c] >= 0) continue;
    bool integers = false, doubles = false;
    for (void* m = set->first; m; m = CImdbCursor::Next(m)) {
      const uint8_t mark = static_cast<ImdbResultRow*>(m)->NullMarks(set->columnCount)[c];
      integers = integers || mark == kMarkInteger;
      doubles = doubles || mark == kMarkDouble;
    }
    if (doubles) set->columnType[c] = kValueDouble;
    if (!(integers && doubles)) continue;
    for (void* m = set->first; m; m = CImdbCursor::Next(m)) {
      auto* row = static_cast<ImdbResultRow*>(m);
      if (row->NullMarks(set->columnCount)[c] != kMarkInteger) continue;
      const auto real = static_cast<double>(static_cast<int64_t>(row->Slots()[c]));
      std::memcpy(&row->Slots()[c], &real, sizeof real);
      row->NullMarks(set->columnCount)[c] = kMarkDouble;
    }
  }
}

}  // namespace

bool ImdbKeyOrderedTop(const CImdbEngine& e, const ImdbWord* ip, ImdbKeyOrderedTopInfo* out) {
  if (e.tableCount != 1 || !e.tables[0]) return false;
  for (const CImdbCursor* partial : e.partialSets)
    if (partial) return false;
  if (ip[0] != ImdbHandlerWord(kOpPush) || ip[2] != ImdbHandlerWord(kOpOrderBy)) return false;
  const auto* key = reinterpret_cast<const ImdbToken*>(ip[1]);
  const ImdbToken* top = FollowingTop(ip + 3);
  CImdbTable* table = e.tables[0];
  if (!top || top->kind == kValueDouble || top->integer <= 0 || top->integer >= table->count) return false;
  if (!IsColumnRef(key) || TableOf(key) != table || key->tablePos != 0 || key->column < 0) return false;
  const auto column = static_cast<uint32_t>(key->column);
  const int32_t storageClass = CImdbEngine::GetStorageClass(table->typeToken[column]);
  if ((storageClass != kClassInteger && storageClass != kClassCounter) || !TestBit(table->uniqueColumns, column))
    return false;
  *out = {table, column, (key->flags & kDescending) != 0, static_cast<size_t>(top->integer)};
  return true;
}

namespace {

// A TOP n of one table's rows in the order of a unique integer key reads the
// key's index in its order, and takes only the first n rows: they become the
// table's candidates, which the ORDER BY that follows finds in order. Nothing
// happens where the index holds fewer than n rows that are not NULL.
void TakeFirstRowsByKey(CImdbEngine& e) {
  ImdbKeyOrderedTopInfo top;
  if (e.candidates[0].table || !ImdbKeyOrderedTop(e, e.ip, &top)) return;
  const std::vector<uint8_t*> rows = e.instance->FirstRowsInKeyOrder(top.table, top.column, top.descending, top.limit);
  if (rows.size() < top.limit) return;
  ImdbCandidates& slot = e.candidates[0];
  slot.table = top.table;
  slot.count = 0;
  for (uint8_t* row : rows) {
    if (!e.AddCandidateRow(0, row)) {
      slot = {};
      return;
    }
  }
}

}  // namespace

int ImdbOpProjectColumns() {
  CImdbEngine& e = *ImdbCurrentEngine();
  if (!e.current) TakeFirstRowsByKey(e);
  if (!e.current && !e.FinishJoin()) return 0;
  CImdbCursor* set = e.current;
  set->columnCount = 0;
  while (const ImdbToken* value = e.Pop()) {
    if (value->kind != kValueColumn && value->kind != kValueWholeTable) continue;
    if (!Describe(e, set, value)) return 0;
  }
  return 1;
}

int ImdbOpProject() {
  CImdbEngine& e = *ImdbCurrentEngine();
  if (!e.current && !e.FinishJoin()) return 0;
  CImdbCursor* source = e.current;
  CImdbCursor* result = e.NewSet();
  if (!result) return 0;
  CopyFrame(result, source);
  result->isResult = 1;
  e.aggregateFlag = 0;
  // The block in front: an optional DISTINCT on one column.
  inAggregateDistinct = true;
  e.RunSteps(e.ip);
  inAggregateDistinct = false;
  if (e.error) {
    e.FreeResult(result);
    return 0;
  }
  ImdbWord* block = e.ip;
  e.resumeIp = block;
  e.aggregateNext = 0;
  ImdbWord* after = ImdbSkipBlock(block);
  bool first = true;
  for (void* m = source->first; m; m = CImdbCursor::Next(m)) {
    e.InstallTuple(static_cast<ImdbTuple*>(m), e.tableCount);
    e.resumeIp = block;
    e.RunSteps(block);
    uint32_t count = 0;
    if (e.error || !PopProjected(e, result, first, &count)) {
      e.FreeResult(result);
      return 0;
    }
    if (first) {
      first = false;
    }
    ImdbResultRow* row = e.BuildResultRow(result->columnCount);
    ClearValueList(e);
    if (!row) {
      e.error = kErrorOutOfMemory;
      e.FreeResult(result);
      return 0;
    }
    ImdbListInsert(result, row, result->last);
    if (e.aggregateFlag) break;
  }
  if (first) {
    // Without a tuple the result stays empty; the block still runs once
    // over the NULL rows of the tables, so that the result has its columns.
    for (uint32_t p = 0; p < e.tableCount; ++p)
      if (e.tables[p]) e.SetCurrentRow(p, e.NullRow(e.tables[p]));
    e.resumeIp = block;
    e.RunSteps(block);
    uint32_t count = 0;
    if (e.error || !PopProjected(e, result, true, &count)) {
      e.FreeResult(result);
      return 0;
    }
    ClearValueList(e);
  }
  e.ip = after;
  SettleColumnTypes(result);
  e.FreeResult(source);
  e.current = result;
  return 1;
}

// --- grouping ---------------------------------------------------------------------

namespace {

struct KeyColumns {
  uint32_t n = 0;
  std::vector<int32_t> classes;
  std::vector<uint32_t> offsets, columns, positions;

  void Add(const ImdbToken* ref) {
    const CImdbTable* table = TableOf(ref);
    const auto column = static_cast<uint32_t>(ref->column);
    classes.push_back(static_cast<int32_t>(table->storageClass[column]));
    offsets.push_back(table->slotOffset[column]);
    columns.push_back(column);
    positions.push_back(static_cast<uint32_t>(ref->tablePos));
    ++n;
  }
  void RowsOf(ImdbTuple* member, std::vector<const uint8_t*>* out) const {
    out->resize(n);
    for (uint32_t i = 0; i < n; ++i) (*out)[i] = member->Rows()[positions[i]];
  }
  uint32_t Hash(ImdbTuple* member, std::vector<const uint8_t*>* scratch) const {
    RowsOf(member, scratch);
    return CImdbEngine::HashRowKey(scratch->data(), classes.data(), offsets.data(), columns.data(), n);
  }
  bool Equal(ImdbTuple* a, ImdbTuple* b) const {
    RowsOf(a, &left_);
    RowsOf(b, &right_);
    return CImdbEngine::EqualRowKeys(left_.data(), right_.data(), classes.data(), offsets.data(), columns.data(), n) !=
           0;
  }
  mutable std::vector<const uint8_t*> left_, right_;
};

size_t BucketCount(size_t members) { return std::max<size_t>(1, members > 100000 ? members / 3 : members); }

// Links of members while they are grouped: within a group, members follow
// each other through their `next` word; the first member of each group
// leads to the next group through its `prev` word.
void*& NextOf(void* member) { return static_cast<void**>(member)[0]; }
void*& NextGroupOf(void* leader) { return static_cast<void**>(leader)[1]; }

// Groups a set's members by a key: members of equal keys, in bucket order,
// each group in member order. The members are relinked into those chains
// in place, so the set is left empty (its members are not freed); returns
// the first group's first member.
template <class Key>
void* Groups(CImdbCursor* set, const Key& hash, bool (*equal)(const void*, void*, void*), const void* context) {
  const size_t buckets = BucketCount(set->count);
  // From the last member back, so that each bucket lists its members in
  // order.
  std::vector<void*> heads(buckets, nullptr);
  for (void* m = set->last; m;) {
    void* previous = NextGroupOf(m);
    const size_t b = hash(m) % buckets;
    NextOf(m) = heads[b];
    heads[b] = m;
    m = previous;
  }
  set->first = set->last = nullptr;
  set->count = 0;
  void* first = nullptr;
  void* lastLeader = nullptr;
  for (void* rest : heads) {
    while (rest) {
      void* leader = rest;
      void* groupTail = leader;
      void* others = nullptr;
      void* othersTail = nullptr;
      for (void* m = NextOf(leader); m;) {
        void* following = NextOf(m);
        NextOf(m) = nullptr;
        if (equal(context, leader, m)) {
          NextOf(groupTail) = m;
          groupTail = m;
        } else if (othersTail) {
          NextOf(othersTail) = m;
          othersTail = m;
        } else {
          others = othersTail = m;
        }
        m = following;
      }
      NextOf(groupTail) = nullptr;
      NextGroupOf(leader) = nullptr;
      if (lastLeader) {
        NextGroupOf(lastLeader) = leader;
      } else {
        first = leader;
      }
      lastLeader = leader;
      rest = others;
    }
  }
  return first;
}

// Frees the members of the groups from `leader` on, where the set owned
// them.
void FreeGroups(CImdbEngine& e, const CImdbCursor* set, void* leader) {
  if (!OwnsMembers(set)) return;
  while (leader) {
    void* nextGroup = NextGroupOf(leader);
    for (void* m = leader; m;) {
      void* following = NextOf(m);
      e.instance->FreeLocal(m);
      m = following;
    }
    leader = nextGroup;
  }
}

// Keeps the first member of each group in the set, in group order, and
// frees the others where the set owns them.
void KeepLeaders(CImdbEngine& e, CImdbCursor* set, void* leader) {
  while (leader) {
    void* nextGroup = NextGroupOf(leader);
    for (void* m = NextOf(leader); m;) {
      void* following = NextOf(m);
      if (OwnsMembers(set)) e.instance->FreeLocal(m);
      m = following;
    }
    ImdbListInsert(set, leader, set->last);
    leader = nextGroup;
  }
}

bool TuplesEqual(const void* context, void* a, void* b) {
  return static_cast<const KeyColumns*>(context)->Equal(static_cast<ImdbTuple*>(a), static_cast<ImdbTuple*>(b));
}

// Pops key column references down to the empty entry.
KeyColumns PopKeys(CImdbEngine& e) {
  KeyColumns keys;
  std::vector<const ImdbToken*> refs;
  while (const ImdbToken* ref = e.Pop())
    if (IsColumnRef(ref)) refs.push_back(ref);
  for (auto it = refs.rbegin(); it != refs.rend(); ++it) keys.Add(*it);
  return keys;
}

// The groups of a set, chained by Groups. Each becomes a set of its own
// that takes over its members: members of a chunked set stay in the
// source's chunks (the group only borrows them), other members then belong
// to the group.
class ChainFeed {
 public:
  explicit ChainFeed(void* first) : leader_(first) {}
  [[nodiscard]] bool Empty() const { return leader_ == nullptr; }

  // The next group's set; null at the end, or with `error` set.
  CImdbCursor* Next(CImdbEngine& e, const CImdbCursor* source) {
    if (!leader_) return nullptr;
    CImdbCursor* group = e.NewSet();
    if (!group) return nullptr;
    CopyHeader(group, source);
    if (source->chunks) group->flags |= kSetBorrows;
    void* m = leader_;
    leader_ = NextGroupOf(leader_);
    while (m) {
      void* following = NextOf(m);
      ImdbListInsert(group, m, group->last);
      m = following;
    }
    return group;
  }

  // Frees what the groups not handed out own.
  void Drop(CImdbEngine& e, const CImdbCursor* source) {
    FreeGroups(e, source, leader_);
    leader_ = nullptr;
  }

 private:
  void* leader_;
};

// The groups of the rows of a single table, before any tuple is made: each
// group's set gets tuples of its own when its turn comes, so that the
// tuples of one group live at a time.
class RowFeed {
 public:
  RowFeed(std::vector<uint8_t*> rows, const KeyColumns& keys) : rows_(std::move(rows)) {
    constexpr uint32_t kNone = 0xFFFFFFFF;
    const size_t buckets = BucketCount(rows_.size());
    // Rows chained per bucket in row order, then split into groups of
    // equal keys, in bucket order, as Groups does with members.
    std::vector<uint32_t> heads(buckets, kNone);
    next_.assign(rows_.size(), kNone);
    std::vector<const uint8_t*> key(keys.n);
    const auto keyOf = [&](uint32_t i, std::vector<const uint8_t*>* out) {
      out->assign(keys.n, rows_[i]);
      return out->data();
    };
    for (size_t i = rows_.size(); i-- > 0;) {
      const size_t b = CImdbEngine::HashRowKey(keyOf(static_cast<uint32_t>(i), &key), keys.classes.data(),
                                               keys.offsets.data(), keys.columns.data(), keys.n) %
                       buckets;
      next_[i] = heads[b];
      heads[b] = static_cast<uint32_t>(i);
    }
    std::vector<const uint8_t*> other(keys.n);
    for (uint32_t rest : heads) {
      while (rest != kNone) {
        const uint32_t leader = rest;
        uint32_t groupTail = leader;
        uint32_t others = kNone, othersTail = kNone;
        for (uint32_t i = next_[leader]; i != kNone;) {
          const uint32_t following = next_[i];
          next_[i] = kNone;
          if (CImdbEngine::EqualRowKeys(keyOf(leader, &key), keyOf(i, &other), keys.classes.data(), keys.offsets.data(),
                                        keys.columns.data(), keys.n)) {
            next_[groupTail] = i;
            groupTail = i;
          } else if (othersTail != kNone) {
            next_[othersTail] = i;
            othersTail = i;
          } else {
            others = othersTail = i;
          }
          i = following;
        }
        next_[groupTail] = kNone;
        leaders_.push_back(leader);
        rest = others;
      }
    }
  }

  [[nodiscard]] bool Empty() const { return leaders_.empty(); }

  CImdbCursor* Next(CImdbEngine& e, const CImdbCursor* source) {
    constexpr uint32_t kNone = 0xFFFFFFFF;
    if (group_ >= leaders_.size()) return nullptr;
    CImdbCursor* group = e.NewSet();
    if (!group) return nullptr;
    CopyHeader(group, source);
    const uint32_t leader = leaders_[group_++];
    uint32_t count = 0;
    for (uint32_t i = leader; i != kNone; i = next_[i]) ++count;
    for (uint32_t i = leader; i != kNone; i = next_[i]) {
      ImdbTuple* member = e.AllocTuple(group, count);
      if (!member) {
        e.error = kErrorOutOfMemory;
        e.FreeResult(group);
        return nullptr;
      }
      std::memset(member->Rows(), 0, e.tupleRowBytes);
      member->Rows()[0] = rows_[i];
      ImdbListInsert(group, member, group->last);
    }
    return group;
  }

  void Drop(CImdbEngine& /*e*/, const CImdbCursor* /*source*/) { group_ = leaders_.size(); }

 private:
  std::vector<uint8_t*> rows_;
  std::vector<uint32_t> next_;     // per row, the next row of its group
  std::vector<uint32_t> leaders_;  // the first row of each group
  size_t group_ = 0;
};

// Runs the grouped block once per group and collects the first member that
// each leaves. `having` runs the HAVING block first.
template <class Feed>
int RunGroups(CImdbEngine& e, Feed& feed, CImdbCursor* source, bool having, const KeyColumns& keys) {
  ImdbWord* block = e.ip;
  const bool none = feed.Empty();
  CImdbCursor* final = e.NewSet();
  if (!final) {
    feed.Drop(e, source);
    return 0;
  }
  CopyHeader(final, source);
  ImdbWord* end = block;
  for (;;) {
    CImdbCursor* group = feed.Next(e, source);
    if (!group) {
      if (!e.error) break;
      feed.Drop(e, source);
      e.FreeResult(final);
      return 0;
    }
    bool keep = true;
    ImdbWord* projection = block;
    if (having) {
      auto* head = static_cast<ImdbTuple*>(group->first);
      for (uint32_t i = 0; i < keys.n; ++i) e.SetCurrentRow(keys.positions[i], head->Rows()[keys.positions[i]]);
      e.current = group;
      // An aggregate over an expression runs its argument from here.
      e.resumeIp = block;
      e.RunSteps(block);
      const ImdbToken* decision = e.Pop();
      projection = e.ip;
      keep = !e.error && decision && decision->integer != 0;
      if (!keep && !e.error) {
        e.FreeResult(group);
        group = e.NewSet();
        if (!group) {
          feed.Drop(e, source);
          e.FreeResult(final);
          return 0;
        }
        CopyHeader(group, source);
      }
    }
    e.current = group;
    if (!e.error) e.RunSteps(projection);
    end = e.ip;
    if (e.error) {
      e.FreeResult(e.current);
      e.current = nullptr;
      feed.Drop(e, source);
      e.FreeResult(final);
      return 0;
    }
    CImdbCursor* made = e.current;
    if (keep && made->first) {
      void* first = made->first;
      ImdbListUnlink(made, first);
      if (made->chunks || (made->flags & kSetBorrows)) {
        // A member of a chunked set cannot leave it; keep a copy.
        void* copy = e.CopyRow(first, e.TupleBytes());
        if (!copy) {
          e.error = kErrorOutOfMemory;
          e.FreeResult(made);
          feed.Drop(e, source);
          e.FreeResult(final);
          return 0;
        }
        first = copy;
      }
      ImdbListInsert(final, first, final->last);
    }
    CopyHeader(final, made);
    final->isResult = made->isResult;
    e.FreeResult(made);
    e.current = nullptr;
  }
  if (none) end = ImdbSkipBlock(having ? ImdbSkipBlock(block) : block);
  if (final->isResult) SettleColumnTypes(final);
  e.FreeResult(source);
  e.current = final;
  e.ip = end;
  return 1;
}

// The rows of a query's only FROM position when no set was made for it yet:
// its candidates, or its table's rows. Empty when a set is needed first.
std::vector<uint8_t*> SingleTableRows(CImdbEngine& e) {
  std::vector<uint8_t*> rows;
  if (e.current || e.tableCount != 1) return rows;
  for (CImdbCursor* partial : e.partialSets)
    if (partial) return rows;
  const ImdbCandidates& slot = e.candidates[0];
  if (slot.table) {
    rows.assign(slot.rows, slot.rows + slot.count);
  } else if (const CImdbTable* table = e.tables[0]) {
    rows.reserve(table->count);
    for (uint8_t* row = e.instance->FirstRow(table); row; row = e.instance->NextRow(table, row)) rows.push_back(row);
  }
  return rows;
}

int GroupStep(bool having) {
  CImdbEngine& e = *ImdbCurrentEngine();
  KeyColumns keys = PopKeys(e);
  const bool firstPositionOnly =
      std::all_of(keys.positions.begin(), keys.positions.end(), [](uint32_t p) { return p == 0; });
  if (std::vector<uint8_t*> rows = firstPositionOnly ? SingleTableRows(e) : std::vector<uint8_t*>{}; !rows.empty()) {
    // The set that a join would make holds one tuple a row; it stays empty,
    // and each group makes the tuples of its own rows.
    CImdbCursor* source = e.NewSet();
    if (!source) return 0;
    source->tableCount = e.tableCount;
    source->tables[0] = e.candidates[0].table ? e.candidates[0].table : e.tables[0];
    e.current = source;
    RowFeed feed(std::move(rows), keys);
    return RunGroups(e, feed, source, having, keys);
  }
  if (!e.current && !e.FinishJoin()) return 0;
  CImdbCursor* source = e.current;
  if (!source->first) {
    // Nothing to group: the operands below go, and the block runs on the
    // empty set as it stands (HAVING is skipped).
    while (e.Pop()) {
    }
    if (having) e.ip = ImdbSkipBlock(e.ip);
    return 1;
  }
  std::vector<const uint8_t*> scratch;
  ChainFeed feed(Groups(
      source, [&](void* m) { return keys.Hash(static_cast<ImdbTuple*>(m), &scratch); }, TuplesEqual, &keys));
  return RunGroups(e, feed, source, having, keys);
}

int GroupByIndexStep(bool having) {
  CImdbEngine& e = *ImdbCurrentEngine();
  const ImdbToken* ref = e.Pop();
  if (!IsColumnRef(ref)) {
    e.error = kErrorLimit;
    return 0;
  }
  while (e.Pop()) {
  }
  const CImdbTable* table = TableOf(ref);
  KeyColumns keys;
  keys.Add(ref);
  const auto list = e.instance->ListIndexEntries(table, static_cast<uint32_t>(ref->column));
  CImdbCursor* source = e.current;
  if (!source) {
    source = e.NewSet();
    if (!source) return 0;
    source->tableCount = e.tableCount;
    for (uint32_t p = 0; p < e.tableCount; ++p) source->tables[p] = e.tables[p];
    e.current = source;
  }
  // The groups in key order, each as members of one position, chained as
  // Groups chains them.
  void* groups = nullptr;
  void* lastLeader = nullptr;
  const auto position = static_cast<uint32_t>(ref->tablePos);
  if (list) {
    for (uint32_t head : list->heads) {
      void* leader = nullptr;
      void* tail = nullptr;
      for (uint32_t entry = head; entry;) {
        const auto* at = reinterpret_cast<const ImdbIndexEntry*>(list->base + entry);
        ImdbTuple* member = e.AllocTuple(source, table->count);
        if (!member) {
          e.error = kErrorOutOfMemory;
          return 0;
        }
        std::memset(member->Rows(), 0, e.tupleRowBytes);
        member->Rows()[position] = const_cast<uint8_t*>(list->base + at->row);
        member->next = member->prev = nullptr;
        if (tail) {
          NextOf(tail) = member;
        } else {
          leader = member;
        }
        tail = member;
        entry = at->next;
      }
      if (!leader) continue;
      if (lastLeader) {
        NextGroupOf(lastLeader) = leader;
      } else {
        groups = leader;
      }
      lastLeader = leader;
    }
  }
  source->tables[position] = const_cast<CImdbTable*>(table);
  ChainFeed feed(groups);
  return RunGroups(e, feed, source, having, keys);
}

}  // namespace

int ImdbOpGroupBy() { return GroupStep(false); }
int ImdbOpGroupByHaving() { return GroupStep(true); }
int ImdbOpGroupByIndex() { return GroupByIndexStep(false); }
int ImdbOpGroupByIndexHaving() { return GroupByIndexStep(true); }

// --- DISTINCT ------------------------------------------------------------------------

namespace {

// The value of output column `c` of a member, for keys of rows and tuples.
ImdbToken OutputValue(const CImdbCursor* set, void* member, uint32_t c) {
  ImdbToken value{};
  set->Read(member, c, &value);
  return value;
}

uint32_t HashValue(uint32_t h, const ImdbToken& v) {
  auto add = [&h](const void* bytes, size_t n) {
    const auto* p = static_cast<const signed char*>(bytes);
    for (size_t i = 0; i < n; ++i) h = h * 31 + static_cast<uint32_t>(static_cast<int32_t>(p[i]));
  };
  switch (v.kind) {
    case kValueNull:
      break;
    case kValueText:
      add(v.text, static_cast<size_t>(v.length));
      break;
    case kValueDouble: {
      // Equal doubles hash alike: -0.0 is 0.0.
      const double d = v.real + 0.0;
      add(&d, 8);
      break;
    }
    case kValueBoolean:
      h = h * 31 + static_cast<uint32_t>(v.integer != 0);
      break;
    default:
      add(&v.integer, 8);
      break;
  }
  return h;
}

bool ValuesEqual(const ImdbToken& a, const ImdbToken& b) {
  if ((a.kind == kValueNull) != (b.kind == kValueNull)) return false;
  if (a.kind == kValueNull) return true;
  if (a.kind != b.kind) return false;
  switch (a.kind) {
    case kValueText:
      return a.length == b.length && std::memcmp(a.text, b.text, static_cast<size_t>(a.length)) == 0;
    case kValueDouble:
      return a.real == b.real;
    case kValueBoolean:
      return (a.integer != 0) == (b.integer != 0);
    default:
      return a.integer == b.integer;
  }
}

struct OutputKey {
  const CImdbCursor* set;
  std::vector<uint32_t> columns;
};

bool OutputsEqual(const void* context, void* a, void* b) {
  const auto* key = static_cast<const OutputKey*>(context);
  for (uint32_t c : key->columns)
    if (!ValuesEqual(OutputValue(key->set, a, c), OutputValue(key->set, b, c))) return false;
  return true;
}

// Keeps the first member of each run of equal output values; survivors come
// back in bucket order.
int DistinctBy(CImdbEngine& e, CImdbCursor* set, OutputKey& key) {
  if (set->count < 2) return 1;
  void* groups = Groups(
      set,
      [&](void* m) {
        uint32_t h = 0;
        for (uint32_t c : key.columns) h = HashValue(h, OutputValue(set, m, c));
        return h;
      },
      OutputsEqual, &key);
  KeepLeaders(e, set, groups);
  return 1;
}

}  // namespace

int ImdbOpDistinctTuples() {
  CImdbEngine& e = *ImdbCurrentEngine();
  ImdbToken* column = e.Pop();
  CImdbCursor* set = e.current;
  if (inAggregateDistinct) {
    // The aggregate over this column keeps its distinct values itself.
    if (IsColumnRef(column)) column->flags |= kFlagDistinct;
    return 1;
  }
  if (!set || set->count < 2) return 1;
  if (IsColumnRef(column)) {
    KeyColumns keys;
    keys.Add(column);
    std::vector<const uint8_t*> scratch;
    void* groups = Groups(
        set, [&](void* m) { return keys.Hash(static_cast<ImdbTuple*>(m), &scratch); }, TuplesEqual, &keys);
    KeepLeaders(e, set, groups);
    return 1;
  }
  OutputKey key{set, {}};
  for (uint32_t c = 0; c < set->columnCount; ++c) key.columns.push_back(c);
  return DistinctBy(e, set, key);
}

int ImdbOpDistinctRows() {
  CImdbEngine& e = *ImdbCurrentEngine();
  const ImdbToken* position = e.Pop();
  CImdbCursor* set = e.current;
  if (!set || set->count < 2) return 1;
  OutputKey key{set, {}};
  if (position && position->kind == kValueInteger && position->integer >= 1 &&
      position->integer <= static_cast<int64_t>(set->columnCount)) {
    key.columns.push_back(static_cast<uint32_t>(position->integer - 1));
  } else {
    for (uint32_t c = 0; c < set->columnCount; ++c) key.columns.push_back(c);
  }
  return DistinctBy(e, set, key);
}

// --- ORDER BY, TOP, GRAB ------------------------------------------------------------------

namespace {

// One sort key: an output column of the set, or a column of a FROM table of
// a join set.
struct SortKey {
  int32_t output = -1;  // output column, or -1
  const ImdbToken* ref = nullptr;
  int32_t storageClass = kClassNone;
  bool counter = false;
  bool descending = false;
};

ImdbToken KeyValue(const CImdbCursor* set, void* member, const SortKey& key) {
  if (key.output >= 0) return OutputValue(set, member, static_cast<uint32_t>(key.output));
  ImdbToken value{};
  const CImdbTable* table = TableOf(key.ref);
  const auto column = static_cast<uint32_t>(key.ref->column);
  const uint8_t* row = static_cast<ImdbTuple*>(member)->Rows()[key.ref->tablePos];
  if (!row || CImdbEngine::IsColumnNull(row, column)) {
    value.kind = kValueNull;
    return value;
  }
  const uint32_t offset = table->slotOffset[column];
  switch (key.storageClass) {
    case kClassDouble:
      SetReal(&value, CImdbEngine::GetRowDouble(row, offset));
      break;
    case kClassBoolean:
      SetBoolean(&value, CImdbEngine::GetRowBit(row, column) != 0);
      break;
    case kClassText: {
      uint32_t length = 0;
      value.kind = kValueText;
      value.text = const_cast<char*>(CImdbEngine::GetRowString(row, offset, &length));
      value.length = static_cast<int32_t>(length);
      break;
    }
    default:
      SetInteger(&value, CImdbEngine::GetRowInt64(row, offset));
      break;
  }
  return value;
}

bool IsNullKey(const ImdbToken& v) { return v.kind == kValueNull || (v.kind == kValueText && !v.text); }

// A sort key of one member as one word and a kind: the integer, the
// double's bits or the text's address.
enum SortKind : uint8_t { kSortNull, kSortInteger, kSortReal, kSortText };

struct SortWord {
  uint64_t word = 0;
  SortKind kind = kSortNull;
};

SortWord SortWordOf(const ImdbToken& v) {
  SortWord out;
  if (IsNullKey(v)) return out;
  if (v.kind == kValueText) {
    out.kind = kSortText;
    out.word = reinterpret_cast<uint64_t>(v.text);
  } else if (v.kind == kValueDouble) {
    out.kind = kSortReal;
    std::memcpy(&out.word, &v.real, sizeof out.word);
  } else {
    out.kind = kSortInteger;
    out.word = static_cast<uint64_t>(v.integer);
  }
  return out;
}

double RealOf(uint64_t word, SortKind kind) {
  if (kind != kSortReal) return static_cast<double>(static_cast<int64_t>(word));
  double real = 0;
  std::memcpy(&real, &word, sizeof real);
  return real;
}

// Compares two keys that are not NULL.
int CompareSortWords(uint64_t a, SortKind kindA, uint64_t b, SortKind kindB, const SortKey& key) {
  if (kindA == kSortText)
    return ImdbStrCmp(reinterpret_cast<const char*>(a),
                      kindB == kSortText ? reinterpret_cast<const char*>(b) : nullptr);
  if (kindA == kSortReal || kindB == kSortReal) return ImdbOrder(RealOf(a, kindA), RealOf(b, kindB));
  if (key.counter) return (a > b) - (a < b);
  return ImdbOrder(static_cast<int64_t>(a), static_cast<int64_t>(b));
}

// Whether key a goes before key b, or 0 when neither does: NULL keys go last
// in both directions.
int SortOrder(uint64_t a, SortKind kindA, uint64_t b, SortKind kindB, const SortKey& key) {
  if (kindA == kSortNull || kindB == kSortNull) return kindA == kindB ? 0 : kindB == kSortNull ? -1 : 1;
  const int o = CompareSortWords(a, kindA, b, kindB, key);
  return key.descending ? -o : o;
}

// Sorts the first `limit` items of [first, last) into place: a TOP that
// follows keeps only those, so the rest stay unordered behind them.
template <class It, class Less>
void SortFirst(It first, It last, size_t limit, Less less) {
  if (limit < static_cast<size_t>(last - first)) {
    std::partial_sort(first, first + static_cast<std::ptrdiff_t>(limit), last, less);
  } else {
    std::sort(first, last, less);
  }
}

// Relinks the set's members in the order of their keys; an index breaks
// ties, so the order is stable without a merge buffer. One key sorts records
// of its own, more keys sort indexes into the keys of all members side by
// side. Only the first `limit` members are put in order.
void SortMembers(CImdbCursor* set, const std::vector<SortKey>& keys, size_t limit) {
  std::vector<void*> members;
  members.reserve(set->count);
  for (void* m = set->first; m; m = CImdbCursor::Next(m)) members.push_back(m);
  const auto relink = [&](size_t count, auto indexAt) {
    set->first = set->last = nullptr;
    set->count = 0;
    for (size_t k = 0; k < count; ++k) ImdbListInsert(set, members[indexAt(k)], set->last);
  };
  if (keys.size() == 1) {
    struct Record {
      uint64_t word;
      uint32_t index;
      SortKind kind;
    };
    std::vector<Record> records;
    records.reserve(members.size());
    for (void* m : members) {
      const SortWord w = SortWordOf(KeyValue(set, m, keys[0]));
      records.push_back({w.word, static_cast<uint32_t>(records.size()), w.kind});
    }
    const bool integers = !keys[0].counter && std::all_of(records.begin(), records.end(), [](const Record& r) {
      return r.kind == kSortInteger || r.kind == kSortNull;
    });
    if (integers) {
      // The common case compares the words in place: NULLs last, then the
      // signed values in the key's direction, then the members' order.
      const bool descending = keys[0].descending;
      SortFirst(records.begin(), records.end(), limit, [descending](const Record& a, const Record& b) {
        if (a.kind != b.kind) return a.kind == kSortInteger;
        const auto x = static_cast<int64_t>(a.word), y = static_cast<int64_t>(b.word);
        if (a.kind == kSortInteger && x != y) return descending ? x > y : x < y;
        return a.index < b.index;
      });
    } else {
      SortFirst(records.begin(), records.end(), limit, [&](const Record& a, const Record& b) {
        const int o = SortOrder(a.word, a.kind, b.word, b.kind, keys[0]);
        return o != 0 ? o < 0 : a.index < b.index;
      });
    }
    relink(records.size(), [&](size_t k) { return records[k].index; });
    return;
  }
  const size_t width = keys.size();
  std::vector<uint64_t> words;
  std::vector<SortKind> kinds;
  words.reserve(members.size() * width);
  kinds.reserve(members.size() * width);
  for (void* m : members) {
    for (const SortKey& key : keys) {
      const SortWord w = SortWordOf(KeyValue(set, m, key));
      words.push_back(w.word);
      kinds.push_back(w.kind);
    }
  }
  std::vector<uint32_t> order(members.size());
  for (uint32_t i = 0; i < order.size(); ++i) order[i] = i;
  SortFirst(order.begin(), order.end(), limit, [&](uint32_t a, uint32_t b) {
    for (size_t k = 0; k < width; ++k) {
      const size_t i = a * width + k, j = b * width + k;
      const int o = SortOrder(words[i], kinds[i], words[j], kinds[j], keys[k]);
      if (o != 0) return o < 0;
    }
    return a < b;
  });
  relink(order.size(), [&](size_t k) { return order[k]; });
}

}  // namespace

int ImdbOpOrderBy() {
  CImdbEngine& e = *ImdbCurrentEngine();
  // The first key pops first.
  std::vector<const ImdbToken*> operands;
  while (const ImdbToken* operand = e.Pop()) operands.push_back(operand);
  CImdbCursor* set = e.current;
  if (!set || set->count < 2) return 1;
  std::vector<SortKey> keys;
  for (const ImdbToken* operand : operands) {
    SortKey key;
    key.descending = (operand->flags & kDescending) != 0;
    int32_t type = 0;
    if (IsColumnRef(operand)) {
      for (uint32_t c = 0; c < set->columnCount && key.output < 0; ++c) {
        if (set->columnIndex[c] == operand->column && set->columnTable[c] == static_cast<uint32_t>(operand->tablePos) &&
            (set->tables[set->columnTable[c]] == operand->object || set->isResult))
          key.output = static_cast<int32_t>(c);
      }
      if (key.output < 0) {
        if (set->isResult || set->columnCount > 0) {
          // A grouped or projected set has no other columns to sort by.
          if (set->isResult) {
            e.error = kErrorOrderColumn;
            return 0;
          }
        }
        key.ref = operand;
        type = TableOf(operand)->typeToken[operand->column];
      } else {
        type = set->columnType[key.output];
      }
    } else {
      const int64_t position = operand->integer;
      if (position < 1 || position > static_cast<int64_t>(set->columnCount)) {
        e.error = kErrorOrderPosition;
        return 0;
      }
      key.output = static_cast<int32_t>(position - 1);
      type = set->columnType[key.output];
    }
    key.storageClass = CImdbEngine::GetStorageClass(type);
    key.counter = type == kTypeCounter;
    if (key.storageClass == kClassBinary) {
      e.error = kErrorOrderBinary;
      return 0;
    }
    keys.push_back(key);
  }
  if (keys.empty()) return 1;
  const ImdbToken* top = FollowingTop(e.ip);
  SortMembers(set, keys, top ? TopCount(top, set->count) : set->count);
  return 1;
}

int ImdbOpTop() {
  CImdbEngine& e = *ImdbCurrentEngine();
  const ImdbToken* limit = e.Pop();
  CImdbCursor* set = e.current;
  if (!set || !limit) return 1;
  const uint32_t n = TopCount(limit, set->count);
  while (set->count > n) {
    void* last = set->last;
    ImdbListUnlink(set, last);
    if (OwnsMembers(set)) e.instance->FreeLocal(last);
  }
  return 1;
}

int ImdbOpGrab() {
  CImdbEngine& e = *ImdbCurrentEngine();
  CImdbCursor* set = e.current;
  if (!set) return 1;
  std::vector<uint32_t> positions;
  for (uint32_t c = 0; c < set->columnCount; ++c) {
    if (set->columnIndex[c] < 0) continue;
    if (std::find(positions.begin(), positions.end(), set->columnTable[c]) == positions.end())
      positions.push_back(set->columnTable[c]);
  }
  std::sort(positions.begin(), positions.end());
  for (void* m = set->first; m; m = CImdbCursor::Next(m)) {
    for (uint32_t p : positions) {
      CImdbTable* table = set->tables[p];
      uint8_t* row = nullptr;
      if (set->isResult) {
        // A result row refers to its source rows through its slots.
        for (uint32_t c = 0; c < set->columnCount && !row; ++c) {
          if (set->columnIndex[c] >= 0 && set->columnTable[c] == p)
            row = reinterpret_cast<uint8_t*>(static_cast<ImdbResultRow*>(m)->Slots()[c]) - set->columnOffset[c];
        }
      } else {
        row = static_cast<ImdbTuple*>(m)->Rows()[p];
      }
      if (!row || !table || row == e.NullRow(table)) continue;
      if (const int code = e.instance->TakeRow(table, row, &set->taken); code != 0) {
        e.error = static_cast<uint32_t>(code);
        set->flags |= kSetTookRows;
        return 0;
      }
    }
  }
  e.affectedRows = set->count;
  set->flags |= kSetTookRows;
  return 1;
}

}  // namespace vexo::imdb::compiled
