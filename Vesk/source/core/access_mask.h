// Access masks as rules, caches and the driver side exchange them: four 4-bit fields
// at bits 0, 4, 8 and 12, one per kind of access. In a field, bits 0-1 are the decision
// (0 allow, 1 ask, 3 deny; a larger number is stricter), bit 2 asks for a log record,
// bit 3 marks the field undefined in the settings form. The upper 16 bits ride along
// unchanged from the first operand of every operation.
//
// Settings form: accumulated from rules, starting at 0x8888 (nothing defined yet).
// Driver form: no field has bit 3; stripping turns an undefined field into allow
// without a log.
#pragma once

#include <cstdint>

namespace solvik::vesk {

using AccessMask = uint32_t;

inline constexpr AccessMask kAccessAllUndefined = 0x8888;
inline constexpr AccessMask kAccessUndefinedBits = 0x8888;
inline constexpr AccessMask kAccessDecisionBits = 0x3333;
inline constexpr AccessMask kAccessLogBits = 0x4444;
inline constexpr AccessMask kAccessStripMask = 0xffff7777;
inline constexpr uint32_t kAccessFieldCount = 4;

// The 2-bit decision of field `field`.
constexpr uint32_t accessDecision(AccessMask mask, uint32_t field) { return (mask >> (4 * field)) & 3u; }

// Every undefined field of `a` that `b` defines takes b's low three bits; everything
// else keeps a's bits.
constexpr AccessMask MergeSettingsAccessMask(AccessMask a, AccessMask b) {
  AccessMask result = a;
  for (uint32_t field = 0; field < kAccessFieldCount; ++field) {
    const uint32_t shift = 4 * field;
    const bool undefinedInA = ((a >> shift) & 8u) != 0;
    const bool definedInB = ((b >> shift) & 8u) == 0;
    if (undefinedInA && definedInB) result = (result & ~(0xFu << shift)) | (b & (7u << shift));
  }
  return result;
}

// a with b's log bits added and each decision the larger of the two; nothing else of b.
constexpr AccessMask MergeDriverAccessMask(AccessMask a, AccessMask b) {
  AccessMask result = a | (b & kAccessLogBits);
  for (uint32_t field = 0; field < kAccessFieldCount; ++field) {
    const uint32_t shift = 4 * field;
    const uint32_t da = accessDecision(a, field);
    const uint32_t db = accessDecision(b, field);
    result = (result & ~(3u << shift)) | ((da > db ? da : db) << shift);
  }
  return result;
}

// The settings form made driver form: undefined fields become allow, no log.
constexpr AccessMask stripAccessMask(AccessMask mask) { return mask & kAccessStripMask; }

// Whether some field is still undefined (settings form).
constexpr bool hasUndefinedField(AccessMask mask) { return (mask & kAccessUndefinedBits) != 0; }

// Deny in all four fields: a launch-chain merge can make nothing stricter.
constexpr bool deniesEverything(AccessMask mask) { return (mask & kAccessDecisionBits) == kAccessDecisionBits; }

// Some field has a non-zero decision or a log bit: the mask restricts or records
// something, so an entry for it matters to the driver.
constexpr bool definesSomething(AccessMask mask) { return (mask & 0x7777u) != 0; }

// Whether some decision of `after` is larger than the same decision of `before`.
constexpr bool raisesSomeDecision(AccessMask before, AccessMask after) {
  for (uint32_t field = 0; field < kAccessFieldCount; ++field)
    if (accessDecision(after, field) > accessDecision(before, field)) return true;
  return false;
}

}  // namespace solvik::vesk
