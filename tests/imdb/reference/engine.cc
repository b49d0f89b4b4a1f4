/*
 * Runs analysed SQL statements by walking their expression trees over the rows of a CImdbInstance.
 * Analyze tokenizes and resolves a text into a prepared statement, and Execute hands it to a fresh
 * CImdbEngine, then drops it, so a second run needs a new Analyze. For a query, Join builds tuples
 * of row pointers from FROM and WHERE, and RunSelect groups, projects, sorts and trims them into a
 * cursor that holds copied values. Eval and Test call each other for values and three-valued
 * truths, with a chain of Env scopes that leads to the enclosing queries. Failures are recorded in
 * one shared error field, which callers check because a failed evaluation just looks like NULL.
 */
#include "reference/engine.h"

#include <strings.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <map>
#include <unordered_map>
#include <unordered_set>

#include "imdb/storage/date_time.h"
#include "imdb/storage/instance.h"
#include "imdb/storage/text_helpers.h"
#include "reference/statement_tree.h"
#include "reference/tokenizer.h"

namespace vexo::imdb {
namespace {

using namespace sql;

// ---------------------------------------------------------------------------
// Reading table rows

int64_t ReadSlot(const uint8_t* row, uint32_t offset) {
  // memcpy reads the eight bytes at whatever alignment the offset has.
  int64_t value;
  std::memcpy(&value, row + offset, 8);
  return value;
}

ImdbValue ReadColumn(const CImdbTable* table, const uint8_t* row, uint32_t c) {
  // A null row is the side of an outer join that found no partner, so its columns read as NULL.
  if (!row) return {};
  const auto* head = reinterpret_cast<const ImdbRowHead*>(row);
  const auto cls = static_cast<ImdbStorageClass>(table->storageClass[c]);
  // Booleans live in a bit array of the row head and are read before the null bits are looked at.
  // A boolean of a present row is therefore 0 or 1 and not NULL.
  if (cls == ImdbStorageClass::kBoolean) return ImdbValue::Int(TestBit(head->boolBits, c) ? 1 : 0);
  if (TestBit(head->nullBits, c)) return {};
  const uint32_t slot = table->slotOffset[c];
  switch (cls) {
    case ImdbStorageClass::kInteger:
    case ImdbStorageClass::kCounter:
      return ImdbValue::Int(ReadSlot(row, slot));
    case ImdbStorageClass::kDouble: {
      double d;
      std::memcpy(&d, row + slot, 8);
      return ImdbValue::Double(d);
    }
    case ImdbStorageClass::kCharacter:
    case ImdbStorageClass::kBinary: {
      // The slot of a text or binary value holds an offset from the start of the row, not the
      // bytes. At that offset stands a 4-byte length with the bytes behind it: offset 40 means the
      // length is in bytes 40 to 43 and the data starts at 44. Offset 0 means there is no value.
      const int64_t at = ReadSlot(row, slot);
      if (!at) return {};
      uint32_t length;
      std::memcpy(&length, row + at, 4);
      return ImdbValue::Text(std::string(reinterpret_cast<const char*>(row + at + 4), length),
                             cls == ImdbStorageClass::kBinary ? ImdbValue::kBlob : ImdbValue::kText);
    }
    default:
      return {};
  }
}

bool IsDateType(int32_t type) { return type == kTypeDate || type == kTypeTime || type == kTypeDateTime; }
bool IsCharType(int32_t type) { return type == kTypeChar || type == kTypeCharacter; }

// Gives the type of a result column from one of its values. RunSelect uses it where no declared
// column type is at hand.
int32_t ValueType(const ImdbValue& v) {
  switch (v.kind) {
    case ImdbValue::kInt:
      return kValueInteger;
    case ImdbValue::kDouble:
      return kValueDouble;
    case ImdbValue::kText:
      return kValueString;
    case ImdbValue::kBlob:
      return kTypeBlob;
    default:
      return kValueNull;
  }
}

// Compares two non-NULL values: numbers as numbers (as doubles when either
// is one), texts by signed bytes. Sets `ok` false for values of no common kind.
int CompareValues(const ImdbValue& a, const ImdbValue& b, bool* ok) {
  *ok = true;
  // Two integers are compared as integers because a double can't hold all of them:
  // 9007199254740993 and 9007199254740992 would come out equal as doubles.
  if (a.kind == ImdbValue::kInt && b.kind == ImdbValue::kInt) return a.i < b.i ? -1 : a.i > b.i ? 1 : 0;
  if (a.IsNumber() && b.IsNumber()) {
    const double x = a.AsDouble(), y = b.AsDouble();
    return x < y ? -1 : x > y ? 1 : 0;
  }
  if (a.kind == ImdbValue::kText && b.kind == ImdbValue::kText) {
    const int r = ImdbStrCmp(a.s.c_str(), b.s.c_str());
    return r < 0 ? -1 : r > 0 ? 1 : 0;
  }
  if (a.kind == ImdbValue::kBlob && b.kind == ImdbValue::kBlob) {
    // Blobs are compared over their full length and by unsigned bytes, so zero bytes inside them
    // count, while texts above are passed on as plain C strings.
    const int r = a.s.compare(b.s);
    return r < 0 ? -1 : r > 0 ? 1 : 0;
  }
  *ok = false;
  return 0;
}

// Order of values for sorting, grouping and DISTINCT: NULL first.
int SortCompare(const ImdbValue& a, const ImdbValue& b) {
  // Two NULLs are equal here, unlike in Compare, where a NULL makes the result unknown.
  if (a.IsNull() || b.IsNull()) return a.IsNull() == b.IsNull() ? 0 : a.IsNull() ? -1 : 1;
  bool ok;
  const int r = CompareValues(a, b, &ok);
  if (ok) return r;
  // Values with no common kind are ranked by their kind instead of raising an error, so MIN, MAX
  // and sorting can go on over mixed values.
  return a.kind < b.kind ? -1 : a.kind > b.kind ? 1 : 0;
}

// A key text that is equal for values that compare equal.
void AppendKey(std::string& key, const ImdbValue& v) {
  // Callers append several values to one key, so each part must show where it ends: a tag, then
  // eight bytes for a number or a counted length for bytes. The texts "ab" and "c" give T2:abT1:c,
  // while "a" and "bc" give T1:aT2:bc. Without the lengths these two rows would fall into one
  // group.
  switch (v.kind) {
    case ImdbValue::kNull:
      key.push_back('N');
      break;
    case ImdbValue::kInt:
    case ImdbValue::kDouble: {
      const double d = v.AsDouble();
      // An integer that survives the trip through a double is written as that double, so 3 and 3.0
      // share a key. One that doesn't, such as 9007199254740993, keeps its exact bits under a tag
      // of its own, or it would merge with its neighbour.
      if (v.kind == ImdbValue::kInt && static_cast<int64_t>(d) != v.i) {
        key.push_back('I');
        key.append(reinterpret_cast<const char*>(&v.i), 8);
      } else {
        key.push_back('D');
        // Negative zero equals zero but has other bytes, so it is replaced before the bytes go
        // into the key.
        const double z = d == 0 ? 0.0 : d;
        key.append(reinterpret_cast<const char*>(&z), 8);
      }
      break;
    }
    default:
      key.push_back(v.kind == ImdbValue::kText ? 'T' : 'B');
      key.append(std::to_string(v.s.size()));
      key.push_back(':');
      key.append(v.s);
      break;
  }
}

// ---------------------------------------------------------------------------
// Execution

using Tuple = std::vector<uint8_t*>;

// Joined rows, one row pointer per FROM table, kept side by side.
struct TupleSet {
  // The number of pointers in one tuple. It must be set before the first push and must not be
  // zero, because size() divides by it.
  size_t width = 1;
  std::vector<uint8_t*> cells;
  [[nodiscard]] size_t size() const { return cells.size() / width; }
  [[nodiscard]] uint8_t* const* at(size_t i) const { return cells.data() + i * width; }
  // The tuple must not lie inside this set's own cells, since the insert may move them while it
  // copies.
  void push(uint8_t* const* tuple) { cells.insert(cells.end(), tuple, tuple + width); }
};

// One scope of evaluation: the query, its current tuple and a link to the scope of the enclosing
// query. The pointers are borrowed, so an Env must not outlive the tuple or the outer scope it
// names.
struct Env {
  const Select* sel = nullptr;
  uint8_t* const* rows = nullptr;
  const Env* outer = nullptr;
  const ImdbValue* aggs = nullptr;  // the aggregates of the current group
};

// SQL's three-valued logic. WHERE, ON and HAVING let a row or group through on kTrue alone, so
// kUnknown drops it just as kFalse does, but NOT keeps the two apart.
enum Truth { kFalse = 0, kTrue = 1, kUnknown = 2 };

// Carries out one statement. The error and the subselect cache last as long as the object, which
// is why Execute makes a new one for each run.
class CImdbEngine {
 public:
  explicit CImdbEngine(CImdbInstance& db) : db_(db) {}
  // The first failure of the run, 0 while there is none. Evaluation goes on with NULL or unknown
  // after a failure, so loops test this field to tell an error from a plain NULL.
  uint32_t error = 0;

