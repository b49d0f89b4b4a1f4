// The evaluator reduces token lists in one pass. This test holds it against a
// plain transcription of the rule it follows: look at each window of three
// nodes from the start, try the short cut when the window ends just before a
// final "&&" or "||", perform the first operator that follows two operands,
// and start again from the first node.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "model/expression/expression_evaluator.h"

namespace vexo {
namespace {

struct RefNode {
  std::string symbol;
  std::string value;
  CTypedValue typed;
};

class OrderCallBack : public CVariableValueCallBack {
 public:
  bool GetVariableValue(const CStringEx& /*module*/, const CStringEx& name, CTypedValue& value) override {
    if (first_asked.empty() || std::find(first_asked.begin(), first_asked.end(), name) == first_asked.end()) {
      first_asked.push_back(name);
    }
    if (name == "w") return false;
    value.SetLong(name == "x" ? 0 : (name == "y" ? 1 : 2));
    return true;
  }
  std::vector<std::string> first_asked;
};

bool IsOperand(const std::string& s) { return s == "DECIMAL" || s == "IDENTIFIER"; }
bool IsOperator(const std::string& s) {
  return s == "-" || s == "*" || s == "==" || s == "<" || s == "&&" || s == "||" || s == "&" || s == "|";
}

// The outcome as text: the result, "513", or "throw N".
std::string Reference(std::vector<RefNode> list, OrderCallBack& callback) {
  const auto resolve = [&](RefNode& node) {
    if (node.symbol != "IDENTIFIER") return;
    if (!callback.GetVariableValue("", node.value, node.typed)) throw int32_t{115};
  };
  try {
    if (list.empty() || list.size() == 2) return "513";
    if (list.size() == 1) {
      if (!IsOperand(list[0].symbol)) return "throw 106";
      resolve(list[0]);
      return list[0].typed.GetText();
    }
    size_t cursor = 0;
    while (list.size() >= 3) {
      if (list.size() - cursor < 3) return "513";
      if (cursor + 4 == list.size() && (list.back().symbol == "&&" || list.back().symbol == "||")) {
        resolve(list[0]);
        const int32_t l = list[0].typed.GetLong();
        if (list.back().symbol == "&&" && l == 0) return "0";
        if (list.back().symbol == "||" && l == 1) return "1";
      }
      RefNode& a = list[cursor];
      RefNode& b = list[cursor + 1];
      RefNode& c = list[cursor + 2];
      if (!IsOperand(a.symbol) || !IsOperand(b.symbol) || !IsOperator(c.symbol)) {
        ++cursor;
        continue;
      }
      resolve(a);
      resolve(b);
      CTypedValue r;
      const double x = a.typed.GetDouble();
      const double y = b.typed.GetDouble();
      const int32_t lx = a.typed.GetLong();
      const int32_t ly = b.typed.GetLong();
      if (c.symbol == "-") {
        r.SetDouble(x - y);
      } else if (c.symbol == "*") {
        r.SetDouble(x * y);
      } else if (c.symbol == "==") {
        r.SetLong(x == y ? 1 : 0);
      } else if (c.symbol == "<") {
        r.SetLong(x < y ? 1 : 0);
      } else if (c.symbol == "&&") {
        r.SetLong(lx != 0 && ly != 0 ? 1 : 0);
      } else if (c.symbol == "||") {
        r.SetLong(lx != 0 || ly != 0 ? 1 : 0);
      } else if (c.symbol == "&") {
        r.SetLong((lx & ly) != 0 ? 1 : 0);
      } else {
        r.SetLong((lx | ly) != 0 ? 1 : 0);
      }
      c.typed = r;
      c.symbol = "DECIMAL";  // numeric from here on; no "+" is drawn
      list.erase(list.begin() + static_cast<std::ptrdiff_t>(cursor),
                 list.begin() + static_cast<std::ptrdiff_t>(cursor) + 2);
      if (list.size() == 1) return list[0].typed.GetText();
      if (list.size() == 2) return "throw 106";
      cursor = 0;
    }
    return "513";
  } catch (int32_t code) {
    return "throw " + std::to_string(code);
  }
}

std::string Ours(const std::string& symbols, const std::string& values, OrderCallBack& callback) {
  CExpressionEvaluator evaluator(0, &callback);
  if (!evaluator.Evaluate("x", symbols, values)) return "not built";
  try {
    CTypedValue result;
    const int32_t outcome = evaluator.EvaluateTokens(false, result);
    return outcome == 0 ? std::string(result.GetText()) : std::to_string(outcome);
  } catch (int32_t code) {
    return "throw " + std::to_string(code);
  }
}

TEST(ExpressionReductionTest, OnePassGivesWhatTheWindowRuleGives) {
  const char* operands[][2] = {{"DECIMAL", "0"},    {"DECIMAL", "1"},    {"DECIMAL", "2"},   {"IDENTIFIER", "x"},
                               {"IDENTIFIER", "y"}, {"IDENTIFIER", "z"}, {"IDENTIFIER", "w"}};
  const char* operators[] = {"-", "*", "==", "<", "&&", "||", "&", "|"};
  std::mt19937 random(12345);
  for (int round = 0; round < 20000; ++round) {
    const size_t length = 1 + random() % 11;
    std::vector<RefNode> list;
    std::string symbols;
    std::string values;
    for (size_t i = 0; i < length; ++i) {
      // Lean towards operators at the end, as postfix lists have them.
      const bool op = random() % 100 < (i + 1 == length ? 70U : 35U);
      RefNode node;
      if (op) {
        node.symbol = node.value = operators[random() % 8];
      } else {
        const auto& pick = operands[random() % 7];
        node.symbol = pick[0];
        node.value = pick[1];
        if (node.symbol == "DECIMAL") node.typed.SetLong(std::stoi(node.value));
        if (node.symbol == "IDENTIFIER") node.typed.SetString(node.value);
      }
      symbols += (i ? ";" : "") + node.symbol;
      values += (i ? ";" : "") + node.value;
      list.push_back(node);
    }
    SCOPED_TRACE(symbols + " / " + values);
    OrderCallBack reference_callback;
    OrderCallBack our_callback;
    ASSERT_EQ(Ours(symbols, values, our_callback), Reference(list, reference_callback));
    ASSERT_EQ(our_callback.first_asked, reference_callback.first_asked);
  }
}

}  // namespace
}  // namespace vexo
