#pragma once

#include <memory>
#include <utility>

#include "repository/db_stone.h"

namespace vexo::test {

// A database stone of one processing type, built field by field.
class StoneBuilder {
 public:
  explicit StoneBuilder(int32_t processing_type) : stone_(std::make_unique<CDBStone>(nullptr)) {
    stone_->SetProcessingType(processing_type);
  }
  // A field with a value expression, or without one when `computed` is false.
  StoneBuilder&& Field(const char* name, const CTypedValue& value, bool key = false, bool computed = true) && {
    Add(name, value, key, computed);
    return std::move(*this);
  }
  StoneBuilder(StoneBuilder&&) = default;
  [[nodiscard]] const CDBStone* get() const { return stone_.get(); }

 private:
  void Add(const char* name, const CTypedValue& value, bool key, bool computed) {
    CDBStoneField field(stone_.get(), nullptr);
    field.SetFieldName(name);
    field.FieldIsKey = key;
    if (computed) field.expression.SetText("value");
    field.SetValue(value);
    stone_->AddField(field);
  }

  std::unique_ptr<CDBStone> stone_;
};

}  // namespace vexo::test
