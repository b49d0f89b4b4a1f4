#pragma once

// The run-time state of one compiled statement. A compiled statement is a
// header word (the byte size of a tuple's row-pointer area) followed by a
// step list over the operation table. The engine runs it step by step; each
// step is a handler without arguments that reaches this engine through the
// current-engine pointer, reads its inline operands at `ip`, and works on the
// operand stack, the value slots, the current rows and the join sets. What a
// run leaves behind is a result set, a `CImdbCursor`.

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "imdb/compiled/node_order.h"
#include "imdb/compiled/op_table.h"
#include "imdb/compiled/token.h"
#include "imdb/storage/cursor_rows.h"
#include "imdb/storage/image_layout.h"

namespace vexo::imdb {
class CImdbInstance;
}  // namespace vexo::imdb

namespace vexo::imdb::compiled {

struct ImdbNewNode;

// Value kinds of value records (the token codes of the same meaning).
enum ImdbValueKind : int32_t {
  kValueColumn = -48,
  kValueText = -49,
  kValueInteger = -50,
  kValueDouble = -58,
  kValueNull = -101,
  kValueBoolean = -119,
  kValueUnsettled = -139,  // a value whose type the code builder could not settle
  kValueXmlText = -140,
  kValueWholeTable = 42,   // all columns of one table in a projection
  kValueSubselect = 520,   // independent of outer rows: run once, kept
  kValueCorrelated = 521,  // reads outer rows: run at every evaluation
};

// Storage classes as the engine works with them; the table column classes of
// the image, and -101 for the NULL type.
enum ImdbEngineClass : int32_t {
  kClassNone = 0,
  kClassInteger = 1,
  kClassCounter = 2,
  kClassBinary = 3,
  kClassText = 4,
  kClassDouble = 5,
  kClassBoolean = 6,
  kClassNull = -101,
  // The class wanted of a subselect's value beside an integer column:
  // integers, and doubles that stay doubles, so that a fraction compares as
  // a fraction.
  kClassExactNumber = -1,
};

// Run-time error codes of the engine and its steps.
enum ImdbRunError : uint32_t {
  kErrorOutOfMemory = 7,
  kErrorLimit = 16,  // a fixed limit counted in words or entries was reached
  kErrorTooManyColumns = 183,
  kErrorOrderPosition = 187,
  kErrorOrderBinary = 188,
  kErrorOrderColumn = 189,
  kErrorSubselectRows = 800,
  kErrorSubselectType = 801,
  kErrorBinaryValue = 506,  // only binary bytes go into a binary column
  kErrorInRows = 802,
  kErrorInsertColumns = 804,
  kErrorInsertTypes = 805,
};

inline constexpr uint32_t kMaxOperands = 256;
inline constexpr uint32_t kMaxFromTables = 32;
inline constexpr uint32_t kMaxOutputColumns = 256;
inline constexpr uint32_t kCacheEntries = 16;
inline constexpr uint32_t kOrdinarySlots = 256;
inline constexpr uint32_t kAggregateSlots = 256;
inline constexpr uint32_t kMaxJoinTerms = 256;
inline constexpr uint32_t kMaxIntegers = 256;
inline constexpr uint32_t kCounterArrays = 256;
inline constexpr uint32_t kLevelBuffers = 4;
inline constexpr uint32_t kLevelBuiltIn = 64;
inline constexpr uint32_t kTokenArrays = 32;
inline constexpr uint32_t kColumnNameSize = 64;

// A member of a join set: the links, then one row pointer per FROM position
// (`tupleRowBytes` bytes). A null row means that the position is not filled.
struct ImdbTuple {
  ImdbTuple* next;
  ImdbTuple* prev;
  [[nodiscard]] uint8_t** Rows() { return reinterpret_cast<uint8_t**>(this + 1); }
};
inline constexpr uint32_t kTupleLinkBytes = sizeof(ImdbTuple);
inline constexpr uint32_t kRowPointerBytes = sizeof(uint8_t*);

// A chunk of tuples: the tuple handed out last, the end of the chunk, the
// chunk before it; room for the tuples follows.
struct ImdbTupleChunk {
  uint8_t* lastUsed;
  uint8_t* end;
  ImdbTupleChunk* previous;
};

// A member of a result set: the links, then one 8-byte slot per output
// column, then one null mark byte per column (rounded up to 8 bytes), then
// the text records of computed texts ({32-bit length, bytes, NUL}, each
// starting (length + 12) & ~7 bytes after the one before). A table column's
// slot holds the address of its slot in the source row; a computed text's
// slot holds its record's offset from the start of the slot area.
struct ImdbResultRow {
  ImdbResultRow* next;
  ImdbResultRow* prev;
  [[nodiscard]] uint64_t* Slots() { return reinterpret_cast<uint64_t*>(this + 1); }
  [[nodiscard]] uint8_t* NullMarks(uint32_t columnCount) { return reinterpret_cast<uint8_t*>(Slots() + columnCount); }
};
// The null mark of a NULL value; other marks note a computed number's kind.
inline constexpr uint8_t kResultMarkNull = 1;
inline constexpr uint8_t kResultMarkInteger = 2;
[[nodiscard]] inline constexpr uint32_t NullMarkBytes(uint32_t columnCount) { return (columnCount + 7) & ~7u; }

// A {first, last, count} chain of nodes whose first two words are
// {next, prev}.
struct ImdbList {
  void* first = nullptr;
  void* last = nullptr;
  uint32_t count = 0;
};
// Links `node` at the front (after null) or right after `after`.
void ImdbListInsert(ImdbList* list, void* node, void* after);
// Unlinks `node`; its storage stays where it is.
void ImdbListUnlink(ImdbList* list, void* node);

enum ImdbSetFlags : uint32_t {
  kSetTookRows = 1,  // the rows were taken out of their tables
  kSetBorrows = 2,   // the members belong to another set's chunks: freeing the set leaves them
};

// Both a join working set (members are tuples) and a projected result
// (members are result rows).
class CImdbCursor : public ImdbList {
 public:
  uint32_t tableCount = 0;
  uint32_t columnCount = 0;
  uint32_t isResult = 0;
  uint64_t outerMask = 0;  // one bit per FROM position that an outer join null-extended
  // Per output column; only the first `columnCount` entries are set, so a
  // new set (one per group of a grouping) need not clear them.
  std::array<uint32_t, kMaxOutputColumns> columnOffset;
  std::array<int32_t, kMaxOutputColumns> columnIndex;  // -1 for a computed value
  std::array<uint32_t, kMaxOutputColumns> columnTable;
  std::array<int32_t, kMaxOutputColumns> columnType;
  std::array<CImdbTable*, kMaxFromTables> tables{};
  std::array<std::array<char, kColumnNameSize>, kMaxOutputColumns> columnName;
  uint32_t flags = 0;   // ImdbSetFlags
  ImdbTakenRows taken;  // the rows that a GRAB took, freed with the set
  ImdbTupleChunk* chunks = nullptr;
  uint32_t chunkTuples = 0;  // tuples handed out of `chunks`

