/*
 * Runs the markup conversion against fake converters that write the calls they get into a shared
 * log, so a test can check what reaches the output worker and in which order. A conversion needs
 * the add-on registry first, then CreateWorkers, then its settings and the markup, and only then
 * can the result be fetched. A last test reads attribute values out of single tags and needs no
 * conversion.
 */
#include "workpaper/addons/markup_conversion.h"

#include <gtest/gtest.h>

#include "tests/workpaper/fake_converters.h"
#include "workpaper/addons/tag_attribute_reader.h"

namespace vexo {
namespace {

using testing::FakeOutputLog;
using testing::LastFakeOutput;

class MarkupConversionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The fake factories are put in before LoadAddOns, which is when the add-ons are set up. The
    // log is shared by all tests of the program and is emptied here, or calls of an earlier test
    // would show in the comparison.
    registry_.SetConvertAddOnFactories(testing::FakeConverterFactories());
    registry_.LoadAddOns();
    FakeOutputLog().clear();
  }
  CAddOnManager registry_;
};

TEST_F(MarkupConversionTest, PdfBufferHasExactlyTheDocumentSize) {
  CMarkupConversion conversion(nullptr);
  EXPECT_FALSE(conversion.CreateWorkers(1));  // no registry yet
  ASSERT_TRUE(conversion.SetAddOnManager(&registry_));
  ASSERT_TRUE(conversion.CreateWorkers(1));
  // The fakes exist only once CreateWorkers has run, so they are prepared after it. Type 1 gives
  // the output fake found under 6, and type 0 the one under 2.
  LastFakeOutput(6)->document = "%PDF-1.4 body";
  EXPECT_TRUE(conversion.SetPassword("owner", "user", 0x81));
  // An empty value counts as success but is not passed on: the log below has an entry for 6 and
  // none for 1.
  EXPECT_TRUE(conversion.SetDocumentInfo(1, ""));
  EXPECT_TRUE(conversion.SetDocumentInfo(6, "Autor"));
  EXPECT_TRUE(conversion.Convert("<p>"));
  std::unique_ptr<uint8_t[]> buffer;
  int64_t length = -1;
  ASSERT_TRUE(conversion.GetOutputBuffer(buffer, length));
  // "%PDF-1.4" has 8 characters, the blank 1 and "body" 4, so 13 with no closing zero counted. The
  // buffer is therefore read by its length and not as a C string.
  EXPECT_EQ(length, 13);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer.get()), static_cast<size_t>(length)), "%PDF-1.4 body");
  EXPECT_TRUE(conversion.Release());
  // The one GetOutputBuffer call of the test makes three calls to the worker: the question whether
  // there is a buffer, then two fetches. The password flags 0x81 are logged in decimal as 129.
  const std::vector<std::string> expected = {"SetPassword owner,user,129",
                                             "SetDocumentInfo 6,Autor",
                                             "InsertText",
                                             "HasOutputBuffer",
                                             "GetOutputBuffer",
                                             "GetOutputBuffer"};
  EXPECT_EQ(FakeOutputLog(), expected);
}

TEST_F(MarkupConversionTest, AFailedConversionIsReported) {
  CMarkupConversion conversion(nullptr);
  conversion.SetAddOnManager(&registry_);
  ASSERT_TRUE(conversion.CreateWorkers(1));
  testing::LastFakeReader()->succeed = false;
  EXPECT_FALSE(conversion.Convert("<p>"));
}

TEST_F(MarkupConversionTest, MessagesOfBothWorkersReachTheCallerReadersFirst) {
  CMarkupConversion conversion(nullptr);
  EXPECT_TRUE(conversion.GetMessages().empty());
  conversion.SetAddOnManager(&registry_);
  ASSERT_TRUE(conversion.CreateWorkers(1));
  testing::LastFakeReader()->messages = {"a.pdf: no such file"};
  LastFakeOutput(6)->messages = {"b.pdf: AES is not read"};
  // The order is fixed by worker, reader before output, and not by the time a message was written.
  EXPECT_EQ(conversion.GetMessages(), (std::vector<std::string>{"a.pdf: no such file", "b.pdf: AES is not read"}));
  // A message that tells of a template refused fails the conversion, from
  // either worker.
  EXPECT_FALSE(conversion.Refused());
  LastFakeOutput(6)->refused = true;
  EXPECT_TRUE(conversion.Refused());
  // Workers made for the next conversion start without the old ones.
  ASSERT_TRUE(conversion.CreateWorkers(1));
  EXPECT_TRUE(conversion.GetMessages().empty());
  EXPECT_FALSE(conversion.Refused());
  testing::LastFakeReader()->refused = true;
  EXPECT_TRUE(conversion.Refused());
  EXPECT_TRUE(conversion.Release());
}

