#include <algorithm>
#include <array>
#include <cstring>
#include <string_view>

#include "imdb/compiled/analyzer.h"

namespace vexo::imdb::compiled {
namespace {

struct Keyword {
  std::string_view text;
  int32_t code;
};

// Sorted by text in byte order, all in lower case.
constexpr std::array<Keyword, 123> kKeywords = {{
    {"after", -132},     {"all", -110},       {"and", -79},       {"any", -111},         {"as", -60},
    {"asc", -116},       {"attribute", -134}, {"avg", -322},      {"before", -133},      {"between", -109},
    {"blob", -80},       {"bool", -81},       {"boolean", -76},   {"by", -54},           {"char", -47},
    {"character", -82},  {"charindex", -318}, {"children", -160}, {"contains", -129},    {"count", -321},
    {"counter", -83},    {"create", -71},     {"cross", -169},    {"currency", -84},     {"date", -85},
    {"datetime", -86},   {"delete", -72},     {"desc", -117},     {"distinct", -305},    {"document", -128},
    {"double", -87},     {"drop", -59},       {"exists", -113},   {"false", -121},       {"first", -144},
    {"float", -88},      {"for", -122},       {"from", -62},      {"full", -166},        {"grab", -174},
    {"group", -77},      {"guid", -163},      {"having", -115},   {"in", -74},           {"index", -104},
    {"inner", -165},     {"insert", -46},     {"int", -89},       {"integer", -90},      {"into", -52},
    {"is", -78},         {"join", -168},      {"key", -55},       {"last", -143},        {"left", -309},
    {"let", -126},       {"like", -108},      {"load", -124},     {"long", -91},         {"longbinary", -92},
    {"lower", -303},     {"ltrim", -301},     {"max", -325},      {"mid", -311},         {"min", -324},
    {"name", -145},      {"natural", -164},   {"nchar", -316},    {"node", -141},        {"not", -100},
    {"null", -101},      {"number", -50},     {"on", -171},       {"or", -107},          {"order", -114},
    {"outer", -167},     {"percent", -162},   {"position", -142}, {"primary", -102},     {"real", -57},
    {"regexp", -312},    {"regindex", -319},  {"rename", -137},   {"replace", -135},     {"return", -130},
    {"right", -310},     {"root", -158},      {"rtrim", -302},    {"save", -125},        {"select", -61},
    {"set", -56},        {"shared", -105},    {"short", -93},     {"single", -94},       {"smallint", -95},
    {"some", -112},      {"sqlavg", -150},    {"sqlcount", -151}, {"sqldistinct", -152}, {"sqlmax", -153},
    {"sqlmin", -154},    {"sqlsum", -155},    {"sqltable", -157}, {"substring", -317},   {"sum", -323},
    {"table", -103},     {"text", -96},       {"time", -97},      {"to", -138},          {"to_date", -306},
    {"to_number", -307}, {"top", -161},       {"true", -120},     {"union", -170},       {"unique", -75},
    {"update", -51},     {"upper", -304},     {"using", -172},    {"values", -118},      {"varchar", -98},
    {"where", -70},      {"with", -136},      {"yesno", -99},
}};

constexpr bool SortedByText() {
  for (size_t i = 1; i < kKeywords.size(); ++i) {
    if (!(kKeywords[i - 1].text < kKeywords[i].text)) return false;
  }
  return true;
}
static_assert(SortedByText());

}  // namespace

int32_t CImdbAnalyzer::LookupKeyword(const char* text) {
  std::string_view word(text, std::strlen(text));
  auto it = std::lower_bound(kKeywords.begin(), kKeywords.end(), word,
                             [](const Keyword& k, std::string_view w) { return k.text < w; });
  return it != kKeywords.end() && it->text == word ? it->code : 0;
}

}  // namespace vexo::imdb::compiled
