#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "foundation/string_ex.h"
#include "foundation/typed_value.h"

namespace vexo {

// What a written row does.
enum class DBProcessingType : int32_t { kInsert = 1, kUpdate = 2, kDelete = 3 };

// One field of a row to write: its column, whether it is part of the key,
// whether a value expression gave it a value, and that value.
struct CDBRecordField {
  CStringEx name;
  bool is_key = false;
  bool has_expression = false;
  CTypedValue value;
};

// One row that WriteRecord inserts, updates or deletes, as a database stone
// describes it: the processing type and the fields in stone order.
struct CDBRecord {
  int32_t processing_type = static_cast<int32_t>(DBProcessingType::kInsert);
  std::vector<CDBRecordField> fields;
};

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
