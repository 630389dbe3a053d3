// A seeded random run of starts and exits from a small pool of pids, so that pids are
// reused, processes start under reused parents, name themselves or the System pid as
// parent, and lost exits leave two live processes with one pid. After every step the
// structure holds, the live processes are exactly those started and not exited, and the
// listener hears of each removed process once, while it is still in the tree and dead.
#include <gtest/gtest.h>

#include <cstdint>
#include <list>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "core_process_tree/tree_fixture.h"

namespace treetest {
namespace {

constexpr uint32_t kEffectiveOffset = 100;

class RandomRunTest : public ProcessTreeTest {
 protected:
  void SetUp() override {
    ProcessTreeTest::SetUp();
    listener.onRemoved = [this](uint32_t pid, uint64_t uid) {
      ProcessInfo info;
      if (!tree().GetInfoByUniquePid(uid, &info)) {
        ADD_FAILURE() << "u" << uid << " is reported removed before it leaves the tree";
        return;
      }
      if (!(info.flags & 1) || info.pid != pid) ADD_FAILURE() << "u" << uid << " is reported removed while alive";
      if (!present.erase(uid)) ADD_FAILURE() << "u" << uid << " is reported removed twice";
    };
  }

  uint32_t pickPid() { return pool(rng); }

  // The pid of some live process, or of the pool when none runs.
  uint32_t livePid() {
    if (live.empty()) return pickPid();
    auto it = live.begin();
    std::advance(it, std::uniform_int_distribution<std::size_t>(0, live.size() - 1)(rng));
    ProcessInfo info;
    EXPECT_TRUE(tree().GetInfoByUniquePid(*it, &info));
    return info.pid;
  }

  // Every application call comes when no process of the application is left.
  void checkApplicationCalls() {
    for (const std::string& call : listener.take()) {
      if (call.rfind("app ", 0) != 0) continue;
      const uint32_t appId = static_cast<uint32_t>(std::stoul(call.substr(4))) - kEffectiveOffset;
      bool used = false;
      tree().walkNodes([&](const ProcessNode& node, uint32_t) { used |= node.info.appId == appId; });
      EXPECT_FALSE(used) << call << " while the application is still in the tree";
    }
  }

  void checkState(uint32_t step) {
    ASSERT_TRUE(structureHolds(tree())) << "after step " << step;
    std::list<uint64_t> alive;
    tree().GetAlivePids(&alive);
    ASSERT_EQ(std::set<uint64_t>(alive.begin(), alive.end()), live) << "after step " << step;
    std::size_t nodes = 0;
    tree().walkNodes([&](const ProcessNode&, uint32_t) { ++nodes; });
    ASSERT_EQ(nodes, present.size()) << "after step " << step;
    checkApplicationCalls();
  }

  std::mt19937 rng{0x5EED2026u};
  std::uniform_int_distribution<uint32_t> pool{1, 40};
  std::set<uint64_t> live;     // started and not exited
  std::set<uint64_t> present;  // in the tree, alive or not
  uint64_t nextUid = 1;
};

TEST_F(RandomRunTest, ThousandsOfStartsAndExitsWithPidReuse) {
  const uint32_t kSteps = 6000;
  uint32_t starts = 0, exits = 0, adoptions = 0;
  for (uint32_t step = 1; step <= kSteps; ++step) {
    const uint32_t roll = rng() % 100;
    const bool crowded = live.size() > 120;
    if (live.empty() || (!crowded && roll < 55)) {
      Proc p;
      p.uid = nextUid;
      p.pid = roll % 10 == 0 ? ProcessTree::kSystemPid : pickPid();
      const uint32_t parentRoll = rng() % 10;
      p.parentPid = parentRoll < 5 ? livePid() : parentRoll < 7 ? pickPid() : parentRoll < 8 ? p.pid
                                               : parentRoll < 9 ? ProcessTree::kSystemPid : 1000 + pickPid();
      p.appId = 1 + rng() % 8;
      p.effectiveAppId = p.appId + kEffectiveOffset;
      p.containerId = rng() % 3;
      if (!present.empty() && rng() % 20 == 0) {
        p.uid = *present.begin();  // a known unique id: nothing but its container
      } else {
        ++nextUid;
        live.insert(p.uid);
        present.insert(p.uid);
      }
      std::list<uint64_t> topBefore;
      tree().walkNodes([&](const ProcessNode& node, uint32_t depth) {
        if (depth == 0) topBefore.push_back(node.uniquePid);
      });
      start(p);
      std::size_t topAfter = 0;
      tree().walkNodes([&](const ProcessNode&, uint32_t depth) { topAfter += depth == 0; });
      adoptions += topAfter < topBefore.size();
      ++starts;
    } else if (crowded || roll < 92) {
      const uint32_t pid = rng() % 10 < 7 ? livePid() : pickPid();
      uint64_t victim = 0;
      if (tree().GetUniquePid(pid, &victim)) live.erase(victim);
      tree().ProcessExited(pid);
      ++exits;
    } else if (roll < 96) {
      // The record is rewritten with another pid; the node keeps its unique id.
      const uint32_t pid = livePid();
      ProcessInfo info;
      if (tree().GetInfo(pid, &info)) {
        info.pid = pickPid();
        info.uniquePid = rng();
        tree().SetInfo(pid, info);
      }
    } else {
      tree().SetFlag(livePid(), rng() % 8, rng() % 2);
    }
    checkState(step);
    if (HasFatalFailure()) return;
  }
  EXPECT_GT(starts, 2000u);
  EXPECT_GT(exits, 2000u);
  EXPECT_GT(adoptions, 0u);

  // Everything exits; each further exit purges what an earlier purge left (an exited
  // parent whose children went in one purge), so the tree empties within its depth.
  while (!live.empty()) {
    ProcessInfo info;
    ASSERT_TRUE(tree().GetInfoByUniquePid(*live.begin(), &info));
    uint64_t victim = 0;
    ASSERT_TRUE(tree().GetUniquePid(info.pid, &victim));
    live.erase(victim);
    tree().ProcessExited(info.pid);
    checkState(0);
  }
  for (uint32_t round = 0; round < 200 && !present.empty(); ++round) {
    tree().ProcessExited(0xFFFFFFFF);
    checkState(0);
  }
  EXPECT_TRUE(present.empty()) << present.size() << " exited processes stay in the tree";
}

}  // namespace
}  // namespace treetest
