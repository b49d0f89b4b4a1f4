#pragma once

#include <expat.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace vexo::imdb {

// The database's own text and number work, the same in every process and
// locale. Strings are NUL-terminated bytes that compare as signed: bytes
// 0x80 to 0xFF sort before 0x01 to 0x7F.
int ImdbStrCmp(const char* a, const char* b);
int ImdbStrNCmp(const char* a, const char* b, size_t n);
int ImdbStrNGreater(const char* a, const char* b, size_t n);
size_t ImdbStrLen(const char* text);
char* ImdbStrCpy(char* destination, const char* source);
void* ImdbMemCpy(void* destination, const void* source, size_t n);
void ImdbToUpper(char* text);
// Index of the last differing byte, -1 when the ranges are equal.
long ImdbMemCmpBackward(const void* a, const void* b, size_t n);
// Index of the last '.', 0 when there is none.
size_t ImdbFindLastDot(const char* text);
// Index of the first byte 1 (the NULL mark of index keys), 0 when none.
size_t ImdbFindNullMark(const char* text);

// Decimal texts; each returns the number of characters written before the NUL.
size_t ImdbIntToStr(int32_t value, char* out);
size_t ImdbInt64ToStr(int64_t value, char* out);
size_t ImdbUInt64ToStr(uint64_t value, char* out);
// Blanks around, one optional sign, digits up to the first other character;
// the value wraps on overflow.
int32_t ImdbStrToInt(const char* text);
int64_t ImdbStrToInt64(const char* text);
// Four bits per character: digits, then letters of either case from A.
uint64_t ImdbHexToInt(const char* text);

// SQL LIKE: '%' any run, '_' any one byte, no escape character.
int ImdbLike(const char* text, const char* pattern, int ignoreCase);
// '*' any run; a pattern ending in "*." wants no further dot.
int ImdbMatchWildcard(const char* name, const char* pattern);
// Copies the text's bytes that need no entity to their own positions of
// `destination` and returns how many characters escaping adds (0: the
// destination already holds the whole text).
size_t ImdbXmlEscapedLength(char* destination, const char* text);
// Writes the escaped text without a NUL; the position after it, or null for
// an empty text.
char* ImdbXmlEscape(char* destination, const char* text);
// Appends the text with the same five entities.
void ImdbAppendXmlEscaped(std::string_view text, std::string& out);

uint32_t ImdbHashString(const char* text);
uint32_t ImdbHashInt(uint32_t value);

// The ORDER BY sort: 24-byte entries, a key and 16 bytes that travel with
// it, sorted over an inclusive index range. Not stable.
struct ImdbSortEntry {
  uint64_t key;  // a value, or the address of a NUL-terminated text
  uint64_t payload[2];
};
static_assert(sizeof(ImdbSortEntry) == 24);

enum class ImdbSortKey { kInt64, kUInt64, kDouble, kText };
void ImdbSort(ImdbSortEntry* entries, long first, long last, ImdbSortKey key, bool descending);

// 1 when the names of the shared objects take the "Global\" prefix.
int ImdbIsTerminalServer();

// The memory functions through which the XML parser allocates in the
// private heap.
const XML_Memory_Handling_Suite* ImdbXmlMemorySuite();

}  // namespace vexo::imdb
