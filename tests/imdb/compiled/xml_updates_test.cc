// Node updates on the engine: rename, replace and insert with fragments and
// with copies from another table. Each edit is judged twice: the document
// written afterwards against the same edit by xmlstarlet (or the expected
// text) under canonical XML, and the rows against those of the written
// document loaded afresh, so that the node model holds.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "imdb/compiled/xml_nodes.h"
#include "imdb/storage/xml_table.h"
#include "imdb/storage/xml_writer.h"
#include "support/outside_tool.h"
#include "support/temp_folder.h"
#include "xml_fixture.h"

namespace vexo::imdb::compiled {
namespace {

class XmlUpdateTest : public test::XmlStepTest {
 protected:
  // Update steps drop a table's indexes before they change it.
  CImdbTable* Load(const std::string& name, const std::string& xml) {
    CImdbTable* table = XmlStepTest::Load(name, xml);
    db().DropIndexes(table);
    ClearBit(table->multiColumns, 1);
    ClearBit(table->multiColumns, 3);
    return table;
  }

  // The edited table against `expected` under c14n (the written form puts
  // tabs after an element's text when children follow, so the documents
  // here keep text in leaves), and its rows against a
  // fresh load of what it writes.
  void ExpectDocument(CImdbTable* table, const std::string& expected) {
    const std::string written = Document(table);
    EXPECT_EQ(Canonical(written), Canonical(expected));
    CImdbTable* again = Load("again" + std::to_string(++again_), written);
    EXPECT_EQ(Model(table), Model(again));
  }

  // Parses a fragment into the table and moves its rows into a list, as the
  // update steps do.
  ImdbList Fragment(CImdbTable* table, const std::string& xml) {
    uint8_t* last = db().LastRow(table);
    const std::string file = folder_.Write("f" + std::to_string(++again_) + ".xml", xml);
    engine_.BeginXmlLoad(table, nullptr, 0);
    EXPECT_EQ(engine_.LoadXmlFile(file.c_str()), 1) << engine_.error;
    ImdbList list{nullptr, nullptr, 0};
    for (uint8_t* row = db().LastRow(table); row && row != last;) {
      uint8_t* previous = db().PrevRow(table, row);
      if (CImdbEngine::GetNodeLevel(row) > 0) {
        engine_.CopyRowToList(&list, row);
        db().DeleteRow(table, row);
      }
      row = previous;
    }
    return list;
  }

  uint8_t* Node(CImdbTable* table, size_t i) { return Nodes(table).at(i); }

