#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vexo::pdf {

// Text scanning over the bytes of existing PDF files. The reader keeps
// objects as text and finds values by key; every function here stands on one
// tokenizer that knows strings, comments, names, nested arrays and
// dictionaries, so a key is found only where it really is a key and never
// inside a string, a longer name, stream data or a nested dictionary.

[[nodiscard]] bool IsPdfWhiteSpace(unsigned char byte);
[[nodiscard]] bool IsPdfDelimiter(unsigned char byte);
// The first character is a digit, "-", "+" or ".".
[[nodiscard]] bool IsNumberToken(std::string_view text);

enum class PdfTokenKind {
  kEnd,
  kNumber,
  kName,
  kLiteralString,
  kHexString,
  kArrayOpen,
  kArrayClose,
  kDictOpen,
  kDictClose,
  kKeyword,  // anything else: R, obj, stream, true, null, operators...
  kBad,      // an unbalanced string or a stray delimiter
};

struct PdfToken {
  PdfTokenKind kind = PdfTokenKind::kEnd;
  size_t begin = 0;
  size_t end = 0;  // one behind the token
  [[nodiscard]] std::string_view In(std::string_view text) const { return text.substr(begin, end - begin); }
};

// Position behind white space and comments from `position`.
[[nodiscard]] size_t SkipPdfSpace(std::string_view text, size_t position);
// The token at `position` (white space and comments skipped first). Arrays
// and dictionaries give their opening and closing brackets as tokens.
[[nodiscard]] PdfToken ScanPdfToken(std::string_view text, size_t position);
// The whole value that starts at `position`: a token, or an array or
// dictionary through its matching bracket. kBad when unbalanced.
[[nodiscard]] PdfToken ScanPdfValue(std::string_view text, size_t position);

// Keys and values. `text` is an object's text or a dictionary's contents;
// keys of its own dictionary are found, not those of nested ones. A key that
// stands twice is read as its last copy, as other readers read it; one
// whose value is null is absent.
[[nodiscard]] std::optional<size_t> FindDictKey(std::string_view text, std::string_view key);
[[nodiscard]] std::vector<size_t> FindAllDictKeys(std::string_view text, std::string_view key);
// Position of the value behind the key when it is of the kind asked for.
[[nodiscard]] std::optional<size_t> FindNumberAfterKey(std::string_view text, std::string_view key);
[[nodiscard]] std::optional<size_t> FindStringAfterKey(std::string_view text, std::string_view key);
[[nodiscard]] std::optional<size_t> FindNameAfterKey(std::string_view text, std::string_view key);
[[nodiscard]] std::optional<size_t> FindArrayAfterKey(std::string_view text, std::string_view key);
[[nodiscard]] std::optional<size_t> FindDictAfterKey(std::string_view text, std::string_view key);

// The integer behind the key, -1 when absent or not a number.
[[nodiscard]] int64_t GetIntValue(std::string_view text, std::string_view key);
// The object number of the reference behind the key, -1 when there is none
// (or it names object 0); `generation` is -1 then.
int32_t GetReference(std::string_view text, std::string_view key, int32_t* generation = nullptr);

// A rectangle in the library's order.
struct PdfRect {
  double left = 0, top = 0, bottom = 0, right = 0;
};
// The array [x1 y1 x2 y2] behind the key; all zeros when it is missing or
// holds something else than numbers.
[[nodiscard]] PdfRect GetRectValue(std::string_view text, std::string_view key);
struct PdfRgb {
  double red = -1, green = -1, blue = -1;
};
// Up to three numbers; -1 in every component when missing or negative.
[[nodiscard]] PdfRgb GetColorValue(std::string_view text, std::string_view key);
// The bytes between the parentheses of the literal string behind the key,
// escapes kept.
[[nodiscard]] std::optional<std::string> GetStringValue(std::string_view text, std::string_view key);
// The digits of the hexadecimal string behind the key, or of the first string
// of the array behind it (as for the file identifier).
[[nodiscard]] std::optional<std::string> GetHexStringValue(std::string_view text, std::string_view key);
// The name behind the key, with its "/".
[[nodiscard]] std::optional<std::string> GetNameValue(std::string_view text, std::string_view key);
// The bytes of the string behind the key, whichever form it takes: literal
// strings are unescaped, hexadecimal ones decoded.
[[nodiscard]] std::optional<std::string> GetStringBytes(std::string_view text, std::string_view key);

// Where the value behind the key lies, a reference counting as one value.
[[nodiscard]] std::optional<std::pair<size_t, size_t>> FindValueSpan(std::string_view text, std::string_view key);
// The same for the value that starts at `position`.
[[nodiscard]] std::optional<std::pair<size_t, size_t>> ValueSpanAt(std::string_view text, size_t position);
// Sets the key of the text's own dictionary to a value (a PDF value text),
// in place of the old one or in front of the dictionary's closing ">>".
// Earlier copies of a key that stands twice are removed.
bool SetDictionaryValue(std::string& text, std::string_view key, std::string_view value);
// Removes the key and its value, every copy of it; true also when the key is
// absent.
bool RemoveDictionaryEntry(std::string& text, std::string_view key);
// The dictionary that starts at `position`, written anew from the entries
// that a reader can take: a key without a value (a null) and a stray token
// in place of a key are left out, and of a key that stands twice the last
// copy is kept. Nothing when no dictionary starts there.
[[nodiscard]] std::optional<std::string> SoundDictionary(std::string_view text, size_t position);

// The next whole value from `position`, which is moved behind it; empty at
// the end of the text or before a closing bracket.
std::string NextToken(std::string_view text, size_t& position, size_t end = std::string_view::npos);

// The bytes of a literal or hexadecimal string token; nothing for another.
[[nodiscard]] std::optional<std::string> StringTokenBytes(std::string_view text, const PdfToken& token);
// Literal-string escapes decoded.
void UnescapePdfString(std::string& text);
// The bytes of a hexadecimal string's digits (white space ignored, an odd
// last digit padded with 0).
[[nodiscard]] std::string DecodeHexString(std::string_view digits);
// 0 when another character occurs.
[[nodiscard]] int64_t ParseHex(std::string_view text);
[[nodiscard]] int64_t ParseOctal(std::string_view text);
void ToUpperText(std::string& text);
// Adds one to a text of uppercase hexadecimal digits.
void IncrementHexText(std::string& text);

// The cross-reference section that starts at `start` (at "xref") through
// the end of its trailer dictionary; nothing when `end` comes first.
[[nodiscard]] std::optional<std::string_view> FindXrefSection(std::string_view file, size_t start,
                                                              size_t end = std::string_view::npos);

// Renames every name token `from` of a content stream; strings stay.
[[nodiscard]] std::string RenameInContent(std::string_view content, std::string_view from, std::string_view to);

// 1-based position of a resource name in a page's content, -1 when absent.
[[nodiscard]] int64_t FindFontInContent(std::string_view content, std::string_view font);
[[nodiscard]] int64_t FindImageInContent(std::string_view content, std::string_view image);

// The object numbers of every reference "N G R" in a value text.
void CollectReferences(std::string_view text, std::vector<int32_t>& out);

// Applies `edit` to each key of a dictionary that names a destination: its
// "/Dest", the "/D" of the GoTo action that it is, and the "/D" of a GoTo
// action that it holds inline. False when an edit fails.
bool EditDestinations(std::string& dictionary,
                      const std::function<bool(std::string& dictionary, std::string_view key)>& edit);

}  // namespace vexo::pdf
