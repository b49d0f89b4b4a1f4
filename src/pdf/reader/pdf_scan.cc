/*
 * Reads and edits PDF syntax straight in the text, without building objects. ScanPdfToken cuts out
 * one token as a kind and two offsets, ScanPdfValue stretches it over a bracketed value, and the
 * key walk uses such tokens so that a name inside a string or comment is not taken for a key. The
 * getters look up a key and rescan from the offset found, and the editors change the string in
 * place. Offsets and tokens taken before an edit may therefore be wrong after it. Nothing is
 * stored between calls.
 */
#include "pdf/reader/pdf_scan.h"

#include <charconv>
#include <map>
#include <vector>

namespace vexo::pdf {

// A null byte counts as space and a vertical tab (11) does not, so std::isspace cannot stand in
// for this.
bool IsPdfWhiteSpace(unsigned char byte) {
  return byte == 0 || byte == 9 || byte == 10 || byte == 12 || byte == 13 || byte == 32;
}

// Such a byte ends a name, number or keyword without any space, which is why "/Type/Page" reads as
// two names.
bool IsPdfDelimiter(unsigned char byte) {
  switch (byte) {
    case '%':
    case '(':
    case ')':
    case '/':
    case '<':
    case '>':
    case '[':
    case ']':
    case '{':
    case '}':
      return true;
    default:
      return false;
  }
}

// Looks at the first character alone, so "1abc" and a lone "-" pass. LooksLikeNumber, which the
// scanner uses, checks the whole token.
bool IsNumberToken(std::string_view text) {
  if (text.empty()) return false;
  const char c = text[0];
  return (c >= '0' && c <= '9') || c == '-' || c == '+' || c == '.';
}

namespace {

bool IsRegular(unsigned char byte) { return !IsPdfWhiteSpace(byte) && !IsPdfDelimiter(byte); }

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// End of the literal string whose "(" stands at `position`, or npos.
size_t LiteralStringEnd(std::string_view text, size_t position) {
  // Brackets may nest unescaped, so "(a(b)c)" goes through depths 1, 2, 1, 0 and ends behind the
  // last one.
  int depth = 0;
  for (size_t i = position; i < text.size(); ++i) {
    const char c = text[i];
    // The byte behind a backslash is stepped over and cannot change the depth: in "(a\)b)" the
    // string ends at 6, not at 4.
    if (c == '\\') {
      ++i;
    } else if (c == '(') {
      ++depth;
    } else if (c == ')') {
      if (--depth == 0) return i + 1;
    }
  }
  return std::string_view::npos;
}

// Takes one optional sign, then digits and dots with at least one digit. "-.5" and "4." pass,
// while "+." and "1e5" do not and become keywords.
bool LooksLikeNumber(std::string_view token) {
  size_t i = 0;
  if (i < token.size() && (token[i] == '+' || token[i] == '-')) ++i;
  bool digits = false;
  for (; i < token.size(); ++i) {
    if (IsDigit(token[i])) {
      digits = true;
    } else if (token[i] != '.') {
      return false;
    }
  }
  return digits;
}

// atol: optional sign, then digits; anything behind them is ignored.
int64_t LeadingInteger(std::string_view token) {
  size_t i = 0;
  bool negative = false;
  if (i < token.size() && (token[i] == '+' || token[i] == '-')) negative = token[i++] == '-';
  int64_t value = 0;
  for (; i < token.size() && IsDigit(token[i]); ++i) {
    // Stops while value * 10 + 9 still fits, so an overlong number keeps its leading digits
    // instead of overflowing.
    if (value > (INT64_MAX - 9) / 10) break;
    value = value * 10 + (token[i] - '0');
  }
  return negative ? -value : value;
}

double NumberValue(std::string_view token) {
  // std::from_chars does not accept a leading plus sign. When it cannot parse the rest, value
  // keeps its 0.
  if (!token.empty() && token[0] == '+') token.remove_prefix(1);
  double value = 0;
  std::from_chars(token.data(), token.data() + token.size(), value);
  return value;
}

// Calls `visit(position of the key token, position behind it)` for each key
// of the text's own dictionary, in order, until it returns true.
template <typename Visit>
std::optional<size_t> WalkKeys(std::string_view text, Visit visit) {
  // One frame stands for each bracket still open. In an array frame expecting_key has no meaning,
  // since names there are plain items.
  struct Frame {
    bool dictionary;
    bool expecting_key;
  };
  // The text itself is read as a dictionary's contents.
  std::vector<Frame> frames{{true, true}};
  int dictionary_depth = 0;
  size_t position = 0;
  for (;;) {
    const PdfToken token = ScanPdfToken(text, position);
    if (token.kind == PdfTokenKind::kEnd || token.kind == PdfTokenKind::kBad) return std::nullopt;
    position = token.end;
    // This reference must not be used after a push or pop on frames below, as both can leave it
    // dangling.
    Frame& frame = frames.back();
    switch (token.kind) {
      case PdfTokenKind::kDictOpen:
        frames.push_back({true, true});
        ++dictionary_depth;
        break;
      case PdfTokenKind::kArrayOpen:
        frames.push_back({false, false});
        break;
      case PdfTokenKind::kDictClose:
      case PdfTokenKind::kArrayClose:
        // A closing bracket with no opener ends the walk; keys visited up to then still count.
        if (frames.size() == 1) return std::nullopt;
        if (frames.back().dictionary) --dictionary_depth;
        frames.pop_back();
        // The bracket just closed was a value of the dictionary around it, so a key comes next
        // there.
        if (frames.back().dictionary) frames.back().expecting_key = true;
        break;
      case PdfTokenKind::kName:
        if (frame.dictionary && frame.expecting_key) {
          frame.expecting_key = false;
          // Keys count at the base level, as in "/P 12 0 R", and inside one open dictionary, as in
          // "7 0 obj << /P 12 0 R >>". With a second bracket open, as at /X in "<< /A [ << /X 1 >>
          // ] >>", they are too deep.
          const bool own = dictionary_depth <= 1 && frames.size() <= 2;
          if (own && visit(token)) return token.begin;
        } else if (frame.dictionary) {
          frame.expecting_key = true;
        }
        break;
      case PdfTokenKind::kKeyword:
        // Stream data and whatever follows the object are no dictionary.
        if (frames.size() == 1 && (token.In(text) == "stream" || token.In(text) == "endobj")) return std::nullopt;
        [[fallthrough]];
      default:
        // A reference's generation and "R" come while a key is expected.
        if (frame.dictionary && !frame.expecting_key) frame.expecting_key = true;
        break;
    }
  }
}

// The key is given with its slash, because its length is what leads from the key to the value. A
// value of another kind gives the same result as a missing key.
std::optional<size_t> FindValueAfterKey(std::string_view text, std::string_view key, PdfTokenKind kind) {
  const auto position = FindDictKey(text, key);
  if (!position) return std::nullopt;
  const PdfToken value = ScanPdfToken(text, *position + key.size());
  if (value.kind != kind) return std::nullopt;
  return value.begin;
}

// The tokens of the array whose "[" stands at `position`, without nesting.
std::optional<std::vector<std::string_view>> FlatArray(std::string_view text, size_t position) {
  std::vector<std::string_view> items;
  PdfToken token = ScanPdfToken(text, position);
  if (token.kind != PdfTokenKind::kArrayOpen) return std::nullopt;
  for (;;) {
    token = ScanPdfToken(text, token.end);
    if (token.kind == PdfTokenKind::kArrayClose) return items;
    // A name, a string, a nested bracket, the "R" of a reference or the end of the text makes the
    // whole array unusable; no partial list is returned.
    if (token.kind != PdfTokenKind::kNumber) return std::nullopt;
    items.push_back(token.In(text));
  }
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The result is one-based: a name at offset 0 gives 1, and -1 means not found or that a bad token
// came first. The name may be passed with or without its slash.
int64_t FindNameInContent(std::string_view content, std::string_view name) {
  if (content.empty() || name.empty()) return -1;
  std::string wanted = name[0] == '/' ? std::string(name) : "/" + std::string(name);
  size_t position = 0;
  for (;;) {
    const PdfToken token = ScanPdfToken(content, position);
    if (token.kind == PdfTokenKind::kEnd || token.kind == PdfTokenKind::kBad) return -1;
    // Whole tokens are compared, so a search for /F1 does not stop at /F10.
    if (token.kind == PdfTokenKind::kName && token.In(content) == wanted) return static_cast<int64_t>(token.begin) + 1;
    position = token.end;
  }
}

}  // namespace

// A comment is skipped up to its line end, which the next round takes as space. The result can be
// the text's size, so callers check before reading a byte there.
size_t SkipPdfSpace(std::string_view text, size_t position) {
  while (position < text.size()) {
    const auto c = static_cast<unsigned char>(text[position]);
    if (IsPdfWhiteSpace(c)) {
      ++position;
    } else if (c == '%') {
      while (position < text.size() && text[position] != '\n' && text[position] != '\r') ++position;
    } else {
      break;
    }
  }
  return position;
}

// Each token found before the end of the text is at least one byte long, bad ones included, so a
// loop that goes on from token.end must come to an end.
PdfToken ScanPdfToken(std::string_view text, size_t position) {
  PdfToken token;
  position = SkipPdfSpace(text, position);
  // Both offsets are set behind the spaces, so an empty token at the end still tells where the
  // scan stopped.
  token.begin = token.end = position;
  if (position >= text.size()) return token;
  const char c = text[position];
  auto finish = [&](PdfTokenKind kind, size_t end) {
    token.kind = kind;
    token.end = end;
    return token;
  };
  switch (c) {
    case '(': {
      const size_t end = LiteralStringEnd(text, position);
      if (end == std::string_view::npos) return finish(PdfTokenKind::kBad, text.size());
      return finish(PdfTokenKind::kLiteralString, end);
    }
    case '<': {
      // The double bracket has to be tested first, or "<<" would be read as the start of a hex
      // string. What stands between single brackets is not checked here.
      if (position + 1 < text.size() && text[position + 1] == '<') return finish(PdfTokenKind::kDictOpen, position + 2);
      const size_t end = text.find('>', position);
      if (end == std::string_view::npos) return finish(PdfTokenKind::kBad, text.size());
      return finish(PdfTokenKind::kHexString, end + 1);
    }
    case '>':
      if (position + 1 < text.size() && text[position + 1] == '>')
        return finish(PdfTokenKind::kDictClose, position + 2);
      return finish(PdfTokenKind::kBad, position + 1);
    case '[':
      return finish(PdfTokenKind::kArrayOpen, position + 1);
    case ']':
      return finish(PdfTokenKind::kArrayClose, position + 1);
    case ')':
      return finish(PdfTokenKind::kBad, position + 1);
    case '{':
    case '}':
      // A brace is a token of its own, so a function body in braces can be scanned without giving
      // a bad token.
      return finish(PdfTokenKind::kKeyword, position + 1);
    default:
      break;
  }
  // The first byte is a slash or a regular byte here, as space, comments and the other delimiters
  // are dealt with above. A lone "/" therefore comes out as a name of length one.
  size_t end = position + 1;
  while (end < text.size() && IsRegular(static_cast<unsigned char>(text[end]))) ++end;
  if (c == '/') return finish(PdfTokenKind::kName, end);
  // Keyword is the catch-all: "obj", "R", "true", "null" and content operators come out alike, and
  // callers compare the text.
  return finish(LooksLikeNumber(text.substr(position, end - position)) ? PdfTokenKind::kNumber : PdfTokenKind::kKeyword,
                end);
}

// Keeps the kind and start of the first token and moves its end behind the matching bracket, so
// "[1 [2] 3]" is one array token of nine bytes. A reference gives its first number only;
// ValueSpanAt adds the rest. A closing bracket in first place is returned as it is, so callers
// must test for it.
PdfToken ScanPdfValue(std::string_view text, size_t position) {
  PdfToken first = ScanPdfToken(text, position);
  if (first.kind != PdfTokenKind::kArrayOpen && first.kind != PdfTokenKind::kDictOpen) return first;
  std::vector<PdfTokenKind> open{first.kind};
  PdfToken token = first;
  while (!open.empty()) {
    token = ScanPdfToken(text, token.end);
    switch (token.kind) {
      case PdfTokenKind::kArrayOpen:
      case PdfTokenKind::kDictOpen:
        open.push_back(token.kind);
        break;
      case PdfTokenKind::kArrayClose:
      case PdfTokenKind::kDictClose:
        // Brackets must close in the order they opened: "[ 1 >>" is bad, even though the depth
        // would come out right.
        if ((token.kind == PdfTokenKind::kArrayClose) != (open.back() == PdfTokenKind::kArrayOpen)) {
          first.kind = PdfTokenKind::kBad;
          first.end = token.end;
          return first;
        }
        open.pop_back();
        break;
      // Running out of text with a bracket open is bad too, so a cut-off dictionary is not passed
      // on as a whole one.
      case PdfTokenKind::kEnd:
      case PdfTokenKind::kBad:
        first.kind = PdfTokenKind::kBad;
        first.end = token.end;
        return first;
      default:
        break;
    }
  }
  first.end = token.end;
  return first;
}

// The offsets come in ascending order, which EraseEntries depends on. Copies whose value is null
// are included, unlike in FindDictKey.
std::vector<size_t> FindAllDictKeys(std::string_view text, std::string_view key) {
  std::vector<size_t> found;
  if (key.empty()) return found;
  WalkKeys(text, [&](const PdfToken& token) {
    if (token.In(text) == key) found.push_back(token.begin);
    return false;
  });
  return found;
}

// With "/A 1 /A 2" the second copy is the one found. The last copy alone decides, so "/A 1 /A
// null" counts as absent.
std::optional<size_t> FindDictKey(std::string_view text, std::string_view key) {
  const std::vector<size_t> found = FindAllDictKeys(text, key);
  if (found.empty()) return std::nullopt;
  // A key whose value is null is an absent key.
  const PdfToken value = ScanPdfToken(text, found.back() + key.size());
  if (value.kind == PdfTokenKind::kKeyword && value.In(text) == "null") return std::nullopt;
  return found.back();
}

std::optional<size_t> FindNumberAfterKey(std::string_view text, std::string_view key) {
  return FindValueAfterKey(text, key, PdfTokenKind::kNumber);
}
std::optional<size_t> FindStringAfterKey(std::string_view text, std::string_view key) {
  return FindValueAfterKey(text, key, PdfTokenKind::kLiteralString);
}
std::optional<size_t> FindNameAfterKey(std::string_view text, std::string_view key) {
  return FindValueAfterKey(text, key, PdfTokenKind::kName);
}
std::optional<size_t> FindArrayAfterKey(std::string_view text, std::string_view key) {
  return FindValueAfterKey(text, key, PdfTokenKind::kArrayOpen);
}
std::optional<size_t> FindDictAfterKey(std::string_view text, std::string_view key) {
  return FindValueAfterKey(text, key, PdfTokenKind::kDictOpen);
}

// A missing key and a stored -1 look the same to the caller. A fraction is cut, so 12.7 gives 12,
// and "/Length 12 0 R" gives the object number 12, so ask GetReference first where a reference may
// stand.
int64_t GetIntValue(std::string_view text, std::string_view key) {
  const auto position = FindNumberAfterKey(text, key);
  if (!position) return -1;
  return LeadingInteger(ScanPdfToken(text, *position).In(text));
}

// Returns the object number, or -1 with the generation also left at -1. "/P 12 0 R" gives 12 and
// generation 0, while "/P 12 0" fails for want of the "R".
int32_t GetReference(std::string_view text, std::string_view key, int32_t* generation) {
  if (generation != nullptr) *generation = -1;
  const auto position = FindNumberAfterKey(text, key);
  if (!position) return -1;
  const PdfToken number = ScanPdfToken(text, *position);
  const PdfToken second = ScanPdfToken(text, number.end);
  const PdfToken r = ScanPdfToken(text, second.end);
  if (second.kind != PdfTokenKind::kNumber || r.kind != PdfTokenKind::kKeyword || r.In(text) != "R") return -1;
  const std::string_view n = number.In(text), g = second.In(text);
  // Number tokens may start with a sign or a dot, which a reference must not.
  if (!IsDigit(n[0]) || !IsDigit(g[0])) return -1;
  const int64_t object = LeadingInteger(n), gen = LeadingInteger(g);
  if (object <= 0 || object > INT32_MAX || gen > 65535) return -1;
  if (generation != nullptr) *generation = static_cast<int32_t>(gen);
  return static_cast<int32_t>(object);
}

// The numbers are taken in the order left, bottom, right, top and are not sorted. Missing ones are
// 0, so "[10 20 110]" has top 0; more than four, or an item that is no number, gives the default
// rectangle.
PdfRect GetRectValue(std::string_view text, std::string_view key) {
  PdfRect rect;
  const auto position = FindArrayAfterKey(text, key);
  if (!position) return rect;
  const auto items = FlatArray(text, *position);
  if (!items || items->size() > 4) return rect;
  double v[4] = {0, 0, 0, 0};
  for (size_t i = 0; i < items->size(); ++i) v[i] = NumberValue((*items)[i]);
  rect.left = v[0];
  rect.bottom = v[1];
  rect.right = v[2];
  rect.top = v[3];
  return rect;
}

// A single number sets the first component only: "[0.5]" gives 0.5, 0, 0 and not a grey. An empty
// array gives three zeros, not the missing colour, and values above 1 are passed on.
PdfRgb GetColorValue(std::string_view text, std::string_view key) {
  PdfRgb missing;
  const auto position = FindArrayAfterKey(text, key);
  if (!position) return missing;
  const auto items = FlatArray(text, *position);
  if (!items || items->size() > 3) return missing;
  double v[3] = {0, 0, 0};
  for (size_t i = 0; i < items->size(); ++i) {
    v[i] = NumberValue((*items)[i]);
    if (v[i] < 0) return missing;
  }
  return {v[0], v[1], v[2]};
}

// Returns the raw text between the brackets with its escapes still in it; GetStringBytes gives the
// decoded bytes and takes hex strings as well.
std::optional<std::string> GetStringValue(std::string_view text, std::string_view key) {
  const auto position = FindStringAfterKey(text, key);
  if (!position) return std::nullopt;
  const PdfToken token = ScanPdfToken(text, *position);
  return std::string(text.substr(token.begin + 1, token.end - token.begin - 2));
}

// Returns the digits undecoded. If the value is an array, its first item is used, as with the two
// strings of an /ID.
std::optional<std::string> GetHexStringValue(std::string_view text, std::string_view key) {
  const auto position = FindDictKey(text, key);
  if (!position) return std::nullopt;
  PdfToken value = ScanPdfToken(text, *position + key.size());
  if (value.kind == PdfTokenKind::kArrayOpen) value = ScanPdfToken(text, value.end);
  if (value.kind != PdfTokenKind::kHexString) return std::nullopt;
  return std::string(text.substr(value.begin + 1, value.end - value.begin - 2));
}

// The slash stays in the result, so callers compare with "/GoTo" and not "GoTo". A lone slash
// counts as no name.
std::optional<std::string> GetNameValue(std::string_view text, std::string_view key) {
  const auto position = FindNameAfterKey(text, key);
  if (!position) return std::nullopt;
  const PdfToken token = ScanPdfToken(text, *position);
  if (token.end - token.begin < 2) return std::nullopt;
  return std::string(token.In(text));
}

// The token must come from this same text. Both accepted kinds are closed strings, so taking two
// bytes off the length cannot go below zero.
std::optional<std::string> StringTokenBytes(std::string_view text, const PdfToken& token) {
  if (token.kind != PdfTokenKind::kLiteralString && token.kind != PdfTokenKind::kHexString) return std::nullopt;
  const std::string_view inner = text.substr(token.begin + 1, token.end - token.begin - 2);
  if (token.kind == PdfTokenKind::kHexString) return DecodeHexString(inner);
  std::string bytes(inner);
  UnescapePdfString(bytes);
  return bytes;
}

std::optional<std::string> GetStringBytes(std::string_view text, std::string_view key) {
  const auto position = FindDictKey(text, key);
  if (!position) return std::nullopt;
  PdfToken value = ScanPdfToken(text, *position + key.size());
  if (value.kind == PdfTokenKind::kArrayOpen) value = ScanPdfToken(text, value.end);
  return StringTokenBytes(text, value);
}

// Gives the start and end of a value for cutting or replacing it. A closing bracket is refused, so
// a key without a value cannot take the end of its dictionary with it.
std::optional<std::pair<size_t, size_t>> ValueSpanAt(std::string_view text, size_t position) {
  const PdfToken value = ScanPdfValue(text, position);
  if (value.kind == PdfTokenKind::kEnd || value.kind == PdfTokenKind::kBad || value.kind == PdfTokenKind::kDictClose ||
      value.kind == PdfTokenKind::kArrayClose) {
    return std::nullopt;
  }
  size_t end = value.end;
  // A number may open a reference, which has to be replaced as a whole: behind /P in "/P 12 0 R"
  // the span is 3 to 9. Without the "R" the span covers the first number alone.
  if (value.kind == PdfTokenKind::kNumber) {
    const PdfToken second = ScanPdfToken(text, value.end);
    const PdfToken r = ScanPdfToken(text, second.end);
    if (second.kind == PdfTokenKind::kNumber && r.kind == PdfTokenKind::kKeyword && r.In(text) == "R") end = r.end;
  }
  return std::pair{value.begin, end};
}

std::optional<std::pair<size_t, size_t>> FindValueSpan(std::string_view text, std::string_view key) {
  const auto position = FindDictKey(text, key);
  if (!position) return std::nullopt;
  return ValueSpanAt(text, *position + key.size());
}

namespace {

// Removes the entries of the key at `positions` (in ascending order), the
// last first so that the earlier positions stay where they are.
bool EraseEntries(std::string& text, std::string_view key, const std::vector<size_t>& positions) {
  // A failure part of the way leaves the entries already erased out of the text. An empty list
  // succeeds and changes nothing.
  for (auto position = positions.rbegin(); position != positions.rend(); ++position) {
    const auto span = ValueSpanAt(text, *position + key.size());
    if (!span) return false;
    text.erase(*position, span->second - *position);
  }
  return true;
}

}  // namespace

bool SetDictionaryValue(std::string& text, std::string_view key, std::string_view value) {
  // Looks for copies with a null value as well, so setting such a key replaces the null instead of
  // adding a second entry.
  std::vector<size_t> positions = FindAllDictKeys(text, key);
  if (!positions.empty()) {
    // The last copy of a key is the one read; the earlier ones go.
    const auto span = ValueSpanAt(text, positions.back() + key.size());
    if (!span) return false;
    // The other copies stand before this one, so their offsets stay right though the length
    // changes here. Setting /A to 9 in "<< /A 1 /B 2 /A 3 >>" leaves /B 2 and /A 9.
    text.replace(span->first, span->second - span->first, value);
    positions.pop_back();
    return EraseEntries(text, key, positions);
  }
  // The closing bracket of the own dictionary: the first ">>" at depth 0.
  int depth = 0;
  for (PdfToken token = ScanPdfToken(text, 0); token.kind != PdfTokenKind::kEnd && token.kind != PdfTokenKind::kBad;
       token = ScanPdfToken(text, token.end)) {
    if (token.kind == PdfTokenKind::kDictOpen) ++depth;
    // Nested dictionaries close at a higher depth and are passed by. Adding /B 2 to "<< /A 1 >>"
    // gives "<< /A 1 /B 2 >>".
    if (token.kind == PdfTokenKind::kDictClose && --depth == 0) {
      text.insert(token.begin, std::string(key) + " " + std::string(value) + " ");
      return true;
    }
    // Stream bytes can hold brackets by chance, so the search for a dictionary must not run into
    // them.
    if (token.kind == PdfTokenKind::kKeyword && depth == 0 && token.In(text) == "stream") break;
  }
  return false;
}

// Erases every copy, because an earlier one would take effect if just the last were removed. An
// absent key is a success.
bool RemoveDictionaryEntry(std::string& text, std::string_view key) {
  return EraseEntries(text, key, FindAllDictKeys(text, key));
}

// Rebuilds a dictionary with one entry per key, each key followed by a value. "<< /A 1 7 /B 2 /A 3
// >>" becomes "<< /B 2 /A 3 >>": the stray 7 goes, and so does the first /A. Brackets that do not
// pair up give no result.
std::optional<std::string> SoundDictionary(std::string_view text, size_t position) {
  const PdfToken whole = ScanPdfValue(text, position);
  if (whole.kind != PdfTokenKind::kDictOpen) return std::nullopt;
  const std::string_view dictionary = whole.In(text);
  std::vector<std::pair<std::string_view, std::string_view>> entries;
  std::map<std::string_view, size_t> last;  // the entry of each key that counts
  size_t at = ScanPdfToken(dictionary, 0).end;
  for (;;) {
    const PdfToken key = ScanPdfToken(dictionary, at);
    if (key.kind == PdfTokenKind::kEnd || key.kind == PdfTokenKind::kBad || key.kind == PdfTokenKind::kDictClose) break;
    if (key.kind != PdfTokenKind::kName) {
      // A stray value in place of a key is passed over whole.
      const PdfToken stray = ScanPdfValue(dictionary, key.begin);
      at = stray.kind == PdfTokenKind::kBad ? dictionary.size() : stray.end;
      continue;
    }
    const auto span = ValueSpanAt(dictionary, key.end);
    if (!span) {
      at = key.end;  // a key without a value
      continue;
    }
    const std::string_view name = key.In(dictionary);
    const std::string_view value = dictionary.substr(span->first, span->second - span->first);
    // Stores the index of the newest entry for the name; the output loop drops the entries whose
    // index is not the stored one.
    if (const auto [found, fresh] = last.try_emplace(name, entries.size()); !fresh) found->second = entries.size();
    entries.emplace_back(name, value);
    at = span->second;
  }
  std::string out = "<<";
  for (size_t i = 0; i < entries.size(); ++i) {
    if (last.at(entries[i].first) != i) continue;
    out += ' ';
    out += entries[i].first;
    out += ' ';
    out += entries[i].second;
  }
  return out + " >>";
}

// Returns one whole value per call, but a reference takes three calls: "12", "0", "R". At a
// closing bracket the result is empty and position stays on it, so the caller must step over it;
// after a bad token position goes to the end.
std::string NextToken(std::string_view text, size_t& position, size_t end) {
  if (end < text.size()) text = text.substr(0, end);
  const PdfToken token = ScanPdfValue(text, position);
  switch (token.kind) {
    case PdfTokenKind::kEnd:
    case PdfTokenKind::kArrayClose:
    case PdfTokenKind::kDictClose:
      position = token.begin;
      return {};
    case PdfTokenKind::kBad:
      position = text.size();
      return {};
    default:
      position = token.end;
      return std::string(token.In(text));
  }
}

void UnescapePdfString(std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    // A backslash in last place has nothing to escape and is kept.
    if (c != '\\' || i + 1 == text.size()) {
      out += c;
      continue;
    }
    const char e = text[++i];
    if (e >= '0' && e <= '7') {
      int value = 0;
      size_t digits = 0;
      // Takes at most three octal digits, so "\0053" is the byte 5 followed by the character 3.
      while (digits < 3 && i < text.size() && text[i] >= '0' && text[i] <= '7') {
        value = value * 8 + (text[i++] - '0');
        ++digits;
      }
      // The digit loop stops one past the last digit, and the for loop steps on once more.
      --i;
      // Three digits can go above a byte: "\777" is 511 and is cut to 255.
      out += static_cast<char>(value & 0xFF);
      continue;
    }
    switch (e) {
      case 'b':
        out += '\b';
        break;
      case 'f':
        out += '\f';
        break;
      case 'n':
        out += '\n';
        break;
      case 'r':
        out += '\r';
        break;
      case 't':
        out += '\t';
        break;
      case '\r':  // a line continuation
        if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
        break;
      case '\n':
        break;
      // Covers escaped brackets and backslashes; for an unknown escape the backslash is dropped
      // and the character stays.
      default:
        out += e;
        break;
    }
  }
  text = std::move(out);
}

std::string DecodeHexString(std::string_view digits) {
  std::string bytes;
  int high = -1;
  for (const char c : digits) {
    const int value = HexDigit(c);
    // Spaces and other bytes that are no hex digit are skipped and do not break up a pair.
    if (value < 0) continue;
    if (high < 0) {
      high = value;
    } else {
      bytes += static_cast<char>(high * 16 + value);
      high = -1;
    }
  }
  // An odd last digit is read as if a 0 followed: "486" gives the bytes 0x48 and 0x60.
  if (high >= 0) bytes += static_cast<char>(high * 16);
  return bytes;
}

// "1F" gives 31. Empty text and text with any other character, even a space at the end, give 0,
// which callers cannot tell from a real zero.
int64_t ParseHex(std::string_view text) {
  int64_t value = 0;
  for (const char c : text) {
    const int digit = HexDigit(c);
    if (digit < 0) return 0;
    // The mask keeps the next shift from reaching the sign bit. Overlong input loses its highest
    // bits without any signal.
    value = (value << 4 | digit) & 0x7FFFFFFFFFFFFFF;
  }
  return value;
}

// Works like ParseHex with three bits a digit: "17" gives 15 and "18" gives 0.
int64_t ParseOctal(std::string_view text) {
  int64_t value = 0;
  for (const char c : text) {
    if (c < '0' || c > '7') return 0;
    value = (value << 3 | (c - '0')) & 0x7FFFFFFFFFFFFFF;
  }
  return value;
}

void ToUpperText(std::string& text) {
  for (char& c : text) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
}

// Counts up in place with a carry: "09" becomes "0A", "1F" becomes "20" and "FF" grows to "100".
// The digits must be upper case, since a small "f" is not seen as the highest digit.
void IncrementHexText(std::string& text) {
  for (size_t i = text.size(); i-- > 0;) {
    if (text[i] == 'F') {
      text[i] = '0';
      continue;
    }
    text[i] = text[i] == '9' ? 'A' : static_cast<char>(text[i] + 1);
    return;
  }
  text.insert(text.begin(), '1');
}

// Returns a view from "xref" to the end of the trailer dictionary, valid as long as the file's
// bytes are. The keyword must be the first token at start, and the section must end before end.
std::optional<std::string_view> FindXrefSection(std::string_view file, size_t start, size_t end) {
  if (end < file.size()) file = file.substr(0, end);
  PdfToken token = ScanPdfToken(file, start);
  if (token.kind != PdfTokenKind::kKeyword || token.In(file) != "xref") return std::nullopt;
  const size_t begin = token.begin;
  for (;;) {
    token = ScanPdfToken(file, token.end);
    if (token.kind == PdfTokenKind::kKeyword && token.In(file) == "trailer") break;
    // Table rows consist of numbers and the keywords "n" and "f". Another kind of token, or the
    // end of the text, means that this is no table.
    if (token.kind != PdfTokenKind::kNumber && token.kind != PdfTokenKind::kKeyword) return std::nullopt;
  }
  const PdfToken dictionary = ScanPdfValue(file, token.end);
  if (dictionary.kind != PdfTokenKind::kDictOpen) return std::nullopt;
  return file.substr(begin, dictionary.end - begin);
}

int64_t FindFontInContent(std::string_view content, std::string_view font) { return FindNameInContent(content, font); }

int64_t FindImageInContent(std::string_view content, std::string_view image) {
  return FindNameInContent(content, image);
}

// Appends to out without clearing it, in text order and with repeats. An "R" counts only behind
// two numbers, and text that looks like a reference inside a string is one string token and is not
// seen.
void CollectReferences(std::string_view text, std::vector<int32_t>& out) {
  PdfToken window[3];
  int filled = 0;
  for (PdfToken token = ScanPdfToken(text, 0); token.kind != PdfTokenKind::kEnd && token.kind != PdfTokenKind::kBad;
       token = ScanPdfToken(text, token.end)) {
    window[0] = window[1];
    window[1] = window[2];
    window[2] = token;
    if (++filled < 3) continue;
    if (window[2].kind != PdfTokenKind::kKeyword || window[2].In(text) != "R") continue;
    if (window[0].kind != PdfTokenKind::kNumber || window[1].kind != PdfTokenKind::kNumber) continue;
    // Puts the digits behind a made-up key so that GetIntValue can parse them.
    const int64_t number = GetIntValue("/N " + std::string(window[0].In(text)), "/N");
    if (number > 0 && number <= INT32_MAX) out.push_back(static_cast<int32_t>(number));
    filled = 0;
  }
}

// The callback is also called for keys that are absent, so it has to return true for those. On
// false, edits made before the failure stay in the dictionary.
bool EditDestinations(std::string& dictionary,
                      const std::function<bool(std::string& dictionary, std::string_view key)>& edit) {
  if (!edit(dictionary, "/Dest")) return false;
  if (GetNameValue(dictionary, "/S") == "/GoTo" && !edit(dictionary, "/D")) return false;
  // Looked up after the edits above, because they can move the offsets of /A.
  const auto action = FindValueSpan(dictionary, "/A");
  if (!action) return true;
  std::string inline_action = dictionary.substr(action->first, action->second - action->first);
  // An action given as a reference, such as "/A 12 0 R", is left alone here; its /D stands in the
  // object it names.
  if (!inline_action.starts_with("<<") || GetNameValue(inline_action, "/S") != "/GoTo") return true;
  // The callback worked on a copy of the action, so the result has to be written back.
  return edit(inline_action, "/D") && SetDictionaryValue(dictionary, "/A", inline_action);
}

}  // namespace vexo::pdf
