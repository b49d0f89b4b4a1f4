// Expression steps: arithmetic, the connectives, the comparisons and
// predicates (forwarders to the engine), the quantifiers, push and stop.

#include <cstring>
#include <limits>
#include <string>

#include "imdb/compiled/handlers.h"
#include "imdb/compiled/operand.h"

namespace vexo::imdb::compiled {

namespace {

// A number operand of an arithmetic step, or NULL.
struct Number {
  // The defaults describe a double 0.0. ReadNumber leaves them in place for a column whose class
  // is not numeric or boolean, and ImdbOpAdd uses them for a missing operand.
  bool isNull = false;
  bool isInteger = false;
  int64_t integer = 0;
  // Not filled while isInteger is set, so mixed arithmetic has to go through AsReal.
  double real = 0;
};

// Reads a column in its current row or takes a value as it stands. Booleans count as integers 0
// and 1. Any other value kind that is not NULL is read from its real field.
Number ReadNumber(const CImdbEngine& engine, const ImdbToken* value) {
  Number n;
  if (IsNullValue(value)) {
    n.isNull = true;
    return n;
  }
  if (IsColumnRef(value)) {
    const ImdbColumnAt at = ColumnAt(engine, value);
    // Tested before the storage class because the position may have no row at all, and the readers
    // below need one.
    if (at.IsNull()) {
      n.isNull = true;
    } else if (at.IsIntegerClass()) {
      n.isInteger = true;
      n.integer = at.Integer();
    } else if (at.storageClass == kClassDouble) {
      n.real = at.Real();
    } else if (at.storageClass == kClassBoolean) {
      n.isInteger = true;
      n.integer = at.Bit();
    }
    return n;
  }
  if (value->kind == kValueInteger || value->kind == kValueBoolean) {
    n.isInteger = true;
    n.integer = value->integer;
  } else {
    n.real = value->real;
  }
  return n;
}

double AsReal(const Number& n) { return n.isInteger ? static_cast<double>(n.integer) : n.real; }

// Addition is absent: ImdbOpAdd has its own rules for NULL and for text.
enum class Arithmetic { kSub, kMul, kDiv, kMod };

// Signed overflow is undefined in C++, so callers compute on unsigned values and convert back. The
// largest 64-bit integer plus 1 becomes the smallest one.
int64_t Wrap(uint64_t value) { return static_cast<int64_t>(value); }

// Pops the two operands of an arithmetic step; a subselect stands for its
// single value, the right one resolved first. False when a subselect failed.
bool PopOperands(CImdbEngine& e, const ImdbToken** left, const ImdbToken** right) {
  *right = e.Pop();
  *left = e.Pop();
  // When the right subselect fails, the left one is not run at all.
  return ResolveSingle(e, right, kClassNone) && ResolveSingle(e, left, kClassNone);
}

// Shared body of -, *, / and %. Any NULL operand makes the result NULL. A return of 0 means that a
// subselect failed or no slot was to be had, and then nothing has been pushed.
int ArithmeticStep(Arithmetic op) {
  CImdbEngine& e = *ImdbCurrentEngine();
  const ImdbToken* right = nullptr;
  const ImdbToken* left = nullptr;
  if (!PopOperands(e, &left, &right)) return 0;
  ImdbToken* slot = e.TakeSlot();
  if (!slot) return 0;
  const Number a = ReadNumber(e, left);
  const Number b = ReadNumber(e, right);
  if (a.isNull || b.isNull) {
    // The NULL is typed as an integer even when the operands were doubles.
    e.SetSlotNull(slot, kValueInteger);
    e.Push(slot);
    return 1;
  }
  constexpr int64_t kMin = std::numeric_limits<int64_t>::min();
  // Handled ahead of the integer and double branches because it truncates doubles and needs its
  // own zero test.
  if (op == Arithmetic::kMod) {
    // The remainder works on integers; a double operand is truncated first.
    const int64_t x = a.isInteger ? a.integer : TruncateToInteger(a.real);
    const int64_t y = b.isInteger ? b.integer : TruncateToInteger(b.real);
    // The test comes after truncation, so 5 % 0.5 has y = 0 and gives NULL. The smallest integer
    // with -1 is excluded because its quotient overflows, which makes % undefined too.
    if (y == 0 || (x == kMin && y == -1)) {
      e.SetSlotNull(slot, kValueInteger);
    } else if (a.isInteger && b.isInteger) {
      SetInteger(slot, x % y);
    } else {
      // One double operand makes the result a double: 7.9 % 3 computes 7 % 3 and stores 1.0.
      SetReal(slot, static_cast<double>(x % y));
    }
    e.Push(slot);
    return 1;
  }
  if (a.isInteger && b.isInteger) {
    const auto x = static_cast<uint64_t>(a.integer), y = static_cast<uint64_t>(b.integer);
    switch (op) {
      case Arithmetic::kSub:
        SetInteger(slot, Wrap(x - y));
        break;
      case Arithmetic::kMul:
        SetInteger(slot, Wrap(x * y));
        break;
      // Only division gets here, since kMod has returned above. It truncates toward zero, so 7 / 2
      // gives 3 and -7 / 2 gives -3.
      default:
        if (b.integer == 0 || (a.integer == kMin && b.integer == -1)) {
          e.SetSlotNull(slot, kValueInteger);
        } else {
          SetInteger(slot, a.integer / b.integer);
        }
        break;
    }
  } else {
    // One double operand is enough to land here: 7 / 2.0 gives 3.5. A quotient may be infinite or
    // NaN, and SetReal then clamps the integer copy.
    const double x = AsReal(a), y = AsReal(b);
    SetReal(slot, op == Arithmetic::kSub ? x - y : op == Arithmetic::kMul ? x * y : x / y);
  }
  e.Push(slot);
  return 1;
}

// The text an operand adds to a concatenation; numbers give their decimal
// text.
std::string TextOf(const CImdbEngine& e, const ImdbToken* value) {
  // The pointer must not be null at this point; ImdbOpAdd returns before calling when an operand
  // is.
  if (IsColumnRef(value)) {
    const ImdbColumnAt at = ColumnAt(e, value);
    if (at.IsNull()) return {};
    if (at.storageClass == kClassText) {
      uint32_t length = 0;
      const char* text = at.Text(&length);
      // Built from pointer and length, so the text needs no terminator and may contain zero bytes.
      return {text, length};
    }
    if (at.IsIntegerClass()) return std::to_string(at.Integer());
    if (at.storageClass == kClassDouble) {
      char buffer[32];
      // Fifteen significant digits hide binary rounding, so 0.1 + 0.2 prints as 0.3. The longest
      // such text fits easily in 32 bytes.
      std::snprintf(buffer, sizeof buffer, "%.15g", at.Real());
      return buffer;
    }
    return {};
  }
  if (IsTextValue(value)) return {value->text ? value->text : "", static_cast<size_t>(value->length)};
  if (value->kind == kValueInteger) return std::to_string(value->integer);
  if (value->kind == kValueDouble) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.15g", value->real);
    return buffer;
  }
  return {};
}

// A text column counts as text even when it is NULL in the current row, and so does a NULL value
// whose nullType is text.
bool IsTextOperand(const CImdbEngine& e, const ImdbToken* value) {
  if (IsColumnRef(value)) return ColumnAt(e, value).storageClass == kClassText;
  return IsTextValue(value) || (IsNullValue(value) && value && value->nullType == kValueText);
}

// The value kind of an operand: a column's by its class.
int32_t KindOf(const CImdbEngine& e, const ImdbToken* value) {
  if (!IsColumnRef(value)) return value->kind;
  switch (ColumnAt(e, value).storageClass) {
    case kClassText:
      return kValueText;
    case kClassDouble:
      return kValueDouble;
    case kClassBoolean:
      return kValueBoolean;
    default:
      return kValueInteger;
  }
}

// Whether an operand is missing from a sum: a column NULL in its row, or a
// NULL value beside a column or a string.
bool Missing(const CImdbEngine& e, const ImdbToken* value, const ImdbToken* other) {
  // A NULL value beside a plain number is deliberately not missing: it makes the whole sum NULL
  // instead of dropping out.
  if (IsColumnRef(value)) return ColumnAt(e, value).IsNull();
  if (IsNullValue(value)) return IsColumnRef(other) || IsTextValue(other);
  return false;
}

}  // namespace

