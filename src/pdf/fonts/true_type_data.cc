/*
 * Finds the file of an installed face through fontconfig, reads it whole into memory and takes
 * from its tables the metrics, names, advances and character maps that a PDF font needs.
 * LoadTrueTypeFont chains the steps: GetTrueTypeFontData fills info.data, ParseTrueTypeFont reads
 * the tables, and MapCodePageBytes turns the values in byte_unicode into glyphs and widths. They
 * share one TrueTypeFontInfo and must run in that order, as each reads what an earlier one wrote.
 * Glyph index 0 stands for "no glyph" throughout.
 */
#include "pdf/fonts/true_type_data.h"

#include <fontconfig/fontconfig.h>
#include <strings.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <optional>

#include "pdf/fonts/glyph_names.h"
#include "pdf/writer/pdf_format.h"

namespace vexo::pdf {
namespace {

// Families whose faces have the metrics of a family that may be asked for.
constexpr std::pair<const char*, const char*> kMetricTwins[] = {
    {"Arial", "Liberation Sans"},
    {"Times New Roman", "Liberation Serif"},
    {"Courier New", "Liberation Mono"},
};

// Big-endian reads that fail, instead of reading outside the data.
class TableReader {
 public:
  // The reader only views the bytes, so the string behind `data` must stay alive and unchanged
  // while the reader is in use.
  explicit TableReader(std::string_view data) : data_(data) {}

  [[nodiscard]] std::optional<uint32_t> U8(size_t offset) const { return Read(offset, 1); }
  [[nodiscard]] std::optional<uint32_t> U16(size_t offset) const { return Read(offset, 2); }
  [[nodiscard]] std::optional<uint32_t> U32(size_t offset) const { return Read(offset, 4); }
  // The cast to int16_t restores the sign: the bytes FF 38 read as 65336 and come out as -200.
  [[nodiscard]] std::optional<int32_t> S16(size_t offset) const {
    const auto v = Read(offset, 2);
    if (!v) return std::nullopt;
    return static_cast<int16_t>(*v);
  }
  // Compares with the bytes left instead of adding offset and length, so that huge values cannot
  // wrap around. With 100 bytes of data, offset 90 and length 12 fail because 12 is more than 10.
  [[nodiscard]] bool Holds(size_t offset, size_t length) const {
    return offset <= data_.size() && length <= data_.size() - offset;
  }
  // Unlike the reads, substr throws for an offset past the end and shortens a slice that is too
  // long, so callers check the range first.
  [[nodiscard]] std::string_view Slice(size_t offset, size_t length) const { return data_.substr(offset, length); }

 private:
  // The first byte is the most significant: 01 F4 gives 1 * 256 + 244 = 500. Without the cast to
  // unsigned char, a byte above 7F could be sign-extended and spoil the upper bits.
  [[nodiscard]] std::optional<uint32_t> Read(size_t offset, size_t n) const {
    if (!Holds(offset, n)) return std::nullopt;
    uint32_t value = 0;
    for (size_t i = 0; i < n; ++i) value = value << 8 | static_cast<unsigned char>(data_[offset + i]);
    return value;
  }

