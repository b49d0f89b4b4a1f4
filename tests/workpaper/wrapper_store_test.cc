#include "platform/os/wrapper_store.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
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
  // A freed block goes to its size's list, and only that size takes it;
  // blocks freed in any order are taken again from the lowest address on.
  store.Release(blocks[2], 430);  // the same size class
  store.Release(blocks[1], 424);
  EXPECT_EQ(store.FreeBlockCount(424), 2U);
  void* other = store.Allocate(448);
  EXPECT_NE(other, blocks[1]);
  EXPECT_NE(other, blocks[2]);
  EXPECT_EQ(store.Allocate(424), blocks[1]);
  EXPECT_EQ(store.Allocate(420), blocks[2]);
  EXPECT_EQ(store.FreeBlockCount(424), 0U);
  // Once the list is in order, a block freed since is the next one given.
  store.Release(blocks[3], 424);
  store.Release(blocks[0], 424);
  EXPECT_EQ(store.Allocate(424), blocks[0]);
  store.Release(blocks[2], 424);
  EXPECT_EQ(store.Allocate(424), blocks[2]);
  EXPECT_EQ(store.Allocate(424), blocks[3]);
  // A block larger than any wrapper comes from the heap.
  void* large = store.Allocate(CWrapperStore::kLargestBlock + 1);
  std::memset(large, 1, CWrapperStore::kLargestBlock + 1);
  store.Release(large, CWrapperStore::kLargestBlock + 1);
  EXPECT_EQ(store.FreeBlockCount(CWrapperStore::kLargestBlock + 1), 0U);
  for (void* block : {blocks[0], blocks[1], blocks[2], blocks[3], other}) {
    store.Release(block, block == other ? 448 : 424);
  }
}

TEST(WrapperStoreTest, ChunksWhoseBlocksAllCameBackAreCarvedAgainInOrder) {
  CWrapperStore store;
  const size_t per_chunk = CWrapperStore::kChunkSize / 448;
  std::vector<void*> blocks;
  for (size_t i = 0; i < 2 * per_chunk + 10; ++i) {
    void* block = store.Allocate(448);
    // Each block can be written whole without touching another.
    std::memset(block, static_cast<int>(i & 0xFF), 448);
    blocks.push_back(block);
  }
  EXPECT_EQ(store.ChunkCount(), 3U);
  EXPECT_EQ(std::set<void*>(blocks.begin(), blocks.end()).size(), blocks.size());
  for (size_t i = 0; i < blocks.size(); i += 97) {
    EXPECT_EQ(*static_cast<unsigned char*>(blocks[i]), i & 0xFF);
  }
  // Half of the blocks back, in no order: given out again from the lowest
  // address up, before anything new is carved.
  std::vector<void*> half;
  for (size_t i = blocks.size(); i-- > 0;) {
    if (i % 2 == 1) half.push_back(blocks[i]);
  }
  for (void* block : half) store.Release(block, 448);
  EXPECT_EQ(store.FreeBlockCount(448), half.size());
  std::sort(half.begin(), half.end());
  for (void* block : half) {
    if (store.Allocate(448) != block) {
      ADD_FAILURE() << "a free block out of order";
      break;
    }
  }
  // A tree of another shape after the whole one went: the emptied chunks are
  // carved again from their starts, block after block.
  for (size_t i = blocks.size(); i-- > 0;) store.Release(blocks[i ^ 1U], 448);
  EXPECT_EQ(store.FreeBlockCount(448), 0U);
  std::set<void*> again;
  void* last = nullptr;
  size_t in_order = 0;
  for (size_t i = 0; i < blocks.size(); ++i) {
    void* block = store.Allocate(i % 2 == 0 ? 432 : 448);
    again.insert(block);
    if (static_cast<std::byte*>(block) == static_cast<std::byte*>(last) + (i % 2 == 0 ? 448 : 432)) ++in_order;
    last = block;
  }
  EXPECT_EQ(store.ChunkCount(), 3U);
  EXPECT_EQ(again.size(), blocks.size());
  EXPECT_GE(in_order + 3, blocks.size());  // all but the first of each chunk
}

TEST(WrapperStoreTest, WrappersComeFromTheStoreAndGoBackOneByOne) {
  CFormatWorkerWrapper_Template root(nullptr, nullptr);
  auto stone = std::make_unique<CFormatWorkerWrapper_Stone>(nullptr, &root);
  auto first = std::make_unique<CFormatWorkerWrapper_Field>(nullptr, stone.get());
  auto second = std::make_unique<CFormatWorkerWrapper_Field>(nullptr, stone.get());
  // Wrappers made one after another lie side by side, in blocks of 16 bytes.
  constexpr size_t kBlock = (sizeof(CFormatWorkerWrapper_Field) + 15) / 16 * 16;
  EXPECT_EQ(reinterpret_cast<std::byte*>(first.get()) + kBlock, reinterpret_cast<std::byte*>(second.get()));
  stone->AddField(std::move(first));
  stone->AddField(std::move(second));
  stone->GetField(1)->ElementID = "kept";
  root.AddStone(std::move(stone));
  // A copy is a tree of its own in the store.
  CFormatWorkerWrapper_Template copy(root);
  ASSERT_EQ(copy.GetStoneCount(), 1U);
  ASSERT_EQ(copy.GetStone(0)->GetFieldCount(), 2U);
  EXPECT_NE(copy.GetStone(0), root.GetStone(0));
  EXPECT_EQ(copy.GetStone(0)->GetField(1)->ElementID, "kept");
  root.GetStone(0)->DeleteFields();
  EXPECT_EQ(root.GetStone(0)->GetFieldCount(), 0U);
  EXPECT_EQ(copy.GetStone(0)->GetField(1)->ElementID, "kept");
  // A wrapper destroyed alone gives its block to the next one of its size.
  auto lone = std::make_unique<CFormatWorkerWrapper_Field>(nullptr, copy.GetStone(0));
  const void* block = lone.get();
  lone.reset();
  lone = std::make_unique<CFormatWorkerWrapper_Field>(nullptr, copy.GetStone(0));
  EXPECT_EQ(lone.get(), block);
}

}  // namespace
}  // namespace vexo
