// Many threads creating rules at once: on pairs they share and on pairs of their
// own, in both id ranges, with readers walking, looking up and writing back beside
// them. Afterwards every id is unique and every rule a thread was handed is the one
// the list holds for its pair.
#include <atomic>
#include <map>
#include <set>
#include <thread>
#include <vector>

#include "config/rules/CAppRules.h"
#include "locks/events.h"
#include "support/resource_records.h"
#include "support/vesk_test.h"

namespace {

using namespace solvik::vesk;

class RulesStressTest : public vesktest::VeskTest {};

TEST_F(RulesStressTest, ConcurrentSetRuleHandsOutUniqueIdsAndListedRules) {
  constexpr uint32_t kWriters = 6;
  constexpr uint32_t kRounds = 150;
  constexpr uint32_t kSharedPairs = 8;
  CAppRules rules;
  locktest::StartLine start(kWriters + 2);
  std::atomic<uint32_t> late{0};
  std::atomic<uint32_t> writersLeft{kWriters};
  std::atomic<uint32_t> readerFaults{0};
  std::vector<std::vector<CAppRulePtr>> handed(kWriters);

  std::vector<std::thread> threads;
  for (uint32_t t = 0; t < kWriters; ++t) {
    threads.emplace_back([&, t] {
      if (!start.arrive()) late.fetch_add(1);
      for (uint32_t i = 0; i < kRounds; ++i) {
        bool selfStart = (i + t) % 3 == 0;
        // A pair every thread touches, then one of this thread's own.
        handed[t].push_back(rules.setRule(3, 1, 1000 + (i % kSharedPairs), i + t, selfStart, (i & 1) != 0));
        handed[t].push_back(rules.setRule(3, 100 + t, i, i, selfStart, false));
        if (i % 16 == 0) handed[t].push_back(rules.setLaunchChainRule(200 + t, i, (i & 16) != 0));
      }
      writersLeft.fetch_sub(1);
    });
  }
  // Readers, until the last writer is done: lookups under a scoped hold, walks, packet
  // copies, rule levels. Rules are only added here, so a walk never repeats an id, a
  // reader's walks never shrink, and a shared pair once found stays found.
  for (uint32_t t = 0; t < 2; ++t) {
    threads.emplace_back([&] {
      if (!start.arrive()) late.fetch_add(1);
      size_t lastWalk = 0;
      uint32_t sharedFound = 0;
      do {
        {
          CAppRules::SharedHolder hold(rules);
          uint32_t found = 0;
          for (uint32_t r = 0; r < kSharedPairs; ++r) found += rules.findRuleNoLock(1, 1000 + r) ? 1 : 0;
          if (found < sharedFound) readerFaults.fetch_add(1);
          sharedFound = found;
        }
        std::set<uint32_t> walk;
        bool repeated = false;
        rules.forEachRule([&](const CAppRulePtr& rule) { repeated |= !walk.insert(rule->id).second; });
        if (repeated || walk.size() < lastWalk) readerFaults.fetch_add(1);
        lastWalk = walk.size();
        rules.copyPacketRules();
        rules.getCustomRuleLevel({1, 100});
      } while (writersLeft.load() != 0);
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(late.load(), 0u);
  EXPECT_EQ(readerFaults.load(), 0u) << "a reader saw an id twice in a walk, or rules that went away";

  EXPECT_EQ(rules.size(), kSharedPairs + kWriters * kRounds + kWriters * ((kRounds + 15) / 16));
  std::set<uint32_t> ids;
  std::map<std::pair<uint32_t, uint32_t>, const CAppRule*> byPair;
  rules.forEachRule([&](const CAppRulePtr& rule) {
    EXPECT_TRUE(ids.insert(rule->id).second) << "id " << std::hex << rule->id << " handed out twice";
    byPair[{rule->appId, rule->resId}] = rule.get();
    bool selfStartId = rule->id >= kSelfStartRuleIdBase && rule->id < kGeneratedRuleIdBase;
    EXPECT_TRUE(selfStartId || rule->id >= kGeneratedRuleIdBase);
  });
  for (uint32_t t = 0; t < kWriters; ++t) {
    for (const CAppRulePtr& rule : handed[t]) {
      auto it = byPair.find({rule->appId, rule->resId});
      ASSERT_NE(it, byPair.end());
      EXPECT_EQ(it->second, rule.get()) << "a returned rule that is not the list's";
    }
  }
  // The ids of each range are dense: nothing was handed out and then dropped.
  uint32_t selfStart = 0, generated = 0;
  for (uint32_t id : ids) (id < kGeneratedRuleIdBase ? selfStart : generated)++;
  CAppRules::SharedHolder hold(rules);
  EXPECT_EQ(rules.getNextRuleId(true), kSelfStartRuleIdBase + selfStart);
  EXPECT_EQ(rules.getNextRuleId(false), kGeneratedRuleIdBase + generated);
}

}  // namespace
