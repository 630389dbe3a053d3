// Shared set-up of the access tests: settings policies written in JSON over the
// standard skeleton, loaded into a settings store, and readable dumps of access sets.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "config/store/CSolvikConfig.h"
#include "core/access_set.h"
#include "support/vesk_test.h"

namespace accesstest {

using solvik::vesk::CSolvikConfig;

// Ids the policies below give their nodes.
inline constexpr uint32_t kRootGroup = 0x80000001;
inline constexpr uint32_t kRestrictedLow = 0x80000005;  // the trust group of the games
inline constexpr uint32_t kGames = 0x80001001;         // group below QXAppRestrictedLow
inline constexpr uint32_t kGame = 1001;                 // application below Games
inline constexpr uint32_t kEditor = 1002;               // application below Games
inline constexpr uint32_t kShell = 1003;                // application below QXAppTrusted

inline constexpr uint32_t kFiles = 2000;     // group below the root
inline constexpr uint32_t kSaves = 2001;     // file below Files
inline constexpr uint32_t kDocs = 2002;      // group below Files
inline constexpr uint32_t kLetter = 2003;    // file below Docs
inline constexpr uint32_t kSpecial = 2010;   // file of kind 6 below Files
inline constexpr uint32_t kQuiet = 2011;     // file below Files without flag 0x20
inline constexpr uint32_t kUncached = 2012;  // file below Files kept out of the items cache
inline constexpr uint32_t kSource9 = 2030;   // source container of type 9 below QXProcessContainers
inline constexpr uint32_t kDest7 = 2031;     // its destination container of type 7
inline constexpr uint32_t kDestLeaf = 2032;  // a privilege below the destination container
inline constexpr uint32_t kProtected = 0x3FFFFFFF;  // the protected-applications group id

// The applications and resources above, on the skeleton; `rules` is the JSON array of
// the policy's rules (text between the brackets), `resources` more top-level resource
// nodes (likewise).
std::string policy(std::string_view rules, std::string_view resources = {});

// "resId mask=... flags=... ruleIndex=... resId2=... source=... app=..." per entry, in
// the set's order; hexadecimal.
std::vector<std::string> dump(const solvik::vesk::AccessSet<solvik::vesk::AccessEntry>& set);
std::vector<std::string> dump(const solvik::vesk::AccessSet<ProcessAccessEntry>& set);

class AccessTest : public vesktest::VeskTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  // A new store loaded with `policy(rules, resources)`.
  std::shared_ptr<CSolvikConfig> load(std::string_view rules, std::string_view resources = {});

 private:
  uint32_t m_nestingReports = 0;
};

}  // namespace accesstest