  // Computes the value of an expression in a scope. Predicates fall through to Test, and Test
  // falls back to Eval for operators it doesn't know. A new operator therefore needs a case in at
  // least one of the two, or they would call each other without end.
  ImdbValue Eval(const Expr& e, const Env& env) {
    switch (e.op) {
      case Op::kConst:
        return e.value;
      case Op::kColumn: {
        const Env* at = &env;
        // The level of a column says how many queries outward its table is: 0 is this query, 1 the
        // one around it. A scope without rows, as for the values of an INSERT, gives NULL.
        for (int l = 0; l < e.level && at; ++l) at = at->outer;
        if (!at || !at->rows) return {};
        return ReadColumn(at->sel->from[e.table].table, at->rows[e.table], e.column);
      }
      case Op::kNeg: {
        ImdbValue v = Eval(*e.args[0], env);
        // The negation is done unsigned because negating the smallest 64-bit integer overflows as
        // a signed number. It wraps back to itself instead.
        if (v.kind == ImdbValue::kInt) v.i = static_cast<int64_t>(0ULL - static_cast<uint64_t>(v.i));
        if (v.kind == ImdbValue::kDouble) v.d = -v.d;
        return v;
      }
      case Op::kAdd:
      case Op::kSub:
      case Op::kMul:
      case Op::kDiv:
      case Op::kMod:
        return Arithmetic(e.op, Eval(*e.args[0], env), Eval(*e.args[1], env));
      case Op::kAggregate:
        // Accumulate and Finish have filled this array for the current group, and the index is the
        // aggregate's place in the query's list. Outside a group there is nothing to read, so the
        // result is NULL.
        if (env.aggs) return env.aggs[e.aggregate];
        return {};
      case Op::kFunction:
        return Function(e, env);
      case Op::kScalarSelect: {
        std::vector<std::vector<ImdbValue>> rows;
        // Two rows are enough to see that there is more than one, so a correlated subselect can
        // stop there.
        if (!ExecSubselect(*e.select, env, rows, 2)) return {};
        if (rows.size() > 1) {
          Fail(800);
          return {};
        }
        if (rows.empty() || rows[0].empty()) return {};
        return rows[0][0];
      }
      default: {
        const Truth t = Test(e, env);
        if (t == kUnknown) return {};
        return ImdbValue::Int(t == kTrue ? 1 : 0);
      }
    }
  }

  // Gives the truth of a predicate as true, false or unknown. Operators that aren't predicates are
  // evaluated and judged by their value at the end.
  Truth Test(const Expr& e, const Env& env) {
    switch (e.op) {
      case Op::kAnd: {
        const Truth a = Test(*e.args[0], env);
        // A false left side settles the AND whatever the right side is, even unknown. The right
        // side then isn't evaluated, so its subselects don't run and it can't raise an error.
        if (a == kFalse) return kFalse;
        const Truth b = Test(*e.args[1], env);
        if (b == kFalse) return kFalse;
        return a == kTrue && b == kTrue ? kTrue : kUnknown;
      }
      case Op::kOr: {
        const Truth a = Test(*e.args[0], env);
        if (a == kTrue) return kTrue;
        const Truth b = Test(*e.args[1], env);
        if (b == kTrue) return kTrue;
        return a == kFalse && b == kFalse ? kFalse : kUnknown;
      }
      case Op::kNot: {
        const Truth a = Test(*e.args[0], env);
        return a == kUnknown ? kUnknown : a == kTrue ? kFalse : kTrue;
      }
      case Op::kCompare:
        // The type tokens of both operands go along so that a text facing a date column can be
        // read as a date.
        return Compare(e.code, Eval(*e.args[0], env), Eval(*e.args[1], env), e.args[0]->typeToken,
                       e.args[1]->typeToken);
      case Op::kIsNull: {
        const bool isNull = Eval(*e.args[0], env).IsNull();
        return isNull != e.negate ? kTrue : kFalse;
      }
      case Op::kLike: {
        const ImdbValue v = Eval(*e.args[0], env);
        const ImdbValue p = Eval(*e.args[1], env);
        if (v.IsNull() || p.IsNull()) return kUnknown;
        // A value that isn't text is matched in its text form, so the integer 42 is matched as
        // "42".
        const std::string text = v.kind == ImdbValue::kText ? v.s : Text(v);
        const bool hit = ImdbLike(text.c_str(), p.s.c_str(), static_cast<int>(db_.GetLikeIgnoreCase())) != 0;
        return hit != e.negate ? kTrue : kFalse;
      }
      case Op::kBetween: {
        const ImdbValue v = Eval(*e.args[0], env);
        const Truth low = Compare(kTokGreaterEqual, v, Eval(*e.args[1], env), e.args[0]->typeToken, 0);
        const Truth high = Compare(kTokLessEqual, v, Eval(*e.args[2], env), e.args[0]->typeToken, 0);
        // One failed bound decides even when the other is NULL: 5 BETWEEN 10 AND NULL is false, so
        // its negation is true. If neither bound fails and one is NULL, the result is unknown and
        // the negation below leaves it so.
        Truth t = low == kFalse || high == kFalse ? kFalse : low == kTrue && high == kTrue ? kTrue : kUnknown;
        if (e.negate && t != kUnknown) t = t == kTrue ? kFalse : kTrue;
        return t;
      }
      case Op::kInList: {
        const ImdbValue v = Eval(*e.args[0], env);
        // A NULL on the left is unknown, but a NULL inside the list simply fails to match. Thus 3
        // NOT IN (1, NULL) is true here, whereas the subselect form with the same values stays
        // unknown.
        if (v.IsNull()) return kUnknown;
        bool hit = false;
        for (size_t i = 1; i < e.args.size() && !hit; ++i)
          hit = Compare(kTokEqual, v, Eval(*e.args[i], env), e.args[0]->typeToken, 0) == kTrue;
        return hit != e.negate ? kTrue : kFalse;
      }
      case Op::kInSelect:
      case Op::kQuantified: {
        const ImdbValue v = Eval(*e.args[0], env);
        std::vector<std::vector<ImdbValue>> rows;
        if (!ExecSubselect(*e.select, env, rows, 0)) return kFalse;
        const int32_t cmp = e.op == Op::kInSelect ? kTokEqual : e.code;
        const bool all = e.op == Op::kQuantified && e.all;
        // ALL over no rows is true, ANY false; IN like ANY.
        Truth t = all ? kTrue : kFalse;
        // A deciding row ends the loop: a false one for ALL, a true one for ANY and IN. An unknown
        // row only marks the result and a later row may still settle it. For 5 > ALL over 3, NULL,
        // 9 the result goes from true to unknown to false.
        for (const auto& row : rows) {
          const Truth r = row.empty() ? kUnknown : Compare(cmp, v, row[0], e.args[0]->typeToken, 0);
          if (all) {
            if (r == kFalse) {
              t = kFalse;
              break;
            }
            if (r == kUnknown) t = kUnknown;
          } else {
            if (r == kTrue) {
              t = kTrue;
              break;
            }
            if (r == kUnknown) t = kUnknown;
          }
        }
        // Negation is applied to IN alone, and unknown stays unknown, so NOT IN over rows with a
        // NULL and no match doesn't let a row through.
        if (e.op == Op::kInSelect && e.negate && t != kUnknown) t = t == kTrue ? kFalse : kTrue;
        return t;
      }
      case Op::kExists: {
        std::vector<std::vector<ImdbValue>> rows;
        // One row proves existence, hence the limit of 1.
        if (!ExecSubselect(*e.select, env, rows, 1)) return kFalse;
        return rows.empty() == e.negate ? kTrue : kFalse;
      }
      default: {
        // A bare value used as a condition: NULL is unknown, a number is true unless zero, and a
        // text or blob is true unless empty.
        const ImdbValue v = Eval(e, env);
        if (v.IsNull()) return kUnknown;
        if (v.kind == ImdbValue::kInt) return v.i != 0 ? kTrue : kFalse;
        if (v.kind == ImdbValue::kDouble) return v.d != 0 ? kTrue : kFalse;
        return v.s.empty() ? kFalse : kTrue;
      }
    }
  }

  // A value as the text a date or number column shows it.
  static std::string Text(const ImdbValue& v) {
    char buffer[64];
    switch (v.kind) {
      case ImdbValue::kInt:
        ImdbInt64ToStr(v.i, buffer);
        return buffer;
      case ImdbValue::kDouble:
        // Fifteen significant digits hide the noise of the binary form: 0.1 shows as 0.1 and 3.0
        // as 3.
        std::snprintf(buffer, sizeof buffer, "%.15g", v.d);
        return buffer;
      case ImdbValue::kNull:
        return {};
      default:
        return v.s;
    }
  }

  // A text compared with a date column is read as a date.
  ImdbValue AsColumnValue(const ImdbValue& v, int32_t type) {
    // Date columns are compared as integers, so a text must be parsed first. Other values, and
    // texts that face another type, pass unchanged.
    if (v.kind != ImdbValue::kText || !IsDateType(type)) return v;
    CImdbDateTime dates;
    uint32_t code = 0;
    const uint32_t length = static_cast<uint32_t>(v.s.size());
    const int64_t when = type == kTypeDate   ? dates.ParseDate(v.s.c_str(), length, db_.dateOrder, &code)
                         : type == kTypeTime ? dates.ParseTime(v.s.c_str(), length, &code)
                                             : dates.ParseDateTime(v.s.c_str(), length, db_.dateOrder, &code);
    // A text that can't be read as a date is an error and not just a failed match. The NULL
    // returned here makes Compare answer unknown, and the recorded error then stops the run.
    if (code) {
      Fail(code);
      return {};
    }
    return ImdbValue::Int(when);
  }

  // Each side is converted by the type of the other, since it is the column's type that tells how
  // the text opposite it is to be read. Both conversions must come before the NULL test, because a
  // conversion can itself give NULL.
  Truth Compare(int32_t code, ImdbValue a, ImdbValue b, int32_t typeA, int32_t typeB) {
    a = AsColumnValue(a, typeB);
    b = AsColumnValue(b, typeA);
    if (a.IsNull() || b.IsNull()) return kUnknown;
    bool ok = true;
    const int r = CompareValues(a, b, &ok);
    // Kinds that can't be compared, such as a text and a number, raise an error here, in contrast
    // to SortCompare.
    if (!ok) {
      Fail(507);
      return kUnknown;
    }
    bool hit = false;
    switch (code) {
      case kTokLess:
        hit = r < 0;
        break;
      case kTokLessEqual:
        hit = r <= 0;
        break;
      case kTokEqual:
        hit = r == 0;
        break;
      case kTokNotEqual:
        hit = r != 0;
        break;
      case kTokGreaterEqual:
        hit = r >= 0;
        break;
      case kTokGreater:
        hit = r > 0;
        break;
      default:
        break;
    }
    return hit ? kTrue : kFalse;
  }

