// The listener runs with no lock held: it may call back into the tree, and while it
// waits, other threads go on using the tree. Each thread is an actor driven step by
// step; every wait is bounded, and an actor still blocked at the end aborts the run, so
// a lock held across the listener fails the test instead of hanging it.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <future>
#include <latch>
#include <list>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "core_process_tree/tree_fixture.h"
#include "locks/actor.h"

namespace treetest {
namespace {

using locktest::Actor;
using locktest::finishes;

// Parks the first removal it hears of until released; later ones pass.
class ParkingListener {
 public:
  explicit ParkingListener(RecordingListener& listener) {
    listener.onRemoved = [this](uint32_t, uint64_t) {
      if (m_parked.exchange(true)) return;
      m_entered.set_value();
      if (m_release.wait_for(locktest::kPatience) != std::future_status::ready)
        ADD_FAILURE() << "the parked removal was never released";
    };
  }
  ~ParkingListener() { release(); }

  bool entered() { return m_enteredFuture.wait_for(locktest::kPatience) == std::future_status::ready; }
  void release() {
    if (!m_released.exchange(true)) m_releasePromise.set_value();
  }

 private:
  std::atomic<bool> m_parked{false};
  std::atomic<bool> m_released{false};
  std::promise<void> m_entered;
  std::future<void> m_enteredFuture = m_entered.get_future();
  std::promise<void> m_releasePromise;
  std::shared_future<void> m_release = m_releasePromise.get_future().share();
};

// Every kind of call back into the tree from inside the listener, a nested exit among
// them. The nested purge finds the process being removed still in the tree (it leaves
// after its listener call) and reports it again; the outer purge then finds it gone.
TEST_F(ProcessTreeTest, ListenerCallsBackIntoTheTree) {
  start({.uid = 1, .pid = 10, .appId = 1});
  start({.uid = 2, .pid = 11, .parentPid = 10, .appId = 2});
  start({.uid = 3, .pid = 20, .appId = 3});
  std::string seen;
  bool first = true;
  listener.onRemoved = [&](uint32_t pid, uint64_t uid) {
    if (!std::exchange(first, false)) return;
    seen = byUid(tree(), uid) + " | " + byPid(tree(), 10);
    start({.uid = 4, .pid = 30, .parentPid = 10, .appId = 4});
    tree().SetFlag(30, 5, true);
    tree().SetAppFlag(2, 0, true);
    tree().ProcessExited(20);
  };
  Actor purger;
  auto done = purger.post([&] { tree().ProcessExited(11); });
  ASSERT_TRUE(finishes(done));
  EXPECT_EQ(seen, "pid 11 flags 0x1 chain u1,u2 | u1 parent u0 chain 10");
  EXPECT_EQ(listener.take(), (std::vector<std::string>{"removed 11 u2", "removed 20 u3", "app 3", "removed 11 u2",
                                                       "app 2", "app 2"}));
  EXPECT_EQ(dump(tree()), "1:10/0[4:30/10]");
  EXPECT_EQ(byUid(tree(), 4), "pid 30 flags 0x20 chain u1,u4");
  EXPECT_TRUE(structureHolds(tree()));
}

// While a purge waits in its listener, another thread starts, rewrites, reads and exits
// processes, the exclusive lock included.
TEST_F(ProcessTreeTest, TreeStaysUsableWhileTheListenerWaits) {
  start({.uid = 1, .pid = 10, .appId = 1});
  start({.uid = 2, .pid = 11, .parentPid = 10, .appId = 2});
  start({.uid = 3, .pid = 20, .appId = 3});
  ParkingListener parking(listener);
  Actor purger, other;
  auto purge = purger.post([&] { tree().ProcessExited(11); });
  ASSERT_TRUE(parking.entered());

  auto work = other.post([&] {
    start({.uid = 4, .pid = 30, .parentPid = 10, .appId = 4});
    ProcessInfo info;
    tree().GetInfo(30, &info);
    info.containerId = 6;
    tree().SetInfo(30, info);
    std::string before = byUid(tree(), 2);
    // This purge finds u2 too, still in the tree, and removes it.
    tree().ProcessExited(20);
    return before + " | " + byPid(tree(), 30) + " | " + byUid(tree(), 2);
  });
  ASSERT_TRUE(finishes(work));
  EXPECT_EQ(work.get(), "pid 11 flags 0x1 chain u1,u2 | u4 parent u1 chain 10,30 | none");
  EXPECT_FALSE(locktest::isReady(purge));

  parking.release();
  ASSERT_TRUE(finishes(purge));
  EXPECT_EQ(listener.take(),
            (std::vector<std::string>{"removed 11 u2", "removed 20 u3", "app 3", "removed 11 u2", "app 2", "app 2"}));
  EXPECT_EQ(dump(tree()), "1:10/0[4:30/10]");
  EXPECT_TRUE(structureHolds(tree()));
}

// Two children of an exited parent exit at once: the purge that removes both does not
// take the parent (it had two children when the purge looked), the next exit anywhere
// does.
TEST_F(ProcessTreeTest, ParentOfTwoExitedChildrenGoesInALaterPurge) {
  start({.uid = 1, .pid = 10, .appId = 1});
  start({.uid = 2, .pid = 11, .parentPid = 10, .appId = 2});
  start({.uid = 3, .pid = 12, .parentPid = 10, .appId = 3});
  start({.uid = 9, .pid = 50, .appId = 9});
  tree().ProcessExited(10);
  ASSERT_EQ(dump(tree()), "9:50/0 1:10/0![2:11/10 3:12/10]");

  ParkingListener parking(listener);
  Actor first, second;
  auto firstExit = first.post([&] { tree().ProcessExited(11); });
  ASSERT_TRUE(parking.entered());  // u2 collected alone: u3 still ran
  auto secondExit = second.post([&] { tree().ProcessExited(12); });
  ASSERT_TRUE(finishes(secondExit));
  EXPECT_EQ(dump(tree()), "9:50/0 1:10/0!");
  parking.release();
  ASSERT_TRUE(finishes(firstExit));
  EXPECT_EQ(listener.take(), (std::vector<std::string>{"removed 11 u2", "removed 11 u2", "app 2", "removed 12 u3",
                                                       "app 3", "app 2"}));
  EXPECT_EQ(dump(tree()), "9:50/0 1:10/0!");
  EXPECT_TRUE(structureHolds(tree()));

  tree().ProcessExited(50);
  EXPECT_EQ(listener.take(), (std::vector<std::string>{"removed 50 u9", "app 9", "removed 10 u1", "app 1"}));
  EXPECT_EQ(dump(tree()), "");
}

// Exits of one launch forest on several threads at once, with a reader beside them:
// every process is removed, only after it exited, and the tree empties.
TEST_F(ProcessTreeTest, ExitsOnSeveralThreads) {
  constexpr uint32_t kThreads = 8;
  constexpr uint32_t kChains = 16;
  constexpr uint32_t kDepth = 6;
  start({.uid = 1, .pid = 4});
  std::vector<uint32_t> pids;
  uint64_t uid = 2;
  for (uint32_t chain = 0; chain < kChains; ++chain) {
    uint32_t parent = 4;
    for (uint32_t level = 0; level < kDepth; ++level) {
      const uint32_t pid = 1000 + chain * 100 + level * 2;
      start({.uid = uid++, .pid = pid, .parentPid = parent, .appId = chain});
      start({.uid = uid++, .pid = pid + 1, .parentPid = pid, .appId = chain});  // a leaf beside the chain
      pids.push_back(pid);
      pids.push_back(pid + 1);
      parent = pid;
    }
  }
  ASSERT_TRUE(structureHolds(tree()));
  std::mt19937 rng(7);
  std::shuffle(pids.begin(), pids.end(), rng);

  std::mutex removedLock;
  std::set<uint64_t> removed;
  listener.onRemoved = [&](uint32_t, uint64_t removedUid) {
    ProcessInfo info;
    if (tree().GetInfoByUniquePid(removedUid, &info) && !(info.flags & 1))
      ADD_FAILURE() << "u" << removedUid << " is reported removed while alive";
    std::lock_guard<std::mutex> hold(removedLock);
    removed.insert(removedUid);
  };

  std::latch go(kThreads + 1);
  std::vector<std::unique_ptr<Actor>> actors;
  std::vector<std::future<void>> runs;
  for (uint32_t t = 0; t < kThreads; ++t) {
    actors.push_back(std::make_unique<Actor>());
    std::vector<uint32_t> mine;
    for (std::size_t i = t; i < pids.size(); i += kThreads) mine.push_back(pids[i]);
    runs.push_back(actors.back()->post([&, mine] {
      go.arrive_and_wait();
      for (uint32_t pid : mine) tree().ProcessExited(pid);
    }));
  }
  Actor reader;
  auto reads = reader.post([&] {
    go.arrive_and_wait();
    uint32_t found = 0;
    for (uint32_t round = 0; round < 2000; ++round) {
      std::list<uint32_t> chain;
      tree().GetLaunchChainPids(pids[round % pids.size()], &chain);
      found += !chain.empty() && chain.front() == 4;
    }
    return found;
  });
  for (auto& run : runs) ASSERT_TRUE(finishes(run));
  ASSERT_TRUE(finishes(reads));
  ASSERT_TRUE(structureHolds(tree()));

  tree().ProcessExited(4);
  for (uint32_t round = 0; round < kDepth + 2 && dump(tree()) != ""; ++round) tree().ProcessExited(0xFFFFFFFF);
  EXPECT_EQ(dump(tree()), "");
  EXPECT_EQ(removed.size(), uid - 1);
}

}  // namespace
}  // namespace treetest
