// The access and start decisions. For now it carries only its link to the core's
// stopping flag and the file deletion that follows a "delete" answer.
#pragma once

#include <cstdint>

#include "solvik/common/helpers/os_version.h"
#include "solvik/common/oru/string.h"

namespace solvik::vesk {

// What the decision logic reads of the core: its stopping flag, an atomic 32-bit word
// that is 1 while the component stops (long work then gives up).
class ILogicCoreLink {
 public:
  virtual uint32_t stoppingFlag() const = 0;

 protected:
  ~ILogicCoreLink() = default;
};

class CVeskLogic {
 public:
  // `version` is the module's cached Windows version; tests give their own.
  explicit CVeskLogic(const ILogicCoreLink& core, os_version_info& version = os_version_info::instance())
      : m_core(core), m_version(version) {}
  CVeskLogic(const CVeskLogic&) = delete;
  CVeskLogic& operator=(const CVeskLogic&) = delete;

  // Deletes a file, retrying while it is in use (32 tries, 500 ms apart) unless the
  // component stops; a file on a share is deleted as the interactive user. True when
  // the file was deleted. Runs on the caller's thread; the worst case is about 16 s.
  bool deleteFile(const oru::wstring_t& path);

  bool stopping() const { return m_core.stoppingFlag() == 1; }

 private:
  const ILogicCoreLink& m_core;
  os_version_info& m_version;
};

}  // namespace solvik::vesk
