#include "workpaper/wrappers/wrapper_store.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <set>
#include <vector>

#include "workpaper/wrappers/format_worker_wrapper.h"

namespace vexo {
namespace {

bool Aligned(const void* block) { return reinterpret_cast<uintptr_t>(block) % alignof(std::max_align_t) == 0; }

TEST(WrapperStoreTest, BlocksAreCarvedInOrderAndFreedOnesAreTakenAgainBySize) {
  CWrapperStore store;
  // Blocks of one size follow each other within a chunk.
  std::vector<void*> blocks;
  for (int i = 0; i < 4; ++i) blocks.push_back(store.Allocate(424));
  EXPECT_EQ(store.ChunkCount(), 1U);
  for (size_t i = 1; i < blocks.size(); ++i) {
    EXPECT_EQ(static_cast<std::byte*>(blocks[i]) - static_cast<std::byte*>(blocks[i - 1]), 432);
    EXPECT_TRUE(Aligned(blocks[i]));
  }
  // A freed block goes to its size's list, and only that size takes it.
  store.Release(blocks[1], 424);
  store.Release(blocks[2], 430);  // the same size class
  EXPECT_EQ(store.FreeBlockCount(424), 2U);
  void* other = store.Allocate(448);
  EXPECT_NE(other, blocks[1]);
  EXPECT_NE(other, blocks[2]);
  EXPECT_EQ(store.Allocate(424), blocks[2]);
  EXPECT_EQ(store.Allocate(420), blocks[1]);
  EXPECT_EQ(store.FreeBlockCount(424), 0U);
  // A block larger than any wrapper comes from the heap.
  void* large = store.Allocate(CWrapperStore::kLargestBlock + 1);
  std::memset(large, 1, CWrapperStore::kLargestBlock + 1);
  store.Release(large, CWrapperStore::kLargestBlock + 1);
  EXPECT_EQ(store.FreeBlockCount(CWrapperStore::kLargestBlock + 1), 0U);
  for (void* block : {blocks[0], blocks[1], blocks[2], blocks[3], other}) {
    store.Release(block, block == other ? 448 : 424);
  }
}

TEST(WrapperStoreTest, ManyChunksHoldDistinctBlocksThatAreAllGivenBack) {
  CWrapperStore store;
  const size_t per_chunk = CWrapperStore::kChunkSize / 448;
  std::vector<void*> blocks;
  std::set<void*> seen;
  for (size_t i = 0; i < 2 * per_chunk + 10; ++i) {
    void* block = store.Allocate(448);
    // Each block can be written whole without touching another.
    std::memset(block, static_cast<int>(i & 0xFF), 448);
    blocks.push_back(block);
    seen.insert(block);
  }
  EXPECT_EQ(store.ChunkCount(), 3U);
  EXPECT_EQ(seen.size(), blocks.size());
  for (size_t i = 0; i < blocks.size(); i += 97) {
    EXPECT_EQ(*static_cast<unsigned char*>(blocks[i]), i & 0xFF);
  }
  for (void* block : blocks) store.Release(block, 448);
  EXPECT_EQ(store.FreeBlockCount(448), blocks.size());
  // Given back blocks are used before a new chunk is cut.
  for (size_t i = 0; i < blocks.size(); ++i) (void)store.Allocate(448);
  EXPECT_EQ(store.ChunkCount(), 3U);
  EXPECT_EQ(store.FreeBlockCount(448), 0U);
}

TEST(WrapperStoreTest, WrappersComeFromTheStoreAndGoBackOneByOne) {
  CWrapperStore& store = CWrapperStore::Instance();
  constexpr size_t kStone = sizeof(CFormatWorkerWrapper_Stone);
  constexpr size_t kField = sizeof(CFormatWorkerWrapper_Field);
  // Blocks taken from the free lists come off them, and all come back: at
  // most four fields live at once here.
  auto after = [&](size_t before, size_t made) { return before - std::min(before, made) + made; };
  const size_t free_stones = store.FreeBlockCount(kStone);
  const size_t free_fields = store.FreeBlockCount(kField);
  {
    CFormatWorkerWrapper_Template root(nullptr, nullptr);
    auto stone = std::make_unique<CFormatWorkerWrapper_Stone>(nullptr, &root);
    stone->AddField(std::make_unique<CFormatWorkerWrapper_Field>(nullptr, stone.get()));
    stone->AddField(std::make_unique<CFormatWorkerWrapper_Field>(nullptr, stone.get()));
    stone->GetField(1)->ElementID = "kept";
    root.AddStone(std::move(stone));
    // A copy is a tree of its own in the store.
    CFormatWorkerWrapper_Template copy(root);
    ASSERT_EQ(copy.GetStoneCount(), 1U);
    ASSERT_EQ(copy.GetStone(0)->GetFieldCount(), 2U);
    EXPECT_NE(copy.GetStone(0), root.GetStone(0));
    EXPECT_EQ(copy.GetStone(0)->GetField(1)->ElementID, "kept");
    root.GetStone(0)->DeleteFields();
    EXPECT_EQ(copy.GetStone(0)->GetField(1)->ElementID, "kept");
    // A wrapper destroyed alone gives its block to the next one of its size.
    auto lone = std::make_unique<CFormatWorkerWrapper_Field>(nullptr, copy.GetStone(0));
    const void* block = lone.get();
    lone.reset();
    lone = std::make_unique<CFormatWorkerWrapper_Field>(nullptr, copy.GetStone(0));
    EXPECT_EQ(lone.get(), block);
  }
  EXPECT_EQ(store.FreeBlockCount(kStone), after(free_stones, 2));
  EXPECT_EQ(store.FreeBlockCount(kField), after(free_fields, 4));
}

}  // namespace
}  // namespace vexo
