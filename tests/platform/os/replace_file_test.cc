#include "platform/os/replace_file.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <set>
#include <string>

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

}  // namespace
}  // namespace vexo
