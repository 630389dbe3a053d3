// Appending to the firewall's record vectors: a full vector first grows to 2n + 2
// elements, counted in 64 bits and capped at the largest count whose byte size fits the
// vector's 32-bit words. A refused block leaves the vector as it was.
#pragma once

#include <cstdint>

#include "solvik/common/tessel/tessel_vector.h"

namespace solvik::windows::firewall {

// The capacity a full vector of `count` elements grows to: 2n + 2, at most `maxCount`.
constexpr uint32_t GrownCapacity(uint32_t count, uint32_t maxCount) {
  const uint64_t grown = 2ull * count + 2;
  return grown > maxCount ? maxCount : static_cast<uint32_t>(grown);
}

// Room for one more element; the heap's code (or 0x80000041 at the largest count) when
// there is none.
template <class T>
tessel::result_t ReserveForAppend(tessel::TesselVector<T>& vector) {
  using Vector = tessel::TesselVector<T>;
  const uint32_t count = vector.size();
  if (count < vector.capacity()) return 0;
  if (count >= Vector::kMaxCount) return tessel::kOutOfMemory;
  return vector.reserve(GrownCapacity(count, Vector::kMaxCount));
}

// A default element at the end, or null when the vector cannot grow.
template <class T>
T* AppendDefaultElement(tessel::TesselVector<T>& vector) {
  if (ReserveForAppend(vector)) return nullptr;
  const uint32_t count = vector.size();
  if (vector.resize(count + 1)) return nullptr;  // cannot fail once the room is there
  return &vector[count];
}

}  // namespace solvik::windows::firewall
