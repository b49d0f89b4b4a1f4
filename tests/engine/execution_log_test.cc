#include "engine/run/execution_log.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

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

// What a message of the log holds, kept beside the log by the tests: the
// file must hold exactly the document that these messages make.
struct Mirror {
  COutEntry entry{0, 0};
  uint32_t identity = 0;
  std::vector<std::unique_ptr<Mirror>> children;
};

void WriteMirror(CXmlDocument& document, const Mirror& mirror) {
  for (const auto& child : mirror.children) {
    document.AddChildElement("OutEntry", nullptr);
    document.EnterElement();
    document.SetAttribute("TypeOfMsg", child->entry.type);
    document.SetAttribute("SourceOfMsg", child->entry.source);
    document.SetAttribute("Module", child->entry.module.c_str());
    document.SetAttribute("Entity", child->entry.entity.c_str());
    document.SetAttribute("WorkPaper", child->entry.work_paper.c_str());
    document.SetAttribute("MsgKeyword", child->entry.keyword.c_str());
    document.SetAttribute("MsgText", child->entry.text.c_str());
    document.SetAttribute("MsgDescription", child->entry.description.c_str());
    document.SetAttribute("OutHit_X_Point", static_cast<int32_t>(child->identity));
    WriteMirror(document, *child);
    document.LeaveElement();
  }
}

// The log's document as the XML document builds it in memory.
std::string ExpectedLog(const Mirror& messages, const CHitEntry& hits) {
  CXmlDocument document;
  document.SetDocument(
      "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\r\n<Vexo-Layout-LogFile></Vexo-Layout-LogFile>\r\n");
  EXPECT_TRUE(document.FindElement("Vexo-Layout-LogFile"));
  document.AddChildElement("OutMessages", nullptr);
  document.EnterElement();
  WriteMirror(document, messages);
  document.LeaveElement();
  document.AddChildElement("HitMessages", nullptr);
  document.EnterElement();
  hits.WriteXML(document, true);
  document.LeaveElement();
  return document.text();
}

// Drives a log as a run does, and keeps the mirror of what it was told.
class LoggedRun {
 public:
  explicit LoggedRun(const std::string& path, size_t memory_limit) {
    log.SetLogPath(path);
    log.SetMemoryLimit(memory_limit);
    log.BeginCollecting();
  }

  // A message under `parent` (the top level when null).
  CLogMessageNode* Add(CLogMessageNode* parent, const COutEntry& entry) {
    CLogMessageNode* node = log.AddMessage(parent, entry);
    EXPECT_NE(node, nullptr);
    auto mirror = std::make_unique<Mirror>();
    mirror->entry = entry;
    mirror->identity = node->identity;
    Mirror* made = mirror.get();
    (parent == nullptr ? root : *mirrors.at(parent)).children.push_back(std::move(mirror));
    mirrors[node] = made;
    return node;
  }
  void SetTexts(CLogMessageNode* node, const std::string& text, const std::string& description) {
    ASSERT_TRUE(log.SetMessageTexts(node, text, description));
    mirrors.at(node)->entry.text = text;
    mirrors.at(node)->entry.description = description;
  }
  void Append(CLogMessageNode* node, const std::string& text) {
    ASSERT_TRUE(log.AppendMessageText(node, text));
    mirrors.at(node)->entry.text += text;
  }
  void SetSource(CLogMessageNode* node, int32_t source) {
    ASSERT_TRUE(log.SetMessageSource(node, source));
    mirrors.at(node)->entry.source = source;
  }
  void Hit(const CHitEntry& hit, bool realised) {
    ASSERT_TRUE(log.AddHit(hit, realised));
    if (realised) {
      hits.AddRealised(hit);
    } else {
      hits.AddNotRealised(hit);
    }
  }

  // Ends the run and compares the file with the document of the mirror.
  void Check() {
    log.EndCollecting();
    CStringEx path;
    ASSERT_TRUE(log.WriteLogFile(path));
    const std::string written = test::ReadFile(path);
    EXPECT_EQ(written, ExpectedLog(root, hits));
    const test::ToolResult lint = test::RunTool("xmllint", {"--noout", path});
    EXPECT_EQ(lint.exit_code, 0) << lint.output;
  }

  CExecutionLog log;
  Mirror root;
  CHitEntry hits{"ROOT"};
  std::map<const CLogMessageNode*, Mirror*> mirrors;  // of messages still held
};

// The log is written piece by piece; the file holds exactly the document
// that the messages make, for an empty log, nested messages with texts that
// need escaping, and nested hits of both kinds.
TEST(ExecutionLog, TheStreamedFileIsTheDocumentOfTheLog) {
  XmlLocalCodePage = 65001;
  test::TempFolder folder;
  for (const bool filled : {false, true}) {
    LoggedRun run(folder / "out/run.Main.log", 256 * 1024);
    if (filled) {
      CLogNodeHold group(run.Add(nullptr, Entry(3, "Products", "Tabelle='Product', Zeilen=2", "")));
      CLogNodeHold inner(run.Add(group.get(), Entry(1, "Feldauswertung", "a < b & \"c\" 'd' > e", "x\r\ny")));
      run.Add(inner.get(), Entry(2, "Größe", "Gültigkeit=’false’", ""));
      run.Add(nullptr, Entry(3, "Ausführung", "\xE4 in 1252", ""));
      run.Append(group.get(), " mehr");
      CHitEntry product("Products");
      product.WPName = "Product";
      product.PlaceHolder = "$$Products & <more>";
      CHitEntry category("Categories");
      category.AddRealised(product);
      category.AddNotRealised(product);
      run.Hit(category, true);
      run.Hit(product, false);
      run.Hit(category, false);
    }
    run.Check();
  }
}

