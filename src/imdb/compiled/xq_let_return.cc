// LET values and RETURN aggregates: a LET variable's candidates become one
// aggregated number or a sequence of node references in the statement's LET
// table; RETURN asks for distinct rows and for aggregates over the result.

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include "imdb/compiled/engine.h"
#include "imdb/compiled/operand.h"
#include "imdb/compiled/xml_nodes.h"
#include "imdb/compiled/xq_handlers.h"
#include "imdb/compiled/xq_operands.h"
#include "imdb/storage/instance.h"

namespace vexo::imdb::compiled {

namespace {

// With one of these flags on the path, COUNT takes only nodes for which GetNodeValue gives a
// value. With none of them, each node counts, valueless or not.
constexpr uint32_t kValueAccessors =
    kFlagText | kFlagBool | kFlagNumber | kFlagDate | kFlagTime | kFlagDateTime | kFlagReal;

// Pops the step's path operand. An error already set is kept, and kErrorLimit only fills in when
// there is none, so a null result always comes with an error.
ImdbToken* PopVariable(CImdbEngine& e) {
  ImdbToken* head = e.Pop();
  if (!IsPathOperand(head)) {
    if (!e.error) e.error = kErrorLimit;
    return nullptr;
  }
  return head;
}

// Appends a row of 8 bytes (NULL for none) to the LET table; null with
// `error`.
uint8_t* LetRow(CImdbEngine& e, CImdbTable* let, const void* bytes) {
  // Null bytes go in with length 0, which makes the column NULL. If BuildRow fails without a code,
  // out of memory is reported, so callers may simply return 0.
  ImdbValueEntry entry{bytes, bytes ? 8u : 0u, 0};
  uint32_t code = 0;
  uint8_t* row = e.instance->BuildRow(let, &entry, &code);
  if (!row) e.error = code ? code : kErrorOutOfMemory;
  return row;
}

// Makes `row` the variable's only candidate.
bool OnlyCandidate(CImdbEngine& e, const ImdbToken* head, uint8_t* row) {
  // The row lives in the LET table, so the slot's table has to change together with its rows. The
  // old candidates are lost here: callers must have finished reading them.
  ImdbCandidates& slot = e.candidates[static_cast<uint32_t>(head->levelLink)];
  slot.count = 0;
  slot.table = head->letTable;
  return e.AddCandidateRow(static_cast<uint32_t>(head->levelLink), row) != 0;
}

bool IsIntegerType(int32_t type) {
  // The range test relies on the enumerators from kNodePosition to kNodeDateTime standing
  // together.
  return type == kNodeInteger || type == kNodeToken || (type >= kNodePosition && type <= kNodeDateTime);
}

enum class Aggregate { kCount, kSum, kAvg, kMax, kMin };

// The type by which an aggregate reads its nodes. A LET table of integers
// was made for a path whose type function gives whole numbers, and its
// values are read by that function, whatever the variable's own column type.
int32_t AggregatedType(const ImdbToken* head) {
  if (head->letTable->storageClass[0] != static_cast<uint32_t>(ImdbStorageClass::kInteger)) return head->columnType;
  // Order matters, as the first flag that matches wins: a head with both kFlagDate and kFlagNumber
  // is read as a date.
  static constexpr std::pair<uint32_t, int32_t> kByFunction[] = {
      {kFlagDateTime, kNodeDateTime}, {kFlagDate, kNodeDate},  {kFlagTime, kNodeTime},
      {kFlagPosition, kNodePosition}, {kFlagName, kNodeToken}, {kFlagNumber, kNodeInteger}};
  for (const auto& [flag, type] : kByFunction)
    if (head->flags & flag) return type;
  return head->columnType;
}

// Reduces the variable's candidates in one pass to an 8-byte LET row, which then replaces them.
// For integer nodes 3, one without a value, and 8, n is 2 and the sum 11, so AVG stores 11 / 2 =
// 5; as reals it stores 5.5.
int LetAggregate(Aggregate aggregate) {
  CImdbEngine& e = *ImdbCurrentEngine();
  ImdbToken* head = PopVariable(e);
  if (!head) return 0;
  if (!head->letTable) {
    e.error = kErrorLimit;
    return 0;
  }
  e.error = 0;
  const ImdbCandidates& slot = e.candidates[static_cast<uint32_t>(head->levelLink)];
  const int32_t type = AggregatedType(head);
  // Decides whether the 8 bytes written at the end are an int64 or a double. COUNT is whole
  // whatever type its nodes have.
  const bool integer = aggregate == Aggregate::kCount || IsIntegerType(type);
  int64_t count = 0;
  int64_t isum = 0;
  double rsum = 0;
  int64_t n = 0;
  // Each extreme starts at the far end of its range, so that the first value read replaces it. If
  // no value comes, n stays 0 and the start value is not stored.
  int64_t ibest =
      aggregate == Aggregate::kMax ? std::numeric_limits<int64_t>::min() : std::numeric_limits<int64_t>::max();
  double rbest = aggregate == Aggregate::kMax ? -1e257 : 1e257;
  for (uint32_t i = 0; i < slot.count; ++i) {
    const uint8_t* node = slot.rows[i];
    if (CImdbEngine::IsTableTop(node)) continue;  // a table's top is no node
    uint32_t length = 0;
    const char* value = CImdbEngine::GetNodeValue(node, &length);
    if (aggregate == Aggregate::kCount) {
      if (!(head->flags & kValueAccessors) || value) ++count;
      continue;
    }
    int64_t iv = 0;
    double rv = 0;
    // Name tokens and positions come from the node itself, so they are read before the test for a
    // missing value and count even where the node has none.
    if (type == kNodeToken) {
      iv = CImdbEngine::GetNodeToken(node);
    } else if (type == kNodePosition) {
      iv = CImdbEngine::GetNodePosition(node);
    } else if (!value) {
      // Leaving before n grows keeps valueless nodes out of the divisor of AVG as well as out of
      // the sums.
      continue;
    } else if (integer) {
      ImdbNodeValue parsed;
      if (!ImdbReadNodeValue(e, node, type, kNodeValueColumn, false, &parsed)) return 0;
      iv = parsed.integer;
    } else {
      // A text that does not begin with a number reads as 0 and still counts in n.
      rv = std::strtod(value, nullptr);
    }
    ++n;
    isum += iv;
    rsum += rv;
    if (aggregate == Aggregate::kMax) {
      ibest = std::max(ibest, iv);
      rbest = std::max(rbest, rv);
    } else if (aggregate == Aggregate::kMin) {
      ibest = std::min(ibest, iv);
      rbest = std::min(rbest, rv);
    }
  }
  int64_t iresult = 0;
  double rresult = 0;
  switch (aggregate) {
    case Aggregate::kCount:
      iresult = count;
      break;
    case Aggregate::kSum:
      iresult = isum;
      rresult = rsum;
      break;
    case Aggregate::kAvg: {
      // With no values the divisor becomes 1, which avoids an integer division by zero and makes
      // the average 0, not NULL. Integer averages drop the fraction toward zero: -7 / 2 gives -3.
      const int64_t divisor = n ? n : 1;
      iresult = isum / divisor;
      rresult = rsum / static_cast<double>(divisor);
      break;
    }
    case Aggregate::kMax:
    case Aggregate::kMin:
      iresult = ibest;
      rresult = rbest;
      break;
  }
  uint8_t bytes[8];
  if (integer) {
    std::memcpy(bytes, &iresult, 8);
  } else {
    std::memcpy(bytes, &rresult, 8);
  }
  // The extreme of nothing is NULL.
  const bool none = n == 0 && (aggregate == Aggregate::kMax || aggregate == Aggregate::kMin);
  // COUNT never raises n, which is why the NULL case also asks for the aggregate. COUNT, SUM and
  // AVG over nothing write 0.
  uint8_t* row = LetRow(e, head->letTable, none ? nullptr : bytes);
  if (!row) return 0;
  // Comes last because `slot` above refers to the same entry that this call resets.
  return OnlyCandidate(e, head, row) ? 1 : 0;
}

// A result column as the RETURN aggregates read it: its value in `out`, or
// false for NULL.
bool ColumnValue(const CImdbCursor* set, void* member, uint32_t column, ImdbToken* out) {
  *out = ImdbToken{};
  set->Read(member, column, out);
  return out->kind != kValueNull;
}

// Stores a number into a computed column of the first result row.
void StoreFirst(CImdbCursor* set, uint32_t column, int64_t integer, double real) {
  // The bound is tested before the column indexes anything. A column whose index is not negative
  // is no computed one and stays untouched.
  if (!set->first || column >= set->columnCount || set->columnIndex[column] >= 0) return;
  auto* row = static_cast<ImdbResultRow*>(set->first);
  if (set->columnType[column] == kValueDouble) {
    std::memcpy(&row->Slots()[column], &real, 8);
    row->NullMarks(set->columnCount)[column] = 0;
  } else {
    // In a column of texts the mark tells the reader that a number stands
    // in the slot.
    std::memcpy(&row->Slots()[column], &integer, 8);
    row->NullMarks(set->columnCount)[column] = set->columnType[column] == kValueText ? kResultMarkInteger : 0;
  }
}

// Aggregates one zero-based column over the whole result and stores the outcome in the first row;
// the other rows stay. Having no rows, a column out of range or a column of another type is no
// error: the step does nothing and goes on.
int ReturnAggregate(Aggregate aggregate) {
  CImdbEngine& e = *ImdbCurrentEngine();
  // Taken before any test, so the word is consumed even when there is nothing to aggregate.
  const auto column = static_cast<uint32_t>(e.PopWord());
  CImdbCursor* set = e.current;
  if (!set || !set->first || column >= set->columnCount) return 1;
  const int32_t type = set->columnType[column];
  if (type != kValueInteger && type != kValueDouble) return 1;
  const bool real = type == kValueDouble;
  double sum = 0;
  int64_t n = 0;
  double rbest = aggregate == Aggregate::kMax ? -1e257 : 1e257;
  int64_t ibest =
      aggregate == Aggregate::kMax ? std::numeric_limits<int64_t>::min() : std::numeric_limits<int64_t>::max();
  for (void* member = set->first; member; member = CImdbCursor::Next(member)) {
    ImdbToken value;
    // NULLs enter neither the sum nor n: 3, NULL and 8 average to 11 / 2 = 5.5.
    if (!ColumnValue(set, member, column, &value)) continue;
    ++n;
    sum += real ? value.real : static_cast<double>(value.integer);
    if (aggregate == Aggregate::kMax) {
      // Both extremes are kept up, but StoreFirst writes only the one that fits the column's type.
      rbest = std::max(rbest, value.real);
      ibest = std::max(ibest, value.integer);
    } else if (aggregate == Aggregate::kMin) {
      rbest = std::min(rbest, value.real);
      ibest = std::min(ibest, value.integer);
    }
  }
  switch (aggregate) {
    case Aggregate::kSum:
      StoreFirst(set, column, TruncateToInteger(sum), sum);
      break;
    case Aggregate::kAvg: {
      const double avg = n ? sum / static_cast<double>(n) : sum;
      StoreFirst(set, column, TruncateToInteger(avg), avg);
      break;
    }
    default:
      StoreFirst(set, column, ibest, rbest);
      // The extreme of nothing is NULL.
      if (n == 0) static_cast<ImdbResultRow*>(set->first)->NullMarks(set->columnCount)[column] = 1;
      break;
  }
  return 1;
}

// The key text of a result row over all columns (column 0) or one.
std::string RowKey(const CImdbCursor* set, void* member, uint32_t column) {
  // Each value gets a type letter and a closing semicolon: 7, the text a;b and NULL give
  // I7;T3:a;b;N; as key. The length before a text keeps semicolons inside it from passing for
  // separators.
  std::string key;
  // Columns count from 1 here, since 0 stands for all: column 2 covers index 1 alone.
  const uint32_t first = column == 0 ? 0 : column - 1;
  const uint32_t end = column == 0 ? set->columnCount : column;
  for (uint32_t c = first; c < end; ++c) {
    ImdbToken value;
    if (!ColumnValue(set, member, c, &value)) {
      // NULLs are equal to one another, yet differ from an empty text, whose key is T0:;
      key += "N;";
      continue;
    }
    if (IsTextValue(&value)) {
      key += "T" + std::to_string(value.length) + ":" + std::string(value.text ? value.text : "", value.length);
    } else if (value.kind == kValueDouble) {
      key += "R" + std::to_string(value.real);
    } else {
      key += "I" + std::to_string(value.integer);
    }
    key += ";";
  }
  return key;
}

}  // namespace

// Keeps the first of equal candidates and packs them in place without changing their order. What
// equal means follows the path's flags: the same name token, the same subtree, or else the same
// text value.
int ImdbOpDistinctCandidates() {
  CImdbEngine& e = *ImdbCurrentEngine();
  ImdbToken* head = PopVariable(e);
  if (!head) return 0;
  ImdbCandidates& slot = e.candidates[static_cast<uint32_t>(head->levelLink)];
  ImdbDistinctSet set;
  bool nullSeen = false;
  uint32_t kept = 0;
  for (uint32_t i = 0; i < slot.count; ++i) {
    uint8_t* node = slot.rows[i];
    bool seen;
    if (head->flags & kFlagName) {
      seen = e.AddDistinctInt(CImdbEngine::GetNodeToken(node), &set);
    } else if (head->flags & kFlagNode) {
      // Candidates may come from a table of their own, which then takes precedence over the
      // operand's table.
      seen = e.AddDistinctSubtree(slot.table ? slot.table : head->table, node, &set);
    } else {
      uint32_t length = 0;
      const char* value = CImdbEngine::GetNodeValue(node, &length);
      if (value) {
        seen = e.AddDistinctString(value, &set);
      } else {
        // Nodes without a value are equal to each other: the first one stays and later ones go.
        seen = nullSeen;
        nullSeen = true;
      }
    }
    // `kept` never passes `i`, so this overwrites only entries that were already read.
    if (!seen) slot.rows[kept++] = node;
  }
  slot.count = kept;
  e.FreeDistinctSet(&set);
  return 1;
}

int ImdbOpLetCount() { return LetAggregate(Aggregate::kCount); }
int ImdbOpLetSum() { return LetAggregate(Aggregate::kSum); }
int ImdbOpLetAvg() { return LetAggregate(Aggregate::kAvg); }
int ImdbOpLetMax() { return LetAggregate(Aggregate::kMax); }
int ImdbOpLetMin() { return LetAggregate(Aggregate::kMin); }

// Writes the address of each candidate as a 64-bit number, one row per node, then a row of 0 as
// the end mark. Three candidates give four rows. The first row becomes the variable's only
// candidate. Being plain addresses, the references hold only while the nodes stay where they are.
int ImdbOpLetSequence() {
  CImdbEngine& e = *ImdbCurrentEngine();
  ImdbToken* head = PopVariable(e);
  if (!head) return 0;
  if (!head->letTable) {
    e.error = kErrorLimit;
    return 0;
  }
  e.error = 0;
  const ImdbCandidates& slot = e.candidates[static_cast<uint32_t>(head->levelLink)];
  // A copy, so the walk does not depend on the slot while rows are being added.
  const std::vector<uint8_t*> nodes(slot.rows, slot.rows + slot.count);
  uint8_t* first = nullptr;
  for (uint8_t* node : nodes) {
    const auto reference = static_cast<int64_t>(reinterpret_cast<uintptr_t>(node));
    uint8_t* row = LetRow(e, head->letTable, &reference);
    if (!row) return 0;
    if (!first) first = row;
  }
  const int64_t end = 0;
  uint8_t* last = LetRow(e, head->letTable, &end);
  if (!last) return 0;
  // An empty sequence consists of the end mark alone, which then becomes the candidate.
  return OnlyCandidate(e, head, first ? first : last) ? 1 : 0;
}

int ImdbOpReturnCount() {
  CImdbEngine& e = *ImdbCurrentEngine();
  const auto column = static_cast<uint32_t>(e.PopWord());
  CImdbCursor* set = e.current;
  // The count is passed in both forms and the column's type picks one. ImdbOpReturnDistinct lowers
  // set->count, so the order of the two steps decides which number is stored.
  if (set && set->first) StoreFirst(set, column, set->count, static_cast<double>(set->count));
  return 1;
}

// Removes rows whose RowKey was met before. The popped word follows RowKey's counting: 0 compares
// whole rows, n only the nth column.
int ImdbOpReturnDistinct() {
  CImdbEngine& e = *ImdbCurrentEngine();
  const auto column = static_cast<uint32_t>(e.PopWord());
  CImdbCursor* set = e.current;
  if (!set || set->count <= 1) return 1;
  // The first of equal rows stays, in its place.
  std::unordered_set<std::string> seen;
  for (void* member = set->first; member;) {
    // Fetched first, because the row may be unlinked and freed before the loop moves on.
    void* next = CImdbCursor::Next(member);
    if (!seen.insert(RowKey(set, member, column)).second) {
      auto* row = static_cast<ImdbResultRow*>(member);
      // A row without a neighbour on one side is an end of the list, so the set's own first or
      // last pointer moves instead.
      if (row->prev) {
        row->prev->next = row->next;
      } else {
        set->first = row->next;
      }
      if (row->next) {
        row->next->prev = row->prev;
      } else {
        set->last = row->prev;
      }
      --set->count;
      // Rows are freed singly only in a set without chunks; in one with chunks the row is just
      // unlinked.
      if (!set->chunks) e.instance->FreeLocal(row);
    }
    member = next;
  }
  return 1;
}

int ImdbOpReturnAvg() { return ReturnAggregate(Aggregate::kAvg); }
int ImdbOpReturnSum() { return ReturnAggregate(Aggregate::kSum); }
int ImdbOpReturnMin() { return ReturnAggregate(Aggregate::kMin); }
int ImdbOpReturnMax() { return ReturnAggregate(Aggregate::kMax); }

}  // namespace vexo::imdb::compiled
