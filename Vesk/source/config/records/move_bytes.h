// The overlap-safe byte move of the record vectors: the same result as a memory move,
// spelled out so that every record vector moves its elements the same way.
#pragma once

#include <cstdint>

namespace solvik::vesk {

// Copies `count` bytes from `source` to `destination`. When the destination starts
// inside the source range the copy runs from the last byte down, otherwise from the
// first byte up, so overlapping ranges come out as the source was. Nothing for 0.
void moveBytes(void* destination, const void* source, uint32_t count);

}  // namespace solvik::vesk
