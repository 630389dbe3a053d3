#include "config/apps/one_shot_diagnostic.h"

#include "vesk_platform/diagnostics.h"

namespace solvik::vesk {

bool OneShotDiagnostic::fire() {
  if (m_fired.load(std::memory_order_acquire)) return false;
  if (m_fired.exchange(true, std::memory_order_acq_rel)) return false;
  RaiseDiagnosticReport(m_code, m_text);
  return true;
}

}  // namespace solvik::vesk
