// The process access along a launch chain, with a real process tree: where the chain
// starts, what each ancestor adds, when the merge stops, what an ancestor without
// usable access gives, and the single-resource update of a cached process.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>
#include <cstdio>

#include "access_fixture.h"
#include "core/process_access_resolver.h"
#include "core/process_tree.h"
#include "platform/tessel/control.h"
#include "support/watchdog.h"

namespace accesstest {
namespace {

using namespace solvik::vesk;

class NoListener : public IProcessTreeListener {
 public:
  void OnProcessRemoved(uint32_t, uint64_t) override {}
  void OnApplicationRemoved(uint32_t) override {}
};

// Processes of the tests: pid 10 + i with unique id 0xA0 + i, each started by the one
// before it.
constexpr uint32_t kPid = 10;
constexpr uint64_t kUnique = 0xA0;

class ChainTest : public AccessTest {
 protected:
  void SetUp() override {
    AccessTest::SetUp();
    tree = std::make_unique<ProcessTree>();
    tree->SetListener(&listener);
    resolver = std::make_unique<ProcessAccessResolver>();
    ASSERT_NE(defaultProcessAccess, nullptr);
    defaultCount = defaultProcessAccess->refCount;
  }
  void TearDown() override {
    resolver.reset();
    tree.reset();
    store.reset();
    EXPECT_EQ(defaultProcessAccess->refCount, defaultCount) << "every hand-out of the empty record was given back";
    AccessTest::TearDown();
  }

  void settle(std::string_view rules) {
    store = load(rules);
    resolver->setSettings(store);
  }

  // A chain of processes, oldest first, with the restriction inheritance of each.
  void startChain(const std::vector<uint8_t>& restrictedByParent) {
    uint32_t i = 0;
    for (uint8_t restricted : restrictedByParent) {
      ProcessInfo info;
      info.pid = kPid + i;
      info.uniquePid = kUnique + i;
      info.parentPid = i ? kPid + i - 1 : 1;
      info.restrictedByParent = restricted;
      tree->AddProcess(info);
      ++i;
    }
  }

  // A cached access of process i: one entry per {resId, mask, flags, resId2}.
  struct Given {
    uint32_t resId;
    uint32_t mask;
    uint32_t flags = 0;
    uint32_t resId2 = 0;
  };
  void cache(uint32_t i, std::initializer_list<Given> entries) {
    auto set = std::make_shared<ProcessAccessSet>();
    for (const Given& g : entries) {
      ProcessAccessEntryPtr e = makeProcessAccessEntry();
      e->uniquePid = kUnique + i;
      e->resId = g.resId;
      e->driverMask = g.mask;
      e->flags = g.flags;
      e->resId2 = g.resId2;
      set->insert(e);
    }
    resolver->storeProcessAccess(kUnique + i, set);
  }

  ProcessAccessPtr accessOf(uint32_t i, uint32_t appId, ProcessAccessInfo& info, bool useLaunchChain = true) {
    return resolver->getProcessAccess(appId, kUnique + i, tree.get(), {0, useLaunchChain ? uint8_t(1) : uint8_t(0), 0},
                                      info);
  }

  // The process's entry for the resource as a dump line, or "none".
  static std::string entryOf(const ProcessAccessPtr& set, uint32_t resId) {
    char prefix[16];
    std::snprintf(prefix, sizeof prefix, "%x ", resId);
    for (const std::string& line : dump(*set))
      if (line.rfind(prefix, 0) == 0) return line;
    return "none";
  }

  std::vector<std::string> notFoundLines() const { return traceTexts(700); }

