/*
 * Runs shop projects whose rows come from a library behind a data bridge, or from property stones
 * and database stones stored in the IFS itself. A helper shapes the ShopProject or builds the
 * stone text, the project is written into a temporary folder, ShopRun executes it, and the checks
 * read the listener's messages by keyword. The bridge tests also read the journal that the library
 * keeps of the calls it received. The registry and the two row sources are driven directly as
 * well, without a project. The last part runs processes around hits and looks at the files they
 * move.
 */
#include <dlfcn.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/interpreter/stone_row_sources.h"
#include "engine/run/data_bridge_registry.h"
#include "engine/run/executor.h"
#include "foundation/xml_document.h"
#include "repository/db_stone.h"
#include "repository/prop_stone.h"
#include "repository/prop_stone_types.h"
#include "shop_project.h"
#include "support/expression_builder.h"
#include "support/temp_folder.h"

namespace vexo::engine {
namespace {

using test::RecordingListener;
using test::ShopProject;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

// Keeps the test bridge loaded, so that its journal outlives the run.
class BridgeJournal {
 public:
  // dlopen counts its callers, so as long as this handle is open another dlclose of the same
  // library does not unload it, and the journal in its memory stays readable.
  BridgeJournal() : handle_(dlopen(VEXO_TEST_BRIDGE, RTLD_NOW | RTLD_LOCAL)) {}
  ~BridgeJournal() {
    if (handle_ != nullptr) dlclose(handle_);
  }
  // The handle has one owner; a copy would close it a second time.
  BridgeJournal(const BridgeJournal&) = delete;
  BridgeJournal& operator=(const BridgeJournal&) = delete;
  [[nodiscard]] std::string Text() const {
    using Read = const char* (*)();
    // A library without this symbol gives "no journal", so a text check fails with a readable
    // value instead of calling through a null pointer.
    const auto read = reinterpret_cast<Read>(dlsym(handle_, "TestBridgeJournal"));
    return read != nullptr ? read() : "no journal";
  }

