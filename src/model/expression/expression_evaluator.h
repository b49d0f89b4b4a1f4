#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string_view>
#include <vector>

#include "foundation/string_ex.h"
#include "foundation/typed_value.h"
#include "model/expression/expression_error.h"
#include "model/expression/expression_node.h"
#include "model/expression/script_host.h"
#include "model/expression/variable_value_callback.h"

namespace vexo {

// Computes a stored expression from its token lists, which are in postfix
// order (operands before their operator). Evaluate reads the lists once;
// EvaluateTokens then reduces them, as often as the caller likes, to one
// value. Identifiers are asked of the callback when they are used.
//
// Failures are thrown as int32 codes (ExpressionError) and never caught here;
// a callback's own codes pass through unchanged.
class CExpressionEvaluator {
 public:
  // The callback is not owned and may be null.
  CExpressionEvaluator(int32_t script_context_code, CVariableValueCallBack* callback);
  CExpressionEvaluator(const CExpressionEvaluator&) = delete;
  CExpressionEvaluator& operator=(const CExpressionEvaluator&) = delete;
  virtual ~CExpressionEvaluator();

  // Builds the tokens. False when a text is empty, a function or array token
  // lacks its "[", or no token was built.
  bool Evaluate(std::string_view expression, std::string_view symbols, std::string_view values);
  // Reduces the tokens into `result`: 0 when it was set, kExpressionNoResult
  // when the tokens give none. `unresolved_is_false` picks the code thrown
  // for an unknown identifier (101, else 115).
  int32_t EvaluateTokens(bool unresolved_is_false, CTypedValue& result);

  // The script host's text for a call that failed in the last reduction.
  [[nodiscard]] CStringEx GetScriptError() const { return script_error_; }
  [[nodiscard]] const CStringEx& GetExpressionText() const { return expression_; }
  [[nodiscard]] const std::vector<CExpressionNode>& tokens() const { return tokens_; }
  [[nodiscard]] bool HasName(std::string_view name) const { return names_.find(name) != names_.end(); }

  // A function token into `node` (value and symbol "STRING"): 0, or the
  // outcome that makes the caller throw 109.
  int32_t EvaluateFunction(CExpressionNode& node);
  // An array element into `node`; 0, or throws 106 or 107.
  int32_t EvaluateArray(CExpressionNode& node);

  [[nodiscard]] static bool IsOperandSymbol(std::string_view symbol);
  [[nodiscard]] static bool IsComparisonOperator(std::string_view symbol);

  // The built-ins: 0, or 1 for a wrong number of arguments or a rejected one.
  static int32_t FuncFIND(const std::vector<CTypedValue>& arguments, CTypedValue& result);
  static int32_t FuncSTRLEN(const std::vector<CTypedValue>& arguments, CTypedValue& result);
  static int32_t FuncLIST(const std::vector<CTypedValue>& arguments, CTypedValue& result);
  static int32_t FuncMID(const std::vector<CTypedValue>& arguments, CTypedValue& result);
  static int32_t FuncDATE(const std::vector<CTypedValue>& arguments, CTypedValue& result);
  static int32_t FuncFORMAT(const std::vector<CTypedValue>& arguments, CTypedValue& result);
  static int32_t FuncREPLACE(const std::vector<CTypedValue>& arguments, CTypedValue& result);
  static int32_t FuncUCASE(const std::vector<CTypedValue>& arguments, CTypedValue& result);
  static int32_t FuncLCASE(const std::vector<CTypedValue>& arguments, CTypedValue& result);

 private:
  // A token during one reduction: its prepared node, and the value that this
  // reduction gave it (none while it still has the node's).
  struct WorkNode {
    const CExpressionNode* node = nullptr;
    TokenClass token_class = TokenClass::kUnknown;
    std::optional<CTypedValue> own;
    bool resolved = false;

    [[nodiscard]] const CTypedValue& value() const { return own ? *own : node->value; }
    CTypedValue& SetValue() {
      if (!own) own.emplace();
      return *own;
    }
  };

  void Clear();
  bool BuildToken(int32_t index, const CStringEx& symbol, CStringEx value);
  bool ReadCallToken(CExpressionNode& node, std::string_view value, std::string_view symbol);
  CExpressionToken ReadArgument(const CStringEx& symbols, const CStringEx& values, bool of_array, bool& read);
  // After the build: marks the argument names that the callback is asked for
  // and hands the name table to the nested evaluators.
  void Prepare();
  void PrepareNode(CExpressionNode& node);
  void AddNames(const std::map<CStringEx, CExpressionVariable, std::less<>>& names);

  int32_t Reduce(std::vector<WorkNode>& list, std::size_t total, CTypedValue& result);
  bool ShortCut(WorkNode& first, TokenOperator last_operator, CTypedValue& result);
  void Resolve(WorkNode& node);
  void RunFunctionOf(WorkNode& node);
  void PerformOperation(WorkNode& a, WorkNode& b, WorkNode& c);

  int32_t RunFunction(const CExpressionNode& node, CTypedValue& result);
  int32_t RunArray(const CExpressionNode& node, CTypedValue& result);
  int32_t RunCall(const CExpressionNode& node, CTypedValue& result);
  void ResolveName(const CStringEx& module, const CStringEx& member, CTypedValue& value);

  std::vector<CExpressionNode> tokens_;  // by token index
  std::map<CStringEx, CExpressionVariable, std::less<>> names_;
  CStringEx expression_;
  CScriptHost script_host_;
  int32_t script_context_code_;
  CStringEx script_error_;
  CVariableValueCallBack* callback_;
  bool unresolved_is_false_ = false;
  int32_t call_depth_ = 0;  // while tokens are read
  std::vector<WorkNode> scratch_;
};

}  // namespace vexo
