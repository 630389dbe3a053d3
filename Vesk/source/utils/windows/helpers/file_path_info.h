// One path in the canonical form used to compare paths that come from the driver,
// service registrations and command lines: NT prefixes and \SystemRoot\ resolved,
// environment variables and short names expanded, "." and ".." elements and doubled
// separators removed, upper case. Computed once, on first use, and kept.
#pragma once

#include <cstdint>

#include "utils/windows/helpers/wide_buffer.h"
#include "vesk_platform/win32.h"

namespace solvik::vesk {

class FilePathInfo {
 public:
  static constexpr DWORD kAttributesNotRead = 0xFFFFFFFEu;

  // `driverContext` is opaque; when one is given the normalisation takes its
  // driver-side forms (\\globalroot\ folded, non-ASCII letters upper-cased too).
  explicit FilePathInfo(const void* driverContext = nullptr, const char16_t* path = nullptr);
  ~FilePathInfo();
  FilePathInfo(const FilePathInfo&) = delete;
  FilePathInfo& operator=(const FilePathInfo&) = delete;

  // Starts over with another context and path. False when the path could not be
  // copied (no memory); the object then holds no path.
  bool reset(const void* driverContext, const char16_t* path);

  // The canonical form, or null when there is no path (or no memory to make it).
  const char16_t* getNormalizedPath();
  // GetFileAttributesW of the canonical form, read once; INVALID_FILE_ATTRIBUTES when
  // the file does not exist or there is no path.
  DWORD getAttributes();

  const char16_t* sourcePath() const { return m_source.get(); }
  const void* driverContext() const { return m_context; }

 private:
  void release();
  WideBuffer normalize() const;

  const void* m_context = nullptr;
  WideBuffer m_source;  // own copy of the path given
  WideBuffer m_normalized;
  DWORD m_attributes = kAttributesNotRead;
};

}  // namespace solvik::vesk
