// Memory that runs out while markup is converted fails that conversion, with
// a message that says so, and leaves the converter ready for the next one.
#include <gtest/gtest.h>

#include <algorithm>
#include <new>
#include <string>

#include "convert/recording_converter.h"
#include "convert/tag/tag_convert_worker.h"

namespace vexo {
namespace {

// An output that runs out of memory on a text that holds "exhausting".
class ExhaustedConverter : public test::RecordingConverter {
 public:
  bool InsertText(const std::string& text, int32_t flags) override {
    if (text.find("exhausting") != std::string::npos) throw std::bad_alloc();
    return RecordingConverter::InsertText(text, flags);
  }
};

TEST(TagConverter, MemoryThatRunsOutInANestedRunFailsTheConversionAndTheNextOneStartsAfresh) {
  ExhaustedConverter out;
  CTagConvertWorker worker(nullptr);
  ASSERT_TRUE(worker.Connect(&out));
  for (const char* markup : {"before exhausting after",
                             "<library name=\"L\">exhausting</library>"
                             "<library name=\"L\" mode=1></library> after"}) {
    out.calls.clear();
    EXPECT_FALSE(worker.Convert(markup, "", 6)) << markup;
    // The caller learns why.
    EXPECT_NE(
        std::find(worker.messages.begin(), worker.messages.end(), "the memory ran out while the markup was converted"),
        worker.messages.end())
        << markup;
    out.calls.clear();
    EXPECT_TRUE(worker.Convert("fine", "", 6)) << markup;
    // Only an outermost reading announces its first reading to the output.
    EXPECT_NE(std::find(out.calls.begin(), out.calls.end(), "ApplyStyle(0, -)"), out.calls.end()) << markup;
  }
  worker.Disconnect();
}

}  // namespace
}  // namespace vexo
