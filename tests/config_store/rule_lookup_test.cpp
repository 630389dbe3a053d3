// The effective-rule lookup: which generated rule governs an application's access to a
// resource, and whether an application or its groups own a custom rule.
#include <string>
#include <vector>

#include "store_fixture.h"

namespace storetest {
namespace {

// Chains of the fixture, nearest first:
//   online game 20 -> Online 0x80000012 -> Games 0x80000011 -> Low 0x80000005 -> root
//   letter -> Documents -> Files -> resource root 1
constexpr uint32_t kApp = S::kOnlineGame;
constexpr uint32_t kActive = 1;
constexpr uint32_t kCustomActive = 3;

enum class Res { Letter, Documents, Files, Root };

struct RuleSpec {
  uint32_t id;
  uint32_t appId;
  Res res;
  uint32_t access;
  uint32_t flags = kActive;
};

struct LookupCase {
  const char* name;
  std::vector<RuleSpec> rules;
  bool found;
  bool isOwnRule;
  uint32_t access;
};

void PrintTo(const LookupCase& c, std::ostream* os) { *os << c.name; }

class RuleLookupTest : public StoreTest {
 protected:
  uint32_t resId(Res r) const {
    switch (r) {
      case Res::Letter:
        return m_ids.letter;
      case Res::Documents:
        return m_ids.documents;
      case Res::Files:
        return m_ids.files;
      case Res::Root:
        break;
    }
    return solvik::vesk::kRootResourceId;
  }

  // The fixture settings with the rules; ids need the resource ids, so they are
  // resolved after a first load.
  void loadRules(const std::vector<RuleSpec>& specs) {
    load();
    std::vector<cAppRule> rules;
    for (const RuleSpec& s : specs) rules.push_back(ruleRecord(s.id, s.appId, resId(s.res), s.access, s.flags));
    load(rules);
  }