  // Reads output column `column` (from 0) of a member into `out`: NULL with
  // the column's type, an integer, a double, a boolean or a text that
  // points into the row.
  void Read(void* member, uint32_t column, ImdbToken* out) const;
  [[nodiscard]] static void* Next(void* member) { return static_cast<void**>(member)[0]; }

  // The reading interface of a result, as the instance's cursor calls walk
  // one: rows by their place, values by row and column (from 0).
  [[nodiscard]] size_t RowCount() const { return count; }
  [[nodiscard]] size_t ColumnCount() const { return columnCount; }
  // The member at a place, or null past the end.
  [[nodiscard]] const void* RowAt(size_t row) const;
  // A value as its kind, number and text (pointing into the result).
  [[nodiscard]] ImdbToken Value(size_t row, size_t column) const;
  // The bytes of a text or binary value in place, or null for NULL and for
  // numbers; valid while the result is open.
  const char* Bytes(size_t row, size_t column, uint32_t* length) const;

 private:
  // The member at place `place_`, found last; forgotten when the chain's
  // count or first member changed.
  mutable void* placeMember_ = nullptr;
  mutable size_t place_ = 0;
  mutable size_t placeCount_ = 0;
  mutable void* placeFirst_ = nullptr;
};

// The candidate rows of one FROM position. `table` is null while the
// position has no list; an empty list with a table means that no row passes.
struct ImdbCandidates {
  uint8_t** rows = nullptr;
  CImdbTable* table = nullptr;
  uint32_t capacity = 0;
  uint32_t count = 0;
  // A binding below `deferredContext` by the path `deferredPath` that the
  // next step, the variable's first restriction, makes (by value or whole).
  uint8_t* deferredContext = nullptr;
  ImdbToken* deferredPath = nullptr;
};

// A join term: its embedded step list, what the rating found, its score and
// the larger side's row estimate.
struct ImdbJoinTerm {
  ImdbWord* start = nullptr;
  ImdbWord* end = nullptr;
  uint32_t flags = 0;
  double score = 0;
  uint32_t hint = 0;
  // A term of JOIN ... ON: the candidates of its sides are the rows that
  // WHERE keeps, and the rows it finds come in the order that it finds in
  // the whole tables.
  bool filteredSides = false;
};

// A hash table over one side of a join term: its partners (a row at the
// side's position, and the member of a partial set when the side is one),
// chained per bucket by the hash of their key.
struct ImdbHashNode {
  uint8_t* row;
  ImdbTuple* member;
};
struct ImdbHashTable {
  // Per node: the next node of its bucket, and the whole hash of its key,
  // read together while a bucket is walked.
  struct Link {
    uint32_t next;
    uint32_t hash;
  };
  std::vector<ImdbHashNode> nodes;
  std::vector<uint32_t> heads;  // per bucket, the first node, or kNoNode
  std::vector<Link> links;
  static constexpr uint32_t kNoNode = 0xFFFFFFFF;
};
// The key columns of a hashed side.
struct ImdbHashKey {
  uint32_t n = 0;
  const int32_t* classes = nullptr;
  const uint32_t* offsets = nullptr;
  const uint32_t* columns = nullptr;
};

// An entry of the value list that feeds the row builders, and that the
// projection fills: a value-record or data pointer (or a boolean's value),
// a length, a NULL marker.
struct ImdbValueListEntry {
  ImdbWord data = 0;
  uint32_t length = 0;
  uint32_t nullMarker = 0;
};

// A node-set buffer of the XML steps: a built-in area of 64 items, moved to
// the heap beyond that.
struct ImdbLevelBuffer {
  uint32_t count = 0;
  uint32_t capacity = kLevelBuiltIn;
  std::array<ImdbWord, kLevelBuiltIn> builtIn{};
  ImdbWord* items = nullptr;
};

// The set of the distinct and count steps over node values, on the stack of
// the step that uses it; entries are kept by hash and compared in full.
struct ImdbDistinctSet {
  std::unordered_set<int32_t> integers;
  // Texts (table null) by a hash of their bytes, or subtree roots with their
  // tables by the subtree hash.
  std::unordered_map<uint64_t, std::vector<std::pair<const void*, CImdbTable*>>> byHash;
};

struct ImdbCounterArray {
  uint32_t* entries = nullptr;
  uint32_t capacity = 0;
};

class CImdbEngine {
 public:
  CImdbEngine() = default;
  CImdbEngine(const CImdbEngine&) = delete;
  CImdbEngine& operator=(const CImdbEngine&) = delete;

