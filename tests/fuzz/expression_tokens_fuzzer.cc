// Token lists as damaged files may hold them: the symbols on the first line,
// the values after it. Building and evaluating must end in a result, a "no
// result" code or a thrown expression code, and never touch memory it does
// not own.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "model/expression/expression_evaluator.h"

namespace {

// Knows a few names, as a format worker would.
class FuzzCallBack : public vexo::CVariableValueCallBack {
 public:
  bool GetVariableValue(const vexo::CStringEx& /*module*/, const vexo::CStringEx& name,
                        vexo::CTypedValue& value) override {
    if (name == "a") {
      value.SetLong(3);
    } else if (name == "s") {
      value.SetString(
          "Gr\xC3\xBC\xC3\x9F"
          "e");
    } else if (name == "d") {
      value.SetDouble(1.5);
    } else if (name.rfind("F[", 0) == 0) {
      value.SetString(name);
    } else {
      return false;
    }
    return true;
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const size_t line_end = input.find('\n');
  const std::string_view symbols = input.substr(0, line_end);
  const std::string_view values = line_end == std::string_view::npos ? std::string_view() : input.substr(line_end + 1);
  FuzzCallBack callback;
  for (const bool unresolved_is_false : {false, true}) {
    vexo::CExpressionEvaluator evaluator(0, &callback);
    if (!evaluator.Evaluate("fuzz", symbols, values)) continue;
    vexo::CTypedValue result;
    try {
      const int32_t outcome = evaluator.EvaluateTokens(unresolved_is_false, result);
      if (outcome != 0 && outcome != vexo::kExpressionNoResult) __builtin_trap();
      (void)result.GetText();
    } catch (int32_t) {
    }
  }
  return 0;
}
