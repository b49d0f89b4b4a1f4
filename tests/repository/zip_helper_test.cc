/*
 * Checks packing and reading of zip archives against the command-line tools, so that neither
 * direction is tested only with itself. Archives that the helper packs are extracted by unzip and
 * compared as sorted file lists, and those it reads are made by zip. All tests with the fixture
 * start from the same four files in a temporary folder, whose name holds a space and non-ASCII
 * letters.
 */
#include "repository/zip_helper.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/zip/zip_archive.h"
#include "support/outside_tool.h"
#include "support/temp_folder.h"

namespace vexo {
namespace {

// A folder to pack: two files at the top, one in a sub-folder.
class ZipHelperTest : public ::testing::Test {
 protected:
  // The names cover the matching rules: README has no dot, b.TXT has its ending in capitals and
  // lies one level down, and its 200000 bytes give a larger entry to pack.
  void SetUp() override {
    source_ = folder_.path() / "Projekt Größe";
    folder_.Write("Projekt Größe/ERMOD/Model.xml", "<Model/>");
    folder_.Write("Projekt Größe/a.txt", "alpha");
    folder_.Write("Projekt Größe/README", "no ending");
    folder_.Write("Projekt Größe/sub/b.TXT", std::string(200000, 'b'));
  }

  // The files that unzip extracts, relative to the extraction folder.
  std::vector<std::string> Unzip(const std::string& archive, const std::string& password = {}) {
    const std::string target = folder_ / "out";
    // Emptied first, since files of an archive extracted earlier in the same test would otherwise
    // show up in the list.
    std::filesystem::remove_all(target);
    std::vector<std::string> arguments = {"-q", "-o"};
    if (!password.empty()) arguments.insert(arguments.end(), {"-P", password});
    arguments.insert(arguments.end(), {archive, "-d", target});
    const auto result = test::RunTool("unzip", arguments);
    EXPECT_EQ(result.exit_code, 0) << result.output;
    std::vector<std::string> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(target)) {
      if (entry.is_regular_file()) files.push_back(std::filesystem::relative(entry.path(), target).string());
    }
    // Directory iteration has no fixed order. The sort goes by byte value, so capitals come first:
    // ERMOD, README, a.txt, sub.
    std::sort(files.begin(), files.end());
    return files;
  }

