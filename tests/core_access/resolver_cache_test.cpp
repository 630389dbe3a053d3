// The resolver's caches and queries without a launch chain: when the application's
// access is computed and when the cached one serves, what a settings change does to
// it, which application entries become process entries, and what the queries give for
// anything not cached.
#include "access_fixture.h"
#include "core/process_access_resolver.h"

namespace accesstest {
namespace {

using namespace solvik::vesk;

constexpr uint64_t kProcess = 0x1122334455667788ull;

class ResolverTest : public AccessTest {
 protected:
  void settle(std::string_view rules, std::string_view resources = {}) {
    m_store = load(rules, resources);
    resolver->setSettings(m_store);
  }
  ProcessAccessPtr access(uint32_t appId, ProcessAccessInfo& info, const ProcessAccessOptions& options = {}) {
    return resolver->getProcessAccess(appId, kProcess, nullptr, options, info);
  }

  void TearDown() override {
    resolver.reset();
    m_store.reset();
    AccessTest::TearDown();
  }

  std::unique_ptr<ProcessAccessResolver> resolver = std::make_unique<ProcessAccessResolver>();
  std::shared_ptr<CSolvikConfig> m_store;
};

TEST_F(ResolverTest, SecondCallUsesTheCachedApplicationAccessAndKeepsTheCallersInfo) {
  settle(R"({ "app": 1001, "res": 2001, "access": "0x3333", "flags": 3 })");
  ProcessAccessInfo first;
  auto set = access(kGame, first);
  ASSERT_NE(set, nullptr);
  EXPECT_EQ(first.appComputed, 1);
  EXPECT_EQ(first.custom, 1);
  EXPECT_EQ(first.trustGroupId, kRestrictedLow);
  EXPECT_EQ(dump(*set), (std::vector<std::string>{"7d1 mask=3333 flags=10 ruleIndex=0 resId2=0 process=1122334455667788"}));

  ProcessAccessInfo second{0, 0, 77, 0, 0};
  auto again = access(kGame, second);
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(second.appComputed, 0) << "the cached application access served";
  EXPECT_EQ(second.custom, 0);
  EXPECT_EQ(second.trustGroupId, 77u);
  EXPECT_EQ(dump(*again), dump(*set));
  EXPECT_NE(again, set) << "a new process set per call";
  EXPECT_EQ(resolver->findProcessAccess(kProcess), nullptr) << "the caller stores the process access";

  ProcessAccessInfo forced;
  ASSERT_NE(access(kGame, forced, {1, 0, 0}), nullptr);
  EXPECT_EQ(forced.appComputed, 1);
}

TEST_F(ResolverTest, ResetWithNewSettingsRecomputesAndAPlainChangeKeepsTheCache) {
  settle(R"({ "app": 1001, "res": 2001, "access": "0x1" })");
  ProcessAccessInfo info;
  ASSERT_NE(access(kGame, info), nullptr);
  uint32_t mask = 0;
  ASSERT_TRUE(resolver->getApplicationMask(kGame, kSaves, &mask));
  EXPECT_EQ(mask, 0x1u);

  auto changed = load(R"({ "app": 1001, "res": 2001, "access": "0x3" })");
  resolver->setSettings(changed);
  ProcessAccessInfo kept;
  auto set = access(kGame, kept);
  ASSERT_NE(set, nullptr);
  EXPECT_EQ(kept.appComputed, 0);
  EXPECT_EQ(set->find(kSaves)->driverMask, 0x1u) << "the cached access still serves";

  resolver->setSettingsAndReset(changed);
  EXPECT_FALSE(resolver->getApplicationMask(kGame, kSaves, &mask));
  ProcessAccessInfo recomputed;
  set = access(kGame, recomputed);
  ASSERT_NE(set, nullptr);
  EXPECT_EQ(recomputed.appComputed, 1);
  EXPECT_EQ(set->find(kSaves)->driverMask, 0x3u);
}

TEST_F(ResolverTest, UnknownApplicationOrNoSettingsGivesNull) {
  ProcessAccessInfo info;
  EXPECT_EQ(access(kGame, info), nullptr) << "before any settings";
  ApplicationAccessInfo appInfo;
  EXPECT_EQ(resolver->computeAccess(kGame, {1, 0, 0}, appInfo), nullptr);
  settle("");
  EXPECT_EQ(access(4242, info), nullptr);
  EXPECT_EQ(info.appComputed, 0);
  uint32_t mask = 99;
  EXPECT_FALSE(resolver->getApplicationMask(4242, kSaves, &mask));
  EXPECT_EQ(mask, 0u);
}

// What becomes of each kind of application entry in the process set.
TEST_F(ResolverTest, ProcessEntriesFollowTheApplicationEntries) {
  settle(R"({ "app": 1001, "res": 2001, "access": "0x3313", "res2": 2003 },
            { "app": 1001, "res": 2032, "access": "0x0" },
            { "app": 1001, "res": 2010, "access": "0x0", "flags": 3 })");
  ProcessAccessInfo info;
  // Container type 0: the contained privilege is only below the containers group.
  auto set = access(kGame, info);
  ASSERT_NE(set, nullptr);
  EXPECT_EQ(dump(*set), (std::vector<std::string>{
                            "7d1 mask=3313 flags=0 ruleIndex=0 resId2=7d3 process=1122334455667788",
                            "7da mask=0 flags=14 ruleIndex=2 resId2=0 process=1122334455667788",
                            "7f0 mask=0 flags=1 ruleIndex=1 resId2=0 process=1122334455667788",
                        }));
  EXPECT_EQ(info.raisedByLaunchChain, 0);

  // In its own container (type 7) the process gets no entry for it.
  ProcessAccessInfo own;
  auto contained = access(kGame, own, {1, 0, 7});
  ASSERT_NE(contained, nullptr);
  EXPECT_EQ(contained->find(kDestLeaf), nullptr);
  EXPECT_TRUE(resolver->findApplicationEntry(kGame, kDestLeaf, nullptr)) << "a null out only answers";
  AccessEntryPtr entry;
  ASSERT_TRUE(resolver->findApplicationEntry(kGame, kDestLeaf, &entry));
  EXPECT_EQ(entry->flags, kAccessInContainersGroup | kAccessInOwnContainer);
}

// The protected-applications path: a first id of 0x3FFFFFFF on a path of more than two
// ids without any entry marks the process. On real settings the group has no data, so
// its members' paths start with the member and never mark it.
struct ProtectedCase {
  const char* name;
  const char* resources;
  const char* rules;
  uint8_t expected;
};
void PrintTo(const ProtectedCase& c, std::ostream* os) { *os << c.name; }

class ProtectedGroup : public ResolverTest, public ::testing::WithParamInterface<ProtectedCase> {};

TEST_P(ProtectedGroup, MarksAnUnmatchedPathOfTheGroupId) {
  settle(GetParam().rules, GetParam().resources);
  ProcessAccessInfo info;
  ASSERT_NE(access(kGame, info), nullptr);
  EXPECT_EQ(info.protectedGroupUnmatched, GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Table, ProtectedGroup,
    ::testing::Values(
        ProtectedCase{"LeafWithTheGroupIdAndData",
                      R"({ "under": "@QXSystemData", "name": "QXProtected applications", "id": "0x3FFFFFFF",
                           "file": { "Path": "C:\\protected" } })",
                      "", 1},
        ProtectedCase{"LeafWithTheGroupIdAndAnEntry",
                      R"({ "under": "@QXSystemData", "name": "QXProtected applications", "id": "0x3FFFFFFF",
                           "file": { "Path": "C:\\protected" } })",
                      R"({ "app": 1001, "res": "0x3FFFFFFF", "access": "0x3" })", 0},
        ProtectedCase{"RealMemberOfTheGroup",
                      R"({ "under": "@QXSystemData", "name": "QXProtected applications", "id": "0x3FFFFFFF",
                           "flags": "0x322", "children": [
                             { "name": "app.exe", "id": 3001, "flags": "0x322", "file": { "Path": "C:\\app.exe" } } ] })",
                      "", 0},
        ProtectedCase{"NoGroup", "", "", 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ResolverTest, QueriesReadOnlyWhatIsCached) {
  settle(R"({ "app": 1001, "res": 2001, "access": "0x13" })");
  uint32_t mask = 99;
  EXPECT_FALSE(resolver->getProcessMask(kProcess, kSaves, &mask)) << "never stored";
  EXPECT_EQ(mask, 0u);

  ProcessAccessInfo info;
  ProcessAccessPtr set = access(kGame, info);
  ASSERT_NE(set, nullptr);
  resolver->storeProcessAccess(kProcess, set);
  EXPECT_EQ(resolver->findProcessAccess(kProcess), set);
  ASSERT_TRUE(resolver->getProcessMask(kProcess, kSaves, &mask));
  EXPECT_EQ(mask, 0x13u);
  mask = 99;
  EXPECT_FALSE(resolver->getProcessMask(kProcess, kLetter, &mask)) << "no entry for the resource";
  EXPECT_EQ(mask, 0u);
  mask = 99;
  EXPECT_FALSE(resolver->getProcessMask(kProcess + 1, kSaves, &mask));
  EXPECT_EQ(mask, 0u);
  EXPECT_TRUE(resolver->getApplicationMask(kGame, kSaves, &mask));
  EXPECT_EQ(mask, 0x13u);
  AccessEntryPtr entry;
  EXPECT_FALSE(resolver->findApplicationEntry(kGame, kLetter, &entry));
  EXPECT_EQ(entry, nullptr);

  std::vector<std::pair<uint64_t, ProcessAccessPtr>> all{{1, nullptr}};
  resolver->storeProcessAccess(7, std::make_shared<ProcessAccessSet>());
  resolver->listProcessAccess(all);
  ASSERT_EQ(all.size(), 2u);
  EXPECT_TRUE((all[0].first == kProcess && all[1].first == 7) || (all[0].first == 7 && all[1].first == kProcess));
  all.clear();

  resolver->eraseProcessAccess(kProcess);
  resolver->eraseProcessAccess(kProcess);  // absent: nothing
  EXPECT_FALSE(resolver->getProcessMask(kProcess, kSaves, &mask));
  EXPECT_EQ(resolver->findProcessAccess(kProcess), nullptr);
  EXPECT_EQ(set.use_count(), 1) << "the cache let go of the erased set";

  resolver->eraseApplicationAccess(kGame);
  EXPECT_FALSE(resolver->getApplicationMask(kGame, kSaves, &mask));
}

