/*
 * Finds whole-word names in an expression's text and values, and replaces the selected ones. The
 * searches share one counting routine and differ in the test that an occurrence must pass, such as
 * the qualifier before its dot. They return ascending byte offsets, which the replacement needs
 * because it works from the last offset back. It checks the selected places before it changes
 * anything, then passes each one, as a character position, to the rewriter that shifts the stored
 * ranges.
 */
#include "model/reference_search.h"

#include <cstdlib>
#include <string_view>

#include "model/reference_registry.h"

namespace vexo {
namespace {

bool IsWordChar(char c) {
  const auto u = static_cast<unsigned char>(c);
  return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '_';
}

// The start and the end of the text count as boundaries. For "ID", position 2 of "T.ID" is whole,
// while position 6 of "ORDER_ID" is not, because '_' is a word character.
bool IsWholeAt(const CStringEx& text, size_t position, size_t length) {
  if (position > 0 && IsWordChar(text[position - 1])) return false;
  const size_t end = position + length;
  return end >= text.size() || !IsWordChar(text[end]);
}

// Calls accept(position) for every whole occurrence; the search goes on after
// each find, whole or not.
template <class Accept>
void ForEachWhole(const CStringEx& name, const CStringEx& text, Accept accept) {
  // The name must not be empty, or the search would never move forward; FindCounted makes sure of
  // that. Stepping by the name's length also keeps the offsets from overlapping.
  size_t position = text.find(name);
  while (position != CStringEx::npos) {
    if (IsWholeAt(text, position, name.size())) accept(position);
    position = text.find(name, position + name.size());
  }
}

template <class Counts>
bool FindCounted(const CStringEx& name, const CStringEx& text, const CStringEx& values,
                 std::vector<int32_t>& text_offsets, std::vector<int32_t>& value_offsets, Counts counts) {
  // Clearing comes before the early return so that callers who reuse their lists never see offsets
  // of an earlier search.
  text_offsets.clear();
  value_offsets.clear();
  if (text.empty() || values.empty() || name.empty()) return false;
  ForEachWhole(name, text, [&](size_t p) {
    if (counts(text, p)) text_offsets.push_back(static_cast<int32_t>(p));
  });
  ForEachWhole(name, values, [&](size_t p) {
    if (counts(values, p)) value_offsets.push_back(static_cast<int32_t>(p));
  });
  // The text alone decides: a name found just in the values gives false, though its offsets are
  // then in value_offsets.
  return !text_offsets.empty();
}

// Whether the old name stands at every selected offset.
bool StandsAtSelected(const CStringEx& old_name, const CStringEx& text, const std::vector<int32_t>& offsets,
                      const std::vector<bool>& selected) {
  for (size_t i = 0; i < offsets.size(); ++i) {
    if (!selected[i]) continue;
    if (offsets[i] < 0) return false;
    const auto at = static_cast<size_t>(offsets[i]);
    // The bound is tested first because compare needs a position within the text. An old name at
    // the very end still fits, and a shorter remainder compares unequal.
    if (at > text.size() || text.compare(at, old_name.size(), old_name) != 0) return false;
  }
  return true;
}

bool ReplaceSelected(const CStringEx& old_name, const CStringEx& new_name, CStringEx& text,
                     const std::vector<int32_t>& offsets, const std::vector<bool>& selected) {
  bool replaced = false;
  // Going from the last offset back keeps the earlier ones valid. In "A+A" with offsets 0 and 2,
  // replacing A by BB gives "A+BB" and then "BB+BB"; starting at 0 would move the second A to 3.
  for (size_t i = offsets.size(); i-- > 0;) {
    if (!selected[i]) continue;
    text.replace(static_cast<size_t>(offsets[i]), old_name.size(), new_name);
    replaced = true;
  }
  return replaced;
}

// A decimal field of a range; what is not a number reads as 0.
int64_t ReadNumber(std::string_view field) {
  int64_t value = 0;
  bool negative = false;
  size_t i = 0;
  if (i < field.size() && (field[i] == '-' || field[i] == '+')) negative = field[i++] == '-';
  for (; i < field.size() && field[i] >= '0' && field[i] <= '9'; ++i) {
    value = value * 10 + (field[i] - '0');
    // Stopping beyond 2^40 keeps the multiplication within 64 bits, however many digits follow.
    if (value > (int64_t{1} << 40)) break;
  }
  return negative ? -value : value;
}

}  // namespace

int32_t CountCharacters(const CStringEx& text, size_t byte_count) {
  const size_t end = byte_count < text.size() ? byte_count : text.size();
  int32_t count = 0;
  for (size_t i = 0; i < end; ++i) {
    // Bytes of the form 10xxxxxx continue a UTF-8 character and are not counted. With a two-byte
    // first letter, the first 3 bytes of "é=a" make 2 characters.
    if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) ++count;
  }
  return count;
}

