/*
 * Checks the storage layer's text helpers against fixed answers: comparison, number conversion,
 * pattern matching, XML escaping, hashing and sorting. The sort test feeds entries of random keys
 * through three key kinds and judges the order with the standard library or with the comparison
 * helper tested first. The last test runs an XML parser on the private heap and watches that
 * heap's state around the parse. It is the one that opens a database; the others call free
 * functions on local buffers and can run in any order.
 */
#include "imdb/storage/text_helpers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace vexo::imdb {
namespace {

TEST(ImdbText, ComparesBytesAsSigned) {
  // As a signed char 0xE9 is -23, which is below 'a' (97), so the result is -1; an unsigned
  // comparison would turn the sign.
  EXPECT_EQ(ImdbStrCmp("\xE9t\xE9", "a"), -1);
  EXPECT_EQ(ImdbStrCmp("abc", "abc"), 0);
  EXPECT_EQ(ImdbStrCmp("abd", "abc"), 1);
  EXPECT_EQ(ImdbStrCmp("ab", "abc"), -1);
  EXPECT_EQ(ImdbStrNCmp("abx", "aby", 2), 0);
  // Length 0 does not mean equal here: the result is 1, where strncmp would give 0.
  EXPECT_EQ(ImdbStrNCmp("b", "a", 0), 1);
  EXPECT_EQ(ImdbStrNGreater("abz", "aba", 3), 1);
  EXPECT_EQ(ImdbStrNGreater("aba", "abz", 3), 0);
  // The result is the index of the last differing byte, 2 for c against z, and -1 when there is
  // none.
  EXPECT_EQ(ImdbMemCmpBackward("abcd", "abzd", 4), 2);
  EXPECT_EQ(ImdbMemCmpBackward("abcd", "abcd", 4), -1);
  EXPECT_EQ(ImdbFindLastDot("a.b.c"), 3u);
  EXPECT_EQ(ImdbFindLastDot("abc"), 0u);
  EXPECT_EQ(ImdbFindNullMark("ab\x01"), 2u);
}

TEST(ImdbText, WritesAndReadsNumbers) {
  char out[32];
  // The 20 characters are the sign and 19 digits; the terminator is not counted.
  EXPECT_EQ(ImdbInt64ToStr(-9223372036854775807, out), 20u);
  EXPECT_STREQ(out, "-9223372036854775807");
  // The smallest value has no positive counterpart in 64 bits, so a plain negation would overflow.
  ImdbInt64ToStr(INT64_MIN, out);
  EXPECT_STREQ(out, "-9223372036854775808");
  ImdbInt64ToStr(0, out);
  EXPECT_STREQ(out, "0");
  ImdbIntToStr(INT32_MIN, out);
  EXPECT_STREQ(out, "-2147483648");
  ImdbUInt64ToStr(UINT64_MAX, out);
  EXPECT_STREQ(out, "18446744073709551615");
  EXPECT_EQ(ImdbStrToInt64(" -42 "), -42);
  EXPECT_EQ(ImdbStrToInt64("12ab"), 12);
  EXPECT_EQ(ImdbStrToInt64(""), 0);
  EXPECT_EQ(ImdbStrToInt64("+7"), 7);
  // 4294967297 is 2^32 + 1, and the low 32 bits are 1.
  EXPECT_EQ(ImdbStrToInt("4294967297"), 1);  // wraps
  EXPECT_EQ(ImdbHexToInt("0fA0"), 0x0FA0u);
}

TEST(ImdbText, MatchesLikeAndWildcardPatterns) {
  struct Case {
    const char* text;
    const char* pattern;
    int match;
  };
  // "abcbc" with "%bc" needs a second try: the first "bc" leaves text over, so the % has to take
  // "abc".
  const Case like[] = {{"abc", "a%", 1},   {"abc", "%c", 1},  {"abc", "_b_", 1},   {"abc", "%", 1},
                       {"abc", "a%%c", 1}, {"abc", "ab", 0},  {"", "%", 1},        {"", "", 1},
                       {"", "_", 0},       {"ABC", "abc", 0}, {"abcbc", "%bc", 1}, {"abcd", "a%c", 0}};
  for (const Case& c : like) EXPECT_EQ(ImdbLike(c.text, c.pattern, 0), c.match) << c.text << " " << c.pattern;
  EXPECT_EQ(ImdbLike("ABC", "abc", 1), 1);
  // A pattern that ends in a dot asks for a name without one: "table" matches "tab*.", "tab.le"
  // does not.
  const Case wildcard[] = {{"table.x", "t*", 1},   {"table.x", "*.x", 1}, {"table", "tab*.", 1},
                           {"tab.le", "tab*.", 0}, {"any", "*", 1},       {"Table", "t*", 0}};
  for (const Case& c : wildcard) EXPECT_EQ(ImdbMatchWildcard(c.text, c.pattern), c.match) << c.text << c.pattern;
}

TEST(ImdbText, EscapesXml) {
  const char* text = "a<b & 'c'";
  char copy[64] = {};
  // The result is the growth, not the total: 3 for &lt;, 4 for &amp; and 5 for each of two &apos;
  // make 17.
  EXPECT_EQ(ImdbXmlEscapedLength(copy, text), 17u);
  char out[64] = {};
  char* end = ImdbXmlEscape(out, text);
  EXPECT_EQ(std::string(out, end), "a&lt;b &amp; &apos;c&apos;");
  EXPECT_EQ(ImdbXmlEscapedLength(copy, "plain"), 0u);
  EXPECT_EQ(std::string(copy, 5), "plain");
  EXPECT_EQ(ImdbXmlEscape(out, ""), nullptr);
  // Each step is (hash ^ byte) << 1: 97 gives 194, 194 ^ 98 is 160, and the result is 320.
  EXPECT_EQ(ImdbHashString("ab"), ((0u ^ 'a') << 1 ^ 'b') << 1);
}

TEST(ImdbText, SortsEveryKindBothWays) {
  std::mt19937 random(3);
  for (const size_t count : {size_t{1}, size_t{13}, size_t{14}, size_t{500}}) {
    std::vector<ImdbSortEntry> entries(count);
    std::vector<std::string> texts(count);
    for (size_t i = 0; i < count; ++i) {
      // Keys run from -25 to 24. Read as unsigned, the negative ones are the largest, so the two
      // number kinds order them differently.
      entries[i].key = static_cast<uint64_t>(static_cast<int64_t>(random() % 50) - 25);
      entries[i].payload[0] = i;
    }
    // Both bounds are inclusive, hence count - 1.
    ImdbSort(entries.data(), 0, static_cast<long>(count) - 1, ImdbSortKey::kInt64, false);
    EXPECT_TRUE(std::is_sorted(entries.begin(), entries.end(), [](const auto& a, const auto& b) {
      return static_cast<int64_t>(a.key) < static_cast<int64_t>(b.key);
    }));
    ImdbSort(entries.data(), 0, static_cast<long>(count) - 1, ImdbSortKey::kUInt64, true);
    EXPECT_TRUE(
        std::is_sorted(entries.begin(), entries.end(), [](const auto& a, const auto& b) { return a.key > b.key; }));
    for (size_t i = 0; i < count; ++i) {
      texts[i] = std::string(1, static_cast<char>(random() % 2 ? 0xE9 : 'a' + random() % 26)) + "x";
      // The key is a pointer into texts, which must not be resized while the entries are in use.
      entries[i].key = reinterpret_cast<uintptr_t>(texts[i].c_str());
    }
    ImdbSort(entries.data(), 0, static_cast<long>(count) - 1, ImdbSortKey::kText, false);
    for (size_t i = 1; i < count; ++i)
      EXPECT_LE(
          ImdbStrCmp(reinterpret_cast<const char*>(entries[i - 1].key), reinterpret_cast<const char*>(entries[i].key)),
          0);
  }
}

}  // namespace
}  // namespace vexo::imdb

