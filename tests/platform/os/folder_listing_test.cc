/*
 * Checks wildcard matching on a table of names, then lists a temporary folder holding a file, a
 * folder and a link to that folder.
 */
#include "platform/os/folder_listing.h"

#include <gtest/gtest.h>

#include "support/temp_folder.h"

namespace vexo {
namespace {

TEST(Wildcard, MatchesWithoutRegardToCase) {
  struct Case {
    const char* pattern;
    const char* name;
    bool matches;
  };
  // "*.*" matches "README" and "x.*" matches "x": a name without a dot still satisfies a pattern
  // ending in ".*".
  const Case cases[] = {
      {"*.xml", "Model.XML", true},  {"*.*", "README", true},    {"*.*", "a.b", true}, {"a?c", "ABC", true},
      {"*.xml", "model.xsd", false}, {"x.*", "x", true},         {"x.*", "y", false},  {"*", "", true},
      {"a*b*c", "aXbYbZc", true},    {"a*b*c", "aXbYbZ", false}, {"", "a", false},     {"*a", "bbba", true},
  };
  for (const Case& c : cases) EXPECT_EQ(MatchesWildcard(c.pattern, c.name), c.matches) << c.pattern << " " << c.name;
}

TEST(FolderListing, ListsSortedEntriesAndTellsFoldersAndLinks) {
  test::TempFolder folder;
  folder.Write("b.txt", "b");
  folder.Write("A/x.txt", "x");
  std::filesystem::create_directory_symlink(folder.path() / "A", folder.path() / "link");
  const auto entries = ListFolder(folder.path().string());
  ASSERT_EQ(entries.size(), 3u);
  EXPECT_EQ(entries[0].name, "A");
  EXPECT_TRUE(entries[0].is_folder);
  EXPECT_FALSE(entries[1].is_folder);
  // A link to a folder reports both flags, so code that walks a tree can tell it from a real
  // folder.
  EXPECT_TRUE(entries[2].is_folder && entries[2].is_link);
  EXPECT_TRUE(ListFolder(folder / "missing").empty());
}

}  // namespace
}  // namespace vexo