  std::string_view data_;
};

// Both values are in bytes, and the offset counts from the start of the font file.
struct Table {
  size_t offset = 0;
  size_t length = 0;
};

// Font units to 1/1000 em, rounded: 1491 units at 2048 units per em are 728.03, hence 728.
int Scale(double value, int units_per_em) { return static_cast<int>(RoundHalfAway(value * 1000.0 / units_per_em)); }

bool SameFamily(const char* a, const char* b) { return strcasecmp(a, b) == 0; }

// Picks the best of the records with the wanted id: Windows (platform 3) ranks above Macintosh
// (1), and that above the rest. The comparison is strict, so the first of equal rank stays. The
// result is empty when no record fits.
std::string ReadNameRecord(const TableReader& font, const Table& table, uint32_t wanted_id) {
  const auto count = font.U16(table.offset + 2);
  const auto strings = font.U16(table.offset + 4);
  if (!count || !strings) return {};
  std::string best;
  int best_rank = -1;
  for (uint32_t i = 0; i < *count; ++i) {
    const size_t record = table.offset + 6 + i * 12;
    const auto platform = font.U16(record), name_id = font.U16(record + 6), length = font.U16(record + 8),
               offset = font.U16(record + 10);
    if (!platform || !name_id || !length || !offset || *name_id != wanted_id) continue;
    const size_t start = table.offset + *strings + *offset;
    // A record that points outside the file is passed over, so that another one can still give the
    // name.
    if (!font.Holds(start, *length)) continue;
    const std::string_view raw = font.Slice(start, *length);
    std::string text;
    if (*platform == 0 || *platform == 3) {
      // These platforms store UTF-16BE, which puts the low bytes at odd positions: 00 41 00 72
      // gives "Ar".
      for (size_t k = 1; k < raw.size(); k += 2) text.push_back(raw[k]);  // the low byte of each unit
    } else {
      text = std::string(raw);
    }
    const int rank = *platform == 3 ? 2 : (*platform == 1 ? 1 : 0);
    if (rank > best_rank) best = text, best_rank = rank;
  }
  return best;
}

// In Macintosh mode the value itself indexes the 256-entry table, so values from 256 up have no
// glyph.
int GlyphForValue(const TrueTypeFontInfo& info, uint32_t value) {
  if (info.cmap_mode == CmapMode::kMacintosh) return value < 256 && info.has_mac_cmap ? info.mac_glyphs[value] : 0;
  return LookupGlyph(info, value);
}

// Glyphs past the end of the list take the last advance, since the table may leave out a closing
// run of equal ones. The division cuts off where Scale rounds: 1139 units at 2048 per em give 556.
int WidthOfGlyph(const TrueTypeFontInfo& info, int glyph) {
  if (info.advances.empty()) return 0;
  const size_t index = std::min<size_t>(static_cast<size_t>(glyph), info.advances.size() - 1);
  return static_cast<int>(info.advances[index] * 1000L / info.units_per_em);
}

// The file of the face that fontconfig gives for `family`, when its family is `family`.
std::string MatchFamily(const char* family, int style_flags) {
  FcPattern* pattern = FcPatternCreate();
  FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family));
  // The bits 1 and 2 are kStyleBold and kStyleItalic; the other style bits play no part in the
  // match.
  FcPatternAddInteger(pattern, FC_WEIGHT, (style_flags & 1) ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
  FcPatternAddInteger(pattern, FC_SLANT, (style_flags & 2) ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
  // Both substitutions complete the pattern with configured rules and defaults, and FcFontMatch
  // expects them to have run.
  FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result = FcResultNoMatch;
  FcPattern* match = FcFontMatch(nullptr, pattern, &result);
  FcPatternDestroy(pattern);
  if (match == nullptr) return {};
  // Both pointers will point to strings owned by `match`, so the path is copied before that
  // pattern is destroyed.
  FcChar8* found = nullptr;
  FcChar8* file = nullptr;
  std::string path;
  if (FcPatternGetString(match, FC_FAMILY, 0, &found) == FcResultMatch &&
      FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch &&
      SameFamily(family, reinterpret_cast<const char*>(found))) {
    path = reinterpret_cast<const char*>(file);
  }
  FcPatternDestroy(match);
  return path;
}

}  // namespace

// Refuses null, empty names and names of 32 bytes or more. info.data is replaced only after a path
// has been found, and it is left empty when the file cannot be read or does not begin like a
// supported font.
bool GetTrueTypeFontData(const char* face_name, TrueTypeFontInfo& info, int style_flags) {
  if (face_name == nullptr || std::strlen(face_name) >= 32 || *face_name == '\0') return false;
  if (FcInit() == FcFalse) return false;
  // fontconfig keeps its configuration until it is told to let go.
  static const bool released_at_exit = std::atexit([] { FcFini(); }) == 0;
  (void)released_at_exit;
  // fontconfig always answers: only the family asked for, or its metric twin, will do.
  std::string path = MatchFamily(face_name, style_flags);
  // The twin is asked for only while the path is empty, so an installed Arial wins over Liberation
  // Sans.
  for (const auto& [family, twin] : kMetricTwins) {
    if (path.empty() && SameFamily(face_name, family)) path = MatchFamily(twin, style_flags);
  }
  if (path.empty()) return false;
  std::ifstream in(path, std::ios::binary);
  info.data.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  // A file that did not open gives no data and fails the size test. The length passed to
  // std::string matters, because the signature starts with a zero byte that would otherwise end
  // it. A collection, which begins with "ttcf", is refused too.
  if (info.data.size() <= 9 ||
      (info.data.compare(0, 4, std::string("\0\1\0\0", 4)) != 0 && info.data.compare(0, 4, "OTTO") != 0)) {
    info.data.clear();
    return false;
  }
  return true;
}

// Works through the table directory, metrics, names and character maps, then derives the flags and
// glyph maps from them. After false the info may be partly filled and should be dropped.
bool ParseTrueTypeFont(TrueTypeFontInfo& info, CmapMode mode) {
  const TableReader font(info.data);
  const auto table_count = font.U16(4);
  if (!table_count) return false;
  std::unordered_map<std::string, Table> tables;
  for (uint32_t i = 0; i < *table_count; ++i) {
    // Records of 16 bytes follow the 12-byte header, with the tag at 0, the offset at 8 and the
    // length at 12. A single table outside the file rejects the whole font.
    const size_t record = 12 + i * 16;
    const auto offset = font.U32(record + 8), length = font.U32(record + 12);
    if (!offset || !length) return false;
    if (!font.Holds(*offset, *length)) return false;
    tables[std::string(font.Slice(record, 4))] = {*offset, *length};
  }
  const auto table = [&](const char* tag) -> const Table* {
    const auto it = tables.find(tag);
    return it == tables.end() ? nullptr : &it->second;
  };
  const Table* head = table("head");
  const Table* hhea = table("hhea");
  const Table* hmtx = table("hmtx");
  const Table* cmap = table("cmap");
  const Table* maxp = table("maxp");
  if (!head || !hhea || !hmtx || !cmap || !maxp) return false;
  info.outline = table("CFF ") ? OutlineKind::kPostScript : OutlineKind::kTrueType;

  const auto upem = font.U16(head->offset + 18);
  // This also keeps zero out of the later divisions by units_per_em.
  if (!upem || *upem < 16) return false;
  info.units_per_em = static_cast<int>(*upem);
  const auto x_min = font.S16(head->offset + 36), y_min = font.S16(head->offset + 38),
             x_max = font.S16(head->offset + 40), y_max = font.S16(head->offset + 42);
  if (!x_min || !y_min || !x_max || !y_max) return false;
  info.bbox = {Scale(*x_min, info.units_per_em), Scale(*y_min, info.units_per_em), Scale(*x_max, info.units_per_em),
               Scale(*y_max, info.units_per_em)};
  const auto ascender = font.S16(hhea->offset + 4), descender = font.S16(hhea->offset + 6);
  const auto metric_count = font.U16(hhea->offset + 34);
  if (!ascender || !descender || !metric_count || *metric_count == 0) return false;
  info.ascent = Scale(*ascender, info.units_per_em);
  info.descent = Scale(*descender, info.units_per_em);
  info.advances.clear();
  for (uint32_t g = 0; g < *metric_count; ++g) {
    // Each entry is 4 bytes, an advance and a side bearing, and only the advance is kept. The
    // length test stops a count that runs past the table into whatever follows it in the file.
    const auto advance = font.U16(hmtx->offset + g * 4);
    if (!advance || g * 4 + 4 > hmtx->length) return false;
    info.advances.push_back(static_cast<uint16_t>(*advance));
  }

  if (const Table* post = table("post")) {
    const auto angle = font.U32(post->offset + 4), fixed = font.U32(post->offset + 12);
    const auto position = font.S16(post->offset + 8), thickness = font.S16(post->offset + 10);
    // The four values are taken together or not at all; otherwise the defaults of TrueTypeFontInfo
    // stay.
    if (angle && position && thickness && fixed) {
      // The angle is a 16.16 fixed-point number: FFF40000 is -12 degrees.
      info.italic_angle = static_cast<float>(static_cast<int32_t>(*angle) / 65536.0);
      info.underline_position = Scale(*position, info.units_per_em);
      info.underline_thickness = Scale(*thickness, info.units_per_em);
      info.fixed_pitch = *fixed != 0 ? 1 : 0;
    }
  }
  // Stays when there is no OS/2 table, when its version is below 2, which has no such field, or
  // when the field is 0.
  info.cap_height = 666;
  if (const Table* os2 = table("OS/2")) {
    const auto version = font.U16(os2->offset), weight = font.U16(os2->offset + 4);
    if (weight) {
      // The stem width is estimated from the weight class: 400 gives 87 and 700 gives 165, which
      // ComputeDescriptorFlags counts as bold.
      const double stem = 50 + std::pow(*weight / 65.0, 2);
      info.stem_v = static_cast<int>(stem);
    }
    const auto cap = font.S16(os2->offset + 88);
    if (version && *version >= 2 && cap && *cap != 0) info.cap_height = Scale(*cap, info.units_per_em);
  }
  if (const Table* name = table("name")) {
    // Name id 4 is the full name and 6 the PostScript name. A face with neither is refused below.
    info.full_name = ReadNameRecord(font, *name, 4);
    info.postscript_name = ReadNameRecord(font, *name, 6);
    if (info.postscript_name.empty()) info.postscript_name = info.full_name;
  }
  if (info.postscript_name.empty()) return false;

  // Character maps: the first Windows subtable in format 4 and the first
  // Macintosh subtable in format 0 or 6.
  const auto subtables = font.U16(cmap->offset + 2);
  if (!subtables) return false;
  // The loop takes the first fitting subtable by testing these two, so leftovers of an earlier
  // parse must go first.
  info.windows_cmap = {};
  info.has_mac_cmap = false;
  for (uint32_t i = 0; i < *subtables; ++i) {
    const size_t record = cmap->offset + 4 + i * 8;
    const auto platform = font.U16(record), encoding = font.U16(record + 2), offset = font.U32(record + 4);
    if (!platform || !encoding || !offset) return false;
    const size_t start = cmap->offset + *offset;
    const auto format = font.U16(start), length = font.U16(start + 2);
    if (!format || !length || !font.Holds(start, *length)) continue;
    if (*platform == 3 && (*encoding == 0 || *encoding == 1) && *format == 4 && info.windows_cmap.empty()) {
      // A view into info.data, so the data must not change as long as glyphs are looked up.
      info.windows_cmap = std::string_view(info.data).substr(start, *length);
      info.windows_encoding = static_cast<int>(*encoding);
    } else if (*platform == 1 && *encoding == 0 && !info.has_mac_cmap) {
      // Format 0 is a 6-byte header and one glyph byte for each of 256 codes, 262 bytes in all.
      // With that length checked, the reads below cannot come back empty.
      if (*format == 0 && *length >= 262) {
        for (int c = 0; c < 256; ++c) info.mac_glyphs[c] = static_cast<uint8_t>(*font.U8(start + 6 + c));
        info.has_mac_cmap = true;
      } else if (*format == 6) {
        const auto first = font.U16(start + 6), count = font.U16(start + 8);
        // Format 6 covers one run of codes: first 32 and count 95 reach from 32 to 126. Codes
        // outside the run stay 0.
        if (!first || !count || !font.Holds(start + 10, *count * 2u)) continue;
        info.mac_glyphs.fill(0);
        for (uint32_t k = 0; k < *count && *first + k < 256; ++k) {
          info.mac_glyphs[*first + k] = static_cast<uint8_t>(*font.U16(start + 10 + k * 2) & 0xFF);
        }
        info.has_mac_cmap = true;
      }
    }
  }
  const bool has_windows = !info.windows_cmap.empty();
  if (!has_windows && !info.has_mac_cmap) return false;
  // A request for one kind of map fails without it, while kChoose prefers Windows. A cmap_mode of
  // kChoose after parsing means a symbol subtable, which is still read through windows_cmap.
  switch (mode) {
    case CmapMode::kWindows:
      if (!has_windows) return false;
      info.cmap_mode = info.windows_encoding == 0 ? CmapMode::kChoose : CmapMode::kWindows;
      break;
    case CmapMode::kMacintosh:
      if (!info.has_mac_cmap) return false;
      info.cmap_mode = CmapMode::kMacintosh;
      break;
    case CmapMode::kChoose:
      if (has_windows) {
        info.cmap_mode = info.windows_encoding == 1 ? CmapMode::kWindows : CmapMode::kChoose;
      } else {
        info.cmap_mode = CmapMode::kMacintosh;
      }
      break;
  }
  info.encoding_name = has_windows && info.windows_encoding == 1 ? "AdobeStandardEncoding" : "FontSpecific";
  // Reads the encoding name, italic angle, pitch, stem width and PostScript name, so it has to
  // come after all of them are set.
  info.flags = ComputeDescriptorFlags(info);

  info.glyph_of_unicode.clear();
  info.width_of_unicode.clear();
  // Needs cmap_mode, which decides the map that GlyphForValue reads. Characters without a glyph
  // are left out, so finding a key in either map means that the face has the character.
  ForEachGlyphListValue([&](uint32_t value) {
    const int glyph = GlyphForValue(info, value);
    if (glyph == 0) return;
    info.glyph_of_unicode.emplace(value, glyph);
    info.width_of_unicode.emplace(value, WidthOfGlyph(info, glyph));
  });
  return true;
}

// byte_unicode must be filled beforehand, except in Macintosh mode, where the byte itself is the
// index. A byte without a glyph gets the width of glyph 0.
void MapCodePageBytes(TrueTypeFontInfo& info) {
  for (int b = 0; b < 256; ++b) {
    const int glyph = info.cmap_mode == CmapMode::kMacintosh ? (info.has_mac_cmap ? info.mac_glyphs[b] : 0)
                                                             : LookupGlyph(info, info.byte_unicode[b]);
    info.byte_glyph[b] = glyph;
    info.byte_width[b] = WidthOfGlyph(info, glyph);
  }
}

// The caller sets info.byte_unicode before the call, as nothing here fills it.
bool LoadTrueTypeFont(const char* face_name, TrueTypeFontInfo& info, CmapMode mode, int style_flags) {
  if (!GetTrueTypeFontData(face_name, info, style_flags)) return false;
  if (!ParseTrueTypeFont(info, mode)) return false;
  MapCodePageBytes(info);
  return true;
}

// Searches the format 4 subtable, whose segments lie in four parallel arrays of 16-bit values.
// Returns 0 for a value above FFFF, a value in no segment, a read outside the subtable, or a font
// without a Windows subtable.
int LookupGlyph(const TrueTypeFontInfo& info, uint32_t value) {
  const TableReader cmap(info.windows_cmap);
  const auto doubled = cmap.U16(6);
  if (!doubled || value > 0xFFFF) return 0;
  const size_t segments = *doubled / 2;
  // The end codes begin at byte 14, and 2 padding bytes follow them. Two segments put the arrays
  // at 14, 20, 24 and 28.
  const size_t ends = 14, starts = ends + segments * 2 + 2, deltas = starts + segments * 2,
               ranges = deltas + segments * 2;
  // Segments are sorted by end code: the first whose end is not below the value.
  size_t low = 0, high = segments;
  while (low < high) {
    const size_t mid = (low + high) / 2;
    const auto end = cmap.U16(ends + mid * 2);
    if (!end) return 0;
    if (*end < value) {
      low = mid + 1;
    } else {
      high = mid;
    }
  }
  if (low >= segments) return 0;
  const auto start = cmap.U16(starts + low * 2), delta = cmap.U16(deltas + low * 2), range = cmap.U16(ranges + low * 2);
  // The search looked at end codes only, so a value in the gap before this segment is turned away
  // here.
  if (!start || !delta || !range || value < *start) return 0;
  // The sum wraps at 65536, which lets a delta act as a negative number: 0041 + FFE3 gives glyph
  // 0024.
  if (*range == 0) return static_cast<int>((value + *delta) & 0xFFFF);
  // The range offset counts in bytes from its own place in the array. With the array at 28,
  // segment 0, range 4 and a value 2 above the start, the entry is at 28 + 0 + 4 + 4 = 36.
  const size_t entry = ranges + low * 2 + *range + (value - *start) * 2;
  const auto glyph = cmap.U16(entry);
  // A 0 in the glyph array means no glyph, so the delta must not be added to it.
  if (!glyph || *glyph == 0) return 0;
  return static_cast<int>((*glyph + *delta) & 0xFFFF);
}

// Builds the /Flags value of a font descriptor. Exactly one of 32 (nonsymbolic) and 4 (symbolic)
// is set. A bold italic face with a Unicode map and no fixed pitch gives 32 + 0x40 + 0x40000 =
// 262240.
int ComputeDescriptorFlags(const TrueTypeFontInfo& info) {
  int flags = 0;
  if (info.fixed_pitch) flags += 1;
  flags += info.encoding_name == "AdobeStandardEncoding" ? 32 : 4;
  if (info.italic_angle < 0) flags += 0x40;
  const std::string& name = info.postscript_name;
  if (name.find("Caps") != std::string::npos || (name.size() >= 2 && name.compare(name.size() - 2, 2, "SC") == 0)) {
    flags += 0x20000;
  }
  if (name.find("Bold") != std::string::npos || info.stem_v > 135) flags += 0x40000;
  return flags;
}

}  // namespace vexo::pdf
