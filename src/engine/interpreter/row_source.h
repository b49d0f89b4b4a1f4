#pragma once

#include <cstdint>

#include "foundation/string_ex.h"
#include "foundation/typed_value.h"

namespace vexo::engine {

// Rows that a level reads other than through a database cursor: property
// stones, database stones or a bridge's table. A row is current after a
// successful MoveFirst or MoveNext.
class CRowSource {
 public:
  virtual ~CRowSource() = default;

  [[nodiscard]] virtual int32_t GetRowCount() = 0;
  [[nodiscard]] virtual int32_t GetFieldCount() = 0;
  virtual bool MoveFirst() = 0;
  virtual bool MoveNext() = 0;
  virtual bool GetFieldName(int32_t index, CStringEx& name) = 0;
  virtual bool GetFieldValue(int32_t index, CTypedValue& value) = 0;
  virtual bool GetFieldValueByName(const CStringEx& name, CTypedValue& value) = 0;
  // Changes only the level's copy of the row.
  virtual bool SetFieldValueByName(const CStringEx& name, const CTypedValue& value) = 0;
};

}  // namespace vexo::engine
