// The framework thread pools named "VESK": creation with the component's settings, task
// submission and close, around the plug-in framework's pool object.
#pragma once

#include <cstdint>

#include "vesk_platform/tessel_pool.h"

class CVeskThreadPool {
 public:
  // The owner's holder of one pool object; null when not created.
  using Holder = tessel::IThreadPoolObject*;
  using Callback = tessel::PoolTaskCallback;

  // The properties set on every pool, in the order they are set. Their meaning is the
  // framework's; only the values are ours.
  static constexpr uint32_t kPropertyValue1 = 0x20401006;
  static constexpr uint32_t kPropertyFromBuffer = 0x20401002;  // set to 3 from a 4-byte buffer
  static constexpr uint32_t kPropertyValue2 = 0x20401000;
  static constexpr uint32_t kPropertyValue3 = 0x20401001;
  static constexpr uint32_t kPropertyFlagSet = 0x2060100d;    // true
  static constexpr uint32_t kPropertyFlagClear = 0x2060100c;  // false
  static constexpr uint32_t kPropertyName = 0x2090100e;       // "VESK", 8-bit

  // Creates the pool into `holder` (which must be empty) and configures it. A failed
  // creation or finish leaves the holder null and no object behind; the result of a
  // property setting is ignored. Without a framework root: 0x8000006B.
  static uint32_t create(Holder& holder, uint32_t value1, uint32_t value2, uint32_t value3);

  // Queues `callback` with the 4 bytes at `data`, which the pool copies (the caller keeps
  // ownership of what they point to when the task is refused). No pool: 0x8000006B; a
  // refused task is logged and gives 0x80000040.
  static uint32_t AddTask(Holder& holder, Callback callback, const void* data);

  // Closes the pool (its queued tasks run first) and empties the holder; nothing when
  // the holder is empty.
  static void destroy(Holder& holder);
};
