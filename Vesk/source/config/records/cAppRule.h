// The serialisable rule record: what one application (or group) may do to one
// resource (or group). The product hands rules in and takes them back as a record
// vector of these.
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "solvik/common/tessel/record.h"
#include "solvik/common/tessel/tessel_vector.h"

namespace solvik::vesk {

// Rule flags.
inline constexpr uint32_t kRuleFlagActive = 0x1;  // found by lookups
inline constexpr uint32_t kRuleFlagCustom = 0x2;  // set or changed by the user

// Rule types.
inline constexpr uint32_t kRuleTypeAccess = 3;             // access and self-start rules
inline constexpr uint32_t kRuleTypeLaunchChainAllow = 2;
inline constexpr uint32_t kRuleTypeLaunchChainDeny = 3;
inline constexpr uint32_t kRuleTypePacket = 4;             // with appId 0: a packet firewall rule

// Rule id ranges (unsigned): below the self-start range only settings ids.
inline constexpr uint32_t kSelfStartRuleIdBase = 0x20000000;
inline constexpr uint32_t kGeneratedRuleIdBase = 0x40000000;
inline constexpr uint32_t kGeneratedRuleIdBit = 0x40000000;

struct AppRuleFields {
  uint32_t id = 0;                   // 8
  uint32_t flags = kRuleFlagActive;  // 12
  uint32_t type = 0;                 // 16
  uint32_t appId = 0;                // 20
  uint32_t resId = 0;                // 24
  uint32_t resId2 = 0;               // 28
  uint32_t access = 0;               // 32
};
static_assert(std::is_standard_layout_v<AppRuleFields>);
static_assert(sizeof(AppRuleFields) == 36 - 8);
static_assert(offsetof(AppRuleFields, id) == 8 - 8);
static_assert(offsetof(AppRuleFields, flags) == 12 - 8);
static_assert(offsetof(AppRuleFields, type) == 16 - 8);
static_assert(offsetof(AppRuleFields, appId) == 20 - 8);
static_assert(offsetof(AppRuleFields, resId) == 24 - 8);
static_assert(offsetof(AppRuleFields, resId2) == 28 - 8);
static_assert(offsetof(AppRuleFields, access) == 32 - 8);

class cAppRule : public tessel::cRecord, public AppRuleFields {
 public:
  static constexpr uint32_t kIID = 0xBF8D0600;
  static constexpr uint32_t kSize = 36;

  cAppRule() { setHeader(1); }

  uint32_t getIID() const override { return kIID; }
  bool isBasedOn(uint32_t typeId) const override { return typeId == kIID || cRecord::isBasedOn(typeId); }
  // The seven fields from id to access.
  tessel::result_t assign(const tessel::IRecord* source, bool strict, bool testOnly) override;
  uint32_t getSize() const override { return kSize; }

  AppRuleFields& fields() { return *this; }
  const AppRuleFields& fields() const { return *this; }
};
static_assert(sizeof(cAppRule) == cAppRule::kSize);

using cAppRuleVector = tessel::TesselVector<cAppRule>;

// Every element back to the base record and the block freed (the vector's own clear
// keeps the block).
void clearRuleRecords(cAppRuleVector& rules);

}  // namespace solvik::vesk
