#pragma once

#include <cstdint>
#include <memory>

namespace vexo {

// Thread-local slots addressed by a process-wide index. Each thread sees its
// own value in a slot, empty until that thread stores one. A slot holds a weak
// reference: what a thread reads from it is either gone (empty) or still owned
// by whoever stored it, never a dangling address. Indexes are never handed out
// twice, so a value stored under a freed index cannot reappear under a new one.
constexpr int32_t kTlsOutOfIndexes = -1;

// A new index, or kTlsOutOfIndexes when none is left.
[[nodiscard]] int32_t TlsAlloc();

// Retires an index; false for one that was never handed out.
bool TlsFree(int32_t index);

// The calling thread's value in the slot while its owner keeps it; null
// otherwise and for an index that is not live.
[[nodiscard]] std::shared_ptr<void> TlsGetValue(int32_t index);

// Stores the calling thread's value; false for an index that is not live.
bool TlsSetValue(int32_t index, std::weak_ptr<void> value);

}  // namespace vexo
