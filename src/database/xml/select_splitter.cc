/*
 * Cuts a query into its parts and finds its tables by searching the text after "from" for the name
 * of each model node. SplitSelectStatement drives this and needs SetModel first; the names come
 * out in model order, not in query order.
 */
#include "database/xml/select_splitter.h"

#include "database/sql_text.h"
#include "repository/er_model_file.h"

namespace vexo {

namespace {

// Brackets count on one side only: "(Item)" holds the name Item, but "Item(" does not.
bool IsBoundary(char c, bool before) {
  switch (c) {
    case '\t':
    case '\n':
    case '\r':
    case ' ':
    case ',':
    case '.':
    case '"':
    case '`':
      return true;
    case '(':
    case '[':
      return before;
    case ')':
    case ']':
      return !before;
    default:
      return false;
  }
}

}  // namespace

// A hit inside a longer word does not end the search. For Item in "ItemList, Item" the hit at 0
// fails on the "L" and the one at 10 succeeds. Case matters.
bool NamesTable(std::string_view text, std::string_view name, size_t start) {
  if (name.empty()) return false;
  for (size_t at = text.find(name, start); at != std::string_view::npos; at = text.find(name, at + 1)) {
    const bool starts = at == 0 || IsBoundary(text[at - 1], true);
    const size_t end = at + name.size();
    const bool ends = end >= text.size() || IsBoundary(text[end], false);
    if (starts && ends) return true;
  }
  return false;
}

void CSelectSplitter::Reset() {
  statement_.clear();
  columns_.clear();
  table_part_.clear();
  condition_.clear();
  tables_.clear();
}

CStringEx CSelectSplitter::GetTableName(int32_t index) const {
  if (index < 0 || static_cast<size_t>(index) >= tables_.size()) return {};
  return tables_[static_cast<size_t>(index)];
}

void CSelectSplitter::Fail(int32_t native_code, const char* format, const CStringEx& statement) {
  SetError(DB_ERR_DB_SPECIFIC);
  // Writes a generic text, so the formatted message must be set after it.
  SetNativeError(native_code);
  CStringEx text;
  text.Format(format, statement.c_str());
  error_.SetText(text);
}

bool CSelectSplitter::SplitSelectStatement(const CStringEx& statement) {
  if (model_ == nullptr) return false;
  Reset();
  statement_ = statement;
  const SqlSelectParts parts = SplitSqlSelect(statement);
  if (!parts.found) {
    Fail(3, "Unrecognized SQL Command. '%s')", statement);
    return false;
  }
  columns_ = parts.columns;
  table_part_ = parts.tables;
  condition_ = parts.condition;
  // Steps over the four letters of "from".
  const size_t after_from = parts.from_at + 4;
  for (size_t i = 0;; ++i) {
    const CERNode* node = model_->GetNode(i);
    if (node == nullptr) break;
    const CStringEx name = node->GetName();
    if (NamesTable(statement, name, after_from)) tables_.push_back(name);
  }
  if (!tables_.empty()) return true;
  // Accepts a single table that the model does not know; a blank or comma would mean an alias, a
  // join or a list.
  if (!table_part_.empty() && table_part_.find_first_of(" \t\r\n,") == std::string::npos) {
    tables_.push_back(table_part_);
    return true;
  }
  Fail(5, "No table found in SQL Command. '%s')", statement);
  return false;
}

}  // namespace vexo
