/*
 * Serves the rows, column names and types of a finished run, either in place from the engine's set
 * or from its own copies. The pointer set_ decides: while it is set, row reads go to the cursor,
 * and once Materialize has cleared it they go to copies_. Names and types are taken at
 * construction, so they outlast the set.
 */
#include "imdb/compiled/compiled_result.h"

#include "imdb/compiled/statement_run.h"

namespace vexo::imdb::compiled {

CImdbCompiledResult::CImdbCompiledResult(CImdbCompiledSql& owner, const CImdbCursor& set) : owner_(owner), set_(&set) {
  names_.reserve(set.columnCount);
  types_.reserve(set.columnCount);
  for (uint32_t c = 0; c < set.columnCount; ++c) {
    names_.emplace_back(set.columnName[c].data());
    types_.push_back(set.columnType[c]);
  }
  copies_.SetWidth(set.columnCount);
}

size_t CImdbCompiledResult::RowCount() const { return set_ ? set_->RowCount() : copies_.size(); }

const void* CImdbCompiledResult::RowAt(size_t row) const {
  if (set_) return set_->RowAt(row);
  return row < copies_.size() ? copies_[row].values : nullptr;
}

ImdbValue CImdbCompiledResult::Value(size_t row, size_t column) const {
  if (!set_) return copies_[row][column];
  const ImdbToken value = set_->Value(row, column);
  switch (value.kind) {
    case kValueInteger:
    case kValueBoolean:
      return ImdbValue::Int(value.integer);
    case kValueDouble:
      return ImdbValue::Double(value.real);
    case kValueText:
    case kValueXmlText: {
      const bool binary = CImdbEngine::GetStorageClass(types_[column]) == kClassBinary;
      // A null text becomes an empty string. The length is passed on, so a value may hold zero
      // bytes.
      return ImdbValue::Text(
          std::string(value.text ? value.text : "", value.text ? static_cast<size_t>(value.length) : 0),
          binary ? ImdbValue::kBlob : ImdbValue::kText);
    }
    default:
      return {};
  }
}

const char* CImdbCompiledResult::Bytes(size_t row, size_t column, uint32_t* length) const {
  if (set_) {
    // A RETURN aggregate leaves a number in the first row of a column of
    // texts: it reads as its text.
    const ImdbToken value = set_->Value(row, column);
    if (value.kind == kValueInteger && column < types_.size() &&
        (types_[column] == kValueText || types_[column] == kValueXmlText)) {
      // The returned pointer leads into number_, so it holds only until the next number is read
      // this way.
      number_ = std::to_string(value.integer);
      if (length) *length = static_cast<uint32_t>(number_.size());
      return number_.c_str();
    }
    return set_->Bytes(row, column, length);
  }
  if (length) *length = 0;
  const ImdbValue& v = copies_[row][column];
  if (v.kind != ImdbValue::kText && v.kind != ImdbValue::kBlob) return nullptr;
  if (length) *length = static_cast<uint32_t>(v.s.size());
  return v.s.c_str();
}

void CImdbCompiledResult::Materialize() {
  if (!set_) return;
  // Value reads from the set as long as set_ is not null, so the copies are built aside. The
  // pointer is cleared once they are in place, and only then may the owner free the set.
  ImdbRows copies;
  copies.SetWidth(names_.size());
  const size_t rows = set_->RowCount();
  copies.Reserve(rows);
  for (size_t r = 0; r < rows; ++r)
    for (size_t c = 0; c < names_.size(); ++c) copies.Append(Value(r, c));
  copies_ = std::move(copies);
  set_ = nullptr;
  owner_.DropResult();
}

}  // namespace vexo::imdb::compiled
