#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "engine/labelling_shop.h"
#include "engine/run/parameter_text.h"
#include "remote/service_peer.h"
#include "support/outside_tool.h"
#include "support/temp_folder.h"

namespace vexo {
namespace {

// Values typed into the panel's parameter box that the run must read as
// they stand: backslashes and semicolons in every neighbourhood, a tab and
// line ends of each kind, also beside a backslash or a semicolon. (The
// reader trims each item, so a line end at a value's end goes as a blank does.)
const std::vector<std::string>& TypedValues() {
  static const std::vector<std::string> kValues = {
      "x\\",      "\\",       "a;b",      "a\\;b",      "a\\\\;b;",       "C:\\dir\\",
      "Pr\teise", "Pr\neise", "Pr\reise", "Pr\r\neise", "x\\\n;y\\\r\nz", "'\"\\;\nq"};
  return kValues;
}

// The text with each character that the table names replaced.
std::string Replaced(const std::string& text, const std::map<char, std::string>& table) {
  std::string out;
  for (const char c : text) {
    const auto found = table.find(c);
    out += found != table.end() ? found->second : std::string(1, c);
  }
  return out;
}

// A value as a script types it: in double quotes as it stands where that
// can be, else in $'...' with escapes.
std::string Typed(const std::string& value) {
  if (value.find_first_of("\r\n\"") == std::string::npos) return "\"" + value + "\"";
  return "$'" + Replaced(value, {{'\\', "\\\\"}, {'\'', "\\'"}, {'\n', "\\n"}, {'\r', "\\r"}}) + "'";
}

// An ASCII text as the service's log writes it in JSON.
std::string LoggedText(const std::string& text) {
  return "\"" + Replaced(text, {{'\\', "\\\\"}, {'"', "\\\""}, {'\t', "\\t"}, {'\n', "\\n"}, {'\r', "\\r"}}) + "\"";
}

// A plug-in folder whose one local project is the labelling shop: the panel
// shows its parameter Label, and MinPrice, which the panel does not show,
// stands behind it in the parameter text.
class PanelParametersTest : public ::testing::Test {
 protected:
  PanelParametersTest() {
    std::filesystem::copy_file(VEXO_PLUG_IN, folder / "VexoInDesignPlugIn.pln");
    project = test::LabellingShop().WriteTo((folder.path() / "shop").string());
    folder.Write("VexoInDesignPlugIn.ini",
                 "[Common]\r\nVersion=3\r\n[Catalog1]\r\nSymbolicName=Shop\r\nProjectsINI=shop.ini\r\n");
    folder.Write("shop.ini", "[Project0]\r\nSymbolicName=Labels\r\nProjectFile=" + project +
                                 "\r\nIFSName=Catalogue\r\nParameterName1=Label\r\nParameterValue1=none\r\n"
                                 "ParameterVisibleName1=Label\r\nParameterPanelVisible1=1\r\n"
                                 "ParameterName2=MinPrice\r\nParameterValue2=12\r\n");
  }

  test::ToolResult Run(const std::string& script) {
    const std::string path = folder.Write("script.txt", script);
    return test::RunTool("env",
                         {"HOME=" + folder.path().string(), VEXO_HOST, "--plug-in", folder / "VexoInDesignPlugIn.pln",
                          "--preferences", folder / "prefs/host", "--script", path});
  }

  test::TempFolder folder;
  std::string project;
};

TEST_F(PanelParametersTest, ALocalRunReadsEachTypedValueBackExactly) {
  for (const std::string& label : TypedValues()) {
    const test::ToolResult run =
        Run("panel\nselect 0xE4317 Labels\nset 0xE431C " + Typed(label) + "\nclick 0xE4315\nquit\n");
    ASSERT_EQ(run.exit_code, 0) << run.output;
    EXPECT_EQ(test::LabelledDescriptions(folder / "shop/shop.db"), test::LabelledAs(label)) << run.output;
  }
}

// The same entry from a login server: the execution service receives the
// parameter text with each value escaped, as the engine reads it.
TEST_F(PanelParametersTest, ARemoteRunSendsEachTypedValueEscaped) {
  test::ServicePeer service(R"({"accounts": {"anna": "Sesam"}})");
  ASSERT_TRUE(service.started());
  test::ServicePeer login(R"({"lis_accounts": {"lis": "Login"}, "catalogs": [{"name": "Remote", "projects": [
      {"sSymbolicName": "Far", "sServerName": "127.0.0.1", "sServerPort": ")" +
                          std::to_string(service.port()) + R"(", "sUserName": "anna", "sUserPassword": "Sesam",
       "sProjectName": "Shop", "sIFSName": "Catalogue", "sXMLVersion": "1", "sXMLFileName": "far.xml",
       "parameters": [{"sName": "Label", "sValue": "none", "sVisibleName": "Label", "bVisible": true,
                       "bPanelVisible": true},
                      {"sName": "MinPrice", "sValue": "12"}]}]}]})");
  ASSERT_TRUE(login.started());
  const std::string download =
      "panel\naction Project Settings\nselect 0xE4377 Login Server\nset Server 127.0.0.1\n"
      "set Port " +
      std::to_string(login.port()) +
      "\nset User lis\nset Password Login\nclick \"Get Projects\"\nclick OK\n"
      "select 0xE4314 Remote\nselect 0xE4317 Far\n";
  std::string script = download;
  for (const std::string& label : TypedValues()) script += "set 0xE431C " + Typed(label) + "\nclick 0xE4315\n";
  const test::ToolResult run = Run(script + "quit\n");
  ASSERT_EQ(run.exit_code, 0) << run.output;
  std::vector<std::string> sent;
  for (const std::string& line : service.LogLines()) {
    const std::string key = "\"sDynamicParameters\": ";
    if (line.find("\"ExecIFS\"") == std::string::npos || line.find(key) == std::string::npos) continue;
    sent.push_back(line);
  }
  ASSERT_EQ(sent.size(), TypedValues().size()) << run.output;
  for (size_t i = 0; i < sent.size(); ++i) {
    const std::string text =
        "Label=" + std::string(engine::EscapeParameterValue(CStringEx(TypedValues()[i]))) + ";MinPrice=12;";
    EXPECT_NE(sent[i].find("\"sDynamicParameters\": " + LoggedText(text)), std::string::npos) << sent[i];
    const engine::ParameterMap read = engine::ParseParameterText(CStringEx(text));
    EXPECT_EQ(read.at("Label"), TypedValues()[i]);
    EXPECT_EQ(read.at("MinPrice"), "12");
  }
}

}  // namespace
}  // namespace vexo
