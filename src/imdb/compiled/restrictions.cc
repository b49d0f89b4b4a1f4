// Single-table restrictions: each fills the candidate list of one FROM
// position from its table (or an index), or narrows the list it has.

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "imdb/compiled/handlers.h"
#include "imdb/compiled/operand.h"
#include "imdb/storage/instance.h"
#include "imdb/storage/text_helpers.h"

namespace vexo::imdb::compiled {

namespace {

// The TOP n by a unique integer key that the query's steps end in when this
// restriction is its table's only one: the projection follows at once.
bool LastBeforeKeyOrderedTop(const CImdbEngine& e, ImdbKeyOrderedTopInfo* top) {
  // The instruction pointer already stands behind this step, so the walk looks at what runs next.
  // A push takes two words, its handler and its operand.
  const ImdbWord* w = e.ip;
  if (!w) return false;
  while (w[0] == ImdbHandlerWord(kOpPush)) w += 2;
  // Pushes alone may lie between. The operands of a further restriction are skipped too, but its
  // handler then stands here instead of the projection, and the answer is false.
  return w[0] == ImdbHandlerWord(kOpProjectColumns) && ImdbKeyOrderedTop(e, w + 1, top);
}

// Keeps the rows that pass: a fresh list is filled from the whole table, an
// existing list for the same table is compacted in order. Before a TOP n in
// the order of a unique integer key, the walk goes in that order and stops
// at the n-th row that passes.
template <class Pass>
int Restrict(CImdbEngine& e, const ImdbToken* ref, Pass pass) {
  // The position becomes an unsigned index into the candidate lists, so a negative one has to be
  // refused before the cast.
  if (!IsColumnRef(ref) || ref->tablePos < 0) {
    e.error = kErrorLimit;
    return 0;
  }
  const auto t = static_cast<uint32_t>(ref->tablePos);
  auto* table = static_cast<CImdbTable*>(ref->object);
  ImdbCandidates& slot = e.candidates[t];
  ImdbKeyOrderedTopInfo top;
  // slot.table tells whether the position was restricted before; an empty list whose table is set
  // means that no row is left, not that nothing was tried. `top` is read only after the call
  // before it has filled it.
  if (slot.table != table && t == 0 && LastBeforeKeyOrderedTop(e, &top) && top.table == table) {
    // Fewer than n rows leave the rows of NULL keys to the scan.
    e.DropCandidates(t);
    slot.table = table;
    bool failed = false;
    e.instance->VisitRowsInKeyOrder(
        table, top.column, top.descending,
        [&](uint8_t* row) {
          // A row that fails the test does not end the walk, but an error raised by the test does.
          if (!pass(row)) return !e.error;
          if (!e.AddCandidateRow(t, row)) {
            failed = true;
            return false;
          }
          // The row is counted before the test: with a limit of 3 the walk goes on at counts 1 and
          // 2 and stops at 3.
          return slot.count < top.limit;
        },
        [&]() { slot.count = 0; });
    if (failed || e.error) return 0;
    // With a limit of 5 and only 4 passing rows the list is given up and the table is scanned from
    // its start. `pass` may therefore see a row twice and must give the same answer both times.
    if (slot.count >= top.limit) {
      e.ShrinkCandidates(t);
      return 1;
    }
    // The scan below is reached only if this drop also clears slot.table, which was set for the
    // walk.
    e.DropCandidates(t);
  }
  if (slot.table != table) {
    e.DropCandidates(t);
    slot.table = table;
    for (uint8_t* row = e.instance->FirstRow(table); row; row = e.instance->NextRow(table, row)) {
      if (pass(row) && !e.AddCandidateRow(t, row)) return 0;
    }
  } else {
    // `kept` never runs ahead of `i`, so the list can be compacted in place. From rows a, b, c, d,
    // of which b and d pass, slots 0 and 1 become b and d and the count becomes 2. The count is
    // stored last because the loop still reads it.
    uint32_t kept = 0;
    for (uint32_t i = 0; i < slot.count; ++i)
      if (pass(slot.rows[i])) slot.rows[kept++] = slot.rows[i];
    slot.count = kept;
  }
  e.ShrinkCandidates(t);
  return 1;
}

// A restriction that selects no row.
int RestrictNone(CImdbEngine& e, const ImdbToken* ref) {
  // Going through Restrict marks the position as restricted with a count of 0, so that a later
  // restriction narrows the empty list and does not fill it from the table again.
  return Restrict(e, ref, [](const uint8_t*) { return false; });
}

// Resolves the constant of a comparison: an outer column is loaded in the
// column's class, a subselect gives its single value. False on an error;
// `computed` tells a NULL that came from either.
bool ResolveConstant(CImdbEngine& e, const ImdbToken** constant, const ImdbColumnAt& at, ImdbToken* loaded,
                     bool* computed) {
  *computed = false;
  // The loaded value lives in the caller's `loaded`, and `constant` is turned to point at it; the
  // caller has to keep that token as long as it uses the constant.
  if (IsColumnRef(*constant)) {
    *computed = true;
    *loaded = ImdbToken{};
    if (!e.LoadColumnValue(loaded, at.storageClass, *constant) || e.error) return false;
    *constant = loaded;
  } else if (IsSubselect(*constant)) {
    *computed = true;
    if (!ResolveSingle(e, constant, SubselectClassBeside(at.storageClass))) return false;
  }
  return true;
}

// Reads the table and column out of the reference unchecked, so callers test IsColumnRef first.
ImdbColumnAt ColumnOf(const ImdbToken* ref) {
  ImdbColumnAt at;
  at.table = static_cast<const CImdbTable*>(ref->object);
  at.column = static_cast<uint32_t>(ref->column);
  at.offset = at.table->slotOffset[at.column];
  at.storageClass = static_cast<int32_t>(at.table->storageClass[at.column]);
  return at;
}

// A NULL column passes no comparison, not even "not equal"; the null bit is tested before the slot
// is read.
bool Passes(const ImdbColumnAt& at, const uint8_t* row, const ImdbToken* value, int32_t op) {
  if (CImdbEngine::IsColumnNull(row, at.column)) return false;
  return ImdbCompareRowWithValue(row, at.column, at.offset, at.storageClass, value, op, true) != 0;
}

// The key of an index lookup for a value, or false when the value cannot be
// looked up (it is then compared row by row).
bool KeyOf(const ImdbColumnAt& at, const ImdbToken* value, ImdbKeyValue* key, bool* none) {
  *none = false;
  key->storageClass = static_cast<ImdbStorageClass>(at.storageClass);
  switch (at.storageClass) {
    case kClassInteger:
    case kClassCounter:
      // 3.0 gives the key 3. 3.5 sets `none` and still answers true: the lookup is possible and is
      // known to find nothing. The bound of 9e18 keeps the cast inside the range of int64_t.
      if (value->kind == kValueDouble) {
        // A fraction matches no integer.
        if (value->real != std::trunc(value->real) || std::fabs(value->real) > 9e18) {
          *none = true;
          return true;
        }
        key->integer = static_cast<int64_t>(value->real);
        return true;
      }
      key->integer = value->integer;
      return true;
    case kClassDouble:
      key->real = value->kind == kValueInteger ? static_cast<double>(value->integer) : value->real;
      return true;
    case kClassText:
      if (!IsTextValue(value) || !value->text) return false;
      // The key borrows the value's text, so the value has to outlive the lookup.
      key->text = value->text;
      key->length = static_cast<uint32_t>(value->length);
      return true;
    default:
      return false;
  }
}

enum class Index { kNone, kUnique, kMulti };

// Either the mark on the reference or the table's own bits are enough. Unique is asked first, so a
// column with both is looked up as a single row.
Index IndexOf(const ImdbToken* ref, const ImdbColumnAt& at) {
  if (ref->indexKind == 2 || TestBit(at.table->uniqueColumns, at.column)) return Index::kUnique;
  if (ref->indexKind == 3 || TestBit(at.table->multiColumns, at.column)) return Index::kMulti;
  return Index::kNone;
}

// Appends the rows of one value found through the index.
bool LookUp(CImdbEngine& e, const ImdbToken* ref, const ImdbColumnAt& at, Index index, const ImdbToken* value) {
  ImdbKeyValue key;
  bool none = false;
  // False ends the whole step as a failure, so callers ask CanLookUp before they come here.
  if (!KeyOf(at, value, &key, &none)) return false;
  if (none) return true;
  const auto t = static_cast<uint32_t>(ref->tablePos);
  if (index == Index::kUnique) {
    uint8_t* row = e.instance->FindUniqueRow(at.table, at.column, key);
    // A key without a row is a success that adds nothing; only a failed append answers false.
    return !row || e.AddCandidateRow(t, row);
  }
  for (uint8_t* row : e.instance->FindIndexedRows(at.table, at.column, key))
    if (!e.AddCandidateRow(t, row)) return false;
  return true;
}

// Tries the key and throws it away. It has to be asked before the candidate list is dropped, while
// comparing row by row is still open. A value that can match nothing counts as one that can be
// looked up.
bool CanLookUp(const ImdbColumnAt& at, const ImdbToken* value) {
  ImdbKeyValue key;
  bool none = false;
  return KeyOf(at, value, &key, &none);
}

// Shared body of the six comparisons. It settles the constant, treats NULL apart, tries the index
// for an equality and otherwise compares row by row. The operands come off the stack in reverse,
// the constant before the column.
int CompareStep(int32_t op) {
  CImdbEngine& e = *ImdbCurrentEngine();
  const ImdbToken* constant = e.Pop();
  const ImdbToken* ref = e.Pop();
  if (!IsColumnRef(ref) || !constant) {
    e.error = kErrorLimit;
    return 0;
  }
  const ImdbColumnAt at = ColumnOf(ref);
  ImdbToken loaded{};
  bool computed = false;
  if (!ResolveConstant(e, &constant, at, &loaded, &computed)) return 0;
  if (constant->kind == kValueNull) {
    // Only a literal NULL under "equal" is the coded form of a NULL test. A NULL out of an outer
    // column or a subselect, or one under another operator, matches no row.
    if (op != kEqual || computed) return RestrictNone(e, ref);
    // IS NULL, or IS NOT NULL when the NULL is negated.
    const bool notNull = constant->integer == 1;
    return Restrict(e, ref, [&](const uint8_t* row) { return CImdbEngine::IsColumnNull(row, at.column) != notNull; });
  }
  const auto t = static_cast<uint32_t>(ref->tablePos);
  const Index index = op == kEqual ? IndexOf(ref, at) : Index::kNone;
  // The index serves only a position that has no list for this table yet. Replacing an existing
  // list by the rows found would undo the restrictions that made it.
  if (index != Index::kNone && e.candidates[t].table != at.table && CanLookUp(at, constant)) {
    e.DropCandidates(t);
    e.candidates[t].table = const_cast<CImdbTable*>(at.table);
    if (!LookUp(e, ref, at, index, constant)) return 0;
    e.ShrinkCandidates(t);
    return 1;
  }
  // Binary columns are not compared by value. The NULL test stands above this line, so it still
  // works on them.
  if (at.storageClass == kClassBinary) return RestrictNone(e, ref);
  return Restrict(e, ref, [&](const uint8_t* row) { return Passes(at, row, constant, op); });
}

// An empty list holds nothing, so IN then keeps no row and NOT IN keeps each row whose column is
// not NULL. Callers test the column for NULL first.
bool ListHolds(const ImdbColumnAt& at, const uint8_t* row, const std::vector<const ImdbToken*>& list) {
  for (const ImdbToken* value : list)
    if (ImdbCompareRowWithValue(row, at.column, at.offset, at.storageClass, value, kEqual, true)) return true;
  return false;
}

// Takes the whole stack, since the number of values is not given: the column was pushed first and
// comes off last. For a column and 1, 2, 3 the pops give 3, 2, 1, column, and the reversed copy
// restores 1, 2, 3.
int InStep(bool negated) {
  CImdbEngine& e = *ImdbCurrentEngine();
  std::vector<const ImdbToken*> list;
  const ImdbToken* ref = nullptr;
  std::vector<const ImdbToken*> popped;
  while (const ImdbToken* value = e.Pop()) popped.push_back(value);
  if (popped.empty() || !IsColumnRef(popped.back())) {
    e.error = kErrorLimit;
    return 0;
  }
  ref = popped.back();
  popped.pop_back();
  list.assign(popped.rbegin(), popped.rend());
  const ImdbColumnAt at = ColumnOf(ref);
  // Values of a subselect replace the list.
  std::vector<ImdbToken> fromSubselect;
  if (list.size() == 1 && IsSubselect(list.front())) {
    CImdbCursor* result = e.RunSubselect(list.front());
    if (!result) return 0;
    // The limit counts the rows of the result before NULLs are dropped; 255 pass and 256 are an
    // error. From here on each way out has to free the result.
    if (result->count > 255) {
      e.error = kErrorInRows;
      e.FreeResult(result);
      return 0;
    }
    fromSubselect.reserve(result->count);
    for (void* m = result->first; m; m = CImdbCursor::Next(m)) {
      ImdbToken value{};
      if (!e.LoadSubselectValue(&value, SubselectClassBeside(at.storageClass), result, m)) {
        e.FreeResult(result);
        return 0;
      }
      // NULL values are left out of the list.
      if (value.kind == kValueNull) continue;
      // Texts point into the result, which goes away: keep a copy.
      fromSubselect.push_back(value);
    }
    std::vector<std::string> texts;
    // The reserve is needed for correctness: a short string keeps its characters inside the string
    // object, so a vector that grew would move them and leave value.text pointing at old memory.
    texts.reserve(fromSubselect.size());
    for (ImdbToken& value : fromSubselect) {
      if (value.kind == kValueText && value.text) {
        texts.emplace_back(value.text, static_cast<size_t>(value.length));
        value.text = texts.back().data();
      }
    }
    e.FreeResult(result);
    list.clear();
    // The list points into fromSubselect, which must not grow after this.
    for (const ImdbToken& value : fromSubselect) list.push_back(&value);
    return negated ? Restrict(e, ref,
                              [&](const uint8_t* row) {
                                return !CImdbEngine::IsColumnNull(row, at.column) && !ListHolds(at, row, list);
                              })
                   : Restrict(e, ref, [&](const uint8_t* row) {
                       return !CImdbEngine::IsColumnNull(row, at.column) && ListHolds(at, row, list);
                     });
  }
  std::vector<const ImdbToken*> values;
  for (const ImdbToken* value : list)
    if (!IsNullValue(value)) values.push_back(value);
  // NOT IN does not use the index. NULLs were taken out of the list, so for 1 and NULL a row
  // holding 2 is kept.
  if (negated) {
    return Restrict(e, ref, [&](const uint8_t* row) {
      return !CImdbEngine::IsColumnNull(row, at.column) && !ListHolds(at, row, values);
    });
  }
  const auto t = static_cast<uint32_t>(ref->tablePos);
  const Index index = IndexOf(ref, at);
  bool lookable = index != Index::kNone && e.candidates[t].table != at.table;
  // A single value that cannot be looked up sends the whole list to the row-by-row test. With no
  // values left the lookup road stays open and gives an empty list.
  for (const ImdbToken* value : values) lookable = lookable && CanLookUp(at, value);
  if (lookable) {
    auto count = static_cast<uint32_t>(values.size());
    // Without this, IN (5, 5) would look up the same row twice and list it twice, since LookUp
    // does not check for rows already there.
    CImdbEngine::DistinctValues(values.data(), at.storageClass, &count);
    values.resize(count);
    e.DropCandidates(t);
    e.candidates[t].table = const_cast<CImdbTable*>(at.table);
    for (const ImdbToken* value : values)
      if (!LookUp(e, ref, at, index, value)) return 0;
    e.ShrinkCandidates(t);
    return 1;
  }
  return Restrict(e, ref, [&](const uint8_t* row) {
    return !CImdbEngine::IsColumnNull(row, at.column) && ListHolds(at, row, values);
  });
}

int LikeStep(bool negated) {
  CImdbEngine& e = *ImdbCurrentEngine();
  const ImdbToken* pattern = e.Pop();
  const ImdbToken* ref = e.Pop();
  if (!IsColumnRef(ref) || !pattern) {
    e.error = kErrorLimit;
    return 0;
  }
  const ImdbColumnAt at = ColumnOf(ref);
  // A NULL pattern or a column that is not text selects no row, for NOT LIKE as well.
  if (!IsTextValue(pattern) || !pattern->text || at.storageClass != kClassText) return RestrictNone(e, ref);
  const std::string text(pattern->text, static_cast<size_t>(pattern->length));
  const int ignoreCase = static_cast<int>(e.instance->GetLikeIgnoreCase());
  return Restrict(e, ref, [&](const uint8_t* row) {
    if (CImdbEngine::IsColumnNull(row, at.column)) return false;
    uint32_t length = 0;
    const bool match = ImdbLike(CImdbEngine::GetRowString(row, at.offset, &length), text.c_str(), ignoreCase) != 0;
    // NULL columns have already left above, so the negation turns round real matches only.
    return match != negated;
  });
}

int BetweenStep(bool negated) {
  CImdbEngine& e = *ImdbCurrentEngine();
  const ImdbToken* high = e.Pop();
  const ImdbToken* low = e.Pop();
  const ImdbToken* ref = e.Pop();
  if (!IsColumnRef(ref) || !high || !low) {
    e.error = kErrorLimit;
    return 0;
  }
  const ImdbColumnAt at = ColumnOf(ref);
  // A NULL bound selects nothing in either form, because the negation is applied only inside the
  // row tests below.
  if (IsNullValue(low) || IsNullValue(high)) return RestrictNone(e, ref);
  switch (at.storageClass) {
    case kClassInteger:
    case kClassCounter:
    case kClassDouble: {
      auto real = [](const ImdbToken* v) {
        return v->kind == kValueDouble ? v->real : static_cast<double>(v->integer);
      };
      // One fractional bound makes the whole test run in doubles: an integer column between 1.5
      // and 3 keeps 2 and 3, where cutting the bound to 1 would let 1 in.
      const bool asReal = at.storageClass == kClassDouble || low->kind == kValueDouble || high->kind == kValueDouble;
      if (asReal) {
        double w = real(low), u = real(high);
        // The bounds may come in either order: between 9 and 3 means 3 to 9, both ends included.
        if (w > u) std::swap(w, u);
        return Restrict(e, ref, [&](const uint8_t* row) {
          if (CImdbEngine::IsColumnNull(row, at.column)) return false;
          const double v = at.storageClass == kClassDouble
                               ? CImdbEngine::GetRowDouble(row, at.offset)
                               : static_cast<double>(CImdbEngine::GetRowInt64(row, at.offset));
          return (w <= v && v <= u) != negated;
        });
      }
      // Whole bounds on an integer column stay in int64_t, because doubles cannot tell all
      // integers above 2^53 apart.
      int64_t w = low->integer, u = high->integer;
      if (w > u) std::swap(w, u);
      return Restrict(e, ref, [&](const uint8_t* row) {
        if (CImdbEngine::IsColumnNull(row, at.column)) return false;
        const int64_t v = CImdbEngine::GetRowInt64(row, at.offset);
        return (w <= v && v <= u) != negated;
      });
    }
    case kClassText: {
      if (!IsTextValue(low) || !IsTextValue(high) || !low->text || !high->text) return RestrictNone(e, ref);
      std::string w(low->text, static_cast<size_t>(low->length)), u(high->text, static_cast<size_t>(high->length));
      // The bounds are ordered with the same comparison that tests the rows; another order could
      // leave the range empty.
      if (ImdbStrCmp(w.c_str(), u.c_str()) > 0) std::swap(w, u);
      return Restrict(e, ref, [&](const uint8_t* row) {
        if (CImdbEngine::IsColumnNull(row, at.column)) return false;
        uint32_t length = 0;
        const char* v = CImdbEngine::GetRowString(row, at.offset, &length);
        return (ImdbStrCmp(w.c_str(), v) <= 0 && ImdbStrCmp(v, u.c_str()) <= 0) != negated;
      });
    }
    default:
      return RestrictNone(e, ref);
  }
}

}  // namespace

int ImdbOpRestrictLess() { return CompareStep(kLess); }
int ImdbOpRestrictLessEqual() { return CompareStep(kLessEqual); }
int ImdbOpRestrictEqual() { return CompareStep(kEqual); }
int ImdbOpRestrictGreaterEqual() { return CompareStep(kGreaterEqual); }
int ImdbOpRestrictGreater() { return CompareStep(kGreater); }
int ImdbOpRestrictNotEqual() { return CompareStep(kNotEqual); }
int ImdbOpRestrictIn() { return InStep(false); }
int ImdbOpRestrictNotIn() { return InStep(true); }
int ImdbOpRestrictLike() { return LikeStep(false); }
int ImdbOpRestrictNotLike() { return LikeStep(true); }
int ImdbOpRestrictBetween() { return BetweenStep(false); }
int ImdbOpRestrictNotBetween() { return BetweenStep(true); }

// Restricts by a condition whose steps lie inline behind this one, running them once per row
// tested. The list that is narrowed is that of the column reference found in the block; without
// one the block is skipped and the lists stay as they are.
int ImdbOpRestrictPredicate() {
  CImdbEngine& e = *ImdbCurrentEngine();
  ImdbWord* block = e.ip;
  ImdbWord* after = ImdbSkipBlock(block);
  const ImdbToken* ref = nullptr;
  CImdbEngine::FindTableColumnRef(&ref, block);
  if (!ref) {
    e.ip = after;
    return 1;
  }
  const auto t = static_cast<uint32_t>(ref->tablePos);
  bool failed = false;
  const int ok = Restrict(e, ref, [&](const uint8_t* row) {
    // Restrict's scan goes on after a row is refused, so this flag keeps the block from running
    // again once it has failed.
    if (failed) return false;
    // The block reads its columns from the current row, so the row is set before the block runs.
    e.SetCurrentRow(t, const_cast<uint8_t*>(row));
    e.RunSteps(block);
    if (e.error) {
      failed = true;
      return false;
    }
    const ImdbToken* value = e.Pop();
    return value && value->integer != 0;
  });
  e.ip = after;
  // Restrict can answer 1 although the block failed, as it saw only refused rows; the flag turns
  // that into a failure.
  return ok && !failed;
}

// Evaluates an inline condition without candidate lists: it walks the first table, joins the other
// tables by nested loops, and makes a new row set the current result.
int ImdbOpScanPredicate() {
  CImdbEngine& e = *ImdbCurrentEngine();
  ImdbWord* block = e.ip;
  ImdbWord* after = ImdbSkipBlock(block);
  CImdbCursor* set = e.NewSet();
  if (!set) return 0;
  set->tableCount = e.tableCount;
  for (uint32_t p = 0; p < e.tableCount; ++p) set->tables[p] = e.tables[p];
  e.FreeResult(e.current);
  // From here the engine holds the new set, so the early returns below leave it there and do not
  // free it.
  e.current = set;
  CImdbTable* first = e.tables[0];
  if (first) {
    for (uint8_t* row = e.instance->FirstRow(first); row; row = e.instance->NextRow(first, row)) {
      e.SetCurrentRow(0, row);
      if (e.tableCount > 1) {
        int evaluated = 0;
        // The row of position 0 is fixed, and the join carries on from position 1 with the same
        // condition block.
        if (!e.NestedLoopJoin(1, block, &evaluated)) return 0;
        continue;
      }
      e.RunSteps(block);
      if (e.error) return 0;
      const ImdbToken* value = e.Pop();
      if (value && value->integer != 0 && !e.AppendCurrentRows(set, first->count)) return 0;
    }
  }
  // The block lies in the step list itself, so the pointer is moved behind it, or the engine would
  // run the condition once more as ordinary steps.
  e.ip = after;
  return 1;
}

}  // namespace vexo::imdb::compiled