  // Applies one arithmetic operator to two values. Integers stay integers and a double on either
  // side makes the result a double.
  ImdbValue Arithmetic(Op op, const ImdbValue& a, const ImdbValue& b) {
    if (op == Op::kAdd) {
      // A missing operand is left out of a sum.
      if (a.IsNull()) return b;
      if (b.IsNull()) return a;
      // With a text on either side, + joins the two as text: 'a' + 1 gives "a1". This has to come
      // before the test for numbers, which would reject the text.
      if (a.kind == ImdbValue::kText || b.kind == ImdbValue::kText) return ImdbValue::Text(Text(a) + Text(b));
    }
    if (a.IsNull() || b.IsNull()) return {};
    if (!a.IsNumber() || !b.IsNumber()) {
      Fail(529);
      return {};
    }
    if (a.kind == ImdbValue::kInt && b.kind == ImdbValue::kInt) {
      // The sums are done unsigned so that an overflow wraps around, where signed overflow would
      // be undefined.
      const uint64_t x = static_cast<uint64_t>(a.i), y = static_cast<uint64_t>(b.i);
      switch (op) {
        case Op::kAdd:
          return ImdbValue::Int(static_cast<int64_t>(x + y));
        case Op::kSub:
          return ImdbValue::Int(static_cast<int64_t>(x - y));
        case Op::kMul:
          return ImdbValue::Int(static_cast<int64_t>(x * y));
        case Op::kDiv:
          // Integer division by zero gives NULL. The smallest integer divided by -1 has no 64-bit
          // result, so it gives NULL too; the remainder below needs the same guard. Otherwise the
          // fraction is cut off: 7 / 2 is 3.
          if (b.i == 0 || (a.i == INT64_MIN && b.i == -1)) return {};
          return ImdbValue::Int(a.i / b.i);
        default:
          if (b.i == 0 || (a.i == INT64_MIN && b.i == -1)) return {};
          return ImdbValue::Int(a.i % b.i);
      }
    }
    const double x = a.AsDouble(), y = b.AsDouble();
    switch (op) {
      case Op::kAdd:
        return ImdbValue::Double(x + y);
      case Op::kSub:
        return ImdbValue::Double(x - y);
      case Op::kMul:
        return ImdbValue::Double(x * y);
      case Op::kDiv:
        return ImdbValue::Double(x / y);
      default: {
        // The remainder of doubles is taken on their whole parts: 7.9 % 3.2 becomes 7 % 3, which
        // is 1. The bound of 9.2e18 lies just under the 64-bit limit, so the casts that follow
        // stay in range.
        if (!std::isfinite(x) || !std::isfinite(y) || std::fabs(x) >= 9.2e18 || std::fabs(y) >= 9.2e18) return {};
        const int64_t p = static_cast<int64_t>(x), q = static_cast<int64_t>(y);
        if (q == 0 || (p == INT64_MIN && q == -1)) return {};
        return ImdbValue::Double(static_cast<double>(p % q));
      }
    }
  }