bool FindNameOccurrences(const CStringEx& name, const CStringEx& text, const CStringEx& values,
                         std::vector<int32_t>& text_offsets, std::vector<int32_t>& value_offsets) {
  return FindCounted(name, text, values, text_offsets, value_offsets, [](const CStringEx&, size_t) { return true; });
}

CStringEx GetQualifierBeforeDot(const CStringEx& text, int32_t position) {
  // A qualifier needs a dot and at least one character before it, also at
  // the very start of the text.
  if (position < 2 || static_cast<size_t>(position) > text.size() || text[position - 1] != '.') return {};
  // This is the index of the dot. For "T1.NAME" and position 3 it is 2; the loop walks back to 0
  // and the result is "T1".
  size_t begin = static_cast<size_t>(position) - 1;
  while (begin > 0 && IsWordChar(text[begin - 1])) --begin;
  return text.substr(begin, static_cast<size_t>(position) - 1 - begin);
}

bool FindNameInTokenLists(const CStringEx& qualifier, const CStringEx& name, const CStringEx& text,
                          const CStringEx& values, std::vector<int32_t>& text_offsets,
                          std::vector<int32_t>& value_offsets) {
  return FindCounted(name, text, values, text_offsets, value_offsets, [&](const CStringEx& where, size_t p) {
    const CStringEx found = GetQualifierBeforeDot(where, static_cast<int32_t>(p));
    // An empty qualifier also comes from a dot after a non-word character, as in ").NAME", so that
    // occurrence counts as bare.
    return found.empty() || found == qualifier;
  });
}

bool FindNameReferences(const CStringEx& ifs_name, const CStringEx& model, const CStringEx& table,
                        const CStringEx& name, const CStringEx& text, const CStringEx& values,
                        std::vector<int32_t>& text_offsets, std::vector<int32_t>& value_offsets) {
  text_offsets.clear();
  value_offsets.clear();
  if (text.empty() || values.empty() || name.empty()) return false;
  const CReferenceRegistry* registry = GetReferenceRegistry();
  if (registry != nullptr && !ifs_name.empty()) {
    CStringEx ifs_model;
    registry->GetIFSERModelName(ifs_model, ifs_name);
    // An IFS that the registry does not know yields an empty model name, which matches only an
    // empty model.
    if (ifs_model != model) return false;
  }
  return FindCounted(name, text, values, text_offsets, value_offsets, [&](const CStringEx& where, size_t p) {
    if (registry == nullptr || ifs_name.empty()) return true;
    const CStringEx qualifier = GetQualifierBeforeDot(where, static_cast<int32_t>(p));
    if (qualifier.empty()) return true;
    CStringEx entity_table;
    registry->GetEntityTableName(entity_table, ifs_name, qualifier);
    return entity_table == table;
  });
}

