/*
 * Reads bracketed function calls and array elements into nodes and computes them, along with the
 * built-in functions. ReadCallToken splits the bracket content into arguments, and ReadArgument
 * turns one argument into a literal, a further call or a nested evaluator, so the two recurse for
 * nested input. At evaluation RunFunction first gives its arguments their values and then calls a
 * built-in or the script host, while RunArray builds an element name and asks the callback for it.
 * A built-in reports 1 for arguments it rejects, which the reduction turns into a thrown code.
 */
#include <algorithm>
#include <array>
#include <cstdint>
#include <ctime>
#include <limits>
#include <string>

#include "model/expression/expression_evaluator.h"
#include "model/expression/token_list.h"
#include "model/expression/token_value.h"

namespace vexo {
namespace {

// Calls nest no deeper than this; deeper token lists are malformed.
constexpr int32_t kMaxCallNesting = 64;

struct BuiltinEntry {
  std::string_view name;
  BuiltinFunction function;
};

// Names are matched exactly, case included; a name without a row goes to the script host.
constexpr std::array<BuiltinEntry, 10> kBuiltins = {{
    {"IF", BuiltinFunction::kIf},
    {"FIND", BuiltinFunction::kFind},
    {"STRLEN", BuiltinFunction::kStrlen},
    {"LIST", BuiltinFunction::kList},
    {"MID", BuiltinFunction::kMid},
    {"DATE", BuiltinFunction::kDate},
    {"FORMAT", BuiltinFunction::kFormat},
    {"REPLACE", BuiltinFunction::kReplace},
    {"UCASE", BuiltinFunction::kUcase},
    {"LCASE", BuiltinFunction::kLcase},
}};

BuiltinFunction FindBuiltin(std::string_view name) {
  for (const BuiltinEntry& entry : kBuiltins) {
    if (entry.name == name) return entry.function;
  }
  return BuiltinFunction::kNone;
}

bool Contains(std::string_view text, std::string_view part) { return text.find(part) != std::string_view::npos; }

// Takes off one bracket at most: "G[1]]", cut from "F[G[1]]", has to keep the one that closes G.
void DropClosingBracket(std::string_view& text) {
  if (!text.empty() && text.back() == ']') text.remove_suffix(1);
}

// A function call or array element standing alone as one argument.
bool IsCallArgument(const CStringEx& symbols, const CStringEx& values) {
  const size_t bracket = symbols.find('[');
  if (bracket == std::string::npos || values.find('[') == std::string::npos) return false;
  const std::string_view head(symbols.data(), bracket);
  if (!Contains(head, "FUNCTION") && !Contains(head, "ARRAY")) return false;
  // More than one piece means that the call is an operand inside a longer expression, which needs
  // a nested evaluator.
  return SplitTokenList(symbols, ' ').size() == 1;
}

CStringEx TrimmedToken(const CStringEx& text) { return CStringEx(TrimTokenSpace(text)); }

}  // namespace

bool CExpressionEvaluator::ReadCallToken(CExpressionNode& node, std::string_view value, std::string_view symbol) {
  const size_t value_bracket = value.find('[');
  const size_t symbol_bracket = symbol.find('[');
  if (value_bracket == std::string_view::npos || symbol_bracket == std::string_view::npos) return false;
  // The outermost call sees 0, so 64 levels pass and the 65th fails. The counter covers the
  // reading of the arguments and is lowered before either return below.
  if (call_depth_ >= kMaxCallNesting) return false;
  ++call_depth_;
  node.function_name = CStringEx(value.substr(0, value_bracket));
  std::string_view argument_values = value.substr(value_bracket + 1);
  std::string_view argument_symbols = symbol.substr(symbol_bracket + 1);
  DropClosingBracket(argument_values);
  DropClosingBracket(argument_symbols);

  // The kind is told by the symbol before its "[", so that a call with array
  // arguments stays a call.
  const std::string_view head = symbol.substr(0, symbol_bracket);
  bool is_array;
  if (Contains(head, "FUNCTION")) {
    is_array = false;
  } else if (Contains(head, "ARRAY")) {
    is_array = true;
  } else {
    is_array = Contains(symbol, "ARRAY") && !Contains(symbol, "FUNCTION");
  }

  // The separators go by level: a semicolon between tokens, # between arguments, and inside an
  // argument a space between symbols and a comma between values. MID[abc#1#2] with
  // FUNCTION[STRING#DECIMAL#DECIMAL] gives three arguments.
  const std::vector<CStringEx> values = SplitTokenList(argument_values, '#');
  const std::vector<CStringEx> symbols = SplitTokenList(argument_symbols, '#');
  const size_t count = std::min(values.size(), symbols.size());
  node.arguments.reserve(count);
  bool read = true;
  for (size_t k = 0; k < count && read; ++k) {
    node.arguments.push_back(ReadArgument(symbols[k], values[k], is_array, read));
  }
  --call_depth_;
  if (!read) return false;

  node.symbol = is_array ? "ARRAY" : "FUNCTION";
  node.token_class = is_array ? TokenClass::kArray : TokenClass::kFunction;
  if (!is_array) {
    // The first dot splits the name: "a.b.c" has module "a" and member "b.c". Without a dot both
    // parts are the whole name. The built-in is looked up by the member, so a module in front does
    // not hide it.
    const size_t dot = node.function_name.find('.');
    node.module_part = dot == std::string::npos ? node.function_name : node.function_name.substr(0, dot);
    node.member_part = dot == std::string::npos ? node.function_name : node.function_name.substr(dot + 1);
    node.builtin = FindBuiltin(node.member_part);
  }
  return true;
}

CExpressionToken CExpressionEvaluator::ReadArgument(const CStringEx& symbols, const CStringEx& values, bool of_array,
                                                    bool& read) {
  const std::vector<CStringEx> symbol_pieces = SplitTokenList(symbols, ' ');
  const std::vector<CStringEx> value_pieces = SplitTokenList(values, ',');
  for (size_t i = 0; i < std::min(symbol_pieces.size(), value_pieces.size()); ++i) {
    if (symbol_pieces[i] == "IDENTIFIER") {
      names_.try_emplace(value_pieces[i], CExpressionVariable{value_pieces[i], CTypedValue(), false});
    }
  }

  CExpressionToken token;
  token.symbols = symbols;
  token.values = values;
  if (symbols == "STRING") {
    CStringEx text = values;
    StripQuotes(text);
    token.value.SetString(text);
  } else if (symbols == "DECIMAL") {
    bool wide = false;
    SetDecimalTokenValue(token.value, values, wide);
  } else if (symbols == "FLOATINGconstant0" || symbols == "FLOATINGconstant1" || symbols == "FLOATINGconstant2") {
    SetFloatingTokenValue(token.value, values);
  } else if (symbols == "TRUE" || symbols == "FALSE") {
    token.value.SetShort(symbols == "TRUE" ? 1 : 0);
  }
  token.is_identifier = symbols == "IDENTIFIER";

  // A call is tested first because its arguments may hold commas themselves and could pass the
  // next test.
  if (IsCallArgument(symbols, values)) {
    token.form = ArgumentForm::kCall;
    token.call = std::make_shared<CExpressionNode>();
    token.call->evaluator = this;
    read = ReadCallToken(*token.call, values, symbols);
  } else if (!values.empty() && Contains(values, ",") && (of_array || Contains(symbols, " "))) {
    token.form = ArgumentForm::kExpression;
    // The nested Evaluate splits at semicolons, hence the exchange; separators inside quotes are
    // text and stay.
    token.symbols = ReplaceOutsideQuotes(symbols, ' ', ';');
    token.values = ReplaceOutsideQuotes(values, ',', ';');
    token.expression = std::make_shared<CExpressionEvaluator>(script_context_code_, callback_);
    // Passing the depth on lets the nesting limit count across evaluators.
    token.expression->call_depth_ = call_depth_;
    token.expression->Evaluate("1", token.symbols, token.values);
    AddNames(token.expression->names_);
  }
  token.module_part = GetModulePart(token.values);
  token.member_part = GetMemberPart(token.values);
  return token;
}

int32_t CExpressionEvaluator::EvaluateFunction(CExpressionNode& node) {
  CTypedValue value;
  const int32_t outcome = RunFunction(node, value);
  // The node changes for good, unlike in a reduction, and does so even when the outcome is not 0.
  node.value = value;
  node.symbol = "STRING";
  node.token_class = TokenClass::kString;
  return outcome;
}

int32_t CExpressionEvaluator::EvaluateArray(CExpressionNode& node) {
  CTypedValue value;
  RunArray(node, value);
  node.value = value;
  node.symbol = "STRING";
  node.token_class = TokenClass::kString;
  return 0;
}

int32_t CExpressionEvaluator::RunCall(const CExpressionNode& node, CTypedValue& result) {
  if (node.token_class == TokenClass::kArray) return RunArray(node, result);
  return RunFunction(node, result);
}

int32_t CExpressionEvaluator::RunFunction(const CExpressionNode& node, CTypedValue& result) {
  std::vector<CTypedValue> arguments;
  arguments.reserve(node.arguments.size());
  // Arguments are computed before the function is chosen. IF therefore evaluates both branches,
  // and a division by zero in the one not taken still throws.
  for (const CExpressionToken& token : node.arguments) {
    CTypedValue& value = arguments.emplace_back(token.value);
    // An omitted argument keeps its initial value and is not asked of the callback.
    if (token.values.empty()) continue;
    if (token.form == ArgumentForm::kExpression) {
      value.Clear();
      token.expression->EvaluateTokens(unresolved_is_false_, value);
    } else if (token.form == ArgumentForm::kCall) {
      const int32_t outcome = RunCall(*token.call, value);
      if (outcome != 0) return outcome;
    }
    if (token.known_name && callback_ != nullptr) {
      callback_->GetVariableValue(token.module_part, token.member_part, value);
    }
  }

  CTypedValue out;
  int32_t outcome = 0;
  switch (node.builtin) {
    case BuiltinFunction::kIf:
      if (arguments.size() != 3) {
        outcome = 1;
      } else {
        out = arguments[0].MatchesBool(true) ? arguments[1] : arguments[2];
      }
      break;
    case BuiltinFunction::kFind:
      outcome = FuncFIND(arguments, out);
      break;
    case BuiltinFunction::kStrlen:
      outcome = FuncSTRLEN(arguments, out);
      break;
    case BuiltinFunction::kList:
      outcome = FuncLIST(arguments, out);
      break;
    case BuiltinFunction::kMid:
      outcome = FuncMID(arguments, out);
      break;
    case BuiltinFunction::kDate:
      outcome = FuncDATE(arguments, out);
      break;
    case BuiltinFunction::kFormat:
      outcome = FuncFORMAT(arguments, out);
      break;
    case BuiltinFunction::kReplace:
      outcome = FuncREPLACE(arguments, out);
      break;
    case BuiltinFunction::kUcase:
      outcome = FuncUCASE(arguments, out);
      break;
    case BuiltinFunction::kLcase:
      outcome = FuncLCASE(arguments, out);
      break;
    case BuiltinFunction::kNone:
      outcome = script_host_.CallFunction(script_context_code_, node.module_part, node.member_part, arguments, out);
      // Read right after the failed call; EvaluateTokens empties script_error_ before the next
      // reduction.
      if (outcome != 0) script_error_ = script_host_.GetLastErrorText();
      break;
  }
  result = out;
  return outcome;
}

int32_t CExpressionEvaluator::RunArray(const CExpressionNode& node, CTypedValue& result) {
  if (node.arguments.empty()) ThrowExpressionError(ExpressionError::kMalformed);
  const CExpressionToken& token = node.arguments.front();
  CTypedValue index = token.value;
  if (token.form == ArgumentForm::kExpression) {
    index.Clear();
    token.expression->EvaluateTokens(unresolved_is_false_, index);
  } else if (token.form == ArgumentForm::kCall) {
    if (RunCall(*token.call, index) != 0) ThrowExpressionError(ExpressionError::kScriptFunction);
  } else if (token.is_identifier) {
    ResolveName(token.module_part, token.member_part, index);
  }
  // Elements are variables whose name includes the index: for "A" and the literal 3 the callback
  // is asked for "A[3]".
  CStringEx element = node.function_name;
  element += '[';
  element += index.GetText();
  element += ']';
  CTypedValue answer;
  if (callback_ == nullptr || !callback_->GetVariableValue(GetModulePart(element), GetMemberPart(element), answer)) {
    // A missing element is 107 whichever way unresolved names are to count.
    ThrowExpressionError(ExpressionError::kUndefined);
  }
  result = answer;
  return 0;
}

// Searches for arguments[1] in a section of arguments[0] and tells whether it occurs, not where.
// The section starts at a position counted from 1, and a negative length runs to the end. "Hello
// World", "world", 7, 5, 0 looks at "World" and gives 1; with a last argument of 1 case matters
// and the result is 0.
int32_t CExpressionEvaluator::FuncFIND(const std::vector<CTypedValue>& arguments, CTypedValue& result) {
  if (arguments.size() != 5) return 1;
  const int32_t start = arguments[2].GetLong();
  if (start < 1) return 1;
  const CStringEx& text = arguments[0].GetText();
  const int32_t length = arguments[3].GetLong();
  const CStringEx part =
      text.Mid(static_cast<size_t>(start) - 1, length < 0 ? std::string::npos : static_cast<size_t>(length));
  const CStringEx& search = arguments[1].GetText();
  const bool exact = arguments[4].GetLong() != 0;
  const bool found =
      exact ? part.find(search) != std::string::npos : part.FindNoCase(search.c_str()) != std::string::npos;
  result.SetLong(found ? 1 : 0);
  return 0;
}

int32_t CExpressionEvaluator::FuncSTRLEN(const std::vector<CTypedValue>& arguments, CTypedValue& result) {
  if (arguments.size() != 1) return 1;
  // Counts bytes, so a two-byte UTF-8 character adds 2, whereas MID counts it as one.
  const size_t length = arguments[0].GetText().size();
  // Lengths up to 32767 fit the short; 32768 is the first to become a long.
  if (length <= static_cast<size_t>(std::numeric_limits<int16_t>::max())) {
    result.SetShort(static_cast<int16_t>(length));
  } else {
    result.SetLong(static_cast<int32_t>(std::min<size_t>(length, std::numeric_limits<int32_t>::max())));
  }
  return 0;
}

int32_t CExpressionEvaluator::FuncLIST(const std::vector<CTypedValue>& arguments, CTypedValue& result) {
  if (arguments.size() != 3) return 1;
  const CStringEx& list = arguments[0].GetText();
  const int32_t index = arguments[1].GetLong();
  const CStringEx& separator = arguments[2].GetText();
  const int count = list.CountTokens(separator.c_str());
  // Positions count from 1. For "a; b; c" split at ";", index 0 gives "3", index 2 gives "b"
  // without its space, and index 4 leaves the result untouched while the call still succeeds.
  if (index <= 0) {
    result.SetString(std::to_string(count));
  } else if (index <= count) {
    result.SetString(TrimmedToken(list.GetToken(separator.c_str(), index - 1)));
  }
  return 0;
}

int32_t CExpressionEvaluator::FuncMID(const std::vector<CTypedValue>& arguments, CTypedValue& result) {
  if (arguments.size() != 3) return 1;
  const CStringEx& text = arguments[0].GetText();
  // Byte offsets of the characters: a byte 0x80 to 0xBF continues the one before.
  std::vector<size_t> starts;
  starts.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if (byte < 0x80 || byte > 0xBF || i == 0) starts.push_back(i);
  }
  // 64 bits keep start + length from overflowing, as both come from 32-bit values.
  const auto count = static_cast<int64_t>(starts.size());
  int64_t start = arguments[1].GetLong();
  int64_t length = arguments[2].GetLong();
  // A negative start counts from the end: "Hello", -3, 2 gives "ll". What lies before the text is
  // taken off the length, so -7, 4 gives "He". Starts 0 and 1 both mean the first character.
  if (start < 0) {
    start += count;
    if (start < 0) {
      length += start;
      start = 0;
    }
  } else if (start > 0) {
    start -= 1;
  }
  // A start at or past the end makes the length zero or negative here, which yields an empty text.
  // A positive length below thus guarantees that start is a valid index into starts.
  if (start + length > count) length = count - start;
  CStringEx out;
  if (length > 0) {
    const size_t begin = starts[static_cast<size_t>(start)];
    // The end is the start of the next character or the end of the text, so multi-byte characters
    // stay whole.
    const size_t end = start + length < count ? starts[static_cast<size_t>(start + length)] : text.size();
    out = text.substr(begin, end - begin);
  }
  result.SetString(out);
  return 0;
}

