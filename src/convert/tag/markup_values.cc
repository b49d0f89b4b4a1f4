/*
 * Turns the text of markup attributes and text runs into values: numbers, lengths in twips,
 * colours and decoded strings. The number readers are lenient and give 0 where no number stands;
 * lengths and CMYK parts go through ParseDecimal, RGB parts through ParseInteger, and names are
 * looked up in a table whose order decides. Text is decoded in two stages, first UnescapeMarkup
 * over the whole markup, then one of the entity decoders over a run or an attribute value. Nothing
 * here keeps state between calls.
 */
#include "convert/tag/markup_values.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "foundation/string_ex.h"
#include "foundation/utf8.h"
#include "pdf/layout/text_layout.h"
#include "platform/os/code_page.h"

namespace vexo {

static_assert(kMaxLengthTwips == pdf::kMaxLayoutTwips, "markup lengths are held to the layout's bound");

namespace {

// Equals 1440 / 25.4, about 56.693 twips to the millimetre.
constexpr double kMillimetreTwips = 14400.0 * 0.003937007874015748;
// The largest whole number of picas whose 240 twips each still fit in 32 bits: 8947848 * 240 =
// 2147483520, and one more would pass 2147483647.
constexpr double kPicaLimit = 8947848.0;

struct NamedColor {
  const char* english;
  const char* german;       // UTF-8, as the engine writes markup
  const char* german_ansi;  // the same in Windows-1252
  int red, green, blue;
};

// Order matters, since ParseColor takes the first row with a name that the text begins. "gr" gives
// green and not gray, and "Grau" gives gray-80, as no earlier row has a name beginning so. A new
// row can therefore change what a short name selects.
constexpr NamedColor kNamedColors[] = {
    {"black", "Schwarz", "Schwarz", 0, 0, 0},
    {"maroon", "Dunkelrot", "Dunkelrot", 128, 0, 0},
    {"purple", "Violett", "Violett", 128, 0, 128},
    {"silver", "Hellgrau", "Hellgrau", 192, 192, 192},
    {"green", "Grün", "Gr\xFCn", 0, 128, 0},
    {"navy", "Blau", "Blau", 0, 0, 128},
    {"gray", "Dunkelgrau", "Dunkelgrau", 128, 128, 128},
    {"white", "Weiß", "Wei\xDF", 255, 255, 255},
    {"red", "Rot", "Rot", 255, 0, 0},
    {"fuchsia", "Rosa", "Rosa", 255, 128, 128},
    {"lime", "Hellgrün", "Hellgr\xFCn", 0, 255, 0},
    {"yellow", "Gelb", "Gelb", 255, 255, 0},
    {"blue", "Hellblau", "Hellblau", 0, 0, 255},
    {"aqua", "Türkis", "T\xFCrkis", 0, 255, 255},
    {"gray-80", "Grau-80", "Grau-80", 40, 40, 40},
    {"gray-50", "Grau-50", "Grau-50", 102, 102, 102},
    {"gray-40", "Grau-40", "Grau-40", 127, 127, 127},
    {"gray-25", "Grau-25", "Grau-25", 192, 192, 192},
    {"gray-10", "Grau-10", "Grau-10", 240, 240, 240},
};

// The given text compared over its own length.
bool BeginsName(std::string_view name, std::string_view given) {
  // A text longer than the name never matches; an empty one has nothing to differ in, so it takes
  // the first row.
  return given.size() <= name.size() && EqualsNoCase(name.substr(0, given.size()), given);
}

std::string_view SkipSpace(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '\n' || text[i] == '\r')) ++i;
  return text.substr(i);
}

struct EntityRule {
  const char* entity;
  const char* ansi;
  const char* utf8;
};

