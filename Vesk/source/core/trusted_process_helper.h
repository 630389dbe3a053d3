// What the thread tests of potentially trusted processes need from outside: the driver
// (a process's modules, a thread's start address), the file name mapper and the module
// information service (a module's Win32 path and signature). The rule manager owns one
// and hands it to PotentiallyTrustedProcess, which it also holds.
//
// Built once, only read afterwards; the services do their own locking, so every
// operation may run on any thread.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/potentially_trusted_process.h"
#include "core/process_info.h"
#include "solvik/common/helpers/os_version.h"
#include "solvik/common/oru/object.h"
#include "vesk_platform/oru_interfaces.h"
#include "vesk_platform/product.h"

namespace solvik::windows::vesk {
class CVeskDriverService;
}

namespace solvik::vesk {

class SolvikServices;

class TrustedProcessHelper {
 public:
  // Takes the tracer, builds the PotentiallyTrustedProcess and fetches the file name
  // mapper (key 0) from the locator; a refusal throws (oru::GetInterfaceException, or
  // the PotentiallyTrustedProcess's own). The core's driver service and services holder
  // (whose module information service it asks) are borrowed: both outlive the helper.
  TrustedProcessHelper(oru::IServiceLocator* locator, windows::vesk::CVeskDriverService& driverService,
                       const SolvikServices& services, os_version_info& version = os_version_info::instance());
  TrustedProcessHelper(const TrustedProcessHelper&) = delete;
  TrustedProcessHelper& operator=(const TrustedProcessHelper&) = delete;

  PotentiallyTrustedProcess& potentiallyTrustedProcess() { return m_potentiallyTrustedProcess; }

  // Appends {base, base + size} of each module of the process whose file name is one of
  // `names` (ignoring case) and whose file is signed by Microsoft, walking the driver's
  // list until it ends or as many modules as there are names are accepted. A module
  // whose Win32 path or signature cannot be had (any answer but 0) is skipped. A failed
  // query or step of the list throws oru::SystemException; the list is freed either way.
  void CheckTrustedModules(uint32_t pid, const std::vector<std::u16string>& names, std::vector<AddressRange>& ranges);

  // Whether the thread's start address lies in one of the ranges; the address (0 when
  // the driver cannot tell) goes to `startAddress`.
  bool isThreadStartTrusted(uint32_t threadId, const std::vector<AddressRange>& ranges, uint64_t& startAddress);

 private:
  // The module object's signature record of a Win32 path: the first answer but 0.
  oru::result_t moduleSignature(const char16_t* win32Path, FileInfoEx& info);

  oru::ObjectPtr<oru::ITracer> m_tracer;
  windows::vesk::CVeskDriverService& m_driverService;
  const SolvikServices& m_services;
  PotentiallyTrustedProcess m_potentiallyTrustedProcess;
  oru::ObjectPtr<product::IFileNameMapper> m_fileNameMapper;
};

}  // namespace solvik::vesk
