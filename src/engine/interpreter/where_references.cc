/*
 * Replaces "Entity.Field" references in a WHERE text. ResolveWhereReferences scans the text once
 * from left to right and builds the result beside it: a reference to the own entity shrinks to the
 * field name, another is looked up by GetStatusVariable and becomes a literal. EqualityColumnStart
 * finds a "column =" in front of such a literal, so that the database can word the whole
 * comparison itself.
 */
#include <cctype>
#include <string_view>

#include "database/db_database.h"
#include "engine/interpreter/ifs_interpreter.h"
#include "engine/run/data_pool.h"

namespace vexo::engine {

namespace {

// The characters that end an entity or field name in a WHERE text; "_" is
// one of them, "=" is not.
constexpr std::string_view kDelimiters = " '\\/\"!@#$%^&*()_+[]{}|';:.,?><";

bool IsDelimiter(char c) { return kDelimiters.find(c) != std::string_view::npos; }

// Tells a decimal number from a reference: in "12.5" the part before the dot is all digits, so the
// text stays.
bool IsAllDigits(std::string_view text) {
  if (text.empty()) return false;
  for (const char c : text) {
    if (std::isdigit(static_cast<unsigned char>(c)) == 0) return false;
  }
  return true;
}

// Where `text` ends in "column =" (blanks allowed, "<=", ">=", "!=" and
// "==" excluded), the start of the column and its name; npos otherwise.
size_t EqualityColumnStart(std::string_view text, std::string_view& column) {
  // In "x AND Date = " the "=" is at 11 and the name ends at 9; walking back stops at 6, so column
  // is "Date" and the result 6.
  size_t end = text.find_last_not_of(' ');
  if (end == std::string_view::npos || text[end] != '=') return std::string_view::npos;
  if (end > 0 && std::string_view("<>!=").find(text[end - 1]) != std::string_view::npos) {
    return std::string_view::npos;
  }
  // The test for 0 keeps end - 1 from wrapping around when "=" is the first character.
  end = end == 0 ? std::string_view::npos : text.find_last_not_of(' ', end - 1);
  if (end == std::string_view::npos) return std::string_view::npos;
  size_t start = end;
  // A quoted name may contain blanks, so its start is found by the opening mark: "[Order Date] ="
  // gives "[Order Date]".
  if (text[end] == '"' || text[end] == ']') {
    const char open = text[end] == '"' ? '"' : '[';
    if (end == 0) return std::string_view::npos;
    start = text.rfind(open, end - 1);
    if (start == std::string_view::npos) return std::string_view::npos;
  } else {
    while (start > 0 && (std::isalnum(static_cast<unsigned char>(text[start - 1])) != 0 || text[start - 1] == '_' ||
                         text[start - 1] == '.')) {
      --start;
    }
    // Refuses an expression such as "f(x) =", whose ")" ends no plain column name.
    if (std::isalnum(static_cast<unsigned char>(text[end])) == 0 && text[end] != '_') return std::string_view::npos;
  }
  column = text.substr(start, end - start + 1);
  return start;
}

}  // namespace

// text is assigned at the very end, so a failed lookup leaves it unchanged.
bool CIFSInterpreter::ResolveWhereReferences(CStringEx& text) {
  CDBDatabase* database = pool_.GetCurrentDatabase();
  const std::string source = text;
  std::string result;
  result.reserve(source.size());
  // Everything in source before copied is already in result or replaced there.
  size_t copied = 0;
  size_t at = 0;
  while (at < source.size()) {
    const char c = source[at];
    if (c == '\'') {
      // A quoted literal is left as it stands.
      const size_t close = source.find('\'', at + 1);
      // Without a closing quote the rest of the text counts as literal. A doubled quote reads as
      // two literals side by side.
      at = close == std::string::npos ? source.size() : close + 1;
      continue;
    }
    if (c != '.') {
      ++at;
      continue;
    }
    size_t left = at;
    while (left > copied && !IsDelimiter(source[left - 1])) --left;
    size_t right = at + 1;
    while (right < source.size() && !IsDelimiter(source[right])) ++right;
    const std::string_view entity = std::string_view(source).substr(left, at - left);
    const std::string_view field = std::string_view(source).substr(at + 1, right - at - 1);
    if (entity.empty() || field.empty() || IsAllDigits(entity)) {
      at = right;
      continue;
    }
    std::string replacement;
    if (CStringEx(entity) == GetEntityName()) {
      replacement = field;
    } else {
      CTypedValue value;
      if (!GetStatusVariable(CStringEx(entity), "", CStringEx(field), value)) return false;
      replacement = database != nullptr ? database->MakeLiteral(value) : value.GetText();
      // The text before the reference must be in result first, as the search for "column =" looks
      // at its end.
      result.append(source, copied, left - copied);
      // "column = Parent.Field" becomes the engine's own equality where it
      // is more than one literal (a date that SQLite may spell several ways).
      std::string_view column;
      const size_t start = database != nullptr ? EqualityColumnStart(result, column) : std::string::npos;
      if (start != std::string::npos) {
        const CStringEx equality = database->MakeEquality(CStringEx(column), value, CStringEx());
        // A plain equality keeps the text as written. Otherwise the column and its "=" are cut off
        // again; column points into result, so it must not be used after the erase.
        if (equality != CStringEx(column) + " = " + replacement) {
          result.erase(start);
          result += equality;
          copied = right;
          at = right;
          continue;
        }
      }
      // The text up to left has been appended above, so the shared append below adds nothing here.
      copied = left;
    }
    result.append(source, copied, left - copied);
    result += replacement;
    copied = right;
    at = right;
  }
  result.append(source, copied, std::string::npos);
  text = result;
  return true;
}

}  // namespace vexo::engine
