/*
 * Checks path conversion and whole-file replacement against real folders on disk. Each test builds
 * its own temporary folder, so the names and the number of entries on disk are known exactly.
 */
#include "platform/os/native_path.h"

#include <gtest/gtest.h>

#include "platform/os/replace_file.h"
#include "support/temp_folder.h"

namespace vexo {
namespace {

TEST(NativePath, BackslashesBecomeSlashesAndCaseIsMatched) {
  test::TempFolder folder;
  const std::string file = folder.Write("Projects/Catalogue/ERMOD/Items.xml", "x");
  const std::string root = folder.path().string();
  // All four components differ in case from the names on disk, so the expected text is the path
  // that `Write` returned, not the one passed in.
  EXPECT_EQ(NativePath(root + "\\projects\\CATALOGUE\\ermod\\items.XML"), file);
  EXPECT_EQ(NativePath(root + "/Projects/Catalogue/ERMOD/Items.xml"), file);
}

TEST(NativePath, MissingComponentsStayAsWritten) {
  test::TempFolder folder;
  folder.Write("Work/a.txt", "x");
  const std::string root = folder.path().string();
  // `work` exists as `Work` and takes that case. `New` and `b.txt` do not exist, so only their
  // separators change.
  EXPECT_EQ(NativePath(root + "\\work\\New\\b.txt"), root + "/Work/New/b.txt");
  EXPECT_EQ(NativePath("relative\\name.txt"), "relative/name.txt");
  EXPECT_EQ(NativePath(""), "");
}

TEST(ReplaceFile, WritesNewAndReplacesOldContentWithoutLeftovers) {
  test::TempFolder folder;
  const std::string path = folder / "out.txt";
  ASSERT_TRUE(ReplaceFile(path, "first"));
  EXPECT_EQ(test::ReadFile(path), "first");
  ASSERT_TRUE(ReplaceFile(path, std::string(1 << 20, 'z')));
  EXPECT_EQ(test::ReadFile(path).size(), 1u << 20);
  size_t entries = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder.path())) ++entries;
  // A temporary file left beside `out.txt` by either write would make this 2.
  EXPECT_EQ(entries, 1u);
}

TEST(ReplaceFile, AFailureKeepsTheOldFile) {
  test::TempFolder folder;
  const std::string path = folder / "keep.txt";
  ASSERT_TRUE(ReplaceFile(path, "old"));
  EXPECT_FALSE(ReplaceFile(folder / "missing-folder/keep.txt", "new"));
  EXPECT_EQ(test::ReadFile(path), "old");
}

}  // namespace
}  // namespace vexo
