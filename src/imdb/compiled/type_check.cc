// The type check simulates a term on the builder stack: it checks operand
// types, coerces literals to the class of the column they meet, parses date
// and time literals once, and registers `?` placeholders.

#include <cmath>
#include <cstring>
#include <utility>

#include "imdb/compiled/query.h"
#include "imdb/compiled/query_errors.h"
#include "imdb/compiled/value_classes.h"
#include "imdb/storage/date_time.h"
#include "imdb/storage/instance.h"

namespace vexo::imdb::compiled {

namespace {

// Placeholders point here, so their text is a valid empty string until a value is bound.
char emptyText[1] = {0};

// Bounds the items of one term and the entries of one IN list, the column included.
constexpr uint32_t kMaxItems = 256;

// The Make functions rewrite a literal in place and keep code, integer and real in step, so later
// steps may read either number. The text is left as it was.
void MakeBoolean(ImdbToken* token, bool value) {
  token->code = kBoolean;
  token->integer = value ? 1 : 0;
  token->real = value ? 1 : 0;
}

void MakeInteger(ImdbToken* token, int64_t value) {
  token->code = kInteger;
  token->integer = value;
  token->real = static_cast<double>(value);
}

// Truncates toward zero, saturating outside the 64-bit range.
int64_t TruncateDouble(double value) {
  if (std::isnan(value)) return 0;
  if (value >= 9.2233720368547758e18) return INT64_MAX;
  if (value <= -9.2233720368547758e18) return INT64_MIN;
  return static_cast<int64_t>(value);
}

void MakeDouble(ImdbToken* token, double value) {
  token->code = kFloat;
  token->real = value;
  token->integer = TruncateDouble(value);
}

// A double that an integer can stand for without changing any comparison.
bool IsIntegral(double value) {
  // 2.0 passes and 2.5 does not. NaN fails because it is unequal to itself, and the range test
  // rejects infinities, whose trunc equals themselves.
  return std::trunc(value) == value && value > -9.2233720368547758e18 && value < 9.2233720368547758e18;
}

bool IsDateType(int32_t type) { return type == kKwTime || type == kKwDate || type == kKwDatetime; }

// The XML type and storage class of a node column, by its flags.
int32_t XmlTypeByFlags(const ImdbToken* token) {
  // The order of the tests decides when several flags are set. Aggregates come first, since their
  // result type does not depend on the node: a count over text nodes is an integer. With none of
  // the flags the type stays open, and the operand beside the column settles it.
  const uint32_t f = token->flags;
  if (f & (kFlagMin | kFlagMax | kFlagAvg | kFlagSum)) return kKwDouble;
  if (f & kFlagCount) return kKwInt;
  if (f & kFlagLet) return kTypeLetVariable;
  if (f & (kFlagText | kFlagName)) return kKwVarchar;
  if (f & kFlagBool) return kKwBool;
  if (f & (kFlagNumber | kFlagNode | kFlagPosition | kFlagLast)) return kKwInt;
  if (f & kFlagDate) return kKwDate;
  if (f & kFlagTime) return kKwTime;
  if (f & kFlagDateTime) return kKwDatetime;
  if (f & kFlagReal) return kKwDouble;
  return kTypeNodeValue;
}

}  // namespace

// For an XML column this answers kTypeNodeValue whatever its flags say, unless it is a let
// variable with a table, which has the type of that table's first column. Callers that need the
// finer type go on to XmlTypeByFlags.
int32_t CImdbQuery::OperandTypeCode(const ImdbToken* token) const {
  if (token->table && (token->table->flags & kTableXml)) {
    if ((token->flags & kFlagLet) && token->letTable) return token->letTable->typeToken[0];
    return kTypeNodeValue;
  }
  return token->columnType;
}

// Pointers to items lie on the builder stack, so the vector must not reallocate. CheckTypes
// reserves kMaxItems, and the limit here stays below that. Copying from shape after emplace_back
// relies on it as well, because shape may itself be an item of this vector.
ImdbToken* CImdbQuery::NewItem(std::vector<ImdbToken>& items, const ImdbToken* shape, int32_t code) {
  if (items.size() >= kMaxItems - 1) {
    Fail(kErrAnalyzerStackOverflow);
    return nullptr;
  }
  ImdbToken& item = items.emplace_back();
  if (shape) item = *shape;
  item.code = code;
  return &item;
}

// Turns a placeholder into a cleared literal of the class that its partner asks for, so the rest
// of the check treats it as a value. The token's address is kept in preparedTokens_, so the token
// must stay where it is.
int CImdbQuery::RegisterPrepared(ImdbToken* token, int32_t valueClass) {
  preparedTokens_.push_back(token);
  token->code = valueClass == kTypeClassNone ? kString : valueClass;
  token->integer = 0;
  token->real = 0;
  token->text = emptyText;
  token->length = 0;
  if (instance_ && !instance_->AddPreparedArgument(token)) return Fail(kErrTooManyPrepared);
  return 1;
}

// Returns kImdbInvalidDateTime on failure and sets error_ itself, so the caller just returns 0.
// Without an instance the order is month, day, year.
int64_t CImdbQuery::ParseDateLiteral(const char* text, uint32_t length) {
  CImdbDateTime parser;
  uint32_t code = 0;
  const int64_t value = parser.ParseDate(text, length, instance_ ? instance_->dateOrder : kMonthDayYear, &code);
  if (value == kImdbInvalidDateTime) error_ = code ? code : kErrIncompatibleValue;
  return value;
}

// A time has no day and month to confuse, so no date order is passed here, unlike in the other
// two.
int64_t CImdbQuery::ParseTimeLiteral(const char* text, uint32_t length) {
  CImdbDateTime parser;
  uint32_t code = 0;
  const int64_t value = parser.ParseTime(text, length, &code);
  if (value == kImdbInvalidDateTime) error_ = code ? code : kErrIncompatibleValue;
  return value;
}

int64_t CImdbQuery::ParseDateTimeLiteral(const char* text, uint32_t length) {
  CImdbDateTime parser;
  uint32_t code = 0;
  const int64_t value = parser.ParseDateTime(text, length, instance_ ? instance_->dateOrder : kMonthDayYear, &code);
  if (value == kImdbInvalidDateTime) error_ = code ? code : kErrIncompatibleValue;
  return value;
}

// Fits b to the class of a, so the order of the arguments matters. The exception is an integer a
// beside a fraction, where a becomes the double. Subselects pass unchecked.
int CImdbQuery::CheckTwoValues(ImdbToken* a, ImdbToken* b) {
  if (IsSubselect(a) || IsSubselect(b)) return 1;
  if (a->code == kNull || b->code == kNull) {
    // `? is null`: the placeholder stands for its cleared text, which is NULL.
    for (ImdbToken* side : {a, b})
      if (side->code == kCodePrepared && !RegisterPrepared(side, kTypeClassString)) return 0;
    return 1;
  }
  // With no column on either side nothing gives the placeholder a class, so `? = 5` is refused.
  if (a->code == kCodePrepared || b->code == kCodePrepared) return Fail(kErrConstPrepared);
  const int32_t classA = ValueClassOf(a);
  const int32_t classB = ValueClassOf(b);
  switch (classA) {
    case kTypeClassBoolean:
      if (classB == kTypeClassBoolean) return 1;
      if (classB == kTypeClassDouble) {
        // Any nonzero number counts as true, so `true = 5` holds.
        MakeBoolean(b, b->real != 0);
        return 1;
      }
      if (classB == kTypeClassInteger) {
        MakeBoolean(b, b->integer != 0);
        return 1;
      }
      break;
    case kTypeClassDouble:
      if (classB == kTypeClassBoolean) {
        MakeInteger(b, b->integer);
        return 1;
      }
      if (classB == kTypeClassDouble) return 1;
      if (classB == kTypeClassInteger) {
        MakeDouble(b, static_cast<double>(b->integer));
        return 1;
      }
      break;
    case kTypeClassInteger:
      if (classB == kTypeClassBoolean || classB == kTypeClassInteger) {
        if (classB == kTypeClassBoolean) MakeInteger(b, b->integer);
        return 1;
      }
      if (classB == kTypeClassDouble) {
        // A fraction beside an integer is compared as a double; only stored
        // values are cut to the integer, and computed ones stay as they are.
        if (computing_) return 1;
        // Cutting 2.5 to 2 would make `2 = 2.5` true, so 2 becomes 2.0 instead. Beside 2.0 the
        // integer comparison is kept, and when assigning, 2.7 is stored as 2.
        if (assigning_ || IsIntegral(b->real))
          MakeInteger(b, TruncateDouble(b->real));
        else
          MakeDouble(a, static_cast<double>(a->integer));
        return 1;
      }
      break;
    case kTypeClassString:
      if (classB == kTypeClassString) return 1;
      break;
    default:
      return Fail(kErrUnknownColumnType);
  }
  return Fail(kErrIncompatibleValue);
}

// Two plain columns need compatible types and no aggregate flags. As soon as one side is XML, its
// type is worked out from its flags and written back to columnType.
int CImdbQuery::CheckTwoColumns(ImdbToken* a, ImdbToken* b) {
  int32_t typeA = OperandTypeCode(a);
  int32_t typeB = OperandTypeCode(b);
  const bool xmlA = typeA == kTypeNodeValue || typeA == kTypeLetVariable;
  const bool xmlB = typeB == kTypeNodeValue || typeB == kTypeLetVariable;
  if (!xmlA && !xmlB) {
    // The mask takes the top eight flag bits without kFlagNot, so a negated column is not mistaken
    // for an aggregate.
    if ((a->flags | b->flags) & 0xFF000000u & ~static_cast<uint32_t>(kFlagNot)) return Fail(kErrAggregateScalar);
    if (!TypesCompatible(typeA, typeB)) return Fail(kErrIncompatibleColumns);
    return 1;
  }
  if (typeA == kTypeNodeValue) typeA = XmlTypeByFlags(a);
  if (typeB == kTypeNodeValue) typeB = XmlTypeByFlags(b);
  // Tested after XmlTypeByFlags, because that can also answer kTypeLetVariable. A whole sequence
  // has no single value to compare.
  if (typeA == kTypeLetVariable || typeB == kTypeLetVariable) return Fail(kErrSequenceCompare);
  if (!TypesCompatible(typeA, typeB)) return Fail(kErrXmlTypes);
  // A node whose type is still open is compared as text.
  if (typeA == kTypeNodeValue) a->columnType = kKwChar;
  if (typeB == kTypeNodeValue) b->columnType = kKwChar;
  if (xmlA && typeA != kTypeNodeValue) a->columnType = typeA;
  if (xmlB && typeB != kTypeNodeValue) b->columnType = typeB;
  return 1;
}

// The column decides and the value is converted to fit it. For an XML node without a type it is
// the other way round: the value sets the column's flag. Only the value token or the column's
// flags are changed, so a literal is converted once and not for each row.
int CImdbQuery::CheckColumnAndValue(ImdbToken* column, ImdbToken* value) {
  int32_t type = OperandTypeCode(column);
  if (type == kTypeNodeValue) type = XmlTypeByFlags(column);
  if (IsSqlTable(column->table) && (column->flags & kFlagAggregates)) return Fail(kErrAggregateScalar);
  if (IsSubselect(value)) return 1;
  if (value->code == kNull) {
    // A bare boolean column of an SQL table stands for "is true".
    if ((column->flags & kFlagName) && IsSqlTable(column->table) && TypeCategory(type) == kTypeClassBoolean)
      MakeBoolean(value, value->integer != 0);
    return 1;
  }
  if (value->code == kCodePrepared) {
    // Nothing is known about either side, so the placeholder is taken as text.
    if (type == kTypeNodeValue) return RegisterPrepared(value, kTypeClassString);
    const int32_t category = TypeCategory(type);
    return RegisterPrepared(value, category == kTypeClassNone ? kTypeClassString : category);
  }
  const int32_t valueClass = ValueClassOf(value);
  if (type == kTypeLetVariable) return Fail(kErrNodeListScalar);
  // `$b/price > 5` sets kFlagNumber and `$b/price > 5.5` sets kFlagReal. EmitColumnLoad reads
  // these flags to pick storage class 1 or 5.
  if (type == kTypeNodeValue) {
    // The node column takes its type function from the value.
    switch (valueClass) {
      case kTypeClassBoolean:
        column->flags |= kFlagBool;
        break;
      case kTypeClassDouble:
        column->flags |= kFlagReal;
        break;
      case kTypeClassInteger:
        column->flags |= kFlagNumber;
        break;
      case kTypeClassString:
        column->flags |= kFlagText;
        break;
      default:
        return Fail(kErrIncompatibleValue);
    }
    return 1;
  }
  if (type == kKwLongbinary || type == kKwBlob) return Fail(kErrBlobCompare);
  switch (TypeCategory(type)) {
    case kTypeClassString:
      if (valueClass != kTypeClassString) return Fail(kErrIncompatibleValue);
      // A literal longer than a fixed-length column is an error and is not cut. The index test
      // keeps the access within maxLength.
      if ((type == kKwChar || type == kKwCharacter) && column->table && column->columnIndex >= 0 &&
          column->columnIndex < static_cast<int32_t>(kMaxColumns) &&
          static_cast<uint32_t>(value->length) > column->table->maxLength[column->columnIndex])
        return Fail(kErrStringTruncated);
      return 1;
    case kTypeClassBoolean:
      if (valueClass == kTypeClassBoolean) return 1;
      if (valueClass == kTypeClassDouble) {
        MakeBoolean(value, value->real != 0);
        return 1;
      }
      if (valueClass == kTypeClassInteger) {
        MakeBoolean(value, value->integer != 0);
        return 1;
      }
      return Fail(kErrIncompatibleValue);
    case kTypeClassInteger:
      if (IsDateType(type) && valueClass == kTypeClassString) {
        // Date and time columns are integers here, so the literal is parsed into ticks and from
        // then on compared as a number.
        const int64_t ticks = type == kKwTime   ? ParseTimeLiteral(value->text, value->length)
                              : type == kKwDate ? ParseDateLiteral(value->text, value->length)
                                                : ParseDateTimeLiteral(value->text, value->length);
        // The parser has already set error_.
        if (ticks == kImdbInvalidDateTime) return 0;
        MakeInteger(value, ticks);
        value->columnType = type;
        return 1;
      }
      if (valueClass == kTypeClassInteger) return 1;
      if (valueClass == kTypeClassBoolean) {
        MakeInteger(value, value->integer);
        return 1;
      }
      // For an integer column n, `n = 2.0` compares with 2 and `n > 2.5` keeps 2.5. Assigning 2.7
      // stores 2, while `n + 2.0` keeps the double.
      if (valueClass == kTypeClassDouble) {
        // Kept as a double where it is compared or computed with, so that a
        // fraction is not lost; the predicate runs as a double comparison.
        if (!computing_ && (assigning_ || IsIntegral(value->real))) MakeInteger(value, TruncateDouble(value->real));
        return 1;
      }
      return Fail(kErrIncompatibleValue);
    case kTypeClassDouble:
      if (valueClass == kTypeClassDouble) return 1;
      if (valueClass == kTypeClassBoolean || valueClass == kTypeClassInteger) {
        MakeDouble(value, static_cast<double>(value->integer));
        return 1;
      }
      return Fail(kErrIncompatibleValue);
    default:
      return Fail(kErrUnknownColumnType);
  }
}

// Swaps its own two pointers so that a column comes first; the tokens and their order in the term
// are untouched. Two values keep their order, which matters because CheckTwoValues fits the second
// to the first.
int CImdbQuery::CheckOperands(ImdbToken* columnSide, ImdbToken* otherSide) {
  if (!columnSide || !otherSide) return Fail(kErrOptimizerStackUnderflow);
  if (!IsColumn(columnSide) && IsColumn(otherSide)) std::swap(columnSide, otherSide);
  if (!IsColumn(columnSide)) return CheckTwoValues(columnSide, otherSide);
  if (IsColumn(otherSide)) return CheckTwoColumns(columnSide, otherSide);
  return CheckColumnAndValue(columnSide, otherSide);
}

bool CImdbQuery::IsQueryColumn(const ImdbToken* token) const { return IsColumn(token) && token->levelLink >= 0; }

// Arguments were pushed from left to right, so they are popped from the last to the first. base
// keeps a call with too few arguments from taking entries that belong to an outer term.
int CImdbQuery::CheckFunction(uint32_t code, uint32_t base) {
  const ImdbOpEntry& entry = kImdbOpTable[code];
  ImdbToken* args[3] = {nullptr, nullptr, nullptr};
  const int count = entry.argumentCount;
  for (int i = count - 1; i >= 0; --i) {
    args[i] = stackTop_ > base ? static_cast<ImdbToken*>(stack_[stackTop_ - 1]) : nullptr;
    if (!args[i]) return Fail(kErrNotEnoughParameters);
    --stackTop_;
  }
  // The first argument is tested separately below, because it must be a column, while the others
  // may be literals.
  for (int i = 1; i < count; ++i) {
    const int32_t argClass = IsColumn(args[i]) ? TypeCategory(OperandTypeCode(args[i])) : ValueClassOf(args[i]);
    if (argClass != entry.argumentTypes[i]) return Fail(kErrParameterType);
  }
  if (!IsColumn(args[0])) return Fail(kErrFunctionNeedsColumn);
  if (TypeCategory(OperandTypeCode(args[0])) != entry.argumentTypes[0]) return Fail(kErrFunctionColumnType);
  ImdbToken* item = NewItem(checkItems_, nullptr, entry.resultType);
  return item && PushItem(item);
}

// Checks the operands and, where needed, rewrites the operator word in the term itself, so the
// code generated from the term sees the change.
int CImdbQuery::CheckComparison(ImdbWord* opWord, uint32_t base) {
  auto* right = stackTop_ > base ? static_cast<ImdbToken*>(stack_[stackTop_ - 1]) : nullptr;
  if (right) --stackTop_;
  auto* left = stackTop_ > base ? static_cast<ImdbToken*>(stack_[stackTop_ - 1]) : nullptr;
  if (left) --stackTop_;
  if (!left || !right) return Fail(kErrOptimizerStackUnderflow);
  uint32_t op = static_cast<uint32_t>(*opWord);
  // A node comparison becomes an ordinary one with both sides flagged kFlagNode; XmlTypeByFlags
  // then gives XML columns without a stronger flag an integer type.
  if (op == kOpNodeEqual || op == kOpNodeNotEqual) {
    op = op == kOpNodeEqual ? kOpEqual : kOpNotEqual;
    *opWord = op;
    left->flags |= kFlagNode;
    right->flags |= kFlagNode;
  }
  if (op == kOpLike || op == kOpNotLike) {
    if (!IsColumn(left)) return Fail(kErrLikeNeedsColumn);
    if (IsComputed(left)) return Fail(kErrComputedInPredicate);
  }
  if (IsColumn(right)) {
    if (!CheckOperands(right, left)) return 0;
    const bool plain = !IsComputed(left) && !IsComputed(right) && !(left->flags & kFlagPredicates) &&
                       !(right->flags & kFlagPredicates);
    // Puts the query's column on the left: `5 < n` becomes `n > 5`. The contents of the tokens are
    // exchanged and not the pointers, since the push words in the term hold the addresses.
    // Computed operands and those with path predicates stay in place.
    if (plain && !IsQueryColumn(left)) {
      std::swap(*left, *right);
      switch (op) {
        case kOpLess:
          *opWord = kOpGreater;
          break;
        case kOpGreater:
          *opWord = kOpLess;
          break;
        case kOpLessEqual:
          *opWord = kOpGreaterEqual;
          break;
        case kOpGreaterEqual:
          *opWord = kOpLessEqual;
          break;
        default:
          break;
      }
    }
  } else if (IsColumn(left)) {
    if (!CheckOperands(left, right)) return 0;
  } else if (!CheckOperands(left, right)) {
    return 0;
  }
  // Looked up after the swap, so it finds the column on whichever side it now stands. The result
  // keeps that column's shape, or is a plain boolean item if there is none.
  ImdbToken* column = IsColumn(left) ? left : (IsColumn(right) ? right : nullptr);
  ImdbToken* item = NewItem(checkItems_, column, column ? kName : kCodeBooleanItem);
  return item && PushItem(item);
}

// Runs the words from term.first to term.last on a simulated stack: a push word is followed by a
// token address, and an operator pops its operands and pushes an item for its result. Literals,
// flags and some operator words are changed on the way. Errors leave the loop by break, not by
// return, so that the stack is restored at the end.
int CImdbQuery::CheckTypes(const ImdbTerm& term, int inWhere) {
  checkItems_.clear();
  checkItems_.reserve(kMaxItems);
  // Entries below this belong to the caller, so pop returns null on reaching it.
  const uint32_t base = stackTop_;  // the floor of this term's simulation
  auto pop = [this, base]() -> ImdbToken* {
    if (stackTop_ <= base) return nullptr;
    return static_cast<ImdbToken*>(stack_[--stackTop_]);
  };
  auto pushItem = [this](const ImdbToken* shape, int32_t code, uint32_t addFlags) {
    ImdbToken* item = NewItem(checkItems_, shape, code);
    if (!item) return 0;
    item->flags |= addFlags;
    return PushItem(item);
  };
  int ok = 1;
  for (ImdbWord* word = term.first; ok && word && word <= term.last; ++word) {
    const uint32_t code = static_cast<uint32_t>(*word);
    if (code == kOpPush || code == kBlockXmlText) {
      // The token address takes a word of its own, so word moves on twice for a push.
      auto* token = reinterpret_cast<ImdbToken*>(*++word);
      if (inWhere && IsColumn(token) && IsSqlTable(token->table) && (token->flags & kFlagAggregates)) {
        ok = Fail(kErrAggregateInWhere);
        break;
      }
      // Tokens are pushed by address and not copied, so a conversion made by a later operator
      // reaches the token that the term refers to.
      ok = PushItem(token);
      // An IN list too long for the stack is reported as such.
      if (!ok && (*term.last == kOpIn || *term.last == kOpNotIn)) ok = Fail(kErrTooManyInValues);
    } else if (code >= kOpLtrim && code <= kOpRegindex) {
      ok = CheckFunction(code, base);
    } else if (code >= kOpAdd && code <= kOpMod) {
      // The right operand was pushed last and comes off first.
      ImdbToken* right = pop();
      ImdbToken* left = pop();
      if (!left || !right) {
        ok = Fail(kErrOptimizerStackUnderflow);
        break;
      }
      // Addition alone is open to text. A string column plus a number still fails, in
      // CheckOperands, because their classes differ.
      const bool textTest = code != kOpAdd;
      ImdbToken* column = IsColumn(left) ? left : (IsColumn(right) ? right : nullptr);
      if (column) {
        const uint32_t storage = TypeStorageClass(OperandTypeCode(column));
        const int32_t category = TypeCategory(OperandTypeCode(column));
        if (category == kTypeClassBoolean || storage == 3) {
          ok = Fail(kErrArithmeticBool);
          break;
        }
        ImdbToken* other = column == left ? right : left;
        if (textTest &&
            (category == kTypeClassString || (!IsColumn(other) && ValueClassOf(other) == kTypeClassString))) {
          ok = Fail(kErrArithmeticText);
          break;
        }
        // A literal computed with keeps its kind: a double stays a double
        // beside an integer, so that no fraction is lost.
        computing_ = true;
        ok = CheckOperands(column, other);
        // Lowered at once, because a later comparison in the same term needs the conversion to
        // integer that computing_ turns off.
        computing_ = false;
        // The result still looks like the column, but kFlagComputed makes LIKE, IN and BETWEEN
        // refuse it.
        ok = ok && pushItem(column, kName, kFlagComputed);
      } else {
        if (textTest && (ValueClassOf(left) == kTypeClassString || ValueClassOf(right) == kTypeClassString)) {
          ok = Fail(kErrArithmeticText);
          break;
        }
        computing_ = true;
        ok = CheckOperands(left, right);
        computing_ = false;
        // There is no column to copy, so the item carries just the class of the left operand.
        ok = ok && pushItem(nullptr, ValueClassOf(left), kFlagComputed);
      }
    } else if (code == kOpAnd || code == kOpOr || code == kOpConcat) {
      ImdbToken* right = pop();
      ImdbToken* left = pop();
      if (left && right) ok = pushItem(nullptr, kCodeBooleanItem, 0);
    } else if (code == kOpNot) {
      // NOT negates the condition below it, whatever its form.
      ImdbToken* operand = pop();
      if (!operand) {
        ok = Fail(kErrOptimizerStackUnderflow);
        break;
      }
      ok = pushItem(nullptr, kCodeBooleanItem, 0);
    } else if ((code >= kOpLess && code <= kOpFullOuterNotEqual && code != 51) || code == kOpLike ||
               code == kOpNotLike || code == kOpNodeEqual || code == kOpNodeNotEqual) {
      ok = CheckComparison(word, base);
    } else if (code == kOpIn || code == kOpNotIn) {
      // Values come off from last to first until the column appears. For `n in (1, 2, 3)` the
      // array gets 3, 2, 1, then n ends the loop with count at 4, and the check below runs over
      // the first three entries.
      ImdbToken* values[kMaxItems];
      uint32_t count = 0;
      ImdbToken* column = nullptr;
      while (ImdbToken* entry = pop()) {
        // The limit counts the column too. Failing at the 256th entry also keeps the index within
        // the array.
        if (++count >= kMaxItems) {
          ok = Fail(kErrTooManyInValues);
          break;
        }
        if (IsColumn(entry)) {
          column = entry;
          break;
        }
        values[count - 1] = entry;
        // In XQuery a value is tested against a subselect's rows too.
        if (xquery_ && count == 2 && IsSubselect(values[0])) break;
      }
      if (!ok) break;
      // Reached when the tested operand is not a column: the loop above stopped after the
      // subselect and that one value, and no type check is made between them.
      if (!column && xquery_ && count == 2 && IsSubselect(values[0])) {
        ok = pushItem(nullptr, kCodeBooleanItem, 0);
        continue;
      }
      if (!column) {
        ok = Fail(kErrOptimizerStackUnderflow);
        break;
      }
      if (IsComputed(column)) {
        ok = Fail(kErrComputedInPredicate);
        break;
      }
      if (column->flags & kFlagNot) {
        ok = Fail(kErrNotIn);
        break;
      }
      // Each value is fitted to the column separately, so one list may mix 1, 2.0 and true for an
      // integer column.
      for (uint32_t i = 0; ok && i + 1 < count; ++i) ok = CheckOperands(column, values[i]);
      if (ok) ok = pushItem(column, kName, 0);
    } else if (code == kOpExists || code == kOpNotExists) {
      pop();
      // EXISTS yields a truth value whatever the columns of its operand are, so no types are
      // compared.
      ok = pushItem(nullptr, kCodeBooleanItem, 0);
    } else if (code == kOpBetween || code == kOpNotBetween) {
      ImdbToken* upper = pop();
      ImdbToken* lower = pop();
      ImdbToken* column = pop();
      if (!upper || !lower || !column) {
        ok = Fail(kErrOptimizerStackUnderflow);
        break;
      }
      if (IsComputed(column)) {
        ok = Fail(kErrComputedInPredicate);
        break;
      }
      if (column->flags & kFlagNot) {
        ok = Fail(kErrNotBetween);
        break;
      }
      // Each bound is fitted to the column on its own. For an integer column, bounds without a
      // fraction are integers after this, and one with a fraction is still a double.
      ok = CheckOperands(column, lower) && CheckOperands(column, upper);
      if (ok && IsColumn(column) && TypeCategory(OperandTypeCode(column)) == kTypeClassInteger) {
        // Bounds that stand the other way round are swapped first, so that
        // those with a fraction become the integers that the range holds.
        auto number = [](const ImdbToken* t) { return t->code == kFloat ? t->real : static_cast<double>(t->integer); };
        const bool numbers =
            (lower->code == kFloat || lower->code == kInteger) && (upper->code == kFloat || upper->code == kInteger);
        // Without the swap, 7.5 to 2.5 would round to 8 and 2 and hold nothing; swapped first, it
        // becomes 3 to 7. Code, integer and real move together, as code tells which of the two
        // numbers counts.
        if (numbers && number(lower) > number(upper)) {
          std::swap(lower->code, upper->code);
          std::swap(lower->integer, upper->integer);
          std::swap(lower->real, upper->real);
        }
        // A range without an integer (2.5 to 2.7) keeps its fractions, which
        // the step compares as doubles, rather than become a reversed one.
        const double low = lower->code == kFloat ? std::ceil(lower->real) : number(lower);
        const double high = upper->code == kFloat ? std::floor(upper->real) : number(upper);
        if (!numbers || low <= high) {
          if (lower->code == kFloat) MakeInteger(lower, TruncateDouble(low));
          if (upper->code == kFloat) MakeInteger(upper, TruncateDouble(high));
        }
      }
      if (ok) ok = pushItem(column, kName, 0);
    } else if (code >= kOpCount && code <= kOpMax) {
      if (inWhere) {
        ok = Fail(kErrAggregateInWhere);
        break;
      }
      ImdbToken* operand = pop();
      // The star is accepted for COUNT and for no other aggregate.
      const bool star = operand && operand->code == kTableStar;
      if (!operand || (!IsColumn(operand) && !(star && code == kOpCount))) {
        ok = Fail(kErrAggregateColumn);
        break;
      }
      // Counting works on a column of any type; the other aggregates need numbers. EmitColumnLoad
      // gives class 4 to text and 6 to booleans, and both are refused here, as is a node whose
      // type is open.
      if (code != kOpCount && code != kOpDistinctTuples) {
        const int32_t type = OperandTypeCode(operand);
        const uint32_t storage = TypeStorageClass(type);
        if (storage == 3 || storage == 4 || storage == 6 || type == kTypeNodeValue) {
          ok = Fail(kErrAggregateNumeric);
          break;
        }
      }
      // A distinct step puts its operand back for the operator that follows, while the others
      // leave a number.
      ok = code == kOpDistinctTuples ? PushItem(operand) : pushItem(nullptr, kTypeClassInteger, 0);
    } else if (code == kOpProjectColumns || code == kOpReturnRow) {
      ImdbToken* operand = pop();
      if (operand && operand->code == kCodePrepared) {
        // A placeholder in the select list shows its cleared value: NULL.
        ok = RegisterPrepared(operand, kTypeClassString);
        // Has to come after RegisterPrepared, which sets the code to a string class.
        operand->code = kNull;
        operand->nullType = kString;
      }
    } else if (code == kOpAll || code == kOpAny || code == kOpSome) {
    } else if (code == kOpPathPredicate || code == kOpPathPredicate2) {
      // Drops the result of the predicate, so that the entry below it is on top again for the next
      // operator.
      pop();
    } else {
      ok = Fail(kErrUnknownKeyword);
    }
  }
  // Everything that the simulation pushed is dropped, after an error as well, so the caller finds
  // the stack as it was.
  stackTop_ = base;
  return ok;
}

// Returns 0 for a token that is not an XML column without setting an error, so the result answers
// a question and does not report a failure.
int CImdbQuery::PrepareXmlColumn(ImdbToken* token) {
  if (!token || !token->table || !(token->table->flags & kTableXml)) return 0;
  if (token->letTable) token->flags |= kFlagLet;
  // Comes after the let flag is set, so that let variables are marked as computed too. Computed
  // columns are refused by LIKE, IN and BETWEEN and are not swapped in CheckComparison.
  if (token->flags & (kFlagMin | kFlagMax | kFlagAvg | kFlagSum | kFlagCount | kFlagLet)) token->flags |= kFlagComputed;
  token->secondFlags |= kFlag2PreparedXml;
  return 1;
}

// Emits a push of the token and one step that turns it into a value. On most roads columnType is
// overwritten with a storage class, so it no longer holds the type code that the checks above
// compared.
int CImdbQuery::EmitColumnLoad(ImdbToken* token) {
  // Paths with alternatives are compiled by the XQuery path generator,
  // which this road does not have yet.
  if (token->flags & kFlagAlternatives) return Fail(kErrUnknownFunctionInGenerator);
  if (!EmitPush(reinterpret_cast<ImdbWord>(token))) return 0;
  const uint32_t f = token->flags;
  // Gives the storage class of the values that an aggregate step runs over. Dates, times and
  // positions share class 1 with numbers, and text is the default.
  auto typeFunctionClass = [f]() -> int32_t {
    if (f & kFlagBool) return 6;
    if (f & (kFlagNumber | kFlagPosition | kFlagLast | kFlagDate | kFlagTime | kFlagDateTime)) return 1;
    if (f & kFlagReal) return 5;
    return 4;
  };
  uint32_t step = 0;
  if (f & kFlagMin) {
    step = kOpPathMin;
  } else if (f & kFlagMax) {
    step = kOpPathMax;
  } else if (f & kFlagAvg) {
    step = kOpPathAvg;
  } else if (f & kFlagSum) {
    step = kOpPathSum;
  } else if (f & kFlagCount) {
    step = kOpPathCount;
  }
  // Aggregates are settled before the let and type flags, so a token with both kFlagSum and
  // kFlagReal emits kOpPathSum with class 5.
  if (step) {
    token->columnType = typeFunctionClass();
    return EmitStep(step) ? 1 : 0;
  }
  if ((f & kFlagLet) && token->letTable) {
    // A node sequence holds node references, no numbers: as in a RETURN
    // item, its texts are read from its nodes and the sequence itself is
    // its XML text.
    if (token->letTable->typeToken[0] == kNodeValue) {
      token->columnType = 4;
      return EmitStep((f & kFlagText) ? kOpTextValue : kOpLetXmlText) ? 1 : 0;
    }
    token->columnType = static_cast<int32_t>(token->letTable->storageClass[0]);
    // From here on the token names column 0 of the let table and no longer the XML column. The
    // storage class is read first, while columnType is being replaced.
    token->table = token->letTable;
    token->columnIndex = 0;
    return EmitStep(kOpVariableColumn) ? 1 : 0;
  }
  if (f & kFlagName) return EmitStep(kOpNameValue) ? 1 : 0;
  int32_t storage = 0;
  // The first flag that matches wins. A column that CheckColumnAndValue compared with 5 carries
  // kFlagNumber and is loaded with class 1; one compared with a string carries kFlagText, matches
  // nothing here and is loaded as text below.
  if (f & kFlagBool) {
    storage = 6;
  } else if (f & kFlagNumber) {
    storage = 1;
  } else if (f & kFlagDate) {
    storage = 11;
  } else if (f & kFlagTime) {
    storage = 12;
  } else if (f & kFlagDateTime) {
    storage = 13;
  } else if (f & kFlagNode) {
    storage = 14;
  } else if (f & kFlagPosition) {
    storage = 10;
  } else if (f & kFlagReal) {
    storage = 5;
  }
  // Zero means that no type flag was found, so the node's text is its value.
  if (storage == 0) {
    token->columnType = 4;
    return EmitStep(kOpTextValue) ? 1 : 0;
  }
  token->columnType = storage;
  return EmitStep(kOpPathTyped) ? 1 : 0;
}

}  // namespace vexo::imdb::compiled
