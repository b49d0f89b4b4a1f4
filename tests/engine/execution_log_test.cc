#include "engine/run/execution_log.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "foundation/xml_document.h"
#include "support/outside_tool.h"
#include "support/temp_folder.h"

namespace vexo::engine {
namespace {

COutEntry Entry(int32_t type, const std::string& keyword, const std::string& text, const std::string& description) {
  COutEntry entry(type, 10);
  entry.module = "Text";
  entry.entity = "Products";
  entry.keyword = keyword;
  entry.text = text;
  entry.description = description;
  return entry;
}

// The log is written to its file piece by piece; the file holds exactly the
// document that the log builds in memory, for an empty log, nested messages
// with texts that need escaping, and nested hits of both kinds.
TEST(ExecutionLog, TheStreamedFileIsTheDocumentOfTheLog) {
  XmlLocalCodePage = 65001;
  test::TempFolder folder;
  for (const bool filled : {false, true}) {
    CExecutionLog log;
    log.SetLogPath(folder / "out/run.Main.log");
    log.BeginCollecting();
    if (filled) {
      CLogMessageNode* group = log.AddMessage(nullptr, Entry(3, "Products", "Tabelle='Product', Zeilen=2", ""));
      CLogMessageNode* inner = log.AddMessage(group, Entry(1, "Feldauswertung", "a < b & \"c\" 'd' > e", "x\r\ny"));
      log.AddMessage(inner, Entry(2, "Größe", "Gültigkeit=’false’", ""));
      log.AddMessage(nullptr, Entry(3, "Ausführung", "\xE4 in 1252", ""));
      log.AppendMessageText(group, " mehr");
      CHitEntry product("Products");
      product.WPName = "Product";
      product.PlaceHolder = "$$Products & <more>";
      CHitEntry category("Categories");
      category.AddRealised(product);
      category.AddNotRealised(product);
      log.AddHit(category, true);
      log.AddHit(product, false);
    }
    log.EndCollecting();
    CStringEx path;
    ASSERT_TRUE(log.WriteLogFile(path)) << filled;
    const std::string written = test::ReadFile(path);
    EXPECT_EQ(written, log.BuildLogText()) << filled;
    const test::ToolResult lint = test::RunTool("xmllint", {"--noout", path});
    EXPECT_EQ(lint.exit_code, 0) << lint.output;
  }
}

TEST(ExecutionLog, AFileThatCannotBeWrittenFailsAndLeavesNoNeighbour) {
  test::TempFolder folder;
  folder.Write("taken", "a file where the folder should be");
  CExecutionLog log;
  log.SetLogPath(folder / "taken/run.Main.log");
  log.BeginCollecting();
  log.AddMessage(nullptr, Entry(3, "k", "t", ""));
  log.EndCollecting();
  CStringEx path;
  EXPECT_FALSE(log.WriteLogFile(path));
  folder.Write("run.Main.log", "old");
  log.SetLogPath(folder / "run.Main.log");
  ASSERT_TRUE(log.WriteLogFile(path));
  EXPECT_NE(test::ReadFile(path), "old");
  size_t files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(folder.path())) files += entry.is_regular_file() ? 1 : 0;
  EXPECT_EQ(files, 2U);  // "taken" and the log, no neighbour left
}

}  // namespace
}  // namespace vexo::engine