TEST_F(ResolverTest, StoredProcessAccessReplacesTheOldSet) {
  auto first = std::make_shared<ProcessAccessSet>();
  auto second = std::make_shared<ProcessAccessSet>();
  resolver->storeProcessAccess(kProcess, first);
  resolver->storeProcessAccess(kProcess, second);
  EXPECT_EQ(resolver->findProcessAccess(kProcess), second);
  EXPECT_EQ(first.use_count(), 1);
}

TEST_F(ResolverTest, ComputedAccessIsNotCachedAndCombinesOnRequest) {
  settle(R"({ "app": 1001, "res": 2001, "access": "0x8881" }, { "app": 1002, "res": 2001, "access": "0x3333" })");
  ApplicationAccessInfo info;
  auto own = resolver->computeAccess(kGame, {0, 0, 0}, info);
  ASSERT_NE(own, nullptr);
  EXPECT_EQ(own->find(kSaves)->mask, 0x8881u) << "settings form kept without strip";
  uint32_t mask = 0;
  EXPECT_FALSE(resolver->getApplicationMask(kGame, kSaves, &mask));
  auto interpreter = resolver->computeAccess(kEditor, {1, 0, 0}, info);
  ASSERT_NE(interpreter, nullptr);
  auto combined = resolver->computeAccessWith(interpreter, own, kGame);
  ASSERT_NE(combined, nullptr);
  EXPECT_EQ(dump(*combined), (std::vector<std::string>{"7d1 mask=3331 flags=0 ruleIndex=1 resId2=0 source=3ea app=3e9"}));
  resolver->storeApplicationAccess(kGame, combined);
  ASSERT_TRUE(resolver->getApplicationMask(kGame, kSaves, &mask));
  EXPECT_EQ(mask, 0x3331u);
}