  // Runs a compiled statement. `error` and `result` receive the run's code
  // and its `current`, also after a failure; the caller owns that set.
  // `outerRows` is the parent's `outerRows` for a subselect, else null.
  int Execute(ImdbWord* code, uint32_t* error, CImdbCursor** result, uint8_t* const* outerRows);
  // Runs an embedded list up to its stop step as a fresh pass (the slot
  // counter back to 0), leaving `ip` just after that stop step.
  int RunSteps(ImdbWord* steps);
  // The same without starting a fresh pass.
  int RunStepsFrom(ImdbWord* steps);

  // The operand stack holds words: value records, table records or small
  // integers. A full stack sets error 16 and returns null.
  ImdbWord* Push(ImdbWord word);
  ImdbWord* Push(const ImdbToken* value) { return Push(reinterpret_cast<ImdbWord>(value)); }
  // The top word, or 0 (stack unchanged) when the stack is empty.
  ImdbWord PopWord();
  ImdbToken* Pop() { return reinterpret_cast<ImdbToken*>(PopWord()); }
  int PushInt(int32_t n);
  int32_t PopInt();

  [[nodiscard]] uint32_t GetAffectedRows() const { return affectedRows; }

  // A tuple of `set` (links and rows not cleared), or null when the heap is
  // exhausted; `hint` is the expected number of tuples.
  ImdbTuple* AllocTuple(CImdbCursor* set, uint32_t hint);
  // A new, empty set, or null with error 7.
  CImdbCursor* NewSet();
  // Releases a join set or result set with all its members; null is allowed.
  void FreeResult(CImdbCursor* set);
  // A private-heap copy of a block of `bytes` bytes whose first two words
  // are links; the links of the copy are left as the heap gave them.
  void* CopyRow(const void* node, uint32_t bytes);

