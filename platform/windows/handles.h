// The handle table of the simulated Windows. Every kernel object the stand-in gives
// out (events, semaphores, later processes, tokens and keys) is a HandleObject.
#pragma once

#include <memory>
#include <string>

#include "vesk_platform/win32.h"

namespace winsim::detail {

class HandleObject {
 public:
  virtual ~HandleObject() = default;
  virtual const char* kind() const = 0;
  // Waitable objects: returns true when the wait is satisfied (and consumes it).
  virtual bool tryAcquire() { return false; }
  virtual bool waitable() const { return false; }
};

HANDLE registerHandle(std::shared_ptr<HandleObject> object);
std::shared_ptr<HandleObject> lookupHandle(HANDLE handle);
template <class T>
std::shared_ptr<T> lookupAs(HANDLE handle) {
  return std::dynamic_pointer_cast<T>(lookupHandle(handle));
}
// Open handles whose object is of `kind`.
uint32_t countHandles(const char* kind);
// Wakes every thread blocked in WaitForSingleObject so it re-checks its object.
void notifyWaiters();

}  // namespace winsim::detail
