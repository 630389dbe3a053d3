// The plug-in framework's thread-pool object, as the module drives it. The root's place
// 19 creates it (interface 0xEE52, plug-in 0xEE4D, 0); the object is then configured by
// properties, finished, fed tasks and closed. The operations below are in place order.
#pragma once

#include <cstdint>

#include "vesk_platform/tessel_root.h"

namespace tessel {

inline constexpr uint32_t kIidThreadPool = 0xEE52;
inline constexpr uint32_t kPluginThreadPool = 0xEE4D;

// The reason a pool passes when it runs a task; other reasons are the framework's own.
inline constexpr uint32_t kPoolReasonRun = 3;

// Task callback: (reason, two words of the framework's, the pool's copy of the task
// data, which lives until the callback returns) -> result code.
using PoolTaskCallback = result_t (*)(uint32_t reason, uint32_t word1, uint32_t word2, void* taskData);

class IThreadPoolObject {
 public:
  // place 0
  virtual result_t SetPropertyU32(uint32_t propertyId, uint32_t value) = 0;
  // place 1: `length` bytes read during the call.
  virtual result_t SetPropertyBuffer(uint32_t propertyId, const void* data, uint32_t length) = 0;
  // place 2
  virtual result_t SetPropertyBool(uint32_t propertyId, bool value) = 0;
  // place 3: zero-terminated text in the given code page (-12: 8-bit, 1200: UTF-16).
  virtual result_t SetPropertyString(uint32_t propertyId, const void* text, int32_t codePage) = 0;
  // place 4: ends the creation; the pool takes tasks only afterwards.
  virtual result_t FinishCreation() = 0;
  // place 5: refuses new tasks, runs every queued task with reason 3, waits for them and
  // frees the object. The pointer is gone afterwards, whatever the result.
  virtual result_t Close() = 0;
  // place 6: queues one task; the pool copies `length` bytes of `data`. The id is the
  // framework's; null is allowed.
  virtual result_t AddTask(uint32_t* taskId, PoolTaskCallback callback, const void* data, uint32_t length,
                           uint32_t priority) = 0;

 protected:
  ~IThreadPoolObject() = default;
};

}  // namespace tessel
