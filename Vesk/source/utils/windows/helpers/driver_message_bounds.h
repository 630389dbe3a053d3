// The extent of one driver message as the client library delivered it. The library
// fills its message buffers through countedHeapAlloc, so a message is one block of the
// process heap and its real length is the block's. The sizes inside a message (the
// event size of its header, the size word of each parameter) come from outside and are
// believed only as far as they stay within that length.
#pragma once

#include <cstdint>

#include "vesk_platform/plexa.h"

namespace solvik::vesk {

class DriverMessageBounds {
 public:
  // `message` is the start of a buffer the library delivered.
  explicit DriverMessageBounds(const void* message);

  // The message's length in bytes; 0 when the heap does not know the block.
  uint32_t length() const { return m_length; }
  // Whether the `bytes` bytes from `at` lie within the message.
  bool holds(const void* at, uint64_t bytes) const;
  // Whether a parameter the library found lies within the message: its head, then the
  // data its size word claims.
  bool holds(const PlexaEventParameter* parameter) const;

 private:
  const uint8_t* m_begin;
  uint32_t m_length = 0;
};

}  // namespace solvik::vesk
