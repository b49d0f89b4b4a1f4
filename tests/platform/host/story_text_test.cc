#include "platform/host/story_text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>

namespace vexo::host {
namespace {

// The gap buffer against a plain string through random insertions and
// deletions, and reads of every kind between them: units by index and by
// iterator, the last unit, finding a unit from a place, views and copies of
// ranges that lie before, behind or across the gap, and equality. Views move
// the gap, so they are interleaved with the edits.
TEST(StoryText, ReadsAgreeWithAPlainStringThroughRandomEditsAndViews) {
  CStoryText text(u"\r");
  std::u16string plain = u"\r";
  std::mt19937 random(11);
  auto pick = [&](size_t below) { return below == 0 ? size_t{0} : static_cast<size_t>(random() % below); };
  const std::u16string alphabet = u"ab\r\uFEFF\uFFFE\uFFFC\xD83D\xDE00";
  for (int step = 0; step < 3000; ++step) {
    const size_t action = pick(10);
    if (action < 5) {
      std::u16string inserted;
      for (size_t n = 1 + pick(step % 50 == 0 ? 400 : 6); n > 0; --n) inserted += alphabet[pick(alphabet.size())];
      const size_t at = pick(plain.size() + 1);
      text.insert(at, inserted);
      plain.insert(at, inserted);
    } else if (action < 8 && !plain.empty()) {
      const size_t at = pick(plain.size());
      const size_t length = 1 + pick(8);
      text.erase(at, length);
      plain.erase(at, std::min(length, plain.size() - at));
    } else {
      const size_t at = pick(plain.size() + 1);
      const size_t length = pick(plain.size() - at + 3);
      ASSERT_EQ(text.View(at, length), std::u16string_view(plain).substr(at, length)) << step;
      ASSERT_EQ(text.substr(at, length), plain.substr(at, length)) << step;
    }
    ASSERT_EQ(text.size(), plain.size());
    ASSERT_TRUE(text == plain) << step;
    if (plain.empty()) continue;
    const size_t probe = pick(plain.size());
    ASSERT_EQ(text[probe], plain[probe]);
    ASSERT_EQ(text.back(), plain.back());
    const char16_t unit = alphabet[pick(alphabet.size())];
    ASSERT_EQ(text.find(unit, probe), plain.find(unit, probe)) << step;
    ASSERT_EQ(std::count(text.begin() + static_cast<std::ptrdiff_t>(probe), text.end(), unit),
              std::count(plain.begin() + static_cast<std::ptrdiff_t>(probe), plain.end(), unit));
  }
  EXPECT_EQ(text.Str(), plain);
  EXPECT_EQ(text.View(), plain);
  EXPECT_TRUE(CStoryText(plain) == text);
  EXPECT_EQ(text.find(u'x'), CStoryText::npos);
  EXPECT_EQ(text.find(u'\r', plain.size()), CStoryText::npos);
}

// Texts equal in their units are equal wherever their gaps stand, and a copy
// keeps its units when the original is edited.
TEST(StoryText, EqualityAndCopiesDoNotDependOnTheGap) {
  CStoryText typed;
  for (char16_t c : std::u16string(u"hello world\r")) typed += c;
  CStoryText edited(u"hello\r");
  edited.insert(5, u" world");
  (void)edited.View(0, 3);
  EXPECT_TRUE(typed == edited);
  const CStoryText copy = edited;
  edited.erase(0, 6);
  EXPECT_EQ(copy.Str(), u"hello world\r");
  EXPECT_EQ(edited.Str(), u"world\r");
  EXPECT_FALSE(copy == edited);
  edited.clear();
  EXPECT_TRUE(edited.empty());
  EXPECT_EQ(edited.View(), u"");
}

}  // namespace
}  // namespace vexo::host
