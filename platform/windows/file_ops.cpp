// DeleteFileW, SetFileAttributesW and SearchPathW over the simulated file table.
#include <algorithm>
#include <map>
#include <mutex>

#include "platform/windows/environment_control.h"
#include "platform/windows/file_ops_control.h"
#include "platform/windows/files.h"
#include "platform/windows/injection.h"
#include "platform/windows/machine.h"
#include "platform/windows/process_control.h"
#include "platform/windows/reset_hooks.h"
#include "platform/windows/users.h"
#include "platform/windows/wtext.h"

namespace winsim::detail {
namespace {

struct Lock {
  DWORD error;
  uint32_t times;
};

struct FileOps {
  std::mutex lock;
  std::map<std::u16string, Lock, NoCaseLess> locks;
  std::map<std::u16string, std::vector<std::u16string>, NoCaseLess> deleters;
  std::vector<fileops::DeleteCall> deleteCalls;
  std::vector<fileops::AttributeChange> attributeChanges;
  std::u16string currentDirectory;
  std::u16string systemDirectory;
  std::vector<fileops::SearchCall> searchCalls;
};

FileOps& ops() {
  static FileOps* o = new FileOps;
  return *o;
}

void resetFileOps() {
  auto& o = ops();
  std::lock_guard<std::mutex> g(o.lock);
  o.locks.clear();
  o.deleters.clear();
  o.deleteCalls.clear();
  o.attributeChanges.clear();
  o.currentDirectory = u"C:\\Windows\\system32";
  o.systemDirectory = u"C:\\Windows\\system32";
  o.searchCalls.clear();
}

ResetHook fileOpsReset(&resetFileOps);

std::u16string slashes(std::u16string_view path) {
  std::u16string out(path);
  std::replace(out.begin(), out.end(), u'/', u'\\');
  return out;
}

// The error a deletion of `path` by `sid` meets, 0 when it may go ahead.
DWORD deletionError(const std::u16string& path, const std::u16string& sid) {
  DWORD attributes = fileAttributesOf(path);
  if (attributes == INVALID_FILE_ATTRIBUTES) return ERROR_FILE_NOT_FOUND;
  auto& o = ops();
  std::lock_guard<std::mutex> g(o.lock);
  auto lock = o.locks.find(path);
  if (lock != o.locks.end() && lock->second.times > 0) {
    if (lock->second.times != kAlways) --lock->second.times;
    return lock->second.error;
  }
  auto users = o.deleters.find(path);
  if (users != o.deleters.end() &&
      std::none_of(users->second.begin(), users->second.end(),
                   [&](const std::u16string& s) { return equalNoCase(s, sid); }))
    return ERROR_ACCESS_DENIED;
  if (attributes & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_DIRECTORY)) return ERROR_ACCESS_DENIED;
  return 0;
}

bool isFile(const std::u16string& path) {
  DWORD attributes = fileAttributesOf(path);
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

std::vector<std::u16string> splitList(std::u16string_view list) {
  std::vector<std::u16string> out;
  size_t start = 0;
  while (start <= list.size()) {
    size_t end = list.find(u';', start);
    if (end == std::u16string_view::npos) end = list.size();
    if (end > start) out.emplace_back(list.substr(start, end - start));
    start = end + 1;
  }
  return out;
}

std::u16string joinPath(const std::u16string& directory, const std::u16string& name) {
  if (directory.empty()) return name;
  return directory.back() == u'\\' || directory.back() == u'/' ? directory + name : directory + u"\\" + name;
}

// Where SearchPathW finds `fileName` (extension already applied), or empty.
std::u16string searchFor(const char16_t* searchPath, const std::u16string& name) {
  bool located = name.find(u'\\') != std::u16string::npos || name.find(u'/') != std::u16string::npos ||
                 (name.size() >= 2 && name[1] == u':');
  if (located) return isFile(name) ? name : std::u16string();

  std::vector<std::u16string> directories;
  if (searchPath != nullptr) {
    directories = splitList(searchPath);
  } else {
    {
      auto& o = ops();
      std::lock_guard<std::mutex> g(o.lock);
      directories = {o.currentDirectory, o.systemDirectory};
    }
    if (std::u16string windows = windowsDirectory(); !windows.empty()) directories.push_back(std::move(windows));
    if (auto path = environment::get(u"PATH")) {
      auto entries = splitList(*path);
      directories.insert(directories.end(), entries.begin(), entries.end());
    }
  }
  for (auto& directory : directories) {
    std::u16string candidate = joinPath(directory, name);
    if (isFile(candidate)) return candidate;
  }
  return std::u16string();
}

}  // namespace
}  // namespace winsim::detail

