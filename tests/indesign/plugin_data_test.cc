/*
 * Checks the settings that the plug-in keeps in the host's workspace: numbered texts and integers,
 * and catalogs of local and remote projects. Values go in through the setters, pass through a host
 * stream and are compared in a second workspace. Reading and writing share one ReadWrite method,
 * and the stream decides the direction. The tests also cover when a change marks the workspace
 * dirty, how file names are derived, and how passwords are sealed with a key file.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "indesign/ui/exec_entries.h"
#include "platform/host/host_stream.h"
#include "platform/os/code_page.h"
#include "support/plugin_data_fixture.h"

namespace vexo {
namespace {

// Equal arguments give equal catalogs, which lets a test pass the same content twice or change
// nothing but the password.
CRemoteCatalog RemoteCatalog(const std::string& name, const std::string& password) {
  CRemoteCatalog catalog;
  catalog.name = name;
  catalog.comment = "from the login server";
  for (int project = 0; project < 2; ++project) {
    CRemoteExecEntry entry;
    for (int32_t i = 0; i < CRemoteExecEntry::kCount; ++i) entry.SetText(i, name + "-" + std::to_string(i));
    // Has to follow the loop, which fills the text at every index and would overwrite the
    // password.
    entry.Set(RemoteText::kPassword, password);
    for (int p = 1; p <= 3; ++p) {
      // The two flags take the pairs true/true, false/false and true/false over the three
      // parameters, so mixing them up would show in a comparison.
      entry.Parameters().push_back({"P" + std::to_string(p), "Wert " + std::to_string(p), "Visible", p != 2, p == 1});
    }
    catalog.AddProject(entry);
  }
  return catalog;
}

std::string Write(CPluginData& data) {
  host::CHostStream stream = host::CHostStream::ForWriting();
  data.ReadWrite(stream, host::ImplementationID{0xE430A});
  return stream.GetBytes();
}

void Read(CPluginData& data, const std::string& bytes) {
  host::CHostStream stream = host::CHostStream::ForReading(bytes);
  data.ReadWrite(stream, host::ImplementationID{0xE430A});
}

class PluginDataTest : public ::testing::Test, public test::PluginDataFixture {};

// Index 15 yields a folder derived from the plug-in's location as long as nothing is stored there,
// and writing another index does not disturb that.
TEST_F(PluginDataTest, FreshDataGivesTheDefaultWorkspaceAndNumbersWithTheirDefaults) {
  EXPECT_EQ(data->GetIndexedString(15), Shell().plug_in_folder + "Workspace");
  data->SetIndexedString("x", 22);
  EXPECT_EQ(data->GetIndexedString(15), Shell().plug_in_folder + "Workspace");
  // The default depends on the index: 13 starts at 1 and 20 at 0. A stored -1 comes back as it is
  // and does not count as unset.
  EXPECT_EQ(data->GetIndexedInt(13), 1);
  EXPECT_EQ(data->GetIndexedInt(20), 0);
  data->SetIndexedInt(-1, 21);
  EXPECT_EQ(data->GetIndexedInt(21), -1);
  EXPECT_EQ(data->GetIndexedString(99), "");
  data->SetIndexedString("ignored", -1);
  // The indexes 0 to 22 exist. Reading 99 gave an empty string and writing to -1 was ignored, and
  // neither changed the count.
  EXPECT_EQ(data->GetTextCount(), 23);
}

// Both catalogs give Local2.xml for their third project, so the number is the position within the
// catalog and the name alone does not tell the catalogs apart.
TEST_F(PluginDataTest, WorkPaperNamesAreNumberedWithinTheCatalogAndRemoteNamesStayInTheWorkspace) {
  CLocalCatalog first;
  CLocalCatalog second;
  for (int i = 0; i < 3; ++i) {
    first.AddProject(CLocalExecEntry());
    second.AddProject(CLocalExecEntry());
  }
  data->AddLocalCatalog(first);
  data->AddLocalCatalog(second);
  EXPECT_EQ(data->GetLocalWorkPaperFileName(0, 2), "Local2.xml");
  EXPECT_EQ(data->GetLocalWorkPaperFileName(1, 2), "Local2.xml");
  EXPECT_FALSE(data->IsLocalLogFileOn(0, 2));
  // There is no remote catalog at this point, so an index outside the range answers true, whereas
  // an existing new local project answers false.
  EXPECT_TRUE(data->IsRemoteLogFileOn(5, 5));

  data->SetText(PluginText::kWorkspaceFolder, "/srv/workspace");
  // A stored name is used when it is a plain file name. Folder separators of either kind, ".." and
  // an empty name lead to the generated Remote0.xml, which keeps the path inside the workspace
  // folder.
  const struct {
    const char* stored;
    const char* used;
  } kCases[] = {{"Shop.xml", "Shop.xml"},     {"../../etc/passwd", "Remote0.xml"},
                {"sub/a.xml", "Remote0.xml"}, {"c:\\a.xml", "Remote0.xml"},
                {"..", "Remote0.xml"},        {"", "Remote0.xml"}};
  for (const auto& test_case : kCases) {
    CRemoteCatalog catalog;
    CRemoteExecEntry entry;
    entry.Set(RemoteText::kXMLFileName, test_case.stored);
    catalog.AddProject(entry);
    // Empties the list so that the catalog added next is again the one at index 0.
    data->ClearRemoteCatalogs();
    data->AddRemoteCatalog(catalog);
    EXPECT_EQ(data->GetRemoteWorkPaperPath(0, 0), std::string("/srv/workspace/") + test_case.used) << test_case.stored;
  }
}

TEST_F(PluginDataTest, OnlyRealChangesMarkTheWorkspaceDirty) {
  data->AddRemoteCatalog(RemoteCatalog("R", "secret"));
  workspace->ClearDirty();
  data->SetRemoteCatalog(0, RemoteCatalog("R", "secret"));
  data->SetIndexedString("", 3);
  data->SetIndexedString("", 3);
  // The first write of an empty string may count as a change, so the flag is cleared once index 3
  // is known to hold it. The writes that follow repeat stored values and must leave the flag
  // alone.
  workspace->ClearDirty();
  data->SetIndexedString("", 3);
  data->SetRemoteCatalog(0, RemoteCatalog("R", "secret"));
  EXPECT_FALSE(workspace->IsDirty());
  // Name and parameters are the same as before; the differing password is enough to count as a
  // change.
  data->SetRemoteCatalog(0, RemoteCatalog("R", "other"));
  EXPECT_TRUE(workspace->IsDirty());
}

TEST_F(PluginDataTest, AStreamRoundTripsWithSealedPasswordsAndOlderClearOnesStillLoad) {
  data->AddRemoteCatalog(RemoteCatalog("First", "Geheim-Passwort"));
  data->AddRemoteCatalog(RemoteCatalog("Second", "Geheim-Passwort"));
  CLocalCatalog local;
  local.name = "Local";
  CLocalExecEntry entry;
  entry.Set(LocalText::kProjectFile, "/p/x.vexoproj");
  entry.Parameters().push_back({"A", "1", "a", true, true});
  local.AddProject(entry);
  data->AddLocalCatalog(local);
  data->SetText(PluginText::kLoginServerPassword, "Login-Geheim");
  data->SetText(PluginText::kLoginServerUser, "user");

  const std::string bytes = Write(*data);
  // Looks for the password both as UTF-8 and as UTF-16 bytes, since a search for one form would
  // miss text written in the other.
  for (const std::string clear : {"Geheim-Passwort", "Login-Geheim"}) {
    EXPECT_EQ(bytes.find(clear), std::string::npos);
    const std::u16string wide = MultiByteToWide(clear, CodePage::kUtf8);
    const std::string wide_bytes(reinterpret_cast<const char*>(wide.data()), wide.size() * 2);
    EXPECT_EQ(bytes.find(wide_bytes), std::string::npos);
  }

  // Reads into a separate workspace, so what is compared can only come from the bytes and not from
  // values still held by the first.
  auto other = test::PluginDataFixture::MakeWorkspace();
  auto* copy = other->FindAs<CPluginData>(host::InterfaceID{0xE4301});
  Read(*copy, bytes);
  EXPECT_EQ(copy->GetRemoteCatalog(1), data->GetRemoteCatalog(1));
  EXPECT_EQ(copy->GetLocalCatalog(0), data->GetLocalCatalog(0));
  EXPECT_EQ(copy->GetRemoteCatalog(0).GetProject(1).Get(RemoteText::kPassword), "Geheim-Passwort");
  EXPECT_EQ(copy->GetText(PluginText::kLoginServerPassword), "Login-Geheim");

  // An earlier write held the passwords in clear: they are taken as they are.
  host::CHostStream clear = host::CHostStream::ForWriting();
  // This stream is laid out by hand: version, number of texts, the texts, then two zero counts for
  // the catalogs. It holds 20 texts, fewer than the 23 of fresh data, and must still load.
  int32_t version = 212;
  int32_t count = 20;
  clear.ReadWrite(version);
  clear.ReadWrite(count);
  for (int32_t i = 0; i < count; ++i) {
    // Index 19 is the login server's password. Its text is not in the sealed form, so loading
    // keeps it unchanged.
    std::string text = i == 19 ? "plain" : "";
    clear.ReadWrite(text);
  }
  int32_t none = 0;
  clear.ReadWrite(none);
  clear.ReadWrite(none);
  Read(*copy, clear.GetBytes());
  EXPECT_EQ(copy->GetText(PluginText::kLoginServerPassword), "plain");
  // The zero counts replace the catalogs that the earlier read left in this copy; loading does not
  // add to what is there.
  EXPECT_EQ(copy->GetRemoteCatalogCount(), 0);
}

// A pair is written as name=value and closed by a semicolon, also the last one. Unescaped, the
// value "x;c=3" would look like a further parameter c, and the backslash at the end of "y\" would
// swallow the separator, so both characters get a backslash in front.
TEST(ExecEntryTest, TheParameterTextKeepsASemicolonAndABackslashInsideItsValue) {
  CLocalExecEntry entry;
  EXPECT_EQ(entry.GetParameterString(), "");
  entry.Parameters().push_back({"a", "1", "", true, false});
  entry.Parameters().push_back({"b", "x;c=3", "", true, false});
  EXPECT_EQ(entry.GetParameterString(), "a=1;b=x\\;c=3;");
  entry.Parameters().push_back({"c", "y\\", "", true, false});
  entry.Parameters().push_back({"d", "2", "", true, false});
  EXPECT_EQ(entry.GetParameterString(), "a=1;b=x\\;c=3;c=y\\\\;d=2;");
}

// Nothing follows the version in this stream. The data must go back to its defaults on the version
// alone, including the text stored at index 40.
TEST_F(PluginDataTest, AStreamOfAnotherVersionResetsEverything) {
  data->AddRemoteCatalog(RemoteCatalog("R", "x"));
  data->SetIndexedString("kept?", 40);
  host::CHostStream stream = host::CHostStream::ForWriting();
  int32_t version = 211;
  stream.ReadWrite(version);
  Read(*data, stream.GetBytes());
  EXPECT_EQ(data->GetTextCount(), 23);
  EXPECT_EQ(data->GetRemoteCatalogCount(), 0);
  EXPECT_EQ(data->GetIndexedString(40), "");
}

TEST_F(PluginDataTest, ASealedPasswordDoesNotOpenUnderAnotherKey) {
  std::string sealed;
  ASSERT_TRUE(CPasswordProtection::Protect("pw", sealed));
  EXPECT_TRUE(CPasswordProtection::IsProtected(sealed));
  struct stat info {};
  ASSERT_EQ(::stat((folder / "keys/password.key").c_str(), &info), 0);
  // Sealing has created the key file, and the mask leaves just its permission bits: the owner may
  // read and write, others have no access.
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  CPasswordProtection::SetKeyFile(folder / "other.key");
  std::string clear;
  // With another key the call fails and leaves the output empty, so a caller has to check the
  // result before using the text.
  EXPECT_FALSE(CPasswordProtection::Unprotect(sealed, clear));
  EXPECT_TRUE(clear.empty());
}

}  // namespace
}  // namespace vexo
