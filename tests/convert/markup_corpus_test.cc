// The markup fuzzer's seeds, among them what it found, converted as the
// fuzzer converts them: to RTF, to PDF, and half of it again into the saved
// PDF document. Under the sanitizers a fault ends the test.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "convert/pdf/pdf_convert_worker.h"
#include "convert/rtf/rtf_convert_worker.h"
#include "convert/tag/tag_convert_worker.h"
#include "support/temp_folder.h"

namespace vexo {
namespace {

TEST(MarkupCorpus, EverySeedConvertsToBothOutputsAndAgainIntoTheSavedDocument) {
  int seeds = 0;
  for (const auto& entry : std::filesystem::directory_iterator(MARKUP_CORPUS)) {
    const std::string markup = test::ReadFile(entry.path().string());
    // The fuzzer leaves out what reads files beside the program.
    if (markup.find("<image") != std::string::npos || markup.find("<template") != std::string::npos) continue;
    ++seeds;
    {
      CTagConvertWorker reader(nullptr);
      CRtfConvertWorker writer(nullptr);
      reader.Connect(&writer);
      reader.Convert(markup, std::string(), 6);
      EXPECT_EQ(writer.GetOutputText(2).rfind("{\\rtf1", 0), 0u) << entry.path();
      reader.Disconnect();
    }
    CTagConvertWorker reader(nullptr);
    CPdfConvertWorker writer(nullptr);
    reader.Connect(&writer);
    writer.SetOnlyText(true);
    if (reader.Convert(markup, std::string(), 6)) {
      int64_t length = 0;
      writer.GetOutputBuffer(6, nullptr, length);
      reader.Convert(markup.substr(markup.size() / 2), std::string(), 6);
      int64_t again = 0;
      writer.GetOutputBuffer(6, nullptr, again);
      EXPECT_EQ(again, length) << entry.path();
    }
    reader.Disconnect();
  }
  EXPECT_GT(seeds, 10);
}

}  // namespace
}  // namespace vexo
