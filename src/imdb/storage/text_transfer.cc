/*
 * Moves table rows between the row store and separated text files. Import reads the file in
 * pieces, joins them into lines, converts each field by the storage class of its column and passes
 * the finished entries to BuildRow. Export walks the rows from FirstRow through NextRow, renders
 * them into one string and writes that in pieces to a replacement file, which is committed last.
 * Both hold the process's named lock while they work on rows. Both return the number of rows, or 0
 * with `error` set.
 */
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "imdb/storage/date_time.h"
#include "imdb/storage/instance.h"
#include "imdb/storage/named_lock.h"
#include "imdb/storage/text_helpers.h"
#include "platform/os/native_path.h"
#include "platform/os/replace_file.h"

namespace vexo::imdb {
namespace {

// Longest line in bytes, without its line end. A line of exactly this length is still imported.
constexpr size_t kLineLimit = 1024 * 1024;
constexpr uint32_t kMaxFields = 256;
// Export writes out its text once it reaches this size, checked after each row, so memory use does
// not grow with the number of rows.
constexpr size_t kExportPiece = size_t{1} << 20;

// Import has many early returns; the destructor closes the file on each of them.
struct FileCloser {
  FILE* file;
  ~FileCloser() {
    if (file) std::fclose(file);
  }
};

// A character that is no hex digit counts as 0.
int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return 0;
}

// The whole of an existing file; a file that does not exist is empty.
bool ReadWholeFile(const char* path, std::string& content) {
  FileCloser file{std::fopen(NativePath(path).c_str(), "rb")};
  // Only a missing file passes as empty, so that appending can create it. Any other failure to
  // open must stop the export, or it would replace content it never read.
  if (!file.file) return errno == ENOENT;
  char buffer[65536];
  size_t got;
  while ((got = std::fread(buffer, 1, sizeof buffer, file.file)) > 0) content.append(buffer, got);
  // fread returns 0 at the end and on an error alike. Without this check a half-read file would be
  // taken for the whole and replace the original when appending.
  return std::ferror(file.file) == 0;
}

}  // namespace

