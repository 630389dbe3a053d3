// Plain records on the process heap whose first field is an intrusive reference count
// (the access entries): made zeroed with the count 1, counted atomically, freed with
// their last reference.
#pragma once

#include <atomic>
#include <cstdint>
#include <type_traits>

#include "vesk_platform/win32.h"

namespace solvik::vesk::heap_counted {

// A new record, every field 0 and the count 1; null when the heap refuses it.
template <class T>
T* createZeroed() {
  static_assert(std::is_trivially_destructible_v<T>, "freed without a destructor");
  auto* record = static_cast<T*>(HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, sizeof(T)));
  if (record) record->refCount = 1;
  return record;
}

template <class T>
void addRef(T* record) {
  std::atomic_ref<uint32_t>(record->refCount).fetch_add(1, std::memory_order_relaxed);
}

template <class T>
void release(T* record) {
  if (std::atomic_ref<uint32_t>(record->refCount).fetch_sub(1, std::memory_order_acq_rel) == 1)
    HeapFree(GetProcessHeap(), 0, record);
}

}  // namespace solvik::vesk::heap_counted
