// One driver message with the values taken from its header and parameters. The event
// owns the message buffer (allocated by the driver client library through
// countedHeapAlloc) and the two copied names (array new), and frees them when it goes.
#pragma once

#include <cstdint>

#include "utils/windows/helpers/wide_buffer.h"
#include "vesk_platform/win32.h"

namespace solvik::vesk {

class CVeskDriverEvent {
 public:
  // Every field starts at zero.
  CVeskDriverEvent() = default;
  ~CVeskDriverEvent();
  CVeskDriverEvent(const CVeskDriverEvent&) = delete;
  CVeskDriverEvent& operator=(const CVeskDriverEvent&) = delete;

  LONG referenceCount = 0;  // changed only atomically
  uint32_t clientHandle = 0;
  uint32_t Mj = 0;
  uint32_t Mi = 0;
  uint32_t HookId = 0;
  void* message = nullptr;        // freed on the process heap
  uint32_t parameterContext = 0;  // second argument of every Plexa_GEP on this event
  uint32_t fileFlags = 0;
  uint64_t driverRuleId = 0;
  uint32_t processId = 0;
  uint32_t threadId = 0;
  uint32_t action = 0;
  uint32_t logValue = 0;
  WideBuffer name1;
  WideBuffer name2;
};

}  // namespace solvik::vesk
