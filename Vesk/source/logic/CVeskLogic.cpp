#include "logic/CVeskLogic.h"

#include <string_view>

#include "solvik/common/helpers/case_fold.h"
#include "solvik/common/tessel/root.h"
#include "solvik/common/tessel/trace.h"
#include "utils/windows/helpers/impersonation.h"
#include "utils/windows/helpers/split_volume_prefix.h"
#include "utils/windows/helpers/token_holder.h"
#include "utils/windows/helpers/unc_path.h"
#include "vesk_platform/win32.h"

namespace solvik::vesk {
namespace {

constexpr uint32_t kMaxDeleteTries = 32;
constexpr DWORD kRetryPauseMs = 500;
constexpr DWORD kFileSystemNameCharacters = 0x104;

void traceCantDelete(const oru::wstring_t& path, DWORD lastError) {
  tessel::Trace(tessel::GetRoot(), 300, "vesk\tCVeskLogic::deleteFile: cant delete file %S, error=%d", path.c_str(),
                static_cast<int>(lastError));
}

}  // namespace

bool CVeskLogic::deleteFile(const oru::wstring_t& path) {
  oru::wstring_t working(path);
  // Released on every return, also when an exception passes.
  TokenHolder holder;
  uint32_t tries = 0;
  DWORD lastError = 0;

  // A share is reached as the interactive user; without one the service's own identity
  // is tried.
  if (IsUncPath(path)) ImpersonateExplorerUser(holder);

  if (m_version.getVersion() < os_version_info::kWindowsVista) {
    const char16_t* begin = path.c_str();
    const char16_t* prefixEnd = SplitVolumePrefix(begin, begin + path.size());
    oru::wstring_t prefix(begin, static_cast<uint32_t>(prefixEnd - begin), path.allocator());
    char16_t fileSystem[kFileSystemNameCharacters + 1] = {};
    if (!GetVolumeInformationW(prefix.c_str(), nullptr, 0, nullptr, nullptr, nullptr, fileSystem,
                               kFileSystemNameCharacters)) {
      tessel::Trace(tessel::GetRoot(), 300, "vesk\tCVeskLogic::deleteFile GetVolumeInformationW error: %d.",
                    static_cast<int>(GetLastError()));
    } else {
      tessel::Trace(tessel::GetRoot(), 500, "CVeskLogic::deleteFile: Drive %S is formatted for FS %S", prefix.c_str(),
                    fileSystem);
      // Five characters with the terminator: the name must be exactly NTFS.
      if (equalIgnoringCase(std::u16string_view(fileSystem), u"NTFS")) working.append(u"?.*");
    }
  }

  const char16_t* file = working.c_str();
  DWORD attributes = GetFileAttributesW(file);
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) != 0)
    SetFileAttributesW(file, attributes & ~(FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_SYSTEM));

  if (stopping()) {
    traceCantDelete(working, lastError);
    return false;
  }
  for (;;) {
    if (tries >= kMaxDeleteTries) break;
    if (DeleteFileW(file)) return true;
    lastError = GetLastError();
    if (stopping()) {
      tessel::Trace(tessel::GetRoot(), 300, "vesk\tCVeskLogic::deleteFile: skip");
      return false;
    }
    Sleep(kRetryPauseMs);
    ++tries;
    if (stopping()) break;
  }
  traceCantDelete(working, lastError);
  return false;
}

}  // namespace solvik::vesk
