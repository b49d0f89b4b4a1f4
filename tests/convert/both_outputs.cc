/*
 * Helpers that turn markup into RTF or PDF through a reader connected to a writer, and read the
 * results back as text with outside tools. The RTF comes back as a string, the PDF as a file
 * written to the given folder. Failed connections and tool runs are recorded as test failures, but
 * the helper carries on.
 */
#include "both_outputs.h"

#include <gtest/gtest.h>

#include <regex>

#include "convert/pdf/pdf_convert_worker.h"
#include "convert/rtf/rtf_convert_worker.h"
#include "convert/tag/tag_convert_worker.h"
#include "support/outside_tool.h"

namespace vexo::test {

std::string RtfOfMarkup(const std::string& markup) {
  CTagConvertWorker reader(nullptr);
  CRtfConvertWorker writer(nullptr);
  EXPECT_TRUE(reader.Connect(&writer));
  reader.Convert(markup, "", 6);
  const std::string rtf = writer.GetOutputText(2);
  reader.Disconnect();
  return rtf;
}

std::string PdfOfMarkup(const TempFolder& folder, const std::string& markup, const std::string& name) {
  CTagConvertWorker reader(nullptr);
  CPdfConvertWorker writer(nullptr);
  EXPECT_TRUE(reader.Connect(&writer));
  reader.Convert(markup, "", 6);
  reader.Disconnect();
  int64_t length = 0;
  // The call without a buffer asks for the length; the second one fills a buffer with one spare
  // byte, and room then gives the final size. No output yields an empty string.
  writer.GetOutputBuffer(6, nullptr, length);
  if (length <= 0) return {};
  std::string bytes(static_cast<size_t>(length), '\0');
  int64_t room = length + 1;
  std::string buffer(static_cast<size_t>(room), '\0');
  if (!writer.GetOutputBuffer(6, reinterpret_cast<uint8_t*>(buffer.data()), room)) return {};
  buffer.resize(static_cast<size_t>(room));
  return folder.Write(name, buffer);
}

std::string PdfFileText(const std::string& path) {
  const ToolResult result = RunTool("pdftotext", {path, "-"});
  EXPECT_EQ(result.exit_code, 0) << result.output;
  return result.output;
}

std::vector<std::string> RtfReadBackAll(const TempFolder& folder, const std::vector<std::string>& rtfs,
                                        const std::string& format, const std::string& ending) {
  // A profile inside the test folder keeps this run apart from the user's own office settings and
  // any instance already open on them.
  std::vector<std::string> arguments = {"-env:UserInstallation=file://" + (folder / "profile"),
                                        "--headless",
                                        "--convert-to",
                                        format,
                                        "--outdir",
                                        folder / "text"};
  // Files are numbered by position, so doc0.rtf comes back as text/doc0 plus the ending and the
  // texts keep the order of the input. One run converts the whole batch, which spares a program
  // start per document.
  for (size_t i = 0; i < rtfs.size(); ++i) {
    arguments.push_back(folder.Write("doc" + std::to_string(i) + ".rtf", rtfs[i]));
  }
  const ToolResult result = RunTool("soffice", arguments);
  EXPECT_EQ(result.exit_code, 0) << result.output;
  std::vector<std::string> texts;
  for (size_t i = 0; i < rtfs.size(); ++i) {
    std::string text = ReadFile(folder / ("text/doc" + std::to_string(i) + "." + ending));
    // Drops a UTF-8 byte order mark, so comparisons start at the first real character.
    if (text.rfind("\xEF\xBB\xBF", 0) == 0) text.erase(0, 3);
    texts.push_back(std::move(text));
  }
  return texts;
}

std::string RtfReadBack(const TempFolder& folder, const std::string& rtf) {
  return RtfReadBackAll(folder, {rtf}).front();
}

std::vector<std::string> MarkedWords(const std::string& text) {
  // No word boundaries are required: "aw12xb w3 w7x" gives w12x and w7x, in text order, with
  // repeats kept.
  static const std::regex kWord("w[0-9]+x");
  std::vector<std::string> words;
  for (auto it = std::sregex_iterator(text.begin(), text.end(), kWord); it != std::sregex_iterator(); ++it) {
    words.push_back(it->str());
  }
  return words;
}

}  // namespace vexo::test
