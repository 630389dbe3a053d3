#include "utils/windows/helpers/impersonation.h"

#include <string>
#include <string_view>

#include "solvik/common/helpers/case_fold.h"
#include "solvik/common/helpers/scope_guard.h"

namespace solvik::vesk {
namespace {

constexpr DWORD kProcessTokenAccess = TOKEN_DUPLICATE | TOKEN_IMPERSONATE | TOKEN_QUERY;  // 0x0E
constexpr DWORD kImpersonationAccess = TOKEN_IMPERSONATE | TOKEN_QUERY;                    // 0x0C
constexpr DWORD kProcessAccess = PROCESS_QUERY_INFORMATION | PROCESS_VM_READ;              // 0x410
constexpr DWORD kNameCharacters = MAX_PATH;
constexpr DWORD kImagePathCharacters = 1024;

const char16_t kExplorerName[] = u"explorer.exe";

// The NUL-terminated text in a buffer a Win32 call filled.
std::u16string_view textOf(const char16_t* buffer, DWORD length) { return std::u16string_view(buffer, length); }

}  // namespace

bool ImpersonateProcessToken(HANDLE process, TokenHolder& holder) {
  HANDLE processToken = nullptr;
  if (!OpenProcessToken(process, kProcessTokenAccess, &processToken)) return false;
  auto closeProcessToken = makeScopeGuard(&CloseHandle, processToken);

  HANDLE duplicate = nullptr;
  if (!DuplicateTokenEx(processToken, kImpersonationAccess, nullptr, SecurityImpersonation, TokenImpersonation,
                        &duplicate))
    return false;
  if (!SetThreadToken(nullptr, duplicate)) {
    CloseHandle(duplicate);
    return false;
  }
  // Callers pass an empty holder; a handle left in one is closed rather than lost.
  if (holder.m_token != nullptr) CloseHandle(holder.m_token);
  holder.m_token = duplicate;
  return true;
}

bool ImpersonateProcessByPid(uint32_t pid, TokenHolder& holder) {
  RevertImpersonation(holder);
  HANDLE process = OpenProcess(kProcessAccess, FALSE, pid);
  if (process == nullptr) return false;
  auto closeProcess = makeScopeGuard(&CloseHandle, process);
  return ImpersonateProcessToken(process, holder);
}

bool IsInteractiveExplorer(HANDLE process, uint32_t pid) {
  DWORD session = 0;
  if (!ProcessIdToSessionId(pid, &session) || session != WTSGetActiveConsoleSessionId()) return false;

  char16_t windows[kImagePathCharacters] = {};
  UINT windowsLength = GetWindowsDirectoryW(windows, kImagePathCharacters);
  if (windowsLength == 0 || windowsLength >= kImagePathCharacters) return false;
  std::u16string expected(windows, windowsLength);
  if (expected.back() != u'\\') expected += u'\\';
  expected += kExplorerName;

  char16_t image[kImagePathCharacters] = {};
  DWORD imageLength = GetModuleFileNameExW(process, nullptr, image, kImagePathCharacters);
  // A name that filled the buffer may have been cut: it proves nothing.
  if (imageLength == 0 || imageLength >= kImagePathCharacters - 1) return false;
  return equalIgnoringCase(textOf(image, imageLength), expected);
}

bool ImpersonateExplorerUser(TokenHolder& holder) {
  RevertImpersonation(holder);
  HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  if (snapshot == INVALID_HANDLE_VALUE) return false;

  HANDLE explorer = nullptr;
  {
    auto closeSnapshot = makeScopeGuard(&CloseHandle, snapshot);
    PROCESSENTRY32W entry{};
    entry.dwSize = sizeof(entry);
    for (BOOL more = Process32FirstW(snapshot, &entry); more; more = Process32NextW(snapshot, &entry)) {
      if (entry.th32ProcessID == 0) continue;
      HANDLE process = OpenProcess(kProcessAccess, FALSE, entry.th32ProcessID);
      if (process == nullptr) continue;
      auto closeProcess = ScopeGuard([process] { CloseHandle(process); });
      char16_t name[kNameCharacters] = {};
      DWORD nameLength = GetModuleBaseNameW(process, nullptr, name, kNameCharacters);
      if (nameLength != 0 && equalIgnoringCase(textOf(name, nameLength), kExplorerName) &&
          IsInteractiveExplorer(process, entry.th32ProcessID)) {
        closeProcess.disarm();
        explorer = process;
        break;
      }
    }
  }
  if (explorer == nullptr) return false;
  auto closeExplorer = makeScopeGuard(&CloseHandle, explorer);
  return ImpersonateProcessToken(explorer, holder);
}

}  // namespace solvik::vesk
