// The access of an application from small policies: which rule decides each field,
// which resources get an entry and with which flags, the resource path lists, and the
// combination of an interpreter's access with its script's.
#include <algorithm>
#include <optional>

#include "access_fixture.h"
#include "core/application_access.h"
#include "core/resource_paths.h"

namespace accesstest {
namespace {

using namespace solvik::vesk;

// The access computed over the full path list, or over the single path of `only`.
ApplicationAccessPtr compute(const CSolvikConfig& store, uint32_t appId, const AccessComputeOptions& options,
                             ApplicationAccessInfo& info, std::optional<uint32_t> only = std::nullopt) {
  auto resources = store.getResourceTree();
  ResourcePathsPtr paths = buildResourcePaths({resources, only.value_or(0), !only.has_value()});
  AccessResolveContext context(store.getApplicationTree(), store.getRules(), paths);
  return computeApplicationAccess(context, appId, options, *resources, info);
}

// ---- which rule decides ----

struct OrderCase {
  const char* name;
  const char* rules;
  uint32_t resId;
  std::vector<std::string> expected;  // the one entry, or none
};
void PrintTo(const OrderCase& c, std::ostream* os) { *os << c.name; }

class ResolutionOrder : public AccessTest, public ::testing::WithParamInterface<OrderCase> {};

TEST_P(ResolutionOrder, DecidesEachFieldByTheFirstRuleThatDefinesIt) {
  auto store = load(GetParam().rules);
  ApplicationAccessInfo info;
  auto set = compute(*store, kGame, {1, 0, 0}, info, GetParam().resId);
  ASSERT_NE(set, nullptr);
  EXPECT_EQ(dump(*set), GetParam().expected);
  EXPECT_EQ(info.trustGroupId, kRestrictedLow);
}

INSTANTIATE_TEST_SUITE_P(
    Table, ResolutionOrder,
    ::testing::Values(
        // Fields 0 and 1 from the application's rule, 2 and 3 from its group's.
        OrderCase{"FieldsSplitAcrossLevels",
                  R"({ "app": 1001, "res": 2003, "access": "0x8811" },
                     { "app": "0x80001001", "res": 2003, "access": "0x3333" })",
                  kLetter,
                  {"7d3 mask=3311 flags=0 ruleIndex=0 resId2=0 source=3e9 app=3e9"}},
        OrderCase{"InactiveOwnRuleIsSkipped",
                  R"({ "app": 1001, "res": 2003, "access": "0x3333", "flags": 0 },
                     { "app": "0x80001001", "res": 2003, "access": "0x1111" })",
                  kLetter,
                  {"7d3 mask=1111 flags=0 ruleIndex=1 resId2=0 source=80001001 app=3e9"}},
        // The application's rule on the resource's group beats its group's rule on the
        // resource itself.
        OrderCase{"ApplicationLevelBeforeResourceLevel",
                  R"({ "app": "0x80001001", "res": 2003, "access": "0x1111" },
                     { "app": 1001, "res": 2002, "access": "0x3333" })",
                  kLetter,
                  {"7d3 mask=3333 flags=0 ruleIndex=1 resId2=0 source=3e9 app=3e9"}},
        OrderCase{"ResourceBeforeItsGroupWithinOneLevel",
                  R"({ "app": 1001, "res": 2002, "access": "0x3333" },
                     { "app": 1001, "res": 2003, "access": "0x8881" })",
                  kLetter,
                  {"7d3 mask=3331 flags=0 ruleIndex=1 resId2=0 source=3e9 app=3e9"}},
        OrderCase{"FirstNonZeroSecondResourceInMatchOrder",
                  R"({ "app": 1001, "res": 2003, "access": "0x8881" },
                     { "app": 1001, "res": 2002, "access": "0x8818", "res2": 2001 },
                     { "app": "0x80001001", "res": 2003, "access": "0x3333", "res2": 2010 })",
                  kLetter,
                  {"7d3 mask=3311 flags=0 ruleIndex=0 resId2=7d1 source=3e9 app=3e9"}},
        // A group's partial rule: undefined fields stripped to allow, and a rule below
        // the trust group makes the access custom.
        OrderCase{"PartialGroupRuleStrippedAndCustom", R"({ "app": "0x80001001", "res": 2003, "access": "0x8883" })",
                  kLetter, {"7d3 mask=3 flags=10 ruleIndex=0 resId2=0 source=80001001 app=3e9"}},
        OrderCase{"NoRuleOnThePathNoEntry", R"({ "app": 1001, "res": 2001, "access": "0x3333" })", kLetter, {}},
        OrderCase{"MatchedRulesDefiningNothingNoEntry", R"({ "app": 1001, "res": 2003, "access": "0x0" })", kLetter,
                  {}},
        OrderCase{"RuleOfAnotherApplicationNoEntry", R"({ "app": 1002, "res": 2003, "access": "0x3333" })", kLetter,
                  {}}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- entry flags and the custom mark ----

