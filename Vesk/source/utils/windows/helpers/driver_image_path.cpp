#include "utils/windows/helpers/driver_image_path.h"

#include <utility>

#include "utils/windows/helpers/file_path_info.h"
#include "utils/windows/helpers/path_strings.h"
#include "utils/windows/helpers/registry_paths.h"
#include "utils/windows/helpers/registry_values.h"
#include "vesk_platform/win32.h"

namespace solvik::vesk {
namespace ps = path_strings;
namespace {

bool startsWith(const char16_t* text, const char16_t* prefix) {
  return ps::compareN(text, prefix, ps::length(prefix)) == 0;
}

// Opens the service key. A load may name any key, not only one below Services (say
// one under \registry\user\<sid> whose last name matches a real service): the key
// named is the one read. Only a text in neither kernel form is looked up by name.
bool openServiceKey(const char16_t* keyPath, const char16_t* serviceName, HKEY* key) {
  WideBuffer userForm;
  bool converted = false;
  try {
    converted = KernelRegPathToUser(keyPath, &userForm);
  } catch (...) {
    return false;  // no memory for the converted path
  }
  if (converted && startsWith(userForm.get(), u"hklm\\")) return OpenLocalMachineKey(userForm.get() + 5, key);
  if (converted && startsWith(userForm.get(), u"hkey_users\\")) {
    *key = nullptr;
    return RegOpenKeyW(HKEY_USERS, userForm.get() + 11, key) == ERROR_SUCCESS;
  }
  WideBuffer path = ps::concatenate(ps::duplicate(u"SYSTEM\\CurrentControlSet\\Services\\"), serviceName);
  return path && OpenLocalMachineKey(path.get(), key);
}

}  // namespace

bool GetDriverImagePath(const void* driverContext, const char16_t* serviceKeyPath, WideBuffer* imagePath) {
  if (serviceKeyPath == nullptr || imagePath == nullptr || *serviceKeyPath == 0) return false;
  WideBuffer keyPath = ps::duplicate(serviceKeyPath);
  if (!keyPath) return false;
  uint32_t n = ps::length(keyPath.get());
  if (keyPath[n - 1] == u'\\') keyPath[--n] = 0;
  const char16_t* serviceName = nullptr;
  for (uint32_t i = n; i > 0; --i)
    if (keyPath[i - 1] == u'\\') {
      serviceName = keyPath.get() + i;
      break;
    }
  if (serviceName == nullptr) return false;

  HKEY key = nullptr;
  if (!openServiceKey(keyPath.get(), serviceName, &key)) return false;
  WideBuffer registered = QueryServiceImagePath(key);
  RegCloseKey(key);

  if (registered) {
    FilePathInfo info(driverContext, registered.get());
    bool found = info.getAttributes() != INVALID_FILE_ATTRIBUTES;
    if (!found) {
      // A relative ImagePath (system32\drivers\x.sys) is relative to the Windows folder.
      WideBuffer retry = ps::concatenate(ps::duplicate(u"%WINDIR%\\"), registered.get());
      if (!retry || !info.reset(driverContext, retry.get())) return false;
      found = info.getAttributes() != INVALID_FILE_ATTRIBUTES;
    }
    if (!found) return false;
    WideBuffer result = ps::duplicate(info.getNormalizedPath());
    if (result == nullptr) return false;
    *imagePath = std::move(result);
    return true;
  }

  WideBuffer folder = ps::expandEnvironment(u"%WINDIR%\\system32\\drivers\\");
  if (!folder || folder[0] == 0) return false;
  WideBuffer candidate = ps::concatenate(std::move(folder), serviceName);
  if (candidate == nullptr) return false;
  candidate = ps::concatenate(std::move(candidate), u".sys");
  if (candidate == nullptr) return false;
  if (GetFileAttributesW(candidate.get()) == INVALID_FILE_ATTRIBUTES) return false;
  *imagePath = std::move(candidate);
  return true;
}

}  // namespace solvik::vesk
