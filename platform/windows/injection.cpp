#include "platform/windows/injection.h"

#include <map>
#include <mutex>
#include <string>

#include "platform/windows/process_control.h"
#include "platform/windows/reset_hooks.h"

namespace winsim::detail {
namespace {

struct Injection {
  uint32_t skip = 0;   // calls still to pass before the failures start
  uint32_t times = 0;  // failures left (kAlways: no end)
  DWORD error = 0;
};

struct InjectionState {
  std::mutex lock;
  std::map<std::string, Injection> injections;
  std::map<std::string, uint32_t> calls;
};

InjectionState& state() {
  static InjectionState* s = new InjectionState;
  return *s;
}

}  // namespace

bool callFails(const char* function) {
  auto& s = state();
  DWORD error = 0;
  {
    std::lock_guard<std::mutex> g(s.lock);
    ++s.calls[function];
    auto it = s.injections.find(function);
    if (it == s.injections.end()) return false;
    Injection& i = it->second;
    if (i.skip > 0) {
      --i.skip;
      return false;
    }
    if (i.times == 0) return false;
    if (i.times != kAlways) --i.times;
    error = i.error;
  }
  SetLastError(error);
  return true;
}

namespace {
void resetInjection() {
  auto& s = state();
  std::lock_guard<std::mutex> g(s.lock);
  s.injections.clear();
  s.calls.clear();
}
ResetHook injectionReset(&resetInjection);
}  // namespace

}  // namespace winsim::detail

namespace winsim {

void failCall(const std::string& function, DWORD error, uint32_t nth, uint32_t times) {
  auto& s = detail::state();
  std::lock_guard<std::mutex> g(s.lock);
  s.injections[function] = detail::Injection{nth > 0 ? nth - 1 : 0, times, error};
}

uint32_t callCount(const std::string& function) {
  auto& s = detail::state();
  std::lock_guard<std::mutex> g(s.lock);
  auto it = s.calls.find(function);
  return it == s.calls.end() ? 0 : it->second;
}

}  // namespace winsim
