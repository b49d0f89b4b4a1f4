// Whole projects: loading from folders and archives, saving, and what a save
// writes.
#include "repository/project.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "foundation/base64.h"
#include "foundation/regional_settings.h"
#include "foundation/typed_value.h"
#include "repository/out_entry.h"
#include "repository/whole_file.h"
#include "support/outside_tool.h"
#include "support/project_builder.h"
#include "support/temp_folder.h"
#include "support/xml_fixture.h"

namespace vexo {
namespace {

using test::XmlLines;

// Collects message texts in order, so tests can compare the whole list and thereby the number of
// messages too. Each message must come with kind 0, type 1 and source 1.
class Messages : public CExecutionListener {
 public:
  void OnMessage(int32_t kind, const COutEntry& entry) override {
    EXPECT_EQ(kind, 0);
    EXPECT_EQ(entry.type, 1);
    EXPECT_EQ(entry.source, 1);
    texts.push_back(entry.text);
  }
  std::vector<CStringEx> texts;
};

// A project written by hand, with all five item kinds, stones of data
// formats 3, 4 and 5 and a database template, stored with other letter
// cases than the project file names them.
void WriteHandWrittenProject(const test::TempFolder& folder, const std::string& name) {
  const std::string root = name + "/";
  folder.Write(
      root + "Shop.vexoproj",
      XmlLines({"<Vexo-Layout-Project ProjectName=\"Shop\" LongDateFormat=\"7\" YearWithCentury=\"1\" "
                "DateSeparator=\".\" TimeSeparator=\":\" DecimalSymbol=\"\" DigitGroupingSymbol=\".\" "
                "CountOfDigitsAfterDecimal=\"-3\" PreviewType=\"2\" TranslateCodeFile=\"codes.txt\">",
                "<ProjectConstants>",
                "<ProjectConstantsTest>",
                "<ProjectConstant Name=\"Rabatt\"><ProjConstant_Assignment Expression=\"5\"/></ProjectConstant>",
                "</ProjectConstantsTest>",
                "<ProjectConstantsProduction/>",
                "</ProjectConstants>",
                "<DBDefinitions>",
                "<DBDefinition Name=\"Shop\" DBTypeToUse=\"7\" SQLite_DatabaseFileName=\"shop.db\"/>",
                "</DBDefinitions>",
                "<ExternalEditors EditorForRTF=\"write\"/>",
                "<ER-Files>",
                "<ER-File FileName=\"Model.er\"/>",
                "</ER-Files>",
                "<IFS-Files>",
                "<IFS-File FileName=\"Main.ifs\"/>",
                "</IFS-Files>",
                "<Stone-Files>",
                "<Stone-File FileName=\"Price.stone\"/>",
                "<Stone-File FileName=\"Row.stone\"/>",
                "<Stone-File FileName=\"Doc.stone\"/>",
                "</Stone-Files>",
                "<Template-Files>",
                "<Template-File FileName=\"Fill.template\"/>",
                "</Template-Files>",
                "<Python-Files>",
                "<Python-File FileName=\"Tools.py\"/>",
                "</Python-Files>",
                "</Vexo-Layout-Project>"}));
  // The order of the two elements matters: the load test expects the filter to be read and the
  // LastIFS that stands before it to be passed over.
  folder.Write(root + "Shop.vexogui", XmlLines({"<Vexo-Layout-GUI>", "<LastIFS LastIFSForExec=\"Main\"/>",
                                                "<LastFilter LastFilterIFS=\"ignored\"/>", "</Vexo-Layout-GUI>"}));
  // The project file says Model.er, but the folder is "ermod" and the file "MODEL.er". Loading has
  // to match both without regard to case.
  folder.Write(
      root + "ermod/MODEL.er",
      XmlLines({"<Vexo-Layout-ER>", "<ER-Model>", "<Properties>",
                "<MainProperty Name=\"Model\" Autor=\"Anna\"><NodeUI/></MainProperty>", "</Properties>", "<Nodes>",
                "<Node Name=\"Kunde\"><Fields><Field Name=\"Id\" Type=\"3\"/><Field "
                "Name=\"Name\"/></Fields><NodeUI/></Node>",
                "<Node Name=\"Artikel\"><Fields><Field Name=\"Preis\" Type=\"5\"/></Fields><NodeUI/></Node>",
                "</Nodes>", "</ER-Model>", "</Vexo-Layout-ER>"}));
  // The node marked Main="1" is the one that GetMainEntity must return.
  folder.Write(
      root + "INFO/main.IFS",
      XmlLines({"<Vexo-Layout-IFS>", "<IFS-Entity>", "<Properties>",
                "<MainProperty Name=\"Main\" ERModel=\"Model\"><NodeUI/></MainProperty>", "</Properties>", "<Nodes>",
                "<Node Name=\"Kunden\" Main=\"1\" "
                "ERTableOrGlobalTableOrPropStoneTypeOrDBStoneName=\"Kunde\"><NodeUI/></Node>",
                "</Nodes>", "</IFS-Entity>", "</Vexo-Layout-IFS>"}));
  // DataFormat 3 puts the content into a separate .vexotag file, stored here with yet another
  // case. The Text element names no IFS view of its own; the load test expects it to have "Main"
  // from the main property.
  folder.Write(
      root + "Stones/price.STONE",
      XmlLines({"<Vexo-Layout-Stone>", "<Stone>", "<Properties>",
                "<MainProperty Name=\"Price\" DataFormat=\"3\" IFSView=\"Main\">",
                "<Texts><Text Name=\"Betrag\"><Content_Assignment Expression=\"Artikel.Preis\"/></Text></Texts>",
                "</MainProperty>", "</Properties>", "</Stone>", "</Vexo-Layout-Stone>"}));
  folder.Write(root + "Stones/PRICE.vexotag", "<b>{Betrag}</b> \xc3\xbc");
  folder.Write(root + "Stones/Row.stone", XmlLines({"<Vexo-Layout-Stone>", "<Stone>", "<Properties>",
                                                    "<MainProperty Name=\"Row\" DataFormat=\"4\"/>", "</Properties>",
                                                    "</Stone>", "</Vexo-Layout-Stone>"}));
  // DataFormat 4 pairs the stone with a .db file of the same stem. The key field is stored as type
  // 3 and text "12", and must come back as the number 12.
  folder.Write(root + "Stones/Row.db",
               XmlLines({"<DBStoneFile>", "<DBStone ERModel=\"Model\" Table=\"Kunde\" ProcessingType=\"2\">",
                         "<Fields>", "<Field FieldName=\"Id\" FieldIsKey=\"1\" VariantType=\"3\" VariantValue=\"12\"/>",
                         "</Fields>", "</DBStone>", "</DBStoneFile>"}));
  folder.Write(root + "Stones/Doc.stone", XmlLines({"<Vexo-Layout-Stone>", "<Stone>", "<Properties>",
                                                    "<MainProperty Name=\"Doc\" DataFormat=\"5\"/>", "</Properties>",
                                                    "</Stone>", "</Vexo-Layout-Stone>"}));
  // DataFormat 5 pairs the stone with a .prop file. Property 332 is kept under group 330, while
  // the load test expects property 9 to be dropped.
  folder.Write(root + "Stones/Doc.prop",
               XmlLines({"<PropStoneFile>", "<PropStone>", "<Properties PropGroup=\"330\">",
                         "<Property InternalName=\"Titel\" Property=\"332\" ValueType=\"200\" ValueValue=\"Katalog\"/>",
                         "<Property InternalName=\"Fremd\" Property=\"9\" ValueType=\"200\" ValueValue=\"x\"/>",
                         "</Properties>", "</PropStone>", "</PropStoneFile>"}));
  folder.Write(root + "TEMPLATES/Fill.template",
               XmlLines({"<Vexo-Layout-Template>", "<Template>", "<Properties>",
                         "<MainProperty Name=\"Fill\" DataFormat=\"4\" SymbolicDBName=\"Shop\"/>", "</Properties>",
                         "</Template>", "</Vexo-Layout-Template>"}));
  // The template's .db file has its own root element, DBTemplateFile, and is matched without
  // regard to case as well.
  folder.Write(
      root + "TEMPLATES/fill.DB",
      XmlLines({"<DBTemplateFile>", "<DBTemplate ERModel=\"Model\" DropTables=\"0\">", "<Tables>",
                "<Table TableName=\"Kunde\" CreateTable=\"1\"/>", "</Tables>", "</DBTemplate>", "</DBTemplateFile>"}));
  folder.Write(root + "module/tools.py", "def f():\n    return 1\n");
}

// What a loaded project holds, as one text: equal texts mean equal projects.
std::string Describe(CProject& project) {
  // Covers names, node and field counts, contents and code, but not constants, database
  // definitions or editors; the save test checks those separately. Items are taken in list order,
  // so a changed order also makes the texts differ.
  std::string text = project.ProjectName + "|" + project.TranslateCodeFile + "|";
  for (auto& item : project.er_model_files) {
    text += item->GetName() + "=" + item->GetFileName() + ":";
    std::vector<CStringEx> names;
    item->CollectNodeNames(names);
    // FindNode may be dereferenced here because the name was just collected from the same file.
    for (const auto& name : names) text += name + "," + std::to_string(item->FindNode(name)->GetFieldCount()) + ";";
  }
  for (auto& item : project.ifs_files) {
    text += item->GetName() + ":" + std::to_string(item->GetEntityCount()) + ";";
  }
  for (auto& item : project.stone_files) {
    text += item->GetName() + ":" + item->GetContentText() + ";";
    text += std::to_string(item->GetMainProperty()->texts.size());
  }
  for (auto& item : project.template_files) text += item->GetName() + ":" + item->GetContentText() + ";";
  for (auto& item : project.module_files) text += item->GetName() + ":" + item->GetCode() + ";";
  return text;
}

// Loading publishes the project's number format through the regional settings, so they have to
// exist for the whole of each test.
class ProjectTest : public ::testing::Test {
 protected:
  void SetUp() override { CreateRegionalSettings(); }
  void TearDown() override { DestroyRegionalSettings(); }

