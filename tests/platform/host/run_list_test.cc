#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "platform/host/document_model.h"

namespace vexo::host {
namespace {

// The runs that a plain list of per-unit attributes gives: the longest
// stretches of equal attributes.
std::vector<CRunList::Run> RunsOf(const std::vector<AttributeMap>& units, size_t from, size_t to) {
  std::vector<CRunList::Run> runs;
  for (size_t at = from; at < to; ++at) {
    if (!runs.empty() && runs.back().attributes == units[at]) {
      ++runs.back().length;
    } else {
      runs.push_back({1, units[at]});
    }
  }
  return runs;
}

// The list against one attribute set per unit, through random insertions,
// erasures with their restoration, and applied overrides: the runs, the
// length, the attributes at an index and what each step hands back must
// agree after every step.
TEST(RunList, RunsFollowInsertionsErasuresRestorationsAndOverridesAsAPlainListDoes) {
  const std::vector<AttributeMap> looks = {
      {},
      {{"kTextAttrFontStyleBoss", std::string("Bold")}},
      {{"kTextAttrFontStyleBoss", std::string("Italic")}},
      {{"kTextAttrFontStyleBoss", std::string("Bold")}, {"kTextAttrPointSizeBoss", 12.0}},
      {{"kTextAttrPointSizeBoss", 12.0}},
  };
  CRunList list;
  std::vector<AttributeMap> units;
  std::mt19937 random(11);
  auto pick = [&](int32_t below) { return static_cast<int32_t>(random() % static_cast<uint32_t>(below)); };
  auto size = [&] { return static_cast<int32_t>(units.size()); };
  for (int step = 0; step < 6000; ++step) {
    const int action = pick(10);
    const int32_t index = pick(size() + 1);
    const int32_t length = pick(12) + 1;
    // The list grows to some hundred units and then keeps about that size.
    if (units.size() < 4 || (action < 4 && units.size() < 400)) {
      const AttributeMap& look = looks[static_cast<size_t>(pick(static_cast<int32_t>(looks.size())))];
      list.Insert(index, length, look);
      units.insert(units.begin() + index, static_cast<size_t>(length), look);
    } else if (action < 7) {
      const auto to = static_cast<size_t>(std::min(index + length, size()));
      const std::vector<CRunList::Run> removed = list.Erase(index, length);
      ASSERT_EQ(removed, RunsOf(units, static_cast<size_t>(index), to)) << "step " << step;
      if (action == 6) {
        // An undone deletion gives back the runs exactly.
        list.Restore(index, removed);
      } else {
        units.erase(units.begin() + index, units.begin() + static_cast<std::ptrdiff_t>(to));
      }
    } else {
      const AttributeMap& look = looks[static_cast<size_t>(pick(static_cast<int32_t>(looks.size())))];
      const auto to = static_cast<size_t>(std::min(index + length, size()));
      const std::vector<CRunList::Run> before = list.Apply(index, length, look);
      ASSERT_EQ(before, RunsOf(units, static_cast<size_t>(index), to)) << "step " << step;
      for (size_t at = static_cast<size_t>(index); at < to; ++at) {
        for (const auto& [name, value] : look) units[at][name] = value;
      }
      if (action == 9) {
        // Undone: the range's runs put back over it.
        list.Erase(index, static_cast<int32_t>(to) - index);
        list.Restore(index, before);
        units.erase(units.begin() + index, units.begin() + static_cast<std::ptrdiff_t>(to));
        size_t at = static_cast<size_t>(index);
        for (const CRunList::Run& run : before) {
          units.insert(units.begin() + static_cast<std::ptrdiff_t>(at), static_cast<size_t>(run.length),
                       run.attributes);
          at += static_cast<size_t>(run.length);
        }
      }
    }
    ASSERT_EQ(list.Length(), size()) << "step " << step;
    ASSERT_EQ(list.Runs(), RunsOf(units, 0, units.size())) << "step " << step;
    const int32_t probe = pick(size() + 2) - 1;
    const AttributeMap& expected = units[static_cast<size_t>(std::clamp(probe, 0, size() - 1))];
    ASSERT_EQ(list.At(probe), expected) << "step " << step << " index " << probe;
  }
}

TEST(RunList, AnEmptyListTakesItsFirstRunAndAnswersNothingBefore) {
  CRunList list;
  EXPECT_EQ(list.Length(), 0);
  EXPECT_TRUE(list.At(0).empty());
  EXPECT_TRUE(list.Erase(0, 3).empty());
  EXPECT_TRUE(list.Apply(0, 3, {{"kTextAttrPointSizeBoss", 9.0}}).empty());
  list.Append({0, {{"kTextAttrPointSizeBoss", 9.0}}});
  EXPECT_TRUE(list.Runs().empty());
  list.Append({2, {}});
  list.Append({3, {}});
  ASSERT_EQ(list.Runs(), (std::vector<CRunList::Run>{{5, {}}}));
}

}  // namespace
}  // namespace vexo::host