// A long run in the shapes that the engine makes: entity groups over many
// rows, each row with nested groups, a hit message that is held after its
// group closed and gets more messages later, messages changed after their
// groups closed while their holders keep them, an evaluation failure held
// over later messages, and hits of both kinds between them. A small memory
// limit sends nearly everything through the scratch file. The file is the
// mirror's document, and the messages in memory stay as few as the open and
// held ones, however many rows there are.
TEST(ExecutionLog, ALongRunKeepsOnlyItsOpenMessagesAndWritesTheDocument) {
  XmlLocalCodePage = 65001;
  test::TempFolder folder;
  for (const size_t limit : {size_t{1}, size_t{100}, size_t{256 * 1024}}) {
    SCOPED_TRACE(limit);
    LoggedRun run(folder / "run.log", limit);
    size_t most_in_memory = 0;
    CLogNodeHold catalogue(run.Add(nullptr, Entry(3, "Catalogue", "", "")));
    for (int category = 0; category < 20; ++category) {
      CLogNodeHold row(run.Add(catalogue.get(), Entry(3, "Hauptbedingung", "", "")));
      CLogNodeHold products(run.Add(row.get(), Entry(3, "Products", "Tabelle='Product'", "")));
      CLogNodeHold failure;  // an evaluation failure that later ones extend
      for (int product = 0; product < 150; ++product) {
        CLogNodeHold product_row(run.Add(products.get(), Entry(3, "Hauptbedingung", "Wert=True", "")));
        CLogNodeHold hit(run.Add(product_row.get(), Entry(3, "Treffer(1)", "Product", "")));
        CLogMessageNode* fields = run.Add(hit.get(), Entry(3, "Felder", "", ""));
        {
          CLogNodeHold field(run.Add(fields, Entry(3, "$$Price", "", "")));
          run.Add(field.get(), Entry(3, "Inhalt", "Price", ""));
          run.SetTexts(field.get(), "Inhalt='" + std::to_string(product) + ",99 & <mehr>'", "\t");
        }
        // The output re-enters the hit: a message that is changed later.
        CLogNodeHold folder_message(run.Add(hit.get(), Entry(3, "Verzeichnis", "", "")));
        run.Add(hit.get(), Entry(3, "Tag", "Wert=''", ""));
        run.SetTexts(folder_message.get(), "out/" + std::to_string(product), "");
        if (product % 7 == 3) {
          if (failure.get() == nullptr) {
            failure = run.Add(product_row.get(), Entry(1, "Auswertung", "Fehler", "101"));
          } else {
            run.Append(failure.get(), " / Fehler " + std::to_string(product));
          }
          run.SetSource(hit.get(), 23);
        }
        CHitEntry product_hit("Products");
        product_hit.WPName = "Product";
        product_hit.OutHit_X_Point = static_cast<int32_t>(hit.get()->identity);
        run.Hit(product_hit, product % 5 != 0);
        most_in_memory = std::max(most_in_memory, run.log.NodesInMemory());
      }
      run.SetTexts(products.get(), "Tabelle='Product', Zeilen=150", "");
      if (failure.get() != nullptr) run.Append(failure.get(), " / zuletzt");
    }
    run.SetTexts(catalogue.get(), "Tabelle=<keine Auswahl>", "");
    catalogue = nullptr;
    run.Add(nullptr, Entry(3, "Ausführung", "IFS 'Text' wurde ohne Fehler ausgeführt.", ""));
    run.Check();
    // The open groups, the held ones and the latest message, never the rows.
    EXPECT_LE(most_in_memory, 12u);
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

// Messages that cannot go to the scratch file fail the log instead of
// writing one with messages missing.
TEST(ExecutionLog, AScratchFileThatCannotBeMadeFailsTheLog) {
  test::TempFolder folder;
  const char* const before = std::getenv("TMPDIR");
  const std::string kept = before != nullptr ? before : "";
  ::setenv("TMPDIR", (folder / "missing").c_str(), 1);
  CExecutionLog log;
  log.SetLogPath(folder / "run.log");
  log.SetMemoryLimit(1);
  log.BeginCollecting();
  CLogNodeHold group(log.AddMessage(nullptr, Entry(3, "Products", "", "")));
  log.AddMessage(group.get(), Entry(3, "Inhalt", "Price", ""));
  group = nullptr;
  // The log has failed once; the messages of the rest of the run cost it
  // nothing, however many they are.
  size_t most_bytes = 0;
  size_t most_nodes = 0;
  for (int i = 0; i < 20000; ++i) {
    CLogNodeHold held(log.AddMessage(nullptr, Entry(3, "Products", "Zeile " + std::to_string(i), "")));
    if (held.get() != nullptr) log.AddMessage(held.get(), Entry(3, "Inhalt", "Price", ""));
    held = nullptr;
    most_bytes = std::max(most_bytes, log.TextBytesInMemory());
    most_nodes = std::max(most_nodes, log.NodesInMemory());
  }
  EXPECT_EQ(most_bytes, 0U);
  EXPECT_LE(most_nodes, 1U);  // the latest message of before the failure
  log.EndCollecting();
  CStringEx path;
  EXPECT_FALSE(log.WriteLogFile(path));
  EXPECT_FALSE(std::filesystem::exists(folder / "run.log"));
  if (before != nullptr) {
    ::setenv("TMPDIR", kept.c_str(), 1);
  } else {
    ::unsetenv("TMPDIR");
  }
}

}  // namespace
}  // namespace vexo::engine