// Replaced in this order, one rule at a time over the whole run, so a rule sees what the rules
// before it wrote. "&amp;lt;" ends as "&lt;", because the rule for "&lt;" has already had its
// turn.
constexpr EntityRule kEntities[] = {
    {"&lt;", "<", "<"},
    {"&gt;", ">", ">"},
    {"&amp;", "&", "&"},
    {"&apos;", "'", "'"},
    {"&quot;", "\"", "\""},
    {"&#223;", "\xDF", "\xC3\x9F"},
    {"&#214;", "\xD6", "\xC3\x96"},
    {"&#196;", "\xC4", "\xC3\x84"},
    {"&#228;", "\xE4", "\xC3\xA4"},
    {"&#246;", "\xF6", "\xC3\xB6"},
    {"&#220;", "\xDC", "\xC3\x9C"},
    {"&#252;", "\xFC", "\xC3\xBC"},
};

bool HasHighByte(std::string_view text) {
  for (char c : text) {
    if (static_cast<unsigned char>(c) >= 0x80) return true;
  }
  return false;
}

// Line breaks and tabs of the markup's own lines are dropped from its text.
constexpr bool IsDropped(char c) { return c == '\n' || c == '\r' || c == '\t'; }

}  // namespace

double ParseDecimal(std::string_view text) {
  text = SkipSpace(text);
  bool negative = false;
  // The sign is taken off here because std::from_chars accepts no leading "+".
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  double value = 0.0;
  // The fixed format reads no exponent, so "1e3" is 1. Characters after the number are ignored:
  // "12.5mm" is 12.5.
  const auto result = std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::fixed);
  if (result.ec != std::errc()) return 0.0;
  return negative ? -value : value;
}

int32_t ParseInteger(std::string_view text) {
  text = SkipSpace(text);
  bool negative = false;
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  int64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') break;
    value = value * 10 + (c - '0');
    // Held at the limit after each digit, so the 64-bit value cannot overflow however long the
    // digits run: "99999999999" gives 2147483647, and with a minus sign -2147483647.
    if (value > INT32_MAX) value = INT32_MAX;
  }
  return static_cast<int32_t>(negative ? -value : value);
}

int32_t ParseLength(std::string_view text, LengthUnit unit) {
  const double value = ParseDecimal(text);
  double twips = 0.0;
  switch (unit) {
    case LengthUnit::kInch:
      twips = value * 25.4 * kMillimetreTwips;
      break;
    case LengthUnit::kPica:
      twips = (value > kPicaLimit || value < -kPicaLimit) ? 0.0 : value * 240.0;
      break;
    case LengthUnit::kMillimetre:
      twips = value * kMillimetreTwips;
      break;
  }
  // Tested before the cast, which is undefined for a double outside the target's range; from_chars
  // can also yield "inf" or "nan". In millimetres, 10 gives 566, 5000000 is clamped to 268435456,
  // and 40000000 passes 32 bits and gives 0.
  if (!std::isfinite(twips) || twips >= 2147483647.0 || twips <= -2147483648.0) return 0;
  return static_cast<int32_t>(std::clamp(twips, -double{kMaxLengthTwips}, double{kMaxLengthTwips}));
}

CColorValue ParseColor(std::string_view text) {
  CStringEx value{std::string(text)};
  const int parts = value.CountTokens(',');
  if (parts == 3 && value.FindNoCase("RGB(") != std::string::npos) {
    // Cuts off "RGB(", so "RGB(255,128,0)" leaves the parts "255", "128" and "0)". The closing
    // bracket needs no removal, as ParseInteger stops at it.
    CStringEx rest = value.size() > 4 ? value.Mid(4) : CStringEx();
    return CColorValue(ColorSpace::kRgb, ParseInteger(rest.GetToken(',', 0)), ParseInteger(rest.GetToken(',', 1)),
                       ParseInteger(rest.GetToken(',', 2)), -1.0);
  }
  if (parts == 4 && value.FindNoCase("CMYK(") != std::string::npos) {
    CStringEx rest = value.size() > 5 ? value.Mid(5) : CStringEx();
    return CColorValue(ColorSpace::kCmyk, ParseDecimal(rest.GetToken(',', 0)), ParseDecimal(rest.GetToken(',', 1)),
                       ParseDecimal(rest.GetToken(',', 2)), ParseDecimal(rest.GetToken(',', 3)));
  }
  size_t start = 0;
  while (start < text.size() && (text[start] == ' ' || text[start] == '\t')) ++start;
  const std::string_view given = text.substr(start);
  for (const NamedColor& color : kNamedColors) {
    if (BeginsName(color.english, given) || BeginsName(color.german, given) || BeginsName(color.german_ansi, given)) {
      return CColorValue(ColorSpace::kRgb, color.red, color.green, color.blue, -1.0);
    }
  }
  return CColorValue();
}

