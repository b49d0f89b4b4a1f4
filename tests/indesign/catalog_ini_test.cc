/*
 * Checks that TakeOverPluginIni fills the plug-in's data from the plug-in ini and the project inis
 * it names. WriteInis lays the files out in the fixture's folder, the takeover reads them, and the
 * assertions read catalogs, projects and texts back through the shared `data`. The second test
 * depends on the order of its calls, because the version stored by one takeover decides whether
 * the next one reads anything.
 */
#include "indesign/ui/catalog_ini.h"

#include <gtest/gtest.h>

#include "platform/os/code_page.h"
#include "support/plugin_data_fixture.h"

namespace vexo {
namespace {

// Low byte first, behind the matching byte order mark: "ö", U+00F6, becomes F6 00.
std::string Utf16(const std::string& utf8) {
  const std::u16string wide = MultiByteToWide(utf8, CodePage::kUtf8);
  std::string bytes = "\xFF\xFE";
  for (const char16_t unit : wide) {
    bytes.push_back(static_cast<char>(unit & 0xFF));
    bytes.push_back(static_cast<char>(unit >> 8));
  }
  return bytes;
}

class CatalogIniTest : public ::testing::Test, public test::PluginDataFixture {
 protected:
  void WriteInis() {
    // The plug-in ini in 1252 with gaps in the numbering; Catalog0 and
    // Catalog100 are never read.
    folder.Write("VexoInDesignPlugIn.ini",
                 "[Common]\r\nVersion=7\r\nLISName=login\r\nLISPassword=pw\r\n"
                 "[Catalog0]\r\nSymbolicName=Never\r\nProjectsINI=a.ini\r\n"
                 "[Catalog3]\r\nSymbolicName=K\xE4se\r\nComment=c\r\nProjectsINI=sub\\a.ini\r\n"
                 "[Catalog7]\r\nSymbolicName=Empty\r\nProjectsINI=none.ini\r\n"
                 "[Catalog99]\r\nSymbolicName=Wide\r\nProjectsINI=w.ini\r\n"
                 "[Catalog100]\r\nSymbolicName=Never\r\nProjectsINI=a.ini\r\n");
    // Numbering has gaps at this level too: Project0 has only parameter 2 and Project99 has 1 and
    // 3, so neither projects nor parameters may stop at the first missing number.
    folder.Write("sub/a.ini",
                 "[Project0]\r\nSymbolicName=First\r\nProjectFile=..\\up\\p.vexoproj\r\nIFSName=Main\r\n"
                 "ParameterName2=Only\r\nParameterValue2=v\r\nParameterPanelVisible2=1\r\n"
                 "[Project5]\r\nComment=no name, skipped\r\n"
                 "[Project99]\r\nSymbolicName=Last\r\nProjectFile=/abs/q.vexoproj\r\nParameterName1=A\r\n"
                 "ParameterVisible1=0\r\nParameterName3=C\r\n");
    folder.Write("w.ini", Utf16("[Project1]\r\nSymbolicName=Größe\r\nXMLFileName=w.xml\r\nDBForImport=i.db\r\n"));
  }
};

TEST_F(CatalogIniTest, IniFilesIn1252AndUtf16WithGapsAndBackslashPathsFillTheLists) {
  WriteInis();
  CRemoteCatalog remote;
  remote.name = "R";
  data->AddRemoteCatalog(remote);
  ASSERT_TRUE(TakeOverPluginIni(*data, Shell().ini_path, Shell().plug_in_folder));
  // The ini has no RemoveRemoteProjects key, and the remote catalog added above is dropped.
  EXPECT_EQ(data->GetRemoteCatalogCount(), 0);
  EXPECT_EQ(data->GetText(PluginText::kLoginServerName), "login");
  EXPECT_EQ(data->GetText(PluginText::kLoginServerPassword), "pw");
  // Catalogs 3, 7 and 99 are in range, but 7 names a project ini that was not written. The
  // remaining two close up to the indexes 0 and 1.
  ASSERT_EQ(data->GetLocalCatalogCount(), 2);

  const CLocalCatalog first = data->GetLocalCatalog(0);
  EXPECT_EQ(first.name, "Käse");
  ASSERT_EQ(first.GetProjectCount(), 2);
  const CLocalExecEntry entry = first.GetProject(0);
  // The ".." counts from the plug-in folder, not from sub/ where a.ini lies; otherwise the path
  // would end up inside the folder instead of beside it.
  EXPECT_EQ(entry.Get(LocalText::kProjectFile), folder.path().parent_path().string() + "/up/p.vexoproj");
  EXPECT_EQ(entry.Get(LocalText::kLogFile), "0");
  ASSERT_EQ(entry.Parameters().size(), 1u);
  EXPECT_EQ(entry.Parameters()[0].name, "Only");
  EXPECT_TRUE(entry.Parameters()[0].panel_visible);
  const CLocalExecEntry last = first.GetProject(1);
  EXPECT_EQ(last.Get(LocalText::kProjectFile), "/abs/q.vexoproj");
  ASSERT_EQ(last.Parameters().size(), 2u);
  EXPECT_FALSE(last.Parameters()[0].visible);

  const CLocalCatalog wide = data->GetLocalCatalog(1);
  ASSERT_EQ(wide.GetProjectCount(), 1);
  EXPECT_EQ(wide.GetProject(0).Get(LocalText::kSymbolicName), "Größe");
  EXPECT_EQ(data->GetLocalWorkPaperFileName(1, 0), "w.xml");
}

TEST_F(CatalogIniTest, AnEqualVersionIsNotReadAgainAndRemoteCatalogsMayBeKept) {
  WriteInis();
  ASSERT_TRUE(TakeOverPluginIni(*data, Shell().ini_path, Shell().plug_in_folder));
  // Only the project ini changes here. The plug-in ini still says version 7, so the edit goes
  // unnoticed and "First" stays.
  folder.Write("sub/a.ini", "[Project0]\r\nSymbolicName=Changed\r\n");
  EXPECT_FALSE(TakeOverPluginIni(*data, Shell().ini_path, Shell().plug_in_folder));
  EXPECT_EQ(data->GetLocalCatalog(0).GetProject(0).Get(LocalText::kSymbolicName), "First");

  CRemoteCatalog remote;
  remote.name = "R";
  data->AddRemoteCatalog(remote);
  // Version 8 differs from the stored 7, which also brings in the project ini changed earlier.
  // RemoveRemoteProjects=0 keeps the remote catalog.
  folder.Write(
      "VexoInDesignPlugIn.ini",
      "[Common]\r\nVersion=8\r\nRemoveRemoteProjects=0\r\n[Catalog1]\r\nSymbolicName=S\r\nProjectsINI=sub\\a.ini\r\n");
  EXPECT_TRUE(TakeOverPluginIni(*data, Shell().ini_path, Shell().plug_in_folder));
  EXPECT_EQ(data->GetRemoteCatalogCount(), 1);
  EXPECT_EQ(data->GetLocalCatalog(0).GetProject(0).Get(LocalText::kSymbolicName), "Changed");

  // Without a Version the ini is never taken over.
  folder.Write("VexoInDesignPlugIn.ini", "[Catalog1]\r\nSymbolicName=S\r\nProjectsINI=sub\\a.ini\r\n");
  data->SetText(PluginText::kIniVersion, "");
  EXPECT_FALSE(TakeOverPluginIni(*data, Shell().ini_path, Shell().plug_in_folder));
}

}  // namespace
}  // namespace vexo
