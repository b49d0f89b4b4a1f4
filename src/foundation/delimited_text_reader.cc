#include "foundation/delimited_text_reader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "platform/os/code_page.h"
#include "platform/os/native_path.h"

namespace vexo {

template <class Char>
std::basic_string_view<Char> CArgumentListT<Char>::operator[](int index) const {
  if (index < 0 || index >= Count()) return {};
  const size_t begin = index == 0 ? 0 : ends_[static_cast<size_t>(index) - 1];
  return std::basic_string_view<Char>(text_).substr(begin, ends_[static_cast<size_t>(index)] - begin);
}

template <class Char>
void CArgumentListT<Char>::Clear() {
  text_.clear();
  ends_.clear();
}

template <class Char>
int SplitArguments(std::basic_string_view<Char> text, const CSplitSettingsT<Char>& settings,
                   CArgumentListT<Char>& list) {
  list.Clear();
  if (text.empty()) return 0;
  list.text_.reserve(text.size());
  bool quoted = false;
  for (size_t i = 0; i < text.size(); ++i) {
    const Char c = text[i];
    if (c == settings.quote) {
      if (quoted && i + 1 < text.size() && text[i + 1] == settings.quote) {
        list.text_.push_back(c);
        ++i;
      } else {
        quoted = !quoted;
      }
    } else if (c == settings.separator && !quoted) {
      list.ends_.push_back(list.text_.size());
    } else {
      list.text_.push_back(c);
    }
  }
  list.ends_.push_back(list.text_.size());
  return list.Count();
}

template class CArgumentListT<char>;
template class CArgumentListT<char16_t>;
template int SplitArguments<char>(std::string_view, const CSplitSettings&, CArgumentList&);
template int SplitArguments<char16_t>(std::u16string_view, const CSplitSettingsW&, CArgumentListW&);

namespace {

using Kind = CDelimitedTextReader::Kind;

// The kind by the first bytes; a shorter file reads as if padded with 'a'.
Kind DetectKind(const unsigned char (&b)[5]) {
  switch (b[0]) {
    case 0x00:
      return b[1] == 0x00 && b[2] == 0xFE && b[3] == 0xFF ? Kind::kUtf32Be : Kind::kAnsi;
    case 0xFF:
      if (b[1] != 0xFE) return Kind::kAnsi;
      return b[2] == 0x00 && b[3] == 0x00 ? Kind::kUtf32Le : Kind::kUtf16Le;
    case 0xEF:
      return b[1] == 0xBB && b[2] == 0xBF ? Kind::kUtf8 : Kind::kAnsi;
    case 0xFE:
      return b[1] == 0xFF ? Kind::kUtf16Be : Kind::kAnsi;
    default:
      return Kind::kAnsi;
  }
}

size_t MarkLength(Kind kind) {
  switch (kind) {
    case Kind::kUtf8:
      return 3;
    case Kind::kUtf16Le:
    case Kind::kUtf16Be:
      return 2;
    case Kind::kUtf32Le:
    case Kind::kUtf32Be:
      return 4;
    default:
      return 0;
  }
}

bool IsWide(Kind kind) { return kind == Kind::kUtf16Le || kind == Kind::kUtf16Be; }

bool ReadAt(int fd, char* buffer, size_t size, uint64_t offset) {
  while (size > 0) {
    const ssize_t got = ::pread(fd, buffer, size, static_cast<off_t>(offset));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return false;
    buffer += got;
    size -= static_cast<size_t>(got);
    offset += static_cast<uint64_t>(got);
  }
  return true;
}

// Trims blanks, tabs, CR and LF at both ends, but never the separator: with
// TAB as separator, leading empty fields must survive.
template <class Char>
std::basic_string_view<Char> TrimLine(std::basic_string_view<Char> line, Char separator) {
  const auto blank = [separator](Char c) {
    return c != separator && (c == ' ' || c == '\t' || c == '\r' || c == '\n');
  };
  size_t begin = 0;
  size_t end = line.size();
  while (begin < end && blank(line[begin])) ++begin;
  while (end > begin && blank(line[end - 1])) --end;
  return line.substr(begin, end - begin);
}

bool IsAscii(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

}  // namespace

CDelimitedTextReader::~CDelimitedTextReader() { Close(); }

void CDelimitedTextReader::SetDelimiter(char16_t separator) {
  narrow_settings_.separator = static_cast<char>(separator);
  wide_settings_.separator = separator;
  cached_line_ = kNoLine;
}

void CDelimitedTextReader::SetQuoteChar(char16_t quote) {
  narrow_settings_.quote = static_cast<char>(quote);
  wide_settings_.quote = quote;
  cached_line_ = kNoLine;
}

bool CDelimitedTextReader::Open(std::string_view path) {
  Close();
  if (path.empty()) return false;
  fd_ = ::open(NativePath(path).c_str(), O_RDONLY | O_CLOEXEC);
  if (fd_ < 0) return false;
  struct stat info {};
  if (::fstat(fd_, &info) != 0 || !S_ISREG(info.st_mode)) {
    Close();
    return false;
  }
  file_size_ = static_cast<uint64_t>(info.st_size);
  if (file_size_ == 0) return true;

  unsigned char start[5] = {'a', 'a', 'a', 'a', 'a'};
  if (!ReadAt(fd_, reinterpret_cast<char*>(start), std::min<uint64_t>(file_size_, 4), 0)) {
    Close();
    return false;
  }
  kind_ = DetectKind(start);
  if (kind_ == Kind::kUtf32Le || kind_ == Kind::kUtf32Be || !IndexLines(MarkLength(kind_))) {
    Close();
    return false;
  }
  return true;
}

bool CDelimitedTextReader::IndexLines(size_t mark_length) {
  const size_t unit = IsWide(kind_) ? 2 : 1;
  const bool big_endian = kind_ == Kind::kUtf16Be;
  line_starts_.push_back(mark_length);
  std::string chunk(static_cast<size_t>(std::min<uint64_t>(file_size_, uint64_t{1} << 20)), '\0');
  bool in_break = false;
  uint64_t offset = mark_length;
  const uint64_t usable_end = mark_length + (file_size_ - mark_length) / unit * unit;
  while (offset < usable_end) {
    const size_t length = static_cast<size_t>(std::min<uint64_t>(chunk.size(), usable_end - offset));
    if (!ReadAt(fd_, chunk.data(), length, offset)) return false;
    for (size_t i = 0; i < length; i += unit) {
      unsigned value = static_cast<unsigned char>(chunk[i]);
      if (unit == 2) {
        const unsigned next = static_cast<unsigned char>(chunk[i + 1]);
        value = big_endian ? (value << 8 | next) : (next << 8 | value);
      }
      const bool line_break = value == '\r' || value == '\n';
      if (in_break && !line_break) line_starts_.push_back(offset + i);
      in_break = line_break;
    }
    offset += length;
  }
  line_starts_.push_back(file_size_);
  return true;
}

int32_t CDelimitedTextReader::GetLineCount() const {
  return line_starts_.empty() ? 0 : static_cast<int32_t>(line_starts_.size() - 1);
}

bool CDelimitedTextReader::ReadLine(int32_t line, std::string& bytes) const {
  bytes.clear();
  if (fd_ < 0 || line < 0 || line >= GetLineCount()) return false;
  const uint64_t begin = line_starts_[static_cast<size_t>(line)];
  const uint64_t end = line_starts_[static_cast<size_t>(line) + 1];
  bytes.resize(static_cast<size_t>(end - begin));
  if (!ReadAt(fd_, bytes.data(), bytes.size(), begin)) {
    bytes.clear();
    return false;
  }
  return true;
}

// Splits the line into the field list of its kind unless it is cached.
int CDelimitedTextReader::SplitLine(int32_t line) {
  if (line == cached_line_) return IsWide(kind_) ? wide_fields_.Count() : narrow_fields_.Count();
  cached_line_ = line;
  ReadLine(line, line_buffer_);
  if (!IsWide(kind_)) {
    return SplitArguments(TrimLine<char>(line_buffer_, narrow_settings_.separator), narrow_settings_, narrow_fields_);
  }
  const bool big_endian = kind_ == Kind::kUtf16Be;
  wide_line_.resize(line_buffer_.size() / 2);
  for (size_t i = 0; i < wide_line_.size(); ++i) {
    const unsigned first = static_cast<unsigned char>(line_buffer_[2 * i]);
    const unsigned second = static_cast<unsigned char>(line_buffer_[2 * i + 1]);
    wide_line_[i] = static_cast<char16_t>(big_endian ? (first << 8 | second) : (second << 8 | first));
  }
  return SplitArguments(TrimLine<char16_t>(wide_line_, wide_settings_.separator), wide_settings_, wide_fields_);
}

int32_t CDelimitedTextReader::ComputeFieldCount(bool first_line_only) {
  int32_t count = 0;
  if (kind_ != Kind::kNone) {
    const int32_t lines = first_line_only ? std::min<int32_t>(1, GetLineCount()) : GetLineCount();
    for (int32_t line = 0; line < lines; ++line) count = std::max<int32_t>(count, SplitLine(line));
  }
  field_count_ = count;
  return count;
}

CStringEx CDelimitedTextReader::GetField(int32_t line, int32_t field) {
  if (kind_ == Kind::kNone || line < 0 || line >= GetLineCount()) return {};
  SplitLine(line);
  switch (kind_) {
    case Kind::kAnsi: {
      const std::string_view text = narrow_fields_[field];
      if (IsAscii(text)) return CStringEx(text);
      return CStringEx(WideToMultiByte(MultiByteToWide(text, ansi_code_page_), CodePage::kUtf8));
    }
    case Kind::kUtf8:
      return CStringEx(narrow_fields_[field]);
    case Kind::kUtf16Le:
    case Kind::kUtf16Be:
      return CStringEx(WideToMultiByte(wide_fields_[field], CodePage::kUtf8));
    default:
      return {};
  }
}

bool CDelimitedTextReader::Close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  line_starts_.clear();
  line_buffer_ = std::string();
  wide_line_ = std::u16string();
  narrow_fields_.Clear();
  wide_fields_.Clear();
  cached_line_ = kNoLine;
  field_count_ = 0;
  file_size_ = 0;
  kind_ = Kind::kNone;
  return true;
}

}  // namespace vexo
