// Index keys of rows. A key is the table's key tag, the kind of index, its
// number, a dot and the values of its columns as text: NULL as the byte 1,
// integers in decimal, doubles with six decimals, text as its bytes. The texts
// of two different values can meet (the parts of a composite key have no
// separator, two near doubles print alike, a text can be the byte 1), so a hit
// is always confirmed against the row's values. A unique key whose text is
// taken by a row with other values goes to the same text followed by the byte
// 1 and a number, the first one free.

#include <algorithm>
#include <bit>
#include <charconv>
#include <cstring>
#include <string>

#include "imdb/storage/store_base.h"

namespace vexo::imdb {
namespace {

constexpr uint32_t kCompositeSlot = 256;
// Lists shorter than this are walked on removal; longer ones are tracked.
constexpr uint32_t kWalkedEntries = 16;

int64_t ReadInt(const uint8_t* row, uint32_t offset) {
  int64_t value;
  std::memcpy(&value, row + offset, 8);
  return value;
}

double ReadDouble(const uint8_t* row, uint32_t offset) {
  double value;
  std::memcpy(&value, row + offset, 8);
  return value;
}

const ImdbRowHead* Head(const uint8_t* row) { return reinterpret_cast<const ImdbRowHead*>(row); }

// The bytes and length of a variable area, or null when the slot is 0.
const uint8_t* Area(const uint8_t* row, uint32_t slotOffset, uint32_t* length) {
  const int64_t at = ReadInt(row, slotOffset);
  if (at == 0) {
    *length = 0;
    return nullptr;
  }
  std::memcpy(length, row + at, 4);
  return row + at + 4;
}

// The columns of one index: a single column or a composite mask.
struct IndexColumns {
  uint64_t mask;
  uint32_t single;
  template <class F>
  void ForEach(F&& f) const {
    if (mask == 0) {
      f(single);
      return;
    }
    for (uint32_t column = 0; column < 64; ++column)
      if ((mask >> column) & 1) f(column);
  }
};

}  // namespace

class CImdbStoreBase::Key {
 public:
  // A cut key keeps what fits and drops the rest instead of being too long.
  void SetCut(bool cut) { cut_ = cut; }
  void Append(const char* bytes, size_t length) {
    if (length_ + length > kMaxKeyLength) {
      if (!cut_) {
        tooLong_ = true;
        return;
      }
      length = kMaxKeyLength - length_;
    }
    std::memcpy(text_ + length_, bytes, length);
    length_ += static_cast<uint32_t>(length);
    text_[length_] = 0;
  }
  void Append(const char* text) { Append(text, std::strlen(text)); }
  void AppendNumber(int64_t value) {
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    Append(digits, static_cast<size_t>(end - digits));
  }
  void AppendReal(double value) {
    char digits[400];
    // Equal doubles get one key: -0.0 is written as 0.0.
    const auto result = std::to_chars(digits, digits + sizeof digits, value + 0.0, std::chars_format::fixed, 6);
    if (result.ec != std::errc{}) {
      tooLong_ = true;
      return;
    }
    Append(digits, static_cast<size_t>(result.ptr - digits));
  }
  void AppendText(const char* bytes, uint32_t length) {
    const void* nul = std::memchr(bytes, 0, length);
    if (nul) length = static_cast<uint32_t>(static_cast<const char*>(nul) - bytes);
    if (length > kMaxKeyLength && !cut_) {
      tooLong_ = true;
      return;
    }
    Append(bytes, length);
  }
  void Cut(uint32_t length) {
    length_ = length;
    text_[length] = 0;
    tooLong_ = false;
    cut_ = false;
  }
  [[nodiscard]] const char* Text() const { return text_; }
  [[nodiscard]] uint32_t Length() const { return length_; }
  [[nodiscard]] bool TooLong() const { return tooLong_; }

