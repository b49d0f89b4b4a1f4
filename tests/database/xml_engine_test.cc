/*
 * Runs the XML database engine end to end: a test writes XML files to a temporary folder,
 * describes their tables with an ER model, sends SQL through cursors and checks rows, types and
 * error codes. XmlFolder bundles folder, server and opened database for tests that expect a
 * working setup; tests of failing models and folders build their own server. A table is read from
 * its file when a query first needs it, so a test may write or replace a file after the database
 * is open. Where possible, xmllint and sqlite3 give a second answer, and the closing test drives
 * the statement splitter alone.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "database/db_cursor.h"
#include "database/db_database.h"
#include "database/er_model_builder.h"
#include "database/published_settings.h"
#include "database/reading_cases.h"
#include "database/sqlite/sqlite_database.h"
#include "database/stone_builder.h"
#include "database/xml/select_splitter.h"
#include "database/xml/xml_database.h"
#include "database/xml/xml_server.h"
#include "foundation/xml_document.h"
#include "support/outside_tool.h"
#include "support/temp_folder.h"

namespace vexo {
namespace {

using test::ERModelBuilder;

// Several tests rely on its uneven entries: product 2 has Id both as attribute 2 and as element
// 20, the green variant has no Size, product 3 has no variants, and Price is written with a point
// and with a comma. The totals of one group, three products and three variants are repeated in
// expected results, so a change here must be carried through to them.
const char* const kCatalog = R"(<?xml version="1.0" encoding="UTF-8"?>
<Catalog>
  <Group Id="G1"/>
  <Product Id="1" Price="12.5"><Name>Stuhl für Kinder</Name>
    <Variant Color="rot"><Size>S</Size></Variant>
    <Variant Color="grün"/>
  </Product>
  <Product Id="2" Price="3"><Name>Tisch</Name><Id>20</Id>
    <Variant Color="blau"/>
  </Product>
  <Product Id="3" Price="12,5"><Name>O'Neil &amp; Söhne</Name></Product>
</Catalog>
)";

// A relation is entered on both sides: Product names Variant as its child and Variant names
// Product as its parent, with the child path extending the parent path. The number beside each
// field is its type code, which a cursor on a single table reports back, such as 5 for Price.
std::string CatalogModel(const std::string& file = "catalog.xml") {
  return ERModelBuilder()
      .Add({"Product", {{"Id", 3}, {"Name", 200}, {"Price", 5}}, file, "/Catalog/Product", {}, {"Variant"}})
      .Add({"Variant", {{"Color", 200}, {"Size", 200}}, file, "/Catalog/Product/Variant", {"Product"}, {}})
      .Add({"Group", {{"Id", 200}}, file, "/Catalog/Group", {}, {}})
      .Text();
}

// Asks a separate XML tool, so the expected value does not come from the engine under test. One
// trailing newline is removed; callers that compare with Rows add it again, because Rows ends each
// row with one. A failing tool is reported, yet its output is still returned.
std::string XPath(const std::string& file, const std::string& path) {
  const test::ToolResult result = test::RunTool("xmllint", {"--xpath", path, file});
  EXPECT_EQ(result.exit_code, 0) << result.output;
  std::string output = result.output;
  if (!output.empty() && output.back() == '\n') output.pop_back();
  return output;
}

// Members are destroyed in reverse order of declaration, so the server goes before the folder that
// holds its mirror file. Keep folder declared first.
struct XmlFolder {
  explicit XmlFolder(bool in_memory, const std::string& model = CatalogModel()) {
    folder.Write("catalog.xml", kCatalog);
    server.reset(CreateDBServerXML(in_memory, folder / "mirror.db"));
    // GoogleTest's ASSERT macros cannot be used in a constructor, so a failure here is recorded
    // and the test body still runs.
    EXPECT_TRUE(server->Initialise());
    database = static_cast<CDBDatabaseXML*>(server->OpenDatabase(folder.path().string(), model));
    EXPECT_TRUE(database->Open()) << database->GetError().GetText();
  }
  // The rows of a query, one line per row with "|" between values.
  std::string Rows(const std::string& statement) const {
    std::unique_ptr<CDBCursor> cursor(database->CreateCursor());
    // A failed query returns empty text, just as a query with no rows does; the added failure with
    // statement and error text is what tells the two apart.
    if (!cursor->SetStatement(statement) || !cursor->Open()) {
      ADD_FAILURE() << statement << ": " << cursor->GetNativeErrorCode() << " " << cursor->GetError().GetText();
      return {};
    }
    std::string rows;
    // MoveFirst is called only when there are rows, so an empty result skips the loop.
    for (bool more = cursor->GetRowCount() != 0 && cursor->MoveFirst(); more; more = cursor->MoveNext()) {
      for (int32_t i = 0; i < cursor->GetFieldCount(); ++i) {
        CTypedValue value;
        EXPECT_TRUE(cursor->GetFieldValue(i, value));
        rows += (i == 0 ? "" : "|") + std::string(value.GetText());
      }
      rows += "\n";
    }
    return rows;
  }
  test::TempFolder folder;
  std::unique_ptr<CDBServer> server;
  // Not owned here: the server deletes it, so the pointer is dangling once the server has been
  // reset.
  CDBDatabaseXML* database = nullptr;
};

TEST(XmlEngine, ParentAndChildRowsAgreeWithXmllintInMemoryAndInAMirrorFile) {
  // Stays in scope for the whole test, since the expected price text 12,500000 is the German form.
  test::PublishedSettings settings(test::PublishedSettings::Region::kGerman);
  for (const bool in_memory : {true, false}) {
    XmlFolder xml(in_memory);
    const std::string file = xml.folder / "catalog.xml";
    EXPECT_EQ(xml.Rows("select count(*) from Product"), XPath(file, "count(/Catalog/Product)") + "\n");
    // A child element wins over an attribute; NodeID is the position among siblings.
    EXPECT_EQ(xml.Rows("select Id, Name, NodeID_Parent from Product where Id >= 1 order by NodeID_Parent"),
              "1|Stuhl für Kinder|1\n20|Tisch|2\n3|O'Neil & Söhne|3\n");
    EXPECT_EQ(XPath(file, "string(/Catalog/Product[2]/Id)"), "20");
    EXPECT_EQ(XPath(file, "string(/Catalog/Product[3]/Name)"), "O'Neil & Söhne");
    // The same number serves as XPath index and as NodeID_Child, because a variant's NodeID_Child
    // equals its product's NodeID_Parent. The counts are 2, 1 and 0. Positions count products
    // only: the Group element stands before them in the file, yet the first product is 1.
    for (int parent = 1; parent <= 3; ++parent) {
      const std::string count = XPath(file, "count(/Catalog/Product[" + std::to_string(parent) + "]/Variant)");
      EXPECT_EQ(xml.Rows("select count(*) from Variant where NodeID_Child = " + std::to_string(parent)), count + "\n");
    }
    // The second variant has no Size, so its value reads as empty text and the row ends right
    // after the separator.
    EXPECT_EQ(xml.Rows("select Color, Size from Variant where NodeID_Child = 1"), "rot|S\ngrün|\n");
    EXPECT_EQ(xml.Rows("select p.Name, v.Color from Product p, Variant v where v.NodeID_Child = p.NodeID_Parent "
                       "and v.Color = 'blau'"),
              "Tisch|blau\n");
    // Numbers the file holds as "12.5" and "12,5" both read as 12.5 here.
    EXPECT_EQ(xml.Rows("select Price from Product where NodeID_Parent <> 2"), "12,500000\n12,500000\n");
    // GROUP is an SQL keyword, so the table name must be quoted. With neither parent nor child in
    // the model, its row is Id alone, with no NodeID column.
    EXPECT_EQ(xml.Rows("select * from \"Group\""), "G1\n");
    if (in_memory) continue;
    // The mirror file holds the rows and the indexes of the NodeID columns.
    const test::ToolResult mirror = test::RunTool(
        "sqlite3", {xml.folder / "mirror.db",
                    "select name from sqlite_master where type = 'index' order by name; select count(*) from Variant"});
    EXPECT_EQ(mirror.output, "Product_NodeID_Parent\nVariant_NodeID_Child\n3\n");
  }
}

TEST(XmlEngine, TablesLoadOnceAndWritesToTheMirrorSurviveOtherQueries) {
  XmlFolder xml(true);
  EXPECT_EQ(xml.Rows("select count(*) from \"Group\""), "1\n");
  EXPECT_EQ(xml.Rows("select count(*) from Variant"), "3\n");
  // Field returns an rvalue reference to the temporary builder, so the result has to be moved into
  // an object as here; a reference bound to it would dangle after this statement. The object must
  // also outlive the use of get(), which hands out a plain pointer to the stone it owns.
  const test::StoneBuilder insert = test::StoneBuilder(1).Field("Color", CTypedValue("neu"));
  ASSERT_TRUE(xml.database->WriteRecord("Variant", insert.get()));
  xml.folder.Write("catalog.xml", "<Catalog/>");  // never read again
  EXPECT_EQ(xml.Rows("select count(*) from Variant"), "4\n");
  // Product is first named here, after the file was emptied, and still gives 1 x 3 = 3 rows. It
  // was therefore loaded along with its child Variant by the earlier query.
  EXPECT_EQ(xml.Rows("select count(*) from \"Group\" g, Product p"), "3\n");
  // Reading the table again would give 0 rows from the emptied file; 4 shows that the three loaded
  // rows and the inserted one are still there.
  EXPECT_EQ(xml.Rows("select count(*) from Variant"), "4\n");
  EXPECT_FALSE(xml.database->ExecuteSQL("delete from Variant"));
  // The refused statement leaves its error on the mirror while the outer database stays at 0, so
  // the reason has to be fetched through GetMirror().
  EXPECT_EQ(xml.database->GetErrorCode(), 0);
  EXPECT_EQ(xml.database->GetMirror()->GetErrorCode(), DB_ERR_CALL_NOT_IMPLEMENTED);
}

TEST(XmlEngine, FieldTypesComeFromTheModelForOneTableAndAreTextForJoins) {
  XmlFolder xml(true);
  std::unique_ptr<CDBCursor> cursor(xml.database->CreateCursor());
  ASSERT_TRUE(cursor->SetStatement("select Id, Price from Product"));
  ASSERT_TRUE(cursor->Open());
  int32_t type = 0;
  ASSERT_TRUE(cursor->GetFieldType(1, type));
  EXPECT_EQ(type, 5);
  EXPECT_FALSE(cursor->GetFieldTypeByName("Missing", type));
  EXPECT_EQ(cursor->GetNativeErrorCode(), 12);
  EXPECT_EQ(cursor->GetError().GetText(), "Field with name 'Missing' does not exist.");
  // The open cursor takes a new statement without being closed. Id has type 3 in the model, but in
  // a join it is reported as 200.
  ASSERT_TRUE(cursor->SetStatement("select p.Id, v.Color from Product p, Variant v"));
  ASSERT_TRUE(cursor->Open());
  ASSERT_TRUE(cursor->GetFieldType(0, type));
  EXPECT_EQ(type, 200);
}

TEST(XmlEngine, EachLoaderAndSplitterErrorGivesItsCodeAndText) {
  test::TempFolder folder;
  folder.Write("catalog.xml", kCatalog);
  folder.Write("broken.xml", "<Catalog><Product></Catalog>");
  folder.Write("other.xml", "<Catalog><Product><Variant/></Product></Catalog>");
  std::filesystem::create_directory(folder.path() / "dir.xml");
  const std::string base = folder.path().string();
  struct Case {
    const char* name;
    ERModelBuilder::Table parent;
    ERModelBuilder::Table child;
    const char* statement;
    int native;
    std::string text;
  };
  const ERModelBuilder::Table product{"Product", {{"Id", 3}}, "catalog.xml", "/Catalog/Product", {}, {"Variant"}};
  const ERModelBuilder::Table variant{
      "Variant", {{"Color", 200}}, "catalog.xml", "/Catalog/Product/Variant", {"Product"}, {}};
  // Takes the table by value, so each case alters its own copy and product and variant stay as
  // declared.
  const auto with = [](ERModelBuilder::Table table, const char* file, const char* path) {
    table.xml_file = file;
    table.xml_path = path;
    return table;
  };
  // Each row changes one thing about a working setup. A lone unknown name after "from" is still
  // taken as a table and then fails the model lookup with code 6, whereas "from a b" yields no
  // table at all and gives code 5. A backslash in the stored file name comes out as a slash in the
  // message.
  const Case cases[] = {
      {"missing file", with(product, "none.xml", "/Catalog/Product"), variant, "select * from Product", 2,
       "File '" + base + "/none.xml' could not be found."},
      {"missing file in a stored folder", with(product, "xml\\none.xml", "/Catalog/Product"), variant,
       "select * from Product", 2, "File '" + base + "/xml/none.xml' could not be found."},
      {"not a file", with(product, "dir.xml", "/Catalog/Product"), variant, "select * from Product", 7,
       "File '" + base + "/dir.xml' was not loaded. Probably it is not a XML file?"},
      {"not well formed", with(product, "broken.xml", "/Catalog/Product"), variant, "select * from Product", 8,
       "XML-File '" + base + "/broken.xml' is not well formated."},
      {"no wrapper", with(product, "catalog.xml", "/Shop/Product"), variant, "select * from Product", 9,
       "XML-Path '/Shop' in file '" + base + "/catalog.xml' was not found."},
      {"unsupported path", with(product, "catalog.xml", "Product"), variant, "select * from Product", 10,
       "XML-Path 'Product' is not supported."},
      {"other file", product, with(variant, "other.xml", "/Catalog/Product/Variant"), "select * from Variant", 16,
       "Table 'Variant' and 'Product' are not in the same file."},
      {"not a child path", product, with(variant, "catalog.xml", "/Catalog/Variant"), "select * from Variant", 17,
       "Table 'Variant' is not a child XML-Path to table 'Product'."},
      {"child without its top table", product, variant, "select * from Variant v, Other o", 0, ""},
      {"unknown table", product, variant, "select * from Nothing", 6, "Table 'Nothing' was not found in ER-Model."},
      {"no statement", product, variant, "delete from Product", 3, "Unrecognized SQL Command. 'delete from Product')"},
      {"no table", product, variant, "select 1 from a b", 5, "No table found in SQL Command. 'select 1 from a b')"},
  };
  for (const Case& c : cases) {
    const std::string model = ERModelBuilder()
                                  .Add(c.parent)
                                  .Add(c.child)
                                  .Add({"Other", {{"Id", 200}}, "catalog.xml", "/Catalog/Group", {}, {}})
                                  .Text();
    // A new server for each case keeps tables loaded by one case from hiding the loading error of
    // the next. Opening the database must succeed even with a bad file or path; the error appears
    // only when the cursor is used.
    std::unique_ptr<CDBServer> server(CreateDBServerXML(true, ""));
    CDBDatabase* database = server->OpenDatabase(base, model);
    ASSERT_TRUE(database->Open()) << c.name;
    std::unique_ptr<CDBCursor> cursor(database->CreateCursor());
    const bool ok = cursor->SetStatement(c.statement) && cursor->Open();
    EXPECT_FALSE(ok) << c.name;
    EXPECT_EQ(cursor->GetErrorCode(), DB_ERR_DB_SPECIFIC) << c.name;
    EXPECT_EQ(cursor->GetNativeErrorCode(), c.native) << c.name;
    EXPECT_EQ(cursor->GetError().GetText(), c.text) << c.name;
  }
}

TEST(XmlEngine, HierarchyFaultsFailWithCode13) {
  test::TempFolder folder;
  folder.Write("catalog.xml", kCatalog);
  // C has two parents, A and B. The query names only A and still fails, so the check follows
  // relations down to children and does not stop at the tables in the statement.
  const std::string twice = ERModelBuilder()
                                .Add({"A", {{"Id", 3}}, "catalog.xml", "/Catalog/Product", {}, {"C"}})
                                .Add({"B", {{"Id", 3}}, "catalog.xml", "/Catalog/Group", {}, {"C"}})
                                .Add({"C", {{"Color", 200}}, "catalog.xml", "/Catalog/Product/Variant", {"A", "B"}, {}})
                                .Text();
  // A and B are each other's parent and child, so neither is the top of the hierarchy.
  const std::string cycle = ERModelBuilder()
                                .Add({"A", {{"Id", 3}}, "catalog.xml", "/Catalog/Product", {"B"}, {"B"}})
                                .Add({"B", {{"Id", 3}}, "catalog.xml", "/Catalog/Product/Variant", {"A"}, {"A"}})
                                .Text();
  const std::pair<std::string, std::string> models[] = {{twice, "select * from A"}, {cycle, "select * from B"}};
  for (const auto& [model, statement] : models) {
    std::unique_ptr<CDBServer> server(CreateDBServerXML(true, ""));
    CDBDatabase* database = server->OpenDatabase(folder.path().string(), model);
    ASSERT_TRUE(database->Open());
    std::unique_ptr<CDBCursor> cursor(database->CreateCursor());
    ASSERT_TRUE(cursor->SetStatement(statement));
    EXPECT_FALSE(cursor->Open());
    EXPECT_EQ(cursor->GetNativeErrorCode(), 13) << statement;
    EXPECT_NE(cursor->GetError().GetText().find("exists more than one hierarchy relation."), std::string::npos);
  }
}

TEST(XmlEngine, MissingFolderAndMissingMirrorGiveTheirCodes) {
  std::unique_ptr<CDBServer> server(CreateDBServerXMLFromText("1", ""));
  CDBDatabase* database = server->OpenDatabase("/nowhere/at/all", CatalogModel());
  // Created before the failed Open, so it has no mirror to work on: it accepts a statement, but
  // opening it gives code 18. The test never deletes it; it goes with the server.
  CDBCursor* early = database->CreateCursor();
  EXPECT_FALSE(database->Open());
  EXPECT_EQ(database->GetNativeErrorCode(), 1);
  EXPECT_EQ(database->GetError().GetText(), "Folder '/nowhere/at/all' could not be found.");
  EXPECT_FALSE(database->DropTable("Product"));
  EXPECT_EQ(database->GetNativeErrorCode(), 18);
  EXPECT_EQ(database->GetError().GetText(), "SQLite not initialised");
  ASSERT_TRUE(early->SetStatement("select * from Product"));
  EXPECT_FALSE(early->Open());
  EXPECT_EQ(early->GetNativeErrorCode(), 18);
  EXPECT_FALSE(early->MoveFirst());
  CStringEx name;
  EXPECT_FALSE(early->GetFieldName(4, name));
  EXPECT_EQ(early->GetError().GetText(), "Field with index '4' does not exist.");
}

TEST(XmlEngine, ReadingCasesAndLongValuesArriveWhole) {
  const auto cases = test::ReadingCases();
  ERModelBuilder::Table table{"Row", {}, "cases.xml", "/Rows/Row", {}, {}};
  std::string row = "<Row>";
  // Each case becomes one column and one element of a single row, so its name must be valid both
  // in XML and as a column. Only the double quote is escaped; a bare & or < in a stored text would
  // make the file not well formed.
  for (const auto& c : cases) {
    table.fields.push_back({c.name, static_cast<int>(c.column_type)});
    std::string escaped;
    for (const char ch : c.stored) escaped += ch == '"' ? std::string("&quot;") : std::string(1, ch);
    row += std::string("<") + c.name + ">" + escaped + "</" + c.name + ">";
  }
  row += "</Row>";
  for (const auto region : {test::PublishedSettings::Region::kGerman, test::PublishedSettings::Region::kEnglish}) {
    test::PublishedSettings settings(region);
    XmlFolder xml(true, ERModelBuilder().Add(table).Text());
    // Written after the database was opened, which works because the table is read only when the
    // cursor opens.
    xml.folder.Write("cases.xml", "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Rows>" + row + "</Rows>");
    std::unique_ptr<CDBCursor> cursor(xml.database->CreateCursor());
    ASSERT_TRUE(cursor->SetStatement("select * from Row"));
    ASSERT_TRUE(cursor->Open()) << cursor->GetError().GetText();
    ASSERT_TRUE(cursor->MoveFirst());
    for (const auto& c : cases) {
      CTypedValue value;
      ASSERT_TRUE(cursor->GetFieldValue(c.name, value)) << c.name;
      EXPECT_EQ(value.GetType(), c.expected_type) << c.name;
      switch (c.expected_type) {
        case AdoType::kDouble:
        case AdoType::kInteger:
          EXPECT_DOUBLE_EQ(value.GetDouble(), c.expected_number) << c.name;
          break;
        case AdoType::kDate:
          EXPECT_EQ(value.GetDateTime().GetTicks(), c.expected_ticks) << c.name;
          break;
        default:
          EXPECT_EQ(value.GetText(), c.expected_text) << c.name;
      }
    }
  }
}

// XML that declares no encoding is UTF-8; a file of older days written in
// 1252 without a declaration reads as before.
TEST(XmlEngine, AFileThatDeclaresNoEncodingIsReadAsUtf8WhenItsBytesAreUtf8) {
  const std::string model =
      ERModelBuilder().Add({"Product", {{"N", 200}, {"T", 200}}, "shop.xml", "/Shop/Product", {}, {}}).Text();
  struct Case {
    const char* name;
    std::string declaration;
    std::string umlaut;  // the bytes of "ä" in the file
  };
  const std::vector<Case> cases = {
      {"no declaration, UTF-8", "", "\xC3\xA4"},
      {"declaration without encoding, UTF-8", "<?xml version=\"1.0\"?>\n", "\xC3\xA4"},
      {"declared UTF-8", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n", "\xC3\xA4"},
      {"no declaration, 1252", "", "\xE4"},
      {"declared ISO-8859-1", "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n", "\xE4"},
  };
  // The code page is global to the process, so it is saved here and put back at the end. The
  // checks in between are EXPECT, not ASSERT, so that a mismatch does not leave the test before
  // the restore.
  const uint32_t before = XmlLocalCodePage.load();
  for (const uint32_t local : {1252U, 65001U}) {
    XmlLocalCodePage = local;
    for (const Case& c : cases) {
      XmlFolder xml(true, model);
      // The umlaut goes into an attribute and an element, so both are checked for decoding. A
      // single byte E4 before a quote or an "n" is not valid UTF-8, which is how the undeclared
      // 1252 file can be told apart, whatever the local code page is.
      xml.folder.Write("shop.xml", c.declaration + "<Shop><Product N=\"" + c.umlaut + "\"><T>Gr" + c.umlaut +
                                       "n</T></Product><Product N=\"plain\"/></Shop>");
      EXPECT_EQ(xml.Rows("select N, T from Product"), "\xC3\xA4|Gr\xC3\xA4n\nplain|\n") << c.name << " " << local;
    }
  }
  XmlLocalCodePage = before;
}

// Every order of deletion leaves nothing behind (the sanitizers judge), also
// with a database opened twice, which replaces its mirror.
TEST(XmlEngine, ServersDatabasesAndCursorsDeleteInAnyOrder) {
  // Even orders keep the mirror in memory, odd ones in a file. Order 0 deletes nothing itself,
  // leaving database and cursors to the server.
  for (int order = 0; order < 4; ++order) {
    XmlFolder xml(order % 2 == 0);
    CDBCursor* first = xml.database->CreateCursor();
    CDBCursor* second = xml.database->CreateCursor();
    ASSERT_TRUE(first->SetStatement("select * from Variant"));
    ASSERT_TRUE(first->Open());
    ASSERT_TRUE(second->SetStatement("select * from Product"));
    ASSERT_TRUE(second->Open());
    switch (order) {
      case 0:
        break;
      case 1:
        delete first;
        // A deleted cursor takes itself off its database's list, so the database will not delete
        // it a second time.
        EXPECT_EQ(xml.database->GetCursorList().size(), 1U);
        break;
      case 2:
        ASSERT_TRUE(xml.database->Open());
        EXPECT_FALSE(first->Open());  // its mirror is gone
        EXPECT_EQ(first->GetNativeErrorCode(), 18);
        delete second;
        break;
      case 3:
        // The database leaves the server's list when deleted directly, so the reset below does not
        // reach it again. Neither cursor may be touched from here on.
        delete xml.database;
        EXPECT_TRUE(xml.server->GetDatabaseList().empty());
        break;
    }
    xml.server.reset();
  }
}

TEST(SelectSplitter, FindsEveryTableNamedAfterTheFirstFrom) {
  CERModelFile model("test", false);
  model.SetXMLText(ERModelBuilder()
                       .Add({"Product", {}, "", "", {}, {}})
                       .Add({"ProductGroup", {}, "", "", {}, {}})
                       .Add({"Orders", {}, "", "", {}, {}})
                       .Text());
  CSelectSplitter splitter;
  // The splitter gets a pointer to the model, which is declared first and so outlives it.
  splitter.SetModel(&model);
  struct Case {
    const char* statement;
    std::vector<CStringEx> tables;
  };
  // Known tables come back in model order, not statement order: ProductGroup is written before
  // Product but listed after it. Names match as a whole, so ProductsX is not taken for Product,
  // and the Product before "from" in the last case is ignored.
  const Case cases[] = {
      {"select a from Product, Orders o", {"Product", "Orders"}},
      {"select * from ProductGroup g, Product p where g.id = p.id", {"Product", "ProductGroup"}},
      {"select * from Orders where x in (select id from Product)", {"Product", "Orders"}},
      {"select * from ProductsX", {"ProductsX"}},
      {"select Product.a from \"Orders\"", {"Orders"}},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(splitter.SplitSelectStatement(c.statement)) << c.statement;
    EXPECT_EQ(splitter.GetTableNames(), c.tables) << c.statement;
  }
  EXPECT_EQ(splitter.GetTableName(9), "");
}

}  // namespace
}  // namespace vexo
