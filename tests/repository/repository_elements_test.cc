// Whole-file functions, settings elements, field items, main properties,
// database templates and database stones.
#include <gtest/gtest.h>

#include "foundation/xml_document.h"
#include "model/module_object.h"
#include "repository/db_stone.h"
#include "repository/db_template_file.h"
#include "repository/project_constants.h"
#include "repository/project_settings.h"
#include "repository/whole_file.h"
#include "repository/work_paper_main_property.h"
#include "repository/work_paper_result_copies.h"
#include "support/outside_tool.h"
#include "support/temp_folder.h"
#include "support/xml_fixture.h"

namespace vexo {
namespace {

using test::XmlLines;

TEST(WholeFile, KeepsEveryByteAndLeavesTheTextOfAMissingFile) {
  test::TempFolder folder;
  // The explicit length of 10 is needed because the text contains a zero byte; without it the
  // string would end after "rtf1".
  const std::string binary("{\\rtf1\0\x01\xff}", 10);
  // Nothing here creates the folders a and b beforehand, so writing has to create them.
  ASSERT_TRUE(WriteWholeFile(folder / "a/b/c.rtf", binary));
  std::string read = "untouched";
  ASSERT_TRUE(ReadWholeFile(folder / "a/b/c.rtf", read));
  EXPECT_EQ(read, binary);
  read = "untouched";
  // A failed read must leave the caller's text alone, so the return value is the only sign of
  // failure.
  EXPECT_FALSE(ReadWholeFile(folder / "missing.txt", read));
  EXPECT_EQ(read, "untouched");
  ASSERT_TRUE(WriteWholeFile(folder / "empty.txt", ""));
  // An empty file is a successful read that replaces the old text, unlike a missing file.
  ASSERT_TRUE(ReadWholeFile(folder / "empty.txt", read));
  EXPECT_EQ(read, "");
  // Stored paths: any letter case and backslashes.
  ASSERT_TRUE(ReadWholeFile(folder.path().string() + "\\A\\B\\C.RTF", read));
  EXPECT_EQ(read, binary);
}

TEST(WholeFile, FingerprintsAreBase64OfTheMd5Digest) {
  EXPECT_EQ(ContentFingerprint(""), "1B2M2Y8AsgTpgAmY7PhCfg==");
  test::TempFolder folder;
  // The data is long and has a zero byte near its end. A fingerprint that stopped at that byte
  // would miss the tail and differ from the digest computed by openssl.
  const std::string text(100000, 'x');
  const std::string path = folder.Write("x.bin", text + std::string("\0tail", 5));
  const auto digest = test::RunTool("sh", {"-c", "openssl dgst -md5 -binary '" + path + "' | base64"});
  ASSERT_EQ(digest.exit_code, 0) << digest.output;
  std::string bytes;
  ASSERT_TRUE(ReadWholeFile(path, bytes));
  // The base64 tool ends its output with a line end, which the fingerprint lacks. An MD5 digest
  // has 16 bytes and gives 24 characters, so the tool does not wrap the line.
  EXPECT_EQ(ContentFingerprint(bytes) + "\n", digest.output);
}

TEST(WholeFile, FileTimesOfAMissingFileAreEmpty) {
  // Both texts start filled, so the test shows that they are cleared and not merely left as they
  // were.
  CStringEx created = "x";
  CStringEx modified = "y";
  GetFileTimesText("/nonexistent/file", created, modified, true);
  EXPECT_TRUE(created.empty());
  EXPECT_TRUE(modified.empty());
  test::TempFolder folder;
  GetFileTimesText(folder.Write("f.txt", "1"), created, modified, true);
  // The real time is not predictable, so only the length is compared: 19 characters with seconds,
  // 16 without. The last argument switches the seconds on.
  EXPECT_EQ(modified.size(), std::string("01.02.2026 10:11:12").size());
  GetFileTimesText(folder / "f.txt", created, modified, false);
  EXPECT_EQ(modified.size(), std::string("01.02.2026 10:11").size());
}

TEST(ProjectConstants, KeepTheFirstOfANameAndWriteInNameOrder) {
  CXmlDocument document;
  ASSERT_TRUE(document.SetDocument(XmlLines({
      "<ProjectConstants>",
      "<ProjectConstantsTest>",
      "<ProjectConstant Name=\"Zeta\"><ProjConstant_Assignment Expression=\"1\"/></ProjectConstant>",
      "<ProjectConstant Name=\"Price\"><ProjConstant_Assignment Expression=\"first\"/></ProjectConstant>",
      "<ProjectConstant Name=\"Price\"><ProjConstant_Assignment Expression=\"second\"/></ProjectConstant>",
      "<ProjectConstant Name=\"Alpha\"/>",
      "</ProjectConstantsTest>",
      "</ProjectConstants>",
  })));
  document.FindElement("ProjectConstants");
  // The constructor argument names the child element that a set reads. The document holds only the
  // test element, so the production set stays empty.
  CProjectConstant production("ProjectConstantsProduction");
  CProjectConstant test_set("ProjectConstantsTest");
  production.ReadXML(document);
  // Both sets read from the same document in turn, so the first read must leave the position where
  // the second can still find its element.
  test_set.ReadXML(document);
  EXPECT_EQ(production.size(), 0u);
  // Four elements give three constants, because the second Price is ignored and the first
  // expression stays.
  ASSERT_EQ(test_set.size(), 3u);
  CExpression value(ExpressionKind::kTemporary);
  ASSERT_TRUE(test_set.GetConstant("Price", value));
  EXPECT_EQ(value.GetText(), "first");
  // Only the content of the constant is taken over; the expression passed in keeps its own kind.
  EXPECT_EQ(value.kind, static_cast<int32_t>(ExpressionKind::kTemporary));
  EXPECT_FALSE(test_set.GetConstant("price", value));

  test::StartDocument(document, "ProjectConstants");
  test_set.WriteXML(document);
  const std::string& text = document.text();
  // Zeta was read first but must be written last, as the output follows the names and not the
  // order of reading.
  EXPECT_LT(text.find("Alpha"), text.find("Price"));
  EXPECT_LT(text.find("Price"), text.find("Zeta"));
}

TEST(ProjectSettings, ZoomFactorsAndOpenedModulesMergeWhatTheyRead) {
  CXmlDocument document;
  ASSERT_TRUE(document.SetDocument(XmlLines({
      "<OpenedModules ActiveModuleType=\"2\" ActiveModuleName=\"Main\">",
      "<OpenedModule Type=\"1\" Name=\"X\"/>",
      "<OpenedModule Type=\"1\" Name=\"X\"/>",
      "<OpenedModule Type=\"2\" Name=\"X\"/>",
      "<ZoomFactor ZoomFactorModuleName=\"A\" ZoomFactorZoomFactor=\"150\"/>",
      "<ZoomFactor ZoomFactorModuleName=\"A\" ZoomFactorZoomFactor=\"80\"/>",
      "</OpenedModules>",
  })));
  document.FindElement("OpenedModules");
  COpenedModules opened;
  opened.ReadXML(document);
  // Type and name together identify a module: the repeated type 1 entry is merged, while X with
  // type 2 counts separately.
  EXPECT_EQ(opened.entries().size(), 2u);
  EXPECT_EQ(opened.GetActiveModuleName(), "Main");
  // The text goes into a second document because the first one has already been moved through by
  // the read above.
  CXmlDocument zoom_document;
  ASSERT_TRUE(zoom_document.SetDocument(document.text()));
  zoom_document.FindElement("OpenedModules");
  CZoomFactors zoom;
  // Set before reading to show that ReadXML adds to the existing entries and does not clear them.
  // B therefore stays at index 0 and A follows at index 1.
  zoom.Set("B", 120);
  zoom.ReadXML(zoom_document);
  ASSERT_EQ(zoom.entries().size(), 2u);
  EXPECT_EQ(zoom.entries()[1].module_name, "A");
  // For a repeated module name the later factor wins: 80 replaces 150. Project constants do the
  // opposite and keep the first.
  EXPECT_EQ(zoom.entries()[1].zoom_factor, 80);

  CExternalEditors editors;
  editors.EditorForRTF = "old";
  CXmlDocument none;
  ASSERT_TRUE(none.SetDocument(XmlLines({"<Vexo-Layout-Project/>"})));
  none.FindElement(nullptr);
  // Without a matching element the old value must not survive, so reading resets the editor to
  // empty.
  editors.ReadXML(none);
  EXPECT_TRUE(editors.EditorForRTF.empty());
}

// A field element written by its item, read back into a fresh one.
template <class Item>
void RoundTrip(const Item& written, Item& read, const char* element) {
  // A failing ASSERT leaves only this helper, so the calling test still runs its own checks on the
  // item. Such asserts also require the helper to return void.
  CXmlDocument document;
  test::StartDocument(document, "Texts");
  ASSERT_TRUE(written.WriteXML(document));
  CXmlDocument again;
  ASSERT_TRUE(test::OpenChild(again, document.text(), element)) << document.text();
  // OpenChild leaves the element current; readers expect it entered.
  CXmlDocument entered;
  ASSERT_TRUE(entered.SetDocument(document.text()));
  entered.FindElement(nullptr);
  ASSERT_TRUE(entered.FindChildElement(element));
  // The position has to be inside the element before the item reads; finding the element alone is
  // not enough.
  entered.EnterElement();
  read.ReadXML(entered);
}

TEST(FieldItems, TextsAndLinksRoundTripWithoutOwnerKindOrView) {
  CWorkPaperModule module("SetGroupNameLater", ModuleType::kStone);
  CWorkPaperText text(3, "View", &module);
  text.Name = "Price";
  text.Comment = "net";
  text.content.SetText("Artikel.Preis");
  text.ContentTextMask = "#,##0.00";
  // Kind and view differ from the written text on purpose. They are not part of the XML, so 4 and
  // "Other" must still be there after reading.
  CWorkPaperText read(4, "Other", &module);
  RoundTrip(text, read, "Text");
  EXPECT_EQ(read.Name, "Price");
  EXPECT_EQ(read.Comment, "net");
  EXPECT_EQ(read.content.GetText(), "Artikel.Preis");
  EXPECT_EQ(read.ContentTextMask, "#,##0.00");
  EXPECT_EQ(read.owner_kind, 4);
  EXPECT_EQ(read.ifs_view, "Other");

  CWorkPaperLink link(3, "", &module);
  link.TargetFrame = "_blank";
  CXmlDocument document;
  test::StartDocument(document, "Links");
  ASSERT_TRUE(link.WriteXML(document));
  // The condition element is written even though the link was given no condition.
  EXPECT_NE(document.text().find("<Visibility_Condition"), std::string::npos);
  CWorkPaperLink without(3, "", &module);
  without.TargetFrame = "x";
  CXmlDocument bare;
  ASSERT_TRUE(bare.SetDocument(XmlLines({"<Links>", "<Link Name=\"L\"/>", "</Links>"})));
  bare.FindElement(nullptr);
  bare.FindChildElement("Link");
  bare.EnterElement();
  without.ReadXML(bare);
  // An absent attribute clears the field, so the "x" set before does not remain.
  EXPECT_TRUE(without.GetTargetFrame().empty());

  CWorkPaperText copy(0, "", nullptr);
  // A null source is accepted and leaves the name empty.
  copy.CopyFrom(nullptr);
  EXPECT_TRUE(copy.Name.empty());
  copy.CopyFrom(&text);
  // Copying differs from reading XML here: owner kind and view are taken over from the source.
  EXPECT_EQ(copy.owner_kind, 3);
  EXPECT_EQ(copy.ifs_view, "View");
}

TEST(FieldItems, ConstantCopiesAndResultCopiesNestTheirItem) {
  CWorkPaperConstantCopy constant;
  constant.Name = "Title";
  CXmlDocument document;
  test::StartDocument(document, "Constants");
  ASSERT_TRUE(constant.WriteXML(document));
  // The copy writes an outer element and, inside it, the item under the same element name. A
  // reader therefore has to go one level down to reach the item's own attributes.
  EXPECT_NE(document.text().find("<Constant>\r\n<Constant Name=\"Title\""), std::string::npos) << document.text();

  CXmlDocument empty_outer;
  ASSERT_TRUE(empty_outer.SetDocument(XmlLines({"<Constants>", "<Constant Name=\"x\"/>", "</Constants>"})));
  empty_outer.FindElement(nullptr);
  empty_outer.FindChildElement("Constant");
  empty_outer.EnterElement();
  CWorkPaperConstantCopy read;
  // The name "x" stands on the outer element and there is no inner one, so the read fails and the
  // name stays empty.
  EXPECT_FALSE(read.ReadXML(empty_outer));
  EXPECT_TRUE(read.Name.empty());

  CWorkPaperKeyCopy key;
  key.Name = "K";
  key.KeyResult = "found";
  key.values["b"] = CTypedValue(int32_t{42});
  // The names b and B are different entries. They are written in byte order, which puts capital
  // letters before small ones.
  key.values["B"] = CTypedValue("upper");
  CTextTableKeyValue column;
  column.KeyColumn = "Id";
  key.AddKeyValue(&column);
  test::StartDocument(document, "Keys");
  ASSERT_TRUE(key.WriteXML(document));
  const std::string& text = document.text();
  EXPECT_LT(text.find("Name=\"B\""), text.find("Name=\"b\""));
  CXmlDocument back;
  ASSERT_TRUE(back.SetDocument(text));
  back.FindElement(nullptr);
  back.FindChildElement("Key");
  back.EnterElement();
  CWorkPaperKeyCopy copy;
  // This entry is there to show that reading merges: "keep" plus the two stored values gives the
  // three counted below.
  copy.values["keep"] = CTypedValue("kept");
  ASSERT_TRUE(copy.ReadXML(back));
  EXPECT_EQ(copy.KeyResult, "found");
  EXPECT_EQ(copy.Name, "K");
  ASSERT_EQ(copy.GetKeyValues().size(), 1u);
  EXPECT_EQ(copy.GetKeyValues()[0]->KeyColumn, "Id");
  // The count has to come before the index accesses below, since indexing a name that is missing
  // would add it.
  EXPECT_EQ(copy.values.size(), 3u);
  EXPECT_EQ(copy.values["b"].GetType(), AdoType::kInteger);
  EXPECT_EQ(copy.values["b"].GetLong(), 42);

  CXmlDocument no_inner;
  ASSERT_TRUE(no_inner.SetDocument(XmlLines({"<Keys>", "<Key KeyResult=\"r\" TagPropertyResult=\"t\"/>", "</Keys>"})));
  no_inner.FindElement(nullptr);
  no_inner.FindChildElement("Key");
  no_inner.EnterElement();
  CWorkPaperKeyCopy lonely;
  // The result is false because the inner element is absent, but the attributes of the outer
  // element have been read by then and stay available.
  EXPECT_FALSE(lonely.ReadXML(no_inner));
  EXPECT_EQ(lonely.KeyResult, "r");
  EXPECT_EQ(lonely.TagPropertyResult, "t");
}

TEST(FieldItems, AGraphicWithoutSizesReadsZero) {
  CWorkPaperGraphic fresh(4, "", nullptr);
  EXPECT_EQ(fresh.PicSizeInPercent, 100);
  CXmlDocument document;
  ASSERT_TRUE(document.SetDocument(XmlLines({"<Graphics>", "<Graphic Name=\"Logo\"/>", "</Graphics>"})));
  document.FindElement(nullptr);
  document.FindChildElement("Graphic");
  document.EnterElement();
  fresh.ReadXML(document);
  // The starting value of 100 holds only for a new graphic. Once an element is read, a missing
  // size counts as 0 and does not fall back to 100.
  EXPECT_EQ(fresh.PicSizeInPercent, 0);
  EXPECT_EQ(fresh.PicWidth, 0);
  EXPECT_EQ(fresh.Name, "Logo");
}

// Reads a "MainProperty" element given as one line of attributes and
// children.
template <class Property>
void ReadMainProperty(Property& property, const std::string& element) {
  // Wraps the element in a parent, because the property expects the position to be inside
  // "MainProperty" when its read begins.
  CXmlDocument document;
  ASSERT_TRUE(document.SetDocument(XmlLines({"<Properties>", element, "</Properties>"})));
  document.FindElement(nullptr);
  ASSERT_TRUE(document.FindChildElement("MainProperty"));
  document.EnterElement();
  property.ReadXML(document);
}

TEST(MainProperties, RangeChecksAndAbsentAttributesReadAsZero) {
  CWorkPaperModule module("T", ModuleType::kTemplate);
  struct Case {
    const char* attributes;
    int32_t data_format, view1, mode, target;
  };
  const Case cases[] = {
      {"DataFormat=\"12\" TargetForTemplate=\"3\" WorkPaperProcessingMode=\"2\"", 0, 0, 0, 0},
      {"DataFormat=\"-1\" View1=\"5\" WorkPaperProcessingMode=\"1\" TargetForTemplate=\"2\"", 0, 5, 1, 2},
      {"DataFormat=\"11\" View1=\"6\"", 11, 0, 0, 0},
  };
  for (const Case& c : cases) {
    CTemplateMainProperty property(&module);
    ReadMainProperty(property, std::string("<MainProperty ") + c.attributes + "/>");
    EXPECT_EQ(property.DataFormat, c.data_format) << c.attributes;
    EXPECT_EQ(property.View1, c.view1) << c.attributes;
    EXPECT_EQ(property.WorkPaperProcessingMode, c.mode) << c.attributes;
    EXPECT_EQ(property.TargetForTemplate, c.target) << c.attributes;
    // None of the cases stores this flag, so it reads as false, although a newly made property
    // writes it as 1.
    EXPECT_FALSE(property.UseIFSView);
  }
}

TEST(MainProperties, FreshTemplateWritesAllContainersAndItemsTakeTheView) {
  CWorkPaperModule module("T", ModuleType::kTemplate);
  CTemplateMainProperty property(&module);
  CXmlDocument document;
  test::StartDocument(document, "Properties");
  ASSERT_TRUE(property.WriteXML(document));
  const std::string& text = document.text();
  // Empty containers are still written, each as an empty element, so the six names appear even
  // without any items.
  for (const char* container : {"<Constants/>", "<Keys/>", "<Texts/>", "<Areas/>", "<Links/>", "<Graphics/>"}) {
    EXPECT_NE(text.find(container), std::string::npos) << container << "\n" << text;
  }
  EXPECT_NE(text.find("SourceViewActive=\"1\""), std::string::npos);
  EXPECT_NE(text.find("View1=\"1\""), std::string::npos);
  EXPECT_NE(text.find("UseIFSView=\"1\""), std::string::npos);

  CTemplateMainProperty read(&module);
  ReadMainProperty(read,
                   "<MainProperty IFSView=\"Shop\"><Constants><Constant Name=\"C\"/></Constants>"
                   "<Keys><Key Name=\"A\"/><Key Name=\"B\"/></Keys></MainProperty>");
  ASSERT_EQ(read.keys.size(), 2u);
  EXPECT_EQ(read.keys[1]->Name, "B");
  // The view stands on the main property, not on the keys; reading hands it down to the items
  // together with the owner and the owner kind.
  EXPECT_EQ(read.keys[0]->GetIFSView(), "Shop");
  EXPECT_EQ(read.keys[0]->GetOwner(), &module);
  EXPECT_EQ(read.keys[0]->owner_kind, 4);
  read.SetIFSView("Other");
  // Changing the view later also reaches items that already exist, so they do not keep "Shop".
  EXPECT_EQ(read.keys[1]->GetIFSView(), "Other");
  // With two keys the valid indexes are 0 and 1, so 2 is refused. Removing index 0 then moves B to
  // the front.
  EXPECT_FALSE(read.RemoveKey(2));
  EXPECT_TRUE(read.RemoveKey(0));
  EXPECT_EQ(read.keys[0]->Name, "B");
  std::vector<CStringEx> names;
  read.GetConstantNames(names);
  EXPECT_EQ(names, std::vector<CStringEx>{"C"});

  CStoneMainProperty stone(nullptr);
  ReadMainProperty(stone, "<MainProperty TargetForTemplate=\"2\" AddOnValue=\"v\" DataFormat=\"5\"/>");
  EXPECT_EQ(stone.GetAddOnValue(), "v");
  EXPECT_EQ(stone.DataFormat, 5);
}

TEST(DBTemplateFile, FlagsDefaultsAndExactLookups) {
  // An object that has read nothing starts with its three flags on, and they are written as 1.
  CDBTemplateFile empty(nullptr);
  std::string text;
  ASSERT_TRUE(empty.SaveToString(text));
  EXPECT_NE(
      text.find("<DBTemplate ERModel=\"\" DropTables=\"1\" DeleteDBAfterNoHit=\"1\" DeleteDBTablesAfterNoHit=\"1\">"),
      std::string::npos)
      << text;
  EXPECT_NE(text.find("<Tables/>"), std::string::npos) << text;

  CDBTemplateFile file(nullptr);
  file.LoadFromString(XmlLines(
      {"<DBTemplateFile>", "<DBTemplate ERModel=\"Model\">", "<Tables>",
       "<Table TableName=\"Kunde\" CreateTable=\"0\"/>", "<Table TableName=\"Kunde\" CreateTable=\"1\"/>",
       "<Table TableName=\"Artikel\" CreateTable=\"1\"/>", "</Tables>", "</DBTemplate>", "</DBTemplateFile>"}));
  // The element is present but lacks the attribute, which reads as false; the starting value of
  // true does not apply here.
  EXPECT_FALSE(file.DropTables);
  EXPECT_EQ(file.GetERModelName(), "Model");
  EXPECT_EQ(file.GetTableCount(), 3u);
  // Kunde is listed twice and the first entry, with 0, decides. A name not in the list gives true.
  EXPECT_FALSE(file.GetCreateTable("Kunde"));
  EXPECT_TRUE(file.GetCreateTable("Fehlt"));
  EXPECT_EQ(file.FindTable("KUNDE"), nullptr);
  // The type of the argument picks the overload: a size_t removes by index, a CStringEx by name.
  // Index 3 is one past the last of three tables.
  EXPECT_FALSE(file.RemoveTable(size_t{3}));
  EXPECT_FALSE(file.IsModified());
  EXPECT_TRUE(file.RemoveTable(CStringEx("Kunde")));
  // With the first Kunde entry gone the answer turns to true, which is both the value of the
  // second entry and the answer for an unlisted name.
  EXPECT_TRUE(file.GetCreateTable("Kunde"));
  // Text that cannot be parsed leaves no old content behind: the flags return to their starting
  // values and the table list is empty.
  file.LoadFromString("not xml");
  EXPECT_TRUE(file.DropTables);
  EXPECT_EQ(file.GetTableCount(), 0u);
}

TEST(DBStone, ReadsClampsAndKeepsValueTypes) {
  CDBStone stone(nullptr);
  // An empty "DBStones" root is accepted as a stone without fields, whereas a "DBStoneFile"
  // without a stone inside is a failure.
  EXPECT_TRUE(stone.LoadFromString(XmlLines({"<DBStones/>"})));
  EXPECT_EQ(stone.GetFieldCount(), 0u);
  EXPECT_FALSE(stone.LoadFromString(XmlLines({"<DBStoneFile/>"})));
  // Processing types outside the range are read as 1, even from above: 4 gives 1, not 3.
  for (const auto& [stored, read] : std::vector<std::pair<int, int>>{{0, 1}, {4, 1}, {3, 3}}) {
    // The comparison with false inside ASSERT_FALSE means that loading must succeed.
    ASSERT_FALSE(
        stone.LoadFromString(XmlLines(
            {"<DBStoneFile>", "<DBStone ERModel=\"M\" Table=\"T\" ProcessingType=\"" + std::to_string(stored) + "\"/>",
             "</DBStoneFile>"})) == false);
    EXPECT_EQ(stone.GetProcessingType(), read);
  }
  CDBStoneField field(&stone, nullptr);
  field.SetFieldName("Id");
  field.FieldIsKey = true;
  field.SetValue(CTypedValue(int32_t{7}));
  field.SetAssigned(true);
  stone.AddField(field);
  // The same field is added twice on purpose; both entries are kept and saved, with no check for
  // duplicate names.
  stone.AddField(field);
  std::string text;
  ASSERT_TRUE(stone.SaveToString(text));
  CDBStone back(nullptr);
  ASSERT_TRUE(back.LoadFromString(text));
  ASSERT_EQ(back.GetFieldCount(), 2u);
  EXPECT_EQ(back.GetField(0)->GetValue().GetType(), AdoType::kInteger);
  EXPECT_EQ(back.GetField(0)->GetValue().GetLong(), 7);
  EXPECT_TRUE(back.GetField(0)->FieldIsKey);
  // The assigned flag was set before saving but is not stored, so a loaded field starts
  // unassigned.
  EXPECT_FALSE(back.GetField(0)->IsAssigned());
  EXPECT_EQ(back.GetField(0)->GetOwnerStone(), &back);
  // An index past the end gives null, so callers have to check the result before using it.
  EXPECT_EQ(back.GetField(2), nullptr);
  // Removing by name takes out one field only, so the second "Id" remains.
  EXPECT_TRUE(back.RemoveField("Id"));
  EXPECT_EQ(back.GetFieldCount(), 1u);

  CDBStoneContainer container;
  CDBStoneEntry entry;
  entry.name = "Row";
  // A new entry already brings its own stone, which is filled here by copying.
  entry.stone->CopyFrom(&stone);
  container.AddEntry(entry);
  container.SaveToString(text);
  CDBStoneContainer twice;
  twice.LoadFromString(text);
  // Loading appends to the container and does not replace its content, so the same text read twice
  // gives two entries.
  twice.LoadFromString(text);
  ASSERT_EQ(twice.entries().size(), 2u);
  EXPECT_EQ(twice.entries()[1]->name, "Row");
  EXPECT_EQ(twice.entries()[1]->stone->GetFieldCount(), 2u);
}

}  // namespace
}  // namespace vexo
