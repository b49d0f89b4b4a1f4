#include "platform/os/replace_file.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "support/temp_folder.h"

namespace vexo {
namespace {

// A process id that no running process has: a child that has ended and has
// been collected.
pid_t EndedProcess() {
  const pid_t child = ::fork();
  if (child == 0) ::_exit(0);
  int status = 0;
  ::waitpid(child, &status, 0);
  return child;
}

// The neighbours that killed writes left go; those of running processes, of
// other files and names that only look alike stay.
TEST(RemoveDeadNeighbours, RemovesOnlyTheNeighboursOfProcessesThatEnded) {
  test::TempFolder folder;
  const std::string dead = std::to_string(EndedProcess());
  const std::string alive = std::to_string(::getpid());
  for (const std::string& name :
       {std::string("t.txt"), "t.txt.~" + dead + ".0", "t.txt.~" + dead + ".17", "t.txt.~" + alive + ".0",
        std::string("t.txt.~1.0"), "t.txt.~" + dead, "t.txt.~" + dead + ".x", "t.txt.~" + dead + ".",
        std::string("t.txt.~x.0"), "u.txt.~" + dead + ".0", "t.txt.~" + dead + ".0.bak"})
    folder.Write(name, "content");
  RemoveDeadNeighbours((folder.path() / "t.txt").string());
  std::set<std::string> left;
  for (const auto& entry : std::filesystem::directory_iterator(folder.path()))
    left.insert(entry.path().filename().string());
  const std::set<std::string> expected{"t.txt",          "t.txt.~" + alive + ".0", "t.txt.~1.0",
                                       "t.txt.~" + dead, "t.txt.~" + dead + ".x",  "t.txt.~" + dead + ".",
                                       "t.txt.~x.0",     "u.txt.~" + dead + ".0",  "t.txt.~" + dead + ".0.bak"};
  EXPECT_EQ(left, expected);
}

// A file reached through symbolic links, relative or absolute and in a
// chain, is written where it lies; every link stays a link. Links in a
// circle fail the write.
TEST(ReplaceFile, WritesThroughSymbolicLinksAndKeepsThem) {
  test::TempFolder folder;
  std::filesystem::create_directories(folder.path() / "real");
  const std::string file = folder.Write("real/item.ifs", "old");
  std::filesystem::create_symlink("real/item.ifs", folder.path() / "relative");
  std::filesystem::create_symlink(file, folder.path() / "absolute");
  std::filesystem::create_symlink("relative", folder.path() / "chain");
  for (const char* link : {"relative", "absolute", "chain"}) {
    SCOPED_TRACE(link);
    const std::string path = (folder.path() / link).string();
    ASSERT_TRUE(ReplaceFile(path, std::string("new ") + link));
    EXPECT_TRUE(std::filesystem::is_symlink(path));
    EXPECT_EQ(test::ReadFile(file), std::string("new ") + link);
    ReplacementFile pieces(path);
    ASSERT_TRUE(pieces.Write("in pieces"));
    ASSERT_TRUE(pieces.Commit());
    EXPECT_TRUE(std::filesystem::is_symlink(path));
    EXPECT_EQ(test::ReadFile(file), "in pieces");
  }
  std::filesystem::create_symlink("round", folder.path() / "round");
  EXPECT_FALSE(ReplaceFile((folder.path() / "round").string(), "x"));
  EXPECT_EQ(errno, ELOOP);
  EXPECT_TRUE(std::filesystem::is_symlink(folder.path() / "round"));
}

TEST(ReplacementFile, ReadsBackAndOverwritesWhatItHoldsOnDiskAndInMemory) {
  test::TempFolder folder;
  const std::string path = (folder.path() / "file.pdf").string();
  ASSERT_TRUE(ReplaceFile(path, "old"));
  // More than the file holds in memory, so that a piece lies on disk and
  // the tail in memory.
  std::string written(size_t{3} << 20, '\0');
  for (size_t i = 0; i < written.size(); ++i) written[i] = static_cast<char>('a' + i % 23);
  ReplacementFile file(path);
  ASSERT_TRUE(file.Write(std::string_view(written).substr(0, 10)));
  ASSERT_TRUE(file.WriteThrough(std::string_view(written).substr(10, 100)));
  ASSERT_TRUE(file.Write(std::string_view(written).substr(110)));
  ASSERT_TRUE(file.Write("tail"));
  written += "tail";
  ASSERT_EQ(file.Size(), written.size());
  for (const auto& [offset, length] : std::vector<std::pair<uint64_t, uint64_t>>{
           {0, 9}, {5, written.size() - 5}, {written.size() - 6, 6}, {written.size(), 0}}) {
    std::string back = "x";
    ASSERT_TRUE(file.ReadAt(offset, length, back)) << offset;
    EXPECT_TRUE(back == "x" + written.substr(offset, length)) << offset;
  }
  std::string none;
  EXPECT_FALSE(file.ReadAt(written.size() - 2, 3, none));
  EXPECT_FALSE(file.WriteAt(written.size() - 2, "abc"));
  // Over the header and over a stretch that crosses from disk into memory.
  ASSERT_TRUE(file.WriteAt(0, "%PDF-1.6\n"));
  written.replace(0, 9, "%PDF-1.6\n");
  ASSERT_TRUE(file.WriteAt(written.size() - 8, "ABCDEFGH"));
  written.replace(written.size() - 8, 8, "ABCDEFGH");
  EXPECT_EQ(test::ReadFile(path), "old");
  ASSERT_TRUE(file.Commit());
  EXPECT_TRUE(test::ReadFile(path) == written);
}

}  // namespace
}  // namespace vexo
