#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace vexo::pdf {

enum class OutlineKind : int { kUnknown = 0, kPostScript = 1, kTrueType = 2 };
enum class CmapMode : int { kChoose = -1, kWindows = 0, kMacintosh = 1 };

// What the library takes from a TrueType or OpenType font file; values in
// 1/1000 em unless noted.
struct TrueTypeFontInfo {
  std::string full_name;
  std::string postscript_name;
  int flags = 0;
  std::array<int, 4> bbox{-50, -200, 1000, 900};  // xMin, yMin, xMax, yMax
  float italic_angle = 0;
  int ascent = 800;
  int descent = -200;
  int cap_height = 700;
  int x_height = 0;
  int stem_h = 0;
  int stem_v = 0;
  CmapMode cmap_mode = CmapMode::kChoose;
  OutlineKind outline = OutlineKind::kUnknown;
  int fixed_pitch = 0;
  std::string encoding_name;
  int underline_position = -100;
  int underline_thickness = 50;
  // Per byte of the code page: its Unicode value (input), glyph and width.
  std::array<uint32_t, 256> byte_unicode{};
  std::array<int, 256> byte_glyph{};
  std::array<int, 256> byte_width{};
  // For every value of the glyph list that the font has.
  std::unordered_map<uint32_t, int> glyph_of_unicode;
  std::unordered_map<uint32_t, int> width_of_unicode;
  std::string data;  // the whole font file

  // Parsed tables, kept for lookups.
  int units_per_em = 1000;
  std::vector<uint16_t> advances;
  std::string_view windows_cmap;  // format 4 subtable, inside `data`
  int windows_encoding = -1;
  std::array<uint8_t, 256> mac_glyphs{};
  bool has_mac_cmap = false;
};

// Finds the installed face through fontconfig and reads its file. A match is
// taken only for the family asked for or its metric twin.
bool GetTrueTypeFontData(const char* face_name, TrueTypeFontInfo& info, int style_flags);
// Parses the tables of info.data and fills the info; false when a table that
// is needed is missing or lies outside the data.
bool ParseTrueTypeFont(TrueTypeFontInfo& info, CmapMode mode);
// Maps the 256 bytes (byte_unicode) to glyphs and widths.
void MapCodePageBytes(TrueTypeFontInfo& info);
bool LoadTrueTypeFont(const char* face_name, TrueTypeFontInfo& info, CmapMode mode, int style_flags);
[[nodiscard]] int LookupGlyph(const TrueTypeFontInfo& info, uint32_t value);
[[nodiscard]] int ComputeDescriptorFlags(const TrueTypeFontInfo& info);

}  // namespace vexo::pdf