// One resource's access joins the cached application access where that lacks it.
TEST_F(ResolverTest, SingleResourceAccessFillsTheCachedApplicationAccess) {
  settle(R"({ "app": 1001, "res": 2001, "access": "0x1" }, { "app": 1001, "res": 2003, "access": "0x3" })");
  ApplicationAccessInfo info;
  ResourcePathsPtr paths;
  auto alone = resolver->getApplicationAccess(kGame, kLetter, 0, info, paths);
  ASSERT_NE(alone, nullptr);
  ASSERT_NE(paths, nullptr);
  EXPECT_EQ(*paths, (ResourcePathList{{kLetter, kDocs, kFiles, 1}}));
  EXPECT_EQ(dump(*alone), (std::vector<std::string>{"7d3 mask=3 flags=0 ruleIndex=1 resId2=0 source=3e9 app=3e9"}));
  uint32_t mask = 0;
  EXPECT_FALSE(resolver->getApplicationMask(kGame, kLetter, &mask)) << "nothing cached to fill";

  // A cached set that lacks the letter gets it; a resource it has stays as it is.
  auto cached = std::make_shared<ApplicationAccessSet>();
  AccessEntryPtr saves = makeAccessEntry();
  saves->appId = kGame;
  saves->resId = kSaves;
  saves->mask = 0x7;
  cached->insert(saves);
  resolver->storeApplicationAccess(kGame, cached);
  resolver->getApplicationAccess(kGame, kLetter, 0, info, paths);
  resolver->getApplicationAccess(kGame, kSaves, 0, info, paths);
  EXPECT_EQ(dump(*cached), (std::vector<std::string>{"7d1 mask=7 flags=0 ruleIndex=0 resId2=0 source=0 app=3e9",
                                                     "7d3 mask=3 flags=0 ruleIndex=1 resId2=0 source=3e9 app=3e9"}));

  EXPECT_EQ(resolver->getApplicationAccess(4242, kLetter, 0, info, paths), nullptr);
  auto none = resolver->getApplicationAccess(kGame, 9999, 0, info, paths);
  ASSERT_NE(none, nullptr);
  EXPECT_TRUE(none->empty());
  EXPECT_TRUE(paths->empty());
}

}  // namespace
}  // namespace accesstest
