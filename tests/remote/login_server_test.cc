#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "remote/execution_facade.h"
#include "remote/service_peer.h"

namespace vexo::test {
namespace {

// Three catalogs: the first refuses its description, the second its
// project count, the third holds a project that fails, one that has no
// parameters and one whose middle parameter fails.
constexpr const char* kTree = R"({"lis_accounts": {"lis": "pw"}, "catalogs": [
  {"name": "Refused", "result": 44},
  {"name": "Uncounted", "count_result": 2, "projects": [{"sSymbolicName": "Hidden"}]},
  {"name": "Books", "comment": "All books", "projects": [
    {"sSymbolicName": "Broken", "result": 44},
    {"sSymbolicName": "Plain", "sServerName": "exec.example", "sServerPort": "2000", "sUserName": "anna",
     "sUserPassword": "s3", "sProjectName": "Shop", "sIFSName": "Catalogue", "sXMLVersion": "1",
     "sXMLFileName": "shop", "bCreateLOGFile": true},
    {"sSymbolicName": "Params", "parameters": [
      {"sName": "A", "sValue": "1", "sVisibleName": "First", "bVisible": true, "bPanelVisible": true},
      {"sName": "B", "result": 45},
      {"sName": "C", "sValue": "3"}]}]},
  {"name": "Empty", "projects": []}]})";

TEST(LoginServer, ACatalogTreeWithFailingNodesGivesTheRest) {
  ServicePeer peer(kTree);
  ASSERT_TRUE(peer.started());
  remote::CExecutionFacade facade;
  remote::CLisCatalogList catalogs;
  ASSERT_TRUE(facade.GetLoginServerProjects(u"127.0.0.1", peer.port(), u"lis", u"pw", catalogs));

  ASSERT_EQ(catalogs.size(), 2U);
  EXPECT_EQ(catalogs[0].symbolic_name, "Books");
  EXPECT_EQ(catalogs[0].comment, "All books");
  ASSERT_EQ(catalogs[0].projects.size(), 2U);
  const remote::CLisProject& plain = catalogs[0].projects[0];
  EXPECT_EQ(plain.symbolic_name, "Plain");
  EXPECT_EQ(plain.comment, "");
  EXPECT_EQ(plain.server_name, "exec.example");
  EXPECT_EQ(plain.server_port, "2000");
  EXPECT_EQ(plain.user_name, "anna");
  EXPECT_EQ(plain.user_password, "s3");
  EXPECT_EQ(plain.project_name, "Shop");
  EXPECT_EQ(plain.ifs_name, "Catalogue");
  EXPECT_EQ(plain.xml_version, "1");
  EXPECT_EQ(plain.xml_file_name, "shop");
  EXPECT_EQ(plain.create_log_file, 1);
  EXPECT_TRUE(plain.parameters.empty());
  const std::vector<remote::CLisParameter>& parameters = catalogs[0].projects[1].parameters;
  ASSERT_EQ(parameters.size(), 2U);
  EXPECT_EQ(parameters[0].name, "A");
  EXPECT_EQ(parameters[0].visible_name, "First");
  EXPECT_TRUE(parameters[0].visible);
  EXPECT_TRUE(parameters[0].panel_visible);
  EXPECT_EQ(parameters[1].name, "C");
  EXPECT_EQ(parameters[1].value, "3");
  EXPECT_FALSE(parameters[1].visible);
  EXPECT_EQ(catalogs[1].symbolic_name, "Empty");
  EXPECT_TRUE(catalogs[1].projects.empty());

  // One call a node, and none for a project without parameters.
  const std::vector<std::string> operations = peer.Operations();
  EXPECT_EQ(std::count(operations.begin(), operations.end(), "LIS-Project-GetParameter"), 3);
  EXPECT_EQ(operations.front(), "LIS-GetCountOfCatalogs");
  EXPECT_EQ(std::count(operations.begin(), operations.end(), "LIS-GetProject"), 3);
}

TEST(LoginServer, RefusedCredentialsFailTheDownload) {
  ServicePeer peer(kTree);
  ASSERT_TRUE(peer.started());
  remote::CExecutionFacade facade;
  remote::CLisCatalogList catalogs(1);
  EXPECT_FALSE(facade.GetLoginServerProjects(u"127.0.0.1", peer.port(), u"lis", u"wrong", catalogs));
  EXPECT_TRUE(catalogs.empty());
  EXPECT_EQ(facade.GetRemoteError(), 260);
  EXPECT_EQ(peer.Operations(), std::vector<std::string>{"LIS-GetCountOfCatalogs"});
}

}  // namespace
}  // namespace vexo::test