struct FlagCase {
  const char* name;
  const char* rules;
  uint32_t resId;
  AccessComputeOptions options;
  std::vector<std::string> expected;
  uint8_t custom;
};
void PrintTo(const FlagCase& c, std::ostream* os) { *os << c.name; }

class EntryFlags : public AccessTest, public ::testing::WithParamInterface<FlagCase> {};

TEST_P(EntryFlags, MarkTheEntryAndTheInfo) {
  auto store = load(GetParam().rules);
  ApplicationAccessInfo info;
  auto set = compute(*store, kGame, GetParam().options, info, GetParam().resId);
  ASSERT_NE(set, nullptr);
  EXPECT_EQ(dump(*set), GetParam().expected);
  EXPECT_EQ(info.custom, GetParam().custom);
}

INSTANTIATE_TEST_SUITE_P(
    Table, EntryFlags,
    ::testing::Values(
        // Below the process-containers group a matched rule gives an entry although it
        // defines nothing.
        FlagCase{"InContainersGroup", R"({ "app": 1001, "res": 2032, "access": "0x0" })", kDestLeaf, {1, 0, 0},
                 {"7f0 mask=0 flags=1 ruleIndex=0 resId2=0 source=3e9 app=3e9"}, 0},
        // The destination container of the process's own type.
        FlagCase{"InOwnContainer", R"({ "app": 1001, "res": 2032, "access": "0x0" })", kDestLeaf, {1, 7, 0},
                 {"7f0 mask=0 flags=3 ruleIndex=0 resId2=0 source=3e9 app=3e9"}, 0},
        FlagCase{"InTheSourceContainersTypeOnly", R"({ "app": 1001, "res": 2032, "access": "0x0" })", kDestLeaf,
                 {1, 9, 0}, {"7f0 mask=0 flags=1 ruleIndex=0 resId2=0 source=3e9 app=3e9"}, 0},
        FlagCase{"NoRuleInContainersGroupNoEntry", R"({ "app": 1001, "res": 2001, "access": "0x3" })", kDestLeaf,
                 {1, 7, 1}, {}, 0},
        // A special kind needs a custom rule unless it is asked to count always.
        FlagCase{"SpecialKindWithCustomRule", R"({ "app": 1001, "res": 2010, "access": "0x0", "flags": 3 })",
                 kSpecial, {1, 0, 0}, {"7da mask=0 flags=14 ruleIndex=0 resId2=0 source=3e9 app=3e9"}, 1},
        FlagCase{"SpecialKindWithoutCustomRuleNoEntry", R"({ "app": 1001, "res": 2010, "access": "0x0" })", kSpecial,
                 {1, 0, 0}, {}, 0},
        FlagCase{"SpecialKindAlways", R"({ "app": 1001, "res": 2010, "access": "0x0" })", kSpecial, {1, 0, 1},
                 {"7da mask=0 flags=4 ruleIndex=0 resId2=0 source=3e9 app=3e9"}, 0},
        FlagCase{"NoRuleOnSpecialKindNoEntry", R"({ "app": 1001, "res": 2001, "access": "0x3" })", kSpecial,
                 {1, 0, 1}, {}, 0},
        FlagCase{"RuleFlagBit3", R"({ "app": 1001, "res": 2001, "access": "0x3333", "flags": 9 })", kSaves,
                 {1, 0, 0}, {"7d1 mask=3333 flags=8 ruleIndex=0 resId2=0 source=3e9 app=3e9"}, 0},
        FlagCase{"CustomRule", R"({ "app": 1001, "res": 2001, "access": "0x3333", "flags": 3 })", kSaves, {1, 0, 0},
                 {"7d1 mask=3333 flags=10 ruleIndex=0 resId2=0 source=3e9 app=3e9"}, 1},
        // The application's own preset rule that defines all four fields returns before
        // the trust group is reached: not custom.
        FlagCase{"OwnRuleDefiningAllFourIsNotCustom", R"({ "app": 1001, "res": 2001, "access": "0x1111" })", kSaves,
                 {1, 0, 0}, {"7d1 mask=1111 flags=0 ruleIndex=0 resId2=0 source=3e9 app=3e9"}, 0},
        // A partial own rule completed by the trust group's rule: custom.
        FlagCase{"PartialRuleCompletedByTrustGroupIsCustom",
                 R"({ "app": 1001, "res": 2001, "access": "0x8881" },
                    { "app": "0x80000005", "res": 2001, "access": "0x3333" })",
                 kSaves, {1, 0, 0}, {"7d1 mask=3331 flags=10 ruleIndex=0 resId2=0 source=3e9 app=3e9"}, 1},
        // Without strip the settings form stays; a partial own rule, met before the
        // trust group, is custom as well.
        FlagCase{"NotStripped", R"({ "app": 1001, "res": 2001, "access": "0x8881" })", kSaves, {0, 0, 0},
                 {"7d1 mask=8881 flags=10 ruleIndex=0 resId2=0 source=3e9 app=3e9"}, 1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(AccessTest, CustomMarkOnAnyResourceStaysAndIsNeverCleared) {
  auto store = load(R"({ "app": 1001, "res": 2001, "access": "0x3333", "flags": 3 },
                       { "app": 1001, "res": 2003, "access": "0x3333" })");
  ApplicationAccessInfo info;
  auto set = compute(*store, kGame, {1, 0, 0}, info);
  ASSERT_NE(set, nullptr);
  EXPECT_EQ(info.custom, 1);
  EXPECT_EQ(set->size(), 2u);

  ApplicationAccessInfo preset{1, 0};
  auto other = compute(*store, kEditor, {1, 0, 0}, preset);
  ASSERT_NE(other, nullptr);
  EXPECT_EQ(preset.custom, 1) << "a mark the caller set is kept";
  EXPECT_EQ(preset.trustGroupId, kRestrictedLow);
}

TEST_F(AccessTest, UnknownApplicationGivesNullAndAKnownOneWithoutRulesAnEmptySet) {
  auto store = load("");
  ApplicationAccessInfo info{0, 77};
  EXPECT_EQ(compute(*store, 4242, {1, 0, 0}, info), nullptr);
  EXPECT_EQ(info.trustGroupId, 77u) << "an unknown application leaves the info alone";
  auto set = compute(*store, kShell, {1, 0, 0}, info);
  ASSERT_NE(set, nullptr);
  EXPECT_TRUE(set->empty());
  EXPECT_EQ(info.trustGroupId, 0x80000003u);
}

// The full list holds every leaf of the driver rules with data, files included: a group
// rule on Files reaches each of its members.
TEST_F(AccessTest, FullListReachesEveryMemberOfAGroup) {
  auto store = load(R"({ "app": "0x80001001", "res": 2000, "access": "0x3333" })");
  ApplicationAccessInfo info;
  auto set = compute(*store, kGame, {1, 0, 0}, info);
  ASSERT_NE(set, nullptr);
  EXPECT_EQ(dump(*set), (std::vector<std::string>{
                            "7d1 mask=3333 flags=0 ruleIndex=0 resId2=0 source=80001001 app=3e9",
                            "7d3 mask=3333 flags=0 ruleIndex=0 resId2=0 source=80001001 app=3e9",
                            "7da mask=3333 flags=0 ruleIndex=0 resId2=0 source=80001001 app=3e9",
                        }));
}

// ---- resource path lists ----

TEST_F(AccessTest, FullPathListHoldsTheDriverLeavesWithDataInPreOrder) {
  auto store = load("");
  auto paths = buildResourcePaths({store->getResourceTree(), 0, true});
  // The skeleton's 52 + 52 privileges and the auxiliary one, then saves, letter,
  // special and the contained privilege; not quiet (no 0x20), not uncached (no cache
  // entry), no group.
  EXPECT_EQ(paths->size(), 109u);
  auto position = [&](uint32_t resId) {
    auto it = std::find_if(paths->begin(), paths->end(), [&](const ResourcePath& p) { return p.front() == resId; });
    return it == paths->end() ? -1 : static_cast<int>(it - paths->begin());
  };
  EXPECT_LT(position(kDestLeaf), position(kSaves));
  EXPECT_LT(position(kSaves), position(kLetter));
  EXPECT_LT(position(kLetter), position(kSpecial));
  EXPECT_GE(position(kDestLeaf), 0);
  for (uint32_t absent : {kQuiet, kUncached, kFiles, kDocs, kSource9, kDest7}) EXPECT_EQ(position(absent), -1) << absent;
  EXPECT_EQ((*paths)[position(kLetter)], (ResourcePath{kLetter, kDocs, kFiles, 1}));
  EXPECT_EQ((*paths)[position(kDestLeaf)], (ResourcePath{kDestLeaf, kDest7, kSource9, 5198, 1}));
  for (const ResourcePath& path : *paths) EXPECT_EQ(path.back(), 1u);
}

TEST_F(AccessTest, SinglePathListOfOneResource) {
  auto store = load("");
  auto tree = store->getResourceTree();
  EXPECT_EQ(*buildResourcePaths({tree, kLetter, false}), (ResourcePathList{{kLetter, kDocs, kFiles, 1}}));
  EXPECT_EQ(*buildResourcePaths({tree, kDocs, false}), (ResourcePathList{{kDocs, kFiles, 1}})) << "a group too";
  EXPECT_TRUE(buildResourcePaths({tree, 9999, false})->empty());
  EXPECT_TRUE(buildResourcePaths({tree, kUncached, false})->empty()) << "found only through the items cache";
  auto none = buildResourcePaths({nullptr, kLetter, false});
  ASSERT_NE(none, nullptr);
  EXPECT_TRUE(none->empty());
}

// ---- an interpreter's access with its script's ----

AccessEntryPtr entry(uint32_t appId, uint32_t resId, AccessMask mask, uint32_t flags, uint32_t ruleIndex,
                     uint32_t resId2, uint32_t source) {
  AccessEntryPtr e = makeAccessEntry();
  *e = AccessEntry{1, appId, resId, resId2, mask, ruleIndex, flags, source};
  return e;
}

TEST_F(AccessTest, CombinedSetLaysTheSecondOverTheFirst) {
  ApplicationAccessSet interpreter;
  interpreter.insert(entry(7, 10, 0x0013, 0x1, 4, 20, 7));   // only here: copied, flags 0
  interpreter.insert(entry(7, 11, 0x0031, 0x4, 5, 21, 70));  // the script defines everything
  interpreter.insert(entry(7, 12, 0x3300, 0x8, 6, 22, 71));  // the script leaves fields 2, 3
  ApplicationAccessSet script;
  script.insert(entry(9, 11, 0x1111, 0x10, 1, 0, 9));
  script.insert(entry(9, 12, 0x8813, 0x10, 2, 0, 9));
  script.insert(entry(9, 13, 0x8883, 0x2, 3, 23, 90));  // only here: stripped, flags 0

  auto combined = combineAccessSets(interpreter, script, 5);
  ASSERT_NE(combined, nullptr);
  EXPECT_EQ(dump(*combined), (std::vector<std::string>{
                                 "a mask=13 flags=0 ruleIndex=4 resId2=14 source=7 app=5",
                                 "b mask=1111 flags=0 ruleIndex=5 resId2=15 source=46 app=5",
                                 "c mask=3313 flags=0 ruleIndex=6 resId2=16 source=47 app=5",
                                 "d mask=3 flags=0 ruleIndex=3 resId2=17 source=5a app=5",
                             }));
  // The inputs are untouched.
  EXPECT_EQ(interpreter.find(12)->mask, 0x3300u);
  EXPECT_EQ(interpreter.find(12)->appId, 7u);
}

// ---- the set itself ----

TEST_F(AccessTest, SetKeepsOneEntryPerResourceInResourceOrder) {
  ApplicationAccessSet set;
  EXPECT_TRUE(set.insert(entry(1, 30, 0x1, 0, 0, 0, 1)));
  EXPECT_TRUE(set.insert(entry(1, 10, 0x2, 0, 0, 0, 1)));
  EXPECT_FALSE(set.insert(entry(1, 30, 0x3, 0, 0, 0, 1))) << "a present resource keeps its entry";
  EXPECT_TRUE(set.insert(entry(1, 20, 0x3, 0, 0, 0, 1)));
  EXPECT_FALSE(set.insert(nullptr));
  EXPECT_EQ(set.size(), 3u);
  std::vector<AccessEntryPtr> all;
  set.collect(all);
  ASSERT_EQ(all.size(), 3u);
  EXPECT_EQ(all[0]->resId, 10u);
  EXPECT_EQ(all[1]->resId, 20u);
  EXPECT_EQ(all[2]->resId, 30u);
  EXPECT_EQ(all[2]->mask, 0x1u);
  EXPECT_EQ(all[2]->refCount, 2u) << "the set's reference and the collected one";
  uint32_t mask = 77;
  EXPECT_FALSE(set.readWord(40, &AccessEntry::mask, mask));
  EXPECT_EQ(mask, 77u);
  EXPECT_TRUE(set.readWord(20, &AccessEntry::mask, mask));
  EXPECT_EQ(mask, 0x3u);
  EXPECT_EQ(set.find(40), nullptr);

  ApplicationAccessSet more;
  more.insert(entry(1, 20, 0x7, 0, 0, 0, 1));
  more.insert(entry(1, 25, 0x7, 0, 0, 0, 1));
  {
    ApplicationAccessSet::SharedHolder hold(more);
    EXPECT_EQ(set.insertMissingFrom(more), 1u);
  }
  EXPECT_EQ(set.find(20)->mask, 0x3u);
  EXPECT_EQ(set.find(25), more.find(25)) << "the entry itself is shared";
  EXPECT_EQ(set.lockForTesting().value(), 0u);
  EXPECT_EQ(more.lockForTesting().value(), 0u);
}

}  // namespace
}  // namespace accesstest
