#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "database/dataprovider/dataprovider_engine.h"
#include "engine/run/executor.h"
#include "foundation/xml_document.h"
#include "imdb/imdb.h"
#include "shop_project.h"
#include "support/outside_tool.h"
#include "support/temp_folder.h"

namespace vexo::engine {
namespace {

using test::RecordingListener;

constexpr const char* kDeclaration = "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\r\n";
constexpr const char* kNodeUI = "<NodeUI X=\"10\" Y=\"10\" CX=\"100\" CY=\"80\"/>\r\n";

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

// Batches and their items through a two-column relation: the outer entity
// reads Batch, and for each of its rows an inner cursor reads Item.
std::string WriteProject(const std::filesystem::path& root, const std::string& definition) {
  Write(root / "ERMOD/Links.er",
        std::string(kDeclaration) +
            "<Vexo-Layout-ER>\r\n<ER-Model>\r\n<Properties>\r\n<MainProperty Name=\"Links\" DBNameTest=\"DB\" "
            "DBNameProduction=\"DB\">\r\n" +
            kNodeUI + "</MainProperty>\r\n</Properties>\r\n<Nodes>\r\n<Node ObjectType=\"0\" Name=\"Batch\">\r\n" +
            "<Fields>\r\n" + Field("Code", 200) + Field("Day", 3) + Field("Label", 200) +
            "</Fields>\r\n<RelationsToChild>\r\n" + Relation() + "</RelationsToChild>\r\n" + kNodeUI +
            "</Node>\r\n<Node ObjectType=\"0\" Name=\"Item\">\r\n<Fields>\r\n" + Field("Id", 3) +
            Field("BatchCode", 200) + Field("BatchDay", 3) + Field("Name", 200) + "</Fields>\r\n<Relations>\r\n" +
            Relation() + "</Relations>\r\n" + kNodeUI + "</Node>\r\n</Nodes>\r\n</ER-Model>\r\n</Vexo-Layout-ER>\r\n");
  Write(root / "INFO/Down.ifs",
        std::string(kDeclaration) + "<Vexo-Layout-IFS>\r\n<IFS-Entity>\r\n<Properties>\r\n<MainProperty " +
            "Name=\"Down\" ERModelName=\"Links\">\r\n" + kNodeUI + "</MainProperty>\r\n</Properties>\r\n<Nodes>\r\n" +
            "<Node Name=\"Outer\" Main=\"1\" ERTableOrGlobalTableOrPropStoneTypeOrDBStoneName=\"Batch\" "
            "SortField=\"Label\">\r\n<ConnectionsToChild>\r\n<Connection Name=\"c\" ParentTable=\"Outer\" "
            "ChildTable=\"Inner\" ParentType=\"3\"/>\r\n</ConnectionsToChild>\r\n" +
            kNodeUI +
            "</Node>\r\n<Node Name=\"Inner\" Main=\"0\" ERTableOrGlobalTableOrPropStoneTypeOrDBStoneName=\"Item\" "
            "SortField=\"Name\">\r\n<Connections>\r\n<Connection Name=\"c\" ParentTable=\"Outer\" "
            "ChildTable=\"Inner\" ParentType=\"3\">\r\n<AllRelationsToUse>\r\n<RelationToUse RelationName=\"BI\" "
            "ParentTable=\"Batch\" ChildTable=\"Item\">\r\n<FieldInRelation ParentField=\"Code\" "
            "ChildField=\"BatchCode\" UseField=\"1\"/>\r\n<FieldInRelation ParentField=\"Day\" "
            "ChildField=\"BatchDay\" UseField=\"1\"/>\r\n</RelationToUse>\r\n</AllRelationsToUse>\r\n"
            "</Connection>\r\n</Connections>\r\n" +
            kNodeUI + "</Node>\r\n</Nodes>\r\n</IFS-Entity>\r\n</Vexo-Layout-IFS>\r\n");
  Write(root / "Links.vexoproj",
        std::string(kDeclaration) +
            "<Vexo-Layout-Project ProjectName=\"Links\">\r\n<DBDefinitions>\r\n<DBDefinition Name=\"DB\" " +
            definition +
            "/>\r\n</DBDefinitions>\r\n<ER-Files>\r\n<ER-File FileName=\"Links.er\"/>\r\n</ER-Files>\r\n"
            "<IFS-Files>\r\n<IFS-File FileName=\"Down.ifs\"/>\r\n</IFS-Files>\r\n<Stone-Files>\r\n"
            "</Stone-Files>\r\n<Template-Files>\r\n</Template-Files>\r\n<Python-Files>\r\n</Python-Files>\r\n"
            "</Vexo-Layout-Project>\r\n");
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

// Fills an instance from another process, then runs the IFS of a project
// whose database definition is `definition`: an inner cursor is made and
// deleted for each row of the outer one.
void RunAgainstAFilledInstance(const std::string& base, const std::string& definition) {
  imdb::CImdb holder;  // keeps the shared tables between the processes
  ASSERT_EQ(holder.Open(nullptr, base.c_str()), 1);
  const test::ToolResult filled =
      test::RunTool(VEXO_IMDB_QUERY, {"--base", base},
                    "create shared table Batch (Code varchar(10), Day int, Label varchar(10))\n"
                    "create shared table Item (Id int, BatchCode varchar(10), BatchDay int, Name varchar(10))\n"
                    "insert into Batch values ('A', 1, 'b1')\ninsert into Batch values ('B', 1, 'b2')\n"
                    "insert into Batch values ('C', 2, 'b3')\ninsert into Batch values ('B', 2, 'b5')\n"
                    "insert into Item values (1, 'A', 1, 'i1')\ninsert into Item values (2, 'A', 2, 'i2')\n"
                    "insert into Item values (3, 'B', 1, 'i3')\ninsert into Item values (4, 'B', 2, 'i4')\n"
                    "insert into Item values (5, 'C', 2, 'i5')\ninsert into Item values (7, 'B', 1, 'i7')\n"
                    "insert into Item values (8, 'D', 2, 'i8')\n");
  ASSERT_EQ(filled.exit_code, 0) << filled.output;
  ASSERT_EQ(filled.output.find("error"), std::string::npos) << filled.output;

  test::TempFolder folder;
  const std::string project = WriteProject(folder.path(), definition);
  XmlLocalCodePage = 65001;
  CExecutor executor(60, false, true, nullptr, nullptr);
  executor.production = true;
  ASSERT_TRUE(executor.OpenProject(project));
  RecordingListener listener;
  executor.BeginExecution(&listener, nullptr, 0);
  const bool result = executor.RunIFS(true, false, "Down");
  executor.EndExecution();
  ASSERT_TRUE(result) << ::testing::PrintToString(listener.AllTexts());
  std::vector<std::string> pairs;
  std::string outer;
  for (const auto& message : listener.messages) {
    if (message.entry.keyword.rfind("Hauptbedingung (", 0) != 0) continue;
    if (message.entry.entity == "Outer") outer = FieldOf(message.entry.description, "Label");
    if (message.entry.entity == "Inner") pairs.push_back(outer + " " + FieldOf(message.entry.description, "Name"));
  }
  EXPECT_EQ(pairs, (std::vector<std::string>{"b1 i1", "b2 i3", "b2 i7", "b3 i5", "b5 i4"}))
      << ::testing::PrintToString(listener.TextsOf("SQL-Abfrage"));
  // Every cursor of the run gave its table locks back.
  ASSERT_EQ(holder.ExecSql("delete from Item where Id = 8"), 1) << holder.GetLastError();
}

TEST(ImdbRun, AnIfsReadsTablesThatAnotherProcessFilled) {
  const std::string base = "ifsrun" + std::to_string(::getpid());
  RunAgainstAFilledInstance(base, "DBTypeToUse=\"3\" IMDB_SharedMemoryName=\"" + base + "\"");
}

// The same through the DataProvider engine, whose provider process names
// the in-memory engine (digit 3) for the provider "imdb". The engine reaches
// the provider through its default objects.
TEST(ImdbRun, AnIfsReadsTheInstanceThroughTheDataProviderDigitThree) {
  test::TempFolder scratch;
  const DataProviderObjectNames names;
  const std::string ready = scratch / "ready";
  const std::string log = scratch / "requests.log";
  const pid_t peer = ::fork();
  if (peer == 0) {
    ::execl(VEXO_DATAPROVIDER_PEER, VEXO_DATAPROVIDER_PEER, names.memory.c_str(), names.clients.c_str(),
            names.server.c_str(), "4096", log.c_str(), ready.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  for (int i = 0; i < 500 && !std::filesystem::exists(ready); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_TRUE(std::filesystem::exists(ready)) << "the provider process did not start";
  const std::string base = "dpifsrun" + std::to_string(::getpid());
  RunAgainstAFilledInstance(base,
                            "DBTypeToUse=\"4\" DataProvider_Provider=\"imdb\" "
                            "DataProvider_ProviderSpecific=\"" +
                                base + "\"");
  // The run asked the provider for its database.
  EXPECT_NE(test::ReadFile(log).find("imdb\t" + base), std::string::npos) << test::ReadFile(log);
  // A create request for the provider "quit" ends the provider process.
  int status = 0;
  for (int i = 0; i < 100 && ::waitpid(peer, &status, WNOHANG) == 0; ++i) {
    CDBServerDataProvider quit("quit", names);
    if (quit.Initialise()) static_cast<void>(quit.OpenDatabase("-", ""));
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

}  // namespace
}  // namespace vexo::engine
