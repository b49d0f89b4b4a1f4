#pragma once

#include <cstdint>
#include <string>

#include "engine/interpreter/row_source.h"
#include "repository/db_stone.h"
#include "repository/prop_stone.h"

namespace vexo::engine {

// The property stones of one type as rows; a property is a column, named by
// its internal name without blanks and punctuation.
class CPropStoneRowSource final : public CRowSource {
 public:
  void SetTypeName(const CStringEx& name) { type_name_ = name; }
  [[nodiscard]] const CStringEx& GetTypeName() const { return type_name_; }
  [[nodiscard]] int32_t GetTypeCode() const { return type_code_; }
  // Reads a "PropStones" text; the stones of other types are skipped.
  bool Load(const std::string& text);

  [[nodiscard]] int32_t GetRowCount() override { return stone_count_; }
  [[nodiscard]] int32_t GetFieldCount() override { return field_count_; }
  bool MoveFirst() override;
  bool MoveNext() override;
  bool GetFieldName(int32_t index, CStringEx& name) override;
  bool GetFieldValue(int32_t index, CTypedValue& value) override;
  bool GetFieldValueByName(const CStringEx& name, CTypedValue& value) override;
  bool SetFieldValueByName(const CStringEx& name, const CTypedValue& value) override;

 private:
  [[nodiscard]] CPropStone* Current() const;
  [[nodiscard]] CPropStoneProperty* PropertyAt(int32_t index) const;
  bool Seek(size_t from);

  CPropStoneContainer stones_;
  CStringEx type_name_;
  int32_t stone_count_ = 0;
  int32_t field_count_ = 0;
  int32_t type_code_ = 0;
  size_t current_ = 0;
};

// The database stones of one name as rows; their fields are the columns.
class CDBStoneRowSource final : public CRowSource {
 public:
  void SetStoneName(const CStringEx& name) { stone_name_ = name; }
  [[nodiscard]] const CStringEx& GetStoneName() const { return stone_name_; }
  // Reads a "DBStones" text; entries of other names are skipped.
  bool Load(const std::string& text);

  [[nodiscard]] int32_t GetRowCount() override { return stone_count_; }
  [[nodiscard]] int32_t GetFieldCount() override { return field_count_; }
  bool MoveFirst() override;
  bool MoveNext() override;
  bool GetFieldName(int32_t index, CStringEx& name) override;
  bool GetFieldValue(int32_t index, CTypedValue& value) override;
  bool GetFieldValueByName(const CStringEx& name, CTypedValue& value) override;
  bool SetFieldValueByName(const CStringEx& name, const CTypedValue& value) override;

 private:
  [[nodiscard]] CDBStone* Current() const;
  [[nodiscard]] bool Matches(size_t index) const;
  bool Seek(size_t from);

  CDBStoneContainer entries_;
  CStringEx stone_name_;
  int32_t stone_count_ = 0;
  int32_t field_count_ = 0;
  size_t current_ = 0;
};

}  // namespace vexo::engine
