// Reading, setting and resetting the whitelist status the product's file system
// interceptor keeps for a file, through the file-status face of an IO object made from
// the file's module information (or from its path). Every failure is traced through
// the helpers' tracer and swallowed.
#pragma once

#include "solvik/common/oru/object.h"
#include "vesk_platform/oru_interfaces.h"
#include "vesk_platform/product_io.h"
#include "vesk_platform/product_modules.h"

namespace solvik::vesk {

class FileWhitelistStatusHelpers {
 public:
  FileWhitelistStatusHelpers() = default;
  // Takes a reference of its own on each (either may be null: no files, no lines).
  FileWhitelistStatusHelpers(product::IModuleInfoProvider* provider, oru::ITracer* tracer)
      : m_provider(provider), m_tracer(tracer) {}

  product::IModuleInfoProvider* provider() const { return m_provider.get(); }
  oru::ITracer* tracer() const { return m_tracer.get(); }

  // The file-status face of the file's IO object into `fileStatus`: from the module
  // information when given, else from `path`. Traced at level 700 either way.
  static bool TryGetFileWhitelistStatus(const FileWhitelistStatusHelpers& helpers, product::IModuleInfo* moduleInfo,
                                        const char16_t* path,
                                        oru::ObjectPtr<product::IFileWhitelistStatus>& fileStatus);
  // The status of the file at `path` back to Unknown.
  static void Reset(const FileWhitelistStatusHelpers& helpers, const char16_t* path);
  static void Set(const FileWhitelistStatusHelpers& helpers, product::IModuleInfo* moduleInfo,
                  qxif::file_whitelist_status status);
  // Unknown when the status cannot be read; what a failed read left otherwise.
  static qxif::file_whitelist_status Get(const FileWhitelistStatusHelpers& helpers, product::IModuleInfo* moduleInfo);

 private:
  oru::ObjectPtr<product::IModuleInfoProvider> m_provider;
  oru::ObjectPtr<oru::ITracer> m_tracer;
};
static_assert(sizeof(FileWhitelistStatusHelpers) == 8);

}  // namespace solvik::vesk