  CApplicationPtr app(uint32_t id) { return store().getApplicationTree()->getItem(id); }
  CResourcePtr resource(uint32_t id) { return store().getResourceTree()->getItem(id); }
};

class RuleLookupOrder : public RuleLookupTest, public ::testing::WithParamInterface<LookupCase> {};

INSTANTIATE_TEST_SUITE_P(
    Chains, RuleLookupOrder,
    ::testing::Values(
        LookupCase{"OwnGeneratedRule", {{0x40000001, kApp, Res::Letter, 0x33}}, true, true, 0x33},
        LookupCase{"TrustGroupOnParentGroup", {{0x40000001, S::kLow, Res::Documents, 0x13}}, true, false, 0x13},
        // Resources outside: the trust group on the resource itself beats the application
        // itself on the resource's group.
        LookupCase{"NearestResourceWins",
                   {{0x40000001, kApp, Res::Documents, 0x11}, {0x40000002, S::kLow, Res::Letter, 0x22}},
                   true,
                   false,
                   0x22},
        LookupCase{"NearestApplicationWithinOneResource",
                   {{0x40000001, S::kLow, Res::Letter, 0x2}, {0x40000002, S::kGames, Res::Letter, 0x1}},
                   true,
                   false,
                   0x1},
        LookupCase{"PresetRuleOfTheExactPair", {{0x3FFFFFFF, kApp, Res::Letter, 0x3}}, false, false, 0},
        LookupCase{"SelfStartRangeIsNotGenerated", {{0x20000001, kApp, Res::Letter, 0x3}}, false, false, 0},
        LookupCase{"LowestGeneratedIdCounts", {{0x40000000, kApp, Res::Letter, 0x7}}, true, true, 0x7},
        LookupCase{"CustomGeneratedRuleCounts", {{0x40000005, kApp, Res::Letter, 0x5, kCustomActive}}, true, true,
                   0x5},
        LookupCase{"InactiveRuleIsSkipped",
                   {{0x40000001, kApp, Res::Letter, 0x3, 0}, {0x40000002, S::kOnline, Res::Letter, 0x44}},
                   true,
                   false,
                   0x44},
        LookupCase{"FarthestPair", {{0x40000001, S::kRoot, Res::Root, 0x1000}}, true, false, 0x1000},
        LookupCase{"RuleOfAnotherApplication", {{0x40000001, S::kChess, Res::Letter, 0x3}}, false, false, 0},
        LookupCase{"NoRule", {}, false, false, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_P(RuleLookupOrder, FindsTheNearestGeneratedRule) {
  const LookupCase& c = GetParam();
  loadRules(c.rules);
  bool isOwn = !c.isOwnRule;
  uint32_t access = 0xDEAD;
  EXPECT_EQ(store().findRuleAccess(app(kApp), resource(m_ids.letter), &isOwn, &access), c.found);
  EXPECT_EQ(isOwn, c.isOwnRule);
  EXPECT_EQ(access, c.access);
  // Null out pointers change nothing of the answer.
  EXPECT_EQ(store().findRuleAccess(app(kApp), resource(m_ids.letter), nullptr, nullptr), c.found);
}

struct MissingCase {
  const char* name;
  bool appInTree;
  bool resourceInTree;
};

void PrintTo(const MissingCase& c, std::ostream* os) { *os << c.name; }

class RuleLookupMissingItem : public RuleLookupTest, public ::testing::WithParamInterface<MissingCase> {};

INSTANTIATE_TEST_SUITE_P(Items, RuleLookupMissingItem,
                         ::testing::Values(MissingCase{"ApplicationOutsideTheTree", false, true},
                                           MissingCase{"ResourceOutsideTheTree", true, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// An item that no tree holds gives an empty chain: nothing is probed, not even its own
// rule, and isOwnRule stays true.
TEST_P(RuleLookupMissingItem, ProbesNothingAndLeavesIsOwnRuleTrue) {
  const MissingCase& c = GetParam();
  constexpr uint32_t kStrayApp = 900;
  constexpr uint32_t kStrayResource = 4242;
  loadRules({});
  load({ruleRecord(0x40000001, kStrayApp, m_ids.letter, 0x3), ruleRecord(0x40000002, kApp, kStrayResource, 0x3),
        ruleRecord(0x40000003, kStrayApp, kStrayResource, 0x3), ruleRecord(0x40000004, S::kRoot, 1, 0x3)});

  CApplicationPtr application = app(kApp);
  if (!c.appInTree) {
    cApplication record;
    ASSERT_EQ(vesktest::fillAppRecord(record, vesktest::appSpec(kStrayApp, S::kLow, u"C:\\stray.exe")), 0u);
    application = CApplicationPtr(new CApplication(record));
  }
  CResourcePtr res = resource(m_ids.letter);
  if (!c.resourceInTree) {
    cResource record;
    record.id = kStrayResource;
    record.parentId = m_ids.files;
    res = CResourcePtr(new CResource(record));
  }
  bool isOwn = false;
  uint32_t access = 0xDEAD;
  EXPECT_FALSE(store().findRuleAccess(application, res, &isOwn, &access));
  EXPECT_TRUE(isOwn);
  EXPECT_EQ(access, 0u);
}

TEST_F(RuleLookupTest, TemplateApplicationIsNotInTheIdIndex) {
  load({ruleRecord(0x40000001, S::kSetup, 1, 0x3)});
  CApplicationPtr setup;
  ASSERT_TRUE(store().getApplicationTree()->findTemplateApplication(setup, S::kSetup));
  bool isOwn = false;
  EXPECT_FALSE(store().findRuleAccess(setup, resource(1), &isOwn, nullptr));
  EXPECT_TRUE(isOwn);
}

TEST_F(RuleLookupTest, NullItemsProbeNothing) {
  load({ruleRecord(0x40000001, S::kRoot, 1, 0x3)});
  bool isOwn = false;
  uint32_t access = 5;
  EXPECT_FALSE(store().findRuleAccess(nullptr, resource(1), &isOwn, &access));
  EXPECT_TRUE(isOwn);
  EXPECT_EQ(access, 0u);
  EXPECT_FALSE(store().findRuleAccess(app(kApp), nullptr, nullptr, nullptr));
}

// ---- custom rules ----

struct CustomCase {
  const char* name;
  std::vector<RuleSpec> rules;
  uint32_t askedFor;
  bool expected;
};

void PrintTo(const CustomCase& c, std::ostream* os) { *os << c.name; }

class HasCustomRules : public RuleLookupTest, public ::testing::WithParamInterface<CustomCase> {};

INSTANTIATE_TEST_SUITE_P(
    Chains, HasCustomRules,
    ::testing::Values(CustomCase{"OwnCustomRule", {{5, kApp, Res::Letter, 0, kCustomActive}}, kApp, true},
                      CustomCase{"OnlyAGroupHasOne", {{5, S::kGames, Res::Files, 0, kCustomActive}}, kApp, true},
                      CustomCase{"InactiveCustomRuleCounts", {{5, S::kRoot, Res::Files, 0, 2}}, kApp, true},
                      CustomCase{"SiblingsRuleDoesNot", {{5, S::kChess, Res::Letter, 0, kCustomActive}}, kApp, false},
                      CustomCase{"ChildsRuleDoesNot", {{5, kApp, Res::Letter, 0, kCustomActive}}, S::kGames, false},
                      CustomCase{"GeneratedButNotCustom", {{0x40000005, kApp, Res::Letter, 0, kActive}}, kApp, false},
                      CustomCase{"ApplicationNotInTheTree", {{5, 900, Res::Letter, 0, kCustomActive}}, 900, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_P(HasCustomRules, WalksTheApplicationAndItsGroups) {
  loadRules(GetParam().rules);
  EXPECT_EQ(store().hasCustomRules(GetParam().askedFor), GetParam().expected);
}

}  // namespace
}  // namespace storetest