 private:
  void* handle_;
};

// The ER node of the bridge's table, and the entity Suppliers that reads it
// for each category through the relation CatSup.
void AddSuppliers(ShopProject& shop, const std::string& library, const std::string& interface_name = "Suppliers") {
  // Both arguments go into the attributes as they stand, so they must not hold characters that XML
  // needs escaped.
  shop.extra_er_nodes =
      "<Node ObjectType=\"3\" Name=\"Supplier\" DLLName=\"" + library + "\" DLLInterface=\"" + interface_name +
      "\" SQLCommand=\"all suppliers\">\r\n<Fields>\r\n<Field Name=\"Id\" Type=\"3\"/>\r\n<Field Name=\"Name\" "
      "Type=\"200\"/>\r\n<Field Name=\"CategoryId\" Type=\"3\"/>\r\n</Fields>\r\n<Relations>\r\n<Relation "
      "Name=\"CatSup\" Type=\"1\" ParentTable=\"Category\" ChildTable=\"Supplier\" ParentFields=\"Id\" "
      "ChildFields=\"CategoryId\"/>\r\n</Relations>\r\n<NodeUI X=\"1\" Y=\"1\" CX=\"1\" CY=\"1\"/>\r\n</Node>\r\n";
  // The connection c2 is written twice, here under the parent and again in the Suppliers node
  // below; name and table pair must agree.
  shop.categories_children =
      "<Connection Name=\"c2\" ParentTable=\"Categories\" ChildTable=\"Suppliers\" ParentType=\"3\"/>\r\n";
  // The two filters take different ways to the bridge: the WhereClause arrives through
  // SetWhereClause as Id > 0, the main condition through SetCondition as Name != 'Forge'.
  shop.extra_ifs_nodes =
      "<Node Name=\"Suppliers\" Main=\"0\" ERTableOrGlobalTableOrPropStoneTypeOrDBStoneName=\"Supplier\" "
      "SortField=\"Name\" WhereClause=\"Id &gt; 0\">\r\n" +
      test::ExpressionElement("Main_Condition", "Name != 'Forge'") +
      "<Connections>\r\n<Connection Name=\"c2\" ParentTable=\"Categories\" ChildTable=\"Suppliers\" "
      "ParentType=\"3\">\r\n<AllRelationsToUse>\r\n<RelationToUse RelationName=\"CatSup\" ParentTable=\"Category\" "
      "ChildTable=\"Supplier\">\r\n<FieldInRelation ParentField=\"Id\" ChildField=\"CategoryId\" "
      "UseField=\"1\"/>\r\n</RelationToUse>\r\n</AllRelationsToUse>\r\n</Connection>\r\n</Connections>\r\n"
      "<NodeUI X=\"500\" Y=\"10\" CX=\"100\" CY=\"80\"/>\r\n</Node>\r\n";
}

// The categories run in the order of their names, with the Ids 3, 2 and 1, and get 0, 1 and 2
// supplier rows. Of these three rows two are true, so the main condition still decides on rows
// that the bridge has handed over.
TEST(DataBridge, ServesTheRowsOfADllTableFilteredByTheParentRow) {
  // Declared first, so it is destroyed last and holds the library beyond the run.
  const BridgeJournal journal;
  test::TempFolder folder;
  ShopProject shop;
  AddSuppliers(shop, VEXO_TEST_BRIDGE);
  test::ShopRun run(shop.WriteTo(folder.path().string()));
  ASSERT_TRUE(run.result) << ::testing::PrintToString(run.listener.AllTexts());
  EXPECT_THAT(run.listener.TextsOf("Suppliers"),
              ElementsAre("Datenbank(DLL-Tabelle)='Supplier', Zeilen=0", "Datenbank(DLL-Tabelle)='Supplier', Zeilen=1",
                          "Datenbank(DLL-Tabelle)='Supplier', Zeilen=2"));
  const std::vector<std::string> rows = test::TrueRows(run.listener, "Suppliers");
  ASSERT_EQ(rows.size(), 2U);
  EXPECT_THAT(rows[0], HasSubstr("DLL: " VEXO_TEST_BRIDGE "\r\nDLL: Suppliers\r\n"));
  EXPECT_THAT(rows[0], HasSubstr("Gartenbau Müller"));
  EXPECT_THAT(rows[1], HasSubstr("Acme"));
  const std::vector<std::string> calls = run.listener.DescriptionsOf("SQL-Abfrage(Execute)");
  ASSERT_EQ(calls.size(), 3U);
  // The third call belongs to the category with Id 1: the parent's Id is handed over as the value
  // of the child field CategoryId. The text also fixes the order in which the bridge is told its
  // settings.
  EXPECT_EQ(calls[2],
            "SetParameters();SetCondition(Name != 'Forge');SetRelationValues(CategoryId=1,);"
            "SetSQLCommand(all suppliers,);SetWhereClause(Id > 0);SetOrder(Name,1);");
  // Read while the run object still exists, so the closing calls checked below must have been made
  // by the time its constructor returned.
  const std::string text = journal.Text();
  EXPECT_THAT(text, HasSubstr("GetDataBridgeManager(60);OpenTable(Suppliers,Catalogue,Supplier,Suppliers,er);"));
  // Loaded once, every table closed before it is deleted, the manager
  // finished and released before it is closed.
  EXPECT_EQ(text.find("GetDataBridgeManager"), text.rfind("GetDataBridgeManager"));
  EXPECT_THAT(text, HasSubstr("Close;Delete;"));
  EXPECT_THAT(text, HasSubstr("Finish;Release;CloseDataBridgeManager;"));
}

// Here the bridge's table serves as the structure of a temporary global table of the main entity,
// so the bridge is asked to create it and to drop it again.
TEST(DataBridge, MakesAndDropsTheTemporaryGlobalTablesOfItsTables) {
  const BridgeJournal journal;
  test::TempFolder folder;
  ShopProject shop;
  AddSuppliers(shop, VEXO_TEST_BRIDGE);
  shop.main_global_table = true;
  shop.global_table_structure = "Supplier";
  test::ShopRun run(shop.WriteTo(folder.path().string()));
  ASSERT_TRUE(run.result) << ::testing::PrintToString(run.listener.AllTexts());
  const std::string text = journal.Text();
  // The physical name is "T" and 20 digits.
  EXPECT_THAT(text, HasSubstr("OpenTable(Suppliers,Catalogue,Supplier,Categories,er);Create(Supplier,21,1);Close;"));
  // Dropping opens the table anew, under the entity Categories as for Create, and closes it
  // afterwards. The 21 is the length of the physical name, 1 letter and 20 digits, which keeps the
  // expected text the same for whatever digits are drawn.
  EXPECT_THAT(text, HasSubstr("OpenTable(Suppliers,Catalogue,Supplier,Categories,er);Drop(Supplier,21,1);Close;"));
}

// Three ways to fail end in the same message: a library that cannot be loaded, one that loads but
// is no bridge, and a bridge that has no table of the wanted name.
TEST(DataBridge, AMissingLibraryOrTableFailsTheEntity) {
  for (const auto& [library, interface_name] : std::vector<std::pair<std::string, std::string>>{
           {"libnothing-at-all.so", "Suppliers"}, {"libc.so.6", "Suppliers"}, {VEXO_TEST_BRIDGE, "Nobody"}}) {
    // Each case gets its own folder and project, so nothing of a failed run reaches the next one.
    test::TempFolder folder;
    ShopProject shop;
    AddSuppliers(shop, library, interface_name);
    test::ShopRun run(shop.WriteTo(folder.path().string()));
    EXPECT_FALSE(run.result) << library;
    EXPECT_THAT(run.listener.TextsOf("Datenbankfehler"),
                ElementsAre("Die eingestellte Datenbank konnte nicht initialisiert werden."))
        << library;
  }
}

TEST(DataBridge, TheRegistryLoadsEachLibraryOnce) {
  const BridgeJournal journal;
  CDataBridgeRegistry registry;
  CDataBridge* first = registry.GetBridge(VEXO_TEST_BRIDGE, 60);
  ASSERT_NE(first, nullptr);
  // The second number differs, yet the same bridge comes back: the library name alone decides
  // whether a loaded bridge is used again.
  EXPECT_EQ(registry.GetBridge(VEXO_TEST_BRIDGE, 61), first);
  EXPECT_EQ(registry.GetBridge("libc.so.6", 60), nullptr);
  EXPECT_EQ(registry.GetBridge("", 60), nullptr);
  // An unknown table is a null result of OpenTable and leaves the bridge usable, as the next call
  // shows.
  EXPECT_EQ(first->OpenTable("Nobody", "I", "T", "E", ""), nullptr);
  EXPECT_NE(first->OpenTable("Suppliers", "I", "T", "E", ""), nullptr);
}

}  // namespace
}  // namespace vexo::engine

