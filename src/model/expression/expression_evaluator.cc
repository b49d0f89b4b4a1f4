/*
 * Builds typed tokens from a postfix token list and reduces them to one value. Evaluate splits the
 * symbol and value lists in step, makes nodes from the pairs, and marks argument names once the
 * name table is complete. EvaluateTokens leaves those nodes unchanged and works on a list of light
 * entries that point to them, so one build can be reduced repeatedly; the nodes must stay in place
 * meanwhile. Identifiers and function calls get their values when the reduction reaches them, and
 * errors leave as thrown codes.
 */
#include "model/expression/expression_evaluator.h"

#include <cmath>
#include <limits>
#include <string>

#include "model/expression/token_list.h"
#include "model/expression/token_value.h"

namespace vexo {
namespace {

// kArray gives false, so Reduce performs no operation on an array element; EvaluateTokens reads
// one when it is the sole token.
bool IsOperandClass(TokenClass token_class) {
  switch (token_class) {
    case TokenClass::kIdentifier:
    case TokenClass::kDecimal:
    case TokenClass::kFloating:
    case TokenClass::kBoolean:
    case TokenClass::kString:
    case TokenClass::kOtherOperand:
    case TokenClass::kFunction:
      return true;
    default:
      return false;
  }
}

bool IsOperatorClass(TokenClass token_class) {
  return token_class == TokenClass::kLogical || token_class == TokenClass::kComparison ||
         token_class == TokenClass::kArithmetic;
}

bool Contains(std::string_view text, std::string_view part) { return text.find(part) != std::string_view::npos; }

// GetDouble reads any value but a double from its regional text; an integer's
// text is its plain digits, so its number is taken directly.
double NumberOf(const CTypedValue& value) {
  const AdoType type = value.GetType();
  if (type == AdoType::kSmallInt || type == AdoType::kInteger) return value.GetLong();
  return value.GetDouble();
}

bool IsTextValue(const CTypedValue& value) { return GetValueTypeCategory(value.GetType()) == ValueCategory::kText; }

bool CompareResult(TokenOperator op, int order) {
  switch (op) {
    case TokenOperator::kEqual:
      return order == 0;
    case TokenOperator::kNotEqual:
      return order != 0;
    case TokenOperator::kLess:
      return order < 0;
    case TokenOperator::kGreater:
      return order > 0;
    case TokenOperator::kLessOrEqual:
      return order <= 0;
    case TokenOperator::kGreaterOrEqual:
      return order >= 0;
    case TokenOperator::kNotLess:
      return order >= 0;
    case TokenOperator::kNotGreater:
      return order <= 0;
    default:
      return false;
  }
}

template <typename T>
int Order(T a, T b) {
  if (a < b) return -1;
  if (b < a) return 1;
  return a == b ? 0 : 2;  // 2: unordered (NaN): only "!=" holds
}

bool CompareNumbers(TokenOperator op, int order) {
  // CompareResult would take 2 for greater, so the unordered case has to be settled before it.
  if (order == 2) return op == TokenOperator::kNotEqual;
  return CompareResult(op, order);
}

std::string Lowered(const CStringEx& text) {
  std::string out(text);
  for (char& c : out) c = AsciiLower(c);
  return out;
}

// Case-blind comparison in which a "*" in either text ends what is compared.
int CompareTexts(const CStringEx& left_text, const CStringEx& right_text) {
  std::string left = Lowered(left_text);
  std::string right = Lowered(right_text);
  // The cut needs the other text to be longer than the part before the star. "abc*" against
  // "abcdef" cuts both to "abc" and they are equal; against "abc" nothing is cut, and "abc*" sorts
  // after it. With a star in both, "abcd*" and "ab*" meet at "ab" through the second cut.
  const size_t p = left.find('*');
  if (p != std::string::npos && right.size() > p) {
    left.resize(p);
    right.resize(p);
  }
  const size_t q = right.find('*');
  if (q != std::string::npos && left.size() > q) {
    left.resize(q);
    right.resize(q);
  }
  const int order = left.compare(right);
  return order < 0 ? -1 : (order > 0 ? 1 : 0);
}

}  // namespace

CExpressionEvaluator::CExpressionEvaluator(int32_t script_context_code, CVariableValueCallBack* callback)
    : script_context_code_(script_context_code), callback_(callback) {}

CExpressionEvaluator::~CExpressionEvaluator() = default;

bool CExpressionEvaluator::IsOperandSymbol(std::string_view symbol) {
  if (Contains(symbol, "FUNCTION")) return true;
  if (Contains(symbol, "ARRAY")) return false;
  TokenClass token_class;
  TokenOperator op;
  return ClassifySymbol(symbol, token_class, op) && IsOperandClass(token_class);
}

bool CExpressionEvaluator::IsComparisonOperator(std::string_view symbol) {
  TokenClass token_class;
  TokenOperator op;
  return ClassifySymbol(symbol, token_class, op) && token_class == TokenClass::kComparison;
}

void CExpressionEvaluator::Clear() {
  tokens_.clear();
  names_.clear();
  expression_.clear();
}

bool CExpressionEvaluator::Evaluate(std::string_view expression, std::string_view symbols, std::string_view values) {
  Clear();
  if (expression.empty() || symbols.empty() || values.empty()) return false;
  expression_ = CStringEx(expression);
  const std::vector<CStringEx> symbol_list = SplitTokenList(symbols, ';');
  const std::vector<CStringEx> value_list = SplitTokenList(TrimTokenSpace(values), ';');
  const size_t count = std::min(symbol_list.size(), value_list.size());
  tokens_.reserve(count);
  bool built = true;
  for (size_t i = 0; i < count && built; ++i) {
    built = BuildToken(static_cast<int32_t>(i), symbol_list[i], value_list[i]);
  }
  // Runs after the last token because names_ has to be complete: a name first met in the fifth
  // token also marks an equal argument in the first.
  Prepare();
  return built && !tokens_.empty();
}

bool CExpressionEvaluator::BuildToken(int32_t index, const CStringEx& symbol, CStringEx value) {
  CExpressionNode node;
  node.index = index;
  node.symbol = symbol;
  node.evaluator = this;
  ClassifySymbol(symbol, node.token_class, node.op);
  // A call symbol carries its argument symbols, as in "FUNCTION[DECIMAL#STRING]", and so is found
  // by the word it contains.
  const bool is_call =
      node.token_class == TokenClass::kUnknown && (Contains(symbol, "FUNCTION") || Contains(symbol, "ARRAY"));
  if (is_call) {
    if (!ReadCallToken(node, value, symbol)) return false;
    tokens_.push_back(std::move(node));
    return true;
  }
  switch (node.token_class) {
    case TokenClass::kIdentifier:
      node.name = value;
      node.module_part = GetModulePart(value);
      node.member_part = GetMemberPart(value);
      // Until Resolve asks the callback, an identifier's value is its own name.
      node.value.SetString(value);
      names_.try_emplace(value, CExpressionVariable{value, CTypedValue(), false});
      break;
    case TokenClass::kDecimal:
      SetDecimalTokenValue(node.value, value, node.wide_integer);
      break;
    case TokenClass::kFloating:
      SetFloatingTokenValue(node.value, value);
      break;
    case TokenClass::kBoolean:
      node.value.SetShort(symbol == "TRUE" ? 1 : 0);
      break;
    case TokenClass::kString:
      StripQuotes(value);
      node.value.SetString(value);
      break;
    case TokenClass::kOtherOperand:
      node.value.SetString(value);
      break;
    default:
      break;
  }
  tokens_.push_back(std::move(node));
  return true;
}

void CExpressionEvaluator::AddNames(const std::map<CStringEx, CExpressionVariable, std::less<>>& names) {
  for (const auto& [name, variable] : names) names_.try_emplace(name, variable);
}

void CExpressionEvaluator::Prepare() {
  for (CExpressionNode& node : tokens_) PrepareNode(node);
}

void CExpressionEvaluator::PrepareNode(CExpressionNode& node) {
  for (CExpressionToken& token : node.arguments) {
    // The argument's whole value text has to equal a name; its symbol is not looked at.
    token.known_name = names_.find(token.values) != names_.end();
    if (token.call) PrepareNode(*token.call);
    if (token.expression) {
      // The nested evaluator gets a copy of the full table in place of its own, then marks its
      // arguments by it. Its own names were merged into the outer table when the argument was
      // read.
      token.expression->names_ = names_;
      token.expression->Prepare();
    }
  }
}

int32_t CExpressionEvaluator::EvaluateTokens(bool unresolved_is_false, CTypedValue& result) {
  unresolved_is_false_ = unresolved_is_false;
  script_error_.clear();
  result.Clear();
  const size_t count = tokens_.size();
  // Two tokens cannot form a postfix operation, which needs two operands and an operator.
  if (count == 0 || count == 2) return kExpressionNoResult;
  if (count == 1) {
    WorkNode single{&tokens_[0], tokens_[0].token_class, std::nullopt, false};
    switch (single.token_class) {
      case TokenClass::kFunction:
        RunFunctionOf(single);
        break;
      case TokenClass::kArray:
        RunArray(*single.node, single.SetValue());
        break;
      case TokenClass::kIdentifier:
        Resolve(single);
        break;
      default:
        if (!IsOperandClass(single.token_class)) ThrowExpressionError(ExpressionError::kMalformed);
        break;
    }
    result = single.value();
    return 0;
  }
  // The buffer is moved out, so a nested call on this same evaluator would get a vector of its
  // own. If Reduce throws, just the capacity is lost and the next run allocates again.
  std::vector<WorkNode> list = std::move(scratch_);
  list.clear();
  list.reserve(count);
  const int32_t outcome = Reduce(list, count, result);
  scratch_ = std::move(list);
  return outcome;
}

namespace {

// The operator of a final "&&" or "||", else kNone.
TokenOperator FinalLogical(TokenClass token_class, TokenOperator op) {
  if (token_class != TokenClass::kLogical) return TokenOperator::kNone;
  return op == TokenOperator::kAnd || op == TokenOperator::kOr ? op : TokenOperator::kNone;
}

}  // namespace

// Always performs the leftmost operator that directly follows two operands.
// The tokens are taken one by one onto `list`; only a window that ends with
// the token just taken can have become reducible, so each step looks at the
// top three. The short cut is looked at whenever the scan of the whole list
// would reach the window three before its last node: that is when at most
// one token is still to be taken.
int32_t CExpressionEvaluator::Reduce(std::vector<WorkNode>& list, std::size_t total, CTypedValue& result) {
  // total equals the entries in list plus the tokens still to be taken. For 2 3 4 * + it starts at
  // 5; taking * turns 3 4 * into 12 and total into 3, and taking + leaves 14 and total 1.
  const CExpressionNode& last_token = tokens_.back();
  for (size_t taken = 0; taken < tokens_.size(); ++taken) {
    list.push_back(WorkNode{&tokens_[taken], tokens_[taken].token_class, std::nullopt, false});
    const size_t remaining = tokens_.size() - taken - 1;
    const size_t size = list.size();
    if (size < 3) continue;
    WorkNode& a = list[size - 3];
    WorkNode& b = list[size - 2];
    WorkNode& c = list[size - 1];
    if (!IsOperandClass(a.token_class) || !IsOperandClass(b.token_class) || !IsOperatorClass(c.token_class)) {
      continue;
    }
    // Example: x 1 = y 2 = && has seven tokens. When the second = is taken, && is the one token
    // left and the first comparison already stands at the front as 0 or 1. If it is 0, the result
    // is 0 and y is not asked of the callback. With three tokens the operation is simply
    // performed.
    if (total >= 4 && remaining <= 1) {
      const TokenOperator final_op = remaining == 1 ? FinalLogical(last_token.token_class, last_token.op)
                                                    : FinalLogical(c.token_class, c.node->op);
      if (final_op != TokenOperator::kNone && ShortCut(list.front(), final_op, result)) return 0;
    }
    PerformOperation(a, b, c);
    // The operator's entry now holds the result and takes the place of the left operand, where a
    // following operator finds it; resize drops the right operand and the emptied slot.
    list[size - 3] = std::move(c);
    list.resize(size - 2);
    total -= 2;
    if (total == 1) {
      result = list.front().value();
      if (result.IsEmpty()) ThrowExpressionError(ExpressionError::kUndefined);
      return 0;
    }
    // An operation lowers total by two, so an even count can come down to 2 but not to 1: 1 2 + 3
    // is rejected right after the addition.
    if (total == 2) ThrowExpressionError(ExpressionError::kMalformed);
  }
  // Nothing more reduces; the last scan passes the short cut's window too.
  if (list.size() >= 4) {
    const WorkNode& last = list.back();
    const TokenOperator final_op = FinalLogical(last.token_class, last.own ? TokenOperator::kNone : last.node->op);
    if (final_op != TokenOperator::kNone && ShortCut(list.front(), final_op, result)) return 0;
  }
  return kExpressionNoResult;
}

bool CExpressionEvaluator::ShortCut(WorkNode& first, TokenOperator final_op, CTypedValue& result) {
  // The work is not lost when no short cut follows: the entry keeps its value, so PerformOperation
  // neither runs the function nor asks the callback again.
  RunFunctionOf(first);
  Resolve(first);
  const int32_t left = first.value().GetLong();
  if (final_op == TokenOperator::kAnd && left == 0) {
    result.SetLong(0);
    return true;
  }
  if (final_op == TokenOperator::kOr && left == 1) {
    result.SetLong(1);
    return true;
  }
  return false;
}

void CExpressionEvaluator::ResolveName(const CStringEx& module, const CStringEx& member, CTypedValue& value) {
  if (callback_ == nullptr || !callback_->GetVariableValue(module, member, value)) {
    ThrowExpressionError(unresolved_is_false_ ? ExpressionError::kUnresolvedAsFalse : ExpressionError::kUnresolved);
  }
}

// The callback gives stable answers, so a token asks it once per reduction.
void CExpressionEvaluator::Resolve(WorkNode& node) {
  if (node.token_class != TokenClass::kIdentifier || node.resolved) return;
  // The answer goes into a copy of the prepared value, so the node still holds the name for the
  // next reduction.
  if (!node.own) node.own.emplace(node.node->value);
  ResolveName(node.node->module_part, node.node->member_part, *node.own);
  node.resolved = true;
}

void CExpressionEvaluator::RunFunctionOf(WorkNode& node) {
  if (node.token_class != TokenClass::kFunction) return;
  CTypedValue value;
  const int32_t outcome = RunFunction(*node.node, value);
  node.own.emplace(std::move(value));
  // The class becomes kString whatever type the function returned, which makes a following +
  // concatenate: STRLEN of "abc" plus 1 gives "31". The change also keeps the function from
  // running twice.
  node.token_class = TokenClass::kString;
  if (outcome != 0) ThrowExpressionError(ExpressionError::kScriptFunction);
}

void CExpressionEvaluator::PerformOperation(WorkNode& a, WorkNode& b, WorkNode& c) {
  RunFunctionOf(a);
  RunFunctionOf(b);
  const TokenOperator op = c.node->op;
  const TokenClass kind = c.token_class;
  // A "DECIMAL" beyond 32 bits holds its digits as text but is a number.
  const auto is_text = [](const WorkNode& node) {
    return IsTextValue(node.value()) && !(node.node->wide_integer && !node.own);
  };
  bool concatenation;
  if ((a.token_class == TokenClass::kString || b.token_class == TokenClass::kString) && op == TokenOperator::kAdd) {
    concatenation = true;
  } else {
    Resolve(a);
    Resolve(b);
    concatenation = op == TokenOperator::kAdd && (is_text(a) || is_text(b));
  }
  // One text operand is enough: the number 10 against the text "9" compares "10" with "9" and is
  // less.
  const bool text_comparison = kind == TokenClass::kComparison && (is_text(a) || is_text(b));
  Resolve(a);
  Resolve(b);

  CTypedValue value;
  TokenClass result_class = TokenClass::kDecimal;
  if (kind == TokenClass::kLogical) {
    const int32_t left = a.value().GetLong();
    bool truth = false;
    switch (op) {
      // Bitwise operators also give a truth value: 6 and 1 share no bit and give 0, where the
      // logical "and" gives 1.
      case TokenOperator::kBitAnd:
        truth = (left & b.value().GetLong()) != 0;
        break;
      case TokenOperator::kBitOr:
        truth = (left | b.value().GetLong()) != 0;
        break;
      case TokenOperator::kOr:
        truth = left != 0 || b.value().GetLong() != 0;
        break;
      default:
        truth = left != 0 && b.value().GetLong() != 0;
        break;
    }
    value.SetLong(truth ? 1 : 0);
    result_class = TokenClass::kString;
  } else if (kind == TokenClass::kComparison && !text_comparison) {
    const CTypedValue& left = a.value();
    const CTypedValue& right = b.value();
    int order;
    if (GetValueTypeCategory(left.GetType()) == ValueCategory::kDateTime &&
        GetValueTypeCategory(right.GetType()) == ValueCategory::kDateTime) {
      order = Order(left.GetDateTime().GetTicks(), right.GetDateTime().GetTicks());
    } else {
      order = Order(NumberOf(left), NumberOf(right));
    }
    value.SetLong(CompareNumbers(op, order) ? 1 : 0);
  } else if (kind == TokenClass::kArithmetic && !concatenation) {
    // Integers are computed as doubles too, so 7 / 2 gives 3.5 and the result is kFloating.
    const double left = NumberOf(a.value());
    const double right = NumberOf(b.value());
    double number = 0;
    switch (op) {
      case TokenOperator::kAdd:
        number = left + right;
        break;
      case TokenOperator::kSubtract:
        number = left - right;
        break;
      case TokenOperator::kMultiply:
        number = left * right;
        break;
      case TokenOperator::kModulo:
        // The remainder keeps the sign of the left side and its fraction: -7 and 3 give -1, 5.5
        // and 2 give 1.5.
        number = std::fmod(left, right);
        break;
      default:
        if (right == 0) ThrowExpressionError(ExpressionError::kDivisionByZero);
        number = left / right;
        break;
    }
    value.SetDouble(number);
    result_class = TokenClass::kFloating;
  } else if (concatenation) {
    CStringEx text = a.value().GetText();
    text += b.value().GetText();
    value.SetString(text);
    result_class = TokenClass::kString;
  } else {
    value.SetLong(CompareResult(op, CompareTexts(a.value().GetText(), b.value().GetText())) ? 1 : 0);
  }
  // The result is stored last, when both operands have been read. The entry still points to the
  // operator's node, but its new class makes it an operand for Reduce.
  c.own.emplace(std::move(value));
  c.token_class = result_class;
  c.resolved = false;
}

}  // namespace vexo