uint32_t CImdbInstance::Import(const char* tableName, const char* path, char fieldSeparator, char rowSeparator) {
  if (!tableName || !*tableName) return error = 48, 0;
  if (!path || !*path) return error = 49, 0;
  CImdbTable* table = FindTable(tableName);
  if (!table) return error = 51, 0;
  if (!(table->flags & kTableSql)) return error = 83, 0;
  FileCloser file{std::fopen(path, "rb")};
  // A folder opens, but it is no file that can be read.
  struct stat status {};
  if (!file.file || ::fstat(::fileno(file.file), &status) != 0 || S_ISDIR(status.st_mode)) return error = 47, 0;
  if (!fieldSeparator) fieldSeparator = '\t';
  // Lines end with the row separator; CR, LF and CR LF all end a line.
  if (!rowSeparator || rowSeparator == '\n') rowSeparator = '\r';
  CImdbLockGuard guard(CImdbNamedLock::Process());
  const uint32_t columns = table->columnCount;
  // The entries point into `numbers` and `texts`. Both are sized once for all columns and reused
  // for each line, so the pointers hold until BuildRow has run.
  std::vector<ImdbValueEntry> entries(columns);
  std::vector<int64_t> numbers(columns);
  std::vector<std::string> texts(columns);
  // A true boolean is passed as a pointer to this byte, a false one as a null pointer.
  static const uint8_t kTrue = 1;
  CImdbDateTime dates;
  uint32_t imported = 0;
  std::string line;

  // Returns false only when the whole import must end, with `error` already set. A skipped line
  // returns true without being counted.
  auto importLine = [&]() -> bool {
    // Split into fields; a line with another field count is skipped.
    std::vector<std::string_view> fields;
    size_t start = 0;
    // The index runs one past the last byte so that the final field is closed too. "a,b," gives
    // three fields, the last one empty, and an empty line gives one empty field.
    for (size_t i = 0; i <= line.size(); ++i) {
      if (i == line.size() || line[i] == fieldSeparator) {
        fields.emplace_back(line.data() + start, i - start);
        start = i + 1;
        // This check comes before the comparison with the column count, so the 257th field ends
        // the import where a smaller mismatch would only skip the line.
        if (fields.size() > kMaxFields) {
          error = 50;
          return false;
        }
      }
    }
    if (fields.size() != columns) return true;
    for (uint32_t c = 0; c < columns; ++c) {
      // The copy gives each field its own NUL, which the number parsers need; the views into
      // `line` have none.
      std::string field(fields[c]);
      ImdbValueEntry& entry = entries[c];
      const auto cls = static_cast<ImdbStorageClass>(table->storageClass[c]);
      entry = cls == ImdbStorageClass::kBoolean ? ImdbValueEntry{nullptr, 1, 0} : ImdbValueEntry{};
      if (field.empty()) {
        // A mandatory column needs a value; a counter numbers itself.
        if (TestBit(table->notNullColumns, c) && cls != ImdbStorageClass::kCounter) {
          error = 519;
          return false;
        }
        // The third member set to 1 tells an empty boolean field from a false one, which is
        // {nullptr, 1, 0}.
        if (cls == ImdbStorageClass::kBoolean) entry = {nullptr, 1, 1};
        continue;
      }
      const int32_t type = table->typeToken[c];
      switch (cls) {
        case ImdbStorageClass::kInteger:
        case ImdbStorageClass::kCounter: {
          // Dates and times are kept in integer columns, so the declared type decides between
          // parsing a calendar text and reading a plain number.
          if (type == kTypeDate || type == kTypeTime || type == kTypeDateTime) {
            uint32_t code = 0;
            const uint32_t length = static_cast<uint32_t>(field.size());
            numbers[c] = type == kTypeDate   ? dates.ParseDate(field.c_str(), length, dateOrder, &code)
                         : type == kTypeTime ? dates.ParseTime(field.c_str(), length, &code)
                                             : dates.ParseDateTime(field.c_str(), length, dateOrder, &code);
            if (code) {
              error = code;
              return false;
            }
          } else {
            // Reading stops at the first byte that is no digit: "12abc" gives 12 and "abc" gives
            // 0, without an error.
            numbers[c] = ImdbStrToInt64(field.c_str());
          }
          entry = {&numbers[c], 8, 0};
          break;
        }
        case ImdbStorageClass::kDouble: {
          const double d = std::strtod(field.c_str(), nullptr);
          // The bit pattern goes into the integer array, so one array backs the entries of both
          // integer and double columns.
          std::memcpy(&numbers[c], &d, 8);
          entry = {&numbers[c], 8, 0};
          break;
        }
        case ImdbStorageClass::kBoolean:
          entry = {ImdbStrToInt(field.c_str()) != 0 ? &kTrue : nullptr, 1, 0};
          break;
        case ImdbStorageClass::kCharacter: {
          // Trailing spaces go before the length check, so "ab   " fits a column of length 2. This
          // also undoes the padding that Export adds to fixed-length columns.
          size_t end = field.size();
          while (end > 0 && field[end - 1] == ' ') --end;
          texts[c] = field.substr(0, end);
          if (texts[c].size() > table->maxLength[c]) {
            error = 818;
            return false;
          }
          // The address is taken after the last change to the string, since an assignment can move
          // its bytes.
          if (!texts[c].empty()) entry = {texts[c].data(), static_cast<uint32_t>(texts[c].size()), 0};
          break;
        }
        case ImdbStorageClass::kBinary: {
          texts[c].clear();
          // Two digits make one byte: "4A6F" becomes the bytes 0x4A and 0x6F. A single digit left
          // at the end is ignored.
          for (size_t i = 0; i + 1 < field.size(); i += 2)
            texts[c].push_back(static_cast<char>(HexDigit(field[i]) * 16 + HexDigit(field[i + 1])));
          if (!texts[c].empty()) entry = {texts[c].data(), static_cast<uint32_t>(texts[c].size()), 0};
          break;
        }
        default:
          break;
      }
    }
    uint32_t code = 0;
    if (!BuildRow(table, entries.data(), &code)) {
      // Where BuildRow fails without giving a code, 7 is reported, so that `error` is not left at
      // 0.
      error = code ? code : 7;
      return false;
    }
    ++imported;
    return true;
  };

  std::vector<char> buffer(64 * 1024);
  // This flag and `line` outlive a single read, so a line or a CR LF pair split between two pieces
  // is still handled as one.
  bool afterCr = false;
  bool tooLong = false;
  for (;;) {
    const size_t got = std::fread(buffer.data(), 1, buffer.size(), file.file);
    if (got == 0) {
      if (std::ferror(file.file)) return error = 47, 0;
      break;
    }
    for (size_t i = 0; i < got; ++i) {
      const char c = buffer[i];
      // The LF of a CR LF pair is dropped here. Otherwise it would end a second, empty line, which
      // a table with one column would take as a row.
      if (afterCr && c == '\n') {
        afterCr = false;
        continue;
      }
      afterCr = false;
      if (c == rowSeparator || c == '\r' || c == '\n') {
        afterCr = c == '\r';
        if (!importLine()) return 0;
        line.clear();
        continue;
      }
      if (line.size() >= kLineLimit) {
        // A line longer than the read buffer ends the import after the rows
        // before it.
        tooLong = true;
        break;
      }
      line.push_back(c);
    }
    if (tooLong) break;
  }
  // The last line may lack a line end and is still imported. The collected part of a line that is
  // too long is not.
  if (!tooLong && !line.empty() && !importLine()) return 0;
  // A file in which no line has the right number of fields ends here, as does an empty one.
  if (!imported) return error = 59, 0;
  return imported;
}

