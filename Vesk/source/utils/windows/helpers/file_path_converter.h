// Conversions of file resources between the forms the settings, the user and the driver
// use: placeholders expanded (registry variables, then environment variables), Win32
// paths to native device paths (volume prefixes cached) and native paths back.
#pragma once

#include <map>

#include "solvik/common/oru/object.h"
#include "solvik/common/oru/string.h"
#include "solvik/common/oru/tracer_holder.h"
#include "vesk_platform/product.h"
#include "vesk_platform/win32.h"

namespace solvik::vesk {

class FilePathConverter {
 public:
  // Takes the tracer from the locator (a refusal throws), keeps the expander, and asks
  // for the file name mapper; without one every path conversion answers false.
  FilePathConverter(oru::IServiceLocator* serviceLocator, product::IEnvironmentExpander* environment);
  ~FilePathConverter();
  FilePathConverter(const FilePathConverter&) = delete;
  FilePathConverter& operator=(const FilePathConverter&) = delete;

  // Registry variables first, then environment variables. False only for an empty
  // path; a failed step is logged and the text goes on as it stands.
  bool ExpandEnvVariables(const oru::wstring_t& path, oru::wstring_t& expanded);

  // C:\x -> \Device\HarddiskVolume2\x. The volume prefix is converted once per exact
  // spelling (C:\ and c:\ are two) until the cache is cleared.
  bool ConvertFilePathToNative(const oru::wstring_t& win32Path, oru::wstring_t& nativePath);

  // \Device\HarddiskVolume2\x -> C:\x through the mapper; nothing is cached.
  bool ConvertFilePathToWin32(const oru::wstring_t& nativePath, oru::wstring_t& win32Path);

  // Forgets every converted prefix (a volume was mounted: a letter may now stand for
  // another device).
  void clearPrefixCache();

 private:
  struct CodeUnitLess {
    bool operator()(const oru::wstring_t& a, const oru::wstring_t& b) const { return a.view() < b.view(); }
  };

  bool cachedPrefix(const oru::wstring_t& prefix, oru::wstring_t& native);
  void storePrefix(const oru::wstring_t& prefix, const oru::wstring_t& native);

  oru::TracerHolder m_tracer;
  oru::ObjectPtr<product::IFileNameMapper> m_mapper;
  oru::ObjectPtr<product::IEnvironmentExpander> m_environment;
  std::map<oru::wstring_t, oru::wstring_t, CodeUnitLess> m_prefixes;
  CRITICAL_SECTION m_prefixesLock;
};

}  // namespace solvik::vesk