CColorValue ParseRgbColor(std::string_view text) { return CColorValue(ParseColor(text).ToRGB()); }

void UnescapeMarkup(std::string& markup) {
  if (markup.find('\\') == std::string::npos) return;  // nothing is escaped
  CStringEx& text = static_cast<CStringEx&>(markup);
  // Other backslash pairs stay in the markup; DecodeTextEntities later drops a written-out "\n" or
  // "\t" from the text runs.
  text.Replace("\\<", "<");
  text.Replace("\\>", ">");
  text.Replace("\\\"", "\"");
}

std::string DecodeTextEntities(std::string_view run) {
  // Most runs hold nothing to decode: one test a byte tells, where a search
  // for any of five would look at each byte five times.
  if (std::none_of(run.begin(), run.end(), [](char c) { return c == '&' || c == '\\' || IsDropped(c); })) {
    return std::string(run);
  }
  CStringEx text{std::string(run)};
  if (text.find('&') != std::string::npos) {
    // A run of plain ASCII is well-formed UTF-8 too, so a high byte is asked for before the run
    // counts as UTF-8. Without one, "Gr&#252;n" gets the single byte FC; beside a UTF-8 umlaut the
    // same entity gives C3 BC.
    const bool utf8 = HasHighByte(run) && IsWellFormedUtf8(run);
    for (const EntityRule& rule : kEntities) text.Replace(rule.entity, utf8 ? rule.utf8 : rule.ansi);
  }
  if (text.find('\\') != std::string::npos) {
    // These are the two characters backslash and letter; real line ends and tabs are dropped by
    // the loop below.
    text.Replace("\\n", "");
    text.Replace("\\t", "");
  }
  std::string out;
  out.reserve(text.size());
  const std::string_view all(text);
  size_t from = 0;
  for (size_t at = 0; at < all.size(); ++at) {
    if (!IsDropped(all[at])) continue;
    // Copies the stretch since the last dropped character in one piece. In "ab", line feed, "cd"
    // this appends "ab" and moves `from` to 3, and the append after the loop adds "cd".
    out.append(all, from, at - from);
    from = at + 1;
  }
  out.append(all, from, std::string_view::npos);
  return out;
}

std::string DecodeValueEntities(std::string_view value) {
  std::string out;
  out.reserve(value.size());
  static constexpr std::pair<std::string_view, char> kNamed[] = {
      {"&lt;", '<'}, {"&gt;", '>'}, {"&amp;", '&'}, {"&apos;", '\''}, {"&quot;", '"'}};
  // One pass from left to right that never reads its own output again, so "&amp;quot;" gives
  // "&quot;" and not a quotation mark. An "&" that begins none of the five names is copied as it
  // stands.
  for (size_t i = 0; i < value.size();) {
    bool decoded = false;
    if (value[i] == '&') {
      for (const auto& [entity, character] : kNamed) {
        if (value.substr(i, entity.size()) == entity) {
          out.push_back(character);
          i += entity.size();
          decoded = true;
          break;
        }
      }
    }
    if (!decoded) out.push_back(value[i++]);
  }
  return out;
}

}  // namespace vexo