namespace winsim::fileops {

using detail::ops;

void failDeletion(const std::u16string& path, DWORD error, uint32_t times) {
  std::lock_guard<std::mutex> g(ops().lock);
  ops().locks[detail::slashes(path)] = detail::Lock{error, times};
}

void setDeletingUsers(const std::u16string& path, const std::vector<std::u16string>& sids) {
  std::lock_guard<std::mutex> g(ops().lock);
  ops().deleters[detail::slashes(path)] = sids;
}

std::vector<DeleteCall> deleteCalls() {
  std::lock_guard<std::mutex> g(ops().lock);
  return ops().deleteCalls;
}

std::vector<AttributeChange> attributeChanges() {
  std::lock_guard<std::mutex> g(ops().lock);
  return ops().attributeChanges;
}

void setCurrentDirectory(const std::u16string& directory) {
  std::lock_guard<std::mutex> g(ops().lock);
  ops().currentDirectory = directory;
}

void setSystemDirectory(const std::u16string& directory) {
  std::lock_guard<std::mutex> g(ops().lock);
  ops().systemDirectory = directory;
}

std::vector<SearchCall> searchCalls() {
  std::lock_guard<std::mutex> g(ops().lock);
  return ops().searchCalls;
}

}  // namespace winsim::fileops

using namespace winsim::detail;

extern "C" {

BOOL DeleteFileW(LPCWSTR fileName) {
  std::u16string path = slashes(viewOf(fileName));
  std::u16string sid = threadEffectiveUserSid();
  DWORD error = 0;
  if (callFails("DeleteFileW"))
    error = GetLastError();
  else if (path.empty())
    error = ERROR_PATH_NOT_FOUND;
  else
    error = deletionError(path, sid);
  if (error == 0) removeFileEntry(path);
  {
    std::lock_guard<std::mutex> g(ops().lock);
    if (ops().deleteCalls.size() < kRecordLimit)
      ops().deleteCalls.push_back(winsim::fileops::DeleteCall{path, sid, error});
  }
  if (error != 0) {
    SetLastError(error);
    return FALSE;
  }
  return TRUE;
}

BOOL SetFileAttributesW(LPCWSTR fileName, DWORD attributes) {
  if (callFails("SetFileAttributesW")) return FALSE;
  std::u16string path = slashes(viewOf(fileName));
  DWORD old = fileAttributesOf(path);
  if (old == INVALID_FILE_ATTRIBUTES) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return FALSE;
  }
  // The folder bit is not the caller's to change; no attribute at all reads back as NORMAL.
  DWORD stored = (attributes & ~FILE_ATTRIBUTE_DIRECTORY) | (old & FILE_ATTRIBUTE_DIRECTORY);
  if (stored == 0) stored = FILE_ATTRIBUTE_NORMAL;
  if (!setFileAttributesOf(path, stored)) {
    SetLastError(ERROR_ACCESS_DENIED);  // a folder that exists only above other entries
    return FALSE;
  }
  std::lock_guard<std::mutex> g(ops().lock);
  if (ops().attributeChanges.size() < kRecordLimit)
    ops().attributeChanges.push_back(winsim::fileops::AttributeChange{path, attributes});
  return TRUE;
}

DWORD SearchPathW(LPCWSTR path, LPCWSTR fileName, LPCWSTR extension, DWORD bufferLength, LPWSTR buffer,
                  LPWSTR* filePart) {
  std::u16string name(viewOf(fileName));
  std::u16string ext(viewOf(extension));
  DWORD result = 0;
  if (callFails("SearchPathW")) {
    // the injected error is set
  } else if (name.empty()) {
    SetLastError(ERROR_INVALID_PARAMETER);
  } else {
    size_t lastSeparator = name.find_last_of(u"\\/");
    size_t nameStart = lastSeparator == std::u16string::npos ? 0 : lastSeparator + 1;
    std::u16string wanted = name;
    if (!ext.empty() && name.find(u'.', nameStart) == std::u16string::npos) wanted += ext;
    std::u16string found = searchFor(path, wanted);
    if (found.empty()) {
      SetLastError(ERROR_FILE_NOT_FOUND);
    } else if (buffer == nullptr || bufferLength < found.size() + 1) {
      result = static_cast<DWORD>(found.size() + 1);
    } else {
      std::copy(found.begin(), found.end(), buffer);
      buffer[found.size()] = 0;
      if (filePart) {
        size_t part = found.find_last_of(u'\\');
        *filePart = buffer + (part == std::u16string::npos ? 0 : part + 1);
      }
      result = static_cast<DWORD>(found.size());
    }
  }
  std::lock_guard<std::mutex> g(ops().lock);
  // Bounded: one long command line makes a search per blank and extension.
  if (ops().searchCalls.size() < kRecordLimit)
    ops().searchCalls.push_back(winsim::fileops::SearchCall{name, ext, bufferLength, result});
  return result;
}

}  // extern "C"