  // Row accessors on table rows.
  static int IsColumnNull(const uint8_t* row, uint32_t n) {
    return TestBit(reinterpret_cast<const ImdbRowHead*>(row)->nullBits, n) ? 1 : 0;
  }
  static int GetRowBit(const uint8_t* row, uint32_t n) {
    return TestBit(reinterpret_cast<const ImdbRowHead*>(row)->boolBits, n) ? 1 : 0;
  }
  static int64_t GetRowInt64(const uint8_t* row, uint32_t offset) {
    int64_t value;
    std::memcpy(&value, row + offset, sizeof value);
    return value;
  }
  static double GetRowDouble(const uint8_t* row, uint32_t offset) {
    double value;
    std::memcpy(&value, row + offset, sizeof value);
    return value;
  }
  static const char* GetRowString(const uint8_t* row, uint32_t offset, uint32_t* length) {
    const int64_t at = GetRowInt64(row, offset);
    std::memcpy(length, row + at, sizeof *length);
    return reinterpret_cast<const char*>(row + at + 4);
  }
  static int32_t GetColumnType(const CImdbTable* table, uint32_t n);
  static int32_t GetStorageClass(int32_t typeToken);
  // Reads the column of `columnRef` in its current row into `out` as the
  // wanted class; 0 only on a conversion that ends the run (801).
  int LoadColumnValue(ImdbToken* out, int32_t wantedClass, const ImdbToken* columnRef);
  // The current row of a column reference (negative positions are outer rows).
  [[nodiscard]] uint8_t* RowOf(const ImdbToken* columnRef) const { return rowArray[columnRef->tablePos]; }

  void AddToLevelBuffer(uint32_t k, ImdbWord item);
  void ResetLevelBuffers();
  uint32_t BumpCounter(uint32_t k, uint32_t n);
  void ClearCounters(uint32_t k);

  // XML node rows (xml_nodes.cc). A node is a row of an XML table; the
  // accessors read its columns, the matchers compare PATH texts with the
  // path operands (kind -48) of the XQuery steps.
  static int32_t GetNodeLevel(const uint8_t* node);
  // The current node of a variable over a table itself: above the top nodes,
  // no node of its own.
  static uint8_t* TableTop();
  static bool IsTableTop(const uint8_t* node) { return node == TableTop(); }
  uint8_t* FirstNode(CImdbTable* table);
  static int32_t GetNodeToken(const uint8_t* node);
  static int32_t GetNodePosition(const uint8_t* node);
  static int32_t GetNodeId(const uint8_t* node);
  static int IsNodeAttribute(const uint8_t* node);
  // The VALUE text, or null for a NULL VALUE.
  static const char* GetNodeValue(const uint8_t* node, uint32_t* length);
  static const char* GetNodePath(const uint8_t* node, uint32_t* length);
  static int64_t GetNodeValueAsInt64(const uint8_t* node);
  static double GetNodeValueAsNumber(const uint8_t* node);
  static int GetNodeValueAsBool(const uint8_t* node);
  // A tick value, or the smallest 64-bit integer with `error` set.
  int64_t GetNodeValueAsDate(const uint8_t* node);
  int64_t GetNodeValueAsTime(const uint8_t* node);
  int64_t GetNodeValueAsDateTime(const uint8_t* node);
  uint8_t* FindNextPathMatch(uint8_t* context, uint8_t* start, ImdbToken* const* alternatives, int32_t* levelWord,
                             uint32_t contextPathLength, uint32_t count);
  void ForEachPathMatch(uint32_t k, uint8_t* context, uint8_t* start, ImdbToken* const* alternatives,
                        int32_t contextLevel, uint32_t contextPathLength, uint32_t count);
  uint8_t* FindPrevPathMatch(CImdbTable* table, uint8_t* start, const ImdbToken* operand);
  uint8_t* FindPrevPathMatchAny(uint8_t* start, ImdbToken* const* alternatives, uint32_t count);
  void FindGroupNode(uint8_t* start, ImdbToken* const* alternatives, uint32_t count);
  int EvalPredicate(uint8_t* context, uint8_t* node, const ImdbToken* operand);
  // Distinct sets: true when the key was present, else it is added.
  bool AddDistinctInt(int32_t key, ImdbDistinctSet* set);
  bool AddDistinctString(const char* text, ImdbDistinctSet* set);
  bool AddDistinctSubtree(CImdbTable* table, uint8_t* node, ImdbDistinctSet* set);
  static uint32_t HashNode(uint32_t h, const uint8_t* node);
  void FreeDistinctSet(ImdbDistinctSet* set);
  // Names indexed by token id - 1, cached for the run; null with `error`.
  const char** GetTokenArray(CImdbTable* table);

