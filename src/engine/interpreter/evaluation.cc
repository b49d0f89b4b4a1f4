#include "engine/interpreter/ifs_interpreter.h"
#include "engine/run/data_pool.h"
#include "model/expression/expression.h"
#include "model/expression/expression_evaluator.h"

namespace vexo::engine {

namespace {

constexpr int32_t kSourceInterpreter = 10;
constexpr int32_t kScriptContext = 0;

}  // namespace

bool CIFSInterpreter::EvaluateExpression(const CExpression& expression, bool condition_mode, CTypedValue& result) {
  if (expression.text().empty()) {
    // An empty condition holds; an empty value is empty.
    if (condition_mode) {
      result.SetBool(true);
    } else {
      result.Clear();
    }
    return true;
  }
  CExpressionEvaluator evaluator(kScriptContext, this);
  try {
    if (!evaluator.Evaluate(expression.text(), expression.symbols(), expression.values())) {
      CStringEx text;
      text.Format("Ausdruck '%s' konnte nicht ausgewertet werden.", expression.text().c_str());
      AddMessage(1, kSourceInterpreter, 1, "Feldauswertung", text, "");
      return false;
    }
    return evaluator.EvaluateTokens(condition_mode, result) == 0;
  } catch (int32_t code) {
    CStringEx text;
    text.Format("Ausdruck '%s' konnte nicht ausgewertet werden.", expression.text().c_str());
    CStringEx description;
    description.Format("Fehler: %ld", static_cast<long>(code));
    AddMessage(1, kSourceInterpreter, code, "Feldauswertung", text, description);
    return false;
  }
}

bool CIFSInterpreter::EvaluateCheck(const CExpression& expression) {
  CTypedValue scratch;
  return EvaluateExpression(expression, true, scratch);
}

bool CIFSInterpreter::EvaluateCondition(const CExpression& expression, bool& result) {
  CTypedValue value;
  if (!EvaluateExpression(expression, true, value)) return false;
  result = value.MatchesBool(true);
  return true;
}

bool CIFSInterpreter::EvaluateValue(const CExpression& expression, CTypedValue& value) {
  return EvaluateExpression(expression, false, value);
}

}  // namespace vexo::engine
