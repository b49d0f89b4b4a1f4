// The comparisons and predicates of SQL conditions. There is no third truth
// value: every NULL rule gives false.

#include <algorithm>
#include <cstring>
#include <vector>

#include "imdb/compiled/operand.h"
#include "imdb/storage/instance.h"
#include "imdb/storage/text_helpers.h"

namespace vexo::imdb::compiled {

// Evaluates conditions over operands popped from the engine's stack, the right or last one first,
// and normally pushes a boolean token as the answer. The evaluators' own return value tells only
// whether the step worked; a false condition still returns 1. Comparisons are first reduced to an
// order below, at or above zero, which this function checks against the operator: order -1 holds
// for less, less-or-equal and not-equal. An unknown operator gives false. The quantifier and probe
// mode are engine state that changes how a comparison runs, and the comparison resets them once
// used.
int ImdbHolds(int order, int32_t op) {
  switch (op) {
    case kLess:
      return order < 0;
    case kLessEqual:
      return order <= 0;
    case kEqual:
      return order == 0;
    case kNotEqual:
      return order != 0;
    case kGreaterEqual:
      return order >= 0;
    case kGreater:
      return order > 0;
    default:
      return 0;
  }
}

// Gives -1, 0 or 1 without subtracting the operands, since a difference of two 64-bit values can
// overflow and the result has to fit an int. For 3 and 7 it is 0 - 1 = -1.
int ImdbOrder(int64_t a, int64_t b) { return (a > b) - (a < b); }
int ImdbOrder(double a, double b) { return (a > b) - (a < b); }

// Reads both rows in the one class given, so the caller must settle differing classes beforehand.
// Booleans are found by column number, the other classes by their offset in the row.
int CImdbEngine::ColumnsEqual(const uint8_t* rowA, const uint8_t* rowB, uint32_t columnA, uint32_t columnB,
                              uint32_t offsetA, uint32_t offsetB, int32_t storageClass) {
  if (IsColumnNull(rowA, columnA) || IsColumnNull(rowB, columnB)) return 0;
  switch (storageClass) {
    case kClassInteger:
    case kClassCounter:
      return GetRowInt64(rowA, offsetA) == GetRowInt64(rowB, offsetB);
    case kClassDouble:
      return GetRowDouble(rowA, offsetA) == GetRowDouble(rowB, offsetB);
    case kClassBoolean:
      return GetRowBit(rowA, columnA) == GetRowBit(rowB, columnB);
    case kClassText:
    case kClassBinary: {
      uint32_t lengthA = 0, lengthB = 0;
      const char* a = GetRowString(rowA, offsetA, &lengthA);
      const char* b = GetRowString(rowB, offsetB, &lengthB);
      // Testing the lengths first keeps memcmp within both values, and bytes after an embedded NUL
      // still count.
      return lengthA == lengthB && std::memcmp(a, b, lengthA) == 0;
    }
    default:
      return 0;
  }
}

// Binary columns have no order here and fall to the default. Their equality is answered by
// ColumnsEqual, to which CompareSqlOperands sends the equal operator.
int CImdbEngine::CompareColumns(const uint8_t* rowA, const uint8_t* rowB, uint32_t columnA, uint32_t columnB,
                                uint32_t offsetA, uint32_t offsetB, int32_t storageClass, int32_t op) {
  if (IsColumnNull(rowA, columnA) || IsColumnNull(rowB, columnB)) return 0;
  switch (storageClass) {
    case kClassInteger:
    case kClassCounter:
      return ImdbHolds(ImdbOrder(GetRowInt64(rowA, offsetA), GetRowInt64(rowB, offsetB)), op);
    case kClassDouble:
      return ImdbHolds(ImdbOrder(GetRowDouble(rowA, offsetA), GetRowDouble(rowB, offsetB)), op);
    case kClassBoolean:
      // Booleans can be equal or different but have no order, so less or greater gives false
      // whatever the bits are.
      if (op != kEqual && op != kNotEqual) return 0;
      return ImdbHolds(GetRowBit(rowA, columnA) - GetRowBit(rowB, columnB), op);
    case kClassText: {
      uint32_t lengthA = 0, lengthB = 0;
      const char* a = GetRowString(rowA, offsetA, &lengthA);
      const char* b = GetRowString(rowB, offsetB, &lengthB);
      // Equality goes by length and bytes; the other operators go by the order of ImdbStrCmp,
      // which is given no lengths.
      if (op == kEqual) return lengthA == lengthB && std::memcmp(a, b, lengthA) == 0;
      return ImdbHolds(ImdbStrCmp(a, b), op);
    }
    default:
      return 0;
  }
}

namespace {

// The value of a numeric column as a double, for columns of two numeric
// classes, which compare as doubles.
double NumericAsReal(const ImdbColumnAt& at) {
  return at.IsIntegerClass() ? static_cast<double>(at.Integer()) : at.Real();
}

bool IsNumericClass(int32_t storageClass) {
  return storageClass == kClassInteger || storageClass == kClassCounter || storageClass == kClassDouble;
}

}  // namespace

// Chooses a comparison by which sides are columns and whether a quantifier is set. The order of
// the tests matters: NULL operands are dealt with first, then two columns, one column on either
// side, and last two plain values.
int CImdbEngine::CompareSqlOperands(int32_t op) {
  const ImdbToken* right = Pop();
  const ImdbToken* left = Pop();
  if (!left || !right) {
    if (!error) error = kErrorLimit;
    return 0;
  }
  const bool leftNull = left->kind == kValueNull, rightNull = right->kind == kValueNull;
  // The NULL of a path that found no node is a value, not an IS NULL test.
  const bool nullTest = rightNull && IsColumnRef(left) && !right->missingNode;
  // With the equal operator, a column beside a NULL on its right goes on as a null test. NULL on
  // the left, or beside any other operator, ends here as false.
  const bool early = op == kEqual ? (leftNull || (rightNull && !nullTest)) : (leftNull || rightNull);
  int result = 0;
  if (early) {
    // The quantifier holds for one comparison. If it stayed set, the next one would treat a plain
    // value as a subselect.
    quantifier = 0;
  } else if (IsColumnRef(left) && IsColumnRef(right)) {
    const ImdbColumnAt a = ColumnAt(*this, left);
    const ImdbColumnAt b = ColumnAt(*this, right);
    if (a.IsNull() || b.IsNull()) {
      // Integer 3 beside double 3.5 is compared as 3.0 and 3.5, order -1. Columns of the same
      // class skip this and are compared in their own type.
      result = 0;
    } else if (a.storageClass != b.storageClass && IsNumericClass(a.storageClass) && IsNumericClass(b.storageClass)) {
      result = ImdbHolds(ImdbOrder(NumericAsReal(a), NumericAsReal(b)), op);
    } else if (op == kEqual) {
      result = ColumnsEqual(a.row, b.row, a.column, b.column, a.offset, b.offset, a.storageClass);
    } else {
      result = CompareColumns(a.row, b.row, a.column, b.column, a.offset, b.offset, a.storageClass, op);
    }
  } else if (IsColumnRef(left)) {
    const ImdbColumnAt a = ColumnAt(*this, left);
    if (quantifier) {
      result = CompareColumnWithSubselect(a.row, right, a.column, a.offset, a.storageClass, op);
      quantifier = 0;
    } else {
      result = CompareColumnWithValue(a.row, right, a.column, a.offset, a.storageClass, op);
      // In probe mode an equality hands back its operands instead of a truth value: the column
      // goes on first and the value on top. Setting the mode to 1 signals that such a pair was
      // found, and the computed result is dropped.
      if ((probeMode == -1 || probeMode == -3) && op == kEqual) {
        probeMode = 1;
        Push(left);
        Push(right);
        return error == 0;
      }
    }
  } else if (IsColumnRef(right)) {
    const ImdbColumnAt b = ColumnAt(*this, right);
    if (quantifier) {
      result = CompareSubselectWithColumn(left, b.row, b.column, b.offset, b.storageClass, op);
      quantifier = 0;
    } else {
      result = CompareValueWithColumn(left, b.row, b.column, b.offset, b.storageClass, op);
      if ((probeMode == -1 || probeMode == -2) && op == kEqual) {
        probeMode = 1;
        // The operands are pushed in the opposite order to the branch above, so here too the
        // column lies below and the value on top.
        Push(right);
        Push(left);
        return error == 0;
      }
    }
  } else if (quantifier) {
    result =
        IsSubselect(left) ? CompareValueWithSubselect(right, left, op) : CompareValueWithSubselect(left, right, op);
    quantifier = 0;
  } else {
    result = CompareValues(left, right, op);
  }
  ImdbToken* slot = TakeSlot();
  if (!slot) return 0;
  SetBoolean(slot, result != 0);
  Push(slot);
  // The comparison helpers return only true or false, so a failure inside them can be seen only in
  // `error`.
  return error == 0;
}

int CImdbEngine::EvalExists(uint32_t form) {
  const ImdbToken* subselect = Pop();
  if (!IsSubselect(subselect)) {
    if (!error) error = kErrorLimit;
    return 0;
  }
  bool kept = false;
  // `kept` reports that the result stays with the engine for further use. Only a result that is
  // not kept may be freed here.
  CImdbCursor* result = SubselectRows(subselect, &kept);
  if (!result) return 0;
  const bool any = result->count > 0;
  if (!kept) FreeResult(result);
  ImdbToken* slot = TakeSlot();
  if (!slot) return 0;
  SetBoolean(slot, form == kOpExists ? any : !any);
  Push(slot);
  return 1;
}

// Accepts the bounds in either order: BETWEEN 10 AND 5 tests the range from 5 to 10. Both ends
// belong to the range.
int CImdbEngine::EvalBetween(uint32_t form) {
  ImdbToken* upper = Pop();
  ImdbToken* lower = Pop();
  const ImdbToken* column = Pop();
  if (!upper || !lower || !IsColumnRef(column)) {
    if (!error) error = kErrorLimit;
    return 0;
  }
  bool inside = false, valid = false;
  const ImdbColumnAt at = ColumnAt(*this, column);
  if (!at.IsNull() && !IsNullValue(upper) && !IsNullValue(lower)) {
    switch (at.storageClass) {
      case kClassInteger:
      case kClassCounter: {
        // A double bound beside an integer column compares as a double.
        if (lower->kind == kValueDouble || upper->kind == kValueDouble) {
          // Column value 5 between 4.5 and 6 is tested as 4.5 <= 5.0 <= 6.0. One double bound is
          // enough to turn all three numbers into doubles.
          double w = lower->kind == kValueDouble ? lower->real : static_cast<double>(lower->integer);
          double u = upper->kind == kValueDouble ? upper->real : static_cast<double>(upper->integer);
          if (w > u) std::swap(w, u);
          const auto v = static_cast<double>(at.Integer());
          inside = w <= v && v <= u;
        } else {
          // The swap is written into the popped tokens themselves, which is why they are not
          // const.
          if (lower->integer > upper->integer) std::swap(lower->integer, upper->integer);
          const int64_t v = at.Integer();
          inside = lower->integer <= v && v <= upper->integer;
        }
        valid = true;
        break;
      }
      case kClassText: {
        if (!lower->text || !upper->text) break;
        // Text and length are swapped together so that each token still describes one string.
        if (ImdbStrCmp(lower->text, upper->text) > 0) {
          std::swap(lower->text, upper->text);
          std::swap(lower->length, upper->length);
        }
        uint32_t length = 0;
        const char* v = at.Text(&length);
        inside = ImdbStrCmp(lower->text, v) <= 0 && ImdbStrCmp(v, upper->text) <= 0;
        valid = true;
        break;
      }
      case kClassDouble: {
        if (lower->real > upper->real) std::swap(lower->real, upper->real);
        const double v = at.Real();
        inside = lower->real <= v && v <= upper->real;
        valid = true;
        break;
      }
      default:
        break;
    }
  }
  ImdbToken* slot = TakeSlot();
  if (!slot) return 0;
  // `valid` stays false for a NULL operand or a class without a range test. Both forms then give
  // false, where negating `inside` alone would make NOT BETWEEN true.
  SetBoolean(slot, valid && (form == kOpBetween ? inside : !inside));
  Push(slot);
  return 1;
}

namespace {

// Compares in the column's class; an integer beside a double is widened. NULL matches nothing, and
// neither does any value beside a boolean or binary column.
bool ListValueEquals(const ImdbColumnAt& at, const ImdbToken* value) {
  if (IsNullValue(value)) return false;
  switch (at.storageClass) {
    case kClassInteger:
    case kClassCounter:
      if (value->kind == kValueDouble) return static_cast<double>(at.Integer()) == value->real;
      return at.Integer() == value->integer;
    case kClassText: {
      if (!IsTextValue(value) || !value->text) return false;
      uint32_t length = 0;
      const char* text = at.Text(&length);
      return length == static_cast<uint32_t>(value->length) && std::memcmp(text, value->text, length) == 0;
    }
    case kClassDouble:
      if (value->kind == kValueInteger) return at.Real() == static_cast<double>(value->integer);
      return at.Real() == value->real;
    default:
      return false;
  }
}

}  // namespace

int CImdbEngine::EvalIn(uint32_t form) {
  std::vector<const ImdbToken*> list;
  const ImdbToken* column = nullptr;
  // The entries lie above the column they are tested against, so popping runs until the column
  // turns up.
  while (ImdbToken* entry = Pop()) {
    if (IsColumnRef(entry)) {
      column = entry;
      break;
    }
    list.push_back(entry);
    // A value below a subselect (an XQuery value) is tested against its rows.
    if (list.size() == 1 && IsSubselect(entry) && operandTop > operands.data() &&
        !IsColumnRef(reinterpret_cast<const ImdbToken*>(operandTop[-1])))
      return ValueInSubselect(Pop(), entry, form);
  }
  if (!column) {
    if (!error) error = kErrorLimit;
    return 0;
  }
  // The first entry popped was pushed last; the list keeps written order.
  std::reverse(list.begin(), list.end());
  const ImdbColumnAt at = ColumnAt(*this, column);
  bool found = false, decided = false;
  // A NULL column settles the answer without running the subselect.
  if (at.IsNull()) {
    decided = true;
  } else if (!list.empty() && IsSubselect(list.front())) {
    bool kept = false;
    CImdbCursor* result = SubselectRows(list.front(), &kept);
    if (!result) return 0;
    // 255 rows are accepted and 256 are an error. The count is taken before any value is read, so
    // NULL rows count as well.
    if (result->count > 255) {
      error = kErrorInRows;
      if (!kept) FreeResult(result);
      return 0;
    }
    // NULL values are left out of the list; an empty list makes IN false
    // and NOT IN true.
    const int32_t wanted = SubselectClassBeside(at.storageClass);
    // Stops at the first match. Every exit from this branch frees the result unless it is kept.
    for (void* member = result->first; member && !found; member = CImdbCursor::Next(member)) {
      ImdbToken value{};
      if (!LoadSubselectValue(&value, wanted, result, member)) {
        if (!kept) FreeResult(result);
        return 0;
      }
      found = value.kind != kValueNull && ListValueEquals(at, &value);
    }
    if (!kept) FreeResult(result);
    decided = true;
  }
  // A written list is searched only if neither a NULL column nor a subselect has settled the
  // answer.
  if (!decided) {
    for (const ImdbToken* value : list) {
      if (ListValueEquals(at, value)) {
        found = true;
        break;
      }
    }
  }
  ImdbToken* slot = TakeSlot();
  if (!slot) return 0;
  // A NULL column is neither in a list nor outside it.
  SetBoolean(slot, !at.IsNull() && (form == kOpIn ? found : !found));
  Push(slot);
  return 1;
}

int CImdbEngine::ValueInSubselect(const ImdbToken* value, const ImdbToken* subselect, uint32_t form) {
  ImdbToken* slot = TakeSlot();
  if (!slot) return 0;
  // A NULL value gives false for NOT IN as well as IN, and the subselect is not run.
  if (IsNullValue(value)) {
    SetBoolean(slot, false);
    Push(slot);
    return 1;
  }
  // This result is not shared or kept, so each return below has to free it.
  CImdbCursor* result = RunSubselect(subselect);
  if (!result) return 0;
  if (result->count > 255) {
    error = kErrorInRows;
    FreeResult(result);
    return 0;
  }
  const bool text = IsTextValue(value);
  bool found = false;
  for (void* member = result->first; member && !found; member = CImdbCursor::Next(member)) {
    ImdbToken row{};
    if (!LoadSubselectValue(&row, 0, result, member)) {
      FreeResult(result);
      return 0;
    }
    // NULL rows are passed over and do not affect NOT IN: for value 3 and rows 1 and NULL, NOT IN
    // is true.
    if (row.kind == kValueNull) {
      continue;
    }
    // Text matches only text, so '5' is not found among numbers. For two empty texts memcmp is
    // skipped, as their pointers need not be valid.
    if (text || IsTextValue(&row)) {
      found = text && IsTextValue(&row) && row.length == value->length &&
              (row.length == 0 || std::memcmp(row.text, value->text, static_cast<size_t>(row.length)) == 0);
    } else if (row.kind == kValueDouble || value->kind == kValueDouble) {
      found = row.real == value->real;
    } else {
      found = row.integer == value->integer;
    }
  }
  FreeResult(result);
  SetBoolean(slot, form == kOpIn ? found : !found);
  Push(slot);
  return 1;
}

int CImdbEngine::EvalLike(uint32_t form) {
  const ImdbToken* pattern = Pop();
  const ImdbToken* column = Pop();
  if (!pattern || !IsColumnRef(column)) {
    if (!error) error = kErrorLimit;
    return 0;
  }
  // The bound is checked before the slot is noted and taken, since the index is used directly on
  // the slot array.
  if (slotNext >= kOrdinarySlots) {
    error = kErrorLimit;
    return 0;
  }
  // The pattern's NUL-terminated copy lives in its own slot for the run. The
  // slot's place is shared with the LIKE of another step list, so a copy of
  // another pattern is made again.
  NoteSlot(slotNext);
  ImdbToken* copy = &slots[slotNext++];
  const uint32_t length = IsTextValue(pattern) && pattern->text ? static_cast<uint32_t>(pattern->length) : 0;
  // The copy is reused while length and bytes are the same, which saves a new copy for each row
  // tested against a constant pattern.
  if (copy->kind != kValueText || !copy->text || static_cast<uint32_t>(copy->length) != length ||
      (length && std::memcmp(copy->text, pattern->text, length) != 0)) {
    if (!SetSlotText(copy, length ? pattern->text : "", length)) return 0;
  }
  const ImdbColumnAt at = ColumnAt(*this, column);
  bool result = false;
  // A NULL or a column that is not text gives false for both LIKE and NOT LIKE, because `result`
  // is set only inside this branch.
  if (!at.IsNull() && at.storageClass == kClassText) {
    uint32_t length = 0;
    const char* text = at.Text(&length);
    // ImdbLike is given no lengths, so the pattern has to be the terminated copy and not the
    // operand's own bytes.
    const bool match = ImdbLike(text, copy->text, static_cast<int>(instance->GetLikeIgnoreCase())) != 0;
    result = form == kOpLike ? match : !match;
  }
  ImdbToken* slot = TakeSlot();
  if (!slot) return 0;
  SetBoolean(slot, result);
  Push(slot);
  return 1;
}

}  // namespace vexo::imdb::compiled