  // XML text into node rows (xml_load.cc). The parser's callbacks, which
  // reach the engine through the current-engine pointer; then the parse of
  // one piece of text into `xmlTable` with the load state as it stands.
  void OnXmlStartElement(const char* name, const char** attributes);
  void OnXmlEndElement(const char* name);
  void OnXmlCharData(const char* text, int length);
  // Resets the load state for a new document into `table`; `nodePath` is
  // empty or starts with "/".
  void BeginXmlLoad(CImdbTable* table, const char* nodePath, uint32_t nodePathLength);
  // Parses an XML file into `xmlTable`; 0 with `error` set.
  int LoadXmlFile(const char* path);
  int LoadXmlFromSubselect(const ImdbToken* operand);
  // Parses XML text, which may hold several top elements, into the end of
  // `table`; 0 with `error` set.
  int ParseXmlText(CImdbTable* table, const char* text, uint32_t length);
  int LoadSqlSubselectAsXml(const ImdbToken* operand);

  // Node updates (xml_updates.cc): each works on one target t of table T
  // and leaves the node model whole; failures set `error`. Fragment lists
  // hold row copies of nodes parsed into T; the other sources are the nodes
  // of level buffer 1 in S, or the node references in the rows of R.
  void RenameNode(CImdbTable* table, uint8_t* t, uint32_t tokenId);
  void ReplaceContentWithFragment(ImdbList* list, CImdbTable* table, uint8_t* t);
  void ReplaceNodeWithFragment(ImdbList* list, CImdbTable* table, uint8_t* t);
  void InsertFragmentInto(ImdbList* list, CImdbTable* table, uint8_t* t);
  void InsertFragmentBefore(ImdbList* list, CImdbTable* table, uint8_t* t);
  void InsertFragmentAfter(ImdbList* list, CImdbTable* table, uint8_t* t);
  void ReplaceNodeContent(CImdbTable* target, CImdbTable* source, uint8_t* t);
  void ReplaceNode(CImdbTable* target, CImdbTable* source, uint8_t* t, uint32_t* tokenOut);
  void InsertNodesInto(CImdbTable* target, CImdbTable* source, uint8_t* t);
  void InsertNodesBefore(CImdbTable* target, CImdbTable* source, uint8_t* t, uint32_t* tokenOut);
  void InsertNodesAfter(CImdbTable* target, CImdbTable* source, uint8_t* t, uint32_t* tokenOut);
  void ReplaceNodeContentFromRefs(CImdbTable* target, CImdbTable* refs, CImdbTable* source, uint8_t* t,
                                  uint8_t* firstRef);
  void ReplaceNodeFromRefs(CImdbTable* target, CImdbTable* refs, CImdbTable* source, uint8_t* t, uint8_t* firstRef,
                           uint32_t* tokenOut);
  void InsertNodesIntoFromRefs(CImdbTable* target, CImdbTable* refs, CImdbTable* source, uint8_t* t, uint8_t* firstRef);
  void InsertNodesBeforeFromRefs(CImdbTable* target, CImdbTable* refs, CImdbTable* source, uint8_t* t,
                                 uint8_t* firstRef, uint32_t* tokenOut);
  void InsertNodesAfterFromRefs(CImdbTable* target, CImdbTable* refs, CImdbTable* source, uint8_t* t, uint8_t* firstRef,
                                uint32_t* tokenOut);
  // A private-heap copy of a node row linked at the front of `list`, or null
  // with error 7; FreeNodeList releases such a list.
  uint8_t* CopyRowToList(ImdbList* list, const uint8_t* row);
  void FreeNodeList(ImdbList* list);
  // The element that `node` belongs to, null for a top element.
  uint8_t* FindParentNode(CImdbTable* table, uint8_t* node);
  // Counts the POSITIONs of the element children of `parent` (null: the top
  // elements) again.
  void RenumberChildren(CImdbTable* table, uint8_t* parent);

  // XQuery general comparison (xq_comparisons.cc): node sequences of path
  // operands against values, subselect rows or each other. Each answers 1
  // or 0; CompareXqlOperands pushes a boolean and answers whether the run
  // goes on.
  int CompareXqlOperands(int32_t op);
  int NodesEqual(const uint8_t* left, const uint8_t* right, int32_t leftType, int32_t rightType);
  int CompareNodes(const uint8_t* left, const uint8_t* right, int32_t leftType, int32_t rightType, int32_t op);
  int CompareNodesWithValue(const ImdbToken* value, int32_t leftType, int32_t op, uint32_t column);
  int CompareValueWithNodes(const ImdbToken* value, int32_t rightType, int32_t op, uint32_t column);
  int CompareNodesWithSubselect(int32_t leftType, const ImdbToken* subselect, int32_t op);
  int CompareSubselectWithNodes(int32_t rightType, const ImdbToken* subselect, int32_t op);

