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
  std::atomic<bool> go{false};
  std::atomic<uint32_t> writersLeft{kWriters};
  std::vector<std::vector<CAppRulePtr>> handed(kWriters);

  std::vector<std::thread> threads;
  for (uint32_t t = 0; t < kWriters; ++t) {
    threads.emplace_back([&, t] {
      while (!go.load()) std::this_thread::yield();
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
  // Readers: lookups under a scoped hold, walks, packet copies, rule levels.
  for (uint32_t t = 0; t < 2; ++t) {
    threads.emplace_back([&] {
      while (!go.load()) std::this_thread::yield();
      uint64_t seen = 0;
      while (writersLeft.load() != 0) {
        {
          CAppRules::SharedHolder hold(rules);
          for (uint32_t r = 0; r < kSharedPairs; ++r) seen += rules.findRuleNoLock(1, 1000 + r) ? 1 : 0;
        }
        rules.forEachRule([&](const CAppRulePtr& rule) { seen += rule->id & 1; });
        seen += rules.copyPacketRules().size();
        seen += rules.getCustomRuleLevel({1, 100});
        std::this_thread::yield();
      }
      EXPECT_GE(seen, 0u);
    });
  }
  go.store(true);
  for (auto& thread : threads) thread.join();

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