 private:
  char text_[kMaxKeyLength + 1] = {};
  uint32_t length_ = 0;
  bool tooLong_ = false;
  bool cut_ = false;
};

namespace {

// The composite multi-value keys of XML tables are cut at the longest key
// (their hits are confirmed against the row), so that a node row with a
// long PATH or VALUE is still indexed and never rejected.
bool CutsKeys(const CImdbTable* table, const char* kind) {
  return (table->flags & kTableXml) && std::strcmp(kind, ".SM") == 0;
}

void StartKey(CImdbStoreBase::Key& key, const CImdbTable* table, const char* kind, uint32_t number) {
  key.Cut(0);
  key.Append(table->keyTag);
  key.Append(kind);
  key.AppendNumber(number);
  key.Append(".");
  key.SetCut(CutsKeys(table, kind));
}

void AppendRowPart(CImdbStoreBase::Key& key, const CImdbTable* table, uint32_t column, const uint8_t* row) {
  if (TestBit(Head(row)->nullBits, column)) {
    key.Append("\x01", 1);
    return;
  }
  const uint32_t offset = table->slotOffset[column];
  switch (static_cast<ImdbStorageClass>(table->storageClass[column])) {
    case ImdbStorageClass::kInteger:
    case ImdbStorageClass::kCounter:
      key.AppendNumber(ReadInt(row, offset));
      break;
    case ImdbStorageClass::kCharacter: {
      uint32_t length = 0;
      const uint8_t* text = Area(row, offset, &length);
      if (text) key.AppendText(reinterpret_cast<const char*>(text), length);
      break;
    }
    case ImdbStorageClass::kDouble:
      key.AppendReal(ReadDouble(row, offset));
      break;
    default:
      break;
  }
}

void AppendValuePart(CImdbStoreBase::Key& key, const ImdbKeyValue& value) {
  switch (value.storageClass) {
    case ImdbStorageClass::kInteger:
    case ImdbStorageClass::kCounter:
      key.AppendNumber(value.integer);
      break;
    case ImdbStorageClass::kCharacter:
      key.AppendText(value.text ? value.text : "", value.length);
      break;
    case ImdbStorageClass::kDouble:
      key.AppendReal(value.real);
      break;
    default:
      break;
  }
}

void BuildIndexKey(CImdbStoreBase::Key& key, const CImdbTable* table, const char* kind, uint32_t number,
                   IndexColumns columns, const uint8_t* row) {
  StartKey(key, table, kind, number);
  columns.ForEach([&](uint32_t column) { AppendRowPart(key, table, column, row); });
}

bool SameColumnValue(const CImdbTable* table, uint32_t column, const uint8_t* a, const uint8_t* b) {
  const bool nullA = TestBit(Head(a)->nullBits, column);
  if (nullA != TestBit(Head(b)->nullBits, column)) return false;
  if (nullA) return true;
  const uint32_t offset = table->slotOffset[column];
  switch (static_cast<ImdbStorageClass>(table->storageClass[column])) {
    case ImdbStorageClass::kInteger:
    case ImdbStorageClass::kCounter:
      return ReadInt(a, offset) == ReadInt(b, offset);
    case ImdbStorageClass::kDouble:
      return ReadDouble(a, offset) == ReadDouble(b, offset) || ReadInt(a, offset) == ReadInt(b, offset);
    case ImdbStorageClass::kCharacter:
    case ImdbStorageClass::kBinary: {
      uint32_t lengthA = 0;
      uint32_t lengthB = 0;
      const uint8_t* areaA = Area(a, offset, &lengthA);
      const uint8_t* areaB = Area(b, offset, &lengthB);
      if (!areaA || !areaB) return areaA == areaB;
      return lengthA == lengthB && std::memcmp(areaA, areaB, lengthA) == 0;
    }
    case ImdbStorageClass::kBoolean:
      return TestBit(Head(a)->boolBits, column) == TestBit(Head(b)->boolBits, column);
    default:
      return true;
  }
}

bool SameIndexValues(const CImdbTable* table, IndexColumns columns, const uint8_t* a, const uint8_t* b) {
  bool same = true;
  columns.ForEach([&](uint32_t column) { same = same && SameColumnValue(table, column, a, b); });
  return same;
}

}  // namespace

bool CImdbStoreBase::RowHasValue(const CImdbTable* table, uint32_t column, const uint8_t* row,
                                 const ImdbKeyValue& value) const {
  if (TestBit(Head(row)->nullBits, column)) return false;
  const uint32_t offset = table->slotOffset[column];
  switch (static_cast<ImdbStorageClass>(table->storageClass[column])) {
    case ImdbStorageClass::kInteger:
    case ImdbStorageClass::kCounter:
      return ReadInt(row, offset) == value.integer;
    case ImdbStorageClass::kDouble:
      return ReadDouble(row, offset) == value.real;
    case ImdbStorageClass::kCharacter: {
      uint32_t length = 0;
      const uint8_t* text = Area(row, offset, &length);
      return text && length == value.length && std::memcmp(text, value.text, length) == 0;
    }
    default:
      return false;
  }
}

namespace {

void AppendCollision(CImdbStoreBase::Key& key, uint32_t base, uint32_t number) {
  key.Cut(base);
  key.Append("\x01", 1);
  key.AppendNumber(number);
}

}  // namespace

int CImdbStoreBase::InsertUnique(Key& key, const CImdbTable* table, const char* kind, uint32_t number, uint64_t mask,
                                 uint32_t single, uint8_t* row) {
  const IndexColumns columns{mask, single};
  const uint32_t rowOffset = ToOffset(row);
  const uint32_t base = key.Length();
  for (uint32_t collision = 0;; ++collision) {
    if (collision > 0) AppendCollision(key, base, collision);
    if (key.TooLong()) return 30;
    uint32_t terminator = 0;
    const int result = TrieInsert(key.Text(), rowOffset, &terminator);
    if (result != 10) return result;
    const uint8_t* other = At<uint8_t>(Node(terminator)->equal);
    if (SameIndexValues(table, columns, other, row)) {
      // A row that only took a collision place of another text is no duplicate.
      Key own;
      BuildIndexKey(own, table, kind, number, columns, other);
      key.Cut(base);
      if (std::strcmp(own.Text(), key.Text()) == 0) return 10;
    }
  }
}

void CImdbStoreBase::RemoveUnique(Key& key, const CImdbTable* table, const char* kind, uint32_t number, uint64_t mask,
                                  uint32_t single, uint8_t* row) {
  const IndexColumns columns{mask, single};
  const uint32_t rowOffset = ToOffset(row);
  const uint32_t base = key.Length();
  uint32_t position = 0;
  uint32_t holder = 0;  // terminator of the key that holds this row
  for (uint32_t collision = 0;; ++collision) {
    if (collision > 0) AppendCollision(key, base, collision);
    uint32_t terminator = 0;
    const uint32_t value = TrieFindNode(key.Text(), &terminator);
    if (!value) return;
    if (value == rowOffset) {
      position = collision;
      holder = terminator;
      break;
    }
  }
  // Keep the places of one text without gaps: the last row that shares it
  // moves into the place that becomes free.
  uint32_t lastPosition = position;
  uint32_t lastRow = 0;
  std::string own;
  for (uint32_t collision = position + 1;; ++collision) {
    AppendCollision(key, base, collision);
    const uint32_t value = TrieFind(key.Text());
    if (!value) break;
    if (own.empty()) own.assign(key.Text(), base);
    Key other;
    BuildIndexKey(other, table, kind, number, columns, At<uint8_t>(value));
    if (own == other.Text()) {
      lastPosition = collision;
      lastRow = value;
    }
  }
  if (lastRow) {
    Node(holder)->equal = lastRow;
    AppendCollision(key, base, lastPosition);
  } else if (position > 0) {
    AppendCollision(key, base, position);
  } else {
    key.Cut(base);
  }
  TrieDelete(key.Text());
  key.Cut(base);
}

int CImdbStoreBase::InsertMulti(const Key& key, uint32_t slot, uint8_t* row) {
  const uint32_t entry = TakeEntry();
  if (!entry) return outOfMemoryCode_;
  const uint32_t rowOffset = ToOffset(row);
  *Entry(entry) = ImdbIndexEntry{1, rowOffset, 0};
  uint32_t terminator = 0;
  const int result = TrieInsert(key.Text(), entry, &terminator);
  uint32_t previousHead = 0;
  if (result == 10) {
    ImdbTrieNode* node = Node(terminator);
    previousHead = node->equal;
    ImdbIndexEntry* head = Entry(previousHead);
    Entry(entry)->next = node->equal;
    Entry(entry)->count = head->count + 1;
    head->count = entry;  // now a link back to the new head
    node->equal = entry;
  } else if (result != 0) {
    ReleaseEntry(entry);
    return result;
  }
  // A row joins the table of entries when its list is in it (a removal put it
  // there), so that loading rows pays nothing for it.
  if (cacheEntries_ && previousHead && entryOf_.Get((uint64_t{Entry(previousHead)->row} << 9) | slot) == previousHead)
    entryOf_.Set((uint64_t{rowOffset} << 9) | slot, entry);
  return 0;
}

void CImdbStoreBase::RemoveMulti(const Key& key, uint32_t slot, uint8_t* row) {
  uint32_t terminator = 0;
  const uint32_t head = TrieFindNode(key.Text(), &terminator);
  if (!head) return;
  const uint32_t rowOffset = ToOffset(row);
  uint32_t entry = 0;
  uint32_t previous = 0;
  const uint64_t cacheKey = (uint64_t{rowOffset} << 9) | slot;
  if (cacheEntries_) {
    const uint32_t found = entryOf_.Get(cacheKey);
    if (found && Entry(found)->row == rowOffset) {
      entry = found;
      previous = entry == head ? 0 : Entry(entry)->count;
    }
  }
  if (!entry) {
    // The first removal from a long list walks it whole and enters all its
    // entries, so that the later ones find theirs at once.
    const bool track = cacheEntries_ && Entry(head)->count >= kWalkedEntries;
    if (track) entryOf_.Reserve(Entry(head)->count);
    uint32_t before = 0;
    for (uint32_t at = head; at; before = at, at = Entry(at)->next) {
      if (!entry && Entry(at)->row == rowOffset) {
        entry = at;
        previous = before;
        if (!track) break;
      }
      if (track) entryOf_.Set((uint64_t{Entry(at)->row} << 9) | slot, at);
    }
    if (!entry) return;
  }
  if (cacheEntries_) entryOf_.Erase(cacheKey);
  ImdbIndexEntry* e = Entry(entry);
  if (entry == head) {
    if (!e->next) {
      TrieDelete(key.Text());
    } else {
      Entry(e->next)->count = e->count - 1;
      Node(terminator)->equal = e->next;
    }
  } else {
    Entry(previous)->next = e->next;
    if (e->next) Entry(e->next)->count = previous;
    Entry(head)->count -= 1;
  }
  ReleaseEntry(entry);
}

namespace {

// Every index of a table in the order in which rows are keyed.
enum class IndexKind { kCompositeUnique, kUnique, kMulti, kCompositeMulti };

struct IndexStep {
  IndexKind kind;
  uint32_t number;
  uint64_t mask;
  uint32_t column;
};

// Calls `f` for each set bit of a 256-bit column set, in column order.
template <class F>
bool ForEachColumn(const uint64_t* set, F&& f) {
  for (uint32_t word = 0; word < 4; ++word)
    for (uint64_t bits = set[word]; bits; bits &= bits - 1)
      if (!f(word * 64 + static_cast<uint32_t>(std::countr_zero(bits)))) return false;
  return true;
}

template <class F>
bool ForEachIndex(const CImdbTable* table, F&& f) {
  for (uint32_t k = 0; k < kCompositeMasks && table->compositeUnique[k]; ++k)
    if (!f(IndexStep{IndexKind::kCompositeUnique, k, table->compositeUnique[k], 0})) return false;
  if (!ForEachColumn(table->uniqueColumns, [&](uint32_t c) { return f(IndexStep{IndexKind::kUnique, c, 0, c}); }))
    return false;
  if (!ForEachColumn(table->multiColumns, [&](uint32_t c) { return f(IndexStep{IndexKind::kMulti, c, 0, c}); }))
    return false;
  for (uint32_t k = 0; k < kCompositeMasks && table->compositeMulti[k]; ++k)
    if (!f(IndexStep{IndexKind::kCompositeMulti, k, table->compositeMulti[k], 0})) return false;
  return true;
}

const char* KindText(IndexKind kind) {
  switch (kind) {
    case IndexKind::kCompositeUnique:
      return ".SU";
    case IndexKind::kUnique:
      return ".U";
    case IndexKind::kMulti:
      return ".M";
    case IndexKind::kCompositeMulti:
      return ".SM";
  }
  return "";
}

bool IsUnique(IndexKind kind) { return kind == IndexKind::kCompositeUnique || kind == IndexKind::kUnique; }

uint32_t SlotOf(const IndexStep& step) {
  return step.kind == IndexKind::kCompositeMulti ? kCompositeSlot + step.number : step.column;
}

// Whether an index covers one of `columns` (every index when there is no set).
bool Covers(const IndexStep& step, const uint64_t* columns) {
  if (!columns) return true;
  if (step.mask) return (step.mask & columns[0]) != 0;
  return TestBit(columns, step.column);
}

}  // namespace

namespace {

// Whether the table has a key of any kind.
bool HasIndex(const CImdbTable* table) {
  const auto any = [](const uint64_t* set) { return (set[0] | set[1] | set[2] | set[3]) != 0; };
  return table->compositeUnique[0] != 0 || table->compositeMulti[0] != 0 || any(table->uniqueColumns) ||
         any(table->multiColumns);
}

}  // namespace

int CImdbStoreBase::IndexRow(uint8_t* row, const CImdbTable* table, int* error, const uint64_t* columns) {
  MarkChanging(table);
  if (!HasIndex(table)) return 1;
  std::vector<IndexStep> done;
  int code = 0;
  Key key;
  ForEachIndex(table, [&](const IndexStep& step) {
    if (!Covers(step, columns)) return true;
    BuildIndexKey(key, table, KindText(step.kind), step.number, IndexColumns{step.mask, step.column}, row);
    if (key.TooLong()) {
      code = 30;
      return false;
    }
    code = IsUnique(step.kind) ? InsertUnique(key, table, KindText(step.kind), step.number, step.mask, step.column, row)
                               : InsertMulti(key, SlotOf(step), row);
    if (code != 0) return false;
    done.push_back(step);
    return true;
  });
  if (code == 0) return 1;
  for (auto step = done.rbegin(); step != done.rend(); ++step) {
    BuildIndexKey(key, table, KindText(step->kind), step->number, IndexColumns{step->mask, step->column}, row);
    if (IsUnique(step->kind)) {
      RemoveUnique(key, table, KindText(step->kind), step->number, step->mask, step->column, row);
    } else {
      RemoveMulti(key, SlotOf(*step), row);
    }
  }
  if (error) *error = code;
  return 0;
}

void CImdbStoreBase::UnindexRow(uint8_t* row, const CImdbTable* table, const uint64_t* columns) {
  MarkChanging(table);
  if (!HasIndex(table)) return;
  Key key;
  ForEachIndex(table, [&](const IndexStep& step) {
    if (!Covers(step, columns)) return true;
    BuildIndexKey(key, table, KindText(step.kind), step.number, IndexColumns{step.mask, step.column}, row);
    if (key.TooLong()) return true;
    if (IsUnique(step.kind)) {
      RemoveUnique(key, table, KindText(step.kind), step.number, step.mask, step.column, row);
    } else {
      RemoveMulti(key, SlotOf(step), row);
    }
    return true;
  });
}

void CImdbStoreBase::ForgetEntries(const CImdbTable* table) {
  if (!cacheEntries_ || entryOf_.Empty()) return;
  for (const uint8_t* row = FirstRow(table); row; row = NextRow(row)) {
    const uint64_t offset = ToOffset(row);
    ForEachIndex(table, [&](const IndexStep& step) {
      if (!IsUnique(step.kind)) entryOf_.Erase((offset << 9) | SlotOf(step));
      return true;
    });
  }
}

void CImdbStoreBase::DropIndexes(const CImdbTable* table) {
  MarkChanging(table);
  ForgetEntries(table);
  std::string prefix(table->keyTag);
  if (table->compositeUnique[0]) TrieDeletePrefix((prefix + ".SU").c_str(), false);
  if (AnyBit(table->uniqueColumns)) TrieDeletePrefix((prefix + ".U").c_str(), false);
  if (AnyBit(table->multiColumns)) TrieDeletePrefix((prefix + ".M").c_str(), true);
  if (table->compositeMulti[0]) TrieDeletePrefix((prefix + ".SM").c_str(), true);
}

uint8_t* CImdbStoreBase::FindUniqueRow(const CImdbTable* table, uint32_t column, const ImdbKeyValue& value) const {
  Key key;
  StartKey(key, table, ".U", column);
  AppendValuePart(key, value);
  if (key.TooLong()) return nullptr;
  const uint32_t base = key.Length();
  for (uint32_t collision = 0;; ++collision) {
    if (collision > 0) AppendCollision(key, base, collision);
    const uint32_t found = TrieFind(key.Text());
    if (!found) return nullptr;
    uint8_t* row = At<uint8_t>(found);
    if (RowHasValue(table, column, row, value)) return row;
  }
}

std::vector<uint8_t*> CImdbStoreBase::FindIndexedRows(const CImdbTable* table, uint32_t column,
                                                      const ImdbKeyValue& value) const {
  std::vector<uint8_t*> rows;
  Key key;
  StartKey(key, table, ".M", column);
  AppendValuePart(key, value);
  if (key.TooLong()) return rows;
  const uint32_t head = TrieFind(key.Text());
  if (!head) return rows;
  rows.reserve(Entry(head)->count);
  for (uint32_t entry = head; entry; entry = Entry(entry)->next) {
    uint8_t* row = At<uint8_t>(Entry(entry)->row);
    if (RowHasValue(table, column, row, value)) rows.push_back(row);
  }
  std::reverse(rows.begin(), rows.end());  // oldest first
  return rows;
}

std::vector<uint8_t*> CImdbStoreBase::FindCompositeRows(const CImdbTable* table, uint32_t number,
                                                        const ImdbKeyValue* values) const {
  std::vector<uint8_t*> rows;
  if (number >= kCompositeMasks || !table->compositeMulti[number]) return rows;
  const IndexColumns columns{table->compositeMulti[number], 0};
  Key key;
  StartKey(key, table, ".SM", number);
  uint32_t part = 0;
  columns.ForEach([&](uint32_t) { AppendValuePart(key, values[part++]); });
  if (key.TooLong()) return rows;
  const uint32_t head = TrieFind(key.Text());
  if (!head) return rows;
  for (uint32_t entry = head; entry; entry = Entry(entry)->next) {
    uint8_t* row = At<uint8_t>(Entry(entry)->row);
    bool same = true;
    part = 0;
    columns.ForEach([&](uint32_t column) { same = same && RowHasValue(table, column, row, values[part++]); });
    if (same) rows.push_back(row);
  }
  std::reverse(rows.begin(), rows.end());  // oldest first
  return rows;
}

std::optional<ImdbIndexList> CImdbStoreBase::ListIndexEntries(const CImdbTable* table, uint32_t column) const {
  const auto first = static_cast<int8_t>(table->keyTag[0]);
  if (first < 0 || first >= static_cast<int8_t>(kTrieRoots) || !Roots()->roots[first]) return std::nullopt;
  Key key;
  StartKey(key, table, ".M", column);
  ImdbIndexList list;
  list.base = base_;
  list.heads.reserve(1024);
  CollectValues(WalkPrefix(key.Text()), list.heads);
  return list;
}

template <class Visit>
bool CImdbStoreBase::VisitDigitKeys(uint32_t top, uint32_t digits, bool reverse, Visit& visit) const {
  if (digits == 0) {
    // The key's end sorts before every character: it lies down the lower links.
    for (uint32_t offset = top; offset; offset = Node(offset)->lower)
      if (Node(offset)->splitChar == 0) return visit(Node(offset)->equal);
    return true;
  }
  if (!top) return true;
  const ImdbTrieNode* node = Node(top);
  if (!VisitDigitKeys(reverse ? node->higher : node->lower, digits, reverse, visit)) return false;
  if (node->splitChar >= '0' && node->splitChar <= '9' && !VisitDigitKeys(node->equal, digits - 1, reverse, visit))
    return false;
  return VisitDigitKeys(reverse ? node->lower : node->higher, digits, reverse, visit);
}

const std::vector<std::pair<int64_t, uint32_t>>& CImdbStoreBase::KeysInOrder(const CImdbTable* table, uint32_t column,
                                                                             uint32_t top, bool fresh) const {
  constexpr size_t kMostKept = 16;
  const uint64_t id = (uint64_t{ToOffset(table)} << 9) | column;
  KeyOrder now;
  now.changeCount = table->changeCount;
  now.count = table->count;
  now.first = table->first;
  now.last = table->last;
  now.top = top;
  auto kept = keyOrders_.find(id);
  if (!fresh && kept != keyOrders_.end()) {
    const KeyOrder& k = kept->second;
    if (k.changeCount == now.changeCount && k.count == now.count && k.first == now.first && k.last == now.last &&
        k.top == now.top)
      return k.keys;
  }
  if (kept == keyOrders_.end() && keyOrders_.size() >= kMostKept) keyOrders_.clear();
  std::vector<uint32_t> rows;
  CollectValues(top, rows);
  const uint32_t offset = table->slotOffset[column];
  now.keys.reserve(rows.size());
  // A NULL goes into the index under the bare prefix; it has no place among the values.
  for (uint32_t row : rows)
    if (!TestBit(Head(At<uint8_t>(row))->nullBits, column))
      now.keys.emplace_back(ReadInt(At<uint8_t>(row), offset), row);
  std::sort(now.keys.begin(), now.keys.end());
  KeyOrder& slot = keyOrders_[id];
  slot = std::move(now);
  return slot.keys;
}

void CImdbStoreBase::VisitRowsInKeyOrder(const CImdbTable* table, uint32_t column, bool descending,
                                         const std::function<bool(uint8_t*)>& visit,
                                         const std::function<void()>& restart) const {
  const auto first = static_cast<int8_t>(table->keyTag[0]);
  if (first < 0 || first >= static_cast<int8_t>(kTrieRoots) || !Roots()->roots[first]) return;
  Key key;
  StartKey(key, table, ".U", column);
  const uint32_t all = WalkPrefix(key.Text());
  key.Append("-");
  const uint32_t negative = WalkPrefix(key.Text());
  // Integer keys are their decimal texts without leading zeros: among keys
  // of one sign, fewer digits mean a smaller magnitude, and keys of as many
  // digits go in the order of their texts. From the smallest non-negative
  // value up, the walk goes by the number of digits and passes only the
  // keys it hands on.
  constexpr uint32_t kMostDigits = 20;
  if (!descending && !negative) {
    auto each = [&](uint32_t row) { return visit(At<uint8_t>(row)); };
    for (uint32_t digits = 1; digits <= kMostDigits; ++digits)
      if (!VisitDigitKeys(all, digits, false, each)) return;
    return;
  }
  // The largest values have the most digits, which no walk of the texts
  // finds without passing every key: the keys in the order of their values
  // serve, checked against the rows that they name.
  const uint32_t offset = table->slotOffset[column];
  for (const bool fresh : {false, true}) {
    const std::vector<std::pair<int64_t, uint32_t>>& keys = KeysInOrder(table, column, all, fresh);
    bool agree = true;
    for (size_t i = 0; i < keys.size(); ++i) {
      const auto& [value, row] = descending ? keys[keys.size() - 1 - i] : keys[i];
      uint8_t* at = At<uint8_t>(row);
      agree = !TestBit(Head(at)->nullBits, column) && ReadInt(at, offset) == value;
      if (!agree || !visit(at)) break;
    }
    if (agree) return;
    if (!fresh) restart();
  }
}

std::vector<uint8_t*> CImdbStoreBase::FirstRowsInKeyOrder(const CImdbTable* table, uint32_t column, bool descending,
                                                          size_t limit) const {
  std::vector<uint8_t*> rows;
  if (limit == 0) return rows;
  VisitRowsInKeyOrder(
      table, column, descending,
      [&](uint8_t* row) {
        rows.push_back(row);
        return rows.size() < limit;
      },
      [&]() { rows.clear(); });
  return rows;
}

int CImdbStoreBase::RepointXmlEntries(const CImdbTable* table, uint8_t* oldRow, uint8_t* newRow, int64_t token,
                                      const char* path) {
  MarkChanging(table);
  Key key;
  // The new row may hold another value: its composite keys are made anew,
  // first, so that a failure leaves every entry as it was.
  uint32_t added = 0;
  for (; added < kCompositeMasks && table->compositeMulti[added]; ++added) {
    BuildIndexKey(key, table, ".SM", added, IndexColumns{table->compositeMulti[added], 0}, newRow);
    const int code = key.TooLong() ? 0 : InsertMulti(key, kCompositeSlot + added, newRow);
    if (code == 0) continue;
    while (added-- > 0) {
      BuildIndexKey(key, table, ".SM", added, IndexColumns{table->compositeMulti[added], 0}, newRow);
      RemoveMulti(key, kCompositeSlot + added, newRow);
    }
    return code;
  }
  for (uint32_t k = 0; k < added; ++k) {
    BuildIndexKey(key, table, ".SM", k, IndexColumns{table->compositeMulti[k], 0}, oldRow);
    RemoveMulti(key, kCompositeSlot + k, oldRow);
  }
  const uint32_t from = ToOffset(oldRow);
  const uint32_t to = ToOffset(newRow);
  const auto repoint = [&](uint32_t column, const Key& key) {
    for (uint32_t entry = TrieFind(key.Text()); entry; entry = Entry(entry)->next) {
      if (Entry(entry)->row != from) continue;
      Entry(entry)->row = to;
      if (cacheEntries_) {
        entryOf_.Erase((uint64_t{from} << 9) | column);
        entryOf_.Set((uint64_t{to} << 9) | column, entry);
      }
      return;
    }
  };
  StartKey(key, table, ".M", 1);
  key.AppendNumber(token);
  repoint(1, key);
  StartKey(key, table, ".M", 3);
  key.AppendText(path, static_cast<uint32_t>(std::strlen(path)));
  repoint(3, key);
  return 0;
}

}  // namespace vexo::imdb
