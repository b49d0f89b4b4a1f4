// The builders of the SQL statement blocks: the SELECT and GRAB lists,
// GROUP BY with HAVING, ORDER BY, DELETE, UPDATE, INSERT and the blocks that
// only push their operands and name one step.

#include <algorithm>
#include <cstring>
#include <vector>

#include "imdb/compiled/query.h"
#include "imdb/compiled/query_errors.h"
#include "imdb/compiled/value_classes.h"

namespace vexo::imdb::compiled {

namespace {

// BuildUpdate ranks its assignments with these two values and relies on the heap giving back every
// constant before the first computed one, since a constant that came later would land inside the
// per-row part of the steps.
constexpr int32_t kRankConstantValue = 200;
constexpr int32_t kRankComputedValue = 100;

// Reads the address half of an operand pair. The code word is not checked here, so a caller must
// first know that word stands on a push or an XML text marker.
ImdbToken* TokenAt(const ImdbWord* word) { return reinterpret_cast<ImdbToken*>(word[1]); }

// The next word of a block: an operand pair counts as one step.
ImdbWord* Next(ImdbWord* word) { return word + ((*word == kOpPush || *word == kBlockXmlText) ? 2 : 1); }

}  // namespace

// Cuts the block into items, each running from its first word to its own kOpProjectColumns, then
// type-checks and classifies them. On success codeIn_ rests on the closing code. It also leaves
// behind the column list, star mark and strictness that CheckOrderKey reads, so it must run before
// BuildOrderBy, and after BuildGroupBy, whose grouped_ it uses.
int CImdbQuery::ReadProjection(ProjectionBlock& block, ImdbWord closingCode) {
  ImdbWord* word = codeIn_ + 1;
  if (*word == kOpDistinctTuples) {
    block.distinct = true;
    ++word;
  }
  // TOP takes three words: its code, a push and the token address. TokenAt(word + 1) therefore
  // reads the third word, and the step of 3 lands on the first item.
  if (*word == kOpTop && word[1] == kOpPush) {
    block.top = TokenAt(word + 1);
    word += 3;
  }
  while (*word != closingCode) {
    if (*word == 0) return Fail(kErrNoColumns);
    ImdbTerm item;
    item.first = word;
    item.kind = kTermSingle;
    bool distinctInside = false;
    // An item must reach its own kOpProjectColumns. Meeting the closing code or the zero word
    // first means that the list is cut short, and the check also keeps the walk inside the block.
    while (*word != kOpProjectColumns) {
      if (*word == 0 || *word == closingCode) return Fail(kErrNoColumns);
      if (*word == kOpDistinctTuples) distinctInside = true;
      word = Next(word);
    }
    item.last = word;
    if (block.items.size() >= kMaxTerms) return Fail(kErrTooManyColumns);
    // The item is not in the list yet, so size() is its zero-based position: DISTINCT inside the
    // third item stores 2 in the token. aggregateDistincts collects each such operand, while
    // distinctItem keeps just the last.
    if (distinctInside && *item.first == kOpPush) {
      ImdbToken* first = TokenAt(item.first);
      first->integer = static_cast<int64_t>(block.items.size());
      block.distinctItem = first;
      block.aggregateDistincts.push_back(first);
    }
    block.items.push_back(item);
    ++word;
  }
  codeIn_ = word;
  if (block.items.empty()) return Fail(kErrNoColumns);
  projectionColumns_.clear();
  projectionHasStar_ = false;
  for (ImdbTerm& item : block.items) {
    if (!CheckTypes(item, 0) || !ClassifyTerm(item)) return 0;
    // One item with a residual is enough to send the whole list through the computed form of
    // BuildProjection.
    if (item.residual) block.computed = true;
    // A lone operand is a push pair followed directly by kOpProjectColumns, which puts last two
    // words after first. Anything longer is an expression and has no single column to name.
    const bool plain = item.last == item.first + 2 && *item.first == kOpPush;
    const ImdbToken* first = plain ? TokenAt(item.first) : nullptr;
    // A variable of the XML query around a subselect is a row of no FROM
    // position here: its value is computed for every row.
    if (first && IsColumn(first) && (first->secondFlags & kFlag2PreparedXml)) block.computed = true;
    if (first && first->code == kTableStar) projectionHasStar_ = true;
    // Items that are not a plain column still get an entry, a null one, so that the list's size
    // stays the number of items and ORDER BY positions can be checked against it.
    projectionColumns_.push_back(first && IsColumn(first) ? first : nullptr);
  }
  // Once rows are grouped, distinct or computed, a sort key has to be one of the listed columns;
  // CheckOrderKey enforces that through this mark.
  projectionStrict_ = block.distinct || grouped_ || block.computed;
  return 1;
}

// Pushes the items from last to first and then names one step for all of them: the list a, b
// becomes push b, push a, kOpProjectColumns. The inner loop stops short of item.last because the
// per-item kOpProjectColumns words are replaced by that single step.
int CImdbQuery::EmitPlainProjection(const ProjectionBlock& block) {
  for (auto item = block.items.rbegin(); item != block.items.rend(); ++item) {
    for (ImdbWord* word = item->first; word < item->last; word = Next(word)) {
      if (*word == kOpPush && !EmitPush(word[1])) return 0;
    }
  }
  if (!EmitStep(kOpProjectColumns)) return 0;
  // Grouping runs the projection once per group; DISTINCT then acts on the
  // groups' rows, not inside each group.
  if (grouped_ && !EmitStep(kOpStop)) return 0;
  if (block.distinct && !EmitStep(kOpDistinctTuples)) return 0;
  // TOP is only remembered here. Cutting the rows before ORDER BY has sorted them would keep the
  // wrong ones.
  pendingTop_ = block.top;
  return 1;
}

// The computed form is a head and a body, each closed by kOpStop. The head holds a push and a
// kOpDistinctTuples for each DISTINCT operand inside an item; the body holds the expressions, last
// item first. A list without computed items goes to EmitPlainProjection instead.
int CImdbQuery::BuildProjection() {
  ProjectionBlock block;
  if (!ReadProjection(block, kBlockProjectionEnd)) return 0;
  if (!block.computed) return EmitPlainProjection(block);

  if (!EmitStep(kOpProjectExpressions)) return 0;
  for (ImdbToken* column : block.aggregateDistincts)
    if (!EmitPush(reinterpret_cast<ImdbWord>(column)) || !EmitStep(kOpDistinctTuples)) return 0;
  // This stop ends the head and is needed even when no DISTINCT operand was pushed, because the
  // body starts right behind it.
  if (!EmitStep(kOpStop)) return 0;
  for (auto item = block.items.rbegin(); item != block.items.rend(); ++item) {
    // The walk includes item->last, unlike the plain form, but the test below drops
    // kOpProjectColumns, and also kOpDistinctTuples, which the head has already named.
    for (ImdbWord* word = item->first; word <= item->last; word = Next(word)) {
      if (*word == kOpPush || *word == kBlockXmlText) {
        auto* token = TokenAt(word);
        RegisterSubselect(token);
        // A path of the XML query around the subselect gives the value that
        // it selects, as it does in a condition.
        if (IsColumn(token) && (token->secondFlags & kFlag2PreparedXml) && *word == kOpPush) {
          if (!EmitColumnLoad(token)) return 0;
        } else if (!EmitPush(word[1])) {
          return 0;
        }
      } else if (*word != kOpDistinctTuples && *word != kOpProjectColumns) {
        if (!EmitStep(static_cast<uint32_t>(*word))) return 0;
      }
    }
  }
  if (!EmitStep(kOpStop)) return 0;
  // A grouped projection needs one more stop to end the part that runs per group, before DISTINCT
  // works on the finished rows.
  if (grouped_ && !EmitStep(kOpStop)) return 0;
  if (block.distinct && !(EmitPush(reinterpret_cast<ImdbWord>(block.distinctItem)) && EmitStep(kOpDistinctRows)))
    return 0;
  pendingTop_ = block.top;
  return 1;
}

// GRAB shares the reading and the plain steps of a SELECT list, but a computed item is refused:
// only the plain form is compiled for it.
int CImdbQuery::BuildGrab() {
  ProjectionBlock block;
  if (!ReadProjection(block, kBlockGrabEnd)) return 0;
  if (block.computed) return Fail(kErrGrabNotSimple);
  if (!EmitPlainProjection(block)) return 0;
  // The rows are taken once ORDER BY and TOP have chosen them.
  pendingGrab_ = true;
  return 1;
}

// Compiles the keys and, if a HAVING block follows directly, that condition too. codeIn_ ends on
// kBlockGroupByEnd or on kBlockHavingEnd accordingly, so the caller must not compile the HAVING
// block again.
int CImdbQuery::BuildGroupBy(int whereSeen) {
  ImdbWord* word = codeIn_ + 1;
  std::vector<ImdbToken*> keys;
  while (*word != kBlockGroupByEnd) {
    if (*word != kOpPush || !IsColumn(TokenAt(word))) return Fail(kErrUnknownInGroupBy);
    if (!PushItem(TokenAt(word))) return 0;
    keys.push_back(TokenAt(word));
    word += 2;
  }
  std::vector<ImdbToken*> popped;
  // The item stack reverses the keys: a, b is popped as b, a and pushed into the steps in that
  // order, which leaves a on top.
  for (size_t i = 0; i < keys.size(); ++i) popped.push_back(static_cast<ImdbToken*>(PopItem()));
  for (ImdbToken* key : popped) {
    // Columns of storage class 3 cannot be grouping keys. The index is checked against both bounds
    // first because storageClass is read with it.
    if (key->table && key->columnIndex >= 0 && key->columnIndex < static_cast<int32_t>(kMaxColumns) &&
        key->table->storageClass[key->columnIndex] == 3)
      return Fail(kErrBlobGroupBy);
    if (!EmitPush(reinterpret_cast<ImdbWord>(key))) return 0;
  }
  // word stands on kBlockGroupByEnd, so word[1] is the opening code of whatever block comes next.
  const bool having = word[1] == kBlockHaving;
  const ImdbToken* only = keys.size() == 1 ? keys[0] : nullptr;
  // The index form needs a single key, a single table in FROM, no WHERE and the column's bit in
  // multiColumns. With two keys, or with any WHERE, the general grouping step is used.
  const bool indexed = !whereSeen && only && only->table && fromCount_ == 1 && only->columnIndex >= 0 &&
                       only->columnIndex < static_cast<int32_t>(kMaxColumns) &&
                       TestBit(only->table->multiColumns, static_cast<uint32_t>(only->columnIndex));
  const uint32_t step =
      indexed ? (having ? kOpGroupByIndexHaving : kOpGroupByIndex) : (having ? kOpGroupByHaving : kOpGroupBy);
  if (!EmitStep(step)) return 0;
  // Set before the projection is read: it makes the list strict for ORDER BY and adds the extra
  // stop to the projection steps.
  grouped_ = true;
  codeIn_ = word;
  if (!having) return 1;

  ImdbTerm term;
  term.first = word + 2;
  term.kind = kTermSingle;
  ImdbWord* end = term.first;
  // Every column must be a key or stand inside an aggregate's argument. The
  // walk notes, per operand of the stack, whether it was computed from a
  // column that is no key; an aggregate's result is not, and any step that is
  // neither an aggregate nor arithmetic or a function takes its operands as
  // they stand.
  const auto isKey = [&keys](const ImdbToken* column) {
    // Keys are compared by table and column index, not by token address, so another token for the
    // same column still counts as the key.
    return std::any_of(keys.begin(), keys.end(), [column](const ImdbToken* key) {
      return key->table == column->table && key->columnIndex == column->columnIndex;
    });
  };
  // With key a, the condition a + MAX(b) > 3 runs: a gives false, b true, MAX turns that into
  // false, the sum is false, 3 is false, and the comparison accepts them. For b > 3 the comparison
  // finds true and fails with kErrNotInGroupBy.
  std::vector<bool> unkeyed;  // per operand of the stack
  // Pops up to n entries and tells whether one of them was unkeyed. It goes on popping after a
  // hit, so that the stack keeps matching the operands.
  const auto take = [&unkeyed](size_t n) {
    bool any = false;
    for (; n > 0 && !unkeyed.empty(); --n) {
      any = any || unkeyed.back();
      unkeyed.pop_back();
    }
    return any;
  };
  while (*end != kBlockHavingEnd) {
    if (*end == 0) return Fail(kErrUnknownKeyword);
    const ImdbWord code = *end;
    if (code == kOpPush) {
      const ImdbToken* operand = TokenAt(end);
      unkeyed.push_back(IsColumn(operand) && !isKey(operand));
      ImdbWord* after = end + 2;
      if (IsColumn(operand) && *after == kOpDistinctTuples && after[1] >= kOpCount && after[1] <= kOpMax) {
        // The aggregate keeps the distinct values itself: the group stays
        // whole for the other aggregates of the condition.
        const_cast<ImdbToken*>(operand)->flags |= kFlagDistinct;
      }
    } else if (code == kOpDistinctTuples) {
      // The column stays the operand.
    } else if (code >= kOpCount && code <= kOpMax) {
      take(1);
      unkeyed.push_back(false);
    } else if (code >= kOpAdd && code <= kOpMod) {
      unkeyed.push_back(take(2));
    } else if (code >= kOpLtrim && code <= kOpRegindex) {
      // A function whose table entry gives fewer than one argument is counted as taking one.
      unkeyed.push_back(take(static_cast<size_t>(std::max(kImdbOpTable[code].argumentCount, 1))));
    } else {
      if (take(unkeyed.size())) return Fail(kErrNotInGroupBy);
    }
    end = Next(end);
  }
  // An operand that no later step has taken is still on the stack here and has to pass the same
  // test.
  if (take(unkeyed.size())) return Fail(kErrNotInGroupBy);
  term.last = end - 1;
  codeIn_ = end;
  if (!CheckTypes(term, 0) || !ClassifyTerm(term) || !EmitTermCode(term, /*aggregateDistinct=*/true)) return 0;
  return EmitStep(kOpStop) ? 1 : 0;
}

// Returns 1 if the key may sort this result. It relies on what ReadProjection noted about the
// list.
int CImdbQuery::CheckOrderKey(const ImdbToken* key) {
  if (key->code == kInteger) {
    // Positions count from 1: with three items, 1 to 3 pass while 0 and 4 fail. With a star the
    // number of items is not the number of result columns, so the range is not checked.
    if (!projectionHasStar_ && (key->integer < 1 || key->integer > static_cast<int64_t>(projectionColumns_.size())))
      return Fail(kErrOrderPosition);
    return 1;
  }
  if (key->table && key->columnIndex >= 0 && key->columnIndex < static_cast<int32_t>(kMaxColumns) &&
      key->table->storageClass[key->columnIndex] == 3)
    return Fail(kErrOrderBinary);
  // A result that is not strict may be sorted by a column outside its list. With a star the list
  // does not name all columns, so the search below would refuse valid keys.
  if (!projectionStrict_ || projectionHasStar_) return 1;
  // A grouped, distinct or computed result holds only its listed columns.
  for (const ImdbToken* column : projectionColumns_)
    if (column && column->table == key->table && column->columnIndex == key->columnIndex &&
        column->levelLink == key->levelLink)
      return 1;
  return Fail(kErrOrderColumn);
}

// Each key is an operand followed by its direction word. For a ascending, b descending, the keys
// are collected as a, b and emitted as push b, push a, kOpOrderBy.
int CImdbQuery::BuildOrderBy() {
  ImdbWord* word = codeIn_ + 1;
  std::vector<ImdbToken*> keys;
  while (*word != kBlockOrderByEnd) {
    if (*word == kOpPush) {
      if (!PushItem(TokenAt(word))) return 0;
      word += 2;
      continue;
    }
    // A zero word is caught here as well, which ends the loop when the closing code is absent.
    if (*word != kBlockAscending && *word != kBlockDescending) return Fail(kErrUnknownInOrderBy);
    auto* key = static_cast<ImdbToken*>(PopItem());
    if (!key) return 0;
    if (key->code != kName && key->code != kInteger) return Fail(kErrOrderByKey);
    if (!CheckOrderKey(key)) return 0;
    if (keys.size() >= kMaxTerms) return Fail(kErrQueryTooComplex);
    // The direction is kept in the key's own token. Both cases write the flag, so what the token
    // held before does not matter.
    if (*word == kBlockDescending)
      key->flags |= kFlagDescending;
    else
      key->flags &= ~kFlagDescending;
    keys.push_back(key);
    ++word;
  }
  codeIn_ = word;
  // The first key is pushed last, so that the sort step pops it first.
  for (auto key = keys.rbegin(); key != keys.rend(); ++key)
    if (!EmitPush(reinterpret_cast<ImdbWord>(*key))) return 0;
  // An empty key list emits no sort step, yet the pending tail below is still emitted.
  if (!keys.empty() && !EmitStep(kOpOrderBy)) return 0;
  return EmitPendingTail();
}

// Enters the table in the lock list and picks the step by whereSeen: selected rows with a WHERE,
// the whole table without one. Words between the table operand and kBlockDeleteEnd are passed
// over.
int CImdbQuery::BuildDelete(std::vector<CImdbTable*>& lockList, int whereSeen) {
  ImdbWord* word = codeIn_ + 1;
  if (*word != kOpPush) return Fail(kErrUnknownKeyword);
  ImdbToken* table = TokenAt(word);
  EnterTable(lockList, table->table);
  // The delete steps take the table record itself.
  if (!EmitPush(reinterpret_cast<ImdbWord>(table->table)) || !EmitStep(whereSeen ? kOpDeleteRows : kOpDeleteAll))
    return 0;
  word += 2;
  while (*word != kBlockDeleteEnd) {
    if (*word == 0) return Fail(kErrUnknownKeyword);
    word = Next(word);
  }
  codeIn_ = word;
  return 1;
}

// Splits the block into assignments, checks and ranks them, then emits constants ahead of computed
// ones. SET a = b + 1, c = 5 gives push c, push 5, kOpSetColumn, then kOpUpdateRowsEach, push a,
// push b, push 1, the addition, kOpSetColumn and kOpStop.
int CImdbQuery::BuildUpdate() {
  std::vector<ImdbTerm> items;
  ImdbWord* word = codeIn_ + 1;
  while (*word != kBlockUpdateEnd) {
    if (*word != kOpPush) return Fail(kErrUnknownKeyword);
    ImdbTerm item;
    item.first = word;
    item.kind = kTermSingle;
    // The value is postfix and the assignment's kOpEqual comes last, so the first one found ends
    // the item.
    while (*word != kOpEqual) {
      if (*word == 0 || *word == kBlockUpdateEnd) return Fail(kErrUnknownKeyword);
      word = Next(word);
    }
    item.last = word;
    if (items.size() >= kMaxTerms) return Fail(kErrQueryTooComplex);
    items.push_back(item);
    ++word;
  }
  codeIn_ = word;
  // The term heap is a member that other builders can use too; terms left in it would otherwise be
  // mixed with these assignments.
  termHeapCount_ = 0;
  for (ImdbTerm& item : items) {
    ImdbToken* target = TokenAt(item.first);
    if (!IsColumn(target)) return Fail(kErrUnknownKeyword);
    if (target->columnType == kKwCounter) return Fail(kErrUpdateCounter);
    // The type checks treat an assignment differently from a comparison through this member. It is
    // cleared before the result is tested, so a failed check does not leave it set.
    assigning_ = true;
    const int ok = CheckTypes(item, 0) && ClassifyTerm(item);
    assigning_ = false;
    if (!ok) return 0;
    if (item.first + 2 + 1 == item.last && item.first[2] == kOpPush) {
      const ImdbToken* value = TokenAt(item.first + 2);
      const bool notNull = target->table && target->columnIndex >= 0 &&
                           target->columnIndex < static_cast<int32_t>(kMaxColumns) &&
                           TestBit(target->table->notNullColumns, static_cast<uint32_t>(target->columnIndex));
      if (value->code == kNull && notNull) return Fail(kErrMandatoryValue);
    }
    item.rank = (item.residual || item.kind == kTermJoin) ? kRankComputedValue : kRankConstantValue;
    // The heap holds addresses of elements of items, so the vector must not grow from here until
    // the last HeapPop.
    HeapAdd(&item);
  }
  HeapBuild();
  bool perRow = false;
  while (ImdbTerm* item = HeapPop()) {
    if (item->rank == kRankConstantValue) {
      for (ImdbWord* w = item->first; w <= item->last; w = Next(w)) {
        if (*w == kOpPush && !EmitPush(w[1])) return 0;
        if (*w == kOpEqual && !EmitStep(kOpSetColumn)) return 0;
      }
      continue;
    }
    // The per-row step is opened once, in front of the first computed assignment; later ones join
    // the same part.
    if (!perRow && !EmitStep(kOpUpdateRowsEach)) return 0;
    perRow = true;
    for (ImdbWord* w = item->first; w <= item->last; w = Next(w)) {
      if (*w == kOpPush) {
        ImdbToken* token = TokenAt(w);
        RegisterSubselect(token);
        if ((token->secondFlags & kFlag2PreparedXml) ? !EmitColumnLoad(token) : !EmitPush(w[1])) return 0;
      } else if (*w == kOpEqual) {
        if (!EmitStep(kOpSetColumn)) return 0;
      } else if (!EmitStep(static_cast<uint32_t>(*w))) {
        return 0;
      }
    }
  }
  // The per-row part is closed by a stop. If all values were constant, kOpUpdateRows comes after
  // them instead, so exactly one of the two row steps is emitted.
  if (perRow) return EmitStep(kOpStop) ? 1 : 0;
  return EmitStep(kOpUpdateRows) ? 1 : 0;
}

// Reads the target table with its optional column list, then the values, and compiles either the
// VALUES or the INSERT ... SELECT form. Null entries on the item stack mark where each of the two
// lists begins.
int CImdbQuery::BuildInsert(std::vector<CImdbTable*>& lockList) {
  ImdbWord* word = codeIn_ + 1;
  if (!PushItem(nullptr)) return 0;
  while (*word == kOpPush) {
    if (!PushItem(TokenAt(word))) return 0;
    word += 2;
  }
  if (*word != kOpInsertRow) return Fail(kErrUnknownInsertFunction);
  std::vector<ImdbToken*> columns;  // in listed order
  ImdbToken* tableToken = nullptr;
  // The table was pushed first and so comes out last. For T, a, b the pops are b, a, T: each new
  // pop moves the held token to the front of columns, which ends as a, b with T left in
  // tableToken.
  while (void* entry = PopItem()) {
    if (tableToken) columns.insert(columns.begin(), tableToken);
    tableToken = static_cast<ImdbToken*>(entry);
  }
  if (!tableToken || !tableToken->table) return Fail(kErrUnknownInsertFunction);
  CImdbTable* table = tableToken->table;
  EnterTable(lockList, table);
  // The clamp keeps each column index below within the table's fixed-size arrays.
  const uint32_t columnCount = std::min(table->columnCount, kMaxColumns);
  ++word;

  std::vector<ImdbToken*> values;
  if (!PushItem(nullptr)) return 0;
  while (*word == kOpPush) {
    if (!PushItem(TokenAt(word))) return 0;
    word += 2;
  }
  while (void* entry = PopItem()) values.insert(values.begin(), static_cast<ImdbToken*>(entry));
  error_ = 0;
  auto isNotNull = [table](uint32_t c) { return TestBit(table->notNullColumns, c); };
  auto isCounter = [table](uint32_t c) { return table->typeToken[c] == kKwCounter; };

  if (*word == kBlockValues) {
    std::vector<bool> given(columnCount, false);
    // Checks one value against its column, marks the column as given and emits the value. The
    // value's token takes over the target's columnIndex, which is how the insert step learns where
    // the value goes.
    auto assign = [&](ImdbToken* column, ImdbToken* value) -> int {
      const auto c = static_cast<uint32_t>(column->columnIndex);
      if (isCounter(c)) return Fail(kErrInsertCounter);
      if (IsColumn(value)) {
        if (!PrepareXmlColumn(value)) return Fail(kErrValuesColumn);
        // A node read as a number, or a LET aggregate, is no text.
        constexpr uint32_t kNumberFunctions = kFlagAggregates | kFlagNumber | kFlagReal | kFlagPosition | kFlagDate |
                                              kFlagTime | kFlagDateTime | kFlagBool | kFlagNode | kFlagLast;
        // True when the value is read as a number, a date or the like: either its LET table's
        // first column is not a node value, or a function flag is set. Such a value may not go
        // into a character or binary column.
        const bool number =
            (value->letTable && value->letTable->typeToken[0] != kNodeValue) || (value->flags & kNumberFunctions) != 0;
        const auto storageClass = static_cast<ImdbStorageClass>(table->storageClass[c]);
        if (number && (storageClass == ImdbStorageClass::kCharacter || storageClass == ImdbStorageClass::kBinary))
          return Fail(kErrXmlTypes);
      } else {
        assigning_ = true;
        const int ok = CheckOperands(column, value);
        assigning_ = false;
        if (!ok) return 0;
      }
      if (value->code == kNull) {
        // A null token whose integer is 1 is refused for every column, whether or not that column
        // accepts NULL.
        if (value->integer == 1) return Fail(kErrInsertNotNull);
        if (isNotNull(c)) return Fail(kErrMandatoryValue);
      }
      given[c] = true;
      if (!IsColumn(value)) {
        value->columnIndex = column->columnIndex;
        return EmitPush(reinterpret_cast<ImdbWord>(value)) ? 1 : 0;
      }
      // Loading a LET variable points the token at its LET table's column;
      // the value it pushes goes into the listed column.
      const int loaded = EmitColumnLoad(value);
      value->columnIndex = column->columnIndex;
      return loaded;
    };
    if (!columns.empty()) {
      if (values.size() < columns.size()) return Fail(kErrNotEnoughValues);
      if (values.size() > columns.size()) return Fail(kErrTooManyValues);
      // The counts are equal here, so the i-th value belongs to the i-th listed column.
      for (size_t i = 0; i < columns.size(); ++i) {
        if (!IsColumn(columns[i]) || columns[i]->columnIndex < 0 ||
            static_cast<uint32_t>(columns[i]->columnIndex) >= columnCount)
          return Fail(kErrUnknownInsertFunction);
        if (!assign(columns[i], values[i])) return 0;
      }
    } else {
      // Without a column list, values fill the columns in table order, passing over counters and
      // storage class 3. With columns counter, text, class 3, number, the values 'x', 5 go to
      // columns 1 and 3.
      uint32_t c = 0;
      for (ImdbToken* value : values) {
        while (c < columnCount && (isCounter(c) || table->storageClass[c] == 3)) ++c;
        if (c >= columnCount) return Fail(kErrTooManyValues);
        if (IsColumn(value) && !(value->table && (value->table->flags & kTableXml))) return Fail(kErrValuesColumn);
        if (!assign(ColumnToken(table, static_cast<int32_t>(c)), value)) return 0;
        ++c;
      }
    }
    // Columns left without a value must take NULL: a column list that
    // leaves one out misses a mandatory value, a short VALUES list values.
    for (uint32_t c = 0; c < columnCount; ++c)
      if (!given[c] && isNotNull(c) && !isCounter(c))
        return Fail(columns.empty() ? kErrNotEnoughValues : kErrMandatoryValue);
    // The table record is pushed after the values, so the insert step finds it on top of them.
    if (!EmitPush(reinterpret_cast<ImdbWord>(table)) || !EmitStep(kOpInsertRow)) return 0;
  } else if (*word == kBlockInsertSelect) {
    if (values.size() != 1 || !IsSubselect(values[0])) return Fail(kErrUnknownInsertFunction);
    ImdbToken* subselect = values[0];
    RegisterSubselect(subselect);
    if (columns.empty()) {
      // With no column list the table token itself is the target, and index -1 says that it names
      // no single column.
      tableToken->columnIndex = -1;
      if (!EmitPush(reinterpret_cast<ImdbWord>(tableToken))) return 0;
    } else {
      std::vector<bool> given(columnCount, false);
      for (ImdbToken* column : columns) {
        if (!IsColumn(column) || column->columnIndex < 0 || static_cast<uint32_t>(column->columnIndex) >= columnCount)
          return Fail(kErrUnknownInsertFunction);
        if (isCounter(static_cast<uint32_t>(column->columnIndex))) return Fail(kErrInsertCounter);
        given[static_cast<uint32_t>(column->columnIndex)] = true;
      }
      // The subselect cannot supply a column that is not listed, so a mandatory one left out fails
      // here, before any row is read. Counters are exempt because they may not be listed at all.
      for (uint32_t c = 0; c < columnCount; ++c)
        if (!given[c] && isNotNull(c) && !isCounter(c)) return Fail(kErrMandatoryValue);
      // The step pops the targets, so the first listed column is pushed last.
      for (auto column = columns.rbegin(); column != columns.rend(); ++column)
        if (!EmitPush(reinterpret_cast<ImdbWord>(*column))) return 0;
    }
    if (!EmitPush(reinterpret_cast<ImdbWord>(subselect)) || !EmitStep(kOpInsertSelect)) return 0;
  } else {
    return Fail(kErrUnknownInsertFunction);
  }
  while (*word != kBlockInsertEnd) {
    if (*word == 0) return Fail(kErrUnknownInsertFunction);
    word = Next(word);
  }
  codeIn_ = word;
  return 1;
}

// Copies a block's operands and its one step into the compiled code, entering each table operand
// in the lock list if there is one. Words that are neither a push nor stepCode are passed over,
// and codeIn_ ends on the closing code.
int CImdbQuery::BuildOperandList(ImdbWord closingCode, uint32_t stepCode, int mode) {
  // The modes of the XQuery blocks (operands pushed twice, table pairs) have
  // no SQL block; LOAD and SAVE push each operand once.
  if (mode != 0) return Fail(kErrUnknownFunctionInGenerator);
  ImdbWord* word = codeIn_ + 1;
  while (*word != closingCode) {
    if (*word == 0) return Fail(kErrUnknownKeyword);
    if (*word == kOpPush) {
      ImdbToken* token = TokenAt(word);
      if ((token->flags & kFlagTable) && token->table && lockList_) EnterTable(*lockList_, token->table);
      if ((token->flags & kFlagTable) && token->table && (stepCode == kOpLoad || stepCode == kOpSave)) {
        // The text file steps take the table by its name, as a text.
        ImdbToken& name = ownTokens_.emplace_back();
        // The address of this token goes into the emitted steps, so the element of ownTokens_ must
        // stay in place until they have run.
        name.code = kString;
        name.text = token->table->name;
        name.length = static_cast<int32_t>(std::strlen(token->table->name));
        if (!EmitPush(reinterpret_cast<ImdbWord>(&name))) return 0;
        // Moves on at once, so that the table token is not pushed as well as its name.
        word = Next(word);
        continue;
      }
      if (!EmitPush(word[1])) return 0;
    } else if (*word == stepCode) {
      if (!EmitStep(stepCode)) return 0;
    }
    word = Next(word);
  }
  codeIn_ = word;
  return 1;
}

}  // namespace vexo::imdb::compiled
