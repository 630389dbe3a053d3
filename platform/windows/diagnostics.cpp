// The simulated error reporting: every report is recorded, and the caller goes on.
#include <mutex>
#include <string>
#include <vector>

#include "platform/windows/diagnostics_control.h"
#include "platform/windows/reset_hooks.h"
#include "vesk_platform/diagnostics.h"

namespace winsim::diagnostics {
namespace {

struct State {
  std::mutex lock;
  std::vector<Report> reports;
};

State& state() {
  static State* s = new State;
  return *s;
}

void resetDiagnostics() { clear(); }

const winsim::detail::ResetHook g_resetHook(&resetDiagnostics);

}  // namespace

std::vector<Report> reports() {
  std::lock_guard<std::mutex> g(state().lock);
  return state().reports;
}

void clear() {
  std::lock_guard<std::mutex> g(state().lock);
  state().reports.clear();
}

}  // namespace winsim::diagnostics

extern "C" void RaiseDiagnosticReport(uint32_t code, const char* text) noexcept {
  using winsim::diagnostics::state;
  try {
    std::lock_guard<std::mutex> g(state().lock);
    state().reports.push_back({code, text ? std::string(text) : std::string()});
  } catch (...) {
    // A report that cannot be kept is lost; the caller must never notice.
  }
}