bool ReplaceNameAtOffsets(const CStringEx& old_name, const CStringEx& new_name, CStringEx& text, CStringEx& values,
                          CStringEx& offsets, const std::vector<int32_t>& text_offsets,
                          const std::vector<int32_t>& value_offsets, const std::vector<bool>& selected) {
  if (text.empty() || values.empty()) return false;
  // One flag steers the text occurrence and the values occurrence at the same place in their
  // lists, so the lists must pair up one to one.
  if (text_offsets.size() != value_offsets.size() || text_offsets.size() != selected.size()) return false;
  // A hit that no longer fits the expression (applied before, or recorded
  // before an edit) changes nothing.
  if (old_name.empty() || !StandsAtSelected(old_name, text, text_offsets, selected) ||
      !StandsAtSelected(old_name, values, value_offsets, selected)) {
    return false;
  }
  // The hit's offsets refer to the text before replacement, so the character counts below need
  // this copy.
  const CStringEx original = text;
  bool replaced = ReplaceSelected(old_name, new_name, text, text_offsets, selected);
  // The call stands left of the || so that the values are rewritten even when the text already
  // was.
  replaced = ReplaceSelected(old_name, new_name, values, value_offsets, selected) || replaced;
  if (!replaced || offsets.empty()) return replaced;
  // The offsets text counts characters where the hit counts bytes.
  for (size_t i = text_offsets.size(); i-- > 0;) {
    if (!selected[i]) continue;
    // Ranges count from 1, hence the added 1: a name at byte 0 has position 1.
    const int32_t position = CountCharacters(original, static_cast<size_t>(text_offsets[i])) + 1;
    offsets = COffsetListRewriter().Rewrite(offsets, old_name, new_name, position);
  }
  return true;
}

bool ReplaceNameInExpression(const CStringEx& old_name, const CStringEx& new_name, CStringEx& text, CStringEx& values,
                             const std::vector<int32_t>& text_offsets, const std::vector<int32_t>& value_offsets,
                             const std::vector<bool>& selected) {
  // An empty offsets text makes the shared routine return before it rewrites ranges.
  CStringEx no_offsets;
  return ReplaceNameAtOffsets(old_name, new_name, text, values, no_offsets, text_offsets, value_offsets, selected);
}

COffsetListRewriter::COffsetListRewriter(int32_t separator_kind) : separator_kind_(separator_kind) {
  switch (separator_kind) {
    case 0:
      separator_ = ';';
      break;
    case 1:
      separator_ = ' ';
      break;
    case 2:
      separator_ = ',';
      break;
    default:
      separator_ = 'y';
      break;
  }
}

CStringEx COffsetListRewriter::Rewrite(const CStringEx& offsets, const CStringEx& old_name, const CStringEx& new_name,
                                       int32_t position) {
  input_ = offsets;
  output_.clear();
  position_ = position;
  old_length_ = CountCharacters(old_name);
  new_length_ = CountCharacters(new_name);
  if (separator_kind_ == 2) return output_ = RewriteRange(input_);
  // Without this return an empty group would go on to RewriteRange and come back as ",".
  if (input_.empty()) return output_;
  size_t begin = 0;
  while (true) {
    const size_t end = input_.find(separator_, begin);
    const CStringEx field = input_.substr(begin, end == CStringEx::npos ? CStringEx::npos : end - begin);
    // A group is itself a list of ranges, so a nested rewriter splits it at blanks; the nesting
    // ends there.
    CStringEx rewritten = separator_kind_ == 0 ? COffsetListRewriter(1).Rewrite(field, old_name, new_name, position)
                                               : RewriteRange(field);
    if (!output_.empty()) output_ += separator_;
    output_ += rewritten;
    if (end == CStringEx::npos) break;
    begin = end + 1;
  }
  return output_;
}

CStringEx COffsetListRewriter::RewriteRange(const CStringEx& range) const {
  const size_t comma = range.find(',');
  std::string_view first(range);
  std::string_view second;
  if (comma != CStringEx::npos) {
    first = std::string_view(range).substr(0, comma);
    second = std::string_view(range).substr(comma + 1);
    const size_t next = second.find(',');
    if (next != std::string_view::npos) second = second.substr(0, next);
  }
  int64_t start = ReadNumber(first);
  int64_t length = ReadNumber(second);
  const int64_t delta = static_cast<int64_t>(new_length_) - old_length_;
  if (start > 0) {
    // A name before the range moves its start, and one that begins inside it changes its length.
    // When 3 characters become 5, the range "5,4" turns into "7,4" for position 2 and into "5,6"
    // for position 6. From position 9 on, just past its last character, it stays as it is.
    if (position_ < start) {
      start += delta;
    } else if (position_ < start + length) {
      length += delta;
    } else {
      return CStringEx(first) + "," + CStringEx(second);
    }
    return std::to_string(start) + "," + std::to_string(length);
  }
  // A start that is zero, negative or not a number keeps its fields as written; anything after a
  // second comma has been cut off above.
  return CStringEx(first) + "," + CStringEx(second);
}

}  // namespace vexo
