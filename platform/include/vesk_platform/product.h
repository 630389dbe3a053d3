// Interfaces of the product's services as the module reaches them through the service
// locator. Each begins with AddRef, Release and QueryInterface (oru::IObject); its own
// operations follow in place order (place 3 first), with placeholders for places the
// module does not use.
//
// Texts go in as zero-terminated UTF-16 and come back through a TextOut the caller
// supplies, so no string type crosses between the module and the product (except in
// the exclusion services, product_exclusions.h, whose interfaces take the framework's
// own wide string).
#pragma once

#include <cstdint>

#include "vesk_platform/oru_interfaces.h"

namespace product {

using oru::iid_t;
using oru::result_t;

// Receives a text a service hands back: `length` characters, not necessarily followed
// by a zero. Called at most once per call, before the call returns; a failing code
// (out of memory, say) is passed on as the call's result.
class TextOut {
 public:
  virtual result_t Assign(const char16_t* text, uint32_t length) = 0;

 protected:
  ~TextOut() = default;
};

// ---- file name mapper ----

class IFileNameMapper : public oru::IObject {
 public:
  static constexpr iid_t iid = 0x32dda863;
  static constexpr uint32_t locatorKey = 0x16626bd1;  // second argument of GetInterface

  // place 3: a native (kernel) path, \Device\HarddiskVolume2\x, to its Win32 form C:\x.
  virtual result_t KernelFileName2UserFileName(const char16_t* nativePath, TextOut* userPath) = 0;
  virtual result_t Place4() = 0;
  // place 5: a Win32 volume prefix (C:\, \\server\share, \\?\C:\) to its native form.
  virtual result_t Win32PrefixToNative(const char16_t* win32Prefix, TextOut* nativePrefix) = 0;

 protected:
  ~IFileNameMapper() = default;
};

// ---- environment expander ----

class IEnvironmentExpander : public oru::IObject {
 public:
  static constexpr iid_t iid = 0x6dd4bcbb;

  // place 3: %name% references replaced by the machine's environment; negative on failure.
  virtual result_t ExpandEnvironmentVars(const char16_t* text, TextOut* expanded) = 0;

 protected:
  ~IEnvironmentExpander() = default;
};

}  // namespace product
