/*
 * Analyses the statements that define, drop, rename, load and save tables, reading the token array
 * by index and through a cursor. CREATE, DROP and RENAME act on the instance at once, while LOAD,
 * SAVE and the XQuery INSERT INTO and DELETE FROM check their words and emit steps for a later
 * run. Both CREATE TABLE forms make the table first and enter it in the catalog last, and drop it
 * again if that fails. Errors go through Fail, with an error number and a token index.
 */
#include <strings.h>

#include <cstring>
#include <vector>

#include "imdb/compiled/analyzer.h"
#include "imdb/storage/xml_table.h"

namespace vexo::imdb::compiled {
namespace {

// One entry per type word: the storage class it maps to, whether a length in parentheses must
// follow, and the maximum length to use when none does. Several words share a class, so a table's
// typeToken keeps the word that was written.
struct ColumnType {
  int32_t keyword;
  ImdbStorageClass storage;
  bool sized;  // needs ( n )
  uint32_t size;
};

constexpr ColumnType kColumnTypes[] = {
    {kKwInt, ImdbStorageClass::kInteger, false, 0},
    {kKwInteger, ImdbStorageClass::kInteger, false, 0},
    {kKwLong, ImdbStorageClass::kInteger, false, 0},
    {kKwShort, ImdbStorageClass::kInteger, false, 0},
    {kKwSmallint, ImdbStorageClass::kInteger, false, 0},
    {kKwDate, ImdbStorageClass::kInteger, false, 0},
    {kKwTime, ImdbStorageClass::kInteger, false, 0},
    {kKwDatetime, ImdbStorageClass::kInteger, false, 0},
    {kKwCounter, ImdbStorageClass::kCounter, false, 0},
    {kKwBlob, ImdbStorageClass::kBinary, false, 0},
    {kKwLongbinary, ImdbStorageClass::kBinary, false, 0},
    {kKwChar, ImdbStorageClass::kCharacter, true, 0},
    {kKwCharacter, ImdbStorageClass::kCharacter, true, 0},
    {kKwVarchar, ImdbStorageClass::kCharacter, true, 0},
    {kKwText, ImdbStorageClass::kCharacter, false, 0x80000000u},
    {kKwGuid, ImdbStorageClass::kCharacter, false, 0x80000000u},
    {kKwFloat, ImdbStorageClass::kDouble, false, 0},
    {kKwDouble, ImdbStorageClass::kDouble, false, 0},
    {kKwSingle, ImdbStorageClass::kDouble, false, 0},
    {kKwReal, ImdbStorageClass::kDouble, false, 0},
    {kKwCurrency, ImdbStorageClass::kDouble, false, 0},
    {kKwBool, ImdbStorageClass::kBoolean, false, 0},
    {kKwBooleanType, ImdbStorageClass::kBoolean, false, 0},
    {kKwYesno, ImdbStorageClass::kBoolean, false, 0},
};

const ColumnType* FindType(int32_t keyword) {
  for (const ColumnType& t : kColumnTypes)
    if (t.keyword == keyword) return &t;
  return nullptr;
}

// Boolean and binary columns cannot be keys. Key clauses, key words behind a column and CREATE
// INDEX all ask this before they record anything.
bool Indexable(const CImdbTable* table, uint32_t column) {
  const auto storage = static_cast<ImdbStorageClass>(table->storageClass[column]);
  return storage != ImdbStorageClass::kBoolean && storage != ImdbStorageClass::kBinary;
}

// A zero word ends a list of masks, so the first zero is also the free place: with masks 5, 0, 0
// the answer is 1. Minus one means that all kCompositeMasks places are taken.
int FreeMask(const uint64_t* masks) {
  for (uint32_t k = 0; k < kCompositeMasks; ++k)
    if (masks[k] == 0) return static_cast<int>(k);
  return -1;
}

// The node columns of every XML table.
struct NodeColumn {
  const char* name;
  int32_t type;
  ImdbStorageClass storage;
  uint32_t offset;
};
// The position in this array becomes the column number, so LEVEL is 0 and NODEID is 6. The offsets
// are fixed here, not counted up as in DefineColumn. ATTRIB has no slot of its own: a boolean is
// read as a bit by its column number.
constexpr NodeColumn kNodeColumns[] = {
    {"LEVEL", kKwInt, ImdbStorageClass::kInteger, 72},        {"TOKEN", kKwInt, ImdbStorageClass::kInteger, 80},
    {"POSITION", kKwInt, ImdbStorageClass::kInteger, 88},     {"PATH", kKwVarchar, ImdbStorageClass::kCharacter, 96},
    {"VALUE", kKwVarchar, ImdbStorageClass::kCharacter, 104}, {"ATTRIB", kKwBool, ImdbStorageClass::kBoolean, 0},
    {"NODEID", kKwInt, ImdbStorageClass::kInteger, 112},
};

// Binding a name to its table sets the flag, as TransferIn does, so a name that was never bound
// fails here.
bool IsTableToken(const ImdbToken& token) { return token.code == kName && (token.flags & kFlagTable); }

// The lengths must agree first: only as many letters as the name has are compared, so ID would
// otherwise match a column IDX. Case does not count. Searching just the first count columns lets
// DefineColumn look for a duplicate before it adds its own.
int ColumnOf(const CImdbTable* table, uint32_t count, const ImdbToken& name) {
  for (uint32_t k = 0; k < count; ++k)
    if (std::strlen(table->columnNames[k]) == static_cast<size_t>(name.length) &&
        strncasecmp(table->columnNames[k], name.text, name.length) == 0)
      return static_cast<int>(k);
  return -1;
}

}  // namespace

// --- CREATE TABLE ------------------------------------------------------------

int CImdbAnalyzer::AnalyzeCreate() {
  const int32_t kind = CodeAt(1);
  if (kind == kKwIndex || kind == kKwPrimary || kind == kKwUnique) return AnalyzeCreateIndex();
  const bool shared = kind == kKwShared;
  // SHARED moves the rest on by one word: the name is token 2 in CREATE TABLE t and token 3 in
  // CREATE SHARED TABLE t.
  const uint32_t tableWord = shared ? 2 : 1;
  if (CodeAt(tableWord) != kKwTable) return Fail(125, tableWord);
  const uint32_t nameAt = tableWord + 1;
  if (CodeAt(nameAt) != kName) return Fail(107, nameAt);
  const ImdbToken& name = tokens_[nameAt];
  uint32_t code = 0;
  CImdbTable* table = instance_->CreateTable(shared, name.text, name.length, &code);
  if (!table) return Fail(code, nameAt);
  // Plain LOAD accepts only tables that carry this flag; see TransferIn.
  table->flags = kTableSql;
  cursor_ = nameAt + 1;
  int ok = DefineTable(table);
  if (ok && !instance_->AddToCatalog(table)) ok = Fail(91, cursor_);
  if (!ok) {
    // A failed CREATE leaves no table behind.
    uint32_t ignored = 0;
    instance_->DropTableByName(name.text, name.length, &ignored);
  }
  return ok;
}

// Reads the parenthesised list of columns and key clauses into a table that already exists. Each
// turn takes one item and then needs a comma or the closing parenthesis, so an empty list and a
// comma right before the parenthesis both end in error 111.
int CImdbAnalyzer::DefineTable(CImdbTable* table) {
  if (Current() != '(') return Fail(110, cursor_);
  ++cursor_;
  // Slots start behind the row header. This offset and the counter flag span all columns, so they
  // live here and DefineColumn updates them.
  uint32_t slot = kRowHeader;
  bool counter = false;
  for (;;) {
    const int32_t c = Current();
    if (c == kKwPrimary || c == kKwUnique || c == kKwKey) {
      if (!DefineKey(table, c != kKwKey)) return 0;
    } else if (c == kName) {
      if (!DefineColumn(table, &slot, &counter)) return 0;
    } else if (c == kEnd) {
      return Fail(116, cursor_);
    } else {
      return Fail(111, cursor_);
    }
    if (Current() == ',') {
      ++cursor_;
      continue;
    }
    if (Current() == ')') return 1;
    return Fail(Current() == kEnd ? 116 : 117, cursor_);
  }
}

// Handles PRIMARY KEY (a, b), UNIQUE (a, b) and KEY (a, b) as clauses of their own. Names are
// looked up among the columns read so far, so a key has to stand behind the columns it uses.
int CImdbAnalyzer::DefineKey(CImdbTable* table, bool unique) {
  // Passes PRIMARY or UNIQUE, then KEY if it is there, so that all the forms meet at the
  // parenthesis.
  if (Current() != kKwKey) ++cursor_;
  if (Current() == kKwKey) ++cursor_;
  if (Current() != '(') return Fail(114, cursor_);
  ++cursor_;
  uint64_t mask = 0;
  for (;;) {
    if (Current() != kName) return Fail(117, cursor_);
    const int column = ColumnOf(table, table->columnCount, tokens_[cursor_]);
    if (column < 0) return Fail(120, cursor_);
    // A key mask holds the first 64 columns.
    if (column >= 64) return Fail(123, cursor_);
    if (!Indexable(table, column)) return Fail(124, cursor_);
    // Columns 0 and 2 give 1 | 4 = 5. The order of the names is not kept: (a, b) and (b, a) make
    // the same mask.
    mask |= uint64_t{1} << column;
    ++cursor_;
    if (Current() == ',') {
      ++cursor_;
      continue;
    }
    if (Current() == ')') break;
    return Fail(117, cursor_);
  }
  ++cursor_;
  // Each kind numbers its own masks, so that a zero mask still ends a list.
  uint64_t* masks = unique ? table->compositeUnique : table->compositeMulti;
  const int k = FreeMask(masks);
  if (k < 0) return Fail(166, cursor_);
  masks[k] = mask;
  return 1;
}

// Reads the name, the type, a length where the type needs one, and then any run of NOT NULL, NULL
// and key words. The column is counted before its length and options are read, so a failure
// halfway leaves it in the table; AnalyzeCreate then drops the whole table.
int CImdbAnalyzer::DefineColumn(CImdbTable* table, uint32_t* slot, bool* counter) {
  const uint32_t count = table->columnCount;
  if (count >= kMaxColumns) return Fail(123, cursor_);
  const ImdbToken& name = tokens_[cursor_];
  if (ColumnOf(table, count, name) >= 0) return Fail(109, cursor_);
  ++cursor_;
  const ColumnType* type = FindType(Current());
  if (!type) return Fail(113, cursor_);
  if (type->storage == ImdbStorageClass::kCounter) {
    if (*counter) return Fail(70, cursor_);
    *counter = true;
  }
  std::memcpy(table->columnNames[count], name.text, name.length);
  table->columnNames[count][name.length] = 0;
  table->typeToken[count] = type->keyword;
  table->storageClass[count] = static_cast<uint32_t>(type->storage);
  table->maxLength[count] = type->size;
  table->columnCount = count + 1;
  ++cursor_;
  if (type->sized) {
    if (Current() != '(') return Fail(114, cursor_);
    ++cursor_;
    if (Current() != kInteger) return Fail(115, cursor_);
    // VARCHAR(20) stores 20 here, in place of the 0 from the type table.
    table->maxLength[count] = static_cast<uint32_t>(tokens_[cursor_].integer);
    ++cursor_;
    if (Current() != ')') return Fail(114, cursor_);
    ++cursor_;
  }
  // A boolean takes no slot. With the columns INT, BOOL, VARCHAR the first has its slot at
  // kRowHeader and the third at kRowHeader + 8.
  if (type->storage != ImdbStorageClass::kBoolean) {
    table->slotOffset[count] = *slot;
    *slot += 8;
  }
  for (;;) {
    const int32_t c = Current();
    if (c == kKwNot) {
      ++cursor_;
      if (Current() != kKwNull) return Fail(118, cursor_);
      ++cursor_;
      // NOT NULL on a counter column is accepted but not recorded.
      if (type->storage != ImdbStorageClass::kCounter) SetBit(table->notNullColumns, count);
    } else if (c == kKwNull) {
      // A plain NULL sets nothing and does not undo an earlier NOT NULL.
      ++cursor_;
    } else if (c == kKwPrimary || c == kKwUnique || c == kKwKey) {
      if (!Indexable(table, count)) return Fail(124, cursor_);
      // A key on one column is a bit in a column set, not a mask, so the limit of 64 columns in
      // DefineKey does not apply here.
      SetBit(c == kKwKey ? table->multiColumns : table->uniqueColumns, count);
      ++cursor_;
      if (c != kKwKey && Current() == kKwKey) ++cursor_;
    } else {
      return 1;
    }
  }
}

// --- CREATE INDEX ------------------------------------------------------------

int CImdbAnalyzer::AnalyzeCreateIndex() {
  // Parses [PRIMARY | UNIQUE] INDEX ON table (columns); the index gets no name of its own. The
  // word order, the names and the in-use test are settled before MarkChanging, so a statement that
  // fails on them leaves the table as it was.
  cursor_ = 1;
  bool unique = false;
  if (Current() == kKwPrimary || Current() == kKwUnique) {
    unique = true;
    ++cursor_;
    if (Current() != kKwIndex) return Fail(199, cursor_);
  }
  ++cursor_;
  if (Current() != kKwOn) return Fail(197, cursor_);
  ++cursor_;
  if (Current() != kName) return Fail(107, cursor_);
  CImdbTable* table = instance_->FindTable(tokens_[cursor_].text, tokens_[cursor_].length);
  if (!table) return Fail(127, cursor_);
  const uint32_t tableAt = cursor_;
  ++cursor_;
  if (Current() != '(') return Fail(198, cursor_);
  ++cursor_;
  std::vector<uint32_t> columns;
  for (;;) {
    if (Current() != kName) return Fail(111, cursor_);
    const int column = ColumnOf(table, table->columnCount, tokens_[cursor_]);
    if (column < 0) return Fail(120, cursor_);
    if (!Indexable(table, column)) return Fail(124, cursor_);
    columns.push_back(static_cast<uint32_t>(column));
    ++cursor_;
    if (Current() == ',') {
      ++cursor_;
      continue;
    }
    if (Current() == ')') break;
    return Fail(Current() == kEnd ? 116 : 117, cursor_);
  }
  if (columns.size() > 6) return Fail(166, cursor_);
  if (instance_->TableInUse(table)) return Fail(95, tableAt);
  // Several columns make one composite key. The rows already there are
  // entered; a failure (a duplicate under a unique key) undoes the index.
  CImdbStoreBase& store = instance_->StoreOf(table);
  store.MarkChanging(table);
  // Keeps the definition from before the new key, both to drop the old indexes by and to go back
  // to if the build fails.
  const CImdbTable saved = *table;
  // A new index is recorded before its definition is set, so that a cut
  // before all rows are in it takes it back out; an index that the table
  // already had is only entered anew.
  if (columns.size() == 1) {
    uint64_t* set = unique ? table->uniqueColumns : table->multiColumns;
    if (!TestBit(set, columns[0])) {
      store.RecordUnfinishedIndex(
          table, unique ? ImdbUnfinishedIndex::kUniqueColumn : ImdbUnfinishedIndex::kMultiColumn, columns[0]);
      SetBit(set, columns[0]);
    }
  } else {
    uint64_t mask = 0;
    for (const uint32_t column : columns) {
      if (column >= 64) return Fail(123, cursor_);
      mask |= uint64_t{1} << column;
    }
    uint64_t* masks = unique ? table->compositeUnique : table->compositeMulti;
    const int k = FreeMask(masks);
    if (k < 0) return Fail(166, cursor_);
    store.RecordUnfinishedIndex(table,
                                unique ? ImdbUnfinishedIndex::kCompositeUnique : ImdbUnfinishedIndex::kCompositeMulti,
                                static_cast<uint32_t>(k));
    masks[k] = mask;
  }
  // The saved copy lists the indexes without the new one, so dropping goes by it. Entering all
  // rows then follows the new definition, which means that adding one index builds the table's
  // other indexes again too.
  instance_->DropIndexes(&saved);
  uint32_t code = 0;
  const bool entered = instance_->IndexAllRows(table, &code) != 0;
  if (entered) store.RecordUnfinishedIndex(table, ImdbUnfinishedIndex::kNone, 0);
  if (!entered) {
    // What was built goes first, while the table still carries the new definition; only then is
    // the old one put back. Just the four key fields are restored, not the whole structure.
    instance_->DropIndexes(table);
    std::memcpy(table->multiColumns, saved.multiColumns, sizeof saved.multiColumns);
    std::memcpy(table->uniqueColumns, saved.uniqueColumns, sizeof saved.uniqueColumns);
    std::memcpy(table->compositeMulti, saved.compositeMulti, sizeof saved.compositeMulti);
    std::memcpy(table->compositeUnique, saved.compositeUnique, sizeof saved.compositeUnique);
    store.RecordUnfinishedIndex(table, ImdbUnfinishedIndex::kNone, 0);
    // The rebuild writes its code elsewhere, so the error reported is the one that stopped the new
    // index. Error 10 is used when no code was given.
    uint32_t ignored = 0;
    instance_->IndexAllRows(table, &ignored);
    return Fail(code ? code : 10, cursor_);
  }
  return 1;
}

// --- XML tables ----------------------------------------------------------------

CImdbTable* CImdbAnalyzer::CreateXmlTable(const char* name, uint32_t length, bool shared, bool madeByStatement) {
  // Tested before a table exists, so there is nothing to undo. On a null return the error has
  // already gone through Fail. On success the table is not yet in the catalog; AnalyzeXmlCreate
  // enters it itself.
  if (length > kMaxWord) {
    Fail(1000, cursor_);
    return nullptr;
  }
  uint32_t code = 0;
  CImdbTable* table = instance_->CreateTable(shared, name, length, &code);
  if (!table) {
    Fail(code, cursor_);
    return nullptr;
  }
  table->flags = kTableXml | (madeByStatement ? static_cast<uint32_t>(kTableXmlTouched) : 0u);
  uint32_t column = 0;
  for (const NodeColumn& node : kNodeColumns) {
    std::strcpy(table->columnNames[column], node.name);
    table->typeToken[column] = node.type;
    table->storageClass[column] = static_cast<uint32_t>(node.storage);
    table->slotOffset[column] = node.offset;
    ++column;
  }
  table->columnCount = column;
  ImdbSetXmlNodeIndexes(table);
  return table;
}

int CImdbAnalyzer::AnalyzeXmlCreate() {
  const bool shared = CodeAt(1) == kKwShared;
  const uint32_t tableWord = shared ? 2 : 1;
  if (CodeAt(tableWord) != kKwTable) return Fail(125, tableWord);
  const uint32_t nameAt = tableWord + 1;
  if (CodeAt(nameAt) != kName && CodeAt(nameAt) != kString) return Fail(107, nameAt);
  const ImdbToken& name = tokens_[nameAt];
  // CreateXmlTable reports its errors at the cursor, so the cursor has to stand on the name first.
  cursor_ = nameAt;
  CImdbTable* table = CreateXmlTable(name.text, name.length, shared, true);
  if (!table) return 0;
  if (!instance_->AddToCatalog(table)) {
    uint32_t ignored = 0;
    instance_->DropTableByName(name.text, name.length, &ignored);
    return Fail(91, nameAt);
  }
  return 1;
}

// --- DROP and RENAME -----------------------------------------------------------

int CImdbAnalyzer::AnalyzeDrop() {
  if (CodeAt(1) != kKwTable) return Fail(126, 1);
  uint32_t code = 0;
  // ALL followed by SHARED drops the shared tables, and ALL alone drops the local ones.
  if (CodeAt(2) == kKwAll) {
    const int ok = CodeAt(3) == kKwShared ? instance_->DropAllShared(&code) : instance_->DropAllLocal(&code);
    return ok ? 1 : Fail(code, 2);
  }
  if (CodeAt(2) != kName && CodeAt(2) != kString) return Fail(107, 2);
  const ImdbToken& name = tokens_[2];
  return instance_->DropTableByName(name.text, name.length, &code) ? 1 : Fail(code, 2);
}

// Works on fixed positions: RENAME TABLE 'a' TO 'b' has its names at tokens 2 and 4, and both have
// to be strings.
int CImdbAnalyzer::AnalyzeRename() {
  if (CodeAt(1) != kKwTable) return Fail(310, 1);
  if (CodeAt(2) != kString) return Fail(107, 2);
  if (CodeAt(3) != kKwTo) return Fail(311, 3);
  if (CodeAt(4) != kString) return Fail(107, 2);
  const ImdbToken& from = tokens_[2];
  const ImdbToken& to = tokens_[4];
  // Equal names succeed at once, with no lookup and no in-use test. The comparison is by bytes, so
  // a change of case alone goes on to RenameTable.
  if (from.length == to.length && std::memcmp(from.text, to.text, from.length) == 0) return 1;
  // A table in use keeps its name.
  if (CImdbTable* table = instance_->FindTable(from.text, from.length); table && instance_->TableInUse(table))
    return Fail(97, 2);
  uint32_t code = 0;
  return instance_->RenameTable(from.text, from.length, to.text, to.length, &code) ? 1 : Fail(code, 2);
}

// --- LOAD and SAVE -------------------------------------------------------------

// LOAD 'file' [, 'file']... INTO table, for text files and XML files. The
// XQuery form also takes the table as a string.
int CImdbAnalyzer::TransferIn(uintptr_t block, uintptr_t step, bool xml) {
  // CImdbEngine::Execute takes the first word of a statement as the row size of its tuples, here
  // 0, and starts running at the word behind it.
  if (!Emit(0) || !Emit(block)) return 0;
  cursor_ = 1;
  uint32_t files = 0;
  // For 'a', 'b' INTO t the loop emits both strings, counts two files and stops at INTO. An INTO
  // with no file before it is error 201.
  for (;; ++cursor_) {
    const int32_t c = Current();
    if (c == kString) {
      if (!EmitCurrentToken()) return 0;
      ++files;
      // Caught here, so that a statement cut off after a file name gives 116 and not 201.
      if (CodeAt(cursor_ + 1) == kEnd) return Fail(116, cursor_ + 1);
      continue;
    }
    if (c == ',') continue;
    if (c == kKwInto && files) break;
    return Fail(201, cursor_);
  }
  ++cursor_;
  if (Current() != kName && !(xml && Current() == kString)) return Fail(48, cursor_);
  ImdbToken& target = tokens_[cursor_];
  CImdbTable* table = instance_->FindTable(target.text, target.length);
  if (!table) return Fail(xml ? 254 : 127, cursor_);
  if (!xml && !(table->flags & kTableSql)) return Fail(83, cursor_);
  target.table = table;
  target.flags |= kFlagTable;
  target.levelLink = 0;
  if (CodeAt(cursor_ + 1) != kEnd) return Fail(117, cursor_ + 1);
  // The table token follows all the file tokens, and the step that loads comes after both.
  return EmitCurrentToken() && Emit(step) && Emit(kBlockFileEnd) && Emit(kOpStop);
}

// SAVE table INTO 'file'.
int CImdbAnalyzer::TransferOut(uintptr_t block, uintptr_t step) {
  if (!Emit(0) || !Emit(block)) return 0;
  if (CodeAt(1) != kName && CodeAt(1) != kString) return Fail(52, 1);
  ImdbToken& target = tokens_[1];
  CImdbTable* table = instance_->FindTable(target.text, target.length);
  if (!table) return Fail(127, 1);
  target.table = table;
  target.flags |= kFlagTable;
  target.levelLink = 0;
  if (CodeAt(2) != kKwInto) return Fail(203, 2);
  if (CodeAt(3) != kString) return Fail(202, 3);
  if (CodeAt(4) != kEnd) return Fail(117, 4);
  cursor_ = 1;
  // The table goes before the file here, the reverse of the order in TransferIn.
  return EmitToken(&tokens_[1]) && EmitToken(&tokens_[3]) && Emit(step) && Emit(kBlockFileEnd) && Emit(kOpStop);
}

int CImdbAnalyzer::AnalyzeLoad() { return TransferIn(kBlockLoad, kOpLoad, false); }
int CImdbAnalyzer::AnalyzeSave() { return TransferOut(kBlockSave, kOpSave); }
int CImdbAnalyzer::AnalyzeXmlLoad() { return TransferIn(kBlockXmlLoad, kOpXmlLoad, true); }
int CImdbAnalyzer::AnalyzeXmlSave() { return TransferOut(kBlockXmlSave, kOpXmlSave); }

// The argument is emitted before the table in both word orders, so the steps have one layout.
// INSERT 'x' INTO t has its argument at token 1 and the table at 3; INSERT INTO t 'x' has the
// table at 2 and the argument at 3.
int CImdbAnalyzer::AnalyzeXmlInsertInto() {
  if (!Emit(0) || !Emit(kBlockXqInsertInto)) return 0;
  // Both orders: INSERT argument INTO table, and INSERT INTO table argument.
  const bool tableFirst = CodeAt(1) == kKwInto;
  uint32_t nameAt = 0;
  if (tableFirst) {
    nameAt = 2;
    if (CodeAt(nameAt) != kName && CodeAt(nameAt) != kString) return Fail(81, nameAt);
  }
  cursor_ = tableFirst ? 3 : 1;
  const uint32_t argument = cursor_;
  uint32_t after = argument + 1;
  if (Current() == kString) {
    if (!EmitCurrentToken()) return 0;
  } else if (Current() == '(') {
    const uint32_t first = argument + 1;
    const int32_t kind = CodeAt(first);
    if (kind != kKwFor && kind != kKwLet && kind != kKwSelect) return Fail(260, first);
    // The subselect's names resolve from the statement level.
    TableEntry entries[kMaxTableEntries];
    uint32_t entryCount = 0;
    int32_t depth = 0;
    const uint32_t close = MatchingClose(argument);
    const int ok = kind == kKwSelect ? ResolveNames(first, close, 0, &entryCount, &serial_, entries, &depth)
                                     : ResolveVariables(first, close, 0, &entryCount, &serial_, entries, &depth);
    if (!ok) return 0;
    // Names are resolved by now. The first word inside the parentheses is given the index of the
    // closing one, and the cursor goes back to the opening one for ParseSubselect.
    tokens_[first].integer = close;
    cursor_ = argument;
    if (!ParseSubselect()) return 0;
    after = close + 1;
  } else {
    return Fail(256, argument);
  }
  // The word after the argument stands for INTO.
  if (!tableFirst) nameAt = after + 1;
  if (CodeAt(nameAt) != kName && CodeAt(nameAt) != kString) return Fail(81, nameAt);
  ImdbToken& target = tokens_[nameAt];
  CImdbTable* table = instance_->FindTable(target.text, target.length);
  if (!table) return Fail(259, nameAt);
  target.table = table;
  target.flags |= kFlagTable;
  target.levelLink = 0;
  cursor_ = nameAt;
  // With the table first, the argument must end the statement: in INSERT INTO t 'x' token 4 has to
  // be the end.
  if (tableFirst && CodeAt(after) != kEnd) return Fail(117, after);
  return EmitToken(&target) && Emit(kBlockXqInsertIntoEnd) && Emit(kOpStop);
}

// Does not look the table up as TransferIn does: the name must already be flagged as a table when
// this runs, or the result is error 144.
int CImdbAnalyzer::AnalyzeXmlDeleteFrom() {
  if (!Emit(4)) return 0;
  const uint32_t from = FindAtDepth(1, tokenCount_, kKwFrom);
  // The search starts at token 1, so 0 can only mean that there is no FROM.
  if (!from) return Fail(138, 0);
  if (!Emit(kBlockXqDeleteFrom)) return 0;
  const uint32_t target = NextIndex(from + 1);
  if (target >= tokenCount_ || !IsTableToken(tokens_[target])) return Fail(144, target);
  // The table name has to be the last word, so a condition behind it is refused.
  if (NextIndex(target + 1) < tokenCount_) return Fail(154, NextIndex(target + 1));
  cursor_ = target;
  return EmitToken(&tokens_[target]) && Emit(kBlockXqDeleteFromEnd) && Emit(kOpStop);
}

}  // namespace vexo::imdb::compiled