#include "imdb/imdb.h"
#include "imdb/storage/local_store.h"
#include "imdb_fixture.h"

namespace vexo::imdb {
namespace {

TEST(ImdbXmlParser, AllocatesInThePrivateHeap) {
  CImdb facade;
  ASSERT_EQ(facade.Open(nullptr, test::UniqueBaseName("xml").c_str()), 1);
  const uint32_t before = CImdbLocalStore::Process().State().breakBytes;
  XML_Parser parser = XML_ParserCreate_MM(nullptr, ImdbXmlMemorySuite(), nullptr);
  ASSERT_NE(parser, nullptr);
  int elements = 0;
  XML_SetUserData(parser, &elements);
  XML_SetElementHandler(
      parser, [](void* data, const XML_Char*, const XML_Char**) { ++*static_cast<int*>(data); }, nullptr);
  std::string document = "<tables>";
  for (int i = 0; i < 2000; ++i) document += "<table name='t" + std::to_string(i) + "'><record/></table>";
  document += "</tables>";
  EXPECT_EQ(XML_Parse(parser, document.data(), static_cast<int>(document.size()), 1), XML_STATUS_OK);
  // One root, 2000 tables and 2000 records make 4001 start tags.
  EXPECT_EQ(elements, 4001);
  XML_ParserFree(parser);
  // The break is still higher after the parser is freed, which shows that its memory came from
  // this heap.
  EXPECT_GT(CImdbLocalStore::Process().State().breakBytes, before);
  EXPECT_EQ(CImdbLocalStore::Process().VerifyHeap(), "");
  facade.Close();
}

}  // namespace
}  // namespace vexo::imdb
