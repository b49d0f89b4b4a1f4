/*
 * Feeds one INI text to the reader in three encodings and expects identical values as UTF-8, then
 * covers missing files and odd values. The text is written once in UTF-8, and two small converters
 * derive the other byte forms from it.
 */
#include "platform/os/ini_file.h"

#include <gtest/gtest.h>

#include "support/temp_folder.h"

namespace vexo {
namespace {

// "Kataloge für März" with "ü" and "ä" in each encoding.
const char kBody[] =
    "; a comment\r\n"
    "[Common]\r\n"
    "  Version = 3.1  \r\n"
    "RemoveRemoteProjects=0\r\n"
    "[Catalog0]\r\n"
    "Name=\"  Kataloge f\xC3\xBCr M\xC3\xA4rz  \"\r\n"
    "ProjectsINI='sub\\a.ini'\r\n"
    "Count=42abc\r\n"
    "Empty=\r\n"
    "Name=second wins nothing\r\n"
    "[common]\r\n"
    "Version=ignored\n";

// Starts with the byte order mark FF FE. A lead byte takes the next byte with it: C3 BC gives (3
// << 6) | 3C = FC, stored as FC 00.
std::string Utf16Le(std::string_view utf8) {
  std::string out = "\xFF\xFE";
  // The body is ASCII apart from two two-byte letters.
  for (size_t i = 0; i < utf8.size(); ++i) {
    unsigned code = static_cast<unsigned char>(utf8[i]);
    if (code >= 0xC0) code = (code & 0x1F) << 6 | (static_cast<unsigned char>(utf8[++i]) & 0x3F);
    out.push_back(static_cast<char>(code & 0xFF));
    out.push_back(static_cast<char>(code >> 8));
  }
  return out;
}

// Each letter becomes a single byte with no mark in front, so C3 BC is stored as FC, which is not
// valid UTF-8 here.
std::string Windows1252(std::string_view utf8) {
  std::string out;
  for (size_t i = 0; i < utf8.size(); ++i) {
    unsigned code = static_cast<unsigned char>(utf8[i]);
    if (code >= 0xC0) code = (code & 0x1F) << 6 | (static_cast<unsigned char>(utf8[++i]) & 0x3F);
    out.push_back(static_cast<char>(code));
  }
  return out;
}

TEST(CIniFile, ReadsTheSameValuesFromEveryEncoding) {
  test::TempFolder folder;
  const std::string encodings[] = {std::string("\xEF\xBB\xBF") + kBody, Utf16Le(kBody), Windows1252(kBody)};
  for (const std::string& bytes : encodings) {
    CIniFile ini;
    ASSERT_TRUE(ini.Load(folder.Write("plugin.ini", bytes)));
    // Names match without regard to case, and the later [common] section does not override the
    // first value.
    EXPECT_EQ(ini.GetString("COMMON", "version", ""), "3.1");
    EXPECT_EQ(ini.GetInt("Common", "RemoveRemoteProjects", 1), 0);
    EXPECT_EQ(ini.GetString("catalog0", "NAME", ""), "  Kataloge f\xC3\xBCr M\xC3\xA4rz  ");
    EXPECT_EQ(ini.GetString("Catalog0", "ProjectsINI", ""), "sub\\a.ini");
    EXPECT_EQ(ini.GetInt("Catalog0", "Count", 7), 42);
    EXPECT_EQ(ini.GetInt("Catalog0", "Empty", 7), 7);
    // A key that is present but empty gives empty text, while GetInt above falls back to its
    // default.
    EXPECT_EQ(ini.GetString("Catalog0", "Empty", "default"), "");
    EXPECT_EQ(ini.GetString("Catalog1", "Name", "none"), "none");
    EXPECT_EQ(ini.GetInt("Catalog1", "Count", -3), -3);
    // A limit of 6 yields five characters, two blanks and "Kat", as a six-byte buffer with a
    // closing zero would.
    EXPECT_EQ(ini.GetString("Catalog0", "Name", "", 6), "  Kat");
  }
}

TEST(CIniFile, AMissingFileReadsAsDefaults) {
  test::TempFolder folder;
  CIniFile ini;
  // Values are loaded first to show that a failed Load discards them.
  ini.LoadFromBytes("[A]\nx=1\n");
  EXPECT_FALSE(ini.Load(folder / "missing.ini"));
  EXPECT_EQ(ini.GetString("A", "x", "d"), "d");
  EXPECT_EQ(ini.GetInt("A", "x", 5), 5);
}

TEST(CIniFile, ReadsSignedNumbersAndKeysBeforeAnySectionAreIgnored) {
  CIniFile ini;
  ini.LoadFromBytes("x=1\n[S]\nneg=-12\nplus=+8\nword=abc\nquote=\"\n");
  EXPECT_EQ(ini.GetInt("", "x", 9), 9);
  EXPECT_EQ(ini.GetInt("S", "neg", 0), -12);
  EXPECT_EQ(ini.GetInt("S", "plus", 0), 8);
  // A value without digits reads as 0; the default is for missing or empty values.
  EXPECT_EQ(ini.GetInt("S", "word", 5), 0);
  EXPECT_EQ(ini.GetString("S", "quote", ""), "\"");
}

}  // namespace
}  // namespace vexo
