/*
 * Checks storage in which one index holds a separate value for each thread, from allocating the
 * index through setting and reading it to freeing it.
 */
#include "platform/os/thread_slot.h"

#include <gtest/gtest.h>

#include <memory>
#include <thread>

namespace vexo {
namespace {

TEST(ThreadSlot, EachThreadSeesOnlyWhatItStored) {
  const int32_t index = TlsAlloc();
  ASSERT_NE(index, kTlsOutOfIndexes);
  auto mine = std::make_shared<int>(1);
  // The slot takes no share in the value: `mine` stays the only owner, which the reset further
  // down relies on.
  EXPECT_TRUE(TlsSetValue(index, mine));
  // Joined at once, so the read after it proves that storing 2 under the same index left this
  // thread's 1 alone.
  std::thread([index] {
    EXPECT_TRUE(TlsGetValue(index) == nullptr);
    auto theirs = std::make_shared<int>(2);
    EXPECT_TRUE(TlsSetValue(index, theirs));
    EXPECT_EQ(*std::static_pointer_cast<int>(TlsGetValue(index)), 2);
  }).join();
  EXPECT_EQ(*std::static_pointer_cast<int>(TlsGetValue(index)), 1);

  // A value whose owner has gone reads as empty, never as a stale address.
  mine.reset();
  EXPECT_TRUE(TlsGetValue(index) == nullptr);
  EXPECT_TRUE(TlsFree(index));
}

TEST(ThreadSlot, FreedIndexesAreNeitherUsableNorHandedOutAgain) {
  const int32_t first = TlsAlloc();
  auto value = std::make_shared<int>(3);
  ASSERT_TRUE(TlsSetValue(first, value));
  ASSERT_TRUE(TlsFree(first));
  EXPECT_FALSE(TlsFree(first));
  EXPECT_FALSE(TlsSetValue(first, value));
  EXPECT_TRUE(TlsGetValue(first) == nullptr);
  const int32_t second = TlsAlloc();
  EXPECT_NE(second, first);
  // A new index starts empty, with nothing carried over from the freed one.
  EXPECT_TRUE(TlsGetValue(second) == nullptr);
  EXPECT_FALSE(TlsSetValue(-1, value));
  EXPECT_FALSE(TlsFree(12345678));
  TlsFree(second);
}

}  // namespace
}  // namespace vexo
