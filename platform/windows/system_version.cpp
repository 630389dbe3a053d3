// The simulated system version, Windows folder and kernel32 procedure table.
#include <cstring>
#include <deque>
#include <iterator>
#include <map>
#include <mutex>
#include <string>

#include "platform/windows/etw_module.h"
#include "platform/windows/machine.h"
#include "platform/windows/reset_hooks.h"
#include "platform/windows/system_control.h"
#include "platform/windows/wtext.h"

namespace winsim::detail {
namespace {

// What GetModuleHandleW hands out: never dereferenced, only compared.
HMODULE const kKernel32 = reinterpret_cast<HMODULE>(static_cast<uintptr_t>(0x7C800000u));
// Answered for a null module name. It differs from kKernel32, so looking up IsWow64Process through
// it does not reach kernel32's entry.
HMODULE const kMainModule = reinterpret_cast<HMODULE>(static_cast<uintptr_t>(0x00400000u));

// One mutex guards all the fields below, and it is not recursive: code holding it must not call a
// function here that locks it again. The initial values describe the same system that resetSystem
// restores, so a default changed here has to change there too.
struct SystemState {
  std::mutex lock;
  DWORD major = 6, minor = 1, build = 7601;
  std::u16string servicePack = u"Service Pack 1";
  WORD spMajor = 1, spMinor = 0;
  BYTE productType = VER_NT_WORKSTATION;
  uint32_t versionCalls = 0;
  // Handed to countDown by GetVersionExW: 1 means the next call fails, 0 means no failure is
  // armed.
  uint32_t failVersionAt = 0;
  DWORD failVersionError = 0;

  std::u16string windowsDirectory = u"C:\\Windows";
  uint32_t windowsDirectoryCalls = 0;
  // Folders still to come, the front one next. GetWindowsDirectoryW moves the front into
  // windowsDirectory after it has read the current one.
  std::deque<std::u16string> nextWindowsDirectories;
  uint32_t failWindowsDirectoryAt = 0;
  DWORD failWindowsDirectoryError = 0;

  bool hasIsWow64 = true;
  bool wow64 = false;
  // Unlike the two counted failures this one has no countdown: while it is nonzero, each
  // IsWow64Process call fails with it.
  DWORD isWow64Error = 0;
  uint32_t moduleHandleCalls = 0;
  std::map<std::string, uint32_t> procAddressCalls;
  uint32_t isWow64Calls = 0;
};

// Built on first use, so other files' static initialisers may call in, and never deleted, so calls
// made during static destruction still find a live mutex.
SystemState& sys() {
  static SystemState* s = new SystemState;
  return *s;
}

// Assigns field by field under the lock, because a std::mutex cannot be assigned and other threads
// may hold a reference to the state.
void resetSystem() {
  auto& s = sys();
  std::lock_guard<std::mutex> g(s.lock);
  s.major = 6;
  s.minor = 1;
  s.build = 7601;
  s.servicePack = u"Service Pack 1";
  s.spMajor = 1;
  s.spMinor = 0;
  s.productType = VER_NT_WORKSTATION;
  s.versionCalls = 0;
  s.failVersionAt = 0;
  s.windowsDirectory = u"C:\\Windows";
  s.windowsDirectoryCalls = 0;
  s.nextWindowsDirectories.clear();
  s.failWindowsDirectoryAt = 0;
  s.failWindowsDirectoryError = 0;
  s.hasIsWow64 = true;
  s.wow64 = false;
  s.isWow64Error = 0;
  s.moduleHandleCalls = 0;
  s.procAddressCalls.clear();
  s.isWow64Calls = 0;
}

// A namespace-scope object: its constructor receives resetSystem during static initialisation,
// without a call from the tests.
ResetHook systemReset(&resetSystem);

// Reached through the pointer GetProcAddress returns. The process handle is ignored, so all
// processes get the same answer. An error set by failIsWow64Process comes before the null check,
// and both failures are counted as calls.
BOOL isWow64Process(HANDLE, BOOL* wow64) {
  auto& s = sys();
  std::lock_guard<std::mutex> g(s.lock);
  ++s.isWow64Calls;
  if (s.isWow64Error) {
    SetLastError(s.isWow64Error);
    return FALSE;
  }
  if (!wow64) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  *wow64 = s.wow64 ? TRUE : FALSE;
  return TRUE;
}

}  // namespace

// Returns a copy made under the lock. Unlike GetWindowsDirectoryW it counts no call and does not
// advance the queue.
std::u16string windowsDirectory() {
  std::lock_guard<std::mutex> g(sys().lock);
  return sys().windowsDirectory;
}

}  // namespace winsim::detail

