// The file path routines over paths from the driver, service registrations, command
// lines and the settings: the canonical form (with and without a driver context) and
// the converter's expansion and Win32/native conversions. Input: a flags byte, then the
// path (units up to a 0 unit or the end).
//
// Besides staying inside the path's exact buffer: the canonical form has no lower-case
// ASCII letter and is computed once; the converter refuses only an empty path to
// expand, answers from its prefix cache as it did without it, and gives back every
// service reference it took.
#include <cstdint>
#include <memory>
#include <string>

#include "fuzz_machine.h"
#include "platform/oru/control.h"
#include "platform/product/control_files.h"
#include "platform/windows/files_control.h"
#include "platform/windows/registry_control.h"
#include "utils/windows/helpers/driver_buffers.h"
#include "utils/windows/helpers/file_path_converter.h"
#include "utils/windows/helpers/file_path_info.h"

namespace {

using namespace solvik::vesk;
using veskfuzz::check;

constexpr uint8_t kWithContext = 0x01;
constexpr uint8_t kReadAttributes = 0x02;

void setUpMachine() {
  winsim::files::addFile(u"C:\\Program Files\\App\\a.exe");
  winsim::files::setShortName(u"C:\\Program Files", u"PROGRA~1");
  winsim::files::addVolume({u"D:\\", u"\\Device\\HarddiskVolume3", u"NTFS", u"Data", 0x2A3B4C5D});
  winsim::registry::setString(u"HKLM\\Software\\X", u"Root", u"%SystemRoot%\\x", REG_EXPAND_SZ);
}

void canonical(const std::u16string& path, uint8_t flags) {
  veskfuzz::ExactText text(path);
  const DriverFileContext context = makeDriverFileContext();
  FilePathInfo info(flags & kWithContext ? &context : nullptr, text.get());
  const char16_t* normalized = info.getNormalizedPath();
  check(normalized != nullptr, "a path has a canonical form");
  for (const char16_t* p = normalized; *p; ++p) check(*p < u'a' || *p > u'z', "the canonical form is upper case");
  check(info.getNormalizedPath() == normalized, "the canonical form is computed once");
  if (flags & kReadAttributes) {
    const DWORD attributes = info.getAttributes();
    check(info.getAttributes() == attributes, "the attributes are read once");
  }
}

void convert(const std::u16string& path) {
  {
    FilePathConverter converter(&orusim::locator(), &productsim::environmentExpander());
    const oru::wstring_t in(path.c_str(), uint32_t(path.size()));

    oru::wstring_t expanded;
    check(converter.ExpandEnvVariables(in, expanded) == !path.empty(), "only an empty path is not expanded");

    oru::wstring_t native(u"untouched");
    const bool toNative = converter.ConvertFilePathToNative(in, native);
    oru::wstring_t again(u"untouched");
    check(converter.ConvertFilePathToNative(in, again) == toNative, "the cached prefix answers the same");
    check(again.view() == native.view(), "the cached prefix converts the same");
    converter.clearPrefixCache();

    oru::wstring_t win32;
    converter.ConvertFilePathToWin32(toNative ? native : in, win32);
  }
  check(productsim::fileNameMapper().references() == 0, "the file name mapper is released");
  check(productsim::environmentExpander().references() == 0, "the environment expander is released");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  veskfuzz::Machine machine;
  veskfuzz::Input input(data, size);
  const uint8_t flags = input.byte();
  const std::u16string path = input.text();
  setUpMachine();
  canonical(path, flags);
  convert(path);
  return 0;
}
