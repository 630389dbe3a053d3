// Whether this process is a 32-bit process on 64-bit Windows. Asked once: kernel32's
// IsWow64Process is looked up by name (systems before XP SP2 lack it, and then the
// answer is false) and its answer kept.
#pragma once

#include <atomic>
#include <cstdint>

class Wow64Cache {
 public:
  constexpr Wow64Cache() = default;
  Wow64Cache(const Wow64Cache&) = delete;
  Wow64Cache& operator=(const Wow64Cache&) = delete;

  // The cached answer; the first call looks it up. Racing first callers both look it up
  // and get the same answer.
  bool isWow64();

 private:
  std::atomic<uint32_t> m_lookups{0};  // raised once, after the first lookup
  std::atomic<uint8_t> m_answer{0};
};

// The module's answer (one cache for the whole module).
bool IsWow64();
