#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/string_ex.h"

namespace vexo {

// Separator and quote character of one split.
template <class Char>
struct CSplitSettingsT {
  Char separator = ';';
  Char quote = '"';
};
using CSplitSettings = CSplitSettingsT<char>;
using CSplitSettingsW = CSplitSettingsT<char16_t>;

// The fields of one split line, held in one buffer.
template <class Char>
class CArgumentListT {
 public:
  [[nodiscard]] int Count() const { return static_cast<int>(ends_.size()); }
  // The field at `index`; empty when there is no such field.
  [[nodiscard]] std::basic_string_view<Char> operator[](int index) const;
  void Clear();

 private:
  template <class C>
  friend int SplitArguments(std::basic_string_view<C> text, const CSplitSettingsT<C>& settings,
                            CArgumentListT<C>& list);

  std::basic_string<Char> text_;
  std::vector<size_t> ends_;  // end of each field in text_
};
using CArgumentList = CArgumentListT<char>;
using CArgumentListW = CArgumentListT<char16_t>;

// Replaces the list by the fields of the text and returns their number. An
// empty text has no fields. A separator outside quotes ends a field; quote
// characters open and close quoted runs and are dropped, and two of them
// inside a run give one. Fields are not trimmed.
template <class Char>
int SplitArguments(std::basic_string_view<Char> text, const CSplitSettingsT<Char>& settings,
                   CArgumentListT<Char>& list);

// A delimited text file in ANSI, UTF-8 with byte-order mark or UTF-16 of
// either byte order. Opening indexes the start of every line once; a field is
// then read by line and field index as UTF-8, splitting one line at a time.
// A run of CR and LF ends a line, inside quotes as well, so empty lines do
// not count. A file without byte-order mark is ANSI.
class CDelimitedTextReader {
 public:
  enum class Kind : int32_t { kNone = 0, kAnsi = 1, kUtf8 = 2, kUtf16Le = 3, kUtf16Be = 4, kUtf32Le = 5, kUtf32Be = 6 };

  CDelimitedTextReader() = default;
  ~CDelimitedTextReader();
  CDelimitedTextReader(const CDelimitedTextReader&) = delete;
  CDelimitedTextReader& operator=(const CDelimitedTextReader&) = delete;

  void SetDelimiter(char16_t separator);
  void SetQuoteChar(char16_t quote);
  // The code page of ANSI files; 0, the system's ANSI code page, at first.
  void SetAnsiCodePage(uint32_t code_page) { ansi_code_page_ = code_page; }

  // True when the file was opened and indexed; an empty file opens with no
  // lines. UTF-32 files are refused.
  bool Open(std::string_view path);
  // Stores and returns the number of fields of line 0, or the largest over
  // all lines.
  int32_t ComputeFieldCount(bool first_line_only);
  [[nodiscard]] int32_t GetFieldCount() const { return field_count_; }
  [[nodiscard]] int32_t GetLineCount() const;
  [[nodiscard]] Kind GetKind() const { return kind_; }
  // Whether a file is open, an empty one included.
  [[nodiscard]] bool IsOpen() const { return fd_ >= 0; }
  // The field as UTF-8; empty when the line or the field does not exist.
  [[nodiscard]] CStringEx GetField(int32_t line, int32_t field);
  bool Close();

 private:
  static constexpr int32_t kNoLine = -1;

  bool IndexLines(size_t mark_length);
  bool ReadLine(int32_t line, std::string& bytes) const;
  int SplitLine(int32_t line);

  CSplitSettings narrow_settings_;
  CArgumentList narrow_fields_;
  CSplitSettingsW wide_settings_;
  CArgumentListW wide_fields_;
  Kind kind_ = Kind::kNone;
  int fd_ = -1;
  std::vector<uint64_t> line_starts_;  // byte offsets, then the end of the file
  uint32_t ansi_code_page_ = 0;
  int32_t cached_line_ = kNoLine;
  int32_t field_count_ = 0;
  uint64_t file_size_ = 0;
  std::string line_buffer_;
  std::u16string wide_line_;
};

}  // namespace vexo
