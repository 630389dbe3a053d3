// The component's own switches, thresholds and time limits. The core makes one record
// with the defaults below and shares it by reference; new settings rewrite that record
// in place, never replace it.
//
// Readers on any thread read the fields while an update writes them. Every field is an
// atomic of its own width (the 64-bit flags one 8-byte atomic: a plain u64 is two stores
// on 32-bit x86), so no value is ever seen half written; a reader during an update may
// see some fields old and some new, which no reader relies on.
#pragma once

#include <atomic>
#include <cstdint>

#include "solvik/common/helpers/atomic_words.h"

namespace solvik::vesk {

class CVeskSettings;

struct VeskConfig {
  // Bit of `flags` that turns the trusted-signature check off.
  static constexpr uint64_t kNoTrustedSignatureFlag = 0x20;

  VeskConfig() = default;
  VeskConfig(const VeskConfig&) = delete;
  VeskConfig& operator=(const VeskConfig&) = delete;

  // Copies every field from the settings record, the default group as its group id (a
  // trust group's level 0..3 becomes that group's node id, 0x80000003 to 0x80000007;
  // any other value is kept), then writes "vesk\tVesk config updated: ..." at level 400.
  void update(const CVeskSettings& settings);
  // Writes every field back into the record; the default group as the id it holds,
  // which update reads back unchanged.
  void convert(CVeskSettings& settings) const;

  std::atomic<uint32_t> fileAndRegState{2};
  std::atomic<uint32_t> devicesState{2};
  std::atomic<uint32_t> permissionsState{2};   // read by the permission logic
  std::atomic<uint32_t> hiOfLowResticted{50};  // rating threshold of the low-restricted group
  std::atomic<uint32_t> hiOfHiResticted{70};   // rating threshold of the high-restricted group
  std::atomic<uint32_t> rescanMinutes{15};
  std::atomic<uint32_t> clearAppMin{43200};          // clean-up of applications without user rules
  std::atomic<uint32_t> clearExistingAppMin{86400};  // clean-up of applications with user rules
  std::atomic<uint64_t> flags{0};
  std::atomic<uint32_t> defaultGroup{0x80000005};  // a group id: QXAppRestrictedLow
  std::atomic<uint32_t> analyzeTimeout{30};        // seconds
  std::atomic<uint32_t> passThroughValue{7};       // the record's analysis word, carried through unread
  std::atomic<uint8_t> ISR1{100};                  // weights of the combined rating, percent
  std::atomic<uint8_t> ISR2{0};
  std::atomic<uint32_t> isDefaultDenyMode{0};
  std::atomic<uint32_t> videoCamAccessControlMode{2};
  std::atomic<uint32_t> videoCamControlled{1};
  std::atomic<uint32_t> terminateAudioStreamsWithVideo{0};
  std::atomic<uint32_t> uncategorizedGroupId{0};
  std::atomic<uint32_t> ClearTempAppMin{2880};
  std::atomic<uint32_t> ClearExistingTempAppMin{5760};
};

static_assert(solvik::kAtomicU64IsOneAccess, "the flags are read and written as one 8-byte access");
static_assert(std::atomic<uint32_t>::is_always_lock_free && std::atomic<uint8_t>::is_always_lock_free);

// Whether signatures are to be checked for trust: bit 0x20 of the flags is clear.
bool IsNeedTrustSig(const VeskConfig& config);

}  // namespace solvik::vesk