// Adds numbers or joins texts. A missing operand drops out, so a NULL column + 5 gives 5, but NULL
// + 5 with two plain values gives NULL.
int ImdbOpAdd() {
  CImdbEngine& e = *ImdbCurrentEngine();
  const ImdbToken* right = nullptr;
  const ImdbToken* left = nullptr;
  if (!PopOperands(e, &left, &right)) return 0;
  ImdbToken* slot = e.TakeSlot();
  if (!slot || !left || !right) return slot ? 1 : 0;
  // The decider settles whether this is a join or a sum. It is the left operand unless the right
  // one alone is a column: 5 + a text column holding abc decides on the column and gives 5abc.
  const ImdbToken* decider = !IsColumnRef(left) && IsColumnRef(right) ? right : left;
  const bool leftMissing = Missing(e, left, right);
  const bool rightMissing = Missing(e, right, left);
  const bool leftNullValue = IsNullValue(left), rightNullValue = IsNullValue(right);
  // A NULL value beside a value that is neither a column nor a string.
  const bool bareNull = (leftNullValue && !leftMissing) || (rightNullValue && !rightMissing);
  if ((leftMissing && rightMissing) || bareNull) {
    // The NULL result takes its type from the operand that is not a NULL value, else from the left
    // one. NULL + 5 is thus an integer NULL.
    const ImdbToken* typed = leftNullValue && !rightNullValue ? right : left;
    e.SetSlotNull(slot, IsNullValue(typed) ? typed->nullType : KindOf(e, typed));
    e.Push(slot);
    return 1;
  }
  // A missing deciding operand leaves the choice to the other one: a text
  // joined to a computed NULL stays a text.
  const bool deciderMissing = decider == left ? leftMissing : rightMissing;
  const ImdbToken* other = decider == left ? right : left;
  if (IsTextOperand(e, decider) || (deciderMissing && IsTextOperand(e, other))) {
    std::string text;
    if (!leftMissing) text += TextOf(e, left);
    if (!rightMissing) text += TextOf(e, right);
    if (!e.SetSlotText(slot, text.data(), static_cast<uint32_t>(text.size()))) return 0;
    e.Push(slot);
    return 1;
  }
  Number a = leftMissing ? Number{} : ReadNumber(e, left);
  Number b = rightMissing ? Number{} : ReadNumber(e, right);
  // A NULL value paired with an integer column counts as a double.
  const bool nullBesideInteger = (leftNullValue && !rightMissing && b.isInteger && IsColumnRef(right)) ||
                                 (rightNullValue && !leftMissing && a.isInteger && IsColumnRef(left));
  // A missing side does not prevent an integer result: a NULL integer column + 5 stays integer 5.
  // A NULL value + an integer column holding 5 gives 5.0.
  const bool integer = !nullBesideInteger && (leftMissing || a.isInteger) && (rightMissing || b.isInteger);
  if (integer) {
    SetInteger(slot, Wrap(static_cast<uint64_t>(a.integer) + static_cast<uint64_t>(b.integer)));
  } else {
    SetReal(slot, (leftMissing ? 0.0 : AsReal(a)) + (rightMissing ? 0.0 : AsReal(b)));
  }
  e.Push(slot);
  return 1;
}