  // Evaluates a built-in function on its arguments, which are all computed first. There must be at
  // least one, and a NULL in the first place makes the result NULL.
  ImdbValue Function(const Expr& e, const Env& env) {
    std::vector<ImdbValue> a;
    for (const auto& arg : e.args) a.push_back(Eval(*arg, env));
    if (a[0].IsNull()) return {};
    // The functions work on the text form, so a number is accepted as well: LEFT of 1234 with 2
    // gives "12".
    const std::string text = Text(a[0]);
    auto count = [&](size_t i) { return a[i].kind == ImdbValue::kDouble ? static_cast<int64_t>(a[i].d) : a[i].i; };
    // An empty text result becomes NULL, in line with Entry, which stores an empty text as NULL.
    auto textOrNull = [](std::string s) { return s.empty() ? ImdbValue{} : ImdbValue::Text(std::move(s)); };
    switch (e.code) {
      case kKwLtrim: {
        size_t p = 0;
        while (p < text.size() && text[p] == ' ') ++p;
        return textOrNull(text.substr(p));
      }
      case kKwRtrim: {
        size_t p = text.size();
        while (p > 0 && text[p - 1] == ' ') --p;
        return textOrNull(text.substr(0, p));
      }
      case kKwUpper:
      case kKwLower: {
        std::string out = text;
        for (char& c : out) {
          // Only the ASCII letters change case, 32 being the distance between the two alphabets.
          // Other bytes are left alone.
          if (e.code == kKwUpper && c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
          if (e.code == kKwLower && c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
        }
        return textOrNull(out);
      }
      case kKwToDate: {
        CImdbDateTime dates;
        uint32_t code = 0;
        const int64_t when =
            dates.ParseDateTime(text.c_str(), static_cast<uint32_t>(text.size()), db_.dateOrder, &code);
        // An unreadable date gives NULL here and raises no error, unlike the implicit conversion
        // in AsColumnValue.
        if (code) return {};
        return ImdbValue::Int(when);
      }
      case kKwToNumber: {
        // strtod reads as far as the text looks like a number: "12abc" gives 12 and "abc" gives 0.
        // The result is a double even for whole numbers.
        const double d = std::strtod(text.c_str(), nullptr);
        return ImdbValue::Double(d);
      }
      case kKwNchar:
        // The length is counted in bytes.
        return ImdbValue::Int(static_cast<int64_t>(text.size()));
      case kKwLeft:
      case kKwRight: {
        if (a[1].IsNull()) return {};
        const int64_t n = count(1);
        if (n < 1) return {};
        // A count beyond the text takes the whole text, which also keeps the start for RIGHT from
        // going below zero. RIGHT of "hello" with 2 starts at 5 - 2 = 3 and gives "lo".
        const size_t take = std::min<size_t>(static_cast<size_t>(n), text.size());
        return textOrNull(e.code == kKwLeft ? text.substr(0, take) : text.substr(text.size() - take));
      }
      case kKwMid: {
        if (a[1].IsNull() || a[2].IsNull()) return {};
        const int64_t s = count(1);
        int64_t n = count(2);
        if (n < 1 || s < 1) return {};
        const int64_t length = static_cast<int64_t>(text.size());
        // Positions count from 1. MID of "hello" from 4 for 10 has p = 3, and as 3 + 10 runs past
        // 5 the count becomes 2, giving "lo". A start right behind the last character leaves a
        // count of 0 and so NULL.
        const int64_t p = s - 1;
        if (p > length) return {};
        if (p + n > length) n = length - p;
        if (n <= 0) return {};
        return textOrNull(text.substr(static_cast<size_t>(p), static_cast<size_t>(n)));
      }
      case kKwCharindex:
      case kKwRegindex:
      case kKwRegexp:
      case kKwSubstring: {
        if (a[1].IsNull()) return e.code == kKwCharindex || e.code == kKwRegindex ? ImdbValue::Int(0) : ImdbValue{};
        const std::string needle = Text(a[1]);
        // The second argument is searched for as plain text. For "hello" and "ll" the hit is at 2,
        // so the index functions return 3, counted from 1, with 0 for no hit. Of the other two,
        // one returns the needle itself and the other the rest from the hit on, "llo".
        const size_t at = text.find(needle);
        if (e.code == kKwCharindex || e.code == kKwRegindex)
          return ImdbValue::Int(at == std::string::npos ? 0 : static_cast<int64_t>(at) + 1);
        if (at == std::string::npos) return {};
        return textOrNull(e.code == kKwRegexp ? needle : text.substr(at));
      }
      default:
        return {};
    }
  }

  void Fail(uint32_t code) {
    // The first error wins, since later ones may just follow from the NULLs that the first one
    // left behind.
    if (!error) error = code;
  }

  // --- queries -------------------------------------------------------------

  // Runs a subselect; `limit` stops after that many rows (0: all). The
  // results of uncorrelated subselects are kept for the run.
  bool ExecSubselect(const Select& s, const Env& env, std::vector<std::vector<ImdbValue>>& rows, size_t limit) {
    // An uncorrelated subselect gives the same rows for each outer row, so it runs once and is
    // then found by the address of its node. The statement tree must therefore stay in place as
    // long as the engine does.
    if (!s.correlated) {
      auto found = cache_.find(&s);
      if (found != cache_.end()) {
        rows = found->second;
        return true;
      }
    }
    CImdbCursor cursor;
    // A result that goes into the cache is computed in full. A limit would leave cut-off rows
    // there for later calls.
    if (!RunSelect(s, &env, cursor, s.correlated ? limit : 0)) return false;
    rows.clear();
    rows.reserve(cursor.rows.size());
    for (const ImdbRows::Row row : cursor.rows) rows.emplace_back(row.begin(), row.end());
    if (!s.correlated) cache_[&s] = rows;
    return true;
  }

  // Collects which tables of the query at `level` an expression reads, as one bit per FROM
  // position: a column of table 2 sets the value 4. `outer` is set when a column belongs to a
  // query further out. Positions from 64 on don't fit into the mask and are left out, which Join
  // allows for.
  static void TablesOf(const Expr& e, int level, uint64_t* mask, bool* outer) {
    if (e.op == Op::kColumn) {
      if (e.level == level && e.table < 64) *mask |= uint64_t{1} << e.table;
      if (e.level > level) *outer = true;
    }
    for (const auto& a : e.args) TablesOf(*a, level, mask, outer);
    // Inside a subselect the same tables are one level further away, so the level sought goes up
    // by one.
    if (e.select) SelectTables(*e.select, level + 1, mask, outer);
  }
  static void SelectTables(const Select& s, int level, uint64_t* mask, bool* outer) {
    auto walk = [&](const Expr* e) {
      // Parts such as WHERE or HAVING may be absent, so null expressions are skipped.
      if (e) TablesOf(*e, level, mask, outer);
    };
    for (const auto& r : s.from) walk(r.on.get());
    for (const auto& i : s.items) walk(i.expr.get());
    walk(s.where.get());
    for (const auto& g : s.groupBy) walk(g.get());
    walk(s.having.get());
    for (const auto& o : s.orderBy) walk(o.expr.get());
  }

  static void Conjuncts(const Expr* e, std::vector<const Expr*>& out) {
    // Splits a condition at its ANDs into terms that can be tested at different times, in their
    // written order. An OR stays in one piece: a = 1 AND (b = 2 OR c = 3) gives two terms. No
    // condition gives no terms.
    if (!e) return;
    if (e->op == Op::kAnd) {
      Conjuncts(e->args[0].get(), out);
      Conjuncts(e->args[1].get(), out);
    } else {
      out.push_back(e);
    }
  }

  // Candidate rows of a table: through an index when a term `col = value`
  // names an indexed column, else every row.
  std::vector<uint8_t*> Candidates(const Select& s, int t, const std::vector<const Expr*>& terms, const Env* outer) {
    // The result may hold more rows than the terms allow, because at most one term is used for the
    // lookup. Callers therefore still test the terms on each row.
    CImdbTable* table = s.from[t].table;
    for (const Expr* term : terms) {
      if (term->op != Op::kCompare || term->code != kTokEqual) continue;
      for (int side = 0; side < 2; ++side) {
        const Expr& col = *term->args[side];
        const Expr& val = *term->args[1 - side];
        if (col.op != Op::kColumn || col.level != 0 || col.table != t) continue;
        uint64_t mask = 0;
        bool out = false;
        TablesOf(val, 0, &mask, &out);
        // The value must be known before any row of this query is chosen, so it may not read a
        // table of this query. Columns of enclosing queries are fine and are read through the
        // outer scope.
        if (mask || val.op == Op::kScalarSelect) continue;
        const bool unique = TestBit(table->uniqueColumns, col.column);
        if (!unique && !TestBit(table->multiColumns, col.column)) continue;
        Env env;
        env.sel = &s;
        env.outer = outer;
        // The value gets the same conversion as in Compare, so the index finds the rows that a
        // scan would have accepted.
        ImdbValue v = AsColumnValue(Eval(val, env), col.typeToken);
        if (error) return {};
        ImdbKeyValue key;
        key.storageClass = static_cast<ImdbStorageClass>(table->storageClass[col.column]);
        // Nothing equals NULL, so the empty list is the exact answer.
        if (v.IsNull()) return {};
        switch (key.storageClass) {
          case ImdbStorageClass::kInteger:
          case ImdbStorageClass::kCounter:
            if (v.kind == ImdbValue::kDouble) {
              // No integer equals 2.5, so a fraction finds no row, while 3.0 is looked up as 3.
              // The bound on the size keeps the cast in range.
              if (v.d != std::trunc(v.d) || std::fabs(v.d) > 9e18) return {};
              v = ImdbValue::Int(static_cast<int64_t>(v.d));
            }
            // A value of another kind can't serve as a key. The loop moves on to the next side or
            // term, and in the end to the full scan, where Compare reports the mismatch.
            if (v.kind != ImdbValue::kInt) continue;
            key.integer = v.i;
            break;
          case ImdbStorageClass::kDouble:
            if (!v.IsNumber()) continue;
            key.real = v.AsDouble();
            break;
          case ImdbStorageClass::kCharacter:
            if (v.kind != ImdbValue::kText) continue;
            // The key borrows the bytes of v, which has to live until the lookup below is done.
            key.text = v.s.c_str();
            key.length = static_cast<uint32_t>(v.s.size());
            break;
          default:
            continue;
        }
        if (unique) {
          uint8_t* row = db_.FindUniqueRow(table, col.column, key);
          return row ? std::vector<uint8_t*>{row} : std::vector<uint8_t*>{};
        }
        return db_.FindIndexedRows(table, col.column, key);
      }
    }
    std::vector<uint8_t*> rows;
    rows.reserve(table->count);
    // The full scan, in the order in which the instance hands out the table's rows.
    for (uint8_t* row = db_.FirstRow(table); row; row = db_.NextRow(table, row)) rows.push_back(row);
    return rows;
  }

  bool Passes(const std::vector<const Expr*>& terms, const Env& env) {
    // Terms are tested in order and the first one that isn't true ends the test. An empty list
    // passes.
    for (const Expr* term : terms)
      if (Test(*term, env) != kTrue) return false;
    return !error;
  }

  // The joined tuples of the FROM list, with the WHERE applied.
  bool Join(const Select& s, const Env* outer, TupleSet& out) {
    const int n = static_cast<int>(s.from.size());
    bool outerJoin = false;
    for (const TableRef& r : s.from)
      outerJoin = outerJoin || r.join == JoinKind::kLeft || r.join == JoinKind::kRight || r.join == JoinKind::kFull;
    // Where terms go to the first join step that has all their tables, unless
    // an outer join must see every row first.
    std::vector<const Expr*> whereTerms;
    Conjuncts(s.where.get(), whereTerms);
    std::vector<std::vector<const Expr*>> stepTerms(n);
    std::vector<const Expr*> lateTerms;
    for (const Expr* term : whereTerms) {
      uint64_t mask = 0;
      bool out = false;
      TablesOf(*term, 0, &mask, &out);
      // With an outer join in the list, an early test could drop a row that should come out with
      // NULLs beside it, so the whole WHERE waits until the end. Beyond 64 tables the mask is
      // incomplete and can't tell when a term is ready.
      if (outerJoin || n > 64) {
        lateTerms.push_back(term);
        continue;
      }
      // A term waits for the last table it reads: one on tables 0 and 2 has mask 5 and runs at
      // step 2. A term that reads none of the tables runs at step 0.
      int last = 0;
      for (int t = 0; t < n; ++t)
        if (mask >> t & 1) last = t;
      stepTerms[last].push_back(term);
    }
    Env env;
    env.sel = &s;
    env.outer = outer;
    TupleSet current;
    current.width = static_cast<size_t>(n);
    {
      std::vector<const Expr*> single;
      for (const Expr* term : stepTerms[0]) single.push_back(term);
      std::vector<uint8_t*> rows = Candidates(s, 0, single, outer);
      if (error) return false;
      // With one table and no terms, the list of rows already is the list of tuples, so it is
      // taken over without copying.
      if (n == 1 && single.empty()) {
        current.cells = std::move(rows);
      } else {
        Tuple tuple(n, nullptr);
        // The scope points at the tuple's storage, so putting another row into the tuple changes
        // what the terms see. The tuple must not be resized after this.
        env.rows = tuple.data();
        current.cells.reserve(rows.size() * current.width);
        for (uint8_t* row : rows) {
          tuple[0] = row;
          if (Passes(single, env)) current.push(tuple.data());
          if (error) return false;
        }
      }
    }
    for (int t = 1; t < n; ++t) {
      const TableRef& ref = s.from[t];
      std::vector<const Expr*> terms;
      // The terms of ON and WHERE can be mixed here because WHERE terms reach a step only when the
      // query has no outer join, and for inner joins the two mean the same.
      Conjuncts(ref.on.get(), terms);
      for (const Expr* term : stepTerms[t]) terms.push_back(term);
      if (!JoinStep(s, t, ref.join, terms, outer, current)) return false;
    }
    if (!lateTerms.empty()) {
      TupleSet kept;
      kept.width = current.width;
      for (size_t i = 0; i < current.size(); ++i) {
        // The scope points straight into the joined tuples, which stay unchanged until the swap
        // after the loop.
        env.rows = current.at(i);
        if (Passes(lateTerms, env)) kept.push(current.at(i));
        if (error) return false;
      }
      current.cells.swap(kept.cells);
    }
    out = std::move(current);
    return true;
  }

  // Joins table t to the tuples so far. An equality between a column of t
  // and an expression over the earlier tables is hashed.
  bool JoinStep(const Select& s, int t, JoinKind kind, const std::vector<const Expr*>& terms, const Env* outer,
                TupleSet& current) {
    // One bit for each table before t: t = 3 gives 7. Shifting a 64-bit number by 64 is undefined,
    // hence the separate case.
    const uint64_t before = t >= 64 ? ~uint64_t{0} : (uint64_t{1} << t) - 1;
    const Expr* hashCol = nullptr;
    const Expr* hashVal = nullptr;
    std::vector<const Expr*> rest;
    std::vector<const Expr*> ownTerms;  // terms on t alone, for index lookups
    for (const Expr* term : terms) {
      uint64_t all = 0;
      bool out = false;
      TablesOf(*term, 0, &all, &out);
      if (!hashCol && term->op == Op::kCompare && term->code == kTokEqual) {
        for (int side = 0; side < 2 && !hashCol; ++side) {
          const Expr& col = *term->args[side];
          const Expr& val = *term->args[1 - side];
          if (col.op != Op::kColumn || col.level != 0 || col.table != t) continue;
          uint64_t mask = 0;
          bool o = false;
          TablesOf(val, 0, &mask, &o);
          // The value must read at least one earlier table and none from t on, since only the
          // earlier rows are known when it is computed. An equality with a constant isn't hashed
          // but can serve Candidates as an index lookup.
          if (mask == 0 || (mask & ~before) || val.op == Op::kScalarSelect) continue;
          hashCol = &col;
          hashVal = &val;
        }
        // The term that gave the hash key is proved by the match of the keys, so it isn't tested
        // again with the rest.
        if (hashCol && (hashCol == term->args[0].get() || hashCol == term->args[1].get())) continue;
      }
      // In a RIGHT or FULL join a row of t that fails the condition must still come out beside
      // NULLs, so no term may narrow the rows of t beforehand. The index is left to the kinds that
      // aren't outer joins.
      if (t < 64 && all == (uint64_t{1} << t) && kind != JoinKind::kRight && kind != JoinKind::kFull &&
          kind != JoinKind::kLeft)
        ownTerms.push_back(term);
      // Terms meant for the index are tested here as well, because Candidates may have used
      // another one.
      rest.push_back(term);
    }
    const std::vector<uint8_t*> rows = Candidates(s, t, ownTerms, outer);
    Env env;
    env.sel = &s;
    env.outer = outer;
    TupleSet next;
    next.width = current.width;
    // As many tuples as before, and the unmatched rows of t when they stay:
    // exact for joins that meet one to one.
    next.cells.reserve(current.cells.size() +
                       (kind == JoinKind::kRight || kind == JoinKind::kFull ? rows.size() * current.width : 0));
    Tuple tuple(current.width, nullptr);
    // Marks the rows of t that took part in a match, so that a RIGHT or FULL join can add the
    // others afterwards.
    std::vector<char> matchedRight(rows.size(), 0);
    const bool keepLeft = kind == JoinKind::kLeft || kind == JoinKind::kFull;
    const bool keepRight = kind == JoinKind::kRight || kind == JoinKind::kFull;
    // Puts row r beside the current tuple and keeps the pair if the remaining terms hold. False
    // can mean no match or an error, so callers look at error after the call.
    auto emit = [&](size_t r) -> bool {
      tuple[t] = rows[r];
      env.rows = tuple.data();
      const bool ok = Passes(rest, env);
      if (error) return false;
      if (ok) {
        next.push(tuple.data());
        matchedRight[r] = 1;
      }
      return ok;
    };
    if (hashCol) {
      // The rows of t by the hash of their key, in row order within a hash;
      // a hit is confirmed on the key itself.
      struct Hashed {
        uint64_t hash;
        uint32_t row;
        bool operator<(const Hashed& other) const { return hash != other.hash ? hash < other.hash : row < other.row; }
      };
      const CImdbTable* own = s.from[t].table;
      auto keyOf = [&](size_t r, std::string& key) {
        key.clear();
        const ImdbValue v = ReadColumn(own, rows[r], hashCol->column);
        // A NULL key equals nothing, so the row isn't entered. It stays unmatched and still
        // appears in a RIGHT or FULL join.
        if (v.IsNull()) return false;
        AppendKey(key, v);
        return true;
      };
      const std::hash<std::string> hasher;
      std::vector<Hashed> hash;
      hash.reserve(rows.size());
      std::string key, other;
      for (size_t r = 0; r < rows.size(); ++r)
        if (keyOf(r, key)) hash.push_back({hasher(key), static_cast<uint32_t>(r)});
      std::sort(hash.begin(), hash.end());
      for (size_t i = 0; i < current.size(); ++i) {
        std::copy(current.at(i), current.at(i) + current.width, tuple.begin());
        env.rows = tuple.data();
        // The earlier side is converted like a compared value, so a text meets a date column as a
        // date. AppendKey then makes an integer and an equal double meet in one key.
        const ImdbValue v = AsColumnValue(Eval(*hashVal, env), hashCol->typeToken);
        if (error) return false;
        bool any = false;
        if (!v.IsNull()) {
          key.clear();
          AppendKey(key, v);
          const uint64_t h = hasher(key);
          // Entries are ordered by hash and then by row, so the pair of h and 0 lands on the first
          // entry with this hash. The loop runs on while the hash stays the same.
          for (auto it = std::lower_bound(hash.begin(), hash.end(), Hashed{h, 0}); it != hash.end() && it->hash == h;
               ++it) {
            // Different keys can share a hash, so the row's key is built again and compared in
            // full.
            if (!keyOf(it->row, other) || other != key) continue;
            if (emit(it->row)) any = true;
            if (error) return false;
          }
        }
        // A tuple without a match is kept once, with a null row for t whose columns read as NULL.
        if (!any && keepLeft) {
          tuple[t] = nullptr;
          next.push(tuple.data());
        }
      }
    } else {
      for (size_t i = 0; i < current.size(); ++i) {
        std::copy(current.at(i), current.at(i) + current.width, tuple.begin());
        bool any = false;
        // Without an equality to hash, each tuple is tried against each row, so the work grows
        // with the product of the two counts.
        for (size_t r = 0; r < rows.size(); ++r) {
          if (emit(r)) any = true;
          if (error) return false;
        }
        if (!any && keepLeft) {
          tuple[t] = nullptr;
          next.push(tuple.data());
        }
      }
    }
    if (keepRight) {
      for (size_t r = 0; r < rows.size(); ++r) {
        if (matchedRight[r]) continue;
        // A row of t that matched nothing comes out with null rows for the other tables. These
        // follow after the tuples found above.
        std::fill(tuple.begin(), tuple.end(), nullptr);
        tuple[t] = rows[r];
        next.push(tuple.data());
      }
    }
    current.cells.swap(next.cells);
    return true;
  }

  // The groups of a query side by side: the first tuple of each and, for
  // each aggregate, its running value and count. The values seen are kept
  // only when some aggregate is over DISTINCT values.
  struct Groups {
    // Width and aggregates must be set before the first Add, as the arrays have no borders of
    // their own. With 3 aggregates, the second one of group 2 is at 2 * 3 + 1 = 7.
    size_t width = 0;
    size_t aggregates = 0;
    size_t count = 0;
    bool distinct = false;
    std::vector<uint8_t*> first;
    std::vector<ImdbValue> values;
    std::vector<int64_t> counts;
    std::vector<std::unordered_set<std::string>> seen;

    void Add(uint8_t* const* tuple) {
      // The first tuple is kept because select items outside aggregates are evaluated on it when
      // the group is put out.
      first.insert(first.end(), tuple, tuple + width);
      values.resize(values.size() + aggregates);
      counts.resize(counts.size() + aggregates, 0);
      if (distinct) seen.resize(seen.size() + aggregates);
      ++count;
    }
  };

  // Adds one tuple to the running values of its group. Finish turns them into results once all
  // tuples are in.
  void Accumulate(const Select& s, Groups& g, size_t group, const Env& env) {
    const size_t base = group * g.aggregates;
    for (size_t k = 0; k < s.aggregates.size(); ++k) {
      const Expr& a = *s.aggregates[k];
      ImdbValue v;
      if (a.args[0]->op == Op::kStar) {
        // COUNT(*) feeds a constant, so a row counts whatever it holds. Other aggregates skip
        // NULLs, so COUNT of a column counts its values only.
        v = ImdbValue::Int(1);
      } else {
        v = Eval(*a.args[0], env);
        if (v.IsNull()) continue;
      }
      if (a.distinct) {
        std::string key;
        AppendKey(key, v);
        // A value whose key is already in the group's set is left out of both the count and the
        // total. As the keys of 3 and 3.0 agree, they count once.
        if (!g.seen[base + k].insert(key).second) continue;
      }
      ImdbValue& acc = g.values[base + k];
      ++g.counts[base + k];
      switch (a.code) {
        case kAggCount:
          break;
        case kAggSum:
        case kAggAvg:
          if (!v.IsNumber()) {
            Fail(532);
            return;
          }
          // Totals are kept as doubles even for integers. The value starts as NULL, which is read
          // as 0.0 at the first addition.
          acc = ImdbValue::Double((acc.kind == ImdbValue::kDouble ? acc.d : 0.0) + v.AsDouble());
          break;
        case kAggMin:
        case kAggMax:
          // The first value is taken as it is, because the running value is still NULL. Later ones
          // replace it only when strictly smaller or larger.
          if (acc.IsNull() || (a.code == kAggMin ? SortCompare(v, acc) < 0 : SortCompare(v, acc) > 0)) acc = v;
          break;
        default:
          break;
      }
    }
  }

  // Replaces the running values of one group by the results, so it must run once per group and
  // before HAVING or the items are evaluated. A total of 10 over 4 values gives an average of 2.5.
  // Without any values SUM and AVG are 0, while MIN and MAX stay NULL.
  void Finish(const Select& s, Groups& g, size_t group) {
    const size_t base = group * g.aggregates;
    for (size_t k = 0; k < s.aggregates.size(); ++k) {
      const Expr& a = *s.aggregates[k];
      ImdbValue& acc = g.values[base + k];
      const int64_t n = g.counts[base + k];
      if (a.code == kAggCount) acc = ImdbValue::Int(n);
      const double total = acc.kind == ImdbValue::kDouble ? acc.d : 0.0;
      if (a.code == kAggSum) acc = ImdbValue::Double(total);
      if (a.code == kAggAvg) acc = ImdbValue::Double(n ? total / static_cast<double>(n) : 0.0);
    }
  }

  // A sort entry of one numeric key: the number in a form whose integer
  // order is the number's, NULLs in a group of their own.
  struct NumberEntry {
    int64_t key;
    uint32_t row;
    uint32_t group;  // 0 for NULL
  };

  // A double as an integer of the same order; -0 is 0.
  static int64_t OrderedBits(double d) {
    if (d == 0) d = 0;
    int64_t bits;
    std::memcpy(&bits, &d, 8);
    // Positive doubles already sort like their bits, but negative ones sort the wrong way round.
    // Flipping the lower 63 bits mends this: -1.0 and -2.0 begin with the hex digits BFF and C00,
    // which as signed integers puts -1.0 first. After the flip they begin with C00 and BFF, so
    // -2.0 comes first.
    return bits < 0 ? bits ^ std::numeric_limits<int64_t>::max() : bits;
  }

  // NULLs sort after the numbers in both directions; ties keep their order.
  static void SortNumberEntries(std::vector<NumberEntry>& entries, bool descending, std::vector<uint32_t>& order) {
    std::sort(entries.begin(), entries.end(), [descending](const NumberEntry& a, const NumberEntry& b) {
      // The group is compared before the direction plays a part, which keeps NULLs at the end. The
      // row number breaks ties because std::sort doesn't keep the order of equal entries.
      if (a.group != b.group) return a.group > b.group;
      if (a.key != b.key) return descending ? a.key > b.key : a.key < b.key;
      return a.row < b.row;
    });
    order.resize(entries.size());
    for (size_t k = 0; k < entries.size(); ++k) order[k] = entries[k].row;
  }

  // One key whose values are all integers, or all doubles, besides NULLs:
  // sorted on plain numbers.
  static bool SortByOneNumber(std::vector<uint32_t>& order, const std::vector<ImdbValue>& keys, bool descending) {
    // False means that the values don't fit and that `order` is untouched, so the caller can still
    // run the general sort. NULLs don't count against either kind.
    bool ints = true, doubles = true;
    for (uint32_t r : order) {
      const ImdbValue& v = keys[r];
      if (v.IsNull()) continue;
      // The bits of a NaN would give it a rank that CompareValues doesn't, so such keys are left
      // to the general sort.
      if (v.kind == ImdbValue::kDouble && std::isnan(v.d)) return false;
      ints = ints && v.kind == ImdbValue::kInt;
      doubles = doubles && v.kind == ImdbValue::kDouble;
      if (!ints && !doubles) return false;
    }
    std::vector<NumberEntry> entries;
    entries.reserve(order.size());
    for (uint32_t r : order) {
      const ImdbValue& v = keys[r];
      if (v.IsNull()) {
        entries.push_back({0, r, 0});
      } else {
        entries.push_back({ints ? v.i : OrderedBits(v.d), r, 1});
      }
    }
    SortNumberEntries(entries, descending, order);
    return true;
  }

  // The one ORDER BY key when it is an integer column of this query's
  // tables, whose values the sort reads straight from the rows.
  static const Expr* IntegerKey(const Select& s) {
    // Anything but one plain column of this query gives null, and the keys are then evaluated in
    // the ordinary way.
    if (s.orderBy.size() != 1 || s.orderBy[0].position) return nullptr;
    const Expr& key = *s.orderBy[0].expr;
    if (key.op != Op::kColumn || key.level != 0) return nullptr;
    const auto cls = static_cast<ImdbStorageClass>(s.from[key.table].table->storageClass[key.column]);
    return cls == ImdbStorageClass::kInteger || cls == ImdbStorageClass::kCounter ? &key : nullptr;
  }

  static void SortByIntegerColumn(const Select& s, const Expr& key, const TupleSet& tuples,
                                  std::vector<uint32_t>& order) {
    const CImdbTable* table = s.from[key.table].table;
    const uint32_t slot = table->slotOffset[key.column];
    std::vector<NumberEntry> entries;
    entries.reserve(tuples.size());
    for (size_t i = 0; i < tuples.size(); ++i) {
      const uint8_t* row = tuples.at(i)[key.table];
      const auto r = static_cast<uint32_t>(i);
      // A null row from an outer join sorts as a NULL key. It has to be tested first, since the
      // null bits are read through it.
      if (!row || TestBit(reinterpret_cast<const ImdbRowHead*>(row)->nullBits, key.column)) {
        entries.push_back({0, r, 0});
      } else {
        entries.push_back({ReadSlot(row, slot), r, 1});
      }
    }
    SortNumberEntries(entries, s.orderBy[0].descending, order);
  }

  static void ApplyTop(const Select& s, std::vector<uint32_t>& order) {
    // Cuts the list to the TOP rows, so it has to run after the sort. A percentage is rounded up:
    // 10 percent of 25 rows is 2.5 and keeps 3. A count above the number of rows leaves the list
    // as it is.
    if (!s.hasTop) return;
    double n = s.top;
    if (s.topPercent) n = std::ceil(static_cast<double>(order.size()) * s.top / 100.0);
    if (n < 0) n = 0;
    if (n < static_cast<double>(order.size())) order.resize(static_cast<size_t>(n));
  }

  static bool PositionKeys(const Select& s) {
    // An ORDER BY position names an output column, whose value exists only after projection. Such
    // queries can't be sorted beforehand.
    for (const OrderKey& key : s.orderBy)
      if (key.position) return true;
    return false;
  }

  // Orders rows by their keys (`keys` holds them row after row), then keeps
  // the TOP rows.
  static void SortOrder(const Select& s, std::vector<uint32_t>& order, const std::vector<ImdbValue>& keys) {
    // A row number is also the place of its keys: key k of row r is at r * keyCount + k. The
    // numbers in `order` must therefore be those under which the keys were stored.
    const size_t keyCount = s.orderBy.size();
    // The condition does the sorting itself, so its branch is empty. If it returns false, the
    // general sort below takes over.
    if (keyCount == 1 && SortByOneNumber(order, keys, s.orderBy[0].descending)) {
    } else if (keyCount) {
      // NULL keys come last in both directions and are equal to each other.
      std::stable_sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) {
        for (size_t k = 0; k < keyCount; ++k) {
          const ImdbValue& x = keys[a * keyCount + k];
          const ImdbValue& y = keys[b * keyCount + k];
          if (x.IsNull() || y.IsNull()) {
            // Two NULLs leave the decision to the next key.
            if (x.IsNull() == y.IsNull()) continue;
            return y.IsNull();
          }
          const int r = SortCompare(x, y);
          if (r != 0) return s.orderBy[k].descending ? r > 0 : r < 0;
        }
        return false;
      });
    }
    ApplyTop(s, order);
  }