uint32_t CImdbInstance::Export(const char* tableName, const char* path, bool append, bool header, char fieldSeparator,
                               char rowSeparator) {
  if (!tableName || !*tableName) return error = 52, 0;
  if (!path || !*path) return error = 53, 0;
  CImdbTable* table = FindTable(tableName);
  if (!table) return error = 54, 0;
  // The rows go to a neighbour, made before anything else, that is renamed
  // over the file once they are all in, so a save that fails for any reason
  // (no rows among them) leaves the file as it was; appending starts from
  // the file's content.
  std::string out;
  // The old content becomes the start of the output, so the replacement file holds old and new
  // rows together and one rename is enough.
  if (append && !ReadWholeFile(path, out)) return error = 55, 0;
  // What killed saves of this file left beside it goes.
  RemoveDeadNeighbours(path);
  ReplacementFile file(path);
  if (!file.Ok()) return error = 55, 0;
  CImdbLockGuard guard(CImdbNamedLock::Process());
  if (!fieldSeparator) fieldSeparator = '\t';
  const std::string rowEnd = !rowSeparator || rowSeparator == '\n' ? std::string("\r\n") : std::string(1, rowSeparator);
  const uint32_t columns = table->columnCount;
  if (header) {
    for (uint32_t c = 0; c < columns; ++c) {
      if (c) out.push_back(fieldSeparator);
      out += table->columnNames[c];
    }
    out += rowEnd;
  }
  CImdbDateTime dates;
  uint32_t written = 0;
  char number[64];
  for (uint8_t* row = FirstRow(table); row; row = NextRow(table, row)) {
    const auto* head = reinterpret_cast<const ImdbRowHead*>(row);
    for (uint32_t c = 0; c < columns; ++c) {
      if (c) out.push_back(fieldSeparator);
      const auto cls = static_cast<ImdbStorageClass>(table->storageClass[c]);
      // Booleans have no slot; their value is a bit in the row head. They are handled before the
      // null test, so they come out as 0 or 1 and never as an empty field.
      if (cls == ImdbStorageClass::kBoolean) {
        out.push_back(TestBit(head->boolBits, c) ? '1' : '0');
        continue;
      }
      // The separator is already written, so a null leaves an empty field and the later columns
      // keep their places.
      if (TestBit(head->nullBits, c)) continue;
      int64_t slot;
      // The slot holds a number itself, or for text and binary the offset of the data within the
      // row. Copying the bytes works at any alignment.
      std::memcpy(&slot, row + table->slotOffset[c], 8);
      const int32_t type = table->typeToken[c];
      switch (cls) {
        case ImdbStorageClass::kInteger:
          if (type == kTypeDate || type == kTypeTime || type == kTypeDateTime) {
            std::string when;
            dates.Format(when, type == kTypeDate ? dateFormat : type == kTypeTime ? timeFormat : dateTimeFormat, slot);
            out += when;
          } else {
            ImdbInt64ToStr(slot, number);
            out += number;
          }
          break;
        case ImdbStorageClass::kCounter:
          ImdbUInt64ToStr(static_cast<uint64_t>(slot), number);
          out += number;
          break;
        case ImdbStorageClass::kDouble: {
          double d;
          std::memcpy(&d, &slot, 8);
          std::snprintf(number, sizeof number, "%lf", d);
          out += number;
          break;
        }
        case ImdbStorageClass::kCharacter:
        case ImdbStorageClass::kBinary: {
          // Offset 0 means that there is no data. Otherwise a 4-byte length stands at the offset
          // and the bytes follow: with 40 the length is at row + 40 and the data starts at row +
          // 44.
          if (!slot) break;
          uint32_t length;
          std::memcpy(&length, row + slot, 4);
          const char* bytes = reinterpret_cast<const char*>(row + slot + 4);
          if (cls == ImdbStorageClass::kCharacter) {
            out.append(bytes, length);
            // Fixed-length types are filled with spaces to their declared length: "ab" in a column
            // of length 5 gets three.
            if ((type == kTypeChar || type == kTypeCharacter) && length < table->maxLength[c])
              out.append(table->maxLength[c] - length, ' ');
          } else {
            static const char kHex[] = "0123456789ABCDEF";
            for (uint32_t i = 0; i < length; ++i) {
              // The mask is needed where char is signed: 0xE9 shifted right gives -2, and only its
              // low four bits, 14, are a valid index.
              out.push_back(kHex[(bytes[i] >> 4) & 15]);
              out.push_back(kHex[bytes[i] & 15]);
            }
          }
          break;
        }
        default:
          break;
      }
    }
    out += rowEnd;
    ++written;
    if (out.size() >= kExportPiece) {
      if (!file.Write(out)) return error = 55, 0;
      out.clear();
    }
  }
  // Returning before Commit leaves the target file untouched, even if a header was already
  // prepared.
  if (!written) return error = 56, 0;
  // Writes what is left since the last full piece. Commit has to come last because it puts the new
  // file in place of the old one.
  if (!file.Write(out) || !file.Commit()) return error = 55, 0;
  return written;
}

}  // namespace vexo::imdb
