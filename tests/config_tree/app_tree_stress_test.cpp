// Readers against a writer on one application tree. In checked builds every spin lock
// records who holds it, so a query that took the tree's lock twice, or an item lock
// inside an item lock, would be reported (and abort the run) instead of hanging now and
// then.
#include <atomic>
#include <deque>
#include <stdexcept>
#include <thread>
#include <vector>

#include "config_tree/app_tree_fixture.h"
#include "locks/events.h"

namespace treetest {
namespace {

class AppTreeStressTest : public AppTreeTest {};

#if VESK_CHECKED_BUILD
struct NestingReported : std::runtime_error {
  using std::runtime_error::runtime_error;
};

void throwOnNesting(const char* what, const solvik::SpinRwLock*) { throw NestingReported(what); }

TEST_F(AppTreeStressTest, NestedHoldsAreCaughtInCheckedBuilds) {
  loadSkeleton();
  auto previous = solvik::setLockNestingHandler(throwOnNesting);
  const uint32_t reports = solvik::lockNestingReports();
  {
    CApplicationTree::SharedHolder hold(tree());
    EXPECT_THROW(tree().getItem(S::kChess), NestingReported);
    EXPECT_TRUE(tree().getItemNoLock(S::kChess));
  }
  solvik::setLockNestingHandler(previous);
  EXPECT_EQ(solvik::lockNestingReports(), reports + 1);
  EXPECT_EQ(tree().lock().value(), 0u);
}
#endif

TEST_F(AppTreeStressTest, QueriesRunAgainstAWriter) {
  loadSkeleton();
#if VESK_CHECKED_BUILD
  const uint32_t reports = solvik::lockNestingReports();
#endif
  // Readers and the writer run a fixed number of rounds from one start line; no check
  // depends on how the rounds interleave.
  constexpr int kReaders = 3, kReads = 60, kWrites = 200;
  locktest::StartLine start(kReaders + 1);
  std::atomic<int> late{0};
  std::vector<std::thread> readers;
  for (int r = 0; r < kReaders; ++r) {
    readers.emplace_back([&] {
      std::deque<CApplicationPtr> apps;
      std::deque<uint32_t> ids;
      oru::vector_t<uint32_t> chains;
      const oru::vector_t<uint32_t> chain = chainOf({S::kExplorer, S::kUnzip});
      if (!start.arrive()) late.fetch_add(1);
      for (int read = 0; read < kReads; ++read) {
        int32_t level = 0;
        tree().getRestrictionGroup(level, S::kOnlineGame);
        EXPECT_TRUE(level == 1 || level == 3);
        CApplicationPtr item;
        tree().getApplicationWithGroup(item, S::kChess, level);
        tree().findApplicationByName(item, u"C:\\Games\\chess.exe");
        tree().getGroupApplications(S::kLow, apps);
        tree().hasAncestorNamed(S::kOnlineGame, u"Games");
        tree().getTrustGroupId(1);
        tree().getParentIds(S::kNotepad, ids);
        tree().findLaunchChainApp(chain);
        chains.clear();
        tree().getLaunchChainAppsContaining(S::kExplorer, chains);
        tree().getLaunchChainAppsStartingWith(S::kExplorer, chains);
        tree().findTemplateApplication(item, S::kSetup);
        tree().getApplicationCounts();
      }
    });
  }
  bool erased = false;
  if (!start.arrive()) late.fetch_add(1);
  for (uint32_t round = 0; round < kWrites; ++round) {
    const int32_t level = round % 2 ? 1 : 3;
    EXPECT_TRUE(tree().changeApplicationParent(tree().getItem(S::kGames), AppGroupInfo(level, {}), false, erased));
    CApplicationPtr unzip = tree().getItem(S::kUnzip)->clone();
    EXPECT_TRUE(tree().moveApplicationToGroup(unzip, round % 2 ? S::kLow : S::kHigh, u"", true, erased));
    CApplicationPtr chain = tree().createLaunchChainApp(chainOf({S::kChess, S::kTool, 1000 + round}), S::kHigh, 2);
    EXPECT_FALSE(chain);
    chain = tree().createLaunchChainApp(chainOf({S::kChess, S::kTool}), S::kHigh, 2);
    EXPECT_TRUE(chain);
    tree().removeInvalidLaunchChains();
  }
  for (auto& t : readers) t.join();
  EXPECT_EQ(late.load(), 0);
#if VESK_CHECKED_BUILD
  EXPECT_EQ(solvik::lockNestingReports(), reports);
#endif
  EXPECT_EQ(tree().lock().value(), 0u);
  ASSERT_TRUE(linksHold(tree()));
  // The counts kept by the edits agree with a fresh count of the result.
  cApplication back;
  EXPECT_EQ(tree().convert(back), 0u);
  CApplicationTree fresh;
  fresh.load(back);
  EXPECT_EQ(fresh.getApplicationCounts(), tree().getApplicationCounts());
}

}  // namespace
}  // namespace treetest
