// Aggregate steps: each folds over the tuples of `current`, the whole set
// or one group, and leaves one value.

#include <array>
#include <cstring>
#include <limits>
#include <string>
#include <unordered_set>
#include <vector>

#include "imdb/compiled/handlers.h"
#include "imdb/compiled/operand.h"

namespace vexo::imdb::compiled {

namespace {

// The numbers an aggregate folds: the column's non-NULL values, or the
// non-NULL values of its argument expression, one per tuple.
// Whether a column operand stands under DISTINCT: then each value counts
// once, for this aggregate alone.
bool IsDistinctOperand(const ImdbToken* operand) { return (operand->flags & kFlagDistinct) != 0; }

// Remembers the values met so far; false for a value seen before.
class SeenValues {
 public:
  bool First(const uint8_t* row, uint32_t column, uint32_t offset, int32_t storageClass) {
    if (storageClass == kClassText) {
      uint32_t length = 0;
      const char* text = CImdbEngine::GetRowString(row, offset, &length);
      return texts_.emplace(text, length).second;
    }
    if (storageClass == kClassBoolean) return numbers_.insert(CImdbEngine::GetRowBit(row, column)).second;
    // Doubles by value: 0.0 and -0.0 are one value.
    if (storageClass == kClassDouble) return reals_.insert(CImdbEngine::GetRowDouble(row, offset) + 0.0).second;
    return numbers_.insert(CImdbEngine::GetRowInt64(row, offset)).second;
  }

