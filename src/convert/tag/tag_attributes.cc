/*
 * Finds names, bare words and values in one tag. The constructor walks the tag once and builds a
 * masked copy of equal length, in lower case and with quoted contents covered, and notes where "="
 * stands outside quotes. Searches run over that copy, while values are cut from the tag's own text
 * at the same offsets and so keep their letter case. Two bit filters turn names away before a
 * search: a clear bit proves absence, a set one proves nothing. The pair filter is filled within
 * const methods at its first use, so threads that share one object need their own locking.
 */
#include "convert/tag/tag_attributes.h"

#include <algorithm>

#include "foundation/string_ex.h"

namespace vexo {

namespace {

bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

std::string_view StripQuotes(std::string_view value) {
  size_t start = 0;
  size_t end = value.size();
  while (end > start && value[end - 1] == '"') --end;
  while (start < end && value[start] == '"') ++start;
  return value.substr(start, end - start);
}

constexpr char LowerByte(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// The next place at or after `from` where the lower-case text holds `word`,
// compared without regard to case; no copy of the word is made.
size_t FindLowered(std::string_view lowered, std::string_view word, size_t from) {
  if (word.empty()) return from <= lowered.size() ? from : std::string::npos;
  const char first = LowerByte(word[0]);
  for (size_t at = lowered.find(first, from); at != std::string::npos; at = lowered.find(first, at + 1)) {
    if (lowered.size() - at < word.size()) return std::string::npos;
    size_t i = 1;
    while (i < word.size() && lowered[at + i] == LowerByte(word[i])) ++i;
    if (i == word.size()) return at;
  }
  return std::string::npos;
}

}  // namespace

CTagAttributes::CTagAttributes(std::string_view tag) : tag_(tag) {
  char* masked = near_masked_.data();
  if (tag.size() > near_masked_.size()) {
    far_masked_.assign(tag);
    masked = far_masked_.data();
  } else {
    std::copy(tag.begin(), tag.end(), masked);
  }
  // Set before the loop, since AddEquals reads the byte before each "=" through this view, already
  // in lower case.
  masked_ = std::string_view(masked, tag.size());
  bool quoted = false;
  for (size_t at = 0; at < tag.size(); ++at) {
    char& c = masked[at];
    if (c == '"') {
      quoted = !quoted;
    } else if (quoted) {
      // The cover byte is no letter, blank or "=", so nothing inside quotes can match a name; one
      // byte stands for one, which keeps the offsets.
      c = '\x01';
    } else {
      c = LowerByte(c);
      if (c == '=') AddEquals(at);
    }
  }
}

void CTagAttributes::AddEquals(size_t at) {
  if (at > 0) before_equals_ |= uint64_t{1} << (static_cast<unsigned char>(masked_[at - 1]) & 63u);
  if (equals_count_ < near_equals_.size()) {
    near_equals_[equals_count_++] = at;
    return;
  }
  // At the 17th "=" the 16 held in place are copied over first, so that Equals() still gives them
  // all in order.
  if (more_equals_.empty()) more_equals_.assign(near_equals_.begin(), near_equals_.end());
  more_equals_.push_back(at);
}

// Has takes a name behind anything but a letter, ValueIn only behind a blank: in "x"color=3 Has
// finds "color=" while its value comes back empty.
size_t CTagAttributes::FindName(std::string_view name, bool after_blank) const {
  const auto counts = [&](size_t at) {
    return after_blank ? at > 0 && masked_[at - 1] == ' ' : at == 0 || !IsLetter(masked_[at - 1]);
  };
  if (name.size() > 1 && name.back() == '=') {
    // A name with its "=" can only end at an "=" of the tag: look at those.
    // Its last letter, just before the "=", rules out most at once.
    const std::string_view stem = name.substr(0, name.size() - 1);
    const char last = LowerByte(stem.back());
    if (!MayEndBeforeEquals(name)) return std::string::npos;
    for (const size_t equals : Equals()) {
      // The first test keeps the subtraction below from wrapping when the stem is longer than the
      // text before this "=".
      if (equals < stem.size() || masked_[equals - 1] != last) continue;
      const size_t at = equals - stem.size();
      size_t i = 0;
      while (i + 1 < stem.size() && masked_[at + i] == LowerByte(stem[i])) ++i;
      if (i + 1 == stem.size() && counts(at)) return at;
    }
    return std::string::npos;
  }
  if (!MayHold(name)) return std::string::npos;
  for (size_t at = FindLowered(masked_, name, 0); at != std::string::npos; at = FindLowered(masked_, name, at + 1)) {
    if (counts(at)) return at;
  }
  return std::string::npos;
}

// The value in w="5 cm" runs to its second quote, blank included, and gives 5 cm; a quote that
// never closes takes the rest of the tag.
std::string_view CTagAttributes::ValueIn(std::string_view name, bool& found) const {
  const size_t at = FindName(name, true);
  found = at != std::string::npos;
  if (!found) return {};
  const size_t start = at + name.size();
  std::string_view value;
  if (start < tag_.size() && tag_[start] == '"') {
    const size_t close = tag_.find('"', start + 1);
    value = close == std::string::npos ? tag_.substr(start) : tag_.substr(start, close - start + 1);
  } else {
    const size_t blank = tag_.find(' ', start);
    value = blank == std::string::npos ? tag_.substr(start) : tag_.substr(start, blank - start + 1);
  }
  return StripQuotes(value);
}

bool CTagAttributes::Value(std::string_view name, std::string& value) const {
  bool found = false;
  value.assign(ValueIn(name, found));
  return found;
}

std::string CTagAttributes::Whole(std::string_view name) const {
  bool found = false;
  return std::string(ValueIn(name, found));
}

std::string CTagAttributes::Part(std::string_view name, int index) const {
  bool found = false;
  return CommaPart(ValueIn(name, found), index);
}

void CTagAttributes::MakePairs() const {
  for (size_t i = 1; i < masked_.size(); ++i) {
    const unsigned hash = PairHash(masked_[i - 1], masked_[i]);
    pairs_[hash >> 6] |= uint64_t{1} << (hash & 63u);
  }
  pairs_made_ = true;
}

bool CTagAttributes::FindWord(std::string_view word) const {
  return FindLowered(masked_, word, 0) != std::string::npos;
}

// The parts of "4,,6" are "4", "" and "6"; index 3 gives "" too, so an empty part and a missing
// one look alike to the caller.
std::string CommaPart(std::string_view value, int index) {
  size_t from = 0;
  for (int i = 0; i < index; ++i) {
    const size_t comma = value.find(',', from);
    if (comma == std::string_view::npos) return {};
    from = comma + 1;
  }
  const size_t comma = value.find(',', from);
  return std::string(value.substr(from, comma == std::string_view::npos ? std::string_view::npos : comma - from));
}

int CommaPartCount(std::string_view value) {
  if (value.empty()) return 0;
  int count = 1;
  for (char c : value) count += c == ',' ? 1 : 0;
  return count;
}

bool ContainsNoCase(std::string_view text, std::string_view word) {
  if (word.empty()) return true;
  for (size_t at = 0; at + word.size() <= text.size(); ++at) {
    size_t i = 0;
    while (i < word.size() && LowerByte(text[at + i]) == LowerByte(word[i])) ++i;
    if (i == word.size()) return true;
  }
  return false;
}

}  // namespace vexo
