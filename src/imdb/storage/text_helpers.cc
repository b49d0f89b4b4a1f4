/*
 * Provides byte-wise comparing, number conversion, pattern matching, XML escaping, hashing and
 * sorting on plain NUL-terminated strings and fixed-size entries. The exported functions are thin:
 * the signed and unsigned conversions of both widths share one digit writer and one reader, the
 * escaping functions share one entity table, and the sorts share one quicksort that takes its
 * order as a functor. Nothing here keeps state between calls. Buffers belong to the caller, who
 * must make them large enough because no function takes a capacity. The XML parser's hooks pass
 * its memory requests to the process-wide local store.
 */
#include "imdb/storage/text_helpers.h"

#include <cstring>
#include <utility>

#include "imdb/storage/local_store.h"

namespace vexo::imdb {
namespace {

// Whether plain char is signed depends on the platform, so the cast fixes the order: byte 0xE9
// counts as -23 everywhere and sorts before 'A' (65).
int Signed(char c) { return static_cast<signed char>(c); }

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// Folds ASCII letters only; bytes from 0x80 up stay as they are, so accented letters match by
// exact byte even when case is ignored.
char Fold(char c, int ignoreCase) { return ignoreCase && c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; }

template <class Unsigned>
size_t WriteDigits(Unsigned value, bool negative, char* out) {
  // The largest 64-bit value has 20 digits, so 24 is enough. The digits come out lowest first and
  // are copied back in reverse.
  char scratch[24];
  size_t count = 0;
  // Testing after the first digit makes the value 0 come out as "0" and not as an empty text.
  do {
    scratch[count++] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value);
  size_t length = 0;
  if (negative) out[length++] = '-';
  while (count) out[length++] = scratch[--count];
  out[length] = 0;
  return length;
}

template <class Unsigned>
Unsigned ReadNumber(const char* text) {
  while (IsBlank(*text)) ++text;
  bool negative = false;
  if (*text == '+' || *text == '-') negative = *text++ == '-';
  // Unsigned arithmetic makes overflow wrap without undefined behaviour. For 32 bits "4294967297"
  // gives 1, and "-5" gives 4294967291, which the caller's cast turns into -5. Text without digits
  // gives 0.
  Unsigned value = 0;
  while (*text >= '0' && *text <= '9') value = static_cast<Unsigned>(value * 10 + static_cast<Unsigned>(*text++ - '0'));
  return negative ? static_cast<Unsigned>(Unsigned{0} - value) : value;
}

// 1 match, 0 no match, -1 no match and no later start can match.
int LikeFrom(const char* text, const char* pattern, int ignoreCase) {
  for (;;) {
    if (*pattern == 0) return *text == 0 ? 1 : 0;
    // The text is used up, so only '%' may remain in the pattern. Otherwise the answer is -1,
    // since a later start would have even less text.
    if (*text == 0) {
      while (*pattern == '%') ++pattern;
      return *pattern == 0 ? 1 : -1;
    }
    if (*pattern == '%') {
      while (*pattern == '%') ++pattern;
      if (*pattern == 0) return 1;
      for (; *text; ++text) {
        // Recursion starts only where the first pattern byte after the '%' can match, which spares
        // a call for the other positions.
        if (*pattern == '_' || Fold(*text, ignoreCase) == Fold(*pattern, ignoreCase)) {
          const int result = LikeFrom(text, pattern, ignoreCase);
          // A -1 ends the outer scan too. For "abc" and "%b%d" the inner search for 'd' runs off
          // the end, and trying 'b' further right could not help.
          if (result != 0) return result;
        }
      }
      return -1;
    }
    if (*pattern != '_' && Fold(*pattern, ignoreCase) != Fold(*text, ignoreCase)) return 0;
    ++text;
    ++pattern;
  }
}

int WildcardFrom(const char* name, const char* pattern) {
  while (*pattern) {
    if (*pattern == '*') {
      while (*pattern == '*') ++pattern;
      if (*pattern == 0) return 1;
      // A "*." at the end of the pattern accepts the rest of the name only if it has no dot:
      // "readme" matches "*.", "a.txt" does not.
      if (pattern[0] == '.' && pattern[1] == 0) return std::strchr(name, '.') == nullptr;
      for (; *name; ++name)
        if (*name == *pattern && WildcardFrom(name, pattern)) return 1;
      return 0;
    }
    if (*name != *pattern) return 0;
    ++name;
    ++pattern;
  }
  return *name == 0;
}

// Null means that the byte goes out unchanged; the callers branch on that.
const char* EntityOf(char c) {
  switch (c) {
    case '"':
      return "&quot;";
    case '&':
      return "&amp;";
    case '\'':
      return "&apos;";
    case '<':
      return "&lt;";
    case '>':
      return "&gt;";
    default:
      return nullptr;
  }
}

template <class Less>
void QuickSort(ImdbSortEntry* e, long first, long last, Less less) {
  while (last - first >= 1) {
    // Ranges of up to 13 entries are finished by insertion sort. An empty range, with last below
    // first, never enters the outer loop.
    if (last - first < 13) {
      for (long i = first + 1; i <= last; ++i) {
        const ImdbSortEntry moving = e[i];
        long j = i - 1;
        while (j >= first && less(moving, e[j])) {
          e[j + 1] = e[j];
          --j;
        }
        e[j + 1] = moving;
      }
      return;
    }
    // Taking the middle entry as pivot keeps input that is already sorted from splitting into very
    // uneven parts. It waits at `first` while the others are partitioned.
    std::swap(e[first], e[first + (last - first) / 2]);
    const ImdbSortEntry pivot = e[first];
    long up = first + 1;
    long down = last;
    // The downward scan needs no bound because the pivot at `first` is not less than itself and
    // stops it. Both scans also stop at keys equal to the pivot, so many duplicates still split
    // evenly.
    for (;;) {
      while (up <= last && less(e[up], pivot)) ++up;
      while (less(pivot, e[down])) --down;
      if (up >= down) break;
      std::swap(e[up], e[down]);
      ++up;
      --down;
    }
    std::swap(e[first], e[down]);
    // Recursing into the smaller part and looping on the larger one keeps the stack depth
    // logarithmic, however uneven the splits are.
    if (down - first < last - down) {
      QuickSort(e, first, down - 1, less);
      first = down + 1;
    } else {
      QuickSort(e, down + 1, last, less);
      last = down - 1;
    }
  }
}

double AsDouble(uint64_t key) {
  double value;
  std::memcpy(&value, &key, 8);
  return value;
}

const char* AsText(uint64_t key) { return reinterpret_cast<const char*>(static_cast<uintptr_t>(key)); }

template <class Less>
void SortBy(ImdbSortEntry* e, long first, long last, bool descending, Less less) {
  if (descending) {
    // Swapping the arguments reverses the order and keeps it strict. Negating the result would
    // make equal entries count as less than each other and break the scans.
    QuickSort(e, first, last, [&](const ImdbSortEntry& a, const ImdbSortEntry& b) { return less(b, a); });
  } else {
    QuickSort(e, first, last, less);
  }
}

// The store takes 32-bit sizes. A larger request must fail here, or the cast would cut it down to
// a block that is too small.
void* XmlMalloc(size_t size) {
  return size > UINT32_MAX ? nullptr : CImdbLocalStore::Process().Alloc(static_cast<uint32_t>(size));
}
void* XmlRealloc(void* block, size_t size) {
  return size > UINT32_MAX ? nullptr : CImdbLocalStore::Process().Realloc(block, static_cast<uint32_t>(size));
}
void XmlFree(void* block) { CImdbLocalStore::Process().Free(block); }

}  // namespace

int ImdbStrCmp(const char* a, const char* b) {
  for (;; ++a, ++b) {
    // The NUL takes part in the comparison as 0: "ab" sorts before "abc", but after "ab" followed
    // by byte 0xE9, which counts as -23.
    if (*a != *b) return Signed(*a) < Signed(*b) ? -1 : 1;
    if (*a == 0) return 0;
  }
}

int ImdbStrNCmp(const char* a, const char* b, size_t n) {
  // A count of 0 compares one byte, as a count of 1 does.
  if (n == 0) n = 1;
  for (size_t i = 0; i < n; ++i) {
    if (a[i] != b[i]) return Signed(a[i]) < Signed(b[i]) ? -1 : 1;
    if (a[i] == 0) return 0;
  }
  return 0;
}

int ImdbStrNGreater(const char* a, const char* b, size_t n) {
  // The first difference, a shared NUL or the last counted byte decides. Equal ranges and a count
  // of 0 give 0.
  for (size_t i = 0; i < n; ++i)
    if (a[i] != b[i] || a[i] == 0 || i + 1 == n) return Signed(a[i]) > Signed(b[i]) ? 1 : 0;
  return 0;
}

size_t ImdbStrLen(const char* text) { return std::strlen(text); }

char* ImdbStrCpy(char* destination, const char* source) { return std::strcpy(destination, source); }

void* ImdbMemCpy(void* destination, const void* source, size_t n) { return std::memcpy(destination, source, n); }

void ImdbToUpper(char* text) {
  for (; *text; ++text)
    if (*text >= 'a' && *text <= 'z') *text = static_cast<char>(*text - 32);
}

long ImdbMemCmpBackward(const void* a, const void* b, size_t n) {
  const auto* x = static_cast<const unsigned char*>(a);
  const auto* y = static_cast<const unsigned char*>(b);
  for (size_t i = n; i > 0; --i)
    if (x[i - 1] != y[i - 1]) return static_cast<long>(i - 1);
  return -1;
}

size_t ImdbFindLastDot(const char* text) {
  const char* dot = std::strrchr(text, '.');
  return dot ? static_cast<size_t>(dot - text) : 0;
}

size_t ImdbFindNullMark(const char* text) {
  const char* mark = std::strchr(text, '\x01');
  return mark ? static_cast<size_t>(mark - text) : 0;
}

size_t ImdbIntToStr(int32_t value, char* out) {
  // Negating as unsigned also covers the smallest value: -2147483648 has no positive int32_t, but
  // its magnitude 2147483648 fits uint32_t.
  const auto magnitude = value < 0 ? 0u - static_cast<uint32_t>(value) : static_cast<uint32_t>(value);
  return WriteDigits(magnitude, value < 0, out);
}

size_t ImdbInt64ToStr(int64_t value, char* out) {
  const auto magnitude = value < 0 ? uint64_t{0} - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
  return WriteDigits(magnitude, value < 0, out);
}

size_t ImdbUInt64ToStr(uint64_t value, char* out) { return WriteDigits(value, false, out); }

int32_t ImdbStrToInt(const char* text) { return static_cast<int32_t>(ReadNumber<uint32_t>(text)); }

int64_t ImdbStrToInt64(const char* text) { return static_cast<int64_t>(ReadNumber<uint64_t>(text)); }

uint64_t ImdbHexToInt(const char* text) {
  uint64_t value = 0;
  for (; *text; ++text) {
    // Subtracting 55 maps 'A' (65) to 10. For 'a' (97) it gives 42, whose low four bits are 10 as
    // well, so the mask below serves both cases.
    const int digit = *text >= '0' && *text <= '9' ? *text - 48 : *text - 55;
    value = (value << 4) | (static_cast<uint64_t>(digit) & 15);
  }
  return value;
}

int ImdbLike(const char* text, const char* pattern, int ignoreCase) {
  if (pattern[0] == '%' && pattern[1] == 0) return 1;
  // The -1 of the recursive search is only an inner signal; callers see 1 or 0.
  return LikeFrom(text, pattern, ignoreCase) == 1;
}

int ImdbMatchWildcard(const char* name, const char* pattern) {
  if (pattern[0] == '*' && pattern[1] == 0) return 1;
  return WildcardFrom(name, pattern);
}

size_t ImdbXmlEscapedLength(char* destination, const char* text) {
  size_t added = 0;
  for (size_t i = 0; text[i]; ++i) {
    if (const char* entity = EntityOf(text[i])) {
      // The entity replaces one character, so "&lt;" adds 3. For "a<b" the result is 3, with index
      // 1 of the destination left unwritten.
      added += std::strlen(entity) - 1;
    } else {
      destination[i] = text[i];
    }
  }
  return added;
}

void ImdbAppendXmlEscaped(std::string_view text, std::string& out) {
  for (const char c : text) {
    if (const char* entity = EntityOf(c)) {
      out += entity;
    } else {
      out.push_back(c);
    }
  }
}

char* ImdbXmlEscape(char* destination, const char* text) {
  if (*text == 0) return nullptr;
  for (; *text; ++text) {
    if (const char* entity = EntityOf(*text)) {
      const size_t length = std::strlen(entity);
      std::memcpy(destination, entity, length);
      destination += length;
    } else {
      *destination++ = *text;
    }
  }
  return destination;
}

uint32_t ImdbHashString(const char* text) {
  uint32_t hash = 0;
  // The shift makes the position count: "AB" gives 65 * 2 = 130, then (130 ^ 66) * 2 = 384, while
  // "BA" gives 394. The lowest bit of the result is always 0.
  for (; *text; ++text) hash = (hash ^ static_cast<uint32_t>(Signed(*text))) << 1;
  return hash;
}

uint32_t ImdbHashInt(uint32_t value) { return value << 1; }

// The key kind decides how the 64 bits of `key` are read, so all entries of one call must hold the
// same kind. For n entries pass 0 and n - 1.
void ImdbSort(ImdbSortEntry* entries, long first, long last, ImdbSortKey key, bool descending) {
  switch (key) {
    case ImdbSortKey::kInt64:
      SortBy(entries, first, last, descending, [](const ImdbSortEntry& a, const ImdbSortEntry& b) {
        return static_cast<int64_t>(a.key) < static_cast<int64_t>(b.key);
      });
      break;
    case ImdbSortKey::kUInt64:
      SortBy(entries, first, last, descending,
             [](const ImdbSortEntry& a, const ImdbSortEntry& b) { return a.key < b.key; });
      break;
    case ImdbSortKey::kDouble:
      SortBy(entries, first, last, descending,
             [](const ImdbSortEntry& a, const ImdbSortEntry& b) { return AsDouble(a.key) < AsDouble(b.key); });
      break;
    case ImdbSortKey::kText:
      SortBy(entries, first, last, descending, [](const ImdbSortEntry& a, const ImdbSortEntry& b) {
        return ImdbStrCmp(AsText(a.key), AsText(b.key)) < 0;
      });
      break;
  }
}

int ImdbIsTerminalServer() {
  // Every supported system keeps the objects of all sessions in one name space.
  return 1;
}

const XML_Memory_Handling_Suite* ImdbXmlMemorySuite() {
  // Static storage keeps the returned pointer valid after the call.
  static const XML_Memory_Handling_Suite suite{&XmlMalloc, &XmlRealloc, &XmlFree};
  return &suite;
}

}  // namespace vexo::imdb
