/*
 * Pins some error texts and the mapping of XML parser errors to database codes, including the
 * results for numbers without an entry.
 */
#include <gtest/gtest.h>

#include <string>

#include "imdb/imdb.h"
#include "imdb/storage/imdb_error.h"

namespace vexo::imdb {
namespace {

TEST(ImdbErrorText, KnownUnknownAndSharedBuffer) {
  EXPECT_STREQ(ImdbErrorText(0), "No error");
  EXPECT_STREQ(ImdbErrorText(2), "Unknown Error code");
  EXPECT_STREQ(ImdbErrorText(30), "Error: Column data to large for index (max = 255) ");
  EXPECT_STREQ(
      ImdbErrorText(206),
      "Syntax Error: Expected closing parenthesis on document name (use ' to enclose the name instead of \" !)");
  CImdb facade;
  const char* first = facade.GetErrorText(812);
  // The next call overwrites the buffer that first points to, so the text is copied out before it.
  const std::string saved = first;
  const char* second = facade.GetErrorText(8);
  EXPECT_EQ(first, second);
  EXPECT_EQ(saved, "Error: Database was not closed properly");
  EXPECT_STREQ(second, "Internal error: Out of shared memory");
}

TEST(ImdbXmlErrorCode, MapsParserNumbers) {
  // The code is the number plus 1004 at 1 and 22, but plus 1008 at 23 and 27; 0 and 28 lie outside
  // and share 1027.
  EXPECT_EQ(ImdbXmlErrorCode(1), 1005u);
  EXPECT_EQ(ImdbXmlErrorCode(22), 1026u);
  EXPECT_EQ(ImdbXmlErrorCode(23), 1031u);
  EXPECT_EQ(ImdbXmlErrorCode(27), 1035u);
  EXPECT_EQ(ImdbXmlErrorCode(0), 1027u);
  EXPECT_EQ(ImdbXmlErrorCode(28), 1027u);
}

}  // namespace
}  // namespace vexo::imdb