  // `sources`, when given, receives the tuple of table rows behind each
  // result row of an ungrouped query, one row per FROM position.
  bool RunSelect(const Select& s, const Env* outer, CImdbCursor& result, size_t limit,
                 std::vector<uint8_t*>* sources = nullptr) {
    // Takes one of three ways after the join: grouping, sorting before the projection, or
    // projecting and then sorting. They meet again at DISTINCT, and the column types are settled
    // last because some depend on the values.
    TupleSet tuples;
    if (!Join(s, outer, tuples)) return false;
    Env env;
    env.sel = &s;
    env.outer = outer;
    result.columns.clear();
    for (const Item& item : s.items) result.columns.push_back({item.name, kValueNull});
    // Rows with their sort keys.
    // Rows, and their sort keys side by side in one array.
    ImdbRows& outs = result.rows;
    outs.Clear();
    outs.SetWidth(s.items.size());
    std::vector<ImdbValue> keys;
    const size_t keyCount = s.orderBy.size();
    auto project = [&](const Env& e) -> bool {
      const size_t row = outs.size();
      for (const Item& item : s.items) outs.Append(Eval(*item.expr, e));
      // A position counts from 1 and is read from the row just appended, so the items must be
      // evaluated before the keys.
      for (const OrderKey& key : s.orderBy)
        keys.push_back(key.position ? outs[row][key.position - 1] : Eval(*key.expr, e));
      return !error;
    };
    bool sorted = false;
    if (s.grouped) {
      std::unordered_map<std::string, uint32_t> index;
      Groups groups;
      groups.width = tuples.width;
      groups.aggregates = s.aggregates.size();
      for (const Expr* a : s.aggregates) groups.distinct = groups.distinct || a->distinct;
      std::string key;
      for (size_t i = 0; i < tuples.size(); ++i) {
        env.rows = tuples.at(i);
        key.clear();
        // The group keys are simply strung together, as AppendKey marks the end of each part.
        // Without a GROUP BY the key is empty and the tuples share one group.
        for (const auto& g : s.groupBy) AppendKey(key, Eval(*g, env));
        // A new key gets the next group number, so groups come out in the order of their first
        // tuples.
        auto [it, fresh] = index.try_emplace(key, static_cast<uint32_t>(groups.count));
        if (fresh) groups.Add(tuples.at(i));
        Accumulate(s, groups, it->second, env);
        if (error) return false;
      }
      // The lookup table isn't needed any more, and its memory is released before the output rows
      // are built.
      index = {};
      outs.Reserve(groups.count);
      for (size_t g = 0; g < groups.count; ++g) {
        Finish(s, groups, g);
        // From here the scope shows the group's first tuple and its finished aggregates, which is
        // what HAVING and the items read.
        env.rows = groups.first.data() + g * groups.width;
        env.aggs = groups.values.data() + g * groups.aggregates;
        if (s.having && Test(*s.having, env) != kTrue) {
          if (error) return false;
          continue;
        }
        if (!project(env)) return false;
      }
    } else if (keyCount && !s.distinct && !PositionKeys(s)) {
      // Sorted before the projection: the rows are made in their order.
      std::vector<uint32_t> order;
      // Sorting tuple numbers first lets TOP cut the list before any item is evaluated. DISTINCT
      // can't go this way, since its TOP counts the rows left after duplicates are removed.
      if (const Expr* key = IntegerKey(s)) {
        SortByIntegerColumn(s, *key, tuples, order);
        ApplyTop(s, order);
      } else {
        keys.reserve(tuples.size() * keyCount);
        for (size_t i = 0; i < tuples.size(); ++i) {
          env.rows = tuples.at(i);
          for (const OrderKey& k : s.orderBy) keys.push_back(Eval(*k.expr, env));
          if (error) return false;
        }
        order.resize(tuples.size());
        for (size_t r = 0; r < order.size(); ++r) order[r] = static_cast<uint32_t>(r);
        SortOrder(s, order, keys);
      }
      outs.Reserve(order.size());
      keys.clear();
      // The rows come in key order, scattered over the table: fetch ahead.
      constexpr size_t kAhead = 32;
      for (size_t k = 0; k < order.size(); ++k) {
        // Prefetching is only a hint and doesn't fault, so the lines at 64 and 128 bytes may lie
        // past a short row. Null rows from outer joins are skipped.
        if (k + kAhead < order.size()) {
          for (size_t t = 0; t < tuples.width; ++t) {
            const uint8_t* ahead = tuples.at(order[k + kAhead])[t];
            if (!ahead) continue;
            __builtin_prefetch(ahead);
            __builtin_prefetch(ahead + 64);
            __builtin_prefetch(ahead + 128);
          }
        }
        const uint32_t r = order[k];
        env.rows = tuples.at(r);
        for (const Item& item : s.items) outs.Append(Eval(*item.expr, env));
        if (error) return false;
        if (sources) sources->insert(sources->end(), tuples.at(r), tuples.at(r) + tuples.width);
      }
      // Sort and TOP are done, so the steps below must not sort again: the output rows no longer
      // carry the tuple numbers.
      sorted = true;
    } else {
      outs.Reserve(tuples.size());
      for (size_t i = 0; i < tuples.size(); ++i) {
        env.rows = tuples.at(i);
        if (!project(env)) return false;
        // The limit is applied here alone, when no sort or DISTINCT has yet to decide which rows
        // remain.
        if (limit && s.orderBy.empty() && !s.distinct && outs.size() >= limit) break;
      }
    }
    std::vector<uint32_t> order(outs.size());
    for (size_t r = 0; r < order.size(); ++r) order[r] = static_cast<uint32_t>(r);
    if (s.distinct) {
      std::unordered_set<std::string> seen;
      std::vector<uint32_t> kept;
      for (uint32_t r : order) {
        std::string key;
        for (const ImdbValue& v : outs[r]) AppendKey(key, v);
        // The first of several equal rows stays. NULLs count as equal here because they share the
        // same key part.
        if (seen.insert(std::move(key)).second) kept.push_back(r);
      }
      order.swap(kept);
    }
    if (!sorted) {
      // This also applies TOP when there is no ORDER BY.
      SortOrder(s, order, keys);
      if (sources && !s.grouped)
        for (uint32_t r : order) sources->insert(sources->end(), tuples.at(r), tuples.at(r) + tuples.width);
    }
    // When the rows are already in their final order and none were dropped, the reordering is
    // skipped.
    bool inPlace = order.size() == outs.size();
    for (size_t r = 0; inPlace && r < order.size(); ++r) inPlace = order[r] == r;
    if (!inPlace) outs.Reorder(order);
    // One type per column: the declared type of a column, else the kind of
    // its values, doubles winning over integers.
    for (size_t c = 0; c < s.items.size(); ++c) {
      const Expr& e = *s.items[c].expr;
      int32_t type = kValueNull;
      if (e.op == Op::kColumn) {
        // A column of an enclosing query has its table there, so the scopes are climbed by the
        // column's level as in Eval.
        const Select* at = &s;
        const Env* o = outer;
        for (int l = 0; l < e.level && o; ++l) {
          at = o->sel;
          o = o->outer;
        }
        type = at->from[e.table].table->typeToken[e.column];
      } else if (e.op == Op::kAggregate && e.code == kAggCount) {
        type = kValueInteger;
      } else if (e.op == Op::kAggregate && (e.code == kAggSum || e.code == kAggAvg)) {
        type = kValueDouble;
      } else if (e.op == Op::kAggregate && e.args[0]->op == Op::kColumn && e.args[0]->level == 0) {
        // MIN and MAX of a column keep its declared type, so the smallest date is still shown as a
        // date.
        type = s.from[e.args[0]->table].table->typeToken[e.args[0]->column];
      } else {
        for (const ImdbRows::Row row : result.rows) {
          const int32_t t = ValueType(row[c]);
          if (t == kValueNull) continue;
          if (type == kValueNull || (type == kValueInteger && t == kValueDouble)) type = t;
        }
        // A column that mixes 1 and 2.5 becomes a double column and its 1 is rewritten as 1.0, so
        // that its numbers have one kind.
        if (type == kValueDouble)
          for (const ImdbRows::Row row : result.rows)
            if (row[c].kind == ImdbValue::kInt) row[c] = ImdbValue::Double(static_cast<double>(row[c].i));
      }
      result.columns[c].typeToken = type;
    }
    return true;
  }

