// The WHERE optimizer: it cuts a condition into terms, classifies and rates
// them, merges equality joins between two tables into one hash join, and
// emits restriction, join and filter steps in the order of their rank.

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

#include "imdb/compiled/query.h"
#include "imdb/compiled/query_errors.h"
#include "imdb/compiled/value_classes.h"

namespace vexo::imdb::compiled {

namespace {

// Ranks decide the emission order, highest first. Constants come before the column ranks of
// RateAccess (858 to 899) and the groups; joins follow, and complex filters come last because they
// test joined rows. A new rank has to keep these bands apart, since EmitWhere expects the joins in
// one run.
constexpr int32_t kRankConstant = 1000;
constexpr int32_t kRankComplex = 600;
constexpr int32_t kRankJoin = 601;
constexpr int32_t kRankGroup = 857;
constexpr int32_t kRankWeakColumn = 858;
constexpr int32_t kRankPathColumn = 859;
// Each key takes one byte of the 64-bit leftKey and rightKey, so eight column pairs fill them.
constexpr int32_t kMaxHashKeys = 8;

enum ImdbWhereKind : int { kWhereAndOnly = 0, kWhereOrOneTable = 1, kWhereOrMixed = 2 };

ImdbToken* TokenAt(const ImdbWord* word) { return reinterpret_cast<ImdbToken*>(word[1]); }
// A push or XML text word is followed by a token pointer, which must be stepped over so that it is
// not read as an operation code. A walk therefore has to start on an operation.
ImdbWord* Next(ImdbWord* word) { return word + ((*word == kOpPush || *word == kBlockXmlText) ? 2 : 1); }

// Code 51 lies inside the range without being a comparison, so both range tests leave it out.
bool IsComparison(uint32_t op) { return op >= kOpLess && op <= kOpFullOuterNotEqual && op != 51; }
bool EndsTerm(uint32_t op) { return op >= kOpLess && op <= kOpNotBetween && op != 51; }

// The plain comparison behind an outer one (53-70 map onto 46-52).
uint32_t BaseComparison(uint32_t op) {
  // The outer codes come in three groups of six, each in the order of this table. Code 61 gives
  // (61 - 53) % 6 = 2, which is kOpEqual.
  static constexpr uint32_t kBase[6] = {kOpLess, kOpLessEqual, kOpEqual, kOpGreaterEqual, kOpGreater, kOpNotEqual};
  if (op >= kOpRightOuterLess && op <= kOpFullOuterNotEqual) return kBase[(op - kOpRightOuterLess) % 6];
  return op;
}

bool IsEquality(uint32_t op) { return op == kOpEqual || op == 55 || op == 61 || op == 67; }

// The full-outer mark 0x50 contains the left-outer bit 0x10, so code that tests that bit alone
// also sees full outer joins.
uint32_t OuterBits(uint32_t op) {
  if (op >= kOpRightOuterLess && op <= kOpRightOuterNotEqual) return kJoinRightOuter;
  if (op >= kOpLeftOuterLess && op <= kOpLeftOuterNotEqual) return kJoinLeftOuter;
  if (op >= kOpFullOuterLess && op <= kOpFullOuterNotEqual) return kJoinFullOuter;
  return 0;
}

// A right-outer comparison with its operands exchanged: the left-outer code
// of the mirrored operator.
uint32_t RightToLeftOuter(uint32_t op) {
  // Valid for codes 53 to 58 only, as the table is indexed without a check. Less (53) becomes 63,
  // the left-outer greater, while equal (55 to 61) and not equal (58 to 64) keep their operator.
  static constexpr uint32_t kMirror[6] = {63, 62, 61, 60, 59, 64};
  return kMirror[op - kOpRightOuterLess];
}

uint32_t RestrictionStep(uint32_t op) {
  switch (op) {
    case kOpLess:
      return kOpRestrictLess;
    case kOpLessEqual:
      return kOpRestrictLessEqual;
    case kOpEqual:
      return kOpRestrictEqual;
    case kOpGreaterEqual:
      return kOpRestrictGreaterEqual;
    case kOpGreater:
      return kOpRestrictGreater;
    case kOpNotEqual:
      return kOpRestrictNotEqual;
    case kOpIn:
      return kOpRestrictIn;
    case kOpNotIn:
      return kOpRestrictNotIn;
    case kOpLike:
      return kOpRestrictLike;
    case kOpNotLike:
      return kOpRestrictNotLike;
    case kOpBetween:
      return kOpRestrictBetween;
    case kOpNotBetween:
      return kOpRestrictNotBetween;
    default:
      return 0;
  }
}

bool InMask(uint64_t mask, int32_t column) { return column >= 0 && column < 64 && ((mask >> column) & 1); }
// True for the lowest set bit only: with mask 0b0110 column 1 qualifies and column 2 does not,
// because bit 1 is set below it. InMask has to run first, as it keeps the shift within 0 to 63.
bool LowestOfMask(uint64_t mask, int32_t column) {
  return InMask(mask, column) && (mask & ((uint64_t{1} << column) - 1)) == 0;
}

}  // namespace

// ---- the term heap ----

void CImdbQuery::HeapAdd(ImdbTerm* term) {
  // The heap is 1-based, with the children of node n at 2n and 2n + 1. Terms are appended
  // unordered, so HeapBuild has to run before the first HeapPop. CompileWhere stays below the
  // limit, because SplitCondition fails at kMaxTerms - 1 entries.
  if (termHeapCount_ >= kMaxTerms) return;
  termHeap_[++termHeapCount_] = term;
}

// Moves a node down until no child outranks it, swapping with the higher child so that the heap
// order holds on both sides. Terms of equal rank need not come out in their written order.
void CImdbQuery::HeapSiftDown(uint32_t node) {
  for (;;) {
    const uint32_t left = node * 2;
    if (left > termHeapCount_) return;
    uint32_t larger = left;
    if (left + 1 <= termHeapCount_ && termHeap_[left]->rank < termHeap_[left + 1]->rank) larger = left + 1;
    if (termHeap_[node]->rank >= termHeap_[larger]->rank) return;
    std::swap(termHeap_[node], termHeap_[larger]);
    node = larger;
  }
}

// Nodes past the middle have no children, so only the first half is sifted, from the last parent
// up to the root. With no term or one the loop does not run.
void CImdbQuery::HeapBuild() {
  for (uint32_t node = termHeapCount_ / 2; node >= 1; --node) HeapSiftDown(node);
}

ImdbTerm* CImdbQuery::HeapPop() {
  if (termHeapCount_ == 0) return nullptr;
  ImdbTerm* root = termHeap_[1];
  termHeap_[1] = termHeap_[termHeapCount_];
  termHeap_[termHeapCount_--] = nullptr;
  if (termHeapCount_ > 0) HeapSiftDown(1);
  return root;
}

// ---- ranks ----

int32_t CImdbQuery::IndexKind(int32_t column, const CImdbTable* table) const {
  // The result is 1 for no usable index, 2 and 3 for a unique or multi index on the column itself,
  // 4 and 5 for a composite unique or multi index that it leads. RateAccess uses the kind minus 2
  // as a table slot, so these numbers and its tables must change together.
  if (!table || column < 0 || column >= static_cast<int32_t>(kMaxColumns)) return 1;
  const auto n = static_cast<uint32_t>(column);
  if (TestBit(table->uniqueColumns, n)) return 2;
  if (TestBit(table->multiColumns, n)) return 3;
  // The unique masks are checked last so that 4 overrides 5 when the column leads a mask in both
  // lists. Each list ends at its first empty mask.
  int32_t kind = 1;
  for (uint32_t i = 0; i < kCompositeMasks && table->compositeMulti[i]; ++i)
    if (LowestOfMask(table->compositeMulti[i], column)) kind = 5;
  for (uint32_t i = 0; i < kCompositeMasks && table->compositeUnique[i]; ++i)
    if (LowestOfMask(table->compositeUnique[i], column)) kind = 4;
  return kind;
}

// Rates a condition by its operator, the column's index and the type of the value, and records the
// index kind in the column tokens on the way. column must not be null; other may be, as for an IN
// list that gave no value. Equality on a uniquely indexed SQL column gives 899, and without an
// index 878 against a string or 877 otherwise.
int32_t CImdbQuery::RateAccess(uint32_t op, ImdbToken* column, ImdbToken* other) {
  int32_t rank = 0;
  if (IsColumn(column) && IsColumn(other)) {
    const int computed = (IsComputed(column) ? 1 : 0) + (IsComputed(other) ? 1 : 0);
    rank = 862 - computed;
    column->indexKind = IndexKind(column->columnIndex, column->table);
    other->indexKind = IndexKind(other->columnIndex, other->table);
  } else {
    const int32_t kind = IndexKind(column->columnIndex, column->table);
    column->indexKind = kind;
    const bool text = other && !IsColumn(other) && ValueClassOf(other) == kTypeClassString;
    const uint32_t base = BaseComparison(op);
    // The slot is -1 without an index; the kind != 1 test below keeps it from being used as a
    // subscript.
    const int slot = kind - 2;
    if (kind != 1 && (base == kOpEqual || base == kOpIn || base == kOpLess || base == kOpLessEqual ||
                      base == kOpGreaterEqual || base == kOpGreater || base == kOpBetween || base == kOpLike)) {
      // Each operator has its own band, and inside a band the slot runs from the unique index down
      // to the composite multi index: IN on kind 3 gives kIn[1], 894.
      static constexpr int32_t kEqual[4] = {899, 898, 897, 896};
      static constexpr int32_t kIn[4] = {895, 894, 893, 892};
      static constexpr int32_t kRange[4] = {891, 890, 889, 887};
      static constexpr int32_t kBetween[4] = {886, 885, 884, 883};
      static constexpr int32_t kLike[4] = {882, 881, 880, 879};
      rank = base == kOpEqual     ? kEqual[slot]
             : base == kOpIn      ? kIn[slot]
             : base == kOpBetween ? kBetween[slot]
             : base == kOpLike    ? kLike[slot]
                                  : kRange[slot];
    } else {
      // Reached without an index, and also for the negated operators on an indexed column, which
      // have no place in the tables above.
      switch (base) {
        case kOpEqual:
          rank = text ? 878 : 877;
          break;
        case kOpLess:
        case kOpLessEqual:
        case kOpGreaterEqual:
        case kOpGreater:
          rank = text ? 876 : 875;
          break;
        case kOpBetween:
          rank = text ? 874 : 873;
          break;
        case kOpNotEqual:
          rank = text ? 872 : 871;
          break;
        case kOpNotBetween:
          rank = text ? 870 : 869;
          break;
        case kOpIn:
          rank = 867;
          break;
        case kOpLike:
          rank = 866;
          break;
        case kOpNotIn:
          rank = 864;
          break;
        case kOpNotLike:
          rank = 863;
          break;
        default:
          rank = kRankWeakColumn;
          break;
      }
    }
  }
  // These overrides replace the rank found above, and the later ones win: a path column drops to
  // 859, and the two tests behind it may still lower it to 858.
  if (column->flags & (kFlagPredicates | kFlagNode)) rank = kRankPathColumn;
  // Node columns of XML tables are only as good as their token id.
  const bool xml = column->table && (column->table->flags & kTableXml);
  if (xml && !(column->tokenId > 0 && !(column->flags & (kFlagAlternatives | kFlagComputed)))) rank = kRankWeakColumn;
  if (!xml && IsComputed(column)) rank = kRankWeakColumn;
  return rank;
}

// ---- the classifier ----

int CImdbQuery::ClassifyComparison(ImdbTerm& term, uint32_t op, ImdbToken* left, ImdbToken* right, ImdbWord* opWord) {
  // Sets the term's kind and position from two operands that must not be null. kTermComplex is
  // final: the branches below check for it before they set another kind, so a correlated subselect
  // keeps the term a filter.
  for (ImdbToken* operand : {left, right}) {
    if (IsSubselect(operand)) {
      RegisterSubselect(operand);
      if (operand->code == kSubselectCorrelated) term.kind = kTermComplex;
      // A subselect value is evaluated by the predicate steps.
      term.residual = 1;
    }
  }
  const bool leftColumn = IsColumn(left);
  const bool rightColumn = IsColumn(right);
  // levelLink is the position of the column's table in this query and negative for a column of an
  // outer query. Two different positions make a join.
  if (leftColumn && rightColumn && left->levelLink >= 0 && right->levelLink >= 0 &&
      left->levelLink != right->levelLink) {
    if (term.kind != kTermComplex) term.kind = kTermJoin;
    term.position = std::min(left->levelLink, right->levelLink);
    term.table = left->table;
    if (IsComputed(left) || IsComputed(right)) term.residual = 1;
    if (!term.residual && op >= kOpRightOuterLess && op <= kOpRightOuterNotEqual && opWord) {
      // The tokens' contents are exchanged rather than the pointers, because the code words still
      // point at these tokens. The operator word is rewritten along with them, so that
      // EmitJoinTerm later meets a consistent left-outer join: code 53 for a < b becomes 63 for b
      // > a.
      std::swap(*left, *right);
      op = RightToLeftOuter(op);
      *opWord = op;
    }
    if (!term.residual && IsEquality(op)) {
      term.leftPos = left->levelLink;
      term.rightPos = right->levelLink;
      // Keys are column numbers plus one, so column 0 gives 1 and a zero byte in a packed key
      // names no column.
      term.leftKey = static_cast<uint64_t>(left->columnIndex + 1);
      term.rightKey = static_cast<uint64_t>(right->columnIndex + 1);
    } else {
      // Without positions GroupHashJoins passes the term over, and it stays a join of its own.
      term.leftPos = kNoJoinPosition;
      term.rightPos = kNoJoinPosition;
    }
    left->indexKind = IndexKind(left->columnIndex, left->table);
    right->indexKind = IndexKind(right->columnIndex, right->table);
    return 1;
  }
  if (leftColumn && rightColumn) {
    if (left->levelLink < 0 && right->levelLink < 0) return Fail(kErrBothCorrelated);
    ImdbToken* own = left->levelLink >= 0 ? left : right;
    term.rank = RateAccess(op, left, right);
    term.table = own->table;
    term.position = own->levelLink;
    if (IsComputed(left) || IsComputed(right) || left->levelLink == right->levelLink ||
        (own->table && (own->table->flags & kTableXml) && (own->flags & kFlagLet)))
      term.residual = 1;
    // Together with the same-position test above this makes each term of this branch residual, so
    // unless it is complex, EmitWhere wraps it in a restriction predicate instead of using a
    // single restriction step.
    if (left->levelLink < 0 || right->levelLink < 0) term.residual = 1;
    if (term.kind != kTermComplex) term.kind = kTermSingle;
    return 1;
  }
  if (leftColumn || rightColumn) {
    ImdbToken* column = leftColumn ? left : right;
    // For `5 < n` the column is on the right. The term still restricts its table, but it is marked
    // residual below, because the plain path of EmitWhere pushes the operands as written and does
    // not mirror the operator.
    ImdbToken* value = leftColumn ? right : left;
    if (term.kind != kTermComplex) term.kind = kTermSingle;
    term.rank = RateAccess(op, column, value);
    term.table = column->table;
    term.position = column->levelLink;
    if (IsComputed(column) || IsComputed(value)) term.residual = 1;
    // A column on the wrong side, a column of an outer query, or a fraction
    // beside an integer column: only the predicate steps compare these.
    if (!leftColumn || column->levelLink < 0) term.residual = 1;
    if (value->code == kFloat && TypeCategory(column->columnType) == kTypeClassInteger) term.residual = 1;
    return 1;
  }
  // A subselect beside a constant or another subselect is no constant: the
  // filter steps run it.
  if (IsSubselect(left) || IsSubselect(right)) term.kind = kTermComplex;
  if (term.kind != kTermComplex) {
    term.kind = kTermConstant;
    term.rank = kRankConstant;
  }
  return 1;
}

// Runs the term's postfix code on the compile stack without values: an operator pops its operands
// and, as a rule, pushes an item that stands for its result. A column among the operands passes
// its identity on, so in `a + 1 = 5` the sum is still column a, marked computed, and the
// comparison makes a residual term on one table.
int CImdbQuery::ClassifyTerm(ImdbTerm& term) {
  // Items live until the term is classified; the stack holds their
  // addresses, so the array never grows past its reserve.
  std::vector<ImdbToken>& items = classifyItems_;
  items.clear();
  items.reserve(kMaxTerms);
  const uint32_t base = stackTop_;
  auto pop = [this, base]() -> ImdbToken* {
    if (stackTop_ <= base) return nullptr;
    return static_cast<ImdbToken*>(stack_[--stackTop_]);
  };
  auto push = [&](const ImdbToken* shape, int32_t code, uint32_t addFlags) -> int {
    // This guard keeps emplace_back within the reserve. A reallocation would leave the stack, and
    // a shape that is itself an item, pointing at freed memory.
    if (items.size() >= kMaxTerms - 1) return Fail(kErrAnalyzerStackOverflow);
    ImdbToken& item = items.emplace_back();
    if (shape) item = *shape;
    item.code = code;
    item.flags |= addFlags;
    return PushItem(&item);
  };
  bool connectors = false;
  bool twoTables = false;
  int ok = 1;
  const int32_t initialKind = term.kind;
  for (ImdbWord* word = term.first; ok && word <= term.last; ++word) {
    const auto code = static_cast<uint32_t>(*word);
    if (code == kOpPush || code == kBlockXmlText) {
      ImdbToken* token = TokenAt(word);
      ++word;
      if (IsSubselect(token)) RegisterSubselect(token);
      ok = PushItem(token);
    } else if (code >= kOpLtrim && code <= kOpRegindex) {
      ImdbToken* first = nullptr;
      // Arguments come off in reverse, so first ends as the first one written, and only its column
      // is carried on.
      for (int i = 0; i < kImdbOpTable[code].argumentCount; ++i) first = pop();
      term.residual = 1;
      ok = push(first, first && IsColumn(first) ? int32_t{kName} : int32_t{kTypeClassString}, kFlagComputed);
    } else if (code >= kOpAdd && code <= kOpMod) {
      term.residual = 1;
      ImdbToken* right = pop();
      ImdbToken* left = pop();
      // A value computed from two tables exists only for a joined row, so no single table can be
      // restricted by it.
      if (IsColumn(left) && IsColumn(right) && left->levelLink >= 0 && right->levelLink >= 0 &&
          left->levelLink != right->levelLink)
        term.kind = kTermComplex;
      for (ImdbToken* operand : {left, right})
        if (operand && IsColumn(operand) && (operand->flags & kFlagLet) && operand->pathLength > 0)
          ok = Fail(kErrLetPath);
      ImdbToken* column = IsColumn(left) ? left : (IsColumn(right) ? right : nullptr);
      if (ok)
        ok = push(column ? column : left, column ? kName : (left ? left->code : kTypeClassInteger), kFlagComputed);
    } else if (code == kOpAnd || code == kOpOr) {
      // Connectors turn up inside a term when FlattenTerms or a NOT has folded a group into it, or
      // when CompileJoinOn passes a whole ON condition.
      connectors = true;
      ImdbToken* right = pop();
      ImdbToken* left = pop();
      if (IsColumn(left) && IsColumn(right) && left->levelLink >= 0 && right->levelLink >= 0 &&
          left->levelLink != right->levelLink) {
        twoTables = true;
        term.kind = kTermComplex;
        ok = push(nullptr, kCodeBooleanItem, 0);
      } else {
        ImdbToken* column = IsColumn(left) ? left : (IsColumn(right) ? right : nullptr);
        ok = push(column, column ? kName : kCodeBooleanItem, 0);
      }
    } else if (code == kOpNot) {
      // RestrictionStep has no code for NOT, so without the residual mark the plain path of
      // EmitWhere would drop it.
      term.residual = 1;
      term.negated = 1;
      ImdbToken* operand = pop();
      ok = push(operand, operand && IsColumn(operand) ? kName : kCodeBooleanItem, 0);
    } else if (IsComparison(code) || code == kOpLike || code == kOpNotLike) {
      ImdbToken* right = pop();
      ImdbToken* left = pop();
      if (!left || !right) {
        ok = Fail(kErrOptimizerStackUnderflow);
        break;
      }
      ok = ClassifyComparison(term, code, left, right, word);
      // A lone comparison across tables sets this too, but it counts only beside connectors, so
      // such a term can stay a join.
      if (IsColumn(left) && IsColumn(right) && left->levelLink >= 0 && right->levelLink >= 0 &&
          left->levelLink != right->levelLink)
        twoTables = true;
      ImdbToken* column = IsColumn(left) ? left : (IsColumn(right) ? right : nullptr);
      if (ok) ok = push(column, column ? kName : kCodeBooleanItem, 0);
    } else if (code == kOpIn || code == kOpNotIn) {
      ImdbToken* column = nullptr;
      ImdbToken* value = nullptr;
      ImdbToken* tested = nullptr;
      // Pops list entries back to the tested column. For `n in (1, 2.5)` the 2.5 comes first and
      // marks the term residual, then 1, which stays as the value to rate by, and n ends the loop.
      while (ImdbToken* entry = pop()) {
        if (IsColumn(entry)) {
          column = entry;
          break;
        }
        if (IsSubselect(entry)) {
          RegisterSubselect(entry);
          term.residual = 1;
          if (entry->code == kSubselectCorrelated) term.kind = kTermComplex;
        }
        if (entry->code == kFloat) term.residual = 1;
        value = entry;
        // In XQuery a value is tested against a subselect's rows: the filter
        // steps run such a term.
        if (xquery_ && IsSubselect(entry)) {
          tested = pop();
          if (tested && IsColumn(tested)) column = tested;
          break;
        }
      }
      if (tested && !column) {
        term.kind = kTermComplex;
        ok = push(nullptr, kCodeBooleanItem, 0);
        continue;
      }
      if (!column) {
        ok = Fail(kErrOptimizerStackUnderflow);
        break;
      }
      if (column->levelLink < 0) {
        ok = Fail(kErrInCorrelated);
        break;
      }
      if (term.kind != kTermComplex) term.kind = kTermSingle;
      term.rank = RateAccess(code, column, value);
      term.table = column->table;
      term.position = column->levelLink;
      if (IsComputed(column)) term.residual = 1;
      ok = push(column, kName, 0);
    } else if (code == kOpBetween || code == kOpNotBetween) {
      // The operands come off as upper bound, lower bound and column; the term is rated by the
      // upper bound alone.
      ImdbToken* upper = pop();
      pop();
      ImdbToken* column = pop();
      if (!column || !IsColumn(column)) {
        ok = Fail(kErrOptimizerStackUnderflow);
        break;
      }
      if (column->levelLink < 0) {
        ok = Fail(kErrBetweenCorrelated);
        break;
      }
      if (term.kind != kTermComplex) term.kind = kTermSingle;
      term.rank = RateAccess(code, column, upper);
      term.table = column->table;
      term.position = column->levelLink;
      if (IsComputed(column)) term.residual = 1;
      ok = push(column, kName, 0);
    } else if (code == kOpExists || code == kOpNotExists) {
      ImdbToken* operand = pop();
      RegisterSubselect(operand);
      term.kind = kTermComplex;
      ok = push(nullptr, kCodeBooleanItem, 0);
    } else if (code == kOpAll || code == kOpAny || code == kOpSome) {
      // Nothing is popped or pushed: the operand stays on the stack for the operator that follows.
      term.residual = 1;
    } else if (code == kOpPathPredicate || code == kOpPathPredicate2) {
      ImdbToken* operand = pop();
      term.kind = kTermPath;
      if (operand) {
        term.table = operand->table;
        term.position = operand->levelLink;
      }
      ok = push(nullptr, kCodeBooleanItem, 0);
    } else if (code == kOpProjectColumns) {
      ImdbToken* operand = pop();
      if (!operand || IsComputed(operand) || (!IsColumn(operand) && operand->code != kTableStar)) term.residual = 1;
    } else if ((code >= kOpCount && code <= kOpMax) || code == kOpDistinctTuples) {
      ImdbToken* operand = pop();
      ok = push(operand, operand && IsColumn(operand) ? int32_t{kName} : int32_t{kTypeClassInteger},
                code == kOpDistinctTuples ? 0 : kFlagComputed);
    } else {
      ok = Fail(kErrUnknownKeyword);
    }
  }
  // The stack is cut back on failure too, so that no address of an item outlives the term; the
  // next call clears the items.
  stackTop_ = base;
  if (!ok) return 0;
  if (connectors) {
    // Connected comparisons no longer fit one restriction or join step. Across tables they become
    // a filter, on one table a group. Constants such as (1 = 1 or 2 = 3) become a group as well,
    // because EvalConstTerm reads a single comparison only.
    if (twoTables || term.kind == kTermComplex) {
      term.kind = kTermComplex;
    } else if (initialKind == kTermSingle && term.kind != kTermConstant) {
      term.kind = kTermGroup;
      term.rank = kRankGroup;
    } else if (term.kind == kTermConstant) {
      term.kind = kTermGroup;
      term.rank = kRankGroup;
    }
  }
  // A join under NOT is not left to the join steps but tested as a filter on the joined rows.
  if (term.negated && term.kind == kTermJoin) term.kind = kTermComplex;
  return 1;
}

// ---- constant terms ----

int CImdbQuery::EvalConstTerm(const ImdbTerm& term, int* resultOut) {
  *resultOut = 0;
  // Expects exactly five words, push a, push b and the operator, hence the distance of 4. The
  // return value reports success and resultOut the truth, so a false condition still returns 1.
  if (term.last - term.first != 4 || term.first[0] != kOpPush || term.first[2] != kOpPush)
    return Fail(kErrInvalidConst);
  const auto op = static_cast<uint32_t>(term.first[4]);
  if (op < kOpLess || op > kOpNotEqual || op == 51) return Fail(kErrInvalidConst);
  const ImdbToken* a = TokenAt(term.first);
  const ImdbToken* b = TokenAt(term.first + 2);
  if (a->code == kNull || b->code == kNull) {
    // `x = null` asks whether x is NULL, `x = not null` the opposite; a
    // cleared placeholder is NULL.
    const ImdbToken* null = a->code == kNull ? a : b;
    const ImdbToken* other = null == a ? b : a;
    const bool otherNull = other->code == kNull ||
                           std::find(preparedTokens_.begin(), preparedTokens_.end(), other) != preparedTokens_.end();
    // The null token's integer is 0 for NULL and nonzero for NOT NULL. For `5 = null` otherNull is
    // false against true, so holds is false and the result 0; `5 = not null` gives 1. With an
    // order operator the result stays false.
    if (op != kOpEqual && op != kOpNotEqual) return 1;
    const bool holds = otherNull == (null->integer == 0);
    *resultOut = (op == kOpEqual) == holds;
    return 1;
  }
  if (a->code != b->code) return Fail(kErrInvalidConst);
  int order = 0;
  switch (a->code) {
    case kBoolean:
      if (op != kOpEqual && op != kOpNotEqual) return Fail(kErrInvalidConst);
      order = (a->integer != 0) == (b->integer != 0) ? 0 : 1;
      break;
    case kFloat:
      order = a->real < b->real ? -1 : (a->real > b->real ? 1 : 0);
      break;
    case kInteger:
      order = a->integer < b->integer ? -1 : (a->integer > b->integer ? 1 : 0);
      break;
    case kString: {
      const char* textA = a->text ? a->text : "";
      const char* textB = b->text ? b->text : "";
      order = std::strcmp(textA, textB);
      // strcmp stops at the first NUL, so strings that differ only behind one would pass as equal
      // without the length test. The order operators keep the sign of strcmp.
      if (op == kOpEqual || op == kOpNotEqual) order = (order == 0 && a->length == b->length) ? 0 : 1;
      break;
    }
    default:
      return 1;
  }
  switch (op) {
    case kOpLess:
      *resultOut = order < 0;
      break;
    case kOpLessEqual:
      *resultOut = order <= 0;
      break;
    case kOpEqual:
      *resultOut = order == 0;
      break;
    case kOpGreaterEqual:
      *resultOut = order >= 0;
      break;
    case kOpGreater:
      *resultOut = order > 0;
      break;
    default:
      *resultOut = order != 0;
      break;
  }
  return 1;
}

// ---- emission ----

int CImdbQuery::EmitTermCode(const ImdbTerm& term, bool aggregateDistinct) {
  for (ImdbWord* word = term.first; word <= term.last; word = Next(word)) {
    // With aggregateDistinct set, a distinct step is dropped when the token pushed right before it
    // is itself flagged distinct. The distance test keeps word[-2] inside the term.
    if (aggregateDistinct && *word == kOpDistinctTuples && word >= term.first + 2 && word[-2] == kOpPush &&
        (TokenAt(word - 2)->flags & kFlagDistinct))
      continue;
    if (*word == kOpPush || *word == kBlockXmlText) {
      ImdbToken* token = TokenAt(word);
      RegisterSubselect(token);
      if (IsColumn(token) && (token->secondFlags & kFlag2PreparedXml)) {
        if (!EmitColumnLoad(token)) return 0;
      } else if (!EmitPush(word[1])) {
        return 0;
      }
    } else if (!EmitStep(static_cast<uint32_t>(*word))) {
      return 0;
    }
  }
  return 1;
}

int CImdbQuery::EmitJoinTerm(const ImdbTerm& term) {
  // Each join term opens with a stop, and closeJoins in EmitWhere writes the one behind the last,
  // so the terms of a run lie between stops.
  if (!EmitStep(kOpStop)) return 0;
  ImdbToken* pushed[2] = {nullptr, nullptr};
  int count = 0;
  ImdbToken* lastPushed = nullptr;
  for (ImdbWord* word = term.first; word <= term.last; word = Next(word)) {
    if (*word == kOpPush) {
      ImdbToken* token = TokenAt(word);
      if (term.residual) token->flags |= kFlagComputed;
      if (count < 2) pushed[count] = token;
      ++count;
      lastPushed = token;
      if (!EmitPush(word[1])) return 0;
      continue;
    }
    const auto op = static_cast<uint32_t>(*word);
    if (IsComparison(op) && lastPushed) {
      if (!IsEquality(op)) lastPushed->flags |= kFlagComputed;
      lastPushed->joinFlags |= OuterBits(op);
    }
    if (!EmitStep(op)) return 0;
  }
  // A hash head stands for several merged equalities. Its packed keys overwrite the integer of the
  // two column tokens, left in the first and right in the second, and kKeyHashed marks them.
  if (term.kind == kTermHashHead && pushed[0] && pushed[1]) {
    pushed[0]->integer = static_cast<int64_t>(term.leftKey);
    pushed[1]->integer = static_cast<int64_t>(term.rightKey);
    pushed[0]->keyFlags |= kKeyHashed;
    pushed[1]->keyFlags |= kKeyHashed;
  }
  return 1;
}

int CImdbQuery::EmitWhere(const std::vector<ImdbTerm*>& list, int whereKind, const std::vector<CImdbTable*>& tables,
                          const std::vector<intptr_t>& positions) {
  if (!EmitFromPairs(tables, positions)) return 0;
  if (whereKind == kWhereOrMixed || whereKind == kWhereOrOneTable) {
    if (!EmitStep(whereKind == kWhereOrMixed ? kOpScanPredicate : kOpRestrictPredicate)) return 0;
    // With an OR the list is still the written postfix sequence, connectors included, and goes out
    // as one predicate up to the stop. Ranking it would break the postfix order.
    for (const ImdbTerm* term : list) {
      if (term->kind == kTermAnd || term->kind == kTermOr) {
        if (!EmitStep(term->kind == kTermAnd ? kOpAnd : kOpOr)) return 0;
      } else if (!EmitTermCode(*term)) {
        return 0;
      }
    }
    return EmitStep(kOpStop) ? 1 : 0;
  }
  // CompileWhere passes an empty list when a constant term is false; a condition with nothing left
  // to test does not come here.
  if (list.empty()) return EmitStep(kOpNewJoinSet) ? 1 : 0;
  bool joinsOpen = false;
  bool joinsEmitted = false;
  bool filtersStarted = false;
  // Ends a run of joins with a stop and a zero word. Further calls do nothing until another join
  // opens a run, so it can be called before each step that is no join and once more at the end.
  auto closeJoins = [&]() {
    if (!joinsOpen) return true;
    joinsOpen = false;
    return EmitStep(kOpStop) && Emit(0);
  };
  for (const ImdbTerm* term : list) {
    const bool join = term->kind == kTermJoin || term->kind == kTermHashHead;
    if (!join && !closeJoins()) return 0;
    switch (term->kind) {
      case kTermSingle:
        if (!term->residual) {
          // A restriction that is not residual is its operands followed by one step: `n = 5`
          // becomes push n, push 5, kOpRestrictEqual.
          for (ImdbWord* word = term->first; word <= term->last; word = Next(word)) {
            if (*word == kOpPush) {
              if (!EmitPush(word[1])) return 0;
            } else if (const uint32_t step = RestrictionStep(static_cast<uint32_t>(*word))) {
              if (!EmitStep(step)) return 0;
            }
          }
          break;
        }
        [[fallthrough]];
      case kTermGroup:
        if (!EmitStep(kOpRestrictPredicate) || !EmitTermCode(*term) || !EmitStep(kOpStop)) return 0;
        break;
      case kTermConstant:
        break;
      case kTermJoin:
      case kTermHashHead:
        if (!joinsEmitted && !EmitStep(kOpPlanJoins)) return 0;
        joinsEmitted = true;
        joinsOpen = true;
        if (!EmitJoinTerm(*term)) return 0;
        break;
      default:
        // The join set is built here only for a condition without joins, and only before its first
        // filter.
        if (!filtersStarted && !joinsEmitted && !EmitStep(kOpBuildJoinSet)) return 0;
        filtersStarted = true;
        if (!EmitStep(kOpFilterTuples) || !EmitTermCode(*term) || !EmitStep(kOpStop)) return 0;
        break;
    }
  }
  return closeJoins() ? 1 : 0;
}

// Cuts the postfix code behind codeIn_ into entries without copying words: each entry is a first
// and last pointer, so the code must not move afterwards. `a = 1 and b = 2 or c = 3` gives term,
// term, AND, term, OR.
int CImdbQuery::SplitCondition(ImdbWord closingCode, std::vector<ImdbTerm>& entries) {
  ImdbWord* word = codeIn_ + 1;
  while (*word != closingCode) {
    if (*word == 0) return Fail(kErrUnknownKeyword);
    if (entries.size() >= kMaxTerms - 1) return Fail(kErrTermsOverflow);
    const auto code = static_cast<uint32_t>(*word);
    if (code == kOpAnd || code == kOpOr) {
      ImdbTerm connector;
      connector.first = connector.last = word;
      connector.kind = code == kOpAnd ? kTermAnd : kTermOr;
      entries.push_back(connector);
      ++word;
      continue;
    }
    if (code == kOpNot) {
      // NOT negates the entry before it; over a connector it turns that
      // connector's whole group into one term.
      if (entries.empty()) return Fail(kErrUnknownKeyword);
      ImdbTerm& before = entries.back();
      if (before.kind == kTermAnd || before.kind == kTermOr) {
        // Walks back over the group that the connector closes: a connector adds one to the depth,
        // a term takes one off, and -1 marks the group's first term. For term, term, AND the depth
        // runs 1, 0, -1, and the three entries become one that ends on the NOT.
        int depth = 0;
        size_t start = entries.size();
        while (start > 0) {
          --start;
          depth += (entries[start].kind == kTermAnd || entries[start].kind == kTermOr) ? 1 : -1;
          if (depth == -1) break;
        }
        ImdbTerm group;
        group.first = entries[start].first;
        group.last = word;
        group.kind = kTermSingle;
        group.negated = 1;
        entries.resize(start);
        entries.push_back(group);
      } else {
        // Stretching the term over the NOT word lets the emission copy it along with the
        // comparison.
        before.last = word;
        before.negated = 1;
      }
      ++word;
      continue;
    }
    ImdbTerm term;
    term.first = word;
    term.kind = kTermSingle;
    while (!EndsTerm(static_cast<uint32_t>(*word))) {
      if (*word == 0 || *word == closingCode) return Fail(kErrUnknownKeyword);
      word = Next(word);
    }
    term.last = word;
    entries.push_back(term);
    ++word;
  }
  return 1;
}

bool CImdbQuery::NamesOwnColumn(const ImdbTerm& term) {
  for (ImdbWord* word = term.first; word <= term.last; word = Next(word))
    if (*word == kOpPush && IsColumn(TokenAt(word)) && TokenAt(word)->levelLink >= 0) return true;
  return false;
}

void CImdbQuery::FlattenTerms(std::vector<ImdbTerm>& entries, std::vector<ImdbTerm>& flat) {
  // Walks the postfix list backwards. A left-leaning chain such as (a and b) and c never gets past
  // depth 1 and stays as it is; a nested right operand reaches 2 and is folded into one term. For
  // `a and (b or c)` the entries a, b, c, OR, AND become a, (b or c), AND.
  int depth = 0;
  for (int i = static_cast<int>(entries.size()) - 1; i >= 0; --i) {
    const bool connector = entries[i].kind == kTermAnd || entries[i].kind == kTermOr;
    if (depth < 2) flat.push_back(entries[i]);
    depth += connector ? 1 : -1;
    if (depth == 2) {
      int j = i - 1;
      for (; j >= 0; --j) {
        depth += (entries[j].kind == kTermAnd || entries[j].kind == kTermOr) ? 1 : -1;
        if (depth == 0) break;
      }
      if (j < 0) j = 0;
      ImdbTerm& group = flat.back();
      // The entry pushed last is the inner connector, whose last word already ends the group, so
      // only its start has to move back.
      group.first = entries[j].first;
      group.kind = kTermSingle;
      i = j;
    }
  }
  std::reverse(flat.begin(), flat.end());
}

int CImdbQuery::FindFromTables(ImdbWord* from, std::vector<CImdbTable*>& lockList, std::vector<CImdbTable*>& tables,
                               std::vector<intptr_t>& positions) {
  // Scans forward to the block that names the tables and enters them into the lock list. An UPDATE
  // block adds no tables here.
  ImdbWord* word = from;
  while (*word != 0 && *word != kBlockFrom && *word != kBlockDelete && *word != kBlockUpdate) word = Next(word);
  if (*word == kBlockFrom) {
    for (word = word + 1; *word == kOpPush; word += 2) {
      ImdbToken* token = TokenAt(word);
      EnterTable(lockList, token->table);
      tables.push_back(token->table);
      positions.push_back(token->levelLink);
    }
    fromCount_ = static_cast<int32_t>(tables.size());
  } else if (*word == kBlockDelete && word[1] == kOpPush) {
    ImdbToken* token = TokenAt(word + 1);
    EnterTable(lockList, token->table);
    tables.push_back(token->table);
    // Its serial, where correlated subselects find its current row; inside
    // an XQuery statement the serials of the outer variables come first.
    positions.push_back(token->levelLink < 0 ? token->levelLink : -1);
  }
  return 1;
}

int CImdbQuery::GroupHashJoins(std::vector<ImdbTerm>& terms) {
  // Folds equality joins over the same two tables into the first of them, one byte per column
  // pair. A.c0 = B.c1 and B.c3 = A.c2 give the keys 0x0103 for A and 0x0204 for B, the second pair
  // being swapped to match the head's sides.
  for (size_t t = 0; t < terms.size(); ++t) {
    ImdbTerm& head = terms[t];
    if (head.kind != kTermJoin || head.residual || head.leftPos == kNoJoinPosition) continue;
    int members = 1;
    for (size_t u = t + 1; u < terms.size(); ++u) {
      ImdbTerm& other = terms[u];
      if (other.kind != kTermJoin || other.residual || other.leftPos == kNoJoinPosition) continue;
      const bool same = other.leftPos == head.leftPos && other.rightPos == head.rightPos;
      const bool swapped = other.leftPos == head.rightPos && other.rightPos == head.leftPos;
      if (!same && !swapped) continue;
      if (++members > kMaxHashKeys) return Fail(kErrHashJoinColumns);
      // RankTerms passes merged terms over, so their condition lives on only in the head's keys.
      other.kind = kTermHashMerged;
      head.kind = kTermHashHead;
      uint64_t left = other.leftKey & 0xFF;
      uint64_t right = other.rightKey & 0xFF;
      if (swapped) std::swap(left, right);
      head.leftKey = (head.leftKey << 8) | left;
      head.rightKey = (head.rightKey << 8) | right;
    }
  }
  return 1;
}

void CImdbQuery::CompleteBareBooleans() {
  // A boolean column of an SQL table that stands alone as a condition, as
  // in `where (flag)` or `where not (flag) and ...`, is tested for true: the
  // comparison with a true constant is written behind it.
  struct Entry {
    size_t end;  // index after the operand's words
    bool bare;
    bool column;
  };
  // Follows the operand stack by index into copy_. pop records a bare boolean that is used as a
  // condition, while drop discards operands that an operator consumes as values, so `flag = 1` is
  // left alone.
  std::vector<Entry> stack;
  std::vector<size_t> completions;
  const size_t first = static_cast<size_t>(codeIn_ - copy_.data()) + 1;
  auto pop = [&stack, &completions]() {
    if (stack.empty()) return false;
    if (stack.back().bare) completions.push_back(stack.back().end);
    stack.pop_back();
    return true;
  };
  auto drop = [&stack](size_t n) {
    for (; n > 0 && !stack.empty(); --n) stack.pop_back();
  };
  size_t i = first;
  for (; i < copy_.size() && copy_[i] != kBlockWhereEnd; ++i) {
    const auto code = static_cast<uint32_t>(copy_[i]);
    if (code == kOpPush) {
      if (i + 1 >= copy_.size()) return;
      const ImdbToken* token = reinterpret_cast<const ImdbToken*>(copy_[i + 1]);
      const bool column = IsColumn(token);
      const bool bare = column && IsSqlTable(token->table) && TypeCategory(token->columnType) == kTypeClassBoolean;
      stack.push_back({i + 2, bare, column});
      ++i;
    } else if (code >= kOpLtrim && code <= kOpRegindex) {
      drop(static_cast<size_t>(kImdbOpTable[code].argumentCount));
      stack.push_back({i + 1, false, false});
    } else if ((code >= kOpAdd && code <= kOpMod) || IsComparison(code) || code == kOpLike || code == kOpNotLike ||
               code == kOpNodeEqual || code == kOpNodeNotEqual) {
      drop(2);
      stack.push_back({i + 1, false, false});
    } else if (code == kOpAnd || code == kOpOr) {
      pop();
      pop();
      stack.push_back({i + 1, false, false});
    } else if (code == kOpNot) {
      pop();
      stack.push_back({i + 1, false, false});
    } else if (code == kOpIn || code == kOpNotIn) {
      while (!stack.empty() && !stack.back().column) stack.pop_back();
      drop(1);
      stack.push_back({i + 1, false, false});
    } else if (code == kOpExists || code == kOpNotExists) {
      drop(1);
      stack.push_back({i + 1, false, false});
    } else if (code == kOpBetween || code == kOpNotBetween) {
      drop(3);
      stack.push_back({i + 1, false, false});
    } else if (code != kOpAll && code != kOpAny && code != kOpSome) {
      return;  // the type check reports what it cannot read
    }
  }
  // A single operand left over is the whole condition, as in `where (flag)`.
  if (stack.size() == 1) pop();
  if (completions.empty()) return;
  const size_t at = static_cast<size_t>(codeIn_ - copy_.data());
  std::sort(completions.begin(), completions.end());
  // Insertion runs from the back so that the smaller indexes stay valid. With flag at words 1 and
  // 2, its end is 3, and push, true and = go in there, ahead of whatever followed.
  for (auto end = completions.rbegin(); end != completions.rend(); ++end) {
    const ImdbToken* column = reinterpret_cast<const ImdbToken*>(copy_[*end - 1]);
    ImdbToken* truth = TrueToken(nullptr);
    truth->columnType = column->columnType;
    const ImdbWord words[3] = {kOpPush, reinterpret_cast<ImdbWord>(truth), kOpEqual};
    copy_.insert(copy_.begin() + static_cast<long>(*end), words, words + 3);
  }
  // insert may move the buffer, which leaves pointers into it dangling. codeIn_ is restored from
  // its index, and CompileWhere has to call this method before SplitCondition takes its pointers.
  codeIn_ = copy_.data() + at;
}

int CImdbQuery::CompileWhere(std::vector<CImdbTable*>& lockList) {
  CompleteBareBooleans();
  std::vector<ImdbTerm> entries;
  if (!SplitCondition(kBlockWhereEnd, entries)) return 0;
  ImdbWord* whereEnd = codeIn_ + 1;
  while (*whereEnd != kBlockWhereEnd) whereEnd = Next(whereEnd);
  std::vector<ImdbTerm> flat;
  FlattenTerms(entries, flat);

  std::vector<CImdbTable*> tables;
  std::vector<intptr_t> positions;
  FindFromTables(whereEnd, lockList, tables, positions);

  for (ImdbTerm& term : flat) {
    if (term.kind != kTermSingle) continue;
    // These checks also run for terms that end up in an OR predicate or a deferred WHERE, since
    // classification registers their subselects.
    if (!CheckTypes(term, 1) || !ClassifyTerm(term)) return 0;
    // A term that reads only the rows of outer queries has no table here to
    // restrict: it is tested on every joined row.
    if ((term.kind == kTermSingle || term.kind == kTermGroup) && !NamesOwnColumn(term)) term.kind = kTermComplex;
  }
  ImdbWord* const first = codeIn_ + 1;
  codeIn_ = whereEnd;

  // With JOIN ... ON the condition filters the joined rows, so that outer
  // joins keep their null-extended rows until WHERE decides on them.
  if (whereEnd[1] == kBlockJoinOn) {
    // Only the bounds are kept, and CompileJoinOn emits the whole condition as one filter, so its
    // terms are neither ranked nor merged. This path emits no FROM pairs.
    deferredWhereFirst_ = first;
    deferredWhereLast_ = whereEnd - 1;
    return 1;
  }

  bool anyOr = false;
  bool mixed = false;
  // INT32_MIN means that no restricted position was seen yet. `a.x = 1 or b.y = 2` meets two
  // positions, counts as mixed and becomes a scan predicate; with both terms on one table it would
  // be a restriction predicate.
  int32_t restricted = INT32_MIN;
  for (const ImdbTerm& term : flat) {
    if (term.kind == kTermOr) anyOr = true;
    if (term.kind == kTermComplex || term.kind == kTermJoin) mixed = true;
    if (term.kind == kTermSingle || term.kind == kTermGroup) {
      if (restricted != INT32_MIN && restricted != term.position) mixed = true;
      restricted = term.position;
    }
  }
  std::vector<ImdbTerm*> list;
  if (anyOr) {
    // The list holds pointers into flat, which must not be resized from here on.
    for (ImdbTerm& term : flat) list.push_back(&term);
    return EmitWhere(list, mixed ? kWhereOrMixed : kWhereOrOneTable, tables, positions);
  }
  if (!GroupHashJoins(flat)) return 0;
  const int ranked = RankTerms(flat, true, list);
  if (!ranked) return 0;
  // One false constant decides a condition made of ANDs, so the other terms are not emitted.
  if (ranked < 0) return EmitWhere({}, kWhereAndOnly, tables, positions);
  if (list.empty()) {
    // Only true constants: the FROM list alone.
    return EmitFromPairs(tables, positions);
  }
  return EmitWhere(list, kWhereAndOnly, tables, positions);
}

// Fills order by descending rank through the shared heap. The result is 1 on success, 0 on an
// error and -1 as soon as a constant is false. order holds pointers into terms, so terms has to
// stay in place while order is used.
int CImdbQuery::RankTerms(std::vector<ImdbTerm>& terms, bool keepTrueConstants, std::vector<ImdbTerm*>& order) {
  termHeapCount_ = 0;
  for (ImdbTerm& term : terms) {
    switch (term.kind) {
      case kTermComplex:
        term.rank = kRankComplex;
        HeapAdd(&term);
        break;
      case kTermSingle:
      case kTermGroup:
        HeapAdd(&term);
        break;
      case kTermJoin:
      case kTermHashHead:
        term.rank = kRankJoin;
        HeapAdd(&term);
        break;
      case kTermConstant: {
        int result = 0;
        if (!EvalConstTerm(term, &result)) return 0;
        if (!result) {
          termHeapCount_ = 0;
          return -1;
        }
        if (keepTrueConstants) {
          term.rank = kRankConstant;
          HeapAdd(&term);
        }
        break;
      }
      // Connectors and merged joins need no step of their own here, as the terms of a plain AND
      // are emitted one after another.
      default:
        break;
    }
  }
  HeapBuild();
  while (ImdbTerm* term = HeapPop()) order.push_back(term);
  return 1;
}

int CImdbQuery::EmitFromPairs(const std::vector<CImdbTable*>& tables, const std::vector<intptr_t>& positions) {
  // The FROM step pops the pairs into positions 0, 1, ...: the first table
  // written is pushed last. The second word of a pair is the table's serial,
  // where correlated subselects find its current row.
  for (size_t i = tables.size(); i-- > 0;) {
    // For tables t0 and t1 this pushes t1, its serial, t0 and its serial. An empty list leaves
    // just the FROM step.
    if (!EmitPush(reinterpret_cast<ImdbWord>(tables[i])) || !EmitPush(static_cast<ImdbWord>(positions[i]))) return 0;
  }
  return EmitStep(kOpFromList) ? 1 : 0;
}

// Expects codeIn_ on the FROM block and leaves it on the block's end marker.
int CImdbQuery::EmitFromList(std::vector<CImdbTable*>& lockList) {
  std::vector<CImdbTable*> tables;
  std::vector<intptr_t> positions;
  FindFromTables(codeIn_, lockList, tables, positions);
  ImdbWord* word = codeIn_ + 1;
  while (*word != kBlockFromEnd) {
    if (*word == 0) return Fail(kErrUnknownKeyword);
    word = Next(word);
  }
  codeIn_ = word;
  return EmitFromPairs(tables, positions);
}

// Collects the ON conditions, each taken whole up to its end marker rather than cut at its ANDs,
// then classifies them, picks a join form for each and emits them in separate passes.
int CImdbQuery::CompileJoinOn(std::vector<CImdbTable*>& lockList, int whereSeen) {
  std::vector<ImdbTerm> constraints;
  ImdbWord* word = codeIn_ + 1;
  while (*word != kBlockJoinOnEnd) {
    if (*word == 0) return Fail(kErrUnknownKeyword);
    if (*word == kBlockJoinConditionEnd || *word != kOpPush) {
      ++word;
      continue;
    }
    if (constraints.size() >= kMaxTerms - 1) return Fail(kErrTermsOverflow);
    ImdbTerm term;
    term.first = word;
    term.kind = kTermSingle;
    while (*word != kBlockJoinConditionEnd) {
      if (*word == 0 || *word == kBlockJoinOnEnd) return Fail(kErrUnknownKeyword);
      word = Next(word);
    }
    term.last = word - 1;
    constraints.push_back(term);
    ++word;
  }
  ImdbWord* const end = word;
  std::vector<CImdbTable*> tables;
  std::vector<intptr_t> positions;
  // With whereSeen set, neither the table search nor the FROM pairs below are done here.
  if (!whereSeen) FindFromTables(end, lockList, tables, positions);

  for (ImdbTerm& term : constraints) {
    if (!CheckTypes(term, 1) || !ClassifyTerm(term)) return 0;
  }
  for (ImdbTerm& term : constraints) {
    // kTermGroup here means that the condition goes out whole as an evaluated join term; computed
    // or negated operands do not fit the equi-join form.
    if (term.residual || term.negated) {
      term.kind = kTermGroup;
      continue;
    }
    // An outer join decides on its whole condition at once: a term for each
    // equality would keep or add rows by that equality alone.
    bool outer = false;
    bool several = false;
    for (ImdbWord* w = term.first; w <= term.last; w = Next(w)) {
      const auto op = static_cast<uint32_t>(*w);
      // OR and inequalities need evaluation as well, because the equi-join form can state only a
      // list of equalities that all hold.
      if (op == kOpOr || (IsComparison(op) && !IsEquality(op))) term.kind = kTermGroup;
      if (IsComparison(op) && OuterBits(op) != 0) outer = true;
      if (op == kOpAnd) several = true;
    }
    if (outer && several) term.kind = kTermGroup;
  }
  if (!whereSeen) {
    if (!EmitFromPairs(tables, positions)) return 0;
  }
  for (const ImdbTerm& term : constraints) {
    if (term.kind == kTermGroup) {
      if (!EmitStep(kOpEvaluatedJoinTerm)) return 0;
      ImdbToken* lastPushed = nullptr;
      for (ImdbWord* w = term.first; w <= term.last; w = Next(w)) {
        if (*w == kOpPush) {
          lastPushed = TokenAt(w);
          if (!EmitPush(w[1])) return 0;
          continue;
        }
        const auto op = static_cast<uint32_t>(*w);
        if (lastPushed && IsComparison(op)) {
          lastPushed->flags |= kFlagComputed;
          lastPushed->joinFlags |= OuterBits(op);
        }
        if (!EmitStep(op)) return 0;
      }
      if (!EmitStep(kOpStop)) return 0;
      continue;
    }
    // Comparison words are not emitted in this form; each AND becomes an equi-join step, and one
    // more closes the condition. `a = b and c = d` thus gives pushes of a, b, c and d and two
    // steps, one for each equality.
    ImdbToken* lastPushed = nullptr;
    for (ImdbWord* w = term.first; w <= term.last; w = Next(w)) {
      if (*w == kOpPush) {
        lastPushed = TokenAt(w);
        // A constant has no column to match, so a condition such as `on a.x = 5` ends in this
        // error.
        if (!IsColumn(lastPushed)) return Fail(kErrJoinValue);
        if (!EmitPush(w[1])) return 0;
      } else if (*w == kOpAnd) {
        if (!EmitStep(kOpEquiJoinTerm)) return 0;
      } else if (lastPushed && IsComparison(static_cast<uint32_t>(*w))) {
        lastPushed->joinFlags |= OuterBits(static_cast<uint32_t>(*w));
      }
    }
    if (!EmitStep(kOpEquiJoinTerm)) return 0;
  }
  if (!EmitStep(kOpFinishJoin)) return 0;
  codeIn_ = end;
  // A WHERE that CompileWhere put aside runs once the join is finished, over rows that may be
  // null-extended. Clearing the pointer keeps it from being emitted again.
  if (deferredWhereFirst_) {
    ImdbTerm where;
    where.first = deferredWhereFirst_;
    where.last = deferredWhereLast_;
    deferredWhereFirst_ = nullptr;
    if (!EmitStep(kOpFilterTuples) || !EmitTermCode(where) || !EmitStep(kOpStop)) return 0;
  }
  return 1;
}

}  // namespace vexo::imdb::compiled
