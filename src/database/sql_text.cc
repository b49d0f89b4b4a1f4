/*
 * Builds and takes apart SQL text without a full parser. One half writes names and values as
 * quoted SQL. The other half finds the clauses of a query: SplitSqlSelect masks the statement with
 * MaskSqlText, looks for keywords in the mask with FindSqlWord, and cuts the parts from the
 * original text at the same offsets. That works only because masking never changes the length of
 * the text.
 */
#include "database/sql_text.h"

#include <charconv>

#include "foundation/string_ex.h"

namespace vexo {

namespace {

// Looks at the first and last characters only, so a name quoted part by part, such as "a"."b",
// also counts as quoted and passes through QuoteSqlName unchanged. A single quote character is too
// short to be a quoted name.
bool IsQuotedName(std::string_view name) {
  if (name.size() < 2) return false;
  const char first = name.front();
  const char last = name.back();
  return (first == '"' && last == '"') || (first == '[' && last == ']') || (first == '`' && last == '`');
}

void AppendQuotedPart(CStringEx& out, std::string_view part) {
  if (IsQuotedName(part)) {
    out += part;
    return;
  }
  out += '"';
  for (const char c : part) {
    // A double quote inside the name is doubled so that it does not end the identifier: a"b
    // becomes "a""b".
    if (c == '"') out += '"';
    out += c;
  }
  out += '"';
}

// Bytes from 0x80 up count as word characters, so a keyword next to a non-ASCII UTF-8 letter is
// not taken for a whole word. The cast is needed because plain char may be signed.
bool IsWordChar(char c) {
  const auto u = static_cast<unsigned char>(c);
  return (u >= '0' && u <= '9') || (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || c == '_' || c == '$' ||
         u >= 0x80;
}

std::string DoubleText(double number) {
  // The shortest text that reads back as the same double has at most 24 characters, so the buffer
  // cannot overflow. to_chars ignores the locale, so the decimal point is always a dot.
  char buffer[32];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, number);
  return std::string(buffer, result.ptr);
}

}  // namespace

CStringEx QuoteSqlName(std::string_view name) {
  CStringEx out;
  if (IsQuotedName(name)) return CStringEx(name);
  // Split at dots outside quotes: main.t becomes "main"."t".
  size_t start = 0;
  // The character that will close the current quoted part, or 0 outside quotes. Dots met while it
  // is set belong to the name: main.[a.b] has two parts, not three.
  char quote = 0;
  // Runs one step past the end so that the last part is written by the same code as those before a
  // dot.
  for (size_t i = 0; i <= name.size(); ++i) {
    if (i < name.size()) {
      const char c = name[i];
      if (quote != 0) {
        if (c == quote) quote = 0;
        continue;
      }
      if (c == '"' || c == '`') quote = c;
      if (c == '[') quote = ']';
      if (c != '.') continue;
    }
    if (start != 0) out += '.';
    AppendQuotedPart(out, name.substr(start, i - start));
    start = i + 1;
  }
  return out;
}

CStringEx MakeSqlLiteral(const CTypedValue& value) {
  switch (GetValueTypeCategory(value.GetType())) {
    case ValueCategory::kEmpty:
      return CStringEx("NULL");
    case ValueCategory::kFloat:
      return CStringEx(DoubleText(value.GetDouble()));
    case ValueCategory::kInteger:
      if (value.GetType() == AdoType::kSmallInt || value.GetType() == AdoType::kInteger ||
          value.GetType() == AdoType::kBoolean) {
        return CStringEx(std::to_string(value.GetLong()));
      }
      return CStringEx(DoubleText(value.GetDouble()));
    default:
      break;
  }
  const CStringEx text =
      value.GetType() == AdoType::kDate ? value.GetTextForType(AdoType::kDate) : CStringEx(value.GetText());
  CStringEx out("'");
  for (const char c : text) {
    // A quote inside the text is doubled: it's becomes 'it''s'.
    if (c == '\'') out += '\'';
    out += c;
  }
  out += '\'';
  return out;
}

std::string MaskSqlText(std::string_view statement) {
  std::string masked(statement);
  size_t i = 0;
  while (i < masked.size()) {
    const char c = masked[i];
    char close = 0;
    if (c == '\'' || c == '"' || c == '`') close = c;
    if (c == '[') close = ']';
    if (close != 0) {
      // Finds the closing character; a literal that is never closed is blanked to the end of the
      // text. For 'it''s' the scan jumps over the doubled quote and stops at the last one.
      size_t j = i + 1;
      while (j < masked.size()) {
        if (masked[j] == close) {
          // A doubled quote stands for itself inside the literal.
          if (close != ']' && j + 1 < masked.size() && masked[j + 1] == close) {
            j += 2;
            continue;
          }
          break;
        }
        ++j;
      }
      const size_t end = j < masked.size() ? j + 1 : j;
      for (size_t k = i; k < end; ++k) masked[k] = ' ';
      i = end;
      continue;
    }
    if (c == '-' && i + 1 < masked.size() && masked[i + 1] == '-') {
      while (i < masked.size() && masked[i] != '\n') masked[i++] = ' ';
      continue;
    }
    if (c == '/' && i + 1 < masked.size() && masked[i + 1] == '*') {
      const size_t close_at = masked.find("*/", i + 2);
      const size_t end = close_at == std::string::npos ? masked.size() : close_at + 2;
      for (size_t k = i; k < end; ++k) masked[k] = ' ';
      i = end;
      continue;
    }
    masked[i] = AsciiLower(c);
    ++i;
  }
  return masked;
}

// A hit inside a longer word is passed over and the search goes on one character later: in
// "valid_from from t" the first "from" follows an underscore, so the second one is returned. Both
// ends of the text count as word boundaries.
size_t FindSqlWord(std::string_view masked, std::string_view word, size_t start) {
  size_t at = masked.find(word, start);
  while (at != std::string_view::npos) {
    const bool starts = at == 0 || !IsWordChar(masked[at - 1]);
    const size_t end = at + word.size();
    const bool ends = end >= masked.size() || !IsWordChar(masked[end]);
    if (starts && ends) return at;
    at = masked.find(word, at + 1);
  }
  return std::string_view::npos;
}

SqlSelectParts SplitSqlSelect(std::string_view statement) {
  SqlSelectParts parts;
  const std::string masked = MaskSqlText(statement);
  const size_t select_at = FindSqlWord(masked, "select");
  if (select_at == std::string::npos) return parts;
  const size_t from_at = FindSqlWord(masked, "from", select_at + 6);
  if (from_at == std::string::npos) return parts;
  const size_t where_at = FindSqlWord(masked, "where", from_at + 4);
  parts.found = true;
  parts.select_at = select_at;
  parts.from_at = from_at;
  parts.where_at = where_at;
  // The numbers 6, 4 and 5 are the lengths of "select", "from" and "where". For "select a from t
  // where b=1" the keywords stand at 0, 9 and 16, which gives the columns "a", the tables "t" and
  // the condition "b=1" after trimming.
  parts.columns = CStringEx(statement.substr(select_at + 6, from_at - select_at - 6));
  const size_t tables_end = where_at == std::string::npos ? statement.size() : where_at;
  parts.tables = CStringEx(statement.substr(from_at + 4, tables_end - from_at - 4));
  if (where_at != std::string::npos) parts.condition = CStringEx(statement.substr(where_at + 5));
  parts.columns.Trim();
  parts.tables.Trim();
  parts.condition.Trim();
  return parts;
}

}  // namespace vexo
