#include "utils/windows/helpers/pending_renames.h"

#include <cstring>
#include <new>

#include "utils/windows/helpers/path_strings.h"
#include "utils/windows/helpers/registry_values.h"
#include "vesk_platform/win32.h"

namespace solvik::vesk {
namespace {

// A copy of `count` units (no terminator among them) with a terminator, upper-cased
// a-z only; null when no memory is left.
WideBuffer upperCopy(const char16_t* text, uint32_t count) {
  WideBuffer copy(new (std::nothrow) char16_t[count + 1]);
  if (copy == nullptr) return nullptr;
  std::memcpy(copy.get(), text, count * sizeof(char16_t));
  copy[count] = 0;
  UpperCaseAsciiW(copy.get());
  return copy;
}

// Units from `position` up to the first zero or the end of the data.
uint32_t textLength(const char16_t* units, uint32_t count, uint32_t position) {
  uint32_t end = position;
  while (end < count && units[end] != 0) ++end;
  return end - position;
}

}  // namespace

bool ReadPendingFileRenameOperations(std::vector<char16_t>& data, uint32_t* byteSize) {
  data.clear();
  if (byteSize) *byteSize = 0;
  HKEY key = nullptr;
  if (RegOpenKeyW(HKEY_LOCAL_MACHINE, u"SYSTEM\\CurrentControlSet\\Control\\Session Manager", &key) != ERROR_SUCCESS)
    return false;
  bool ok = false;
  try {
    data.resize(1024);
    for (;;) {
      DWORD bytes = static_cast<DWORD>(data.size() * sizeof(char16_t));
      DWORD type = 0;
      LONG result = RegQueryValueExW(key, u"PendingFileRenameOperations", nullptr, &type,
                                     reinterpret_cast<LPBYTE>(data.data()), &bytes);
      if (result != LONG(ERROR_SUCCESS) && result != LONG(ERROR_MORE_DATA)) break;
      // Sizes compare in characters: an odd byte count takes one more character.
      size_t characters = (size_t(bytes) + 1) / 2;
      if (characters <= data.size() && result == LONG(ERROR_SUCCESS)) {
        data.resize(characters);
        if (byteSize) *byteSize = bytes;
        ok = true;
        break;
      }
      data.resize(characters);
    }
  } catch (...) {
    ok = false;  // no memory for the value
  }
  if (!ok) data.clear();
  RegCloseKey(key);
  return ok;
}

bool ParsePendingFileRenameOperations(const void* data, uint32_t bytes, std::vector<PendingRenamePair>& pairs) {
  if (data == nullptr) return true;
  const char16_t* units = static_cast<const char16_t*>(data);
  const uint32_t count = bytes / 2;  // an odd last byte is no character
  uint32_t position = 0;
  while (position + 1 < count) {
    uint32_t sourceLength = textLength(units, count, position);
    uint32_t targetPosition = position + sourceLength + 1;
    if (targetPosition >= count) break;  // no room for a target
    uint32_t targetLength = textLength(units, count, targetPosition);
    uint32_t next = targetPosition + targetLength + 1;

    WideBuffer source = upperCopy(units + position, sourceLength);
    if (!source) return false;
    WideBuffer target;
    if (targetLength != 0) {
      target = upperCopy(units + targetPosition, targetLength);
      if (!target) return false;
    }
    position = next;
    if (sourceLength == 0) continue;

    path_strings::stripPrefix(&source, u"\\??\\");
    if (target && !path_strings::stripPrefix(&target, u"\\??\\")) path_strings::stripPrefix(&target, u"!\\??\\");
    try {
      pairs.push_back(PendingRenamePair{std::move(source), std::move(target)});
    } catch (...) {
      return false;
    }
  }
  return true;
}

}  // namespace solvik::vesk