int ImdbOpSub() { return ArithmeticStep(Arithmetic::kSub); }
int ImdbOpMul() { return ArithmeticStep(Arithmetic::kMul); }
int ImdbOpDiv() { return ArithmeticStep(Arithmetic::kDiv); }
int ImdbOpMod() { return ArithmeticStep(Arithmetic::kMod); }

namespace {

// Only an `integer` field of exactly 1 is true; there is no third truth
// value.
bool IsTrue(const ImdbToken* value) { return value && value->integer == 1; }

int PushBoolean(CImdbEngine& e, bool value) {
  ImdbToken* slot = e.TakeSlot();
  if (!slot) return 0;
  SetBoolean(slot, value);
  e.Push(slot);
  return 1;
}

}  // namespace

// Both operands are popped before either is judged. Skipping the second one would leave it on the
// stack for the next step.
int ImdbOpAnd() {
  CImdbEngine& e = *ImdbCurrentEngine();
  const bool right = IsTrue(e.Pop());
  const bool left = IsTrue(e.Pop());
  return PushBoolean(e, left && right);
}

int ImdbOpOr() {
  CImdbEngine& e = *ImdbCurrentEngine();
  const bool right = IsTrue(e.Pop());
  const bool left = IsTrue(e.Pop());
  return PushBoolean(e, left || right);
}

