#include "utils/windows/helpers/wide_string_helpers.h"

#include <new>

#include "vesk_platform/win32.h"

namespace solvik::vesk {

int compareWideStrings(const char16_t* first, const char16_t* second) {
  if (first == second) return 0;
  if (first == nullptr) return -1;
  if (second == nullptr) return 1;
  for (;; ++first, ++second) {
    if (*first != *second) return *first < *second ? -1 : 1;
    if (*first == 0) return 0;
  }
}

WideBuffer expandEnvironmentStrings(const char16_t* text) {
  DWORD needed = ExpandEnvironmentStringsW(text, nullptr, 0);
  // Room for one more character than asked, as every wide buffer here has.
  WideBuffer buffer(new (std::nothrow) char16_t[needed + 1]);
  if (buffer == nullptr) return nullptr;
  DWORD written = ExpandEnvironmentStringsW(text, buffer.get(), needed);
  if (written == 0 || written > needed) return nullptr;
  return buffer;
}

}  // namespace solvik::vesk