  // Value slots. The next ordinary slot, its owned text released, or null
  // with error 16 when all are taken.
  ImdbToken* TakeSlot();
  // Stores a text copy into a slot; false with error 7.
  bool SetSlotText(ImdbToken* slot, const char* text, uint32_t length);
  void SetSlotNull(ImdbToken* slot, int32_t nullType);
  // Frees the text that a slot owns.
  void ReleaseSlotText(ImdbToken* slot);

  // Releases what the run allocated, except the result.
  void FreeRunState();

  // Comparisons and predicates of SQL conditions. Each pops its operands,
  // pushes a boolean slot and returns 1, or 0 with `error` set.
  int CompareSqlOperands(int32_t op);
  int32_t SetQuantifier(int32_t q) { return quantifier = q; }
  int EvalExists(uint32_t form);
  int EvalBetween(uint32_t form);
  int EvalIn(uint32_t form);
  // `value` IN the first column of a subselect's rows.
  int ValueInSubselect(const ImdbToken* value, const ImdbToken* subselect, uint32_t form);
  int EvalLike(uint32_t form);

  // Subselects. RunSubselect runs one in a child engine; the result belongs
  // to the caller, null after a failure (`error` set).
  CImdbCursor* RunSubselect(const ImdbToken* subselect);
  // The rows of a subselect: kept ones, or a fresh run that is kept when the
  // subselect reads no outer rows. `*kept` tells whether the cache owns
  // them; the caller frees those that it does not. Null after a failure.
  CImdbCursor* SubselectRows(const ImdbToken* subselect, bool* kept);
  // The kept single value of a subselect operand, or null when it has none
  // (yet); `entry` receives its cache entry, kCacheEntries when it gets none.
  ImdbToken* KeptValue(const ImdbToken* subselect, uint32_t* entry);
  // Replaces the subselect operand by the value slot of its single value.
  int ExecSubselect(const ImdbToken** operand, int32_t wantedClass);
  // Column 1 of a result member into `out`, by the wanted class.
  int LoadSubselectValue(ImdbToken* out, int32_t wantedClass, const CImdbCursor* result, void* member);
  int CompareColumnWithValue(const uint8_t* row, const ImdbToken* value, uint32_t column, uint32_t offset,
                             int32_t columnClass, int32_t op);
  int CompareValueWithColumn(const ImdbToken* value, const uint8_t* row, uint32_t column, uint32_t offset,
                             int32_t columnClass, int32_t op);
  int CompareValues(const ImdbToken* left, const ImdbToken* right, int32_t op);
  int CompareColumnWithSubselect(const uint8_t* row, const ImdbToken* subselect, uint32_t column, uint32_t offset,
                                 int32_t columnClass, int32_t op);
  int CompareSubselectWithColumn(const ImdbToken* subselect, const uint8_t* row, uint32_t column, uint32_t offset,
                                 int32_t columnClass, int32_t op);
  int CompareValueWithSubselect(const ImdbToken* value, const ImdbToken* subselect, int32_t op);

  // Candidate lists of FROM positions.
  int GrowCandidateList(uint32_t t);
  int AddCandidateRow(uint32_t t, uint8_t* row);
  void DropCandidates(uint32_t t);
  // Shrinks a list above 64 entries to its count.
  void ShrinkCandidates(uint32_t t);
  // Keeps the first of equal values of a list.
  static void DistinctValues(const ImdbToken** values, int32_t storageClass, uint32_t* count);
  // The first pushed column reference with a FROM position at or after
  // `from`, up to the next stop step; `out` stays as it is when none.
  static void FindTableColumnRef(const ImdbToken** out, const ImdbWord* from);

  // Joins.
  void FindJoinColumns(ImdbJoinTerm* term);
  uint32_t EstimateJoinSide(ImdbToken* side);
  void RateJoinTerm(ImdbJoinTerm* term);
  int RunJoinTerm(ImdbJoinTerm* term);
  int EquiJoin(ImdbJoinTerm* term);
  int MultiKeyJoin(ImdbJoinTerm* term);
  int EvaluatedJoin(ImdbJoinTerm* term);
  int FinishJoin();
  int BuildJoinSet();
  int MergeJoinSets(CImdbCursor* a, CImdbCursor* b);
  int AddTableToJoinSet(CImdbCursor* set, uint32_t t);
  int NestedLoopJoin(uint32_t depth, ImdbWord* steps, int* evaluatedOut);
  // The row whose columns are all NULL, which outer joins put where a table
  // has no partner.
  [[nodiscard]] uint8_t* NullRow(const CImdbTable* table) const;
  // The rows of a member as the current rows, also at their alias places.
  void InstallTuple(ImdbTuple* member, uint32_t positions);
  void SetCurrentRow(uint32_t position, uint8_t* row);
  // A copy of `member` linked right after it; null with error 7.
  ImdbTuple* CopyTupleAfter(CImdbCursor* set, ImdbTuple* member, uint32_t hint);
  // A new member holding the current rows, appended; false with error 7.
  bool AppendCurrentRows(CImdbCursor* set, uint32_t hint);
  [[nodiscard]] uint32_t TupleBytes() const { return tupleRowBytes + kTupleLinkBytes; }

