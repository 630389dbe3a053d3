// The module-wide framework root object and the framework functions resolved through it.
#pragma once

#include <atomic>
#include <cstdint>

#include "vesk_platform/tessel_root.h"

namespace tessel {

// The root the framework handed over at load; null before load and after unload.
IRoot* GetRoot();
// Sets (load) or clears (unload, nullptr) the root. Every import cell is emptied, so a
// later root resolves its functions again.
void SetRoot(IRoot* root);

// One framework function resolved through place 14, once per root. A missing export
// leaves the cell empty until the root is set again.
class ImportCellBase {
 public:
  constexpr ImportCellBase(uint32_t module, uint32_t function, uint32_t flags)
      : m_module(module), m_function(function), m_flags(flags) {}
  ImportCellBase(const ImportCellBase&) = delete;
  ImportCellBase& operator=(const ImportCellBase&) = delete;

  // The function, or null without a root or without the export.
  void* address();
  void clear();

 private:
  void* resolve();
  friend void SetRoot(IRoot* root);

  std::atomic<void*> m_fn{nullptr};
  std::atomic<bool> m_tried{false};
  bool m_registered = false;
  ImportCellBase* m_next = nullptr;
  uint32_t m_module;
  uint32_t m_function;
  uint32_t m_flags;
};

template <class Fn>
class ImportCell : public ImportCellBase {
 public:
  constexpr ImportCell(uint32_t module, uint32_t function, uint32_t flags = 0)
      : ImportCellBase(module, function, flags) {}
  Fn get() { return reinterpret_cast<Fn>(address()); }
};

}  // namespace tessel
