#pragma once

#include <cstdint>

#include "imdb/storage/store_base.h"

namespace vexo::imdb {

// The heap of what only this process sees: local tables with their rows and
// indexes, and the work areas of statements. Its image is one reservation of
// 4 GiB of address space, committed a megabyte at a time, so that the same
// 32-bit offsets serve as in the shared store. One instance per process.
class CImdbLocalStore : public CImdbStoreBase {
 public:
  CImdbLocalStore();
  ~CImdbLocalStore() override;

  // Makes a fresh, empty store; 0 or 7.
  int Init();
  // Gives the whole reservation back; every local table is gone.
  void Reset();

  // The one store of the process.
  static CImdbLocalStore& Process();

 protected:
  bool Commit(uint32_t from, uint32_t to) override;
  void Decommit(uint32_t from, uint32_t to) override;

 private:
  uint64_t committed_ = 0;
};

}  // namespace vexo::imdb