  // Hash tables of join sides: the members of a set (their rows at
  // `position`), the candidates of a position, or all rows of a table, with
  // 7 buckets a node, hashed on `key` unless `hash` is false (then only the
  // nodes are listed). False with error 7.
  bool BuildHashFromSet(const CImdbCursor* set, uint32_t position, const ImdbHashKey& key, bool hash,
                        ImdbHashTable* out);
  bool BuildHashFromCandidates(uint32_t position, const ImdbHashKey& key, bool hash, ImdbHashTable* out);
  bool BuildHashFromTable(const CImdbTable* table, const ImdbHashKey& key, bool hash, ImdbHashTable* out);
  static void FreeHashTable(ImdbHashTable* table);

  // Row keys of grouping, DISTINCT and hash joins.
  static uint32_t HashRowKey(const uint8_t* const* rows, const int32_t* classes, const uint32_t* offsets,
                             const uint32_t* columns, uint32_t n);
  static int EqualRowKeys(const uint8_t* const* rows1, const uint8_t* const* rows2, const int32_t* classes,
                          const uint32_t* offsets, const uint32_t* columns, uint32_t n);
  static int EqualJoinKeys(const uint8_t* const* rowsA, const uint8_t* const* rowsB, const int32_t* classes,
                           const uint32_t* offsetsA, const uint32_t* offsetsB, const uint32_t* columnsA,
                           const uint32_t* columnsB, uint32_t n);

  // Result rows. BuildResultRow makes one from `valueList` (up to the first
  // empty entry) for a set of `columnCount` output columns; null when the
  // heap is exhausted.
  ImdbResultRow* BuildResultRow(uint32_t columnCount);
  // Sort keys: replaces `*key` (the address of the value's source) by the
  // key, and returns the key kind, 0 for a type that cannot be sorted.
  static int32_t PrepareSortKey(uint64_t* key, const uint8_t* base, uint32_t column, int32_t typeToken);
  static int SortKeysEqual(uint64_t keyA, uint64_t keyB, int32_t keyKind);

  // Column against column.
  static int ColumnsEqual(const uint8_t* rowA, const uint8_t* rowB, uint32_t columnA, uint32_t columnB,
                          uint32_t offsetA, uint32_t offsetB, int32_t storageClass);
  static int CompareColumns(const uint8_t* rowA, const uint8_t* rowB, uint32_t columnA, uint32_t columnB,
                            uint32_t offsetA, uint32_t offsetB, int32_t storageClass, int32_t op);

