// A diagnostic report that the process raises at most once: the first `fire` hands the
// code and text to the platform's diagnostic report, every later one does nothing. The
// report never stops the process.
#pragma once

#include <atomic>
#include <cstdint>

namespace solvik::vesk {

class OneShotDiagnostic {
 public:
  constexpr OneShotDiagnostic(uint32_t code, const char* text) : m_code(code), m_text(text) {}
  OneShotDiagnostic(const OneShotDiagnostic&) = delete;
  OneShotDiagnostic& operator=(const OneShotDiagnostic&) = delete;

  // Whether it has fired; once it has, callers skip the search that would fire it.
  bool fired() const { return m_fired.load(std::memory_order_acquire); }
  // Raises the report unless it was raised before; true for the call that raised it.
  bool fire();
  // Arms it again, as at process start (a test that must see the first report).
  void rearm() { m_fired.store(false, std::memory_order_release); }

  uint32_t code() const { return m_code; }
  const char* text() const { return m_text; }

 private:
  const uint32_t m_code;
  const char* const m_text;
  std::atomic<bool> m_fired{false};
};

}  // namespace solvik::vesk
