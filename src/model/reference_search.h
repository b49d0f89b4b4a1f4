#pragma once

#include <cstdint>
#include <vector>

#include "foundation/string_ex.h"

namespace vexo {

// Whole-word search and replacement of names in stored expressions. A word
// character is an ASCII letter, a digit or '_'; an occurrence is whole when
// neither neighbour is one. Offsets are byte positions.

// Every whole occurrence of the name in the text and in the values, searching
// on after each find. False (both lists empty) when the text, the values or
// the name is empty; otherwise whether the text holds an occurrence.
bool FindNameOccurrences(const CStringEx& name, const CStringEx& text, const CStringEx& values,
                         std::vector<int32_t>& text_offsets, std::vector<int32_t>& value_offsets);

// The run of word characters that ends just before ".<name>" when the name
// stands at the position; empty when no dot precedes it.
[[nodiscard]] CStringEx GetQualifierBeforeDot(const CStringEx& text, int32_t position);

// As FindNameOccurrences, counting only occurrences that stand bare or after
// the given qualifier and a dot.
bool FindNameInTokenLists(const CStringEx& qualifier, const CStringEx& name, const CStringEx& text,
                          const CStringEx& values, std::vector<int32_t>& text_offsets,
                          std::vector<int32_t>& value_offsets);

// Occurrences of a field of an ER table. With a registry and an IFS name the
// IFS must read the model and a qualified occurrence must name an entity
// that reads the table; without a registry every whole occurrence counts.
bool FindNameReferences(const CStringEx& ifs_name, const CStringEx& model, const CStringEx& table,
                        const CStringEx& name, const CStringEx& text, const CStringEx& values,
                        std::vector<int32_t>& text_offsets, std::vector<int32_t>& value_offsets);

// Replaces the old name by the new one at each selected offset, last first,
// in the text and in the values, then moves the ranges of the offsets text
// (positions counted in characters) to match. Changes nothing and answers
// false when the text or the values are empty, the three lists differ in
// length, or the old name does not stand at every selected offset; true when
// something was replaced.
bool ReplaceNameAtOffsets(const CStringEx& old_name, const CStringEx& new_name, CStringEx& text, CStringEx& values,
                          CStringEx& offsets, const std::vector<int32_t>& text_offsets,
                          const std::vector<int32_t>& value_offsets, const std::vector<bool>& selected);

// The same, leaving any offsets text alone.
bool ReplaceNameInExpression(const CStringEx& old_name, const CStringEx& new_name, CStringEx& text, CStringEx& values,
                             const std::vector<int32_t>& text_offsets, const std::vector<int32_t>& value_offsets,
                             const std::vector<bool>& selected);

// Rebuilds an offsets text ("start,length" ranges, blank between ranges, ';'
// between groups) for a name replaced at a 1-based character position.
class COffsetListRewriter {
 public:
  // 0 groups (';'), 1 ranges (blank), 2 the fields of one range (',').
  explicit COffsetListRewriter(int32_t separator_kind = 0);

  [[nodiscard]] CStringEx Rewrite(const CStringEx& offsets, const CStringEx& old_name, const CStringEx& new_name,
                                  int32_t position);

 private:
  [[nodiscard]] CStringEx RewriteRange(const CStringEx& range) const;

  int32_t separator_kind_;
  char separator_;
  CStringEx input_;
  CStringEx output_;
  int32_t position_ = 0;
  int32_t old_length_ = 0;
  int32_t new_length_ = 0;
};

// Number of characters of UTF-8 text (bytes that start a character).
[[nodiscard]] int32_t CountCharacters(const CStringEx& text, size_t byte_count = CStringEx::npos);

}  // namespace vexo