  // --- data changes --------------------------------------------------------

  // The value list entry of one value for a column; `hold` keeps the bytes.
  bool Entry(const CImdbTable* table, uint32_t c, ImdbValue v, ImdbValueEntry& entry, ImdbValue& hold) {
    // Static because the entry keeps a pointer to it after the method has returned.
    static const uint8_t kTrueByte = 1;
    const auto cls = static_cast<ImdbStorageClass>(table->storageClass[c]);
    const int32_t type = table->typeToken[c];
    v = AsColumnValue(v, type);
    if (error) return false;
    if (v.IsNull()) {
      if (TestBit(table->notNullColumns, c)) {
        Fail(519);
        return false;
      }
      // NULL is written with 1 in the last field. A false boolean also has a null pointer, but 0
      // in that field.
      entry = {nullptr, 1, 1};
      return true;
    }
    switch (cls) {
      case ImdbStorageClass::kInteger:
      case ImdbStorageClass::kCounter:
        if (!v.IsNumber()) {
          Fail(507);
          return false;
        }
        // A double stored in an integer column loses its fraction: 2.9 becomes 2. The entry points
        // into `hold`, which the caller must keep until the row is written.
        hold = ImdbValue::Int(v.kind == ImdbValue::kInt ? v.i : static_cast<int64_t>(v.d));
        entry = {&hold.i, 8, 0};
        return true;
      case ImdbStorageClass::kDouble:
        if (!v.IsNumber()) {
          Fail(507);
          return false;
        }
        hold = ImdbValue::Double(v.AsDouble());
        entry = {&hold.d, 8, 0};
        return true;
      case ImdbStorageClass::kBoolean:
        if (!v.IsNumber()) {
          Fail(507);
          return false;
        }
        entry = {v.AsDouble() != 0 ? &kTrueByte : nullptr, 1, 0};
        return true;
      case ImdbStorageClass::kCharacter:
      case ImdbStorageClass::kBinary:
        hold = ImdbValue::Text(v.kind == ImdbValue::kText || v.kind == ImdbValue::kBlob ? v.s : Text(v));
        // The limit is measured in bytes and applies to the character types alone.
        if (IsCharType(type) && hold.s.size() > table->maxLength[c]) {
          Fail(521);
          return false;
        }
        // An empty text is stored as NULL, so the NOT NULL rule has to be tested again here.
        if (hold.s.empty()) {
          if (TestBit(table->notNullColumns, c)) {
            Fail(519);
            return false;
          }
          entry = {nullptr, 1, 1};
          return true;
        }
        entry = {hold.s.data(), static_cast<uint32_t>(hold.s.size()), 0};
        return true;
      default:
        return false;
    }
  }