int32_t CExpressionEvaluator::FuncDATE(const std::vector<CTypedValue>& arguments, CTypedValue& result) {
  if (arguments.size() != 2) return 1;
  // For another first argument the call succeeds and leaves the result unset.
  if (arguments[0].GetText() != "Now") return 0;
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  // At most 99 characters; a longer text gives an empty one.
  std::array<char, 100> buffer{};
  const size_t length = std::strftime(buffer.data(), buffer.size(), arguments[1].GetText().c_str(), &local);
  result.SetString(std::string_view(buffer.data(), length));
  return 0;
}

int32_t CExpressionEvaluator::FuncFORMAT(const std::vector<CTypedValue>& arguments, CTypedValue& result) {
  if (arguments.size() != 2) return 1;
  const CTypedValue& number = arguments[0];
  // An empty value stays empty instead of being formatted as 0.
  if (number.GetText().empty()) return 0;
  const ValueCategory category = GetValueTypeCategory(number.GetType());
  CTypedValue value;
  if (category == ValueCategory::kInteger || category == ValueCategory::kFloat) {
    value.SetDouble(number.GetDouble());
  } else {
    value.SetDouble(ReadLeadingNumber(number.GetText()));
  }
  result.SetString(value.FormatWithPattern(arguments[1].GetText()));
  return 0;
}

int32_t CExpressionEvaluator::FuncREPLACE(const std::vector<CTypedValue>& arguments, CTypedValue& result) {
  if (arguments.size() != 3) return 1;
  // The arguments are const, so a copy is edited; the upper and lower case functions do the same.
  CStringEx text = arguments[0].GetText();
  text.Replace(arguments[1].GetText(), arguments[2].GetText());
  result.SetString(text);
  return 0;
}

int32_t CExpressionEvaluator::FuncUCASE(const std::vector<CTypedValue>& arguments, CTypedValue& result) {
  if (arguments.size() != 1) return 1;
  CStringEx text = arguments[0].GetText();
  text.MakeUpper();
  result.SetString(text);
  return 0;
}

int32_t CExpressionEvaluator::FuncLCASE(const std::vector<CTypedValue>& arguments, CTypedValue& result) {
  if (arguments.size() != 1) return 1;
  CStringEx text = arguments[0].GetText();
  text.MakeLower();
  result.SetString(text);
  return 0;
}

}  // namespace vexo