  test::TempFolder folder_;
  std::filesystem::path source_;
};

TEST_F(ZipHelperTest, PacksRelativePathsWithSubFoldersAndAPassword) {
  CZipHelper zip;
  const std::string archive = folder_ / "packed.zip";
  zip.SetArchivePath(archive.c_str());
  zip.SetPassword("geheim");
  // The pattern *.* has to match README too, although that name holds no dot.
  zip.ZipPath(source_.string() + "\\*.*", true, ZipPathMode::kRelative);
  EXPECT_EQ(Unzip(archive, "geheim"), (std::vector<std::string>{"ERMOD/Model.xml", "README", "a.txt", "sub/b.TXT"}));
  EXPECT_EQ(test::ReadFile(folder_ / "out/sub/b.TXT"), std::string(200000, 'b'));
  // Without the password the entries do not extract.
  EXPECT_NE(test::RunTool("unzip", {"-q", "-o", "-P", "wrong", archive, "-d", folder_ / "bad"}).exit_code, 0);
}

TEST_F(ZipHelperTest, NamesFollowThePathMode) {
  const std::string archive = folder_ / "flat.zip";
  CZipHelper zip;
  zip.SetArchivePath(archive.c_str());
  zip.ZipFolder(source_.string(), "*.txt", false, ZipPathMode::kFileNameOnly);
  EXPECT_EQ(Unzip(archive), (std::vector<std::string>{"a.txt"}));

  // The same helper packs to the same path again, and the list must hold only the new names. With
  // sub-folders included, *.txt also matches b.TXT, so case does not count.
  zip.ZipFolder(source_.string(), "*.txt", true, ZipPathMode::kFullPath);
  const auto files = Unzip(archive);
  ASSERT_EQ(files.size(), 2u);
  EXPECT_TRUE(files[0].ends_with("Projekt Größe/a.txt")) << files[0];
  EXPECT_TRUE(files[1].ends_with("Projekt Größe/sub/b.TXT")) << files[1];
  EXPECT_EQ(zip.CountFiles(source_.string(), "*.*"), 4);
}

TEST_F(ZipHelperTest, AnArchiveInsideTheFolderAndLinkedFoldersAreNotPacked) {
  // The link leads back to its own parent, so following it would pack the same files again at each
  // level.
  std::filesystem::create_directory_symlink(source_, source_ / "loop");
  const std::string archive = (source_ / "self.zip").string();
  folder_.Write("Projekt Größe/self.zip", "old");  // left by an earlier run
  CZipHelper zip;
  zip.SetArchivePath(archive.c_str());
  zip.ZipFolder(source_.string(), "*", true, ZipPathMode::kRelative);
  EXPECT_EQ(Unzip(archive), (std::vector<std::string>{"ERMOD/Model.xml", "README", "a.txt", "sub/b.TXT"}));
}

TEST_F(ZipHelperTest, ReadsEntriesByNameWithoutRegardToCaseOrSeparator) {
  const std::string archive = folder_ / "read.zip";
  ASSERT_EQ(test::RunTool("sh", {"-c", "cd '" + source_.string() + "' && zip -qr '" + archive + "' ."}).exit_code, 0);
  CZipHelper zip;
  EXPECT_FALSE(zip.TestOpen());
  zip.SetArchivePath(archive.c_str());
  EXPECT_TRUE(zip.TestOpen());
  EXPECT_TRUE(zip.HasEntry("ermod\\MODEL.XML"));
  // The content <Model/> is 8 bytes long; a missing entry gives 0, the same as an empty one would.
  EXPECT_EQ(zip.GetEntrySize("Ermod/model.xml"), 8u);
  EXPECT_EQ(zip.GetEntrySize("missing.xml"), 0u);
  char buffer[5] = {};
  EXPECT_TRUE(zip.ExtractEntry("a.TXT", buffer, 3));
  EXPECT_EQ(std::string(buffer, 3), "alp");
  std::string whole;
  EXPECT_TRUE(zip.ExtractEntry("SUB\\B.txt", whole));
  EXPECT_EQ(whole.size(), 200000u);

  zip.SetArchivePath(folder_.Write("text.zip", "not an archive").c_str());
  EXPECT_FALSE(zip.TestOpen());
  EXPECT_FALSE(zip.HasEntry("a.txt"));
}

TEST_F(ZipHelperTest, ADamagedEntryFailsToExtract) {
  const std::string archive = folder_ / "damaged.zip";
  // The option -0 stores the file uncompressed, so the word alpha stands readable in the archive
  // and can be found below.
  ASSERT_EQ(test::RunTool("sh", {"-c", "cd '" + source_.string() + "' && zip -q0 '" + archive + "' a.txt"}).exit_code,
            0);
  std::string bytes = test::ReadFile(archive);
  const size_t data = bytes.find("alpha");
  ASSERT_NE(data, std::string::npos);
  // One changed byte keeps all sizes and offsets intact; only the checksum of the content no
  // longer agrees.
  bytes[data] = 'X';
  folder_.Write("damaged.zip", bytes);
  CZipHelper zip;
  zip.SetArchivePath(archive.c_str());
  std::string whole;
  EXPECT_FALSE(zip.ExtractEntry("a.txt", whole));
}

TEST(ZipWriter, FailsCleanlyWhereItCannotWrite) {
  // The whole sequence stands inside the check, so the error may come from opening, adding or
  // closing.
  EXPECT_THROW(
      {
        ZipWriter writer("/nonexistent-folder/x.zip");
        writer.AddFolder("a/");
        writer.Close();
      },
      ZipError);
}

}  // namespace
}  // namespace vexo
