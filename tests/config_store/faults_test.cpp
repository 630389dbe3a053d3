// Faults of the settings store: allocation failures while loading and writing back, and
// the store's operations against each other on several threads.
#include <atomic>
#include <chrono>
#include <exception>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "alloc_probe.h"
#include "locks/actor.h"
#include "locks/events.h"
#include "locks/lock_waits.h"
#include "platform/tessel/control.h"
#include "platform/windows/control.h"
#include "solvik/common/helpers/spin_rw_lock.h"
#include "store_fixture.h"

namespace storetest {
namespace {

using solvik::vesk::kRuleTypePacket;

// The settings that replace the fixture's in the failure cases: one more application,
// other rules and default rules.
void fillNext(CVeskSettings& next) {
  ResourceIds r = fillSettings(next);
  vesktest::AppRecordTreeBuilder(next.appRoot).app(500, S::kLow, u"C:\\new.exe");
  addRule(next, ruleRecord(0x40000001, 500, r.saves, 0x3));
  addRule(next, ruleRecord(2, 0, r.letter, 0x1, 1, kRuleTypePacket));
  addDefaultRule(next, ruleRecord(9, 500, r.saves, 0x1));
}

std::vector<cAppRule> fixtureRules(const ResourceIds& r) {
  return {ruleRecord(1, S::kChess, r.saves, 0x3333), ruleRecord(2, 0, r.letter, 0x1, 1, kRuleTypePacket),
          ruleRecord(0x40000003, S::kGames, r.files, 0x1111), ruleRecord(0x20000000, S::kChess, r.selfStart, 3)};
}

// ---- an allocation failure while loading ----

enum class Heap { Root, Process, OperatorNew };

struct LoadFailureCase {
  const char* name;
  Heap heap;
};

void PrintTo(const LoadFailureCase& c, std::ostream* os) { *os << c.name; }

class SetConfigAllocationFailure : public StoreTest, public ::testing::WithParamInterface<LoadFailureCase> {
 protected:
  uint64_t allocations() const {
    switch (GetParam().heap) {
      case Heap::Root:
        return tesselsim::heapAllocations();
      case Heap::Process:
        return winsim::heapAllocations();
      case Heap::OperatorNew:
        break;
    }
    return 0;
  }
};

INSTANTIATE_TEST_SUITE_P(Heaps, SetConfigAllocationFailure,
                         ::testing::Values(LoadFailureCase{"RootHeap", Heap::Root},
                                           LoadFailureCase{"ProcessHeap", Heap::Process},
                                           LoadFailureCase{"OperatorNew", Heap::OperatorNew}),
                         [](const auto& info) { return std::string(info.param.name); });

// Every allocation of a load, failed in turn: a load that throws leaves the old settings
// whole, and the getters keep giving the old objects.
TEST_P(SetConfigAllocationFailure, ThrowsAndKeepsTheOldSettings) {
  load();
  load(fixtureRules(m_ids), {ruleRecord(1, S::kChess, m_ids.saves, 0x3)});
  const Written old = readBack(store());
  CVeskSettings next;
  fillNext(next);

  // How many allocations a whole load makes (without formatting trace lines).
  tesselsim::setTraceThreshold(300);
  uint64_t total = 0;
  Written fresh;
  {
    CSolvikConfig scratch;
    const uint64_t before = allocations();
    AllocProbe probe;
    scratch.setConfig(next);
    total = GetParam().heap == Heap::OperatorNew ? probe.count() : allocations() - before;
    fresh = readBack(scratch);
  }
  ASSERT_GT(total, 0u);

  uint32_t threw = 0;
  for (uint64_t n = 1; n <= total; ++n) {
    auto apps = store().getApplicationTree();
    auto resources = store().getResourceTree();
    auto rules = store().getRules();
    auto defaults = store().getDefaultRules();
    bool thrown = false;
    bool injected = true;  // the heaps' switches cannot be asked; the probe can
    {
      std::unique_ptr<AllocProbe> probe;
      switch (GetParam().heap) {
        case Heap::Root:
          tesselsim::failHeapAllocation(static_cast<uint32_t>(n));
          break;
        case Heap::Process:
          winsim::failHeapAllocation(static_cast<uint32_t>(n));
          break;
        case Heap::OperatorNew:
          probe = std::make_unique<AllocProbe>(n);
          break;
      }
      try {
        store().setConfig(next);
      } catch (const std::exception&) {
        thrown = true;
      }
      if (probe) injected = probe->failed();
      tesselsim::failHeapAllocation(0);
      winsim::failHeapAllocation(0);
    }
    if (GetParam().heap == Heap::OperatorNew) {
      EXPECT_EQ(thrown, injected) << "a failed new must reach the caller; allocation " << n;
    }
    if (thrown) {
      ++threw;
      EXPECT_EQ(store().getApplicationTree(), apps) << "allocation " << n;
      EXPECT_EQ(store().getResourceTree(), resources) << "allocation " << n;
      EXPECT_EQ(store().getRules(), rules) << "allocation " << n;
      EXPECT_EQ(store().getDefaultRules(), defaults) << "allocation " << n;
      EXPECT_EQ(readBack(store()), old) << "allocation " << n;
    } else {
      // Absorbed below the store: then the whole new settings must have arrived.
      EXPECT_EQ(readBack(store()), fresh) << "allocation " << n;
      // The failure was absorbed below the store; start the next round from the old
      // settings again.
      load(fixtureRules(m_ids), {ruleRecord(1, S::kChess, m_ids.saves, 0x3)});
    }
    if (HasFailure()) break;
  }
  EXPECT_GT(threw, 0u);
  // Nothing below the store absorbs a failed heap allocation, name keys included.
  if (GetParam().heap != Heap::OperatorNew) {
    EXPECT_EQ(threw, total) << "every failed allocation must reach the caller";
  }
}

// ---- a failure while writing back ----

// Every root-heap allocation of a write-back, failed in turn: the code is 0 exactly when
// everything was written. A failed growth of the rule vector loses the packet rule that
// needed it and says so.
TEST_F(StoreTest, WriteBackFailureGivesAFailureCode) {
  load();
  load(fixtureRules(m_ids), {ruleRecord(1, S::kChess, m_ids.saves, 0x3), ruleRecord(4, S::kTool, m_ids.saves, 0x0)});
  tesselsim::setTraceThreshold(300);
  const Written full = readBack(store());

  uint64_t total = 0;
  {
    CVeskSettings out;
    const uint64_t before = tesselsim::heapAllocations();
    ASSERT_EQ(store().getConfig(out), 0u);
    total = tesselsim::heapAllocations() - before;
  }
  ASSERT_GT(total, 0u);

  uint32_t reported = 0;
  bool lostPacketRule = false;
  for (uint64_t n = 1; n <= total; ++n) {
    CVeskSettings out;
    tesselsim::failHeapAllocation(static_cast<uint32_t>(n));
    const tessel::result_t code = store().getConfig(out);
    tesselsim::failHeapAllocation(0);
    const Written written = writtenOf(out);
    EXPECT_EQ(code == 0, written == full) << "allocation " << n << " code " << std::hex << code;
    if (code) {
      ++reported;
      EXPECT_EQ(code, 0x80000041u);
    }
    std::vector<std::string> withoutPacket = full.rules;
    withoutPacket.pop_back();
    if (written.rules == withoutPacket && written.apps == full.apps && written.resources == full.resources) {
      lostPacketRule = true;
      EXPECT_EQ(code, 0x80000041u);
    }
  }
  EXPECT_GT(reported, 0u);
  EXPECT_TRUE(lostPacketRule) << "no allocation was the rule vector's growth";
}

// The default rules: a failed first reservation is no failure when the growth for the
// rule then succeeds.
TEST_F(StoreTest, DefaultRulesRetryTheGrowth) {
  load();
  load({}, {ruleRecord(1, S::kChess, m_ids.saves, 0x3)});
  CVeskSettings out;
  // Every allocation of the write-back before the default rules succeeds; the last
  // one (the default rules' room) fails, and the retry for the one rule succeeds.
  const uint64_t before = tesselsim::heapAllocations();
  ASSERT_EQ(store().getConfig(out), 0u);
  const uint64_t total = tesselsim::heapAllocations() - before;
  CVeskSettings again;
  tesselsim::failHeapAllocation(static_cast<uint32_t>(total));
  EXPECT_EQ(store().getConfig(again), 0u) << "the retry placed the rule";
  tesselsim::failHeapAllocation(0);
  EXPECT_EQ(writtenOf(again), writtenOf(out));
}

// ---- several threads ----

// The clean-up, removals, write-backs and loads on several threads at once, each for a
// bounded number of rounds: none may wait for another for ever.
TEST_F(StoreTest, CleanUpRemovalWriteBackAndLoadDoNotDeadlock) {
  load();
  CVeskSettings settings;
  ResourceIds r = fillSettings(settings);
  for (const cAppRule& rule : fixtureRules(r)) addRule(settings, rule);
  for (uint32_t id : {S::kChess, S::kOnlineGame, S::kUnzip, S::kTool, S::kDropper, S::kNotepad})
    addRule(settings, ruleRecord(0x40000100 + id, id, r.letter, 0x3));
  store().setConfig(settings);
  tesselsim::setTraceThreshold(300);

  constexpr int kRounds = 60;
  const uint32_t victims[] = {S::kChess, S::kGames, S::kOnlineGame, S::kUnzip, S::kTool, S::kDropper, S::kSystemTools};
  constexpr uint32_t kThreads = 5;
  locktest::StartLine line(kThreads);
  std::atomic<uint32_t> late{0};
  std::atomic<uint32_t> getConfigFailures{0};
  auto start = [&] {
    if (!line.arrive()) late.fetch_add(1);
  };
  {
    Watchdog watchdog(std::chrono::seconds(120), "store operations on several threads");
    std::vector<std::thread> threads;
    threads.emplace_back([&] {
      start();
      for (int i = 0; i < kRounds; ++i) store().makeConsistent();
    });
    threads.emplace_back([&] {
      start();
      for (int i = 0; i < kRounds; ++i) {
        bool removed = false;
        store().deleteApplication(victims[i % std::size(victims)], removed, true);
      }
    });
    threads.emplace_back([&] {
      start();
      for (int i = 0; i < kRounds; ++i) {
        CVeskSettings out;
        if (store().getConfig(out) != 0) getConfigFailures.fetch_add(1);
      }
    });
    threads.emplace_back([&] {
      start();
      for (int i = 0; i < kRounds / 4; ++i) store().setConfig(settings);
    });
    threads.emplace_back([&] {
      start();
      for (int i = 0; i < kRounds * 4; ++i) {
        bool own = false;
        uint32_t access = 0;
        CApplicationPtr chess = store().getApplicationTree()->getItem(S::kChess);
        CResourcePtr letter = store().getResourceTree()->getItem(r.letter);
        store().findRuleAccess(chess, letter, &own, &access);
        store().hasCustomRules(S::kChess);
        store().deleteSelfStartRules();
      }
    });
    EXPECT_EQ(threads.size(), kThreads);
    for (std::thread& t : threads) t.join();
  }
  EXPECT_EQ(late.load(), 0u);
  EXPECT_EQ(getConfigFailures.load(), 0u);
}

// The interleaving that deadlocks when the clean-up's predicate reaches the store: the
// clean-up waits for the list, a removal holds the store exclusively and waits for the
// list as well, and a load waits for the store. Each is driven into its wait in turn
// (the spin-lock waits are seen; the load's wait for the store's kernel lock is not,
// but the load cannot end before the removal does). Once the list is free, all finish.
TEST_F(StoreTest, CleanUpAndRemovalWaitingForTheListBothFinish) {
  load();
  load({ruleRecord(0x40000001, S::kChess, m_ids.saves, 0x3), ruleRecord(0x40000002, 900, m_ids.saves, 0x3)});
  tesselsim::setTraceThreshold(300);
  CVeskSettings settings;
  fillSettings(settings);
  auto rules = store().getRules();
  bool changed = false;
  bool removed = false;
  {
    Watchdog watchdog(std::chrono::seconds(60), "clean-up against removal");
    locktest::Actor cleaner, remover, loader;
    locktest::LockWaits waits;
    std::future<void> cleanUp, removal, loading;
    {
      CAppRules::SharedHolder list(*rules);
      cleanUp = waits.start(cleaner, [&] { changed = store().makeConsistent(); });
      EXPECT_FALSE(locktest::isReady(cleanUp)) << "the clean-up did not wait for the list";
      removal = waits.start(remover, [&] { store().deleteApplication(S::kChess, removed, true); });
      EXPECT_FALSE(locktest::isReady(removal)) << "the removal did not wait for the list";
      loading = loader.post([&] { store().setConfig(settings); });
      EXPECT_FALSE(locktest::isReady(loading)) << "the load did not wait for the removal";
    }
    EXPECT_TRUE(locktest::finishes(cleanUp));
    EXPECT_TRUE(locktest::finishes(removal));
    EXPECT_TRUE(locktest::finishes(loading));
  }
  EXPECT_TRUE(changed);
  EXPECT_TRUE(removed);
  // The clean-up worked on the list it took before the load replaced it.
  EXPECT_FALSE(rules->findRule(900, m_ids.saves));
  EXPECT_EQ(store().getRules()->size(), 0u);
}

// Readers during loads see whole objects: the old settings or the new ones, never a
// tree that is still being built.
TEST_F(StoreTest, ReadersDuringLoadsSeeWholeSettings) {
  CVeskSettings small;
  fillSettings(small);
  CVeskSettings big;
  ResourceIds r = fillSettings(big);
  for (uint32_t i = 0; i < 40; ++i) {
    vesktest::AppRecordTreeBuilder(big.appRoot).app(1000 + i, S::kLow, u"C:\\many.exe");
    addRule(big, ruleRecord(0x40000000 + i, 1000 + i, r.saves, 0x3));
  }
  tesselsim::setTraceThreshold(300);
  store().setConfig(small);
  auto nodes = [](const CApplicationTree& tree) {
    CApplicationTree::SharedHolder hold(tree);
    uint32_t n = 0;
    for (auto it = tree.begin(); tree.is_valid(it); ++it) ++n;
    return n;
  };
  const uint32_t smallNodes = nodes(*store().getApplicationTree());
  const uint32_t bigNodes = smallNodes + 40;

  std::atomic<bool> stop{false};
  std::atomic<uint32_t> torn{0};
  locktest::Progress reads;
  {
    Watchdog watchdog(std::chrono::seconds(120), "readers during loads");
    std::vector<std::thread> readers;
    for (int t = 0; t < 3; ++t)
      readers.emplace_back([&] {
        while (!stop.load()) {
          const uint32_t n = nodes(*store().getApplicationTree());
          const uint32_t rulesNow = store().getRules()->size();
          if (n != smallNodes && n != bigNodes) torn.fetch_add(1);
          if (rulesNow != 0 && rulesNow != 40) torn.fetch_add(1);
          if (!store().getResourceTree()->getItem(r.letter)) torn.fetch_add(1);
          reads.add();
        }
      });
    uint32_t stalled = 0;
    for (int i = 0; i < 30; ++i) {
      // Reads come between the loads: the next load waits until two more were made.
      const uint64_t before = reads.count();
      store().setConfig(i % 2 ? small : big);
      if (!reads.waitFor(before + 2)) ++stalled;
    }
    stop.store(true);
    for (std::thread& t : readers) t.join();
    EXPECT_EQ(stalled, 0u) << "loads after which the readers made no progress";
  }
  EXPECT_EQ(torn.load(), 0u);
  EXPECT_GE(reads.count(), 60u);
}

// Every operation of the store once, in a checked build: no spin lock is taken twice on
// one thread (the fixture counts the reports).
TEST_F(StoreTest, NoOperationNestsALock) {
#if !VESK_CHECKED_BUILD
  GTEST_SKIP() << "the nesting check exists in checked builds only";
#else
  load();
  load(fixtureRules(m_ids), {ruleRecord(1, S::kChess, m_ids.saves, 0x3)});
  const uint32_t before = solvik::lockNestingReports();
  FakeExclusionChecker checker;
  NameRecorder names;
  CVeskSettings out;
  EXPECT_EQ(store().getConfig(out), 0u);
  store().getNewRuleId(true);
  store().findRuleAccess(store().getApplicationTree()->getItem(S::kChess),
                         store().getResourceTree()->getItem(m_ids.saves), nullptr, nullptr);
  store().hasCustomRules(S::kOnlineGame);
  store().createSelfStartRule(S::kChess, true);
  store().deleteSelfStartRule(S::kChess);
  store().createSelfStartRule(S::kTool, false);
  store().deleteSelfStartRules();
  store().moveApplicationToGroup(S::kChess, 3, nullptr);
  store().moveApplicationToDefaultGroup(store().getApplicationTree()->getItem(S::kChess), names.callback());
  store().moveApplicationToDefaultGroupRecursive(S::kLow, names.callback());
  store().resetApplicationRules(S::kChess);
  store().updateTrustedAppResources(checker);
  store().addTrustedAppResource(u"C:\\x.exe", checker);
  bool removed = false;
  store().deleteApplication(S::kUnzip, removed, true);
  store().makeConsistent();
  store().setConfig(out);
  EXPECT_EQ(solvik::lockNestingReports(), before);
  EXPECT_EQ(checker.callsUnderLock, 0u);
#endif
}

}  // namespace
}  // namespace storetest
