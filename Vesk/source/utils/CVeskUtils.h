// Shared utilities of the component. The text conversions between the settings'
// UTF-8 names and Windows' UTF-16 throw on malformed input (unlike the code-returning
// converters they are built on); callers let the exception reach the catch at the edge
// of their operation.
#pragma once

#include <string>

#include "solvik/common/oru/string.h"
#include "vesk_platform/oru_interfaces.h"

namespace product {
class IIo;
class IModuleInfo;
}  // namespace product

namespace solvik::vesk {

class FileWhitelistStatusHelpers;

class CVeskUtils {
 public:
  // Towards UTF-8. A null text is empty. Throws oru::CheckResultFailedException
  // (0x80000041 when the result cannot grow).
  static oru::basic_string_t<char> wideToUtf8(const char16_t* text, oru::IAllocator* allocator = nullptr);
  static oru::basic_string_t<char> wstringToUtf8(const std::u16string& text, oru::IAllocator* allocator = nullptr);

  // Towards UTF-16. Throws oru::CheckResultFailedException (0x80000046 for malformed
  // UTF-8, 0x80000041 when the result cannot grow).
  static oru::basic_string_t<char16_t> utf8ToWide(const oru::basic_string_t<char>& text,
                                                   oru::IAllocator* allocator = nullptr);
  static std::u16string utf8ToWString(const oru::basic_string_t<char>& text);

  // An IO object for reading a module's existing file, through the module's IO
  // creator (0x80000046 for no module information). A failed step is traced through
  // the helpers' tracer and its code returned; *io holds one reference only on success.
  static oru::result_t CreateIoFromModuleInfo(const FileWhitelistStatusHelpers& helpers,
                                              product::IModuleInfo* moduleInfo, product::IIo** io);
  // The same from the module information when given, else from the module the helpers'
  // provider finds for `path` (0x80000046 for neither).
  static oru::result_t CreateFileIo(const FileWhitelistStatusHelpers& helpers, const char16_t* path,
                                    product::IModuleInfo* moduleInfo, product::IIo** io);
};

}  // namespace solvik::vesk