// Not the exact opposite of IsTrue: integer 2 is not true for AND, yet NOT 2 is false as well. NOT
// of a NULL value is false, and a column is asked only whether it is NULL in its current row.
int ImdbOpNot() {
  CImdbEngine& e = *ImdbCurrentEngine();
  const ImdbToken* value = e.Pop();
  bool result = false;
  if (value) {
    switch (value->kind) {
      case kValueBoolean:
      case kValueInteger:
        result = value->integer == 0;
        break;
      case kValueDouble:
        result = value->real == 0.0;
        break;
      case kValueText:
      case kValueXmlText:
        result = value->text == nullptr || value->length == 0;
        break;
      case kValueColumn:
        result = ColumnAt(e, value).IsNull();
        break;
      default:
        break;
    }
  }
  return PushBoolean(e, result);
}

// A step takes no arguments, so each operator needs a handler of its own to pass the engine its
// constant.
int ImdbOpLess() { return ImdbCurrentEngine()->CompareSqlOperands(kLess); }
int ImdbOpLessEqual() { return ImdbCurrentEngine()->CompareSqlOperands(kLessEqual); }
int ImdbOpEqual() { return ImdbCurrentEngine()->CompareSqlOperands(kEqual); }
int ImdbOpGreaterEqual() { return ImdbCurrentEngine()->CompareSqlOperands(kGreaterEqual); }
int ImdbOpGreater() { return ImdbCurrentEngine()->CompareSqlOperands(kGreater); }
int ImdbOpNotEqual() { return ImdbCurrentEngine()->CompareSqlOperands(kNotEqual); }

// The quantifiers leave the operand stack alone and only record their code in the engine. SOME
// arrives through ImdbOpAny and is recorded as kOpAny.
int ImdbOpAll() {
  ImdbCurrentEngine()->SetQuantifier(kOpAll);
  return 1;
}

int ImdbOpAny() {
  ImdbCurrentEngine()->SetQuantifier(kOpAny);
  return 1;
}

int ImdbOpIn() { return ImdbCurrentEngine()->EvalIn(kOpIn); }
int ImdbOpNotIn() { return ImdbCurrentEngine()->EvalIn(kOpNotIn); }
int ImdbOpLike() { return ImdbCurrentEngine()->EvalLike(kOpLike); }
int ImdbOpNotLike() { return ImdbCurrentEngine()->EvalLike(kOpNotLike); }
int ImdbOpExists() { return ImdbCurrentEngine()->EvalExists(kOpExists); }
int ImdbOpNotExists() { return ImdbCurrentEngine()->EvalExists(kOpNotExists); }
int ImdbOpBetween() { return ImdbCurrentEngine()->EvalBetween(kOpBetween); }
int ImdbOpNotBetween() { return ImdbCurrentEngine()->EvalBetween(kOpNotBetween); }

int ImdbOpPushOperand() {
  CImdbEngine& e = *ImdbCurrentEngine();
  // ip already points past the handler word here. It must be moved over the operand word too, or
  // the operand would be taken for the next handler.
  const ImdbWord word = *e.ip++;
  return e.Push(word) ? 1 : 0;
}

// Failing steps return 0 as well, so the return value alone does not tell a finished list from a
// failed one.
int ImdbOpStop() { return 0; }

}  // namespace vexo::imdb::compiled
