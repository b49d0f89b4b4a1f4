// The element index of a wrapper tree: places found by the hash of their ID.
#include "workpaper/wrappers/element_index.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "workpaper/wrappers/format_worker_wrapper.h"

namespace vexo {
namespace {

// Enough IDs for the table to be searched past occupied slots; each of the
// first 400 IDs is carried twice, by wrapper n and by wrapper n + 600.
TEST(ElementIndexTest, KeepsTheFirstPlaceOfEachIdAndTellsWhenItHasChanged) {
  std::vector<std::unique_ptr<CFormatWorkerWrapper_Field>> fields;
  CElementIndex index;
  for (int n = 0; n < 1000; ++n) {
    fields.push_back(std::make_unique<CFormatWorkerWrapper_Field>(nullptr, nullptr));
    fields.back()->ElementID = "Field/" + std::to_string(n % 600);
    index.Add(fields.back()->ElementID, {fields.back().get(), 0});
  }
  bool stale = true;
  EXPECT_EQ(index.Find("Field/1", stale).wrapper, nullptr) << "nothing before Seal";
  index.Seal();
  for (int n = 0; n < 600; ++n) {
    const CElementPlace place = index.Find("Field/" + std::to_string(n), stale);
    EXPECT_EQ(place.wrapper, fields[static_cast<size_t>(n)].get()) << n;
    EXPECT_FALSE(stale) << n;
  }
  EXPECT_EQ(index.Find("Field/600", stale).wrapper, nullptr);
  EXPECT_FALSE(stale);
  EXPECT_EQ(index.Find("", stale).wrapper, nullptr);

  // A renamed first place: the second one with the ID is not kept, so the
  // lookup says that the tree must be read again.
  fields[3]->ElementID = "renamed";
  EXPECT_EQ(index.Find("Field/3", stale).wrapper, nullptr);
  EXPECT_TRUE(stale);
  EXPECT_EQ(index.Find("renamed", stale).wrapper, nullptr);
  EXPECT_FALSE(stale);

  index.Clear();
  EXPECT_EQ(index.Find("Field/5", stale).wrapper, nullptr);
  EXPECT_FALSE(stale);
}

// Lookups in the order of adding try the places after the last one found
// before the table: they answer what lookups in any other order answer, a
// skipped place and a place renamed to a later ID included.
TEST(ElementIndexTest, LookupsInTheOrderOfAddingAnswerAsTheTableDoes) {
  std::vector<std::unique_ptr<CFormatWorkerWrapper_Field>> fields;
  CElementIndex forward;
  CElementIndex backward;
  for (int n = 0; n < 300; ++n) {
    fields.push_back(std::make_unique<CFormatWorkerWrapper_Field>(nullptr, nullptr));
    fields.back()->ElementID = (n % 3 == 0 ? "Row/" : "Field/") + std::to_string(n);
    forward.Add(fields.back()->ElementID, {fields.back().get(), 0});
    backward.Add(fields.back()->ElementID, {fields.back().get(), 0});
  }
  forward.Seal();
  backward.Seal();
  // The first field is renamed to the next one's ID: that one's own place
  // is still the first kept for it.
  fields[1]->ElementID = "Field/2";
  std::vector<std::string> ids;
  for (int n = 0; n < 300; ++n) {
    if (n % 3 != 0) ids.push_back("Field/" + std::to_string(n));
  }
  ids.push_back("Field/1");
  bool stale = false;
  std::vector<CFormatWorkerWrapper*> found;
  for (const std::string& id : ids) found.push_back(forward.Find(id, stale).wrapper);
  for (size_t i = ids.size(); i-- > 0;) EXPECT_EQ(backward.Find(ids[i], stale).wrapper, found[i]) << ids[i];
  EXPECT_EQ(found[1], fields[2].get()) << "Field/2";
  EXPECT_EQ(found[2], fields[4].get()) << "Field/4";
  EXPECT_EQ(found.back(), nullptr) << "renamed";
  EXPECT_TRUE(stale);
}

}  // namespace
}  // namespace vexo