 private:
  std::unordered_set<std::string> texts_;
  std::unordered_set<int64_t> numbers_;
  std::unordered_set<double> reals_;
};

template <class Fold>
bool ForEachValue(CImdbEngine& e, const ImdbToken* operand, Fold fold) {
  CImdbCursor* set = e.current;
  if (!set) return true;
  if (IsColumnRef(operand)) {
    const auto* table = static_cast<const CImdbTable*>(operand->object);
    const auto column = static_cast<uint32_t>(operand->column);
    const auto storageClass = static_cast<int32_t>(table->storageClass[column]);
    const uint32_t offset = table->slotOffset[column];
    const bool distinct = IsDistinctOperand(operand);
    SeenValues seen;
    for (void* m = set->first; m; m = CImdbCursor::Next(m)) {
      const uint8_t* row = static_cast<ImdbTuple*>(m)->Rows()[operand->tablePos];
      if (!row || CImdbEngine::IsColumnNull(row, column)) continue;
      if (distinct && !seen.First(row, column, offset, storageClass)) continue;
      if (storageClass == kClassInteger || storageClass == kClassCounter) {
        fold(true, CImdbEngine::GetRowInt64(row, offset), 0.0);
      } else if (storageClass == kClassDouble) {
        fold(false, 0, CImdbEngine::GetRowDouble(row, offset));
      }
    }
    return true;
  }
  // The argument's steps lie between `resumeIp` and this step's word. The
  // word becomes a stop step while they run, once per tuple; the operand
  // stack, the slots and the current rows are put back after each run, so
  // that neither the items before the aggregate nor earlier tuples add up.
  // The steps before the argument may pop operands that lie below it (a
  // comparison of HAVING before a second aggregate), so the stack's words
  // are put back too, not only its top.
  ImdbWord* own = e.ip - 1;
  const ImdbWord handler = *own;
  ImdbWord* from = e.resumeIp;
  ImdbWord* savedIp = e.ip;
  ImdbWord* savedTop = e.operandTop;
  const std::vector<ImdbWord> savedOperands(e.operands.data(), savedTop);
  const uint32_t savedSlot = e.slotNext;
  std::array<uint8_t*, kMaxFromTables> savedRows{};
  std::copy(e.CurrentRows(), e.CurrentRows() + kMaxFromTables, savedRows.begin());
  *own = ImdbHandlerWord(kOpStop);
  bool ok = true;
  for (void* m = set->first; m && ok; m = CImdbCursor::Next(m)) {
    e.InstallTuple(static_cast<ImdbTuple*>(m), e.tableCount);
    e.slotNext = savedSlot;
    e.RunStepsFrom(from);
    if (e.error) {
      ok = false;
      break;
    }
    const ImdbToken* value = e.Pop();
    std::copy(savedOperands.begin(), savedOperands.end(), e.operands.data());
    e.operandTop = savedTop;
    if (!value || value->kind == kValueNull) continue;
    if (IsColumnRef(value)) {
      const ImdbColumnAt at = ColumnAt(e, value);
      if (at.IsNull()) continue;
      if (at.IsIntegerClass()) {
        fold(true, at.Integer(), 0.0);
      } else if (at.storageClass == kClassDouble) {
        fold(false, 0, at.Real());
      }
    } else if (value->kind == kValueInteger || value->kind == kValueBoolean) {
      fold(true, value->integer, 0.0);
    } else {
      fold(false, 0, value->real);
    }
  }
  *own = handler;
  e.ip = savedIp;
  std::copy(savedOperands.begin(), savedOperands.end(), e.operands.data());
  e.operandTop = savedTop;
  e.slotNext = savedSlot;
  std::copy(savedRows.begin(), savedRows.end(), e.CurrentRows());
  return ok;
}

ImdbToken* AggregateSlot(CImdbEngine& e) {
  if (e.aggregateNext >= kAggregateSlots) {
    e.error = kErrorLimit;
    return nullptr;
  }
  e.NoteSlot(kOrdinarySlots + e.aggregateNext);
  ImdbToken* slot = &e.slots[kOrdinarySlots + e.aggregateNext++];
  e.ReleaseSlotText(slot);
  return slot;
}

int Finish(CImdbEngine& e, ImdbToken* slot) {
  e.Push(slot);
  e.aggregateFlag = 1;
  e.resumeIp = e.ip;
  return 1;
}

int SumOrAverage(bool average) {
  CImdbEngine& e = *ImdbCurrentEngine();
  const ImdbToken* operand = e.Pop();
  double sum = 0;
  uint64_t count = 0;
  if (!ForEachValue(e, operand, [&](bool isInteger, int64_t integer, double real) {
        sum += isInteger ? static_cast<double>(integer) : real;
        ++count;
      }))
    return 0;
  ImdbToken* slot = AggregateSlot(e);
  if (!slot) return 0;
  if (!average || count == 0) {
    SetReal(slot, sum);
  } else {
    SetReal(slot, sum / static_cast<double>(count));
    slot->integer = TruncateToInteger(sum) / static_cast<int64_t>(count);
  }
  return Finish(e, slot);
}

int Extreme(bool minimum) {
  CImdbEngine& e = *ImdbCurrentEngine();
  const ImdbToken* operand = e.Pop();
  bool any = false, lastInteger = true;
  int64_t integer = minimum ? std::numeric_limits<int64_t>::max() : std::numeric_limits<int64_t>::min();
  double real = minimum ? 1e257 : -1e257;
  bool anyInteger = false, anyReal = false;
  if (!ForEachValue(e, operand, [&](bool isInteger, int64_t i, double d) {
        any = true;
        lastInteger = isInteger;
        if (isInteger) {
          anyInteger = true;
          integer = minimum ? std::min(integer, i) : std::max(integer, i);
        } else {
          anyReal = true;
          real = minimum ? std::min(real, d) : std::max(real, d);
        }
      }))
    return 0;
  ImdbToken* slot = AggregateSlot(e);
  if (!slot) return 0;
  if (!any) {
    // Only NULLs, or no row: NULL, not the starting value.
    int32_t type = kValueInteger;
    if (IsColumnRef(operand)) {
      const auto* table = static_cast<const CImdbTable*>(operand->object);
      type = table->typeToken[operand->column];
    }
    e.SetSlotNull(slot, type);
    return Finish(e, slot);
  }
  if (anyInteger && anyReal) {
    // Both tracks: the extreme of the two, as a double.
    const auto asReal = static_cast<double>(integer);
    SetReal(slot, minimum ? std::min(asReal, real) : std::max(asReal, real));
  } else if (lastInteger) {
    SetInteger(slot, integer);
  } else {
    SetReal(slot, real);
  }
  return Finish(e, slot);
}

}  // namespace

int ImdbOpCount() {
  CImdbEngine& e = *ImdbCurrentEngine();
  const ImdbToken* operand = e.Pop();
  ImdbToken* slot = e.TakeSlot();
  if (!slot) return 0;
  uint64_t count = 0;
  if (CImdbCursor* set = e.current) {
    if (IsColumnRef(operand)) {
      const auto* table = static_cast<const CImdbTable*>(operand->object);
      const auto column = static_cast<uint32_t>(operand->column);
      const bool distinct = IsDistinctOperand(operand);
      SeenValues seen;
      for (void* m = set->first; m; m = CImdbCursor::Next(m)) {
        const uint8_t* row = static_cast<ImdbTuple*>(m)->Rows()[operand->tablePos];
        if (!row || CImdbEngine::IsColumnNull(row, column)) continue;
        if (distinct &&
            !seen.First(row, column, table->slotOffset[column], static_cast<int32_t>(table->storageClass[column])))
          continue;
        ++count;
      }
    } else {
      count = set->count;
    }
  }
  SetInteger(slot, static_cast<int64_t>(count));
  e.Push(slot);
  e.aggregateFlag = 1;
  return 1;
}

int ImdbOpSum() { return SumOrAverage(false); }
int ImdbOpAvg() { return SumOrAverage(true); }
int ImdbOpMin() { return Extreme(true); }
int ImdbOpMax() { return Extreme(false); }

}  // namespace vexo::imdb::compiled
