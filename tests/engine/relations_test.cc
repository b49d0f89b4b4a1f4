#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/run/executor.h"
#include "foundation/xml_document.h"
#include "shop_project.h"
#include "support/outside_tool.h"
#include "support/temp_folder.h"

namespace vexo::engine {
namespace {

using test::RecordingListener;

constexpr const char* kDeclaration = "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\r\n";
constexpr const char* kNodeUI = "<NodeUI X=\"10\" Y=\"10\" CX=\"100\" CY=\"80\"/>\r\n";

// Batches keyed by a text and a date, and their items. The keys hold
// quotes, dots, backslashes and NULL.
constexpr const char* kSql =
    "CREATE TABLE Batch(Code TEXT, Day DATE, Label TEXT);"
    "CREATE TABLE Item(Id INTEGER PRIMARY KEY, BatchCode TEXT, BatchDay DATE, Name TEXT);"
    "INSERT INTO Batch VALUES('O''Brien','2024-03-01','b1'),('St. John','2024-03-01','b2'),"
    "('a\\b','2024-03-02','b3'),(NULL,'2024-03-01','b4'),('St. John','2024-03-02','b5');"
    "INSERT INTO Item VALUES(1,'O''Brien','2024-03-01','i1'),(2,'O''Brien','2024-03-02','i2'),"
    "(3,'St. John','2024-03-01','i3'),(4,'St. John','2024-03-02','i4'),(5,'a\\b','2024-03-02','i5'),"
    "(6,NULL,'2024-03-01','i6'),(7,'St. John','2024-03-01','i7'),(8,'a.b','2024-03-02','i8');";

void Write(const std::filesystem::path& path, const std::string& bytes) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << bytes;
}

std::string Field(const std::string& name, int type) {
  return "<Field Name=\"" + name + "\" Type=\"" + std::to_string(type) + "\"/>\r\n";
}

std::string Relation() {
  return "<Relation Name=\"BI\" Type=\"1\" ParentTable=\"Batch\" ChildTable=\"Item\" ParentFields=\"Code@Day\" "
         "ChildFields=\"BatchCode@BatchDay\"/>\r\n";
}

// An IFS whose main entity reads `main_table` and whose child reads
// `child_table` through the relation BI, the pairs named as given.
std::string Ifs(const std::string& name, const std::string& main_table, const std::string& main_sort,
                const std::string& child_table, const std::string& child_sort, bool pairs_reversed) {
  const std::string pair1 = pairs_reversed ? "ParentField=\"BatchCode\" ChildField=\"Code\""
                                           : "ParentField=\"Code\" ChildField=\"BatchCode\"";
  const std::string pair2 =
      pairs_reversed ? "ParentField=\"BatchDay\" ChildField=\"Day\"" : "ParentField=\"Day\" ChildField=\"BatchDay\"";
  return std::string(kDeclaration) + "<Vexo-Layout-IFS>\r\n<IFS-Entity>\r\n<Properties>\r\n<MainProperty Name=\"" +
         name + "\" ERModelName=\"Links\">\r\n" + kNodeUI + "</MainProperty>\r\n</Properties>\r\n<Nodes>\r\n" +
         "<Node Name=\"Outer\" Main=\"1\" ERTableOrGlobalTableOrPropStoneTypeOrDBStoneName=\"" + main_table +
         "\" SortField=\"" + main_sort +
         "\">\r\n<ConnectionsToChild>\r\n<Connection Name=\"c\" ParentTable=\"Outer\" ChildTable=\"Inner\" "
         "ParentType=\"3\"/>\r\n</ConnectionsToChild>\r\n" +
         kNodeUI + "</Node>\r\n<Node Name=\"Inner\" Main=\"0\" ERTableOrGlobalTableOrPropStoneTypeOrDBStoneName=\"" +
         child_table + "\" SortField=\"" + child_sort +
         "\">\r\n<Connections>\r\n<Connection Name=\"c\" ParentTable=\"Outer\" ChildTable=\"Inner\" "
         "ParentType=\"3\">\r\n<AllRelationsToUse>\r\n<RelationToUse RelationName=\"BI\" ParentTable=\"Batch\" "
         "ChildTable=\"Item\">\r\n<FieldInRelation " +
         pair1 + " UseField=\"1\"/>\r\n<FieldInRelation " + pair2 +
         " UseField=\"1\"/>\r\n</RelationToUse>\r\n</AllRelationsToUse>\r\n</Connection>\r\n</Connections>\r\n" +
         kNodeUI + "</Node>\r\n</Nodes>\r\n</IFS-Entity>\r\n</Vexo-Layout-IFS>\r\n";
}

std::string WriteProject(const std::filesystem::path& root) {
  Write(root / "ERMOD/Links.er",
        std::string(kDeclaration) +
            "<Vexo-Layout-ER>\r\n<ER-Model>\r\n<Properties>\r\n<MainProperty Name=\"Links\" DBNameTest=\"DB\" "
            "DBNameProduction=\"DB\">\r\n" +
            kNodeUI + "</MainProperty>\r\n</Properties>\r\n<Nodes>\r\n<Node ObjectType=\"0\" Name=\"Batch\">\r\n" +
            "<Fields>\r\n" + Field("Code", 200) + Field("Day", 7) + Field("Label", 200) +
            "</Fields>\r\n<RelationsToChild>\r\n" + Relation() + "</RelationsToChild>\r\n" + kNodeUI +
            "</Node>\r\n<Node ObjectType=\"0\" Name=\"Item\">\r\n<Fields>\r\n" + Field("Id", 3) +
            Field("BatchCode", 200) + Field("BatchDay", 7) + Field("Name", 200) + "</Fields>\r\n<Relations>\r\n" +
            Relation() + "</Relations>\r\n" + kNodeUI + "</Node>\r\n</Nodes>\r\n</ER-Model>\r\n</Vexo-Layout-ER>\r\n");
  Write(root / "INFO/Down.ifs", Ifs("Down", "Batch", "Label", "Item", "Name", false));
  Write(root / "INFO/Up.ifs", Ifs("Up", "Item", "Name", "Batch", "Label", true));
  Write(root / "Links.vexoproj",
        std::string(kDeclaration) +
            "<Vexo-Layout-Project ProjectName=\"Links\">\r\n<DBDefinitions>\r\n<DBDefinition Name=\"DB\" "
            "DBTypeToUse=\"7\" SQLite_DatabaseFileName=\"links.db\"/>\r\n</DBDefinitions>\r\n<ER-Files>\r\n<ER-File "
            "FileName=\"Links.er\"/>\r\n</ER-Files>\r\n<IFS-Files>\r\n<IFS-File FileName=\"Down.ifs\"/>\r\n<IFS-File "
            "FileName=\"Up.ifs\"/>\r\n</IFS-Files>\r\n<Stone-Files>\r\n</Stone-Files>\r\n<Template-Files>\r\n"
            "</Template-Files>\r\n<Python-Files>\r\n</Python-Files>\r\n</Vexo-Layout-Project>\r\n");
  const test::ToolResult made = test::RunTool("sqlite3", {(root / "links.db").string(), kSql});
  EXPECT_EQ(made.exit_code, 0) << made.output;
  return (root / "Links.vexoproj").string();
}

// The value of a field in a row's description.
std::string FieldOf(const std::string& row, const std::string& field) {
  std::string name = field;
  name.resize(15, ' ');
  const size_t at = row.find("\r\n" + name + " = ");
  if (at == std::string::npos) return "?";
  const size_t start = at + 2 + 15 + 3;
  const size_t end = row.find(" (", start);
  std::string value = row.substr(start, end - start);
  value.erase(value.find_last_not_of(' ') + 1);
  return value;
}

// "outer inner" for every true row of the inner entity, in run order.
std::vector<std::string> Pairs(const RecordingListener& listener, const std::string& outer_field,
                               const std::string& inner_field) {
  std::vector<std::string> pairs;
  std::string outer;
  for (const auto& message : listener.messages) {
    if (message.entry.keyword.rfind("Hauptbedingung (", 0) != 0) continue;
    if (message.entry.entity == "Outer") outer = FieldOf(message.entry.description, outer_field);
    if (message.entry.entity == "Inner") {
      pairs.push_back(outer + " " + FieldOf(message.entry.description, inner_field));
    }
  }
  return pairs;
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

TEST(RelationFilters, BothDirectionsWithTwoColumnKeysGiveTheRowsOfAJoin) {
  struct Case {
    std::string ifs;
    std::string outer_field;
    std::string inner_field;
    std::string join;
  };
  const std::vector<Case> cases = {
      {"Down", "Label", "Name",
       "SELECT b.Label || ' ' || i.Name FROM Batch b JOIN Item i ON i.BatchCode = b.Code AND i.BatchDay = b.Day "
       "ORDER BY b.Label, i.Name"},
      {"Up", "Name", "Label",
       "SELECT i.Name || ' ' || b.Label FROM Item i JOIN Batch b ON i.BatchCode = b.Code AND i.BatchDay = b.Day "
       "ORDER BY i.Name, b.Label"},
  };
  for (const Case& c : cases) {
    test::TempFolder folder;
    const std::string project = WriteProject(folder.path());
    XmlLocalCodePage = 65001;
    CExecutor executor(60, false, true, nullptr, nullptr);
    executor.production = true;
    ASSERT_TRUE(executor.OpenProject(project));
    RecordingListener listener;
    executor.BeginExecution(&listener, nullptr, 0);
    const bool result = executor.RunIFS(true, false, c.ifs);
    executor.EndExecution();
    ASSERT_TRUE(result) << ::testing::PrintToString(listener.AllTexts());
    const test::ToolResult join = test::RunTool("sqlite3", {folder / "links.db", c.join});
    ASSERT_EQ(join.exit_code, 0) << join.output;
    EXPECT_EQ(Pairs(listener, c.outer_field, c.inner_field), Lines(join.output))
        << join.output << c.ifs << ::testing::PrintToString(listener.TextsOf("SQL-Abfrage"));
  }
}

}  // namespace
}  // namespace vexo::engine
