// The document commands of vexo-host, through a script.
#include <gtest/gtest.h>

#include <string>

#include "support/outside_tool.h"
#include "support/temp_folder.h"

namespace vexo {
namespace {

class VexoHostDocuments : public ::testing::Test {
 protected:
  // Runs the host as a separate process. HOME and the preferences point into the temporary folder,
  // so a run neither reads nor changes the user's own settings.
  test::ToolResult Run(const std::string& script) {
    folder.Write("VexoInDesignPlugIn.ini", "[Common]\r\nVersion=1\r\n");
    const std::string path = folder.Write("script.txt", script);
    return test::RunTool("env", {"HOME=" + folder.path().string(), VEXO_HOST, "--plug-in", VEXO_PLUG_IN,
                                 "--preferences", folder / "prefs/host", "--script", path});
  }
  // The part of the output between two markers that the script echoes.
  static std::string Between(const std::string& output, const std::string& from, const std::string& to) {
    // A missing marker gives an empty string. Two missing sections would therefore compare equal,
    // which is why the test below first asserts that its reference dump holds the typed text.
    const size_t start = output.find(from);
    const size_t end = output.find(to, start);
    return start == std::string::npos || end == std::string::npos
               ? ""
               : output.substr(start + from.size(), end - start - from.size());
  }
  test::TempFolder folder;
};

// Four edits follow the first dump: tag, attribute, typing and delete. Setting a range is no edit,
// so four undos lead back to the same dump. The one redo restores the tag over "world", characters
// 6 to 11; its start marker pushes the word on by one, which puts the end marker at 12.
TEST_F(VexoHostDocuments, TypingTaggingAndUndoLeaveTheDumpAsBefore) {
  const std::string saved = folder / "doc.xml";
  const test::ToolResult result =
      Run("doc new\nframe new 36 36 300 400\ncaret 101 0\ntype Hello world\n# one\ndoc dump\n# two\n"
          "range 101 6 11\nxml tag Field\nxml attr 103 ElementID F/1\ntype !\nrange 101 0 "
          "1\ndelete\nundo\nundo\nundo\nundo\n"
          "# three\ndoc dump\n# four\nredo\nxml show\ndoc save " +
          saved + "\ndoc close\ndoc open " + saved + "\nxml show\nquit\n");
  ASSERT_EQ(result.exit_code, 0) << result.output;
  const std::string before = Between(result.output, "> # one\n", "> # two");
  ASSERT_NE(before.find("<text>Hello world&#13;</text>"), std::string::npos) << result.output;
  EXPECT_EQ(Between(result.output, "> # three\n", "> # four"), before);
  EXPECT_NE(result.output.find("  103 Field [6, 12]\n"), std::string::npos) << result.output;
  // Reads the saved file with a separate XML parser, so the check does not rest on the host's own
  // reader.
  const auto lint = test::RunTool("xmllint", {"--xpath", "string(//element[@tag='Field']/@start)", saved});
  EXPECT_EQ(lint.output, "6\n");
}

// The appended quit would end the script with exit code 0, so a code of 1 shows that the failing
// command stopped it earlier. The tag 1bad is refused because an XML name cannot begin with a
// digit.
TEST_F(VexoHostDocuments, CommandsWithoutADocumentOrWithBadArgumentsStopTheScript) {
  const struct {
    const char* script;
    const char* reason;
  } cases[] = {
      {"type x\n", "no document is open"},
      {"doc new\ncaret 5 0\n", "no such story or index"},
      {"doc new\nframe new 10 10 5 5\n", "frame new L T R B"},
      {"doc new\nundo\n", "nothing to undo"},
      {"doc open /nonexistent/doc.xml\n", "cannot read"},
      {"doc new\nframe new 0 0 100 100\nrange 101 0 0\nxml tag 1bad\n", "cannot be tagged"},
  };
  for (const auto& row : cases) {
    const test::ToolResult result = Run(std::string(row.script) + "quit\n");
    EXPECT_EQ(result.exit_code, 1) << row.script;
    EXPECT_NE(result.output.find(row.reason), std::string::npos) << result.output;
  }
}

}  // namespace
}  // namespace vexo
