// The product's own lists of trusted processes, trusted applications and exclusions, as
// the component asks them: whether a process is left alone (excluded), and whether a
// starting process inherits its parent's restriction.
//
// Built once by the core and only read afterwards; both questions are asked from many
// threads at once and go to the product's services without a lock of our own. A failing
// call to the trust lists never counts as a yes: a failure neither excludes a process nor
// lifts its parent's restriction.
#pragma once

#include <cstdint>

#include "config/store/IExclusionChecker.h"
#include "solvik/common/oru/object.h"
#include "vesk_platform/oru_interfaces.h"
#include "vesk_platform/product_exclusions.h"
#include "vesk_platform/product_process.h"

namespace solvik::vesk {

class ExcludeManager final : public IExclusionChecker {
 public:
  // Takes the tracer, then the trusted processes, the exclusion matcher and the trusted
  // applications from the locator, and a reference on the process monitor. A service
  // the locator refuses throws oru::GetInterfaceException (its id, the locator's code);
  // what was taken before is given back.
  ExcludeManager(oru::IServiceLocator* locator, product::IProcessMonitor* processMonitor);
  ExcludeManager(const ExcludeManager&) = delete;
  ExcludeManager& operator=(const ExcludeManager&) = delete;

  // Asks, first yes wins: the process's own behaviour (pid not 0), its parent's child
  // behaviour (parentPid not 0), then, for a non-empty path, the trusted applications
  // and the exclusion matcher. A failing matcher throws oru::CheckResultFailedException;
  // the caller's operation edge turns it into a code.
  bool IsExcluded(uint32_t pid, uint32_t parentPid, const char16_t* path) override;

  // True unless the product reports the process's local activity as trusted.
  bool IsProcessRestrictedByParent(uint32_t pid) const;

 private:
  // Declared in the order they are taken; they go in reverse.
  oru::ObjectPtr<oru::ITracer> m_tracer;
  oru::ObjectPtr<product::IProcessMonitor> m_processMonitor;  // held; the questions do not use it
  oru::ObjectPtr<product::ITrustedProcesses> m_trustedProcesses;
  oru::ObjectPtr<product::IExclusionMatcher> m_exclusionMatcher;
  oru::ObjectPtr<product::ITrustedApplications> m_trustedApplications;
};

}  // namespace solvik::vesk