  vexo::test::TempFolder folder_;
  int again_ = 0;
};

TEST_F(XmlUpdateTest, RenameGivesTheSubtreeTheNewPrefixAndCountsSiblingsAgain) {
  const std::string xml = "<a><b><c>1</c><c>2</c></b><x/><b k=\"v\"/></a>";
  CImdbTable* t = Load("t", xml);
  const uint32_t longer = db().AddToken(t, "renamed");
  for (int i = 0; i < 20; ++i) db().AddToken(t, ("pad" + std::to_string(i)).c_str());
  engine_.RenameNode(t, Node(t, 1), longer);
  EXPECT_EQ(engine_.error, 0u);
  ExpectDocument(t, Edited(xml, {"-r", "/a/b[1]", "-v", "renamed"}));
  // The second b becomes the first of its name; x, renamed to b, its second.
  engine_.RenameNode(t, Node(t, 4), static_cast<uint32_t>(Id(t, "b")));
  ExpectDocument(t, "<a><renamed><c>1</c><c>2</c></renamed><b/><b k=\"v\"/></a>");
  EXPECT_EQ(CImdbEngine::GetNodePosition(Node(t, 5)), 2);
  // An attribute keeps its "@", and no other row changes.
  engine_.RenameNode(t, Node(t, 6), static_cast<uint32_t>(Id(t, "c")));
  uint32_t length = 0;
  EXPECT_EQ(std::string(CImdbEngine::GetNodePath(Node(t, 6), &length)),
            "1." + std::to_string(Id(t, "b")) + ".@" + std::to_string(Id(t, "c")));
  // A top element.
  engine_.RenameNode(t, Node(t, 0), longer);
  ExpectDocument(t, "<renamed><renamed><c>1</c><c>2</c></renamed><b/><b c=\"v\"/></renamed>");
}

TEST_F(XmlUpdateTest, FragmentsReplaceAndInsertAtEveryPlace) {
  const std::string xml = "<a x=\"1\"><b>t</b><b/><d/></a>";
  struct Case {
    const char* name;
    void (CImdbEngine::*operation)(ImdbList*, CImdbTable*, uint8_t*);
    size_t target;
    const char* fragment;
    const char* expected;
  };
  const Case cases[] = {
      {"content", &CImdbEngine::ReplaceContentWithFragment, 0, "<c><e>n</e></c>", "<a x=\"1\"><c><e>n</e></c></a>"},
      {"node", &CImdbEngine::ReplaceNodeWithFragment, 2, "<b y=\"2\"><e/></b>",
       "<a x=\"1\"><b y=\"2\"><e/></b><b/><d/></a>"},
      {"node renamed", &CImdbEngine::ReplaceNodeWithFragment, 2, "<d/>", "<a x=\"1\"><d/><b/><d/></a>"},
      {"into", &CImdbEngine::InsertFragmentInto, 0, "<b>new</b>", "<a x=\"1\"><b>t</b><b/><d/><b>new</b></a>"},
      {"into a leaf", &CImdbEngine::InsertFragmentInto, 4, "<e><f>1</f></e>",
       "<a x=\"1\"><b>t</b><b/><d><e><f>1</f></e></d></a>"},
      {"before", &CImdbEngine::InsertFragmentBefore, 2, "<b>0</b>", "<a x=\"1\"><b>0</b><b>t</b><b/><d/></a>"},
      {"after", &CImdbEngine::InsertFragmentAfter, 3, "<c/>", "<a x=\"1\"><b>t</b><b/><c/><d/></a>"},
      {"before the top", &CImdbEngine::InsertFragmentBefore, 0, "<z/>", "<z/><a x=\"1\"><b>t</b><b/><d/></a>"},
      {"after the top", &CImdbEngine::InsertFragmentAfter, 0, "<a>2</a>", "<a x=\"1\"><b>t</b><b/><d/></a><a>2</a>"},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CImdbTable* t = Load("t" + std::to_string(++n), xml);
    ImdbList list = Fragment(t, c.fragment);
    const int32_t identity = CImdbEngine::GetNodeId(Node(t, c.target));
    (engine_.*c.operation)(&list, t, Node(t, c.target));
    EXPECT_EQ(engine_.error, 0u);
    engine_.FreeNodeList(&list);
    // Several top elements make no document: wrap them for the judges.
    const std::string written = Document(t);
    EXPECT_EQ(Canonical("<w>" + written + "</w>"), Canonical(std::string("<w>") + c.expected + "</w>"));
    size_t tops = 0;
    for (uint8_t* node : Nodes(t)) tops += CImdbEngine::GetNodeLevel(node) == 1 && !CImdbEngine::IsNodeAttribute(node);
    if (tops == 1) {
      CImdbTable* again = Load("again" + std::to_string(n), written);
      EXPECT_EQ(Model(t), Model(again));
    }
    if (c.operation == &CImdbEngine::ReplaceNodeWithFragment) {
      EXPECT_EQ(CImdbEngine::GetNodeId(Node(t, c.target)), identity);
    }
  }
}

TEST_F(XmlUpdateTest, TopNodesAndInsertedRowsKeepTheNodeModel) {
  const std::string xml = "<a><b>1</b><c><b>deep</b></c></a>";
  CImdbTable* t = Load("t", xml);
  ImdbList list = Fragment(t, "<b>2</b>");
  engine_.InsertFragmentInto(&list, t, Node(t, 0));
  engine_.FreeNodeList(&list);
  // The new b counts its siblings only, not the b below c.
  EXPECT_EQ(CImdbEngine::GetNodePosition(Nodes(t).back()), 2);
  ExpectDocument(t, "<a><b>1</b><c><b>deep</b></c><b>2</b></a>");
}

TEST_F(XmlUpdateTest, CopiesFromAnotherTableTakeItsNamesByText) {
  const std::string target = "<a><b/><d/></a>";
  const std::string source = "<s><n v=\"1\"><m><k>y</k></m></n><n v=\"2\"/><last>z</last></s>";
  struct Case {
    const char* name;
    int place;  // 0 content, 1 node, 2 into, 3 before, 4 after
    size_t target;
    const char* expected;
  };
  const Case cases[] = {
      {"content", 0, 1, "<a><b><n v=\"1\"><m><k>y</k></m></n><n v=\"2\"/><last>z</last></b><d/></a>"},
      {"node", 1, 1, "<a><n v=\"1\"><m><k>y</k></m></n><n v=\"2\"/><last>z</last><d/></a>"},
      {"into", 2, 0, "<a><b/><d/><n v=\"1\"><m><k>y</k></m></n><n v=\"2\"/><last>z</last></a>"},
      {"before", 3, 2, "<a><b/><n v=\"1\"><m><k>y</k></m></n><n v=\"2\"/><last>z</last><d/></a>"},
      {"after", 4, 2, "<a><b/><d/><n v=\"1\"><m><k>y</k></m></n><n v=\"2\"/><last>z</last></a>"},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ++n;
    CImdbTable* t = Load("t" + std::to_string(n), target);
    CImdbTable* s = Load("s" + std::to_string(n), source);
    // The top source nodes: both n and the last row of the source.
    engine_.ResetLevelBuffers();
    engine_.levelBase = 0;
    for (uint8_t* node : Nodes(s))
      if (CImdbEngine::GetNodeLevel(node) == 2 && !CImdbEngine::IsNodeAttribute(node))
        engine_.AddToLevelBuffer(1, reinterpret_cast<ImdbWord>(node));
    uint32_t token = 0;
    uint8_t* node = Node(t, c.target);
    switch (c.place) {
      case 0:
        engine_.ReplaceNodeContent(t, s, node);
        break;
      case 1:
        engine_.ReplaceNode(t, s, node, &token);
        break;
      case 2:
        engine_.InsertNodesInto(t, s, node);
        break;
      case 3:
        engine_.InsertNodesBefore(t, s, node, &token);
        break;
      default:
        engine_.InsertNodesAfter(t, s, node, &token);
        break;
    }
    EXPECT_EQ(engine_.error, 0u);
    if (c.place == 1 || c.place >= 3) {
      EXPECT_EQ(token, static_cast<uint32_t>(Id(t, "last")));
    }
    engine_.FreeRunState();
    Ready();
    ExpectDocument(t, c.expected);
  }
}

}  // namespace
}  // namespace vexo::imdb::compiled
