// Taking on the user of a process on the calling thread while its resources are read,
// and giving the identity back. Either the product's process-event control does it for
// us, or we open the process's token ourselves.
#pragma once

#include <cstdint>

#include "vesk_platform/oru_interfaces.h"
#include "vesk_platform/product_process.h"
#include "vesk_platform/win32.h"

// What an impersonation holds; each member null when not in use. Filled by the two
// impersonation routines (the caller may add a loaded profile), emptied by
// RevertExecutionContextImpesonation on the same thread. A guard still filled when it
// goes is reverted then, so no path leaves the thread impersonating or a handle open.
struct ImpersonationGuard {
  product::IProcessEventControl* control = nullptr;  // one reference
  HANDLE token = nullptr;
  HANDLE profile = nullptr;

  ImpersonationGuard() = default;
  ImpersonationGuard(const ImpersonationGuard&) = delete;
  ImpersonationGuard& operator=(const ImpersonationGuard&) = delete;
  ~ImpersonationGuard();
};

// OpenProcess (0x400), then its token with access 14 (duplicate, impersonate, query); the
// process handle is closed on every path. Win32 failures become result codes.
uint32_t OpenProcessTokenByPid(uint32_t pid, HANDLE& token);

// Has `event`'s process-event control (0x434A01B7, asked of any object) impersonate
// (place 18). On success the control goes into the guard (a previous one is released).
uint32_t ImpersonateExecutionContext(oru::IObject* event, ImpersonationGuard& guard);

// Opens the token of the process's pid (place 4) and impersonates it. On success the
// token goes into the guard and the guard's previous token is closed.
uint32_t ImpersonateProcessUser(product::IProcess* process, ImpersonationGuard& guard);

// Reverts through the control (place 19) or, for a token, RevertToSelf; a failed
// control revert is logged and followed by RevertToSelf, so the thread never keeps the
// user's identity. Then unloads a loaded profile, closes the token and releases the
// control; failures of those are ignored. The guard is empty afterwards.
void RevertExecutionContextImpesonation(ImpersonationGuard& guard);
