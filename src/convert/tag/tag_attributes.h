#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vexo {

// One tag of the markup, read for its attributes. Names and bare words count
// only outside the quoted values of other attributes, and a name directly
// behind a letter is part of another name ("bgcolor=" is not "color=").
class CTagAttributes {
 public:
  // The tag is read where it stands: its text outlives the object.
  explicit CTagAttributes(std::string_view tag);
  // The masked text may stand inside the object.
  CTagAttributes(const CTagAttributes&) = delete;
  CTagAttributes& operator=(const CTagAttributes&) = delete;

  // The presence test: "name=" (name given with its "=") anywhere outside a
  // quoted value, not behind a letter.
  // Inline, so that the bytes of a name written in the code rule it out at once.
  [[nodiscard]] bool Has(std::string_view name) const {
    return MayEndBeforeEquals(name) && FindName(name, false) != std::string::npos;
  }
  // The value of " name=", quotes stripped; false when no blank stands
  // before the name, in which case the value is empty.
  bool Value(std::string_view name, std::string& value) const;
  // The whole value, or empty.
  [[nodiscard]] std::string Whole(std::string_view name) const;
  // One comma part of the value, empty when there are fewer.
  [[nodiscard]] std::string Part(std::string_view name, int index = 0) const;
  // A word anywhere outside quoted values, without regard to letter case.
  [[nodiscard]] bool HasWord(std::string_view word) const { return MayHold(word) && FindWord(word); }

  [[nodiscard]] std::string_view text() const { return tag_; }
  // The tag in lower case with the contents of quoted values blanked out.
  [[nodiscard]] std::string_view unquoted() const { return masked_; }

 private:
  void AddEquals(size_t at);
  static constexpr char LowerByte(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }
  static constexpr unsigned PairHash(char first, char second) {
    return (static_cast<unsigned char>(first) * 31u + static_cast<unsigned char>(second)) & 255u;
  }
  // False when `name` ends in "=" and no "=" of the tag has its last letter before it.
  [[nodiscard]] bool MayEndBeforeEquals(std::string_view name) const {
    if (name.size() < 2 || name.back() != '=') return true;
    return (before_equals_ >> (static_cast<unsigned char>(LowerByte(name[name.size() - 2])) & 63u) & 1u) != 0;
  }
  // Whether the masked text may hold `word`: false when it holds no pair of
  // bytes such as the word's first two.
  [[nodiscard]] bool MayHold(std::string_view word) const {
    if (word.size() < 2) return true;
    if (!pairs_made_) MakePairs();
    const unsigned hash = PairHash(LowerByte(word[0]), LowerByte(word[1]));
    return (pairs_[hash >> 6] >> (hash & 63u) & 1u) != 0;
  }
  void MakePairs() const;
  [[nodiscard]] bool FindWord(std::string_view word) const;
  [[nodiscard]] size_t FindName(std::string_view name, bool after_blank) const;
  // The value of " name=" as Value gives it, within the tag's text.
  [[nodiscard]] std::string_view ValueIn(std::string_view name, bool& found) const;

  // Where masked_ holds "=", in order: most tags hold few, kept in place.
  [[nodiscard]] std::span<const size_t> Equals() const {
    return more_equals_.empty() ? std::span<const size_t>(near_equals_.data(), equals_count_)
                                : std::span<const size_t>(more_equals_);
  }

  std::string_view tag_;
  // The tag in lower case, quoted contents blanked out: held in place when
  // it is short, as most tags are, so that reading a tag allocates nothing.
  std::string_view masked_;
  std::array<char, 96> near_masked_;
  std::string far_masked_;
  std::array<size_t, 16> near_equals_{};
  size_t equals_count_ = 0;
  std::vector<size_t> more_equals_;  // all of them, once there are more
  // A bit for each byte that stands before an "=", by its low six bits: a
  // name with its "=" whose last byte has no bit is not in the tag.
  uint64_t before_equals_ = 0;
  // A bit for each pair of neighbouring bytes, by a hash: made when a word
  // is first looked for, as most tags ask for none.
  mutable std::array<uint64_t, 4> pairs_{};
  mutable bool pairs_made_ = false;
};

// The comma part of a value, empty when there are fewer.
[[nodiscard]] std::string CommaPart(std::string_view value, int index);
[[nodiscard]] int CommaPartCount(std::string_view value);
// Case-blind search of a word in a text.
[[nodiscard]] bool ContainsNoCase(std::string_view text, std::string_view word);

}  // namespace vexo
