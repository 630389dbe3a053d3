// Bits of an application's 64-bit flags that the settings model sets or tests. Every
// other bit belongs to another part of the product and is carried unchanged.
#pragma once

#include <cstdint>

namespace solvik::vesk {

// Standing in a trust group other than its default one.
inline constexpr uint64_t kAppFlagNotInDefaultGroup = 0x1;
// The image is signed; info part 1 holds the signer.
inline constexpr uint64_t kAppFlagSigned = 0x2;
// The image is the default web browser. Set by the categorization and read by the
// access decisions; the settings model only carries it.
inline constexpr uint64_t kAppFlagWebBrowser = 0x20;
// Placed from the cloud reputation answer; on the other application of the identity
// test it lets info part 2 count.
inline constexpr uint64_t kAppFlagCloudAnswer = 0x100;
// Left out of the periodic rescan.
inline constexpr uint64_t kAppFlagSkipRescan = 0x4000;
// A template application: not in the tree's id index, listed in the template map.
inline constexpr uint64_t kAppFlagTemplate = 0x10000;
// Made from a template application.
inline constexpr uint64_t kAppFlagFromTemplate = 0x20000;
// Default-deny mark (also the whitelist verdict's test).
inline constexpr uint64_t kAppFlagDefaultDeny = 0x80000;
// A launch-chain application.
inline constexpr uint64_t kAppFlagLaunchChain = 0x200000;
// What setLaunchChain sets: not in its default group, skipped by the rescan, launch chain.
inline constexpr uint64_t kAppFlagsOfLaunchChain = kAppFlagNotInDefaultGroup | kAppFlagSkipRescan | kAppFlagLaunchChain;
static_assert(kAppFlagsOfLaunchChain == 0x204001);
// The categorization marks, cleared together before an application is categorized again.
inline constexpr uint64_t kAppFlagsCategorization = 0x0F001FC1;

// The signature-information bit of the identity test that lets a signed application be
// matched by its parts.
inline constexpr uint32_t kSignatureInfoPartsCount = 0x4;

}  // namespace solvik::vesk