TEST_F(MarkupConversionTest, BufferProtocolEdges) {
  CMarkupConversion conversion(nullptr);
  conversion.SetAddOnManager(&registry_);
  std::unique_ptr<uint8_t[]> buffer;
  int64_t length = 5;
  EXPECT_FALSE(conversion.GetOutputBuffer(buffer, length));  // no workers
  ASSERT_TRUE(conversion.CreateWorkers(1));
  LastFakeOutput(6)->has_buffer = false;
  // Having no buffer is not an error: the call succeeds and leaves both arguments alone, which the
  // 5 set beforehand proves. A caller must therefore look at the buffer and not just at the
  // result. A buffer that is offered but empty does fail, as the last lines show.
  EXPECT_TRUE(conversion.GetOutputBuffer(buffer, length));
  EXPECT_EQ(length, 5);
  EXPECT_EQ(buffer, nullptr);
  LastFakeOutput(6)->has_buffer = true;  // an empty document
  EXPECT_FALSE(conversion.GetOutputBuffer(buffer, length));
}

TEST_F(MarkupConversionTest, RtfTextAndNoPasswordCall) {
  CMarkupConversion conversion(nullptr);
  conversion.SetAddOnManager(&registry_);
  ASSERT_TRUE(conversion.CreateWorkers(0));
  LastFakeOutput(2)->document = "{\\rtf1}";
  // This output type takes no password. The call is refused before it reaches the worker, so the
  // log holds nothing but GetOutputText.
  EXPECT_FALSE(conversion.SetPassword("a", "b", 1));
  std::string text;
  EXPECT_TRUE(conversion.GetOutputText(text));
  EXPECT_EQ(text, "{\\rtf1}");
  EXPECT_EQ(FakeOutputLog(), std::vector<std::string>{"GetOutputText"});
}

TEST_F(MarkupConversionTest, MissingOutputsAndUnknownTypesFailWithoutLeaks) {
  CMarkupConversion conversion(nullptr);
  conversion.SetAddOnManager(&registry_);
  EXPECT_FALSE(conversion.CreateWorkers(3));  // no add-on for FDF
  EXPECT_FALSE(conversion.CreateWorkers(7));  // no such output type
  // The failed calls above left no workers behind, so there is nothing to convert with. The object
  // stays usable all the same, as the next call shows.
  EXPECT_FALSE(conversion.Convert("x"));
  EXPECT_TRUE(conversion.CreateWorkers(1));
  EXPECT_TRUE(conversion.CreateWorkers(0));  // the earlier pair is released
  // The destructor releases what is left.
}

TEST(TagAttributeParts, ReadsValuesAsTheMarkupWritesThem) {
  struct Case {
    const char* tag;
    const char* name;
    bool split;
    bool found;
    const char* parts[4];
  };
  // With split set, a value is cut at its commas into four parts and a fifth is dropped. Without
  // it "RGB(1,2,3)" stays whole. An unquoted value keeps what follows it, hence "Arial " with its
  // blank and "12>" with the bracket. Names match in either case, but "ame=" is not found inside
  // "name=".
  const Case cases[] = {
      {"<font name=Arial size=12>", "name=", true, true, {"Arial ", "", "", ""}},
      {"<font size=12>", "size=", true, true, {"12>", "", "", ""}},
      {"<cell color=\"RGB(1,2,3)\" x=1>", "color=", false, true, {"RGB(1,2,3)", "", "", ""}},
      {"<cell pos=\"1,2,3,4,5\">", "POS=", true, true, {"1", "2", "3", "4"}},
      {"<x a=\"open to the end", "a=", false, true, {"open to the end", "", "", ""}},
      {"<x name=y>", "ame=", true, false, {"", "", "", ""}},
      {"<x data=\"\"\"q\"\"\">", "data=", false, true, {"", "", "", ""}},  // ends at the second quote
  };
  for (const Case& c : cases) {
    // Filled beforehand so that a part the function leaves untouched is noticed: all four must be
    // overwritten, even when the attribute is not found.
    std::string parts[4] = {"stale", "stale", "stale", "stale"};
    EXPECT_EQ(GetTagAttributeParts(c.tag, c.name, parts[0], parts[1], parts[2], parts[3], c.split), c.found) << c.tag;
    for (int i = 0; i < 4; ++i) EXPECT_EQ(parts[i], c.parts[i]) << c.tag << " part " << i;
  }
}

}  // namespace
}  // namespace vexo
