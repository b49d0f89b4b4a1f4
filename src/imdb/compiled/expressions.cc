#include <algorithm>

#include "imdb/compiled/analyzer.h"

namespace vexo::imdb::compiled {
namespace {

bool IsComparison(int32_t code) { return code <= kLess && code >= kGreater; }

// Function keywords and their operation codes.
struct FunctionWord {
  int32_t keyword;
  uintptr_t operation;
};
constexpr FunctionWord kFunctions[] = {
    {kKwLtrim, 1},     {kKwRtrim, 2},      {kKwUpper, 3},      {kKwLower, 4},     {kKwToDate, 5},
    {kKwToNumber, 6},  {kKwLeft, 7},       {kKwRight, 8},      {kKwMid, 9},       {kKwRegexp, 10},
    {kKwNchar, 11},    {kKwSubstring, 12}, {kKwCharindex, 13}, {kKwRegindex, 14}, {kKwCount, 81},
    {kKwDistinct, 82}, {kKwAvg, 83},       {kKwSum, 84},       {kKwMin, 85},      {kKwMax, 86},
};

uintptr_t FunctionOperation(int32_t keyword) {
  for (const FunctionWord& f : kFunctions)
    if (f.keyword == keyword) return f.operation;
  return 0;
}

bool IsBooleanType(int32_t type) { return type == kKwBooleanType || type == kKwBool || type == kKwYesno; }

}  // namespace

uint32_t CImdbAnalyzer::NextIndex(uint32_t index) const {
  while (index < kTokenSlots && (tokens_[index].code == kConsumed || tokens_[index].code == '@')) ++index;
  return index;
}

uint32_t CImdbAnalyzer::PreviousIndex(uint32_t index) const {
  while (index > 0) {
    --index;
    if (tokens_[index].code != kConsumed && tokens_[index].code != '@') return index;
  }
  return kTokenSlots;
}

void CImdbAnalyzer::Advance() { cursor_ = NextIndex(cursor_ + 1); }

int CImdbAnalyzer::Emit(uintptr_t word) {
  if (write_ >= kStatementCodeWords) return Fail(18, cursor_);
  code_[write_++] = word;
  return 1;
}

int CImdbAnalyzer::EmitToken(ImdbToken* token) {
  if (write_ + 2 > kStatementCodeWords) return Fail(18, cursor_);
  code_[write_++] = kOpPush;
  code_[write_++] = reinterpret_cast<uintptr_t>(token);
  return 1;
}

int CImdbAnalyzer::EmitCurrentToken() { return EmitToken(&tokens_[cursor_]); }

int CImdbAnalyzer::EmitComparison(int32_t code) {
  static constexpr struct {
    int32_t token;
    uintptr_t operation;
  } kComparisons[] = {
      {kLess, 46},        {kLessEqual, 47},         {kEqual, 48},        {kGreaterEqual, 49},
      {kGreater, 50},     {kNotEqual, 52},          {kRightLess, 53},    {kRightLessEqual, 54},
      {kRightEqual, 55},  {kRightGreaterEqual, 56}, {kRightGreater, 57}, {kRightNotEqual, 58},
      {kLeftLess, 59},    {kLeftLessEqual, 60},     {kLeftEqual, 61},    {kLeftGreaterEqual, 62},
      {kLeftGreater, 63}, {kLeftNotEqual, 64},      {kFullLess, 65},     {kFullLessEqual, 66},
      {kFullEqual, 67},   {kFullGreaterEqual, 68},  {kFullGreater, 69},  {kFullNotEqual, 70},
      {kNodeEqual, 78},   {kNodeNotEqual, 79},
  };
  for (const auto& c : kComparisons)
    if (c.token == code) return Emit(c.operation);
  return Fail(146, cursor_);
}

int CImdbAnalyzer::ParseCondition(uint32_t* cursor) {
  cursor_ = NextIndex(*cursor);
  if (!Condition()) {
    const uint32_t error = error_;
    error_ = 0;
    Emit(kOpStop);
    error_ = error;
    return 0;
  }
  *cursor = cursor_;
  return 1;
}

int CImdbAnalyzer::Condition() {
  if (!Comparison()) return 0;
  while (Current() == kKwOr || Current() == kKwAnd) {
    const uintptr_t operation = Current() == kKwOr ? kOpOr : kOpAnd;
    Advance();
    if (!Comparison() || !Emit(operation)) return 0;
  }
  return 1;
}

int CImdbAnalyzer::Comparison() {
  if (Current() != '(') return Predicate();
  const int32_t next = CodeAt(NextIndex(cursor_ + 1));
  // A change stands only as a RETURN item of its own.
  if (xquery_ && (next == kKwInsert || next == kKwUpdate || next == kKwDelete))
    return Fail(146, NextIndex(cursor_ + 1));
  if (next == kKwSelect || next == kKwFor || next == kKwLet) {
    if (!ParseSubselect()) return 0;
  } else {
    const uint32_t open = cursor_;
    Advance();
    if (!Condition()) return 0;
    if (Current() == ')') {
      Advance();
    } else if (Current() != kJoinSeparator) {
      return Fail(146, cursor_);
    }
    // A NOT before the parenthesis negates the condition in it.
    const uint32_t before = PreviousIndex(open);
    if (before < kTokenSlots && tokens_[before].code == kKwNot && !Emit(kOpNot)) return 0;
  }
  if (IsComparison(Current())) {
    const int32_t op = Current();
    Advance();
    if (!ParseExpression() || !EmitComparison(op)) return 0;
  }
  return 1;
}

int CImdbAnalyzer::Predicate() {
  // A NOT before a plain operand negates the whole predicate.
  bool negate = false;
  if (Current() == kKwNot) {
    const int32_t next = CodeAt(NextIndex(cursor_ + 1));
    negate = next != '(' && next != kKwExists && next != kKwSome && next != kKwAny && next != kKwAll && next != kKwNot;
  }
  if (!ParseExpression()) return 0;
  if (IsComparison(Current())) {
    while (IsComparison(Current())) {
      const int32_t op = Current();
      Advance();
      if (!ParseExpression() || !EmitComparison(op)) return 0;
    }
    return negate ? Emit(kOpNot) : 1;
  }
  const int32_t next = CodeAt(NextIndex(cursor_ + 1));
  int done = -1;
  for (const int32_t keyword : {kKwIn, kKwLike, kKwBetween}) {
    if (Current() != keyword && next != keyword) continue;
    const bool negated = Current() != keyword && Current() == kKwNot;
    if (Current() != keyword) Advance();
    Advance();
    done = keyword == kKwIn ? InList(negated) : keyword == kKwLike ? LikePattern(negated) : BetweenBounds(negated);
    break;
  }
  if (done < 0) done = BareOperand(PreviousIndex(cursor_));
  if (!done) return 0;
  return negate ? Emit(kOpNot) : 1;
}

int CImdbAnalyzer::InList(bool negated) {
  if (Current() != '(') return Fail(152, cursor_);
  const int32_t next = CodeAt(NextIndex(cursor_ + 1));
  if (next == kKwSelect || next == kKwFor || next == kKwLet) {
    if (!ParseSubselect()) return 0;
    return Emit(negated ? kOpNotIn : kOpIn);
  }
  uint32_t values = 0;
  Advance();
  for (;;) {
    const int32_t c = Current();
    if (c != '?' && c != kFloat && c != kInteger && c != kString) return Fail(148, cursor_);
    if (++values == 256) return Fail(168, cursor_);
    if (!EmitCurrentToken()) return 0;
    Advance();
    if (Current() == ',') {
      Advance();
      continue;
    }
    if (Current() != ')') return Fail(152, cursor_);
    break;
  }
  if (!Emit(negated ? kOpNotIn : kOpIn)) return 0;
  Advance();
  return 1;
}

int CImdbAnalyzer::LikePattern(bool negated) {
  if (Current() != kString && Current() != '?') return Fail(192, cursor_);
  if (!EmitCurrentToken()) return 0;
  Advance();
  return Emit(negated ? kOpNotLike : kOpLike);
}

int CImdbAnalyzer::BetweenBounds(bool negated) {
  auto bound = [&]() {
    const int32_t c = Current();
    if (c != '?' && c != kFloat && c != kInteger && c != kString) return Fail(169, cursor_);
    if (!EmitCurrentToken()) return 0;
    Advance();
    return 1;
  };
  if (!bound()) return 0;
  if (Current() != kKwAnd) return Fail(149, cursor_);
  Advance();
  if (!bound()) return 0;
  return Emit(negated ? kOpNotBetween : kOpBetween);
}

ImdbToken* CImdbAnalyzer::SyntheticToken() {
  // Synthetic tokens are taken from the top of the area; they must not meet
  // the statement's own tokens.
  const uint32_t slot = kTokenSlots - synthetic_;
  if (slot <= tokenCount_) return nullptr;
  ++synthetic_;
  usedHigh_ = std::min(usedHigh_, slot);
  tokens_[slot] = ImdbToken{};
  return &tokens_[slot];
}

int CImdbAnalyzer::BareOperand(uint32_t last) {
  if (last >= kTokenSlots) return Fail(232, cursor_);
  ImdbToken& token = tokens_[last];
  if (token.code == ')') return 1;
  if (token.code != kName) return Fail(232, cursor_);
  // A boolean column of an SQL table stands for "is true"; any other bare
  // column, where the statement allows one, for "is not NULL".
  const bool boolean = token.table && (token.table->flags & kTableSql) && IsBooleanType(token.columnType);
  const int32_t first = tokens_[0].code;
  if (!boolean && (first == kKwSelect || first == kKwInsert || first == kKwUpdate)) {
    return Current() == ')' ? 1 : Fail(296, cursor_);
  }
  ImdbToken* constant = SyntheticToken();
  if (!constant) return Fail(16, cursor_);
  if (boolean) {
    constant->code = kBoolean;
    constant->integer = 1;
    constant->real = 1;
  } else {
    token.flags |= kFlagName;
    constant->code = kNull;
    constant->integer = (token.flags & kFlagNot) ? 0 : 1;
  }
  if (write_ + 3 > kStatementCodeWords) return Fail(17, cursor_);
  return EmitToken(constant) && Emit(kOpEqual);
}

int CImdbAnalyzer::ParseExpression() {
  if (!Term()) return 0;
  while (Current() == kPlus || Current() == kMinus) {
    const uintptr_t operation = Current() == kPlus ? kOpAdd : kOpSub;
    Advance();
    if (!Term() || !Emit(operation)) return 0;
  }
  return 1;
}

int CImdbAnalyzer::Term() {
  if (!Factor()) return 0;
  while (Current() == kStar || Current() == kSlash || Current() == kPercent) {
    const uintptr_t operation = Current() == kStar ? kOpMul : Current() == kSlash ? kOpDiv : kOpMod;
    Advance();
    if (!Factor() || !Emit(operation)) return 0;
  }
  return 1;
}

int CImdbAnalyzer::Factor() {
  const int32_t c = Current();
  if (c == '(') {
    const int32_t next = CodeAt(NextIndex(cursor_ + 1));
    if (next == kKwSelect || next == kKwFor || next == kKwLet) return ParseSubselect();
    // A change stands only as a RETURN item of its own.
    if (xquery_ && (next == kKwInsert || next == kKwUpdate || next == kKwDelete))
      return Fail(146, NextIndex(cursor_ + 1));
    const uint32_t open = cursor_;
    Advance();
    if (!Condition()) return 0;
    if (Current() != ')') return Fail(146, cursor_);
    Advance();
    const uint32_t before = PreviousIndex(open);
    if (before < kTokenSlots && tokens_[before].code == kKwNot) return Emit(kOpNot);
    return 1;
  }
  if (c == kKwExists || c == kKwSome || c == kKwAny || c == kKwAll) {
    const uint32_t before = PreviousIndex(cursor_);
    const bool negated = before < kTokenSlots && tokens_[before].code == kKwNot;
    if (negated && c != kKwExists) return Fail(191, before);
    Advance();
    if (!ParseSubselect()) return 0;
    if (c == kKwExists) return Emit(negated ? kOpNotExists : kOpExists);
    return Emit(c == kKwSome ? kOpSome : c == kKwAny ? kOpAny : kOpAll);
  }
  if (c == kKwNot) {
    Advance();
    return Factor();
  }
  return Operand();
}

int CImdbAnalyzer::Operand() {
  ImdbToken& token = tokens_[cursor_];
  const int32_t c = token.code;
  if (c == kStar || c == kTableStar) {
    // A star that the name resolution gave no table stands for nothing
    // (`select *@ from t`), unless it is the argument of `count(*)`.
    if (!token.table && CodeAt(NextIndex(cursor_ + 1)) != ')') return Fail(147, cursor_);
    token.code = kTableStar;
  } else if (c <= -300 && c >= -327) {
    if (!FunctionCall()) return 0;
  } else if (c == kNull) {
    const uint32_t before = PreviousIndex(cursor_);
    token.integer = before < kTokenSlots && tokens_[before].code == kKwNot ? 1 : 0;
    if (!EmitToken(&token)) return 0;
  } else if (c == '?' || c == kBoolean || c == kXmlText || c == kString || c == kFloat || c == kInteger || c == kName) {
    if (!EmitToken(&token)) return 0;
    if (c == kName && CodeAt(cursor_ + 1) == '(' && CodeAt(cursor_ + 2) == ')') cursor_ += 2;
  } else {
    return Fail(147, cursor_);
  }
  if (c == kStar || c == kTableStar) {
    if (!EmitToken(&token)) return 0;
  }
  Advance();
  return 1;
}

int CImdbAnalyzer::FunctionCall() {
  const int32_t keyword = Current();
  const uintptr_t operation = FunctionOperation(keyword);
  if (!operation) return Fail(147, cursor_);
  Advance();
  if (Current() != '(') return Fail(150, cursor_);
  Advance();
  for (;;) {
    // count(distinct a): the distinct applies to the argument.
    if (Current() == kKwDistinct && CodeAt(NextIndex(cursor_ + 1)) != '(') {
      Advance();
      if (!ParseExpression() || !Emit(kOpDistinctTuples)) return 0;
    } else if (!ParseExpression()) {
      return 0;
    }
    if (Current() == ',') {
      Advance();
      continue;
    }
    if (Current() != ')') return Fail(146, cursor_);
    break;
  }
  // The caller advances over the closing parenthesis.
  return Emit(operation);
}

int CImdbAnalyzer::ParseSubselect() {
  if (subselectCount_ == kMaxSubselects) return Fail(19, cursor_);
  if (Current() != '(') return Fail(151, cursor_);
  const uint32_t first = NextIndex(cursor_ + 1);
  subselects_[subselectCount_++] = first;
  if (!EmitToken(&tokens_[first])) return 0;
  const uint32_t close = MatchingClose(cursor_);
  tokens_[first].integer = close;
  cursor_ = NextIndex(close + 1 < kTokenSlots ? close + 1 : kTokenSlots - 1);
  return 1;
}

uint32_t CImdbAnalyzer::MatchingClose(uint32_t open) const {
  int depth = 0;
  for (uint32_t i = open; i < kTokenSlots; ++i) {
    const int32_t c = tokens_[i].code;
    if (c == '(') ++depth;
    if (c == ')' && --depth == 0) return i;
    if (c == kEnd) return i;
  }
  return kTokenSlots - 1;
}

void CImdbAnalyzer::StripParentheses(uint32_t token) {
  for (uint32_t i = token + 1; i < kTokenSlots && tokens_[i].code != kEnd; ++i) {
    if (tokens_[i].code != '(') continue;
    const uint32_t close = MatchingClose(i);
    tokens_[i].code = kConsumed;
    if (tokens_[close].code == ')') tokens_[close].code = kConsumed;
    return;
  }
}

int CImdbAnalyzer::MarkAggregates(uint32_t from, uint32_t to) {
  uint32_t running = 0;
  for (uint32_t i = from; i < to && i < kTokenSlots; ++i) {
    ImdbToken& token = tokens_[i];
    if (token.code == kKwHaving) break;
    if ((token.code == kKwSelect || token.code == kKwFor || token.code == kKwLet) && i > 0 &&
        tokens_[i - 1].code == '(') {
      const uint32_t end = static_cast<uint32_t>(token.integer);
      if (end > i) i = end;
      running = 0;
      continue;
    }
    bool aggregate = false;
    for (const ImdbAggregateWord& a : kAggregateWords) {
      if (token.code != a.keyword) continue;
      running |= a.flag;
      token.code = kConsumed;
      StripParentheses(i);
      aggregate = true;
      break;
    }
    if (aggregate || token.code != kName) continue;
    const uint32_t set = running & kFlagAggregates;
    if (set & (set - 1)) return Fail(234, i);
    token.flags |= running;
    running = 0;
  }
  return 1;
}

}  // namespace vexo::imdb::compiled
