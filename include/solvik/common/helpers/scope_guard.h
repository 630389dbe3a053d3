// Runs a clean-up once when the owning scope ends, also when it ends by an exception,
// unless it was disarmed first. The clean-up never lets an exception out of the
// destructor (one it throws is dropped).
//
//   ScopeGuard closeKey([&] { RegCloseKey(key); });
//   auto closeToken = makeScopeGuard(&CloseHandle, token);
#pragma once

#include <type_traits>
#include <utility>

namespace solvik {

template <class F>
class ScopeGuard {
 public:
  explicit ScopeGuard(F function) noexcept(std::is_nothrow_move_constructible_v<F>)
      : function_(std::move(function)) {}

  ScopeGuard(ScopeGuard&& other) noexcept(std::is_nothrow_move_constructible_v<F>)
      : function_(std::move(other.function_)), active_(other.active_) {
    other.active_ = false;
  }
  ScopeGuard(const ScopeGuard&) = delete;
  ScopeGuard& operator=(const ScopeGuard&) = delete;
  ScopeGuard& operator=(ScopeGuard&&) = delete;

  ~ScopeGuard() {
    if (!active_) return;
    active_ = false;
    try {
      function_();
    } catch (...) {
    }
  }

  void disarm() noexcept { active_ = false; }
  bool active() const noexcept { return active_; }

 private:
  F function_;
  bool active_ = true;
};

// The {function, argument} form: calls function(argument) at scope end; the result, if
// any, is dropped.
template <class Function, class Argument>
auto makeScopeGuard(Function function, Argument argument) {
  return ScopeGuard([function, argument]() { static_cast<void>(function(argument)); });
}

}  // namespace solvik
