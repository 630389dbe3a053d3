// The firewall's switches. Like the component configuration, one record made by the
// core with these defaults, shared by reference and rewritten in place by new settings;
// every field is an atomic word, so a reader never sees a value half written.
#pragma once

#include <atomic>
#include <cstdint>

namespace solvik::vesk {

class CVeskSettings;

struct FirewallConfig {
  FirewallConfig() = default;
  FirewallConfig(const FirewallConfig&) = delete;
  FirewallConfig& operator=(const FirewallConfig&) = delete;

  // Copies the six words of the settings' firewall block and the low-restricted
  // threshold, then writes "vesk\tFirewall config updated: ..." at level 400.
  void update(const CVeskSettings& settings);
  // Writes the six block words back. The threshold is not written: its settings field
  // is the component configuration's.
  void convert(CVeskSettings& settings) const;

  std::atomic<uint32_t> state{1};
  std::atomic<uint32_t> flags{0x70AEF};
  std::atomic<uint32_t> guiSettings{0};  // bit 0 is written back by the ask path
  std::atomic<uint32_t> filteringMode{1};
  std::atomic<uint32_t> workingMode{3};
  std::atomic<uint32_t> askMode{0};
  // Rating threshold, unsigned; 0 until the first settings (the component
  // configuration's own copy starts at 50).
  std::atomic<uint32_t> hiOfLowRestricted{0};
};

}  // namespace solvik::vesk
