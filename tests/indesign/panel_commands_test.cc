#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "example_panel.h"
#include "remote/service_peer.h"

namespace vexo {
namespace {

constexpr const char* kTopRow = "Die Preisliste als Text / Format: 'Tag'";

// The example's shop as a local project of the panel, with no stored work
// papers: what the panel shows comes from its own runs.
class PanelCommandsTest : public ::testing::Test {
 protected:
  PanelCommandsTest() {
    project = test::CopyExampleShop(folder);
    std::filesystem::copy_file(VEXO_PLUG_IN, folder / "VexoInDesignPlugIn.pln");
    WriteIni(project);
  }

  void WriteIni(const std::string& project_file) {
    folder.Write("VexoInDesignPlugIn.ini",
                 "[Common]\r\nVersion=3\r\n[Catalog1]\r\nSymbolicName=Shop\r\nProjectsINI=shop.ini\r\n");
    folder.Write("shop.ini", "[Project0]\r\nSymbolicName=Catalogue\r\nProjectFile=" + project_file +
                                 "\r\nIFSName=Panel\r\nXMLVersion=1\r\nXMLFileName=panel.xml\r\n");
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

TEST_F(PanelCommandsTest, ExecutingTheSelectedProjectShowsItsWorkPaperAndLogsUnderItsFileName) {
  ASSERT_FALSE(project.empty());
  const test::ToolResult run =
      Run("panel\nselect 0xE4317 Catalogue\ntree\naction Project Settings\nselect 0xE4377 \" - Catalogue\"\n"
          "check 0xE4465 on\nclick OK\nclick 0xE4315\ntree\nquit\n");
  ASSERT_EQ(run.exit_code, 0) << run.output;
  const size_t before = run.output.find("> tree\n");
  const size_t after = run.output.find("> tree\n", before + 1);
  ASSERT_NE(after, std::string::npos) << run.output;
  EXPECT_EQ(run.output.substr(before, after - before).find(kTopRow), std::string::npos) << run.output;
  EXPECT_NE(run.output.find(kTopRow, after), std::string::npos) << run.output;
  EXPECT_TRUE(std::filesystem::exists(folder.path() / "Workspace/panel.xml.Main.log")) << run.output;

  // The panel's work papers reach their file when the panel goes.
  EXPECT_NE(test::ReadFile(folder / "Workspace/panel.xml").find("AllWorkPapers"), std::string::npos);
}

TEST_F(PanelCommandsTest, AFailedRunShowsItsErrorAndKeepsTheTree) {
  ASSERT_FALSE(project.empty());
  ASSERT_EQ(Run("panel\nselect 0xE4317 Catalogue\nclick 0xE4315\nquit\n").exit_code, 0);
  WriteIni(folder / "missing.vexoproj");
  // A new ini version is taken over at the next start.
  const std::string ini = test::ReadFile(folder / "VexoInDesignPlugIn.ini");
  folder.Write("VexoInDesignPlugIn.ini", "[Common]\r\nVersion=4" + ini.substr(ini.find("\r\n[Catalog1]")));
  const test::ToolResult failed = Run("panel\nselect 0xE4317 Catalogue\nclick 0xE4315\ntree\nquit\n");
  ASSERT_EQ(failed.exit_code, 0) << failed.output;
  EXPECT_NE(failed.output.find("alert: Das lokale Projekt konnte nicht geöffnet werden."), std::string::npos)
      << failed.output;
  EXPECT_NE(failed.output.find(kTopRow, failed.output.find("> tree\n")), std::string::npos) << failed.output;
}

// A remote project fetched from a login server; its execution service
// delivers the example's work paper.
class RemotePanelCommandsTest : public PanelCommandsTest {
 protected:
  static std::string ServiceConfig(const std::string& work_paper_file, const std::string& polls) {
    return R"({"accounts": {"anna": "Sesam"}, "run": {"polls": [)" + polls +
           R"(], "memory_files": [{"id": "m1", "name": "Panel", "path": )" + test::JsonText(work_paper_file) + "}]}}";
  }

  static std::string LoginConfig(int service_port) {
    return R"({"lis_accounts": {"lis": "Login"}, "catalogs": [{"name": "Remote", "projects": [
      {"sSymbolicName": "Far", "sServerName": "127.0.0.1", "sServerPort": ")" +
           std::to_string(service_port) + R"(x", "sUserName": "anna", "sUserPassword": "Sesam",
       "sProjectName": "Shop", "sIFSName": "Panel", "sXMLVersion": "1", "sXMLFileName": "far.xml",
       "parameters": [{"sName": "A", "sValue": "1", "sVisibleName": "A"}]}]}]})";
  }

  static std::string Download(int login_port) {
    return "panel\naction Project Settings\nselect 0xE4377 Login Server\nset Server 127.0.0.1\nset Port " +
           std::to_string(login_port) + "\nset User lis\nset Password Login\nclick \"Get Projects\"\nclick OK\n" +
           "select 0xE4314 Remote\nselect 0xE4317 Far\n";
  }
};

TEST_F(RemotePanelCommandsTest, ARemoteRunSendsTheEntrysParametersAndACancelledOneChangesNothing) {
  ASSERT_FALSE(project.empty());
  const std::string work_paper = test::RunExamplePanel(project);
  ASSERT_FALSE(work_paper.empty());
  const std::string file = folder.Write("far-result.xml", work_paper);
  test::ServicePeer service(ServiceConfig(file, R"({"percentage": 10}, {"percentage": 60})"));
  ASSERT_TRUE(service.started());
  test::ServicePeer login(LoginConfig(service.port()));
  ASSERT_TRUE(login.started());

  const test::ToolResult cancelled = Run(Download(login.port()) + "cancel-at 1\nclick 0xE4315\ntree\nquit\n");
  ASSERT_EQ(cancelled.exit_code, 0) << cancelled.output;
  EXPECT_EQ(cancelled.output.find("alert:", cancelled.output.find("click 0xE4315")), std::string::npos)
      << cancelled.output;
  EXPECT_EQ(cancelled.output.find(kTopRow), std::string::npos) << cancelled.output;

  const test::ToolResult run = Run("panel\nclick 0xE4315\ntree\nquit\n");
  ASSERT_EQ(run.exit_code, 0) << run.output;
  EXPECT_NE(run.output.find(kTopRow, run.output.find("> tree")), std::string::npos) << run.output;
  // The entry's port text starts with the service's port; its parameter
  // text makes the run dynamic.
  std::string exec;
  for (const std::string& line : service.LogLines()) {
    if (line.find("\"ExecIFS\"") != std::string::npos) exec = line;
  }
  EXPECT_NE(exec.find("\"sDynamicParameters\": \"A=1;\""), std::string::npos) << exec;
  EXPECT_NE(exec.find("\"bDynamicExec\": true"), std::string::npos) << exec;
  EXPECT_NE(exec.find("\"sProjectName\": \"Shop\""), std::string::npos) << exec;
}

}  // namespace
}  // namespace vexo
