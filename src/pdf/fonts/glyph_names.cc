/*
 * Answers lookups between character codes, glyph names, Unicode values and the glyph widths of the
 * fourteen standard faces. The first lookup that needs a hashed table builds one shared index from
 * the included data, and later calls just read it. Encoding lookups and the walk over the glyph
 * list read the raw tables instead. An empty string or a width of 0 means that nothing was found,
 * and StandardGlyphName relies on this to try a character's other names.
 */
#include "pdf/fonts/glyph_names.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "pdf/fonts/pdf_font.h"

namespace vexo::pdf {
namespace {

struct GlyphListEntry {
  const char* name;
  const char* unicode;
};

#include "pdf/fonts/font_data.inc"
#include "pdf/fonts/font_widths_extra.inc"

struct GlyphIndex {
  std::unordered_map<std::string, const char*> unicode_by_name;
  std::unordered_map<uint32_t, const char*> name_by_unicode;
  std::unordered_multimap<uint32_t, const char*> names_of_unicode;  // every name of a character
  std::vector<std::unordered_map<std::string, int>> widths;
};

// The static is built once, on the first call, even when several threads arrive together. Building
// it is the costly part; each later call returns the same reference.
const GlyphIndex& Index() {
  static const GlyphIndex index = [] {
    GlyphIndex result;
    // emplace keeps the first entry of a key, here and in the maps below, so the order of the
    // tables decides between duplicates.
    for (const GlyphListEntry& entry : kGlyphList) result.unicode_by_name.emplace(entry.name, entry.unicode);
    const auto add = [&](const char* name, const char* unicode) {
      // A value with a space in it lists several code points. strtoul would stop at the space, so
      // "0066 0069" would pass for 0066 alone.
      if (std::strchr(unicode, ' ') == nullptr) {
        result.name_by_unicode.emplace(static_cast<uint32_t>(std::strtoul(unicode, nullptr, 16)), name);
      }
    };
    // The standard encodings' names come first, so that a code that several
    // names share gets the usual one ("tilde", not "ilde").
    for (const auto& table : kEncodingNames) {
      for (const char* name : table) {
        if (name == nullptr) continue;
        const auto it = result.unicode_by_name.find(name);
        if (it != result.unicode_by_name.end()) add(name, it->second);
      }
    }
    for (const GlyphListEntry& entry : kGlyphList) {
      add(entry.name, entry.unicode);
      if (std::strchr(entry.unicode, ' ') == nullptr) {
        result.names_of_unicode.emplace(static_cast<uint32_t>(std::strtoul(entry.unicode, nullptr, 16)), entry.name);
      }
    }
    for (const auto& face : kFaceWidths) {
      auto& map = result.widths.emplace_back();
      for (const GlyphWidth& width : face) map.emplace(width.name, width.width);
    }
    // The letters of the other single-byte pages, as wide as in the faces
    // of the same metrics that readers set in their place.
    for (size_t face = 0; face < std::size(kExtraFaceWidths); ++face) {
      // A width that the face already has stays, so this table can add glyphs but not change them.
      for (const GlyphWidth& width : kExtraFaceWidths[face]) result.widths[face].emplace(width.name, width.width);
    }
    return result;
  }();
  return index;
}

}  // namespace

std::string GetEncodingGlyphName(int code, int table) {
  if (code < 0 || code > 255 || table < 0 || table > 6) return {};
  const char* name = kEncodingNames[table][code];
  return name ? name : "";
}

std::string UnicodeToGlyphName(uint32_t value) {
  const auto& map = Index().name_by_unicode;
  const auto it = map.find(value);
  return it == map.end() ? std::string() : std::string(it->second);
}

std::string GlyphNameToUnicode(const char* name) {
  if (name == nullptr) return {};
  const auto& map = Index().unicode_by_name;
  const auto it = map.find(name);
  return it == map.end() ? std::string() : std::string(it->second);
}

int StandardGlyphWidth(int face, const std::string& name) {
  if (face < 0 || face >= 14) return 0;
  const auto& map = Index().widths[face];
  const auto it = map.find(name);
  return it == map.end() ? 0 : it->second;
}

std::string StandardGlyphName(int face, uint32_t value) {
  std::string name = UnicodeToGlyphName(value);
  if (name.empty() || StandardGlyphWidth(face, name) > 0) return name;
  const auto [first, last] = Index().names_of_unicode.equal_range(value);
  // A width above 0 is the sign that the face has the glyph.
  for (auto it = first; it != last; ++it) {
    if (StandardGlyphWidth(face, it->second) > 0) return it->second;
  }
  return name;
}

// A value that several names share is visited once for each of them, and sequences of code points
// are left out.
void ForEachGlyphListValue(const std::function<void(uint32_t)>& visit) {
  for (const GlyphListEntry& entry : kGlyphList) {
    if (std::strchr(entry.unicode, ' ') == nullptr)
      visit(static_cast<uint32_t>(std::strtoul(entry.unicode, nullptr, 16)));
  }
}

}  // namespace vexo::pdf
