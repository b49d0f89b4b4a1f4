/*
 * Writes a small archive and reads it back by entry index, with and without the password.
 */
#include "platform/zip/zip_archive.h"

#include <gtest/gtest.h>

#include "support/temp_folder.h"

namespace vexo {
namespace {

TEST(ZipArchive, ReadsBackWhatItWroteWithAndWithoutPassword) {
  test::TempFolder folder;
  // The explicit length of 6 keeps the leading zero byte, at which a plain C string would end.
  const std::string file = folder.Write("data.bin", std::string("\0\x01\xFFzip", 6));
  const std::string archive = folder / "a.zip";
  {
    ZipWriter writer(archive);
    writer.AddFile(file, "plain.bin");
    // Counts only for entries added afterwards: entry 0 can be read without a password, entry 1
    // cannot.
    writer.SetPassword("pw");
    writer.AddFile(file, "locked.bin");
    writer.AddFolder("empty/");
    writer.Close();
  }
  const auto reader = ZipReader::Open(archive);
  ASSERT_NE(reader, nullptr);
  ASSERT_EQ(reader->GetEntryCount(), 3);
  EXPECT_EQ(reader->GetEntryName(0), "plain.bin");
  EXPECT_EQ(reader->GetEntrySize(0), 6u);
  EXPECT_EQ(reader->Extract(0), std::string("\0\x01\xFFzip", 6));
  EXPECT_FALSE(reader->Extract(1).has_value());
  reader->SetPassword("pw");
  EXPECT_EQ(reader->Extract(1), std::string("\0\x01\xFFzip", 6));
  // Valid indexes are 0 to 2; one beyond them gives no value.
  EXPECT_FALSE(reader->Extract(7).has_value());
  EXPECT_EQ(ZipReader::Open(folder / "missing.zip"), nullptr);
}

}  // namespace
}  // namespace vexo