namespace winsim::os {

using namespace winsim::detail;

void setVersion(DWORD major, DWORD minor, DWORD build) {
  std::lock_guard<std::mutex> g(sys().lock);
  sys().major = major;
  sys().minor = minor;
  sys().build = build;
}

// Cuts the text to 127 units because szCSDVersion holds 128 with its terminator; GetVersionExW
// copies the stored text without checking its length again. A text of 200 units is kept as its
// first 127.
void setServicePack(std::u16string_view text, WORD major, WORD minor) {
  std::lock_guard<std::mutex> g(sys().lock);
  sys().servicePack = std::u16string(text.substr(0, 127));
  sys().spMajor = major;
  sys().spMinor = minor;
}

void setProductType(BYTE productType) {
  std::lock_guard<std::mutex> g(sys().lock);
  sys().productType = productType;
}

uint32_t versionCalls() {
  std::lock_guard<std::mutex> g(sys().lock);
  return sys().versionCalls;
}

void failVersion(uint32_t nth, DWORD error) {
  std::lock_guard<std::mutex> g(sys().lock);
  sys().failVersionAt = nth;
  sys().failVersionError = error;
}

void setWindowsDirectory(std::u16string_view path) {
  std::lock_guard<std::mutex> g(sys().lock);
  sys().windowsDirectory = std::u16string(path);
}

// Replaces whatever was still queued and leaves the current folder alone. With C:\Windows current
// and A, B queued, successive calls read C:\Windows, A, B and then B again.
void queueWindowsDirectories(std::vector<std::u16string> next) {
  std::lock_guard<std::mutex> g(sys().lock);
  sys().nextWindowsDirectories.assign(std::make_move_iterator(next.begin()), std::make_move_iterator(next.end()));
}

void failWindowsDirectory(uint32_t nth, DWORD error) {
  std::lock_guard<std::mutex> g(sys().lock);
  sys().failWindowsDirectoryAt = nth;
  sys().failWindowsDirectoryError = error;
}

uint32_t windowsDirectoryCalls() {
  std::lock_guard<std::mutex> g(sys().lock);
  return sys().windowsDirectoryCalls;
}

// Affects later lookups only: a pointer fetched before this call still works. resetSystem brings
// the procedure back.
void removeIsWow64Process() {
  std::lock_guard<std::mutex> g(sys().lock);
  sys().hasIsWow64 = false;
}

void setWow64(bool on) {
  std::lock_guard<std::mutex> g(sys().lock);
  sys().wow64 = on;
}

void failIsWow64Process(DWORD error) {
  std::lock_guard<std::mutex> g(sys().lock);
  sys().isWow64Error = error;
}

uint32_t moduleHandleCalls() {
  std::lock_guard<std::mutex> g(sys().lock);
  return sys().moduleHandleCalls;
}

// Uses find, not operator[], so asking about a name does not add an entry for it.
uint32_t procAddressCalls(std::string_view name) {
  std::lock_guard<std::mutex> g(sys().lock);
  auto it = sys().procAddressCalls.find(std::string(name));
  return it == sys().procAddressCalls.end() ? 0 : it->second;
}

uint32_t isWow64ProcessCalls() {
  std::lock_guard<std::mutex> g(sys().lock);
  return sys().isWow64Calls;
}

}  // namespace winsim::os

using namespace winsim::detail;

