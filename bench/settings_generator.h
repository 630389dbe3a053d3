// Component settings records made in code from a seed, at the size of a large real
// policy or a tenth of it, for the settings-store benchmarks.
//
// Shape: the application root with the four trust groups, each with 25 vendor groups
// sharing the applications; the resource root with QXPrivileges (the 52 privilege
// types, type 15 named "QXSelfStart") and ten groups of ten sub-groups sharing the file
// resources. Rules join leaf applications and leaf resources, each pair once, most of
// them generated (id 0x40000000 and up), some preset, some inactive. One more rule,
// the resource root against QXAppUntrusted, makes every untrusted application's lookup
// end one pair before the last one its chains allow.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "config/settings/CVeskSettings.h"

namespace veskbench {

struct SettingsScale {
  uint32_t applications;  // leaf applications
  uint32_t resources;     // leaf resources, the 52 privileges included
  uint32_t rules;         // application rules, the far rule included
  const char* name;
};

inline constexpr SettingsScale kFullSettingsScale{10000, 2000, 100000, "full"};
inline constexpr SettingsScale kTenthSettingsScale{1000, 200, 10000, "tenth"};

// VESK_BENCH_SCALE=full gives the full size; unset or anything else the tenth.
SettingsScale settingsScaleFromEnvironment();

// Every record type the settings record holds, with the stand-in root (which forgets
// them at every reset).
void registerSettingsRecordTypes();

// An application and a resource to look up.
struct ProbePair {
  uint32_t appId;
  uint32_t resId;
};

struct GeneratedSettings {
  // On the current root's heap: free it before the root is reset.
  std::unique_ptr<solvik::vesk::CVeskSettings> record;
  // Pairs with an active generated rule of their own: found at the first probe.
  std::vector<ProbePair> firstPairHits;
  // Untrusted applications against resources without a rule of their own: found by
  // the far rule after every nearer pair was probed.
  std::vector<ProbePair> farHits;
  // Trusted applications against resources without a rule of their own: every pair of
  // both chains probed, nothing found.
  std::vector<ProbePair> misses;
  // Pairs probed by a far hit and by a miss (resource depth x application depth).
  uint32_t farHitProbes = 0;
  uint32_t missProbes = 0;
};

// The same seed gives the same settings. Up to `probesPerKind` pairs of each kind.
// Throws std::runtime_error when the heap refuses a record.
GeneratedSettings generateSettings(const SettingsScale& scale, uint64_t seed, uint32_t probesPerKind = 64);

}  // namespace veskbench
