#include "utils/windows/helpers/registry_values.h"

#include <memory>
#include <new>

namespace solvik::vesk {

bool OpenLocalMachineKey(const char16_t* path, HKEY* key) {
  if (key == nullptr) return false;
  *key = nullptr;
  return RegOpenKeyW(HKEY_LOCAL_MACHINE, path, key) == ERROR_SUCCESS;
}

WideBuffer QueryServiceImagePath(HKEY key) {
  DWORD type = 0;
  DWORD bytes = 0;
  if (RegQueryValueExW(key, u"ImagePath", nullptr, &type, nullptr, &bytes) != ERROR_SUCCESS) return nullptr;
  if (type != REG_SZ && type != REG_EXPAND_SZ && type != REG_MULTI_SZ) return nullptr;
  DWORD characters = (bytes + 4) / 2 + 1;
  // Zero-filled, and the last character is never offered to the read, so data stored
  // without a terminator still ends inside the buffer.
  WideBuffer buffer(new (std::nothrow) char16_t[characters]());
  if (buffer == nullptr) return nullptr;
  DWORD offered = (characters - 1) * sizeof(char16_t);
  if (RegQueryValueExW(key, u"ImagePath", nullptr, &type, reinterpret_cast<LPBYTE>(buffer.get()), &offered) !=
          ERROR_SUCCESS ||
      (type != REG_SZ && type != REG_EXPAND_SZ && type != REG_MULTI_SZ))
    return nullptr;
  return buffer;
}

bool RegQueryStringValue(HKEY key, const char16_t* valueName, DWORD* type, oru::wstring_t& out) {
  DWORD size = 256;
  std::unique_ptr<uint8_t[]> buffer(new (std::nothrow) uint8_t[size]);
  if (buffer == nullptr) return false;
  DWORD valueType = 0;
  DWORD bytes = size;
  LONG result = RegQueryValueExW(key, valueName, nullptr, &valueType, buffer.get(), &bytes);
  while (result == LONG(ERROR_MORE_DATA)) {
    if (type) *type = valueType;
    buffer.reset();
    size = bytes * 2;
    buffer.reset(new (std::nothrow) uint8_t[size]);
    if (buffer == nullptr) return false;
    bytes = size;
    result = RegQueryValueExW(key, valueName, nullptr, &valueType, buffer.get(), &bytes);
  }
  if (result != LONG(ERROR_SUCCESS)) return false;
  if (type) *type = valueType;
  if (valueType != REG_SZ && valueType != REG_EXPAND_SZ) return false;
  // The text ends at the stored terminator: a zero kept inside it would break every
  // later comparison and append.
  const char16_t* units = reinterpret_cast<const char16_t*>(buffer.get());
  uint32_t count = bytes / 2;
  uint32_t length = 0;
  while (length < count && units[length] != 0) ++length;
  out.assign(units, length);
  return true;
}

void UpperCaseAsciiW(char16_t* text) {
  if (text == nullptr) return;
  for (; *text; ++text)
    if (*text >= u'a' && *text <= u'z') *text = char16_t(*text - 0x20);
}

}  // namespace solvik::vesk