  bool InsertRow(CImdbTable* table, const std::vector<uint32_t>& columns, const ImdbValue* values) {
    const uint32_t n = table->columnCount;
    std::vector<ImdbValueEntry> entries(n);
    // The entries point into this array, so it keeps its full size from the start and lives until
    // BuildRow is done.
    std::vector<ImdbValue> holds(n);
    std::vector<bool> given(n, false);
    for (size_t k = 0; k < columns.size(); ++k) {
      const uint32_t c = columns[k];
      given[c] = true;
      if (!Entry(table, c, values[k], entries[c], holds[c])) return false;
    }
    for (uint32_t c = 0; c < n; ++c) {
      if (given[c]) continue;
      if (TestBit(table->notNullColumns, c)) {
        Fail(519);
        return false;
      }
      // A column that wasn't named gets false if it is boolean. Otherwise its entry is all empty,
      // which differs from the entry of an explicit NULL.
      entries[c] = table->storageClass[c] == static_cast<uint32_t>(ImdbStorageClass::kBoolean)
                       ? ImdbValueEntry{nullptr, 1, 0}
                       : ImdbValueEntry{nullptr, 0, 0};
    }
    uint32_t code = 0;
    if (!db_.BuildRow(table, entries.data(), &code)) {
      Fail(code ? code : 7);
      return false;
    }
    return true;
  }

  // The columns that an INSERT without a column list fills.
  static std::vector<uint32_t> DefaultColumns(const CImdbTable* table) {
    // Counter and binary columns are left out. A table with a counter, a text, a binary and an
    // integer column thus takes two values when no columns are listed.
    std::vector<uint32_t> columns;
    for (uint32_t c = 0; c < table->columnCount; ++c) {
      const auto cls = static_cast<ImdbStorageClass>(table->storageClass[c]);
      if (cls != ImdbStorageClass::kCounter && cls != ImdbStorageClass::kBinary) columns.push_back(c);
    }
    return columns;
  }