  // Made new for each test and destroyed after TearDown, so tests cannot see each other's files.
  test::TempFolder folder_;
};

// Runs the same checks lazily and eagerly: when the ER nodes are read must not change what a
// caller sees.
TEST_F(ProjectTest, AHandWrittenProjectLoadsFromAMixedCaseFolderWithAnUmlaut) {
  WriteHandWrittenProject(folder_, "Projekt Müller");
  // Another letter case for the folder, and a backslash before the file.
  const std::string path = folder_.path().string() + "/PROJEKT Müller\\Shop.vexoproj";
  for (const bool eager : {false, true}) {
    CProject project;
    Messages messages;
    project.SetMessageSink(&messages);
    ASSERT_TRUE(project.Load(path, eager));
    // The message is built only on failure, so front() is not called on the empty list.
    EXPECT_TRUE(messages.texts.empty()) << messages.texts.front();
    // The folder is kept as the caller wrote it, with its letter case and the backslash at the
    // end, and not as it is spelled on disk.
    EXPECT_EQ(project.GetProjectFolder(), folder_.path().string() + "/PROJEKT Müller\\");
    EXPECT_EQ(project.GetBaseName(), "Shop");
    // The file holds 7 here and 2 for the preview type, yet they load as 2 and 0. The -3 for the
    // digits is taken over unchanged.
    EXPECT_EQ(project.LongDateFormat, 2);
    EXPECT_EQ(project.PreviewType, 0);
    EXPECT_EQ(project.CountOfDigitsAfterDecimal, -3);
    EXPECT_EQ(project.LastIFSForExec, "");  // "LastIFS" before "LastFilter" is not reached
    EXPECT_EQ(project.LastFilterIFS, "ignored");
    EXPECT_EQ(project.external_editors.EditorForRTF, "write");
    ASSERT_NE(project.db_definitions.FindByName("Shop"), nullptr);
    CExpression discount(ExpressionKind::kProjConstantAssignment);
    EXPECT_TRUE(project.test_constants.GetConstant("Rabatt", discount));

    CERModelFile* model = project.FindERModelFile("Model");
    ASSERT_NE(model, nullptr);
    // In the lazy pass this search is what reads the nodes. "Artikel" is the second one, so
    // "Kunde" is cached on the way.
    ASSERT_NE(model->FindNode("Artikel"), nullptr);
    EXPECT_EQ(model->FindNode("Kunde")->GetFieldCount(), 2);
    ASSERT_NE(project.FindIFSFile("Main"), nullptr);
    ASSERT_NE(project.FindIFSFile("Main")->GetMainEntity(), nullptr);
    EXPECT_EQ(project.FindIFSFile("Main")->GetMainEntity()->GetName(), "Kunden");
    CStoneFile* price = project.FindStoneFile("Price");
    ASSERT_NE(price, nullptr);
    EXPECT_EQ(price->GetContentText(), "<b>{Betrag}</b> \xc3\xbc");
    ASSERT_EQ(price->GetMainProperty()->texts.size(), 1u);
    EXPECT_EQ(price->GetMainProperty()->texts[0]->content.GetText(), "Artikel.Preis");
    EXPECT_EQ(price->GetMainProperty()->texts[0]->GetIFSView(), "Main");
    CDBStone* row = project.FindStoneFile("Row")->GetDBStone();
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->GetProcessingType(), 2);
    // The DB stone must point to the very main property of its stone file, not to an equal one;
    // the template below is held to the same rule.
    EXPECT_EQ(row->GetStoneMainProperty(), project.FindStoneFile("Row")->GetMainProperty());
    ASSERT_NE(row->FindField("Id"), nullptr);
    EXPECT_EQ(row->FindField("Id")->GetValue().GetLong(), 12);
    CPropStoneFile* doc = project.FindStoneFile("Doc")->GetPropStoneFile();
    ASSERT_NE(doc, nullptr);
    CTypedValue title;
    EXPECT_TRUE(doc->GetStone().GetPropertyValue("Titel", title));
    EXPECT_EQ(title.GetText(), "Katalog");
    EXPECT_EQ(doc->GetStone().FindProperty("Fremd"), nullptr);
    CDBTemplateFile* fill = project.FindTemplateFile("Fill")->GetDBTemplateFile();
    ASSERT_NE(fill, nullptr);
    EXPECT_FALSE(fill->DropTables);
    EXPECT_EQ(fill->GetOwningTemplate(), project.FindTemplateFile("Fill")->GetMainProperty());
    ASSERT_EQ(project.module_files.size(), 1u);
    EXPECT_EQ(project.module_files[0]->GetModuleName(), "Tools");
    EXPECT_EQ(project.module_files[0]->GetCode(), "def f():\n    return 1\n");
    // An empty decimal symbol publishes ",", so 1.5 keeps its fraction.
    CTypedValue number;
    number.SetDouble(1.5);
    // Only the first four characters are compared, so the number of further decimals is left open.
    EXPECT_EQ(number.GetText().substr(0, 4), "1,50");
    // The comma is used for output only. The setting itself stays empty, and a save would not turn
    // it into a comma.
    EXPECT_EQ(project.GetDecimalSymbol(), "");
    project.Close();
  }
}

// Goes through three saves: into a new folder, from the reloaded project into another one, and
// twice more over the first. The first two prove that nothing is lost, the others that unchanged
// items are not touched.
TEST_F(ProjectTest, SavesAreReloadedEqualAndRewriteOnlyWhatChanged) {
  WriteHandWrittenProject(folder_, "Projekt Müller");
  CProject project;
  ASSERT_TRUE(project.Load(folder_ / "Projekt Müller/Shop.vexoproj", true));
  const std::string saved = folder_ / "Saved";
  ASSERT_TRUE(project.Save(saved + "/Shop.vexoproj"));
  const test::FolderFiles first = test::ReadFolder(saved);
  // Saved files take their folder and name from the program and the project file, so
  // "PRICE.vexotag" in "Stones" becomes "STONES/Price.vexotag".
  EXPECT_TRUE(first.count("STONES/Price.vexotag"));
  EXPECT_TRUE(first.count("MODULE/Tools.py"));

  CProject reloaded;
  ASSERT_TRUE(reloaded.Load(saved + "/Shop.vexoproj", true));
  // Settings are not part of Describe, so the checks after it go through the GUI state, editors,
  // database definitions and constants one at a time.
  EXPECT_EQ(Describe(reloaded), Describe(project));
  EXPECT_EQ(reloaded.LastFilterIFS, "ignored");
  EXPECT_EQ(reloaded.external_editors.EditorForRTF, "write");
  EXPECT_EQ(reloaded.db_definitions.GetCount(), 1);
  CExpression discount(ExpressionKind::kProjConstantAssignment);
  EXPECT_TRUE(reloaded.test_constants.GetConstant("Rabatt", discount));
  EXPECT_EQ(discount.GetText(), "5");
  const std::string again = folder_ / "Again";
  ASSERT_TRUE(reloaded.Save(again + "/Shop.vexoproj"));
  // Comparing whole folders byte for byte also covers what Describe leaves out: if the reload had
  // lost anything that is written, the second save would differ.
  EXPECT_EQ(test::ReadFolder(again), first);

  // Times are taken right before the save, and every file is then checked in both directions. The
  // project file and the GUI state must be new, every item file must keep its time.
  const auto before = test::FolderTimes(saved);
  ASSERT_TRUE(project.Save(saved + "/Shop.vexoproj"));
  auto after = test::FolderTimes(saved);
  for (const auto& [file, time] : before) {
    const bool expected = file == "Shop.vexoproj" || file == "Shop.vexogui";
    EXPECT_EQ(after[file] != time, expected) << file;
  }

  // A change to one text marks the whole stone. The content file is written again with the stone
  // file, although its own text did not change.
  project.FindStoneFile("Price")->GetMainProperty()->texts[0]->Comment = "edited";
  ASSERT_TRUE(project.Save(saved + "/Shop.vexoproj"));
  const auto edited = test::FolderTimes(saved);
  // The comparison starts from the times after the previous save; against the first set the
  // project file would look changed even if this save had skipped it.
  for (const auto& [file, time] : after) {
    const bool expected = file == "Shop.vexoproj" || file == "Shop.vexogui" || file == "STONES/Price.stone" ||
                          file == "STONES/Price.vexotag";
    EXPECT_EQ(edited.at(file) != time, expected) << file;
  }
  project.Close();
  reloaded.Close();
}

// An archive is read-only to the program. It must load with the same content as the folder it was
// packed from, and saving it must report success without writing.
TEST_F(ProjectTest, AProjectPackedByZipLoadsEqualAndIsNeverWritten) {
  WriteHandWrittenProject(folder_, "Shop");
  const std::string archive = folder_ / "Shop.old.vexozip";
  // Packed from inside the folder, so entry names start at the project root with no "Shop/" before
  // them. The test needs sh and zip on the machine.
  const auto zipped = test::RunTool("sh", {"-c", "cd '" + (folder_ / "Shop") + "' && zip -qr '" + archive + "' ."});
  ASSERT_EQ(zipped.exit_code, 0) << zipped.output;
  CProject from_folder;
  // The folder version is loaded before the rename below takes its project file away.
  ASSERT_TRUE(from_folder.Load(folder_ / "Shop/Shop.vexoproj", true));
  // The archive names its project entry after itself.
  std::filesystem::rename(folder_ / "Shop/Shop.vexoproj", folder_ / "Shop/Shop.old.vexoproj");
  // This second call adds to the existing archive, which then holds the project under both names.
  const auto renamed =
      test::RunTool("sh", {"-c", "cd '" + (folder_ / "Shop") + "' && zip -q '" + archive + "' Shop.old.vexoproj"});
  ASSERT_EQ(renamed.exit_code, 0) << renamed.output;
  // The whole temporary folder is covered, so a changed archive and a stray new file would both be
  // noticed.
  const auto before = test::FolderTimes(folder_.path().string());
  for (const bool eager : {false, true}) {
    CProject from_archive;
    ASSERT_TRUE(from_archive.Load(archive, eager));
    EXPECT_TRUE(from_archive.IsReadFromArchive());
    // The base name is "Shop" although the archive is called Shop.old; for a path to a project
    // file SplitProjectPath keeps the ".old".
    EXPECT_EQ(from_archive.GetBaseName(), "Shop");
    EXPECT_EQ(from_archive.LastFilterIFS, "ignored");
    EXPECT_EQ(Describe(from_archive), Describe(from_folder));
    EXPECT_TRUE(from_archive.Save(archive));
    // Even a different target outside the archive gets nothing, and the call still answers true.
    EXPECT_TRUE(from_archive.Save(folder_ / "Elsewhere/Shop.vexoproj"));
    from_archive.Close();
  }
  EXPECT_EQ(test::FolderTimes(folder_.path().string()), before);
  from_folder.Close();
}

// First come four loads that fail as a whole, then a project in which single items are damaged.
// One CProject is used throughout, so a failed load must leave it fit for the next.
TEST_F(ProjectTest, LoadErrorsAreReportedAndNothingIsLost) {
  Messages messages;
  CProject project;
  project.SetMessageSink(&messages);
  // A bare file name has no separator and thus no folder, and is refused before any file is looked
  // for.
  EXPECT_FALSE(project.Load("Shop.vexoproj", false));
  EXPECT_FALSE(project.Load(folder_ / "missing.vexoproj", false));
  folder_.Write("Bad/Bad.vexoproj", XmlLines({"<Other/>"}));
  folder_.Write("Bad/Bad.vexogui",
                XmlLines({"<Vexo-Layout-GUI>", "<LastIFS LastIFSForExec=\"Seen\"/>", "</Vexo-Layout-GUI>"}));
  EXPECT_FALSE(project.Load(folder_ / "Bad/Bad.vexoproj", false));
  // The GUI state was read even though the project file was refused for its root element. With no
  // LastFilter element in the file, LastIFS is taken over here.
  EXPECT_EQ(project.LastIFSForExec, "Seen");
  folder_.Write("Empty/Empty.vexoproj", "");
  EXPECT_FALSE(project.Load(folder_ / "Empty/Empty.vexoproj", false));
  // Each failed load leaves exactly one message, in the order of the calls above.
  EXPECT_EQ(messages.texts,
            (std::vector<CStringEx>{"Project File: 'Shop.vexoproj' kein Pfad!",
                                    "Project File: '" + (folder_ / "missing.vexoproj") + "' ReadFile failed.",
                                    "Project File: bad format", "Project File: SetDocument failed."}));

  // A stone without its content file, a malformed ER model and an entry
  // without a file name.
  test::ProjectBuilder("Shop")
      .ERModel("Model", {{"Kunde", {"Id"}}})
      .Stone("Price", 3, "price")
      .Stone("Lost", 2, "{\\rtf1 lost}")
      .Stone("Gone", 3, "gone")
      .Module("Tools", "x = 1\n")
      .WriteTo(folder_ / "Shop");
  // Three kinds of damage follow: Lost keeps its stone file but not its content, Gone loses both,
  // and the ER model is cut off in the middle.
  std::filesystem::remove(folder_ / "Shop/STONES/Lost.rtf");
  std::filesystem::remove(folder_ / "Shop/STONES/Gone.stone");
  std::filesystem::remove(folder_ / "Shop/STONES/Gone.vexotag");
  folder_.Write("Shop/ERMOD/Model.er", "<Vexo-Layout-ER><ER-Model>");
  // The sink only appends, so the four earlier texts have to go first.
  messages.texts.clear();
  ASSERT_TRUE(project.Load(folder_ / "Shop/Shop.vexoproj", true));
  // Three items are damaged but two messages arrive, and the load as a whole still succeeds. Only
  // Price is left among the stones, while the broken model stays in its list with no nodes.
  EXPECT_EQ(messages.texts, (std::vector<CStringEx>{"File not loaded", "File not loaded"}));
  EXPECT_EQ(project.stone_files.size(), 1u);
  ASSERT_EQ(project.er_model_files.size(), 1u);
  EXPECT_EQ(project.er_model_files[0]->GetCachedNodeCount(), 0u);
  // What is there but unreadable is named with the parser's text; a missing
  // item is not.
  const std::vector<CStringEx>& unreadable = project.GetUnreadableItems();
  ASSERT_EQ(unreadable.size(), 2u) << ::testing::PrintToString(unreadable);
  // Finding the prefix at position 0 means that the text starts with it. The size check then shows
  // that the parser's reason follows, whose wording is left open.
  EXPECT_EQ(unreadable[0].rfind(folder_ / "Shop/ERMOD/Model.er: ", 0), 0u) << unreadable[0];
  EXPECT_GT(unreadable[0].size(), (folder_ / "Shop/ERMOD/Model.er: ").size());
  EXPECT_EQ(unreadable[1], folder_ / "Shop/STONES/Lost.rtf: the content file is missing");

  const std::string copy = folder_ / "Copy";
  ASSERT_TRUE(project.Save(copy + "/Shop.vexoproj"));
  // The model could not be parsed, so its old bytes are carried over as they are. Writing it from
  // its empty node list would destroy what the user still has on disk.
  EXPECT_EQ(test::ReadFile(copy + "/ERMOD/Model.er"), "<Vexo-Layout-ER><ER-Model>");
  // Lost is not in stone_files any more, yet its entry must survive the save, or the stone would
  // drop out of the project for good.
  EXPECT_NE(test::ReadFile(copy + "/Shop.vexoproj").find("<Stone-File FileName=\"Lost.stone\"/>"), std::string::npos);

  // A write that fails answers false and keeps the item listed.
  std::filesystem::remove(copy + "/STONES/Price.vexotag");
  // A folder with something in it now stands where the content file belongs. It can neither be
  // opened as a file nor removed by a plain delete, so the write has to fail.
  std::filesystem::create_directories(copy + "/STONES/Price.vexotag/blocked");
  EXPECT_FALSE(project.Save(copy + "/Shop.vexoproj"));
  // The project file is still written after the failure, and the items that follow the failing one
  // are listed too.
  const std::string listed = test::ReadFile(copy + "/Shop.vexoproj");
  EXPECT_NE(listed.find("<Stone-File FileName=\"Price.stone\"/>"), std::string::npos) << listed;
  EXPECT_NE(listed.find("<Python-File FileName=\"Tools.py\"/>"), std::string::npos);
  project.Close();
}

// Sends a file through a property stone, a save and a reload, and expects the same bytes and
// length back.
TEST_F(ProjectTest, APropertyStoneCarriesAFiveMegabyteFile) {
  std::string bytes(5 * 1024 * 1024, '\0');
  // The pattern gives 0, 16, 32, 49 and so on, cut to one byte. It includes zero bytes, so text
  // handling that stops at a zero would be caught.
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>((i * 131) >> 3);
  const std::string source = folder_.Write("payload.bin", bytes);
  test::ProjectBuilder("Shop")
      .Stone("Send", 5,
             "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\r\n<PropStoneFile><PropStone/></PropStoneFile>\r\n")
      .WriteTo(folder_ / "Shop");
  CProject project;
  ASSERT_TRUE(project.Load(folder_ / "Shop/Shop.vexoproj", true));
  CPropStone& stone = project.FindStoneFile("Send")->GetPropStoneFile()->GetStone();
  // The stone starts out empty, so the type is set before any property is addressed by name.
  ASSERT_TRUE(stone.SetType(1760, false));
  ASSERT_TRUE(stone.SetPropertyValue("Dateiname", CTypedValue(source.c_str())));
  // The path has to be in place before these calls, since it is the only link from the stone to
  // the payload.
  ASSERT_TRUE(stone.ApplyPropertyFunction(3));
  ASSERT_TRUE(stone.ApplyPropertyFunction(5));
  ASSERT_TRUE(project.Save(folder_ / "Out/Shop.vexoproj"));
  project.Close();

  CProject reloaded;
  // Loaded from the new folder, so the content can come only from what the save wrote there.
  ASSERT_TRUE(reloaded.Load(folder_ / "Out/Shop.vexoproj", false));
  const CPropStone& back = reloaded.FindStoneFile("Send")->GetPropStoneFile()->GetStone();
  CTypedValue content;
  ASSERT_TRUE(back.GetPropertyValue("FileContent", content));
  // The buffer is 16 bytes larger than the payload, so a result that is too long shows up and is
  // not cut to the right size. It is then shortened to the count that the decoder returns.
  std::string decoded(bytes.size() + 16, '\0');
  decoded.resize(
      static_cast<size_t>(DecodeBase64(content.GetText(), decoded.data(), static_cast<int32_t>(decoded.size()))));
  // Compared as a bool, so a failure does not print five megabytes.
  EXPECT_TRUE(decoded == bytes);
  CTypedValue length;
  ASSERT_TRUE(back.GetPropertyValue("FileLength", length));
  // 5 * 1024 * 1024 is 5242880, which fits into 32 bits.
  EXPECT_EQ(length.GetLong(), static_cast<int32_t>(bytes.size()));
  reloaded.Close();
}

// The GUI state belongs to the base name of the project file. Saving as Renamed has to write
// Renamed.vexogui and must not create one for Shop.
TEST_F(ProjectTest, SavingUnderANewNameWritesANewGuiStateAndCopiesNoItems) {
  test::ProjectBuilder("Shop").Module("Tools", "x = 1\n").WriteTo(folder_ / "Shop");
  CProject project;
  ASSERT_TRUE(project.Load(folder_ / "Shop/Shop.vexoproj", false));
  // Three different kinds of GUI state are set, none of which is part of the project file.
  project.zoom_factors_er.Set("Model", 150);
  project.opened_modules.Add(1, "Model");
  project.LastIFSForExec = "Main";
  ASSERT_TRUE(project.Save(folder_ / "Shop/Renamed.vexoproj"));
  EXPECT_FALSE(std::filesystem::exists(folder_ / "Shop/Shop.vexogui"));
  project.Close();
  // The same object is loaded again after Close. Exactly one entry per list shows that the state
  // was replaced by the file and not added to what was there before.
  ASSERT_TRUE(project.Load(folder_ / "Shop/Renamed.vexoproj", false));
  EXPECT_EQ(project.LastIFSForExec, "Main");
  ASSERT_EQ(project.zoom_factors_er.entries().size(), 1u);
  EXPECT_EQ(project.zoom_factors_er.entries()[0].zoom_factor, 150);
  ASSERT_EQ(project.opened_modules.entries().size(), 1u);
  project.Close();
  ASSERT_TRUE(project.Load(folder_ / "Shop/Shop.vexoproj", false));
  // Loading the project under its old name leaves the GUI state of the other name on disk.
  EXPECT_TRUE(std::filesystem::exists(folder_ / "Shop/Renamed.vexogui"));

  CProject other;
  other.New();
  // Name and folder come over, the base name and the items do not. The copy therefore has no file
  // of its own yet, and its module list is empty although the source has one module.
  other.CopySettingsFrom(project);
  EXPECT_EQ(other.GetProjectName(), "Shop");
  EXPECT_EQ(other.GetProjectFolder(), project.GetProjectFolder());
  EXPECT_TRUE(other.GetBaseName().empty());
  EXPECT_TRUE(other.module_files.empty());
  project.Close();
}

// Both separators are valid in one path, and the one further right ends the folder. The folder
// keeps that separator, so a file name can be appended directly.
TEST(ProjectPath, SplitsAtTheLaterSeparator) {
  CStringEx folder, file, base;
  ASSERT_TRUE(SplitProjectPath("/home/a\\Shop.old.vexoproj", folder, file, base));
  EXPECT_EQ(folder, "/home/a\\");
  EXPECT_EQ(file, "Shop.old.vexoproj");
  // Only the last ending is removed, so a dot inside the name survives.
  EXPECT_EQ(base, "Shop.old");
  ASSERT_TRUE(SplitProjectPath("C:\\x/y\\z/P.vexoproj", folder, file, base));
  EXPECT_EQ(folder, "C:\\x/y\\z/");
  // Without a separator there is no folder, and the split reports failure; the first load error
  // above comes from such a path.
  EXPECT_FALSE(SplitProjectPath("P.vexoproj", folder, file, base));
}

// A project made by New has no path yet, so closing it must not try to store a GUI state.
TEST(ProjectGui, ANewProjectWritesNoGuiStateAtClose) {
  test::TempFolder folder;
  CProject project;
  EXPECT_TRUE(project.New());
  project.Close();
  EXPECT_TRUE(test::ReadFolder(folder.path().string()).empty());
  // This check also counts directories, so an empty subfolder would not go unnoticed.
  EXPECT_TRUE(std::filesystem::is_empty(folder.path()));
}

}  // namespace
}  // namespace vexo
