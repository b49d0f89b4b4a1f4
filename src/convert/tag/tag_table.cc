/*
 * Lists the markup's tags with their handlers and sorts them for lookup by second character. The
 * table is constant and its order matters: where one text begins another, the first that fits
 * decides. On the first lookup a list of candidates is built for each byte value, in table order,
 * so a reader compares a tag with a few rows instead of the whole table. The lists hold pointers
 * into the table, and both last as long as the program.
 */
#include "convert/tag/tag_table.h"

#include <array>
#include <cstring>
#include <vector>

namespace vexo {

namespace {

using W = CTagConvertWorker;

// Keep an exact text above the open one that begins alike: "<footer>" has kind 37 and "<footer"
// kind 39, so with the rows swapped "<footer>" would be taken as kind 39. Tags may share a handler
// and a kind, as "<posframe " and "<textframe " do with 43.
constexpr CTagRecord kTags[] = {
    {"<table", 3, &W::OnTable},
    {"</table>", 4, &W::OnTable},
    {"<p>", 5, &W::OnParagraphEnd},
    {"<l>", 6, &W::OnLineBreak},
    {"<par ", 7, &W::OnParagraphFormat},
    {"<pagebody ", 0, &W::OnPageBody},
    {"<sym", 33, &W::OnPicture},
    {"<image", 34, &W::OnPicture},
    {"<font", 29, &W::OnFont},
    {"</font>", 28, &W::OnFontEnd},
    {"<style", 30, &W::OnStyle},
    {"</style>", 31, &W::OnStyleEnd},
    {"<bold>", 18, &W::OnCharacter},
    {"</bold>", 19, &W::OnCharacter},
    {"<italic>", 20, &W::OnCharacter},
    {"</italic>", 21, &W::OnCharacter},
    {"<underline>", 22, &W::OnCharacter},
    {"</underline>", 23, &W::OnCharacter},
    {"<double>", 24, &W::OnCharacter},
    {"</double>", 25, &W::OnCharacter},
    {"<strike>", 26, &W::OnCharacter},
    {"</strike>", 27, &W::OnCharacter},
    {"<tabdef", 17, &W::OnTabDefault},
    {"<tab ", 14, &W::OnTabStop},
    {"<tab>", 16, &W::OnTab},
    {"<header>", 35, &W::OnHeaderFooter},
    {"</header>", 36, &W::OnHeaderFooter},
    {"<footer>", 37, &W::OnHeaderFooter},
    {"</footer>", 38, &W::OnHeaderFooter},
    {"<footer", 39, &W::OnHeaderFooter},
    {"<header", 40, &W::OnHeaderFooter},
    {"<bodyend>", 47, &W::OnBody},
    {"<bodybegin>", 46, &W::OnBody},
    {"<checkbox ", 0, &W::OnCheckBox},
    {"<box", 41, &W::OnBox},
    {"</box>", 42, &W::OnBox},
    {"<breakframe>", 45, &W::OnFrame},
    {"<posframe ", 43, &W::OnFrame},
    {"</posframe>", 44, &W::OnFrame},
    {"<textframe ", 43, &W::OnFrame},
    {"</textframe>", 44, &W::OnFrame},
    {"<line ", 0, &W::OnLine},
    {"<template ", 0, &W::OnTemplate},
    {"<margins ", 0, &W::OnMargins},
    {"<information", 0, &W::OnInformation},
    {"<document", 0, &W::OnDocument},
    {"<pagenbrs>", 0, &W::OnPageNumbers},
    {"<pagenbr>", 0, &W::OnPageNumber},
    {"<pagebreak>", 52, &W::OnBreak},
    {"<fillpagebreak>", 53, &W::OnBreak},
    {"<gowriteposition>", 0, &W::OnWritePosition},
    {"<sectionbreak>", 0, &W::OnSectionBreak},
    {"<columnbreak>", 0, &W::OnColumnBreak},
    {"<section ", 0, &W::OnSection},
    {"<nopagebreak>", 1, &W::OnNoPageBreak},
    {"</nopagebreak>", 2, &W::OnNoPageBreak},
    {"<mergefield", 0, &W::OnMergeField},
    {"<field", 0, &W::OnField},
    {"<formfield", 0, &W::OnFormField},
    {"<password", 0, &W::OnPassword},
    {"<layer ", 50, &W::OnLayer},
    {"</layer>", 51, &W::OnLayer},
    {"<bookmark", 0, &W::OnBookmark},
    {"<reference", 48, &W::OnReference},
    {"</reference", 49, &W::OnReference},
    {"<anchor", 0, &W::OnAnchor},
    {"<searchpath", 0, &W::OnSearchPath},
    {"<metrics", 0, &W::OnMetrics},
    {"<class", 0, &W::OnClass},
};

// Works on ASCII letters alone, whatever the locale; "/" and bytes above 127 come back unchanged.
char LowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// The candidates for each second letter, made once. A text shorter than two
// letters is a candidate for every tag.
using CandidateLists = std::array<std::vector<CTagCandidate>, 256>;

// Closing tags such as "</table>" have "/" as second character and so share one list.
CandidateLists MakeCandidateLists() {
  CandidateLists lists;
  for (const CTagRecord& record : kTags) {
    const CTagCandidate candidate{&record, std::strlen(record.text), std::strchr(record.text, '>') != nullptr};
    // The order of the two tests matters: for an empty text the second would read past its end.
    const bool any = record.text[0] == '\0' || record.text[1] == '\0';
    for (size_t letter = 0; letter < lists.size(); ++letter) {
      if (any || static_cast<unsigned char>(LowerAscii(record.text[1])) == letter) lists[letter].push_back(candidate);
    }
  }
  return lists;
}

}  // namespace

std::span<const CTagRecord> TagTable() { return kTags; }

std::span<const CTagCandidate> TagCandidates(char second) {
  // Built by the first call; later calls return views of the same lists, which nothing changes
  // afterwards.
  static const CandidateLists lists = MakeCandidateLists();
  // The cast keeps a byte above 127 from becoming a negative index where char is signed.
  return lists[static_cast<unsigned char>(LowerAscii(second))];
}

}  // namespace vexo
