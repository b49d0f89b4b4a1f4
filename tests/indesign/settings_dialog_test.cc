/*
 * Drives the settings dialog from outside: the host program runs as its own process with a script
 * of commands, and the tests read what it prints. A local peer plays the login server and answers
 * with the JSON below. The temporary folder, with the plug-in, its ini files and the preferences,
 * is the state that runs share. Since each run is a new process, what a later one shows about
 * earlier changes has come from disk.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/os/code_page.h"
#include "remote/service_peer.h"
#include "support/outside_tool.h"
#include "support/temp_folder.h"

namespace vexo {
namespace {

// The project Params leaves out the server fields, and its parameter C has no bPanelVisible, so a
// download also meets keys that are absent.
constexpr const char* kLoginServer = R"({"lis_accounts": {"lis": "Login-Geheim"}, "catalogs": [
  {"name": "Books", "comment": "All books", "projects": [
    {"sSymbolicName": "Plain", "sServerName": "exec.example", "sServerPort": "2000", "sUserName": "anna",
     "sUserPassword": "Sesam-Geheim", "sProjectName": "Shop", "sIFSName": "Catalogue", "sXMLVersion": "1",
     "sXMLFileName": "../../escape.xml", "bCreateLOGFile": true},
    {"sSymbolicName": "Params", "sUserPassword": "Sesam-Geheim", "parameters": [
      {"sName": "A", "sValue": "1", "sVisibleName": "First", "bVisible": true, "bPanelVisible": true},
      {"sName": "C", "sValue": "3", "sVisibleName": "Third", "bVisible": true}]}]}]})";

class SettingsDialogTest : public ::testing::Test {
 protected:
  // The plug-in is copied next to ini files written for the test, which give it one local catalog
  // whose project list is in local.ini. A failing copy throws and so fails the test.
  SettingsDialogTest() {
    std::filesystem::copy_file(VEXO_PLUG_IN, folder / "VexoInDesignPlugIn.pln");
    folder.Write("VexoInDesignPlugIn.ini",
                 "[Common]\r\nVersion=1\r\n[Catalog1]\r\nSymbolicName=Local\r\nProjectsINI=local.ini\r\n");
    folder.Write("local.ini", "[Project0]\r\nSymbolicName=Mine\r\nParameterName1=X\r\nParameterValue1=x\r\n");
  }

  // Overwrites the script but passes the same preferences path every time, which lets a second
  // call act as a restart. HOME points into the temporary folder to keep the run apart from the
  // user's own files.
  test::ToolResult Run(const std::string& script) {
    const std::string path = folder.Write("script.txt", script);
    return test::RunTool("env",
                         {"HOME=" + folder.path().string(), VEXO_HOST, "--plug-in", folder / "VexoInDesignPlugIn.pln",
                          "--preferences", folder / "prefs", "--script", path});
  }

  // Returns commands up to the download and does not click OK. The caller decides whether the
  // dialog is confirmed, and must have opened it first.
  std::string Login(int port, const std::string& password) {
    return "select 0xE4377 Login Server\nset Server 127.0.0.1\nset Port " + std::to_string(port) +
           "\nset User lis\nset Password " + password + "\nclick \"Get Projects\"\n";
  }

  test::TempFolder folder;
};

TEST_F(SettingsDialogTest, DownloadedCatalogsSelectionAndParametersSurviveARestartWithoutClearPasswords) {
  test::ServicePeer peer(kLoginServer);
  ASSERT_TRUE(peer.started());
  // The parameter is edited in the panel after the dialog was closed with OK, so the value
  // "changed" reaches the preferences by another way than the downloaded catalogs.
  const test::ToolResult download =
      Run("panel\naction Project Settings\n" + Login(peer.port(), "Login-Geheim") +
          "select 0xE4377 \" - Params\"\nshow\nclick OK\nshow\nselect 0xE4317 Params\nset 0xE431C changed\nquit\n");
  ASSERT_EQ(download.exit_code, 0) << download.output;
  EXPECT_NE(download.output.find("<Books> of \"Books\" \"Local\""), std::string::npos) << download.output;
  EXPECT_NE(download.output.find("[************]"), std::string::npos) << download.output;
  EXPECT_NE(download.output.find("First"), std::string::npos) << download.output;

  const std::string stored = test::ReadFile(folder / "prefs");
  // An empty file would pass the searches below without having stored anything.
  ASSERT_FALSE(stored.empty());
  for (const std::string clear : {"Sesam-Geheim", "Login-Geheim"}) {
    EXPECT_EQ(stored.find(clear), std::string::npos) << clear;
    // The preferences may hold text in two-byte units, so the same password is searched for in
    // that form too.
    const std::u16string wide = MultiByteToWide(clear, CodePage::kUtf8);
    EXPECT_EQ(stored.find(std::string(reinterpret_cast<const char*>(wide.data()), wide.size() * 2)), std::string::npos)
        << clear;
  }

  // No login happens here, so the catalogs, the selected project, the edited value and the masked
  // password can only come from the preferences.
  const test::ToolResult restart = Run("panel\naction Project Settings\nselect 0xE4377 Login Server\nshow\nquit\n");
  ASSERT_EQ(restart.exit_code, 0) << restart.output;
  EXPECT_NE(restart.output.find("<Books> of \"Books\" \"Local\""), std::string::npos) << restart.output;
  EXPECT_NE(restart.output.find("<Params> of \"Plain\" \"Params\""), std::string::npos) << restart.output;
  EXPECT_NE(restart.output.find("[changed]"), std::string::npos) << restart.output;
  EXPECT_NE(restart.output.find("[************]"), std::string::npos) << restart.output;
}

TEST_F(SettingsDialogTest, AFailedDownloadKeepsTheStoredCatalogsAndShowsTheError) {
  test::ServicePeer peer(kLoginServer);
  ASSERT_TRUE(peer.started());
  // A successful download comes first, to have stored catalogs that the refused one could lose.
  ASSERT_EQ(Run("panel\naction Project Settings\n" + Login(peer.port(), "Login-Geheim") + "click OK\nquit\n").exit_code,
            0);
  // The alert has to be answered before the script can go on. OK is then clicked on purpose:
  // confirming the dialog after the error must still keep the earlier catalogs.
  const test::ToolResult refused =
      Run("panel\naction Project Settings\n" + Login(peer.port(), "wrong") + "answer OK\nclick OK\npanel\nquit\n");
  ASSERT_EQ(refused.exit_code, 0) << refused.output;
  EXPECT_NE(refused.output.find("alert: EBE_REMOTE_VWEBErr_Vexo_LIS_UserNotAllowedOrPasswordIncorrect"),
            std::string::npos)
      << refused.output;
  EXPECT_NE(refused.output.find("<Books> of \"Books\" \"Local\""), std::string::npos) << refused.output;

  // Deleting the remote projects and OK refreshes the panel at once.
  const test::ToolResult deleted =
      Run("panel\naction Project Settings\nselect 0xE4377 Login Server\nclick \"Delete Projects\"\nclick OK\n"
          "show\nquit\n");
  ASSERT_EQ(deleted.exit_code, 0) << deleted.output;
  // The line break right after "Local" matters: it shows that the list ends there, with Books gone
  // and the selection on the local catalog.
  EXPECT_NE(deleted.output.find("<Local> of \"Local\"\n"), std::string::npos) << deleted.output;
}

}  // namespace
}  // namespace vexo
