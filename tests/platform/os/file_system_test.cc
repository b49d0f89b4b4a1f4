/*
 * Exercises the file helpers on real files and folders under a temporary folder, and the
 * path-joining helpers on plain text tables. Paths go in with backslashes, forward slashes or
 * both, and the outcome is looked up separately with std::filesystem or test::ReadFile, so an
 * untranslated separator shows as a folder missing from its place. Some tests change the current
 * folder or the USERNAME variable, which belong to the whole process, and put them back at their
 * end.
 */
#include "platform/os/file_system.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>

#include "support/temp_folder.h"

namespace vexo {
namespace {

bool IsFolder(const std::string& path) { return std::filesystem::is_directory(path); }

// The size argument works both ways: with a null buffer it only receives the file's size, and with
// a buffer it states the room on entry.
TEST(ReadFileToBuffer, AsksForTheSizeThenReadsAndRefusesASmallBuffer) {
  test::TempFolder folder;
  // Starts at -1 so that the 0 expected for the empty file must have been written by the call.
  int64_t size = -1;
  ASSERT_TRUE(ReadFileToBuffer(folder.Write("empty.txt", ""), size, nullptr));
  EXPECT_EQ(size, 0);

  // The explicit length keeps the zero byte inside the data; without it the string would end after
  // "ab".
  const std::string path = folder.Write("data.bin", std::string("ab\0cd", 5));
  ASSERT_TRUE(ReadFileToBuffer(path, size, nullptr));
  EXPECT_EQ(size, 5);
  std::string buffer(5, 'x');
  // Room for 4 bytes is too little for 5: the call fails, leaves the buffer as it was and sets
  // size to 5, which is why the next call succeeds without setting it again.
  size = 4;
  EXPECT_FALSE(ReadFileToBuffer(path, size, buffer.data()));
  EXPECT_EQ(size, 5);
  EXPECT_EQ(buffer, "xxxxx");
  ASSERT_TRUE(ReadFileToBuffer(path, size, buffer.data()));
  EXPECT_EQ(buffer, std::string("ab\0cd", 5));
  EXPECT_FALSE(ReadFileToBuffer(folder / "missing", size, nullptr));
}

TEST(WriteBufferToFile, MakesParentFoldersAndKeepsTheOldFileWhenTheWriteFails) {
  test::TempFolder folder;
  const std::string root = folder.path().string();
  ASSERT_TRUE(WriteBufferToFile(root + "\\New\\Deep\\out.txt", "content"));
  EXPECT_EQ(test::ReadFile(root + "/New/Deep/out.txt"), "content");

  // A parent that is a file cannot become a folder.
  EXPECT_FALSE(WriteBufferToFile(root + "/New/Deep/out.txt/inner.txt", "x"));
  // The failed call needed out.txt to be a folder, and must not have replaced or emptied it on the
  // way.
  EXPECT_EQ(test::ReadFile(root + "/New/Deep/out.txt"), "content");
}

TEST(FileTimesAndSizes, ReadBackWhatWasSetAndFailOnMissingFiles) {
  test::TempFolder folder;
  const std::string path = folder.Write("t.txt", "12345");
  ASSERT_TRUE(SetFileModificationTime(path, 1234567890));
  int64_t seconds = 0;
  ASSERT_TRUE(GetFileModificationTime(path, seconds));
  EXPECT_EQ(seconds, 1234567890);
  int64_t size = 0;
  ASSERT_TRUE(GetFileSizeOf(path, size));
  EXPECT_EQ(size, 5);
  EXPECT_FALSE(GetFileSizeOf(folder / "none", size));
  EXPECT_FALSE(GetFileModificationTime(folder / "none", seconds));
  EXPECT_FALSE(SetFileModificationTime(folder / "none", 1));
  EXPECT_TRUE(RemoveFile(path));
  EXPECT_FALSE(RemoveFile(path));
}

TEST(CreateDirectoryPath, MakesEveryFolderBeforeASeparatorAndTheLastOnRequest) {
  test::TempFolder folder;
  const std::string root = folder.path().string();
  // Without a closing separator and with false, "c" counts as a file name, so only a and b are
  // made.
  ASSERT_TRUE(CreateDirectoryPath(root + "\\a\\b\\c", false));
  EXPECT_TRUE(IsFolder(root + "/a/b"));
  EXPECT_FALSE(std::filesystem::exists(root + "/a/b/c"));
  ASSERT_TRUE(CreateDirectoryPath(root + "\\a\\b\\c\\", true));
  EXPECT_TRUE(IsFolder(root + "/a/b/c"));
  EXPECT_FALSE(CreateDirectoryPath("", true));

  // The first folder of a relative path is made too.
  const auto previous = std::filesystem::current_path();
  // Relative paths resolve against the current folder, so it is moved into the temporary one until
  // the checks are done.
  std::filesystem::current_path(folder.path());
  EXPECT_TRUE(CreateDirectoryPath("rel\\sub\\file.txt", false));
  EXPECT_TRUE(IsFolder(root + "/rel/sub"));
  // With no separator and false there is no folder to make, and that counts as success.
  EXPECT_TRUE(CreateDirectoryPath("single", false));
  EXPECT_FALSE(std::filesystem::exists(root + "/single"));
  EXPECT_TRUE(CreateDirectoryPath("single", true));
  EXPECT_TRUE(IsFolder(root + "/single"));
  std::filesystem::current_path(previous);

  // A file in the way stops with false.
  folder.Write("file", "x");
  EXPECT_FALSE(CreateDirectoryPath(root + "/file/below/x", false));
}

TEST(PathExists, MatchesWildcardsWithoutCaseAndDirectoryExistsDropsOneSeparator) {
  test::TempFolder folder;
  const std::string root = folder.path().string();
  // The stored name has mixed case, so the lower-case lookups below also have to match on a file
  // system that tells cases apart.
  folder.Write("Docs/Report.PDF", "x");
  EXPECT_TRUE(PathExists(root + "\\docs\\report.pdf"));
  EXPECT_TRUE(PathExists(root + "\\Docs\\*.pdf"));
  EXPECT_TRUE(PathExists(root + "/Docs/Rep?rt.*"));
  EXPECT_FALSE(PathExists(root + "/Docs/*.txt"));
  // No folder of this name was made, so even "*" finds nothing.
  EXPECT_FALSE(PathExists(root + "/Empty/*"));
  EXPECT_FALSE(PathExists(""));
  EXPECT_TRUE(DirectoryExists(root + "\\Docs\\"));
  EXPECT_TRUE(DirectoryExists(root + "/Docs"));
  EXPECT_FALSE(DirectoryExists(root + "/Nothing/"));
}

// At most one separator is taken from each side of the joint and one backslash put in, so a first
// part ending in two backslashes still has two after joining. An empty part adds no separator.
TEST(CombinePath, JoinsWithOneBackslash) {
  const struct {
    const char* first;
    const char* second;
    const char* joined;
  } cases[] = {
      {"C:\\x\\", "\\y", "C:\\x\\y"}, {"", "y", "y"},           {"x", "", "x"},
      {"a/", "/b", "a\\b"},           {"a\\\\", "b", "a\\\\b"}, {"", "", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(CombinePath(c.first, c.second), c.joined) << c.first << " + " << c.second;
}

// A drive letter, a double separator or a leading forward slash makes a path absolute. A single
// leading backslash does not: "\data\f" is joined to the base.
TEST(MakeAbsolutePath, KeepsAbsolutePathsAndJoinsTheRest) {
  const struct {
    const char* base;
    const char* path;
    const char* result;
  } cases[] = {
      {"C:\\p", "D:\\q", "D:\\q"},
      {"C:\\p", "//srv/share/f", "//srv/share/f"},
      {"C:\\p", "\\\\srv\\share\\f", "\\\\srv\\share\\f"},
      {"C:\\p", "/home/u/f", "/home/u/f"},
      {"C:\\p", "\\data\\f", "C:\\p\\data\\f"},
      {"C:\\p\\", "data\\f", "C:\\p\\data\\f"},
      {"/work", "x.txt", "/work\\x.txt"},
  };
  for (const auto& c : cases) EXPECT_EQ(MakeAbsolutePath(c.base, c.path), c.result) << c.path;
}

TEST(AbsoluteFolderPath, ResolvesAFolderOfTheCurrentFolderAndKeepsTheRest) {
  test::TempFolder folder;
  folder.Write("lc/sub/x.txt", "");
  // Results are compared as text, so links in the temporary folder's own path are resolved first.
  const std::string root = std::filesystem::canonical(folder.path()).string();
  const std::filesystem::path before = std::filesystem::current_path();
  std::filesystem::current_path(root);
  // A folder that exists comes back absolute, with forward slashes and the letter case found on
  // disk; one that does not exist comes back unchanged.
  const struct {
    const char* folder;
    std::string result;
  } cases[] = {
      {"lc/", root + "/lc/"},
      {"./lc/", root + "/lc/"},
      {"lc\\sub\\..\\", root + "/lc/"},
      {"LC/Sub/", root + "/lc/sub/"},  // stored paths may differ in letter case
      {"./", root + "/"},
      {"\\lc\\", root + "/lc/"},
      {"missing/", "missing/"},
      {"/no/such/", "/no/such/"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(AbsoluteFolderPath(c.folder), c.result) << c.folder;
  std::filesystem::current_path(before);
}

TEST(InCurrentFolder, GivesAPathOfOneComponentTheCurrentFolder) {
  EXPECT_EQ(InCurrentFolder("Shop.vexoproj"), "./Shop.vexoproj");
  for (const char* kept : {"", "./Shop.vexoproj", "a/Shop.vexoproj", "a\\Shop.vexoproj", "/p/Shop.vexoproj"}) {
    EXPECT_EQ(InCurrentFolder(kept), kept);
  }
}

TEST(MakeTimeStampName, HasFourteenOrTwentyDigitsAndExtendedNamesNeverRepeat) {
  const std::string plain = MakeTimeStampName(false);
  EXPECT_EQ(plain.size(), 14u);
  std::set<std::string> names;
  // Many names are made within the same second, so the six extra digits have to tell them apart;
  // insert reports false on a repeat.
  for (int i = 0; i < 20000; ++i) {
    const std::string name = MakeTimeStampName(true);
    ASSERT_EQ(name.size(), 20u);
    ASSERT_EQ(name.find_first_not_of("0123456789"), std::string::npos);
    ASSERT_TRUE(names.insert(name).second) << name;
  }
  EXPECT_EQ(names.begin()->substr(0, 4), plain.substr(0, 4));
}

TEST(GetEnvUserName, ReadsTheVariableOrGivesEmptyText) {
  const char* saved = std::getenv("USERNAME");
  // Copied because setenv and unsetenv may invalidate the pointer that getenv returned.
  const std::string keep = saved ? saved : "";
  ::setenv("USERNAME", "maria", 1);
  EXPECT_EQ(GetEnvUserName(), "maria");
  ::unsetenv("USERNAME");
  EXPECT_EQ(GetEnvUserName(), "");
  if (saved) ::setenv("USERNAME", keep.c_str(), 1);
}

}  // namespace
}  // namespace vexo
