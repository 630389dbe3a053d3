// The component's Windows event tracing provider: it marks when the handling of a
// process start begins and ends, with the process's ids, so that the time a start spends
// in the component can be measured from outside.
//
// advapi32 is never loaded for this: when the process has not loaded it, or a function
// is missing, the provider stays silent and nothing unresolved is ever called. The
// functions are resolved once per provider.
//
// Threads: Windows calls the enable callback on a thread of its own; the event writers
// only read the enable state to decide whether to write one event, so every field of it
// is atomic and no lock is taken. Registration and unregistration are the core's
// construction and destruction and do not race with each other.
#pragma once

#include <atomic>
#include <cstdint>

#include "vesk_platform/win32_etw.h"

namespace solvik::vesk {

// {407ba70d-8e19-402e-b633-3059b6cf1e6e}
inline constexpr GUID kVeskEtwProviderId = {
    0x407ba70d, 0x8e19, 0x402e, {0xb6, 0x33, 0x30, 0x59, 0xb6, 0xcf, 0x1e, 0x6e}};

// The two events of a process start, both at level 4 (information) and without keywords.
inline constexpr EVENT_DESCRIPTOR ProcessStartEvent = {1, 0, 0, 4, 0, 1, 0};
inline constexpr EVENT_DESCRIPTOR ProcessStartDoneEvent = {2, 0, 0, 4, 0, 1, 0};

// What the last enable request of a trace session said; all zero while disabled.
struct EtwEnableState {
  std::atomic<uint32_t> m_enabled{0};
  std::atomic<uint8_t> m_level{0};
  std::atomic<uint64_t> m_matchAnyKeyword{0};
  std::atomic<uint64_t> m_matchAllKeyword{0};
};

class EtwProvider {
 public:
  constexpr EtwProvider() = default;
  // Unregisters when still registered, so that no callback reaches a provider that is gone.
  ~EtwProvider();
  EtwProvider(const EtwProvider&) = delete;
  EtwProvider& operator=(const EtwProvider&) = delete;

  // Registers with Windows when EventRegister was found; a failed registration leaves
  // the provider unregistered and silent. A registered provider is left as it is.
  void registerProvider();
  // Ends the registration, when there is one; the enable state is cleared after it, as
  // no session can reach the provider any more.
  void unregister();

  // Whether a session wants events of the descriptor's level: enabled, at level 0 (all
  // levels) or at one no lower than the event's. Keywords are not looked at: the
  // events carry none.
  bool isEnabledFor(const EVENT_DESCRIPTOR& descriptor) const;
  // Writes one event with the payload {unique process id (8 bytes), process id (4
  // bytes)}. Callers ask isEnabledFor first; the write itself does not.
  void writeEvent(const EVENT_DESCRIPTOR& descriptor, uint64_t uniquePid, uint32_t pid);

  // The enable callback handed to EventRegister; the context is the provider's
  // EtwEnableState. Code 1 enables, code 0 disables, any other code changes nothing.
  static void enableCallback(LPCGUID sourceId, ULONG controlCode, UCHAR level, ULONGLONG matchAnyKeyword,
                             ULONGLONG matchAllKeyword, PEVENT_FILTER_DESCRIPTOR filterData, void* context);

  const EtwEnableState& enableState() const { return m_enableState; }
  REGHANDLE handle() const { return m_handle.load(); }

 private:
  // Finds advapi32's three functions; the first missing one ends the search, so a
  // provider never registers without being able to write and to unregister.
  void loadFunctions();
  void loadFunctionsOnce();

  std::atomic<REGHANDLE> m_handle{0};
  EtwEnableState m_enableState;
  std::atomic<EventWriteFunction> m_eventWrite{nullptr};
  std::atomic<EventUnregisterFunction> m_eventUnregister{nullptr};
  std::atomic<EventRegisterFunction> m_eventRegister{nullptr};
  std::atomic<uint32_t> m_functionsLoaded{0};
};

// The module's one provider: the core registers it when it is built and unregisters it
// when it goes; the process-start handling writes through it.
EtwProvider& moduleEtwProvider();

}  // namespace solvik::vesk
