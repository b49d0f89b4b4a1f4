// Steps that change tables or move rows between tables and text files:
// INSERT, INSERT ... SELECT, UPDATE, DELETE, LOAD and SAVE.

#include <algorithm>
#include <cstring>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "imdb/compiled/handlers.h"
#include "imdb/compiled/operand.h"
#include "imdb/storage/instance.h"

namespace vexo::imdb::compiled {

namespace {

// Pops operands off the current engine's stack and turns them into calls on the storage instance.
// Inserts gather one entry per column, check NOT NULL and let BuildRow make the row. SET items
// instead leave their entries in the engine's shared value list, so they must run before the
// update step, which applies the list to the rows of the joined set and then clears it. Updates
// and deletes use up that set: they free it and reset the engine's current pointer. A step returns
// 1 on success and 0 on failure, with the reason in the engine's error.
constexpr uint32_t kErrorTooLong = 521;
constexpr uint32_t kErrorNotNull = 519;
constexpr uint32_t kErrorCounterSet = 536;
constexpr uint32_t kTableNameBytes = 68;
constexpr uint32_t kFileNameBytes = 4100;

// Data words of boolean entries: non-null is true.
void* const kTrue = reinterpret_cast<void*>(uintptr_t{1});

// Tells apart the text columns that are held to their maxLength. Other text types share the same
// storage class and are not measured here, so the type token has to be read.
bool IsCharColumn(const CImdbTable* table, uint32_t c) {
  return table->typeToken[c] == kTypeChar || table->typeToken[c] == kTypeCharacter;
}

// Room for the converted numbers of one row's entries.
struct Holds {
  // One element per column, sized once: entries point straight at these elements, so the vectors
  // must not grow, and they must live until BuildRow has read the entries.
  std::vector<int64_t> integers;
  std::vector<double> reals;
  explicit Holds(uint32_t columns) : integers(columns), reals(columns) {}
};

// The entry of a value for column `c`, converted to the column's class:
// fractions are truncated for integer columns, integers widened for double
// columns. False with the error set.
bool EntryOf(CImdbEngine& e, const CImdbTable* table, uint32_t c, const ImdbToken* value, ImdbValueEntry* entry,
             Holds* holds) {
  *entry = {};
  // The entry stays zeroed for NULL; the callers that need an explicit NULL write the {nullptr, 1,
  // 1} form themselves.
  if (IsNullValue(value)) return true;
  const auto storageClass = static_cast<int32_t>(table->storageClass[c]);
  const bool isText = IsTextValue(value);
  switch (storageClass) {
    case kClassInteger:
    case kClassCounter:
      // Text for a numeric or boolean column is no error: the entry stays zeroed and the call
      // succeeds. The one failure of this function is a CHAR value that is too long.
      if (isText) return true;
      // For example 7.9 for integer column 2 puts 7 into integers[2], and the entry then points
      // there with a length of 8 bytes.
      holds->integers[c] = value->kind == kValueDouble ? TruncateToInteger(value->real) : value->integer;
      *entry = {&holds->integers[c], 8, 0};
      return true;
    case kClassDouble:
      if (isText) return true;
      holds->reals[c] = value->kind == kValueDouble ? value->real : static_cast<double>(value->integer);
      *entry = {&holds->reals[c], 8, 0};
      return true;
    case kClassBoolean:
      // A boolean has no storage to point at: the data pointer itself is the value. A double
      // counts by its real part, so 0.5 is true.
      if (isText) return true;
      *entry = {value->integer != 0 || (value->kind == kValueDouble && value->real != 0) ? kTrue : nullptr, 1, 0};
      return true;
    case kClassText:
    case kClassBinary:
      if (!isText || !value->text) return true;
      // Lengths are in bytes and the limit is inclusive: with a maxLength of 10, ten bytes fit and
      // eleven fail. On success the entry borrows the token's text without copying it.
      if (IsCharColumn(table, c) && static_cast<uint32_t>(value->length) > table->maxLength[c]) {
        e.error = kErrorTooLong;
        return false;
      }
      *entry = {value->text, static_cast<uint32_t>(value->length), 0};
      return true;
    default:
      return true;
  }
}

// NOT NULL columns left NULL by a new row; counters are assigned.
bool CheckNotNull(CImdbEngine& e, const CImdbTable* table, const ImdbValueEntry* entries) {
  for (uint32_t c = 0; c < table->columnCount; ++c) {
    if (table->storageClass[c] == static_cast<uint32_t>(kClassCounter)) continue;
    // False is an entry with a null data pointer, so only its length of 1 and its clear null
    // marker tell it from a missing value. Without this test a NOT NULL boolean could not be set
    // to false.
    if (table->storageClass[c] == static_cast<uint32_t>(kClassBoolean) && entries[c].length == 1 &&
        entries[c].nullMarker == 0)
      continue;
    if (TestBit(table->notNullColumns, c) && IsNullEntry(entries[c])) {
      e.error = kErrorNotNull;
      return false;
    }
  }
  return true;
}

// The last stage of both kinds of insert. A BuildRow failure that reports no code of its own is
// passed on as out of memory.
bool Build(CImdbEngine& e, CImdbTable* table, const std::vector<ImdbValueEntry>& entries) {
  if (!CheckNotNull(e, table, entries.data())) return false;
  uint32_t code = 0;
  if (!e.instance->BuildRow(table, entries.data(), &code)) {
    e.error = code ? code : kErrorOutOfMemory;
    return false;
  }
  return true;
}

// Turns the value list's data words back into pointers. Columns from kMaxOutputColumns on have no
// item in the list and keep a zeroed entry.
void EntriesFromValueList(const CImdbEngine& e, const CImdbTable* table, std::vector<ImdbValueEntry>* entries) {
  entries->resize(table->columnCount);
  for (uint32_t c = 0; c < table->columnCount && c < kMaxOutputColumns; ++c) {
    const ImdbValueListEntry& item = e.valueList[c];
    (*entries)[c] = {reinterpret_cast<const void*>(item.data), item.length, item.nullMarker};
  }
}

// Copies the text and binary values that `entries` point at into `texts`,
// at which the entries then point instead.
void OwnTexts(const CImdbTable* table, std::vector<ImdbValueEntry>* entries, std::string* texts) {
  // Only text and binary entries with actual bytes need a copy. Numbers point into tokens and
  // booleans have no storage, so neither is touched by a change to the row.
  const auto copied = [&](const ImdbValueEntry& entry, uint32_t c) {
    const auto storageClass = static_cast<int32_t>(table->storageClass[c]);
    return (storageClass == kClassText || storageClass == kClassBinary) && !entry.nullMarker && entry.data &&
           entry.length != 0;
  };
  size_t total = 0;
  // The first pass sums the lengths so that the second can append without reallocation. Values of
  // 3 and 5 bytes reserve 8; the copies then start at offsets 0 and 3.
  for (uint32_t c = 0; c < entries->size(); ++c)
    if (copied((*entries)[c], c)) total += (*entries)[c].length;
  texts->clear();
  texts->reserve(total);  // no later append moves the copies
  for (uint32_t c = 0; c < entries->size(); ++c) {
    ImdbValueEntry& entry = (*entries)[c];
    if (!copied(entry, c)) continue;
    const size_t at = texts->size();
    texts->append(static_cast<const char*>(entry.data), entry.length);
    // From here the entry depends on `texts`, which must stay unchanged until the entries have
    // been used.
    entry.data = texts->data() + at;
  }
}

// Gives an empty string for anything but text and cuts long text to one byte under the limit: with
// a limit of 68, a name of 70 bytes keeps its first 67.
std::string TextOf(const ImdbToken* value, uint32_t limit) {
  if (!IsTextValue(value) || !value->text) return {};
  std::string text(value->text, static_cast<size_t>(value->length));
  if (text.size() >= limit) text.resize(limit - 1);
  return text;
}

}  // namespace

int ImdbOpInsertRow() {
  CImdbEngine& e = *ImdbCurrentEngine();
  e.error = 0;
  e.valueList.fill({});
  // The table was pushed last, above the values, and as a bare word instead of a token, so it has
  // to come off with PopWord before the loop below.
  auto* table = reinterpret_cast<CImdbTable*>(e.PopWord());
  if (!table) {
    e.error = kErrorLimit;
    return 0;
  }
  const uint32_t columns = table->columnCount;
  std::vector<ImdbValueEntry> entries(columns);
  Holds holds(columns);
  // Empties the stack. Each value token carries its own target column, so the order of the values
  // does not matter unless a column appears twice; then the one popped last stands.
  while (const ImdbToken* value = e.Pop()) {
    const auto c = static_cast<uint32_t>(value->column);
    // The unsigned cast also turns a negative column number into a large one, so this single test
    // drops both kinds of out-of-range value.
    if (c >= columns) continue;
    if (!EntryOf(e, table, c, value, &entries[c], &holds)) return 0;
    // An explicit NULL gets the null marker, which sets it apart from a column that was given no
    // value and keeps its zeroed entry.
    if (IsNullValue(value)) entries[c] = {nullptr, 1, 1};
  }
  if (!Build(e, table, entries)) return 0;
  ++e.affectedRows;
  e.valueList.fill({});
  return 1;
}

int ImdbOpInsertSelect() {
  CImdbEngine& e = *ImdbCurrentEngine();
  const ImdbToken* subselect = e.Pop();
  std::vector<const ImdbToken*> targets;
  // The first target pops first.
  while (const ImdbToken* target = e.Pop()) targets.push_back(target);
  // The first target supplies the table for the whole statement; the objects of the other targets
  // are not looked at.
  if (!IsSubselect(subselect) || targets.empty() || !targets.front()->object) {
    e.error = kErrorLimit;
    return 0;
  }
  auto* table = static_cast<CImdbTable*>(targets.front()->object);
  std::vector<uint32_t> columns;
  // Column -1 stands for the whole table: the result columns then go to the table's columns in
  // their stored order.
  if (targets.front()->column == -1) {
    for (uint32_t c = 0; c < table->columnCount; ++c) columns.push_back(c);
  } else {
    for (const ImdbToken* target : targets) columns.push_back(static_cast<uint32_t>(target->column));
  }
  CImdbCursor* result = e.RunSubselect(subselect);
  if (!result) return 0;
  // Frees the subselect's result on every way out from here, including the early returns inside
  // the row loop. It is set up after the null test, so it always holds a result.
  struct Release {
    CImdbEngine& e;
    CImdbCursor* set;
    ~Release() { e.FreeResult(set); }
  } release{e, result};
  // An empty result succeeds at once, before the column count and the classes are compared.
  if (!result->first) return 1;
  // There may be more targets than result columns, and the surplus ones keep zeroed entries. Fewer
  // would make columns[j] below read past the end.
  if (columns.size() < result->columnCount) {
    e.error = kErrorInsertColumns;
    return 0;
  }
  for (uint32_t j = 0; j < result->columnCount; ++j) {
    const int32_t from = CImdbEngine::GetStorageClass(result->columnType[j]);
    const auto to = static_cast<int32_t>(table->storageClass[columns[j]]);
    auto numeric = [](int32_t k) { return k == kClassInteger || k == kClassCounter || k == kClassDouble; };
    // Numeric classes mix freely, and a result column of class null or none fits anywhere. Text
    // into an integer column is refused here, before the first row is built.
    if (!(from == to || (numeric(from) && numeric(to)) || from == kClassNull || from == kClassNone)) {
      e.error = kErrorInsertTypes;
      return 0;
    }
  }
  e.affectedRows = result->count;
  for (void* m = result->first; m; m = CImdbCursor::Next(m)) {
    // Entries and holds are made anew for each row, so no value of one row can show up in a column
    // the next one leaves out.
    std::vector<ImdbValueEntry> entries(table->columnCount);
    Holds holds(table->columnCount);
    for (uint32_t j = 0; j < result->columnCount; ++j) {
      const uint32_t c = columns[j];
      // A selected value for a counter column is dropped, which leaves the counter to be assigned.
      if (table->storageClass[c] == static_cast<uint32_t>(kClassCounter)) continue;
      ImdbToken value{};
      result->Read(m, j, &value);
      if (value.kind == kValueNull) {
        entries[c] = {nullptr, 1, 1};
        continue;
      }
      if (!EntryOf(e, table, c, &value, &entries[c], &holds)) return 0;
    }
    if (!Build(e, table, entries)) return 0;
  }
  e.valueList.fill({});
  return 1;
}

int ImdbOpSetColumn() {
  CImdbEngine& e = *ImdbCurrentEngine();
  // The value was pushed after its target, so it comes off first. The target token is not const
  // because it later serves as storage for a converted number.
  const ImdbToken* value = e.Pop();
  ImdbToken* target = e.Pop();
  if (!IsColumnRef(target) || !value) {
    e.error = kErrorLimit;
    return 0;
  }
  const auto* table = static_cast<const CImdbTable*>(target->object);
  const auto c = static_cast<uint32_t>(target->column);
  const auto storageClass = static_cast<int32_t>(table->storageClass[c]);
  if (storageClass == kClassCounter) {
    e.error = kErrorCounterSet;
    return 0;
  }
  // A subselect stands for its single value, read in the target's class.
  if (!ResolveSingle(e, &value, storageClass)) return 0;
  ImdbValueListEntry& entry = e.valueList[c];
  ImdbToken loaded{};
  // A column operand is first read into a token, so the switch further down deals with columns and
  // plain values in the same way. Text is not copied: it still points into the source row.
  if (IsColumnRef(value)) {
    const ImdbColumnAt at = ColumnAt(e, value);
    if (at.IsNull()) {
      loaded.kind = kValueNull;
    } else if (storageClass == kClassBinary && at.storageClass != kClassBinary) {
      e.error = kErrorBinaryValue;
      return 0;
    } else if (at.storageClass == kClassText || at.storageClass == kClassBinary) {
      uint32_t length = 0;
      loaded.kind = kValueText;
      loaded.text = const_cast<char*>(at.Text(&length));
      loaded.length = static_cast<int32_t>(length);
    } else if (at.storageClass == kClassDouble) {
      SetReal(&loaded, at.Real());
    } else if (at.storageClass == kClassBoolean) {
      SetInteger(&loaded, at.Bit());
    } else {
      SetInteger(&loaded, at.Integer());
    }
    value = &loaded;
  }
  if (IsNullValue(value)) {
    if (TestBit(table->notNullColumns, c)) {
      e.error = kErrorNotNull;
      return 0;
    }
    // Marker 1 makes this an assignment of NULL, as opposed to the all-zero item of a column that
    // no SET names.
    entry = {0, 1, 1};
    return 1;
  }
  switch (storageClass) {
    case kClassInteger:
      // The number is kept in the target token because the entry holds only an address, and
      // `loaded` is gone when this function returns.
      target->integer = value->kind == kValueDouble ? TruncateToInteger(value->real) : value->integer;
      entry = {reinterpret_cast<ImdbWord>(&target->integer), 8, 0};
      return 1;
    case kClassDouble:
      target->real = value->kind == kValueDouble ? value->real : static_cast<double>(value->integer);
      entry = {reinterpret_cast<ImdbWord>(&target->real), 8, 0};
      return 1;
    case kClassBoolean:
      // The word is the boolean itself, not an address.
      entry = {static_cast<ImdbWord>(value->integer != 0 ? 1 : 0), 1, 0};
      return 1;
    case kClassText:
      // Empty text is stored as NULL, so it is also refused for a NOT NULL column.
      if (!IsTextValue(value) || !value->text || value->length == 0) {
        if (TestBit(table->notNullColumns, c)) {
          e.error = kErrorNotNull;
          return 0;
        }
        entry = {0, 1, 1};
        return 1;
      }
      if (IsCharColumn(table, c) && static_cast<uint32_t>(value->length) > table->maxLength[c]) {
        e.error = kErrorTooLong;
        return 0;
      }
      entry = {reinterpret_cast<ImdbWord>(value->text), static_cast<uint32_t>(value->length), 0};
      return 1;
    case kClassBinary:
      // The bytes of another binary column, of this row or of a subselect.
      if (!IsTextValue(value) || !value->text) {
        e.error = kErrorBinaryValue;
        return 0;
      }
      entry = {reinterpret_cast<ImdbWord>(value->text), static_cast<uint32_t>(value->length), 0};
      return 1;
    default:
      return 1;
  }
}

namespace {

// Updates the target rows (the last FROM position) of every tuple; with
// `each` the SET block runs per tuple first. A row met twice is updated
// where it went the first time.
int UpdateStep(bool each) {
  CImdbEngine& e = *ImdbCurrentEngine();
  // The joined set may not exist yet; FinishJoin then has to produce it before anything below
  // reads e.current.
  if (!e.current && !e.FinishJoin()) return 0;
  ImdbWord* block = e.ip;
  CImdbCursor* set = e.current;
  const uint32_t target = e.tableCount ? e.tableCount - 1 : 0;
  CImdbTable* table = set->tables[target] ? set->tables[target] : e.tables[target];
  if (!table) {
    e.error = kErrorLimit;
    return 0;
  }
  // Only a join can meet a row twice: a set of one FROM position holds each
  // row once, and needs no account of where its rows went.
  const bool joined = e.tableCount > 1;
  std::unordered_map<uint8_t*, uint8_t*> moved;
  std::unordered_set<uint8_t*> done;
  if (joined) done.reserve(set->count);
  std::vector<ImdbValueEntry> entries;
  std::string texts;
  uint32_t count = 0;
  if (each && !set->first) e.ip = ImdbSkipBlock(block);
  // The SET items of fixed values stood before the loop; each row's block
  // adds the computed ones to them.
  const auto fixed = e.valueList;
  for (void* m = set->first; m; m = CImdbCursor::Next(m)) {
    auto* member = static_cast<ImdbTuple*>(m);
    uint8_t* row = member->Rows()[target];
    if (joined) {
      // Say row A moves to B in the first tuple: `moved` maps A to B and `done` holds B. A second
      // tuple with A is led to B, found in `done` and skipped, so the row changes and counts once.
      if (auto it = moved.find(row); it != moved.end()) row = it->second;
      if (done.count(row)) continue;
    }
    if (!row || row == e.NullRow(table)) continue;
    if (each) {
      // Resets the list to the fixed items, so a value computed for the previous row cannot carry
      // over into this one.
      std::copy_n(fixed.begin(), std::min<size_t>(table->columnCount, fixed.size()), e.valueList.begin());
      e.InstallTuple(member, e.tableCount);
      e.SetCurrentRow(target, row);
      // The tuple is installed first so that the block's expressions can read the columns of all
      // joined tables. Failure of the block shows only in e.error.
      e.RunSteps(block);
      if (e.error) return 0;
    }
    EntriesFromValueList(e, table, &entries);
    // A SET value may point at a text of this very row, which an earlier
    // item overwrites in place: every value is read as the row stood.
    OwnTexts(table, &entries, &texts);
    uint32_t code = 0;
    uint8_t* updated = e.instance->UpdateRow(table, row, entries.data(), &code);
    if (!updated) {
      e.error = code ? code : kErrorOutOfMemory;
      return 0;
    }
    if (joined) {
      if (updated != row) moved[member->Rows()[target]] = updated;
      done.insert(updated);
    }
    ++count;
  }
  // Running the block can move the instruction pointer, so it is set behind the block explicitly;
  // the steps after the update continue from there.
  if (each) e.ip = ImdbSkipBlock(block);
  e.valueList.fill({});
  e.affectedRows = count;
  e.FreeResult(e.current);
  e.current = nullptr;
  return 1;
}

}  // namespace

int ImdbOpUpdateRows() { return UpdateStep(false); }
int ImdbOpUpdateRowsEach() { return UpdateStep(true); }

int ImdbOpDeleteRows() {
  CImdbEngine& e = *ImdbCurrentEngine();
  auto* table = reinterpret_cast<CImdbTable*>(e.PopWord());
  if (!e.current) {
    // With no FROM position set up, the popped table becomes the only one, which gives FinishJoin
    // something to work on.
    if (table && e.tableCount == 0) {
      e.tables[0] = table;
      e.tableCount = 1;
    }
    if (!e.FinishJoin()) return 0;
  }
  CImdbCursor* set = e.current;
  CImdbTable* target = set->tables[0] ? set->tables[0] : e.tables[0];
  std::unordered_set<uint8_t*> deleted;
  for (void* m = set->first; m; m = CImdbCursor::Next(m)) {
    uint8_t* row = static_cast<ImdbTuple*>(m)->Rows()[0];
    // In a join one row can stand in several tuples. The insert fails for a repeated address, so a
    // row met three times is deleted once and counts as one.
    if (!row || row == e.NullRow(target) || !deleted.insert(row).second) continue;
    e.instance->DeleteRow(target, row);
  }
  e.affectedRows = static_cast<uint32_t>(deleted.size());
  e.FreeResult(e.current);
  e.current = nullptr;
  return 1;
}

int ImdbOpDeleteAll() {
  CImdbEngine& e = *ImdbCurrentEngine();
  auto* table = reinterpret_cast<CImdbTable*>(e.PopWord());
  if (!table) {
    e.error = kErrorLimit;
    return 0;
  }
  // The count has to be read before the rows go.
  e.affectedRows = table->count;
  e.instance->DeleteAllRows(table);
  return 1;
}

int ImdbOpLoad() {
  CImdbEngine& e = *ImdbCurrentEngine();
  const std::string table = TextOf(e.Pop(), kTableNameBytes);
  std::vector<std::string> files;
  while (const ImdbToken* file = e.Pop()) files.push_back(TextOf(file, kFileNameBytes));
  // Files load in the order written: the first pushed comes last off the stack.
  for (auto it = files.rbegin(); it != files.rend(); ++it) {
    // A table that does not exist yet counts as 0 rows. Going from 10 rows to 25 adds 15 to
    // affectedRows, and several files add up.
    const uint32_t before = e.instance->FindTable(table.c_str()) ? e.instance->FindTable(table.c_str())->count : 0;
    if (!e.instance->Import(table.c_str(), it->c_str(), 0, 0)) {
      e.error = e.instance->error;
      return 0;
    }
    // The table is looked up again after the import, since it may not have existed before.
    const CImdbTable* loaded = e.instance->FindTable(table.c_str());
    if (loaded) e.affectedRows += loaded->count - before;
  }
  return 1;
}

int ImdbOpSave() {
  CImdbEngine& e = *ImdbCurrentEngine();
  // The file name is on top of the stack and the table name below it.
  const std::string file = TextOf(e.Pop(), kFileNameBytes);
  const std::string table = TextOf(e.Pop(), kTableNameBytes);
  if (!e.instance->Export(table.c_str(), file.c_str(), false, false, 0, 0)) {
    e.error = e.instance->error;
    return 0;
  }
  return 1;
}

}  // namespace vexo::imdb::compiled
