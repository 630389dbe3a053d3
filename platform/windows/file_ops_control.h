// Control face of file deletion, attribute changes and the path search of the
// simulated Windows (the files themselves are in files_control.h). Each call log keeps
// the first 4096 calls since reset. The system never includes this file.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "vesk_platform/win32.h"

namespace winsim::fileops {

// ---- DeleteFileW ----
// The next `times` deletions of `path` fail with `error` (ERROR_SHARING_VIOLATION for a
// file in use, ERROR_ACCESS_DENIED); winsim::kAlways keeps it locked.
void failDeletion(const std::u16string& path, DWORD error, uint32_t times);
// Only these users (the SID the deleting thread acts as) may delete `path`; the others
// get ERROR_ACCESS_DENIED. Meant for files on shares; files without a list may be
// deleted by anyone. Read-only files and folders are never deleted (ERROR_ACCESS_DENIED).
void setDeletingUsers(const std::u16string& path, const std::vector<std::u16string>& sids);
struct DeleteCall {
  std::u16string path;
  std::u16string userSid;  // who the calling thread acted as
  DWORD error;             // 0 when the file was deleted
};
std::vector<DeleteCall> deleteCalls();

// ---- SetFileAttributesW ----
struct AttributeChange {
  std::u16string path;
  DWORD attributes;
};
std::vector<AttributeChange> attributeChanges();

// ---- SearchPathW ----
// Without a search path the name is looked for in the current directory, the system
// directory, the Windows directory (os::setWindowsDirectory) and then each entry of PATH.
// After reset the current and the system directory are C:\Windows\system32. The path
// comes back as it was built (directory, name, extension), in the case given.
void setCurrentDirectory(const std::u16string& directory);
void setSystemDirectory(const std::u16string& directory);
struct SearchCall {
  std::u16string fileName;
  std::u16string extension;  // empty for none
  DWORD bufferLength;
  DWORD result;
};
std::vector<SearchCall> searchCalls();

}  // namespace winsim::fileops