  NoListener listener;
  std::unique_ptr<ProcessTree> tree;
  std::unique_ptr<ProcessAccessResolver> resolver;
  std::shared_ptr<CSolvikConfig> store;
  uint32_t defaultCount = 0;
};

// ---- what the parent adds ----

struct MergeCase {
  const char* name;
  const char* rules;
  std::vector<uint8_t> restricted;  // parent, child
  uint32_t resId;                   // the parent's one entry
  uint32_t mask;
  uint32_t flags;
  uint32_t resId2;
  std::vector<std::string> expected;  // the child's set
  uint8_t raised;
};
void PrintTo(const MergeCase& c, std::ostream* os) { *os << c.name; }

class ParentMerge : public ChainTest, public ::testing::WithParamInterface<MergeCase> {};

TEST_P(ParentMerge, MakesTheChildsAccessStricter) {
  const MergeCase& c = GetParam();
  settle(c.rules);
  startChain(c.restricted);
  cache(0, {{c.resId, c.mask, c.flags, c.resId2}});
  ProcessAccessInfo info;
  auto set = accessOf(1, kGame, info);
  ASSERT_NE(set, nullptr);
  EXPECT_EQ(dump(*set), c.expected);
  EXPECT_EQ(info.raisedByLaunchChain, c.raised);
  EXPECT_TRUE(notFoundLines().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Table, ParentMerge,
    ::testing::Values(
        // A child that does not inherit gets exactly its application's (stripped) access.
        MergeCase{"ChildThatDoesNotInherit", R"({ "app": 1001, "res": 2001, "access": "0x8881" })", {1, 0}, kSaves,
                  0x3333, 0, 0, {"7d1 mask=1 flags=10 ruleIndex=0 resId2=0 process=a1"}, 0},
        MergeCase{"DenyRaisesAsk", R"({ "app": 1001, "res": 2001, "access": "0x0001" })", {1, 1}, kSaves, 0x0003, 0,
                  0, {"7d1 mask=3 flags=0 ruleIndex=0 resId2=0 process=a1"}, 1},
        // No rule of the child's application: the parent's entry still gives one, with
        // its flags and second resource.
        MergeCase{"EntryWhereTheApplicationHasNone", "", {1, 1}, kLetter, 0x0033, kAccessSpecialKind, kSaves,
                  {"7d3 mask=33 flags=4 ruleIndex=0 resId2=7d1 process=a1"}, 1},
        // Log bits change the mask but raise no decision.
        MergeCase{"LogBitsAloneDoNotRaise", R"({ "app": 1001, "res": 2001, "access": "0x0001" })", {1, 1}, kSaves,
                  0x4404, 0, 0, {"7d1 mask=4405 flags=0 ruleIndex=0 resId2=0 process=a1"}, 0},
        // An entry of a rule with flag bit 3 stays with the parent.
        MergeCase{"NotInheritedEntryStaysWithTheParent", "", {1, 1}, kSaves, 0x3333, kAccessNotInherited, 3000, {},
                  0},
        MergeCase{"CustomEntryPassesDown", "", {1, 1}, kLetter, 0x0003, kAccessCustom, 0,
                  {"7d3 mask=3 flags=10 ruleIndex=0 resId2=0 process=a1"}, 1}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- where the chain starts ----

struct CutCase {
  const char* name;
  std::vector<uint8_t> restricted;  // per process, oldest first; the last is the one asked
  const char* expected;             // its entry for saves, or "none"
};
void PrintTo(const CutCase& c, std::ostream* os) { *os << c.name; }

class ChainCut : public ChainTest, public ::testing::WithParamInterface<CutCase> {};

// Each ancestor leaves a log bit of its own (and its id as second resource), so the
// merged mask shows which of them were merged and the second resource the last one.
TEST_P(ChainCut, MergesTheAncestorsBelowTheLastCut) {
  settle("");
  const std::vector<uint8_t>& restricted = GetParam().restricted;
  startChain(restricted);
  cache(0, {{kSaves, 0x0004, 0, 3000}});
  cache(1, {{kSaves, 0x0040, 0, 3001}});
  cache(2, {{kSaves, 0x0400, 0, 3002}});
  ProcessAccessInfo info;
  auto set = accessOf(static_cast<uint32_t>(restricted.size() - 1), kGame, info);
  ASSERT_NE(set, nullptr);
  EXPECT_EQ(entryOf(set, kSaves), GetParam().expected);
  EXPECT_EQ(info.raisedByLaunchChain, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Table, ChainCut,
    ::testing::Values(
        CutCase{"AllInherit", {1, 1, 1, 1}, "7d1 mask=444 flags=0 ruleIndex=0 resId2=bba process=a3"},
        // The top-level process's own mark does not matter: nothing is above it.
        CutCase{"TopDoesNotInherit", {0, 1, 1, 1}, "7d1 mask=444 flags=0 ruleIndex=0 resId2=bba process=a3"},
        CutCase{"MiddleDoesNotInherit", {1, 0, 1, 1}, "7d1 mask=440 flags=0 ruleIndex=0 resId2=bba process=a3"},
        CutCase{"ParentDoesNotInherit", {1, 1, 0, 1}, "7d1 mask=400 flags=0 ruleIndex=0 resId2=bba process=a3"},
        CutCase{"LastCutWins", {0, 0, 0, 1}, "7d1 mask=400 flags=0 ruleIndex=0 resId2=bba process=a3"},
        CutCase{"SelfDoesNotInherit", {1, 1, 1, 0}, "none"},
        CutCase{"SelfAndOthersDoNotInherit", {1, 0, 0, 0}, "none"},
        CutCase{"TopLevelProcess", {1}, "none"},
        CutCase{"ParentOnly", {1, 1}, "7d1 mask=4 flags=0 ruleIndex=0 resId2=bb8 process=a1"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ChainTest, ProcessNoLongerInTheTreeGivesNull) {
  settle("");
  ProcessAccessInfo info;
  EXPECT_EQ(accessOf(5, kGame, info), nullptr);
  const auto lines = traceTexts(400);
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "vesk\tProcess is already dead, pid = A5"), 1);
  EXPECT_EQ(info.appComputed, 1) << "the application's access was computed and cached first";
  ProcessAccessInfo without;
  EXPECT_EQ(resolver->getProcessAccess(kGame, kUnique, nullptr, {0, 1, 0}, without), nullptr)
      << "no launch-chain face: no chain";
  EXPECT_NE(accessOf(5, kGame, without, false), nullptr) << "without the chain the tree is not asked";
}

// ---- what an ancestor gives ----

// A dead ancestor stays in the tree while its child runs; without cached access it
// adds the empty record, with one line for every resource that reached it.
TEST_F(ChainTest, DeadAncestorWithoutCachedAccessGivesTheEmptyRecordAndALine) {
  settle(R"({ "app": 1001, "res": 2001, "access": "0x3333" })");
  startChain({1, 1, 1});
  cache(0, {{kLetter, 0x0001}});
  tree->ProcessExited(kPid + 1);
  ProcessAccessInfo info;
  auto set = accessOf(2, kGame, info);
  ASSERT_NE(set, nullptr);
  EXPECT_EQ(dump(*set), (std::vector<std::string>{"7d1 mask=3333 flags=0 ruleIndex=0 resId2=0 process=a2",
                                                  "7d3 mask=1 flags=0 ruleIndex=0 resId2=0 process=a2"}));
  const auto paths = buildResourcePaths({store->getResourceTree(), 0, true});
  const auto lines = notFoundLines();
  // Saves is all deny from the start: its merge stops before the ancestors.
  EXPECT_EQ(lines.size(), paths->size() - 1);
  EXPECT_TRUE(std::all_of(lines.begin(), lines.end(),
                          [](const std::string& l) { return l == "vesk\tGetProcessAccess: process not found, pid = A1"; }));
  EXPECT_EQ(defaultProcessAccess->refCount, 1u) << "back to the global's own reference";

  // With the level off the line is not even formatted.
  tesselsim::setTraceThreshold(600);
  const uint32_t formatted = tesselsim::traceFormatted();
  ProcessAccessInfo quiet;
  ASSERT_NE(accessOf(2, kGame, quiet), nullptr);
  EXPECT_EQ(tesselsim::traceFormatted(), formatted);
}

// An ancestor that denies everything ends the merge: the ones after it are not looked
// at (no line for the uncached one).
TEST_F(ChainTest, MergeStopsAtAllDeny) {
  settle("");
  startChain({1, 1, 1});
  cache(0, {{kSaves, 0x3333, kAccessCustom}, {kLetter, 0x0001}});
  ProcessAccessInfo info;
  auto set = accessOf(2, kGame, info);
  ASSERT_NE(set, nullptr);
  EXPECT_EQ(dump(*set), (std::vector<std::string>{"7d1 mask=3333 flags=10 ruleIndex=0 resId2=0 process=a2",
                                                  "7d3 mask=1 flags=0 ruleIndex=0 resId2=0 process=a2"}));
  const auto paths = buildResourcePaths({store->getResourceTree(), 0, true});
  EXPECT_EQ(notFoundLines().size(), paths->size() - 1) << "every path but saves reached the uncached parent";
}

// The access a real generation computes for the parent is what the child merges.
TEST_F(ChainTest, ParentsComputedAccessPassesDown) {
  settle(R"({ "app": 1002, "res": 2003, "access": "0x0033" }, { "app": 1001, "res": 2003, "access": "0x0011" })");
  startChain({1, 1});
  ProcessAccessInfo parentInfo;
  auto parent = accessOf(0, kEditor, parentInfo);
  ASSERT_NE(parent, nullptr);
  resolver->storeProcessAccess(kUnique, parent);
  ProcessAccessInfo info;
  auto child = accessOf(1, kGame, info);
  ASSERT_NE(child, nullptr);
  EXPECT_EQ(entryOf(child, kLetter), "7d3 mask=33 flags=0 ruleIndex=1 resId2=0 process=a1");
  EXPECT_EQ(info.raisedByLaunchChain, 1);
}

// ---- one resource of a cached process ----

// The update adds what the process's set lacks and leaves what it has; the next
// generation (a store) replaces the set as a whole. This is how a process of a
// launch-chain application, whose set came from that application, takes one entry from
// its own application.
TEST_F(ChainTest, UpdateFillsOnlyAbsentResources) {
  settle(R"({ "app": 1001, "res": 2001, "access": "0x3333" }, { "app": 1001, "res": 2003, "access": "0x0001" })");
  startChain({1, 1});
  cache(0, {{kLetter, 0x0030}});
  cache(1, {{kSaves, 0x0004}});
  resolver->updateProcessAccess(kUnique + 1, kGame, kSaves, tree.get());
  resolver->updateProcessAccess(kUnique + 1, kGame, kLetter, tree.get());
  resolver->updateProcessAccess(kUnique + 1, kGame, 9999, tree.get());
  auto set = resolver->findProcessAccess(kUnique + 1);
  ASSERT_NE(set, nullptr);
  EXPECT_EQ(dump(*set), (std::vector<std::string>{"7d1 mask=4 flags=0 ruleIndex=0 resId2=0 process=a1",
                                                  "7d3 mask=31 flags=0 ruleIndex=1 resId2=0 process=a1"}));
  uint32_t mask = 0;
  EXPECT_FALSE(resolver->getApplicationMask(kGame, kLetter, &mask)) << "no application access was cached to add to";

  resolver->storeProcessAccess(kUnique + 1, std::make_shared<ProcessAccessSet>());
  EXPECT_FALSE(resolver->getProcessMask(kUnique + 1, kLetter, &mask)) << "replaced by the next generation";

  // A process without cached access gets none.
  resolver->eraseProcessAccess(kUnique + 1);
  resolver->updateProcessAccess(kUnique + 1, kGame, kLetter, tree.get());
  EXPECT_EQ(resolver->findProcessAccess(kUnique + 1), nullptr);
}

// ---- the per-event read against every writer ----

// Readers read one process's masks on several threads while two writers replace and
// erase its set, add to it and reset the settings, for a bounded number of rounds. A
// read either finds nothing or one of the masks that was stored for that resource.
TEST_F(ChainTest, MaskReadsAgainstWritersSeeOnlyStoredMasks) {
  settle(R"({ "app": 1001, "res": 2003, "access": "0x0003" })");
  startChain({1, 1});
  tesselsim::setTraceThreshold(600);  // the uncached parent's line, thousands of times
  constexpr uint32_t kRounds = 400;
  constexpr uint32_t kReaders = 4;
  const uint64_t process = kUnique + 1;
  auto setOf = [&](std::initializer_list<Given> entries) {
    auto set = std::make_shared<ProcessAccessSet>();
    for (const Given& g : entries) {
      ProcessAccessEntryPtr e = makeProcessAccessEntry();
      e->uniquePid = process;
      e->resId = g.resId;
      e->driverMask = g.mask;
      set->insert(e);
    }
    return set;
  };
  // What may be read: the two stored sets' masks and the update's.
  auto allowed = [](uint32_t resId, uint32_t mask) {
    if (resId == kSaves) return mask == 0x0011 || mask == 0x0033;
    if (resId == kLetter) return mask == 0x0013 || mask == 0x0003;
    return false;
  };

  std::atomic<uint32_t> writersLeft{2};
  std::atomic<uint64_t> wrong{0};
  std::atomic<uint64_t> reads{0};
  {
    vesktest::Watchdog watchdog(std::chrono::seconds(120), "mask reads against writers");
    std::vector<std::thread> threads;
    for (uint32_t r = 0; r < kReaders; ++r)
      threads.emplace_back([&] {
        const uint32_t resources[] = {kSaves, kLetter, kSpecial};
        uint64_t n = 0;
        do {
          for (uint32_t resId : resources) {
            uint32_t mask = 0xDEAD;
            const bool found = resolver->getProcessMask(process, resId, &mask);
            if (found ? !allowed(resId, mask) : mask != 0) wrong.fetch_add(1);
            ++n;
          }
        } while (writersLeft.load() != 0);
        reads.fetch_add(n);
      });
    threads.emplace_back([&] {
      for (uint32_t round = 0; round < kRounds; ++round) {
        resolver->storeProcessAccess(process, setOf({{kSaves, 0x0011}, {kLetter, 0x0013}}));
        resolver->storeProcessAccess(process, setOf({{kSaves, 0x0033}}));
        resolver->eraseProcessAccess(process);
      }
      writersLeft.fetch_sub(1);
    });
    threads.emplace_back([&] {
      for (uint32_t round = 0; round < kRounds; ++round) {
        resolver->updateProcessAccess(process, kGame, kLetter, tree.get());
        if (round % 8 == 0) resolver->setSettingsAndReset(store);
      }
      writersLeft.fetch_sub(1);
    });
    for (std::thread& t : threads) t.join();
  }
  EXPECT_EQ(wrong.load(), 0u);
  EXPECT_GE(reads.load(), kReaders * 3u) << "every reader made one pass at least";
}

}  // namespace
}  // namespace accesstest