extern "C" {

BOOL GetVersionExW(OSVERSIONINFOW* info) {
  auto& s = sys();
  std::lock_guard<std::mutex> g(s.lock);
  ++s.versionCalls;
  // An armed failure is taken before the argument is looked at, so it also hits a call that would
  // have been refused for its size.
  if (countDown(s.failVersionAt)) {
    SetLastError(s.failVersionError);
    return FALSE;
  }
  // The caller says which layout it passes by its size field.
  if (!info || (info->dwOSVersionInfoSize != sizeof(OSVERSIONINFOEXW) &&
                info->dwOSVersionInfoSize != sizeof(OSVERSIONINFOW))) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  info->dwMajorVersion = s.major;
  info->dwMinorVersion = s.minor;
  info->dwBuildNumber = s.build;
  info->dwPlatformId = VER_PLATFORM_WIN32_NT;
  // Clearing the whole array first supplies the terminator, since the copy below brings none, and
  // removes the caller's old contents.
  std::memset(info->szCSDVersion, 0, sizeof(info->szCSDVersion));
  std::memcpy(info->szCSDVersion, s.servicePack.data(), s.servicePack.size() * sizeof(char16_t));
  // The extra fields lie beyond the end of the short layout, so they are written only when the
  // caller's size announces the long one.
  if (info->dwOSVersionInfoSize == sizeof(OSVERSIONINFOEXW)) {
    auto* ex = reinterpret_cast<OSVERSIONINFOEXW*>(info);
    ex->wServicePackMajor = s.spMajor;
    ex->wServicePackMinor = s.spMinor;
    ex->wSuiteMask = 0x0100;  // single user
    ex->wProductType = s.productType;
    ex->wReserved = 0;
  }
  return TRUE;
}

// For C:\Windows, 10 units, needed is 11. A null buffer or a size of 10 returns 11 and writes
// nothing; a size of 11 copies the text with its terminator and returns 10. A caller therefore
// recognises success by a nonzero result below its size.
UINT GetWindowsDirectoryW(LPWSTR buffer, UINT size) {
  std::u16string dir;
  {
    auto& s = sys();
    std::lock_guard<std::mutex> g(s.lock);
    ++s.windowsDirectoryCalls;
    if (countDown(s.failWindowsDirectoryAt)) {
      SetLastError(s.failWindowsDirectoryError);
      return 0;
    }
    // The folder moves on even when this call only asks for the size, so a caller that allocates
    // and calls again can meet a longer folder. The local copy lets the buffer be filled after the
    // lock is released.
    dir = s.windowsDirectory;
    if (!s.nextWindowsDirectories.empty()) {
      s.windowsDirectory = std::move(s.nextWindowsDirectories.front());
      s.nextWindowsDirectories.pop_front();
    }
  }
  UINT needed = static_cast<UINT>(dir.size() + 1);
  if (!buffer || size < needed) return needed;
  std::memcpy(buffer, dir.c_str(), needed * sizeof(char16_t));
  return needed - 1;
}

HMODULE GetModuleHandleW(LPCWSTR moduleName) {
  std::lock_guard<std::mutex> g(sys().lock);
  ++sys().moduleHandleCalls;
  if (!moduleName) return kMainModule;
  std::u16string_view name(moduleName);
  if (equalNoCase(name, u"kernel32") || equalNoCase(name, u"kernel32.dll")) return kKernel32;
  // Runs with the state lock held, so the callee must not come back into a function that takes it.
  if (HMODULE advapi32 = advapi32ModuleNamed(name)) return advapi32;
  SetLastError(ERROR_MOD_NOT_FOUND);
  return nullptr;
}

FARPROC GetProcAddress(HMODULE module, const char* procName) {
  auto& s = sys();
  std::lock_guard<std::mutex> g(s.lock);
  // Values up to 0xFFFF are ordinals, not pointers, and must not be read as text. They share one
  // counter with null.
  std::string name = procName && reinterpret_cast<uintptr_t>(procName) > 0xFFFF ? procName : "";
  ++s.procAddressCalls[name];
  if (module == kKernel32 && name == "IsWow64Process" && s.hasIsWow64)
    return reinterpret_cast<FARPROC>(reinterpret_cast<void*>(&isWow64Process));
  if (FARPROC found = advapi32Procedure(module, name)) return found;
  SetLastError(ERROR_PROC_NOT_FOUND);
  return nullptr;
}

}  // extern "C"
