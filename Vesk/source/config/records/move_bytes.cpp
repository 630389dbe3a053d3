#include "config/records/move_bytes.h"

#include <cstdint>
#include <functional>

namespace solvik::vesk {

void moveBytes(void* destination, const void* source, uint32_t count) {
  if (count == 0 || destination == source) return;
  auto* to = static_cast<unsigned char*>(destination);
  auto* from = static_cast<const unsigned char*>(source);
  // Pointer order through std::less: the two ranges need not lie in one object.
  std::less<const unsigned char*> below;
  bool insideSource = !below(to, from) && below(to, from + count);
  if (insideSource) {
    for (uint32_t i = count; i > 0; --i) to[i - 1] = from[i - 1];
  } else {
    for (uint32_t i = 0; i < count; ++i) to[i] = from[i];
  }
}

}  // namespace solvik::vesk
