#include "utils/windows/helpers/execution_context_impersonation.h"

#include "solvik/common/oru/result_codes.h"
#include "solvik/common/tessel/root.h"
#include "solvik/common/tessel/trace.h"

namespace {

constexpr DWORD kProcessQueryInformation = 0x400;
constexpr DWORD kTokenDuplicateImpersonateQuery = 14;

// The thread's last Win32 error as a failure code (never a success, even for error 0).
oru::result_t lastWin32Failure() {
  oru::result_t code = oru::ResultFromWin32Error(GetLastError());
  return oru::failed(code) ? code : oru::ePlatformUnspecified;
}

}  // namespace

ImpersonationGuard::~ImpersonationGuard() {
  if (control || token || profile) RevertExecutionContextImpesonation(*this);
}

uint32_t OpenProcessTokenByPid(uint32_t pid, HANDLE& token) {
  HANDLE process = OpenProcess(kProcessQueryInformation, FALSE, pid);
  if (!process) return lastWin32Failure();
  HANDLE opened = nullptr;
  oru::result_t result = oru::sOk;
  if (!OpenProcessToken(process, kTokenDuplicateImpersonateQuery, &opened)) result = lastWin32Failure();
  CloseHandle(process);
  if (oru::succeeded(result)) token = opened;
  return result;
}

uint32_t ImpersonateExecutionContext(oru::IObject* event, ImpersonationGuard& guard) {
  if (!event) return oru::eInvalidArgument;
  product::IProcessEventControl* control = nullptr;
  oru::result_t result = event->QueryInterface(product::kIidProcessEventControl, reinterpret_cast<void**>(&control));
  if (oru::failed(result)) return result;
  if (!control) return oru::eNoInterface;
  result = control->Impersonate();
  if (oru::failed(result)) {
    control->Release();
    return result;
  }
  if (guard.control) guard.control->Release();
  guard.control = control;
  return oru::sOk;
}

uint32_t ImpersonateProcessUser(product::IProcess* process, ImpersonationGuard& guard) {
  if (!process) return oru::eInvalidArgument;
  uint32_t pid = 0;
  oru::result_t result = process->GetPid(&pid);
  if (oru::failed(result)) return result;
  HANDLE token = nullptr;
  result = OpenProcessTokenByPid(pid, token);
  if (oru::failed(result)) return result;
  if (!ImpersonateLoggedOnUser(token)) {
    result = lastWin32Failure();
    CloseHandle(token);
    return result;
  }
  HANDLE previous = guard.token;
  guard.token = token;
  if (previous) CloseHandle(previous);
  return oru::sOk;
}

void RevertExecutionContextImpesonation(ImpersonationGuard& guard) {
  if (guard.control) {
    oru::result_t result = guard.control->RevertImpersonation();
    if (oru::failed(result)) {
      tessel::Trace(tessel::GetRoot(), 350, "vesk\tProcessEventControl failed RevertImpersonation, error = %08X",
                    result);
      // The thread must not go on as the user because the product could not revert.
      if (!RevertToSelf())
        tessel::Trace(tessel::GetRoot(), 350, "vesk\tRevertExecutionContextImpesonation failed, error = %08X",
                      lastWin32Failure());
    }
  } else if (guard.token) {
    if (!RevertToSelf())
      tessel::Trace(tessel::GetRoot(), 350, "vesk\tRevertExecutionContextImpesonation failed, error = %08X",
                    lastWin32Failure());
  }
  if (guard.profile) {
    UnloadUserProfile(guard.token, guard.profile);
    guard.profile = nullptr;
  }
  if (guard.token) {
    CloseHandle(guard.token);
    guard.token = nullptr;
  }
  if (guard.control) {
    guard.control->Release();
    guard.control = nullptr;
  }
}