namespace vexo::engine {
namespace {

// Searches the type table from the front and returns the position of the code, or -1 when no type
// has it.
int32_t TypeIndexOf(int32_t code) {
  for (int32_t i = 0; i < GetPropStoneTypeCount(); ++i) {
    if (PropStoneTypes()[static_cast<size_t>(i)].code == code) return i;
  }
  return -1;
}

// Two stones of type 1320, which differ in their source, and one of type 1430. The third is there
// to be left out when rows of type 1320 are asked for.
std::string PropStonesText() {
  CPropStoneContainer stones;
  for (const char* source : {"a.txt", "b.txt"}) {
    CPropStone move(1320, true);
    move.SetPropertyValue("Quelldatei", CTypedValue(source));
    move.SetPropertyValue("Zieldatei", CTypedValue("out"));
    stones.AddPropStone(&move);
  }
  CPropStone other(1430, true);
  stones.AddPropStone(&other);
  std::string text;
  stones.SaveToString(text);
  return text;
}

// The stone "Other" lies between the two named "Row", and its quantity 5 would also meet Qty > 1.
// A row source that ignored the name would therefore show up as one row too many.
std::string DBStonesText() {
  CDBStoneContainer container;
  for (const auto& [name, quantity] :
       std::vector<std::pair<std::string, int32_t>>{{"Row", 1}, {"Other", 5}, {"Row", 7}}) {
    CDBStoneEntry entry;
    entry.name = name;
    CDBStoneField field(entry.stone.get(), nullptr);
    field.SetFieldName("Qty");
    CTypedValue value;
    value.SetLong(quantity);
    field.SetValue(value);
    entry.stone->AddField(field);
    container.AddEntry(entry);
  }
  std::string text;
  container.SaveToString(text);
  return text;
}

// The number after "__PST__:" may be the type's code or its position in the type table; both must
// lead to the same rows.
TEST(StoneRowSources, PropertyStonesOfATypeAreRowsByTypeCodeAndByTableIndex) {
  for (const int32_t number : {1320, TypeIndexOf(1320)}) {
    test::TempFolder folder;
    ShopProject shop;
    shop.products_table = "__PST__:" + std::to_string(number);
    // FieldCount is a column beside the stone's own properties; it is 2 here, for Quelldatei and
    // Zieldatei. The stone with a.txt fails the condition and the one with b.txt passes.
    shop.product_condition = "Quelldatei == 'b.txt' && FieldCount == 2";
    // The stones are an XML text of their own, stored as the content of an element, so their
    // markup has to be escaped.
    shop.ifs_main_property = "<IFSPropertyStones>" + test::XmlEscaped(PropStonesText()) + "</IFSPropertyStones>\r\n";
    test::ShopRun run(shop.WriteTo(folder.path().string()));
    ASSERT_TRUE(run.result) << number << ::testing::PrintToString(run.listener.AllTexts());
    const std::string rows = "Bausteine von Typ 'Datei verschieben', Zeilen=2";
    // The stones have no relation to the parent, so both rows come back for each of the three
    // categories. One true row in each makes the three hits below.
    EXPECT_THAT(run.listener.TextsOf("Products"), ElementsAre(rows, rows, rows));
    EXPECT_THAT(run.listener.TextsOf("Property Bausteine"),
                ElementsAre("Datei verschieben", "Datei verschieben", "Datei verschieben"));
    const std::vector<std::string> hits = test::TrueRows(run.listener, "Products");
    ASSERT_EQ(hits.size(), 3U);
    // rfind with position 0 tests the beginning of the text. The first property follows the entity
    // directly, without the line "Tabelle:" between them.
    EXPECT_EQ(hits[0].rfind("Entität: Products\r\nQuelldatei      = b.txt", 0), 0U) << hits[0];
  }
}

// A number that stands for no type fails the preparation of the level and with it the run, instead
// of giving an empty table.
TEST(StoneRowSources, AnUnknownPropertyStoneTypeIsATableThatWasNotFound) {
  test::TempFolder folder;
  ShopProject shop;
  shop.products_table = "__PST__:1321";
  test::ShopRun run(shop.WriteTo(folder.path().string()));
  EXPECT_FALSE(run.result);
  EXPECT_THAT(run.listener.TextsOf("Levelvorbereitung"),
              ElementsAre("Die Tabelle '__PST__:1321' wurde nicht gefunden."));
}

TEST(StoneRowSources, DatabaseStonesOfANameAreRowsAndTheirFieldsColumns) {
  test::TempFolder folder;
  ShopProject shop;
  shop.products_table = "__DBST__:Row";
  // Of the quantities 1 and 7 only 7 passes, once for each of the three categories.
  shop.product_condition = "Qty > 1";
  shop.ifs_main_property = "<IFSDBStones>" + test::XmlEscaped(DBStonesText()) + "</IFSDBStones>\r\n";
  test::ShopRun run(shop.WriteTo(folder.path().string()));
  ASSERT_TRUE(run.result) << ::testing::PrintToString(run.listener.AllTexts());
  const std::string rows = "Datenbankbausteine des Namen 'Row', Zeilen=2";
  EXPECT_THAT(run.listener.TextsOf("Products"), ElementsAre(rows, rows, rows));
  const std::vector<std::string> hits = test::TrueRows(run.listener, "Products");
  ASSERT_EQ(hits.size(), 3U);
  // Field names are filled up to 16 characters before the equals sign, here 3 letters and 13
  // blanks.
  EXPECT_THAT(hits[0], HasSubstr("Qty             = 7"));
}

// Uses the row sources without a run: name or type first, then Load, then MoveFirst before a field
// is read.
TEST(StoneRowSources, FieldsAreReadAndWrittenOnTheLoadedCopy) {
  CDBStoneRowSource db;
  db.SetStoneName("Row");
  ASSERT_TRUE(db.Load(DBStonesText()));
  EXPECT_EQ(db.GetRowCount(), 2);
  ASSERT_TRUE(db.MoveFirst());
  CTypedValue value;
  ASSERT_TRUE(db.GetFieldValueByName("Qty", value));
  EXPECT_EQ(value.GetLong(), 1);
  EXPECT_TRUE(db.SetFieldValueByName("Qty", CTypedValue(int32_t{9})));
  // The value written by name is read back by position, so both ways reach the same field of the
  // current row.
  ASSERT_TRUE(db.GetFieldValue(0, value));
  EXPECT_EQ(value.GetLong(), 9);
  EXPECT_FALSE(db.SetFieldValueByName("Nothing", value));
  ASSERT_TRUE(db.MoveNext());
  // The second row still has its 7: the write above changed the current row alone.
  ASSERT_TRUE(db.GetFieldValueByName("Qty", value));
  EXPECT_EQ(value.GetLong(), 7);
  EXPECT_FALSE(db.MoveNext());

  CPropStoneRowSource props;
  props.SetTypeName("Datei verschieben");
  ASSERT_TRUE(props.Load(PropStonesText()));
  // The type was given by its display name; the source finds the code for it.
  EXPECT_EQ(props.GetTypeCode(), 1320);
  EXPECT_EQ(props.GetRowCount(), 2);
  EXPECT_EQ(props.GetFieldCount(), 2);
  ASSERT_TRUE(props.MoveFirst());
  CStringEx name;
  ASSERT_TRUE(props.GetFieldName(1, name));
  EXPECT_EQ(name, "Zieldatei");
  // Field positions run from 0 to 1 here, so 2 is refused.
  EXPECT_FALSE(props.GetFieldName(2, name));
  EXPECT_TRUE(props.SetFieldValueByName("Zieldatei", CTypedValue("elsewhere")));
  ASSERT_TRUE(props.GetFieldValueByName("Zieldatei", value));
  EXPECT_EQ(value.GetText(), "elsewhere");

  CPropStoneRowSource unknown;
  unknown.SetTypeName("No such type");
  // Load succeeds even though the type is unknown. What tells the caller is the type code 0,
  // together with a row count of 0 and a MoveFirst that fails.
  ASSERT_TRUE(unknown.Load(PropStonesText()));
  EXPECT_EQ(unknown.GetTypeCode(), 0);
  EXPECT_EQ(unknown.GetRowCount(), 0);
  EXPECT_FALSE(unknown.MoveFirst());
}

}  // namespace
}  // namespace vexo::engine

