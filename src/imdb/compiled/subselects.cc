// Subselects: a child engine per evaluation, single values, value lists and
// the comparisons that may meet a subselect operand.

#include <cstring>
#include <new>

#include "imdb/compiled/operand.h"
#include "imdb/storage/instance.h"
#include "imdb/storage/text_helpers.h"

namespace vexo::imdb::compiled {

// Evaluates subselects met as operands and reads values back out of result sets. A run goes
// through a temporary child engine that sees the current rows of its parent and hands back a
// cursor. Comparisons with a single value first turn the subselect into one value in an engine
// slot or cache entry, while quantified ones walk the rows of its result. Both lead to the same
// row and value comparisons, which answer 1 or 0, and a failed run also answers 0 with the
// engine's error set. Values read from a cursor can point into its memory, so text must be copied
// before the result is freed.
void CImdbCursor::Read(void* member, uint32_t column, ImdbToken* out) const {
  const int32_t type = columnType[column];
  int32_t storageClass = CImdbEngine::GetStorageClass(type);
  const uint8_t* row = nullptr;
  uint32_t index = 0;
  // A column with an index of zero or more comes from a stored table row. A negative index marks a
  // value that sits in the result row's own slots, read further down.
  if (columnIndex[column] >= 0) {
    index = static_cast<uint32_t>(columnIndex[column]);
    if (isResult) {
      uint64_t address = static_cast<ImdbResultRow*>(member)->Slots()[column];
      // The slot of a result row holds the address of the column's field, not of the row. Taking
      // the column offset off gives the row start that the null test and the getters expect: a
      // field at address 4112 with offset 16 belongs to the row at 4096.
      row = reinterpret_cast<const uint8_t*>(address) - columnOffset[column];
    } else {
      row = static_cast<ImdbTuple*>(member)->Rows()[columnTable[column]];
    }
    if (!row || CImdbEngine::IsColumnNull(row, index)) {
      out->kind = kValueNull;
      out->nullType = type;
      return;
    }
    switch (storageClass) {
      case kClassInteger:
        SetInteger(out, CImdbEngine::GetRowInt64(row, columnOffset[column]));
        return;
      case kClassDouble:
        SetReal(out, CImdbEngine::GetRowDouble(row, columnOffset[column]));
        return;
      case kClassBoolean:
        SetBoolean(out, CImdbEngine::GetRowBit(row, index) != 0);
        return;
      case kClassText:
      case kClassBinary: {
        uint32_t length = 0;
        out->kind = kValueText;
        out->text = const_cast<char*>(CImdbEngine::GetRowString(row, columnOffset[column], &length));
        out->length = static_cast<int32_t>(length);
        return;
      }
      default:
        out->kind = kValueNull;
        out->nullType = type;
        return;
    }
  }
  auto* result = static_cast<ImdbResultRow*>(member);
  // Values outside table rows have no null bit of their own, so the mark kept per column in the
  // result row decides.
  if (result->NullMarks(columnCount)[column] == kResultMarkNull) {
    out->kind = kValueNull;
    out->nullType = type;
    return;
  }
  const uint64_t slot = result->Slots()[column];
  const uint8_t mark = result->NullMarks(columnCount)[column];
  switch (type) {
    case kValueText: {
      // A RETURN aggregate leaves a number in a column of texts.
      if (mark == kResultMarkInteger) {
        SetInteger(out, static_cast<int64_t>(slot));
        return;
      }
      // For text the slot holds a byte offset counted from the start of the slots. The record
      // there is a 4-byte length followed by the bytes, so the text starts at record + 4. The
      // token only points at it and is valid no longer than the result row.
      const auto* record = reinterpret_cast<const uint8_t*>(result->Slots()) + static_cast<uint32_t>(slot);
      uint32_t length = 0;
      std::memcpy(&length, record, sizeof length);
      out->kind = kValueText;
      out->text = const_cast<char*>(reinterpret_cast<const char*>(record + 4));
      out->length = static_cast<int32_t>(length);
      return;
    }
    case kValueDouble: {
      double real;
      // The slot carries the bit pattern of the double, so the bits are copied; a cast would
      // convert the integer instead.
      std::memcpy(&real, &slot, sizeof real);
      SetReal(out, real);
      return;
    }
    case kValueBoolean:
      SetBoolean(out, slot != 0);
      return;
    default:
      SetInteger(out, static_cast<int64_t>(slot));
      return;
  }
}

const void* CImdbCursor::RowAt(size_t row) const {
  // This also covers an empty result, so the steps below can count on at least one member and
  // count - 1 cannot wrap.
  if (row >= count) return nullptr;
  // Readers walk a result forward, or read one row again: the walk starts
  // from the member found last, or from the nearer end.
  if (!placeMember_ || placeCount_ != count || placeFirst_ != first) {
    placeMember_ = first;
    place_ = 0;
    placeCount_ = count;
    placeFirst_ = first;
  }
  // Going back to the start pays only when the row is nearer to it than to the remembered place.
  // With the place at 60, row 10 restarts from the first member (10 steps against 50), while row
  // 40 walks back 20 steps.
  if (row < place_ && row < place_ - row) {
    placeMember_ = first;
    // The same choice at the far end: with 100 rows and the place at 60, row 90 is 9 steps from
    // the last member and 30 from the place, so the walk starts at the end.
    place_ = 0;
  } else if (row > place_ && count - 1 - row < row - place_) {
    placeMember_ = last;
    place_ = count - 1;
  }
  for (; place_ < row; ++place_) placeMember_ = Next(placeMember_);
  // The second pointer of a member links to the one before it.
  for (; place_ > row; --place_) placeMember_ = static_cast<void**>(placeMember_)[1];
  return placeMember_;
}

// A row or column out of range gives a NULL value, not an error, so a caller that must tell it
// from a stored NULL has to check the counts itself.
ImdbToken CImdbCursor::Value(size_t row, size_t column) const {
  ImdbToken value{};
  const void* member = RowAt(row);
  if (!member || column >= columnCount) {
    value.kind = kValueNull;
    return value;
  }
  Read(const_cast<void*>(member), static_cast<uint32_t>(column), &value);
  return value;
}

// Returns null for a value that is no text, numbers included. The length is cleared first, so it
// is 0 on those paths too. The caller does not own the bytes.
const char* CImdbCursor::Bytes(size_t row, size_t column, uint32_t* length) const {
  if (length) *length = 0;
  const ImdbToken value = Value(row, column);
  if (value.kind != kValueText || !value.text) return nullptr;
  if (length) *length = static_cast<uint32_t>(value.length);
  return value.text;
}

// The child engine lives in the instance's local heap, hence the placement new and the explicit
// destructor call before the block is freed. Null means failure; a subselect without rows gives an
// empty set. The caller owns the result.
CImdbCursor* CImdbEngine::RunSubselect(const ImdbToken* subselect) {
  void* block = instance->AllocLocal(sizeof(CImdbEngine));
  if (!block) {
    error = kErrorOutOfMemory;
    return nullptr;
  }
  auto* child = new (block) CImdbEngine();
  child->instance = instance;
  // XQuery steps set the current rows of their variables directly; the
  // child finds them at their aliases among its outer rows.
  for (uint32_t p = 0; p < tableCount; ++p) {
    const int32_t alias = rowAliases[p];
    // This must happen before the child runs, since the child reads its outer rows through
    // OuterRows. Alias 0 means that there is none, and a position that is its own alias needs no
    // copy.
    if (alias != 0 && alias != static_cast<int32_t>(p)) rowArray[alias] = rowArray[p];
  }
  CImdbCursor* result = nullptr;
  // The child writes its error straight into this engine's error field, so the code survives the
  // child's destruction.
  const int ok = child->Execute(static_cast<ImdbWord*>(subselect->object), &error, &result, OuterRows());
  child->~CImdbEngine();
  instance->FreeLocal(block);
  if (!ok) {
    FreeResult(result);
    return nullptr;
  }
  if (!result) {
    // A run that made no set has no rows.
    result = NewSet();
  }
  return result;
}

namespace {

// The cache entry of a subselect operand: its own, or a free one that it
// takes; kCacheEntries for a subselect that reads outer rows, or when every
// entry is taken.
uint32_t CacheEntry(std::array<const ImdbToken*, kCacheEntries>& owners, const ImdbToken* subselect) {
  // Only a subselect that reads no outer rows gives the same answer for each row and may be kept.
  // The key is the address of the token, so two equal subselects in one statement take two
  // entries.
  if (subselect->kind != kValueSubselect) return kCacheEntries;
  for (uint32_t i = 0; i < kCacheEntries; ++i) {
    if (owners[i] == subselect) return i;
    // Entries fill from the front and the first free one ends the search. It is claimed before
    // there is a value, so an owned entry can still be empty.
    if (!owners[i]) {
      owners[i] = subselect;
      return i;
    }
  }
  return kCacheEntries;
}

}  // namespace

// The kept flag tells who frees the result: when true it belongs to the cache and the caller must
// leave it alone, when false the caller frees it. A failed run stores nothing, so the next call
// runs the subselect again.
CImdbCursor* CImdbEngine::SubselectRows(const ImdbToken* subselect, bool* kept) {
  const uint32_t entry = CacheEntry(resultCacheOwner, subselect);
  *kept = false;
  if (entry < kCacheEntries && resultCache[entry]) {
    *kept = true;
    return resultCache[entry];
  }
  CImdbCursor* result = RunSubselect(subselect);
  if (result && entry < kCacheEntries) {
    resultCache[entry] = result;
    *kept = true;
  }
  return result;
}

// Null together with an entry below kCacheEntries means that the caller may fill that entry after
// a run; kCacheEntries means that the value cannot be kept. Kind 0 marks an entry still without a
// value.
ImdbToken* CImdbEngine::KeptValue(const ImdbToken* subselect, uint32_t* entry) {
  *entry = CacheEntry(valueCacheOwner, subselect);
  if (*entry >= kCacheEntries || valueCache[*entry].kind == 0) return nullptr;
  return &valueCache[*entry];
}

namespace {

// How a first-column value converts to a wanted class: kept, refused, or
// converted into the given kind.
enum class Conversion { kKeep, kRefuse, kText, kInteger, kReal, kOwn };

Conversion ConversionFor(int32_t wantedClass, int32_t sourceKind) {
  if (wantedClass == 0) return Conversion::kOwn;
  // An exact number keeps its fraction: 2.5 stays real here, while the integer conversion at the
  // end would cut it to 2. Text is refused, not parsed.
  if (wantedClass == kClassExactNumber) {
    if (sourceKind == kValueText) return Conversion::kRefuse;
    return sourceKind == kValueDouble ? Conversion::kReal : Conversion::kInteger;
  }
  if (wantedClass == 3 || wantedClass == 8 || wantedClass == 9 || wantedClass > 14) return Conversion::kKeep;
  if (wantedClass == kClassText) return sourceKind == kValueText ? Conversion::kText : Conversion::kRefuse;
  if (wantedClass == kClassDouble) return sourceKind == kValueText ? Conversion::kRefuse : Conversion::kReal;
  return sourceKind == kValueText ? Conversion::kRefuse : Conversion::kInteger;
}

}  // namespace

// Converts the first column of one result row for a quantified comparison. Text is not copied, so
// the value must be used before the result is freed. 0 means failure with the error set, while a
// NULL is a success that the caller has to test for.
int CImdbEngine::LoadSubselectValue(ImdbToken* out, int32_t wantedClass, const CImdbCursor* result, void* member) {
  ImdbToken value{};
  result->Read(member, 0, &value);
  if (value.kind == kValueNull) {
    out->kind = kValueNull;
    out->nullType = value.nullType;
    return 1;
  }
  switch (ConversionFor(wantedClass, value.kind)) {
    case Conversion::kKeep:
    case Conversion::kOwn:
      if (wantedClass == 0) break;
      return 1;
    case Conversion::kRefuse:
      error = kErrorSubselectType;
      return 0;
    case Conversion::kText:
      break;
    case Conversion::kInteger:
      SetInteger(out, value.kind == kValueDouble ? TruncateToInteger(value.real) : value.integer);
      return 1;
    case Conversion::kReal:
      SetReal(out, value.kind == kValueDouble ? value.real : static_cast<double>(value.integer));
      return 1;
  }
  if (value.kind == kValueText && !value.text) {
    out->kind = kValueNull;
    out->nullType = kValueText;
    return 1;
  }
  // With no wanted class a boolean is handed on as an integer, so it compares like one.
  if (wantedClass == 0 && value.kind == kValueBoolean) {
    SetInteger(out, value.integer);
    return 1;
  }
  *out = value;
  return 1;
}

// Fills the slot at slotNext but does not advance the counter; ResolveSingle does that once the
// call has succeeded. On failure the operand still points at the subselect.
int CImdbEngine::ExecSubselect(const ImdbToken** operand, int32_t wantedClass) {
  if (slotNext >= kOrdinarySlots) {
    error = kErrorLimit;
    return 0;
  }
  NoteSlot(slotNext);
  ImdbToken* slot = &slots[slotNext];
  CImdbCursor* result = RunSubselect(*operand);
  if (!result) return 0;
  if (result->count > 1) {
    error = kErrorSubselectRows;
    FreeResult(result);
    return 0;
  }
  // No row counts as a NULL, whereas more than one row is an error.
  if (result->count == 0) {
    SetSlotNull(slot, kValueText);
  } else {
    ImdbToken value{};
    result->Read(result->first, 0, &value);
    if (value.kind == kValueNull) {
      SetSlotNull(slot, result->columnType[0]);
    } else if (wantedClass == kClassBinary) {
      // Binary bytes come only from a binary column.
      if (GetStorageClass(result->columnType[0]) != kClassBinary || value.kind != kValueText) {
        error = kErrorBinaryValue;
        FreeResult(result);
        return 0;
      }
      // The slot takes its own copy, because the bytes read from the result go away with it below.
      if (!SetSlotText(slot, value.text, static_cast<uint32_t>(value.length))) {
        FreeResult(result);
        return 0;
      }
    } else {
      const Conversion conversion = ConversionFor(wantedClass, value.kind);
      switch (conversion) {
        case Conversion::kRefuse:
          error = kErrorSubselectType;
          FreeResult(result);
          return 0;
        case Conversion::kKeep:
          break;
        case Conversion::kInteger:
          // A slot owns its text block, so whatever an earlier use left there is released before a
          // number takes its place.
          ReleaseSlotText(slot);
          SetInteger(slot, value.kind == kValueDouble ? TruncateToInteger(value.real) : value.integer);
          break;
        case Conversion::kReal:
          ReleaseSlotText(slot);
          SetReal(slot, value.kind == kValueDouble ? value.real : static_cast<double>(value.integer));
          break;
        case Conversion::kText:
        case Conversion::kOwn:
          if (value.kind == kValueText) {
            if (!SetSlotText(slot, value.text, static_cast<uint32_t>(value.length))) {
              FreeResult(result);
              return 0;
            }
          } else if (value.kind == kValueDouble) {
            ReleaseSlotText(slot);
            SetReal(slot, value.real);
          } else {
            ReleaseSlotText(slot);
            SetInteger(slot, value.integer);
          }
          break;
      }
    }
  }
  // By now the value is in the slot, and only then may the result go.
  FreeResult(result);
  *operand = slot;
  return 1;
}

namespace {

// Equality compares length and bytes, while the ordering operators go through ImdbStrCmp with the
// operands put in statement order. A value that is no text fails every operator, not-equal
// included.
int TextCompare(const char* rowText, uint32_t rowLength, const ImdbToken* value, int32_t op, bool rowLeft) {
  if (!IsTextValue(value) || !value->text) return 0;
  if (op == kEqual || op == kNotEqual) {
    const bool equal =
        rowLength == static_cast<uint32_t>(value->length) && std::memcmp(rowText, value->text, rowLength) == 0;
    return op == kEqual ? equal : !equal;
  }
  const int order = rowLeft ? ImdbStrCmp(rowText, value->text) : ImdbStrCmp(value->text, rowText);
  return ImdbHolds(order, op);
}

// A NULL value token carries 0 in its integer field for NULL and 1 for NOT NULL, both written with
// the equality operator. A NULL column against 0 gives 1, a column holding 7 against 1 gives 1,
// and other pairings with a NULL give 0. Only when no NULL is involved is the decision left to the
// value comparison.
int ColumnNullRule(const uint8_t* row, uint32_t column, const ImdbToken* value, int32_t op, bool* decided) {
  *decided = true;
  const bool columnNull = row == nullptr || CImdbEngine::IsColumnNull(row, column);
  if (columnNull) return op == kEqual && value->kind == kValueNull && value->integer == 0;
  if (value->kind == kValueNull) return op == kEqual && value->integer == 1;
  *decided = false;
  return 0;
}

}  // namespace

// Column OP value (or value OP column when `rowLeft` is false), the NULL
// rules already applied.
int ImdbCompareRowWithValue(const uint8_t* row, uint32_t column, uint32_t offset, int32_t columnClass,
                            const ImdbToken* value, int32_t op, bool rowLeft) {
  // The order is worked out with the column on the left and its sign is turned when the column
  // stands on the right. For 5 > column with 3 stored, 3 against 5 orders as less, which turns
  // into greater, and the comparison holds.
  auto ordered = [rowLeft](int order) { return rowLeft ? order : -order; };
  switch (columnClass) {
    case kClassInteger:
    case kClassCounter: {
      const int64_t v = CImdbEngine::GetRowInt64(row, offset);
      // A fraction beside an integer compares as a double.
      if (value->kind == kValueDouble) return ImdbHolds(ordered(ImdbOrder(static_cast<double>(v), value->real)), op);
      return ImdbHolds(ordered(ImdbOrder(v, value->integer)), op);
    }
    case kClassText: {
      uint32_t length = 0;
      const char* text = CImdbEngine::GetRowString(row, offset, &length);
      return TextCompare(text, length, value, op, rowLeft);
    }
    case kClassDouble: {
      const double v = CImdbEngine::GetRowDouble(row, offset);
      const double w = value->kind == kValueInteger ? static_cast<double>(value->integer) : value->real;
      return ImdbHolds(ordered(ImdbOrder(v, w)), op);
    }
    case kClassBoolean:
      if (op != kEqual && op != kNotEqual) return 0;
      // Both sides are 0 or 1, so the difference is 0 exactly when they agree.
      return ImdbHolds(CImdbEngine::GetRowBit(row, column) - static_cast<int>(value->integer != 0), op);
    default:
      return 0;
  }
}

// Resolves a subselect operand to its single value: the kept one, or a run
// whose value a subselect without outer rows keeps; false when the run
// failed.
bool ResolveSingle(CImdbEngine& e, const ImdbToken** operand, int32_t wantedClass) {
  if (!IsSubselect(*operand)) return true;
  uint32_t entry = kCacheEntries;
  if (const ImdbToken* kept = e.KeptValue(*operand, &entry)) {
    *operand = kept;
    return true;
  }
  if (!e.ExecSubselect(operand, wantedClass)) return false;
  // Taking the slot keeps a second subselect in the same comparison from overwriting this value.
  ImdbToken* slot = &e.slots[e.slotNext++];
  if (entry < kCacheEntries) {
    // The value, and the text it owns, move out of the slot, which later
    // passes and other step lists take again.
    ImdbToken& value = e.valueCache[entry];
    value = *slot;
    // The assignment copied the text pointer, so the slot must forget it; otherwise the slot's
    // next release would free text that the cache still uses.
    slot->kind = kValueNull;
    slot->text = nullptr;
    slot->length = 0;
    *operand = &value;
  }
  return true;
}

// Beside an integer column a subselect value may have a fraction that counts. If the column holds
// 2 and the subselect gives 2.5, the class of exact numbers keeps 2.5 and the two differ; cutting
// it to 2 would make them equal.
int32_t SubselectClassBeside(int32_t storageClass) {
  return storageClass == kClassInteger || storageClass == kClassCounter ? kClassExactNumber : storageClass;
}

int CImdbEngine::CompareColumnWithValue(const uint8_t* row, const ImdbToken* value, uint32_t column, uint32_t offset,
                                        int32_t columnClass, int32_t op) {
  // This is noted before ResolveSingle replaces the pointer. Without it, a NULL column beside a
  // subselect that gave NULL would pass the NULL rule as if the statement had asked for NULL.
  const bool fromSubselect = IsSubselect(value);
  if (!ResolveSingle(*this, &value, SubselectClassBeside(columnClass))) return 0;
  // A subselect that gave NULL makes the comparison false.
  if (fromSubselect && value->kind == kValueNull) return 0;
  bool decided = false;
  const int nullResult = ColumnNullRule(row, column, value, op, &decided);
  if (decided) return nullResult;
  return ImdbCompareRowWithValue(row, column, offset, columnClass, value, op, true);
}

// The NULL rules do not depend on the side, so they are the same as in CompareColumnWithValue;
// only the final comparison is told that the column stands on the right.
int CImdbEngine::CompareValueWithColumn(const ImdbToken* value, const uint8_t* row, uint32_t column, uint32_t offset,
                                        int32_t columnClass, int32_t op) {
  const bool fromSubselect = IsSubselect(value);
  if (!ResolveSingle(*this, &value, SubselectClassBeside(columnClass))) return 0;
  if (fromSubselect && value->kind == kValueNull) return 0;
  bool decided = false;
  const int nullResult = ColumnNullRule(row, column, value, op, &decided);
  if (decided) return nullResult;
  return ImdbCompareRowWithValue(row, column, offset, columnClass, value, op, false);
}

int CImdbEngine::CompareValues(const ImdbToken* left, const ImdbToken* right, int32_t op) {
  if (IsSubselect(left) && IsSubselect(right)) {
    // With two subselects neither side gives a type in advance. The right one runs first and keeps
    // its own type, which then sets the class wanted from the left one: if the right gives 4, a
    // 4.5 on the left stays real and is compared as such.
    if (!ResolveSingle(*this, &right, 0)) return 0;
    if (!ResolveSingle(*this, &left, SubselectClassBeside(ClassOfKind(right->kind)))) return 0;
  } else if (IsSubselect(right)) {
    if (!ResolveSingle(*this, &right, SubselectClassBeside(ClassOfKind(left->kind)))) return 0;
  } else if (IsSubselect(left)) {
    if (!ResolveSingle(*this, &left, SubselectClassBeside(ClassOfKind(right->kind)))) return 0;
  }
  // A NULL on either side makes each operator false here, not-equal included.
  if (IsNullValue(left) || IsNullValue(right)) return 0;
  switch (left->kind) {
    case kValueInteger:
      // Two integers compare exactly as 64-bit values; the integer is widened only when the other
      // side is a double.
      if (right->kind == kValueDouble) return ImdbHolds(ImdbOrder(static_cast<double>(left->integer), right->real), op);
      return ImdbHolds(ImdbOrder(left->integer, right->integer), op);
    case kValueDouble: {
      const double w = right->kind == kValueInteger ? static_cast<double>(right->integer) : right->real;
      return ImdbHolds(ImdbOrder(left->real, w), op);
    }
    case kValueText:
    case kValueXmlText:
      if (!left->text) return 0;
      return TextCompare(left->text, static_cast<uint32_t>(left->length), right, op, true);
    case kValueBoolean:
      if (op != kEqual && op != kNotEqual) return 0;
      return ImdbHolds(ImdbOrder(left->integer, right->integer), op);
    default:
      return 0;
  }
}

namespace {

// The loop of a quantified comparison over the rows of a result: `compare`
// gets each non-NULL first-column value.
template <class Compare>
int Quantified(CImdbEngine& e, const ImdbToken* subselect, int32_t wantedClass, bool nullOperand, Compare compare) {
  // A NULL operand gives false before the subselect runs, even for ALL over no rows.
  if (nullOperand) return 0;
  bool keep = false;
  CImdbCursor* result = e.SubselectRows(subselect, &keep);
  if (!result) return 0;
  const bool all = e.quantifier == kOpAll;
  // ALL over no rows holds; ANY over no rows does not.
  int outcome = all ? 1 : 0;
  for (void* member = result->first; member; member = CImdbCursor::Next(member)) {
    ImdbToken value{};
    if (!e.LoadSubselectValue(&value, wantedClass, result, member)) {
      // A kept result stays for the next row, so only one that the cache did not take is freed, on
      // this path as on the normal one.
      if (!keep) e.FreeResult(result);
      return 0;
    }
    if (value.kind == kValueNull) {
      // A NULL row settles ALL as false, while ANY passes over it and may still find a match
      // later.
      if (all) {
        outcome = 0;
        break;
      }
      continue;
    }
    // The first row that settles the answer ends the walk. 5 > ALL (3, 7) passes 3 and stops false
    // at 7; 5 > ANY (7, 3) misses 7 and stops true at 3.
    const int hit = compare(&value);
    if (all && !hit) {
      outcome = 0;
      break;
    }
    if (!all && hit) {
      outcome = 1;
      break;
    }
    outcome = hit;
  }
  if (!keep) e.FreeResult(result);
  return outcome;
}

}  // namespace

// The column's null state is tested once, before the loop, so the comparison in the loop can read
// the row without the NULL rules.
int CImdbEngine::CompareColumnWithSubselect(const uint8_t* row, const ImdbToken* subselect, uint32_t column,
                                            uint32_t offset, int32_t columnClass, int32_t op) {
  const bool isNull = row == nullptr || IsColumnNull(row, column);
  return Quantified(*this, subselect, SubselectClassBeside(columnClass), isNull, [&](const ImdbToken* value) {
    return ImdbCompareRowWithValue(row, column, offset, columnClass, value, op, true);
  });
}

int CImdbEngine::CompareSubselectWithColumn(const ImdbToken* subselect, const uint8_t* row, uint32_t column,
                                            uint32_t offset, int32_t columnClass, int32_t op) {
  const bool isNull = row == nullptr || IsColumnNull(row, column);
  return Quantified(*this, subselect, SubselectClassBeside(columnClass), isNull, [&](const ImdbToken* value) {
    return ImdbCompareRowWithValue(row, column, offset, columnClass, value, op, false);
  });
}

// The class of the value decides how the rows convert. Each item reaches CompareValues already
// loaded, so no subselect is resolved again there unless the value itself is one.
int CImdbEngine::CompareValueWithSubselect(const ImdbToken* value, const ImdbToken* subselect, int32_t op) {
  return Quantified(*this, subselect, SubselectClassBeside(ClassOfKind(value->kind)), IsNullValue(value),
                    [&](const ImdbToken* item) { return CompareValues(value, item, op); });
}

}  // namespace vexo::imdb::compiled
