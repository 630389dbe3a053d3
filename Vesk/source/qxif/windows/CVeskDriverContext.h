// The component's connection to the interceptor driver, through the driver client
// library. So far it holds the client's registration only: the handle the library
// writes, set once by the driver service's constructor and cleared by its destructor,
// and read by every driver call in between (no lock: nothing writes it meanwhile).
#pragma once

namespace solvik::windows::vesk {

class CVeskDriverContext {
 public:
  CVeskDriverContext() = default;
  CVeskDriverContext(const CVeskDriverContext&) = delete;
  CVeskDriverContext& operator=(const CVeskDriverContext&) = delete;

  // Registers the component with the library, handing it the process-heap pair
  // (countedHeapAlloc, countedHeapFree) for every buffer it gives us. A refusal throws
  // oru::CheckResultFailedException (CVeskDriverContext, line 236): a wrapped Windows
  // error (facility 7) carries its mapped code, and counts as registered when that code
  // is a success; any other refusal carries 0x8000004B.
  void clientRegister();

  // When a client is registered: logs, unregisters it (DRV_UNREG) and clears the handle.
  void clientUnregister();

  // Null while no client is registered.
  void* clientHandle() const { return m_clientHandle; }

 private:
  void* m_clientHandle = nullptr;
};

}  // namespace solvik::windows::vesk