namespace vexo::engine {
namespace {

// Makes the parent folders first. The stream is a temporary that closes at the end of its
// statement, so the bytes are written out before the function returns.
void WriteFile(const std::string& path, const std::string& bytes) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::ofstream(path, std::ios::binary) << bytes;
}

// A property stone whose properties are given as infix expressions.
std::string ProcessStone(int32_t type, const std::vector<std::pair<std::string, std::string>>& assignments) {
  CPropStoneFile file(nullptr);
  // The type has to be set before the loop, which looks the properties up by name in the stone.
  file.GetStone().SetType(type, true);
  for (const auto& [name, infix] : assignments) {
    CPropStoneProperty* property = file.GetStone().FindProperty(name);
    // A name that the type does not know is passed over without a message, so a misspelt property
    // stays without its expression.
    if (property != nullptr) test::SetExpressionFromInfix(property->expression, infix);
  }
  std::string text;
  file.SaveToString(text);
  return text;
}

// The stone's name serves as the entry's name too. An empty stone makes an entry with none set,
// and an empty validity lets the process run for each hit.
std::string ProcessEntry(const char* element, const std::string& stone, const std::string& validity) {
  return std::string("<") + element + " Name=\"" + stone + "\" PrePostProcessStone=\"" + stone + "\">\r\n" +
         test::ExpressionElement("Visibility_Condition", validity) + "</" + element + ">\r\n";
}

// The validity is tested row by row. A-1 has no stock, so MoveIt leaves its file in the folder
// "in", while H-1 and G-1 are moved to "out".
TEST(PrePostProcesses, RunAroundEachHitForItsRowWhenValid) {
  test::TempFolder folder;
  const std::string root = folder.path().string();
  for (const char* sku : {"H-1", "A-1", "G-1"}) WriteFile(root + "/in/" + sku + ".txt", sku);
  ShopProject shop;
  shop.prop_stones = {
      {"MoveIt", ProcessStone(1320, {{"Quelldatei", "'" + root + "/in/' + Sku + '.txt'"},
                                     {"Zieldatei", "'" + root + "/out/' + Sku + '.txt'"}})},
      {"CopyIt", ProcessStone(1430, {{"Quelldatei", "'a'"}, {"Zieldatei", "'b'"}})},
      {"Secret", ProcessStone(110, {{"Kennwort zum Öffnen", "'geheim'"}})},
  };
  // The number in a keyword such as PreProcess(2) is the place in its list, counted from 1: the
  // entry without a stone is PreProcess(2), the missing one PostProcess(1). Neither makes the run
  // fail.
  shop.products_lists = "<PreProcesses>\r\n" + ProcessEntry("PreProcess", "MoveIt", "Stock > 0") +
                        ProcessEntry("PreProcess", "", "") + ProcessEntry("PreProcess", "Secret", "Stock == 3") +
                        "</PreProcesses>\r\n<PostProcesses>\r\n" + ProcessEntry("PostProcess", "Missing", "") +
                        ProcessEntry("PostProcess", "CopyIt", "") + "</PostProcesses>\r\n";
  test::ShopRun run(shop.WriteTo(root));
  ASSERT_TRUE(run.result) << ::testing::PrintToString(run.listener.AllTexts());
  EXPECT_TRUE(std::filesystem::exists(root + "/out/H-1.txt"));
  EXPECT_TRUE(std::filesystem::exists(root + "/out/G-1.txt"));
  EXPECT_TRUE(std::filesystem::exists(root + "/in/A-1.txt"));
  EXPECT_FALSE(std::filesystem::exists(root + "/out/A-1.txt"));
  // Prepared once for each level of Products, that is for each category.
  const std::string no_stone = "Es ist kein Baustein eingestellt.";
  const std::string missing = "Der Baustein 'Missing' wurde im Projekt nicht gefunden.";
  EXPECT_THAT(run.listener.TextsOf("PreProcess(2)"),
              ElementsAre("Vorbereitung", no_stone, "Vorbereitung", no_stone, "Vorbereitung", no_stone));
  EXPECT_THAT(run.listener.TextsOf("PostProcess(1)"),
              ElementsAre("Vorbereitung", missing, "Vorbereitung", missing, "Vorbereitung", missing));
  std::vector<std::string> copies;
  for (const std::string& text : run.listener.TextsOf("PostProcess(2)")) {
    // "Ausführung" heads each execution and is left out. "Vorbereitung" would stay in the list, so
    // the check also shows that a preparation without trouble sends no message under this keyword.
    if (text != "Ausführung") copies.push_back(text);
  }
  EXPECT_THAT(copies, ElementsAre("CExecProcessFileCopy::Execute nicht implementiert!",
                                  "CExecProcessFileCopy::Execute nicht implementiert!",
                                  "CExecProcessFileCopy::Execute nicht implementiert!"));
  EXPECT_THAT(run.listener.TextsOf("Kennwort zum Öffnen"), ElementsAre("Wert='***'"));
  // Masking the value message is not enough: the password must not appear in the text or
  // description of any other message either, for example in one that shows the expression.
  for (const auto& message : run.listener.messages) {
    EXPECT_EQ(message.entry.text.find("geheim"), std::string::npos) << message.entry.text;
    EXPECT_EQ(message.entry.description.find("geheim"), std::string::npos) << message.entry.description;
  }
}

TEST(PrePostProcesses, AnEntityWithoutProcessesOpensNoGroupForThem) {
  test::TempFolder folder;
  ShopProject shop;
  test::ShopRun run(shop.WriteTo(folder.path().string()));
  ASSERT_TRUE(run.result);
  EXPECT_TRUE(run.listener.TextsOf("PreProcess").empty());
  EXPECT_TRUE(run.listener.TextsOf("PostProcess").empty());
}

}  // namespace
}  // namespace vexo::engine