  bool Insert(ImdbPrepared& p) {
    CImdbTable* table = p.target;
    const std::vector<uint32_t> columns = p.columnList ? p.columns : DefaultColumns(table);
    if (p.select) {
      CImdbCursor rows;
      // The query is finished before the first row is inserted, so a table can be filled from
      // itself without reading its own new rows.
      if (!RunSelect(*p.select, nullptr, rows, 0)) return false;
      if (rows.columns.size() != columns.size()) {
        Fail(804);
        return false;
      }
      for (const ImdbRows::Row row : rows.rows)
        if (!InsertRow(table, columns, row.values)) return false;
      return true;
    }
    if (p.values.size() < columns.size()) {
      Fail(517);
      return false;
    }
    if (p.values.size() > columns.size()) {
      Fail(518);
      return false;
    }
    std::vector<ImdbValue> values;
    Env env;
    // The scope is empty, so a column here would read as NULL. An error in a value is noticed by
    // Entry, which tests the error field for each column.
    for (const auto& v : p.values) values.push_back(Eval(*v, env));
    return InsertRow(table, columns, values.data());
  }

  // Finds the rows that an UPDATE or DELETE is about. The list is complete before anything is
  // changed, so changes can't disturb the scan or bring a row up twice.
  std::vector<uint8_t*> Matching(const Select& s) {
    std::vector<const Expr*> terms;
    Conjuncts(s.where.get(), terms);
    std::vector<uint8_t*> rows;
    Tuple tuple(1, nullptr);
    Env env;
    env.sel = &s;
    env.rows = tuple.data();
    for (uint8_t* row : Candidates(s, 0, terms, nullptr)) {
      tuple[0] = row;
      if (Passes(terms, env)) rows.push_back(row);
      if (error) return {};
    }
    return rows;
  }

  bool Update(ImdbPrepared& p) {
    CImdbTable* table = p.target;
    const Select& s = *p.select;
    const std::vector<uint8_t*> rows = Matching(s);
    if (error) return false;
    const uint32_t n = table->columnCount;
    // Every new value is computed from the rows as they were.
    std::vector<std::vector<ImdbValue>> values(rows.size());
    Tuple tuple(1, nullptr);
    Env env;
    env.sel = &s;
    env.rows = tuple.data();
    for (size_t r = 0; r < rows.size(); ++r) {
      tuple[0] = rows[r];
      // Because of this first pass, SET a = b, b = a swaps the two columns.
      for (const auto& v : p.values) values[r].push_back(Eval(*v, env));
      if (error) return false;
    }
    for (size_t r = 0; r < rows.size(); ++r) {
      // Built anew for each row, with entries filled in only for the assigned columns.
      std::vector<ImdbValueEntry> entries(n);
      std::vector<ImdbValue> holds(n);
      for (size_t k = 0; k < p.columns.size(); ++k)
        if (!Entry(table, p.columns[k], values[r][k], entries[p.columns[k]], holds[p.columns[k]])) return false;
      uint32_t code = 0;
      if (!db_.UpdateRow(table, rows[r], entries.data(), &code)) {
        Fail(code ? code : 7);
        return false;
      }
    }
    return true;
  }

  bool Delete(ImdbPrepared& p) {
    const std::vector<uint8_t*> rows = Matching(*p.select);
    if (error) return false;
    // The rows were collected first, so deleting one doesn't cut the walk through the table short.
    for (uint8_t* row : rows) db_.DeleteRow(p.target, row);
    return true;
  }

  // GRAB: the rows of a query, taken out of the tables that its columns come
  // from. The result keeps them until it is closed; the rows that an outer
  // join did not find are never taken.
  bool ExecGrab(ImdbPrepared& p, CImdbCursor& result) {
    const Select& s = *p.select;
    // One flag per FROM position. A table that gives no column to the result keeps its rows.
    std::vector<bool> listed(s.from.size(), false);
    for (const Item& item : s.items) {
      // Each item must be a plain column of this query, as a computed value wouldn't say which
      // table it comes from.
      if (item.expr->op != Op::kColumn || item.expr->level != 0) {
        Fail(309);
        return false;
      }
      listed[static_cast<size_t>(item.expr->table)] = true;
    }
    // A grouped or distinct row stands for several table rows, so there is no single row to take.
    if (s.grouped || s.distinct) {
      Fail(309);
      return false;
    }
    // The rows shown are the rows taken: TOP and ORDER BY decide both.
    std::vector<uint8_t*> members;
    if (!RunSelect(s, nullptr, result, 0, &members)) return false;
    const size_t width = s.from.size();
    // The list is flat, one pointer per FROM position for each result row. With two tables, result
    // row 3 has its pointers at 6 and 7.
    for (size_t m = 0; m + width <= members.size(); m += width)
      for (size_t t = 0; t < width; ++t)
        if (listed[t] && members[m + t]) db_.TakeRow(s.from[t].table, members[m + t]);
    // The tables are listed in FROM order, the same order as the pointers within each stretch of
    // `members`.
    for (const TableRef& ref : s.from) result.tables.push_back(ref.table);
    result.members = std::move(members);
    result.flags |= kCursorTookRows;
    return true;
  }

 private:
  CImdbInstance& db_;
  // Results of uncorrelated subselects, by the address of their node. They hold for this run only
  // and go with the engine.
  std::map<const Select*, std::vector<std::vector<ImdbValue>>> cache_;
};

}  // namespace

// ---------------------------------------------------------------------------
// Results

size_t CImdbCursor::RowCount() const { return rows.size(); }

ImdbValue CImdbCursor::Value(size_t row, size_t column) const { return rows[row][column]; }

// Returns a pointer into the cursor's own value, good as long as its rows stay unchanged. Other
// kinds than text and blob give null with length 0.
const char* CImdbCursor::Bytes(size_t row, size_t column, uint32_t* length) const {
  if (length) *length = 0;
  const ImdbValue& v = rows[row][column];
  if (v.kind != ImdbValue::kText && v.kind != ImdbValue::kBlob) return nullptr;
  if (length) *length = static_cast<uint32_t>(v.s.size());
  return v.s.c_str();
}

const void* CImdbCursor::RowAt(size_t row) const { return rows[row].values; }

// The rows are copies already.
void CImdbCursor::Materialize() {}

// ---------------------------------------------------------------------------
// The engine object

CImdbSqlEngine::CImdbSqlEngine(CImdbInstance& instance) : instance_(instance) {}
CImdbSqlEngine::~CImdbSqlEngine() = default;

int CImdbSqlEngine::Analyze(const char* text, uint32_t* error, uint32_t* position) {
  // The previous statement is dropped before the new text is read, so a failure leaves no
  // statement behind. The text is copied because ResolveAgain needs it later.
  prepared_ = std::make_unique<ImdbPrepared>();
  prepared_->text = text ? text : "";
  std::vector<ImdbToken> tokens;
  if (!ImdbTokenizeSql(prepared_->text.c_str(), prepared_->text.size(), tokens, error, position)) {
    prepared_.reset();
    return 0;
  }
  if (!ImdbAnalyzeStatement(instance_, tokens, *prepared_, error, position)) {
    prepared_.reset();
    return 0;
  }
  return 1;
}

// An analysed text can be of kind kNone, which leaves nothing to run.
bool CImdbSqlEngine::HasStatement() const { return prepared_ && prepared_->kind != Kind::kNone; }

std::vector<CImdbTable*> CImdbSqlEngine::Tables() const {
  return prepared_ ? prepared_->tables : std::vector<CImdbTable*>{};
}

bool CImdbSqlEngine::Writes() const { return prepared_ && prepared_->writes; }

int CImdbSqlEngine::ResolveAgain(uint32_t* error) {
  if (!prepared_) return 1;
  // The copy is needed because Analyze destroys the old prepared statement, and its text with it,
  // before reading the text it was given.
  const std::string text = prepared_->text;
  uint32_t position = 0;
  return Analyze(text.c_str(), error, &position);
}

void CImdbSqlEngine::Clear() { prepared_.reset(); }

// Runs the prepared statement and uses it up, whether it succeeds or not. A cursor is handed over
// only by a successful SELECT or GRAB, and `error` is written only on failure. Without a statement
// the call succeeds with no result.
int CImdbSqlEngine::Execute(std::unique_ptr<CImdbCursor>* result, uint32_t* error) {
  result->reset();
  if (!HasStatement()) return 1;
  ImdbPrepared& p = *prepared_;
  CImdbEngine runner(instance_);
  bool ok = false;
  switch (p.kind) {
    case Kind::kSelect: {
      auto cursor = std::make_unique<CImdbCursor>();
      ok = runner.RunSelect(*p.select, nullptr, *cursor, 0, nullptr);
      if (ok) *result = std::move(cursor);
      break;
    }
    case Kind::kGrab: {
      auto cursor = std::make_unique<CImdbCursor>();
      ok = runner.ExecGrab(p, *cursor);
      if (ok) *result = std::move(cursor);
      break;
    }
    case Kind::kInsert:
      ok = runner.Insert(p);
      break;
    case Kind::kUpdate:
      ok = runner.Update(p);
      break;
    case Kind::kDelete:
      ok = runner.Delete(p);
      break;
    case Kind::kLoad:
      ok = true;
      // The files are imported in order and the first failure ends the loop, so later files are
      // not read.
      for (const std::string& file : p.files) {
        if (!instance_.Import(p.target->name, file.c_str(), 0, 0)) {
          runner.error = instance_.error ? instance_.error : 59;
          ok = false;
          break;
        }
      }
      break;
    case Kind::kSave:
      ok = instance_.Export(p.target->name, p.files[0].c_str(), false, false, 0, 0) != 0;
      if (!ok) runner.error = instance_.error ? instance_.error : 56;
      break;
    default:
      ok = true;
      break;
  }
  // Some paths fail without setting a code, so 17 stands in for it.
  if (!ok) *error = runner.error ? runner.error : 17;
  // This has to wait until the end, since p refers to the statement and the engine's cache is
  // keyed by its nodes.
  prepared_.reset();
  return ok ? 1 : 0;
}

}  // namespace vexo::imdb