  // The fields of the engine; the handlers work on them directly.
  CImdbInstance* instance = nullptr;
  ImdbWord* code = nullptr;
  ImdbWord* ip = nullptr;
  ImdbWord* resumeIp = nullptr;
  std::array<ImdbWord, kMaxOperands> operands{};
  ImdbWord* operandTop = nullptr;
  uint32_t error = 0;
  // What the subselects that read no outer rows gave, kept for the run: one
  // entry per subselect operand, found by the operand, so that every step
  // list and every pass meets the same entry. A value entry is empty while
  // its kind is 0; it owns its text.
  std::array<const ImdbToken*, kCacheEntries> resultCacheOwner{};
  std::array<CImdbCursor*, kCacheEntries> resultCache{};
  std::array<const ImdbToken*, kCacheEntries> valueCacheOwner{};
  std::array<ImdbToken, kCacheEntries> valueCache{};
  CImdbCursor* current = nullptr;
  std::array<CImdbCursor*, 16> partialSets{};
  uint32_t tupleRowBytes = 0;
  uint32_t tableCount = 0;
  std::array<CImdbTable*, kMaxFromTables> tables{};
  std::array<ImdbCandidates, kMaxFromTables> candidates{};
  std::array<ImdbJoinTerm, kMaxJoinTerms> terms{};
  std::array<ImdbToken*, 2> joinColumns{};
  uint8_t** rowArray = nullptr;                     // points at currentRows; outerRows lie right before it
  std::array<uint8_t*, 2 * kMaxFromTables> rows{};  // outerRows, then currentRows
  std::array<int32_t, kMaxFromTables> rowAliases{};
  std::array<ImdbToken, kOrdinarySlots + kAggregateSlots> slots{};
  uint32_t slotNext = 0;
  uint32_t slotsUsed = 0;  // slots from 0 up to here may hold values of this run
  uint32_t aggregateNext = 0;
  uint32_t aggregateFlag = 0;
  int32_t quantifier = 0;
  uint32_t affectedRows = 0;
  int32_t probeMode = 0;
  std::array<ImdbValueListEntry, kMaxOutputColumns> valueList{};
  std::array<int32_t, kMaxIntegers> intStack{};
  int32_t* intTop = nullptr;
  std::array<ImdbCounterArray, kCounterArrays> counters{};
  uint32_t levelBase = 0;
  std::array<ImdbLevelBuffer, kLevelBuffers> levels{};
  std::array<void*, kTokenArrays> tokenArrays{};
  // Blocks of sets freed while a run goes on, handed out again by NewSet: a
  // grouping makes and frees two sets a group, and a heap block of a set's
  // size made anew each time scatters the result rows between them.
  std::array<void*, 4> spareSets{};
  bool running = false;
  std::array<CImdbTable*, kTokenArrays> tokenTables{};
  std::array<uint32_t, kTokenArrays> tokenChanges{};  // the table's change count when its array was built
  CImdbNodeOrder nodeOrder;                           // kept from run to run while its table stays the same
  uint8_t* predicateContext = nullptr;
  uint8_t* predicateNode = nullptr;
  uint8_t* groupNode = nullptr;
  uint8_t* groupEnd = nullptr;
  // The load state of an XML parse.
  CImdbTable* xmlTable = nullptr;
  uint32_t xmlDepth = 0;
  std::string nodePath;    // "/a/b" or "//n"; empty when the whole document loads
  std::string filterPath;  // "/name" parts down to the current element outside the loaded part
  std::string pathText;    // PATH of the current element
  std::vector<uint32_t> componentStack;
  std::string textBuffer;
  uint32_t afterTag = 0;
  uint32_t elementPending = 0;
  // While XML text is parsed into the table that a node change changes, its
  // rows are flagged as the new nodes of a change that is never finished, so
  // that a repair takes out what a cut leaves of them.
  bool parsingFragment = false;
  bool fragmentHeadPending = false;
  std::vector<uint8_t*> attributeStack;  // attribute rows of the pending element, not yet linked
  int64_t pendingLevel = 0;
  int64_t pendingToken = 0;
  int64_t pendingPosition = 0;
  std::string pendingPath;
  // While set, RenumberChildren notes its parents here, so that a step that
  // changes many targets counts each parent's children once.
  bool deferRenumber = false;
  // While set, SQL rows loaded as row elements number from 1 rather than
  // after the table's last top node: a correlated source binds per tuple.
  bool ownRowPositions = false;
  // The INSERT, UPDATE and DELETE subselects without outer variables that
  // this run has made.
  std::vector<const ImdbToken*> changesRun;
  std::vector<std::pair<CImdbTable*, uint8_t*>> renumberLater;

  // Marks slot `index` (of all 512) as used by this run, so that the end of
  // the run and the next run clear only what was used.
  void NoteSlot(uint32_t index) { slotsUsed = std::max(slotsUsed, index + 1); }

  [[nodiscard]] uint8_t** OuterRows() { return rows.data(); }
  [[nodiscard]] uint8_t** CurrentRows() { return rows.data() + kMaxFromTables; }

 private:
  bool CopySourceNodes(CImdbTable* target, CImdbTable* source, const std::vector<uint8_t*>& tops,
                       std::vector<ImdbNewNode>* out, uint32_t* lastToken);
  void PlaceNodes(CImdbTable* table, uint8_t* t, int place, std::vector<ImdbNewNode>& nodes);
  void CopyNodes(CImdbTable* target, CImdbTable* source, uint8_t* t, int place, const std::vector<uint8_t*>& tops,
                 uint32_t* tokenOut);
  void Prepare(uint8_t* const* outerRows);
  void RunStatement();
  int RunList();
};

// The engine whose step is running, per thread. Execute makes its engine
// current and puts the one before back at the end, so nested runs leave
// their parent current.
CImdbEngine* ImdbCurrentEngine();
void ImdbSetCurrentEngine(CImdbEngine* engine);

}  // namespace vexo::imdb::compiled
