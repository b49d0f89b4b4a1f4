#pragma once

#include "foundation/string_ex.h"
#include "foundation/typed_value.h"

namespace vexo {

// How the evaluator learns the values of identifiers and array elements. The
// format workers and the IFS interpreter implement it.
class CVariableValueCallBack {
 public:
  virtual ~CVariableValueCallBack() = default;

  // `module` is the part of the identifier before its first "." (empty when
  // there is none) and `name` the rest (the whole identifier then). Returns
  // true when it filled `value`, false when it knows no such name. It may
  // throw an int32 code (ExpressionError) instead of answering; the evaluator
  // lets it pass. Answers must be the same each time a name is asked.
  virtual bool GetVariableValue(const CStringEx& module, const CStringEx& name, CTypedValue& value) = 0;
};

}  // namespace vexo
