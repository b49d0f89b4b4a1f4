#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "foundation/string_ex.h"
#include "foundation/typed_value.h"

namespace vexo {

// A name as a double-quoted identifier. A name that is already quoted ("a",
// [a], `a`) stays as it is; a qualified name (schema.table) has each part
// quoted on its own.
[[nodiscard]] CStringEx QuoteSqlName(std::string_view name);

// A value as an SQL literal: numbers as numbers without regional forms,
// dates as 'month/day/year hh:mm:ss', everything else as a quoted string.
[[nodiscard]] CStringEx MakeSqlLiteral(const CTypedValue& value);

// A lower-case copy of a statement in which string literals, quoted
// identifiers and comments are blanked out, so that keywords and names are
// only found in the statement's own words. Offsets stay those of the text.
[[nodiscard]] std::string MaskSqlText(std::string_view statement);

// The first occurrence of a lower-case keyword at or after `start` in a
// masked text, as a whole word; npos when there is none.
[[nodiscard]] size_t FindSqlWord(std::string_view masked, std::string_view word, size_t start = 0);

// The parts of a query: the columns between "select" and "from", the tables
// up to "where" (or the end) and the condition after it, cut from the text
// as written and trimmed. Found only when "select" and a later "from" are
// whole words of the statement.
struct SqlSelectParts {
  bool found = false;
  size_t select_at = 0;
  size_t from_at = 0;
  size_t where_at = std::string::npos;
  CStringEx columns;
  CStringEx tables;
  CStringEx condition;
};

[[nodiscard]] SqlSelectParts SplitSqlSelect(std::string_view statement);

}  // namespace vexo
