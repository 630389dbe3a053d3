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
      : m_function(std::move(function)) {}

  ScopeGuard(ScopeGuard&& other) noexcept(std::is_nothrow_move_constructible_v<F>)
      : m_function(std::move(other.m_function)), m_active(other.m_active) {
    other.m_active = false;
  }
  ScopeGuard(const ScopeGuard&) = delete;
  ScopeGuard& operator=(const ScopeGuard&) = delete;
  ScopeGuard& operator=(ScopeGuard&&) = delete;

  ~ScopeGuard() {
    if (!m_active) return;
    m_active = false;
    try {
      m_function();
    } catch (...) {
    }
  }

  void disarm() noexcept { m_active = false; }
  bool active() const noexcept { return m_active; }

 private:
  F m_function;
  bool m_active = true;
};

// The {function, argument} form: calls function(argument) at scope end; the result, if
// any, is dropped.
template <class Function, class Argument>
auto makeScopeGuard(Function function, Argument argument) {
  return ScopeGuard([function, argument]() { static_cast<void>(function(argument)); });
}

}  // namespace solvik
