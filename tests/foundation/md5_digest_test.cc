/*
 * Checks MD5 fingerprints of files and of memory against openssl, and the order of calls a digest
 * object needs. The same bytes go through FileFingerprint, through CMd5Digest in two pieces and
 * through the openssl tool, and all three must agree.
 */
#include "foundation/md5_digest.h"

#include <gtest/gtest.h>

#include <string>

#include "support/outside_tool.h"
#include "support/temp_folder.h"

namespace vexo {
namespace {

// openssl's base64 MD5 of some bytes, read back from a file.
std::string OpensslFingerprint(const std::string& path) {
  const auto digest = test::RunTool("openssl", {"dgst", "-md5", "-binary", "-out", path + ".md5", path});
  if (digest.exit_code != 0) return "openssl failed: " + digest.output;
  auto encoded = test::RunTool("openssl", {"base64", "-in", path + ".md5"});
  // openssl ends its base64 output with a line break, which the fingerprint does not have.
  while (!encoded.output.empty() && (encoded.output.back() == '\n' || encoded.output.back() == '\r')) {
    encoded.output.pop_back();
  }
  return encoded.output;
}

TEST(Md5Digest, AgreesWithOpensslAtBlockBorders) {
  test::TempFolder folder;
  // MD5 works on blocks of 64 bytes and adds at least 9 bytes of padding and length. So 55 bytes
  // still fit one block and 56 need a second; 119 and 120 are the same border one block later.
  for (const size_t size : {0, 1, 55, 56, 57, 63, 64, 65, 119, 120, 127, 128, 1000, 65536, 65537, 200001}) {
    std::string bytes(size, '\0');
    for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 131 + 7) % 256);
    const std::string path = folder.Write("data" + std::to_string(size), bytes);
    std::string from_file;
    ASSERT_TRUE(FileFingerprint(path, from_file));
    CMd5Digest digest;
    // Two calls check that a partly filled block is kept between updates: 65 bytes arrive as 32
    // and 33.
    digest.Update(bytes.data(), bytes.size() / 2);
    digest.Update(bytes.data() + bytes.size() / 2, bytes.size() - bytes.size() / 2);
    const std::string from_text = digest.ToBase64();
    EXPECT_EQ(from_file, OpensslFingerprint(path)) << size;
    EXPECT_EQ(from_text, from_file) << size;
    // A digest has 16 bytes. The first 15 give 20 characters, and the last one gives two more and
    // the padding.
    EXPECT_EQ(from_text.size(), 24u);
    EXPECT_EQ(from_text.substr(22), "==");
  }
}

TEST(Md5Digest, IsClearedByFinalAndStartsAgainWithInit) {
  CMd5Digest digest;
  digest.Update("abc", 3);
  uint8_t first[16];
  digest.Final(first);
  // Final ends the calculation, so Init has to come before new data.
  digest.Init();
  digest.Update("abc", 3);
  uint8_t second[16];
  digest.Final(second);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(first), 16), std::string(reinterpret_cast<char*>(second), 16));
  EXPECT_EQ(first[0], 0x90);  // 900150983cd24fb0d6963f7d28e17f72
  EXPECT_EQ(first[15], 0x72);
}

TEST(Md5Digest, UnreadableFilesLeaveTheFingerprintUnchanged) {
  test::TempFolder folder;
  // Preset so that any write to the output on failure would show.
  std::string out = "kept";
  EXPECT_FALSE(FileFingerprint(folder / "missing", out));
  EXPECT_FALSE(FileFingerprint(folder.path().string(), out));  // a folder opens but cannot be read
  EXPECT_EQ(out, "kept");
}

}  // namespace
}  // namespace vexo
