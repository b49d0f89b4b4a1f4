/*
 * Turns XML text into stored node rows, and stored rows back into text that tests can compare.
 * Load fills a table through engine_, Nodes gathers its rows, Values and Model render them, and
 * PathOperand and Rows build operands for a test to hand to the engine. All this works on engine_
 * outside a run, so Ready must have set its stacks and the current engine before, and again once
 * run state was freed.
 */
#include "xml_fixture.h"

#include "imdb/compiled/xml_nodes.h"
#include "imdb/storage/xml_table.h"
#include "imdb/storage/xml_writer.h"
#include "support/outside_tool.h"

namespace vexo::imdb::compiled::test {

void XmlStepTest::SetUp() {
  StepTest::SetUp();
  Ready();
}

CImdbTable* XmlStepTest::Load(const std::string& name, const std::string& xml) {
  uint32_t code = 0;
  CImdbTable* table = ImdbCreateXmlTable(db(), false, name.c_str(), 0, &code);
  EXPECT_NE(table, nullptr) << code;
  // EXPECT_NE records the failure but goes on, so this return keeps the lines below from a null
  // table.
  if (!table) return nullptr;
  // The TOKEN and PATH indexes of XML tables, as statements make them.
  SetBit(table->multiColumns, 1);
  SetBit(table->multiColumns, 3);
  const std::string file = judgeFolder_.Write("load" + std::to_string(++judgeFiles_) + ".xml", xml);
  // A fresh count of positions, as the load step starts with.
  for (ImdbCounterArray& array : engine_.counters) {
    // The reset below drops the pointer, so the entries go back to db() first; an array with null
    // entries has nothing to free.
    if (array.entries) db().FreeLocal(array.entries);
    array = {};
  }
  engine_.BeginXmlLoad(table, nullptr, 0);
  // A failed load is recorded here and the table is still returned, so the test goes on with
  // whatever rows it holds.
  EXPECT_EQ(engine_.LoadXmlFile(file.c_str()), 1) << engine_.error;
  return table;
}

std::vector<uint8_t*> XmlStepTest::Nodes(CImdbTable* table) {
  std::vector<uint8_t*> nodes;
  for (uint8_t* row = db().FirstRow(table); row; row = db().NextRow(table, row))
    if (CImdbEngine::GetNodeLevel(row) > 0) nodes.push_back(row);
  return nodes;
}

int32_t XmlStepTest::Id(CImdbTable* table, const std::string& name) {
  return static_cast<int32_t>(db().FindToken(table, name.c_str(), static_cast<uint32_t>(name.size())));
}

ImdbToken* XmlStepTest::PathOperand(CImdbTable* table, int32_t v, const std::string& relative, uint32_t flags,
                                    int32_t tokenId, const std::string& step) {
  ImdbToken& t = NewToken();
  t.kind = kValueColumn;
  t.levelLink = v;
  t.table = table;
  t.columnType = 4;
  t.flags = flags;
  t.tokenId = tokenId;
  // The token holds a bare pointer and a length while callers pass temporaries, so it must point
  // at the kept copy. A relative path ".3" gives pathLength 2.
  std::string& path = KeepText(relative);
  t.pathText = path.data();
  t.pathLength = static_cast<int32_t>(path.size());
  std::string& stepText = KeepText(step);
  t.text = stepText.data();
  t.length = static_cast<int32_t>(stepText.size());
  return &t;
}

ImdbToken* XmlStepTest::Rows(const std::vector<std::string>& values) {
  // The operand points at the code of this member, so a second call replaces the statement behind
  // an operand from an earlier call.
  rowsStatement_ = std::make_unique<CImdbCompiledSql>(db());
  // The answer is ignored because there may be no table s yet.
  rowsStatement_->Run("drop table s");
  EXPECT_EQ(rowsStatement_->Run("create table s (n int)"), 1) << db().error;
  for (const std::string& v : values)
    EXPECT_EQ(rowsStatement_->Run(("insert into s values (" + v + ")").c_str()), 1) << db().error;
  EXPECT_EQ(rowsStatement_->Prepare("select n from s"), 1) << db().error;
  ImdbToken& t = NewToken();
  t.kind = kValueSubselect;
  t.object = const_cast<ImdbWord*>(rowsStatement_->Code());
  return &t;
}

void XmlStepTest::Ready() {
  engine_.rowArray = engine_.CurrentRows();
  engine_.operandTop = engine_.operands.data();
  engine_.intTop = engine_.intStack.data();
  for (ImdbLevelBuffer& level : engine_.levels) level.items = level.builtIn.data();
  ImdbSetCurrentEngine(&engine_);
}

std::string XmlStepTest::Values(const std::vector<uint8_t*>& nodes) {
  std::string out;
  for (const uint8_t* node : nodes) {
    uint32_t length = 0;
    const char* value = CImdbEngine::GetNodeValue(node, &length);
    // A node with the text t and one without a value give "t\n-\n", with a newline after the last
    // one too.
    out += value ? std::string(value, length) : std::string("-");
    out += "\n";
  }
  return out;
}

std::vector<uint8_t*> XmlStepTest::LevelBuffer(uint32_t k) {
  const ImdbLevelBuffer& level = engine_.levels[k];
  std::vector<uint8_t*> nodes;
  for (uint32_t i = 0; i < level.count; ++i) nodes.push_back(reinterpret_cast<uint8_t*>(level.items[i]));
  return nodes;
}

std::string XmlStepTest::Canonical(const std::string& xml) {
  const std::string file = judgeFolder_.Write("c" + std::to_string(++judgeFiles_) + ".xml", xml);
  return vexo::test::RunTool("xmllint", {"--noblanks", "--c14n", file}).output;
}

std::string XmlStepTest::Document(CImdbTable* table) { return ImdbWriteXmlDocument(CImdbXmlView(db(), table), false); }

std::string XmlStepTest::Model(CImdbTable* table) {
  engine_.FreeRunState();
  const char** names = engine_.GetTokenArray(table);
  std::string out;
  for (uint8_t* node : Nodes(table)) {
    uint32_t length = 0;
    const std::string path = CImdbEngine::GetNodePath(node, &length);
    std::string named;
    size_t at = 0;
    while (at < path.size()) {
      size_t end = path.find('.', at);
      if (end == std::string::npos) end = path.size();
      const std::string component = path.substr(at, end - at);
      const bool attribute = !component.empty() && component[0] == '@';
      const int id = std::stoi(attribute ? component.substr(1) : component);
      // With the names a and x, PATH "1.@2" becomes "a/@x": ids start at 1, the array at 0.
      named += (at ? "/" : "") + std::string(attribute ? "@" : "") + names[id - 1];
      at = end + 1;
    }
    const char* value = CImdbEngine::GetNodeValue(node, &length);
    out += std::to_string(CImdbEngine::GetNodeLevel(node)) + " " + names[CImdbEngine::GetNodeToken(node) - 1] + " " +
           std::to_string(CImdbEngine::GetNodePosition(node)) + " " + named + " " +
           (value ? std::string(value, length) : "-") + (CImdbEngine::IsNodeAttribute(node) ? " @" : "") + "\n";
  }
  // The names array is cached with the run state, so nothing may read it after this; Ready then
  // sets the stacks and the current engine anew.
  engine_.FreeRunState();
  Ready();
  return out;
}

std::string XmlStepTest::Edited(const std::string& xml, const std::vector<std::string>& edit) {
  const std::string file = judgeFolder_.Write("e" + std::to_string(++judgeFiles_) + ".xml", xml);
  std::vector<std::string> arguments = {"ed"};
  arguments.insert(arguments.end(), edit.begin(), edit.end());
  // The input file comes last, after the edit options.
  arguments.push_back(file);
  return vexo::test::RunTool("xmlstarlet", arguments).output;
}

}  // namespace vexo::imdb::compiled::test
