// Item files on their own: names of content files, lazy and eager ER nodes,
// script modules.
#include <gtest/gtest.h>

#include "repository/er_model_file.h"
#include "repository/python_module_file.h"
#include "repository/work_paper_file.h"
#include "support/project_builder.h"
#include "support/temp_folder.h"
#include "support/xml_fixture.h"

namespace vexo {
namespace {

using test::XmlLines;

// Wraps one MainProperty element in the smallest stone document. An empty string leaves Properties
// empty, which the third case below uses for a stone that names no data format.
std::string StoneText(const std::string& main_property) {
  return XmlLines({"<Vexo-Layout-Stone>", "<Stone>", "<Properties>", main_property, "</Properties>", "</Stone>",
                   "</Vexo-Layout-Stone>"});
}

// The name is the stem plus an ending picked by DataFormat: 2 gives ".rtf", 11 gives ".xml", and
// both 7 and a missing element give ".unknown". The stem ends at ".stone" and not at the last dot,
// so "Price.stone.old" becomes "Price". "Offer.txt" holds no ".stone", stays whole and gets a
// second ".txt".
TEST(ItemFiles, ContentFilesAreNamedByStemAndDataFormat) {
  struct Case {
    const char* file_name;
    const char* main_property;
    const char* content;
  };
  const Case cases[] = {
      {"Offer.stone", "<MainProperty DataFormat=\"2\"/>", "Offer.rtf"},
      {"Offer.stone", "<MainProperty DataFormat=\"7\"/>", "Offer.unknown"},
      {"Offer.stone", "", "Offer.unknown"},
      {"Price.stone.old", "<MainProperty DataFormat=\"11\"/>", "Price.xml"},
      {"Offer.txt", "<MainProperty DataFormat=\"0\"/>", "Offer.txt.txt"},
  };
  for (const Case& c : cases) {
    CStoneFile stone("", false);
    stone.SetFileName(c.file_name);
    const std::string text = StoneText(c.main_property);
    EXPECT_EQ(stone.GetContentFileName(&text), c.content) << c.file_name << " " << c.main_property;
  }
  CTemplateFile templ("", false);
  templ.SetFileName("Offer.template");
  EXPECT_EQ(templ.GetFileStem(), "Offer");
  // Without a text to read the format from, the template still answers, with the ending that
  // DataFormat 0 gives above.
  EXPECT_EQ(templ.GetContentFileName(nullptr), "Offer.txt");
}

class ERModelFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::vector<test::ProjectBuilder::Table> tables;
    for (int i = 0; i < 8; ++i) tables.push_back({"T" + std::to_string(i), {"A", "B"}});
    test::ProjectBuilder("Shop").ERModel("Model", tables).WriteTo(folder_ / "Shop");
    CXmlDocument project;
    project.SetDocument(XmlLines({"<ER-Files>", "<ER-File FileName=\"Model.er\"/>", "</ER-Files>"}));
    // The cursor is moved to the ER-File element before the copy into entry_, since the tests pass
    // entry_ on without positioning it again.
    project.FindElement(nullptr);
    project.FindChildElement("ER-File");
    project.EnterElement();
    entry_ = project;
  }

  test::TempFolder folder_;
  CXmlDocument entry_;
};

// A lazy file reads only as far as a request needs. GetNode(5) caches nodes 0 to 5, hence six.
TEST_F(ERModelFileTest, LazyNodesAreCachedInFileOrderOnFirstUse) {
  CERModelFile file("", false);
  ASSERT_TRUE(file.LoadFromProject(folder_ / "Shop/", entry_, ""));
  EXPECT_EQ(file.GetName(), "Model");
  EXPECT_EQ(file.GetCachedNodeCount(), 0u);
  ASSERT_NE(file.GetNode(5), nullptr);
  EXPECT_EQ(file.GetNode(5)->GetName(), "T5");
  EXPECT_EQ(file.GetCachedNodeCount(), 6u);
  EXPECT_EQ(file.FindNode("T3"), file.GetNode(3));
  // An unknown name can be ruled out only after the last node, so this failed search raises the
  // count from 6 to 8.
  EXPECT_EQ(file.FindNode("Nowhere"), nullptr);
  EXPECT_EQ(file.GetCachedNodeCount(), 8u);
  EXPECT_EQ(file.GetNode(8), nullptr);
  // A file opened lazily refuses new nodes; the eager test below gets one from the same call.
  EXPECT_EQ(file.CreateNode(), nullptr);
  EXPECT_EQ(file.FindNode(""), nullptr);

  // Saved as it was read, the author of the file included.
  const std::string original = test::ReadFile(folder_ / "Shop/ERMOD/Model.er");
  // With a null project document no ER-File element is added, but the file itself is still
  // written, byte for byte as it was.
  ASSERT_TRUE(file.SaveToProject(folder_ / "Copy/", nullptr));
  EXPECT_EQ(test::ReadFile(folder_ / "Copy/ERMOD/Model.er"), original);
}

TEST_F(ERModelFileTest, EagerNodesAreAllReadAndEditsAreSaved) {
  CERModelFile file("", true);
  ASSERT_TRUE(file.LoadFromProject(folder_ / "Shop/", entry_, ""));
  EXPECT_EQ(file.GetCachedNodeCount(), 8u);
  std::vector<CStringEx> names;
  file.CollectNodeNames(names);
  EXPECT_EQ(names.size(), 8u);
  CERNode* node = file.CreateNode();
  ASSERT_NE(node, nullptr);
  node->SetName("Added");
  CXmlDocument project;
  test::StartDocument(project, "ER-Files");
  // The added node makes the file count as changed, so it is written. The second save further down
  // has no new edit and must leave the file times alone.
  ASSERT_TRUE(file.SaveToProject(folder_ / "Shop/", &project));
  EXPECT_NE(test::ReadFile(folder_ / "Shop/ERMOD/Model.er").find("Name=\"Added\""), std::string::npos);
  EXPECT_NE(project.text().find("<ER-File FileName=\"Model.er\"/>"), std::string::npos);
  // Unchanged: nothing written, the element still added.
  const auto times = test::FolderTimes(folder_ / "Shop");
  CXmlDocument second;
  test::StartDocument(second, "ER-Files");
  ASSERT_TRUE(file.SaveToProject(folder_ / "Shop/", &second));
  EXPECT_EQ(test::FolderTimes(folder_ / "Shop"), times);
  EXPECT_NE(second.text().find("<ER-File FileName=\"Model.er\"/>"), std::string::npos);

  // Never loaded, this file has no name to save under. The save has to fail and must not leave an
  // element behind.
  CERModelFile unnamed("", true);
  CXmlDocument none;
  test::StartDocument(none, "ER-Files");
  EXPECT_FALSE(unnamed.SaveToProject(folder_ / "Shop/", &none));
  // The space after "ER-File" matters: without it the search would also match the root element
  // ER-Files.
  EXPECT_EQ(none.text().find("ER-File "), std::string::npos);
}

// The path is cut after the later of the two separators, then at the last ".py" with all that
// follows it, so "Tools.py.txt" gives "Tools". The ".py" inside the folder "a.py" plays no part.
TEST(ScriptModules, NameIsTheFileNameWithoutItsLastPyEnding) {
  EXPECT_EQ(ModuleNameOfPath("D:\\SHOP\\MODULE/Tools.py"), "Tools");
  EXPECT_EQ(ModuleNameOfPath("MODULE/Tools.py.txt"), "Tools");
  EXPECT_EQ(ModuleNameOfPath("x\\a.py/b.py"), "b");
}

}  // namespace
}  // namespace vexo
