#pragma once

#include <cstdint>
#include <vector>

#include "database/db_error.h"
#include "foundation/string_ex.h"

namespace vexo {

class CERModelFile;

// Cuts a query into its column, table and condition parts and finds the
// tables of an ER model that it names.
class CSelectSplitter {
 public:
  CSelectSplitter() = default;

  void SetModel(CERModelFile* model) { model_ = model; }
  // True when at least one table was found. A table counts when its name
  // stands as a whole word anywhere after the first "from" (joins and
  // subqueries of the condition included); without any, a table part
  // without blank or comma is taken as the one table.
  bool SplitSelectStatement(const CStringEx& statement);
  void Reset();

  [[nodiscard]] int32_t GetTableCount() const { return static_cast<int32_t>(tables_.size()); }
  // Empty past the end.
  [[nodiscard]] CStringEx GetTableName(int32_t index) const;
  [[nodiscard]] const std::vector<CStringEx>& GetTableNames() const { return tables_; }
  [[nodiscard]] const CStringEx& GetColumnPart() const { return columns_; }
  [[nodiscard]] const CStringEx& GetTablePart() const { return table_part_; }
  [[nodiscard]] const CStringEx& GetConditionPart() const { return condition_; }

  [[nodiscard]] int32_t GetErrorCode() const { return error_.GetCode(); }
  [[nodiscard]] int32_t GetNativeErrorCode() const { return error_.GetNativeCode(); }
  [[nodiscard]] const CDBError& GetError() const { return error_; }
  void SetError(int32_t code) { error_.SetCode(code); }
  void SetNativeError(int32_t native_code) {
    error_.SetNativeCode(native_code);
    error_.SetText(native_code != 0 ? "error" : "");
  }

 private:
  void Fail(int32_t native_code, const char* format, const CStringEx& statement);

  CDBError error_{DBEngine::kXML};
  CERModelFile* model_ = nullptr;
  CStringEx statement_;
  CStringEx columns_;
  CStringEx table_part_;
  CStringEx condition_;
  std::vector<CStringEx> tables_;
};

// Whether `name` stands in `text` at or after `start` as a whole table name.
[[nodiscard]] bool NamesTable(std::string_view text, std::string_view name, size_t start);

}  // namespace vexo
