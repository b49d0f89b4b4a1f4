#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "foundation/string_ex.h"
#include "foundation/typed_value.h"

namespace vexo {

// What WriteRecord does with a database stone's row.
enum class DBProcessingType : int32_t { kInsert = 1, kUpdate = 2, kDelete = 3 };

// Values of one row by field name, for InsertRecord and InsertRow.
using CDBFieldValues = std::map<CStringEx, CTypedValue>;

// One parameter of a stored procedure call: its name, ADO type, defined size
// and value.
struct CProcedureParameter {
  CStringEx name;
  int32_t field_type = 0;
  int32_t size = 0;
  CTypedValue value;
};

}  // namespace vexo
