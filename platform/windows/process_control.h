// Control face of the simulated processes, tokens and impersonation: tests and the host
// list users and processes, choose the snapshot order, inject failures and read what
// each thread acts as. The system itself never includes this file.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "vesk_platform/win32.h"

namespace winsim {

// ---- users ----
// The SID the simulated process runs as; "S-1-5-18" (the system account) after reset.
void setProcessUser(const std::u16string& sid);
void addUser(const std::u16string& sid, const std::u16string& name);
std::u16string userName(const std::u16string& sid);  // empty when unknown

// ---- processes ----
struct ProcessRecord {
  DWORD pid = 0;
  std::u16string baseName;   // GetModuleBaseNameW and the snapshot's szExeFile
  std::u16string imagePath;  // GetModuleFileNameExW
  DWORD session = 1;
  std::u16string userSid;    // the user of the process's token
  bool refusesOpen = false;  // OpenProcess fails with ERROR_ACCESS_DENIED
  DWORD parentPid = 0;
};
// Processes are listed by the snapshot in the order they were added.
void addProcess(const ProcessRecord& process);
void removeProcess(DWORD pid);
// Reorders the snapshot; pids not named keep their order after the named ones.
void setSnapshotOrder(const std::vector<DWORD>& pids);
std::vector<DWORD> snapshotOrder();
// 1 after reset.
void setActiveConsoleSession(DWORD session);
// The image path of the simulated process itself: the one added under
// GetCurrentProcessId(), else C:\Program Files\Vesk\vesk-host.exe.
std::u16string currentProcessImagePath();

// ---- per-call failure injection ----
// From the `nth` call of `function` on (1 = the next one), `times` calls fail with
// `error` (kAlways: every call). Names are the Win32 names ("OpenProcess", ...).
inline constexpr uint32_t kAlways = 0xFFFFFFFFu;
void failCall(const std::string& function, DWORD error, uint32_t nth = 1, uint32_t times = 1);
// Calls made since reset, failed ones included.
uint32_t callCount(const std::string& function);
// The access asked for by each call of OpenProcess, OpenProcessToken or
// DuplicateTokenEx, in order.
std::vector<DWORD> accessRequests(const std::string& function);

// ---- what the threads act as ----
// The calling thread's effective user: its token's user, else the process user.
std::u16string threadUserSid();
// Whether the calling thread (or the thread with that id) has an impersonation token.
bool threadHasToken();
bool threadHasToken(DWORD threadId);
// The user of that thread's token, empty when it has none.
std::u16string threadTokenSid(DWORD threadId);
// Threads that have a token now.
uint32_t impersonatingThreads();

// Open handles of one kind: "process", "token", "snapshot" (and the kinds of the other
// parts: "event", "semaphore", ...).
uint32_t openHandleCount(const std::string& kind);

struct UnloadedProfile {
  std::u16string userSid;
  HANDLE profile;
};
std::vector<UnloadedProfile> unloadedProfiles();

}  // namespace winsim
