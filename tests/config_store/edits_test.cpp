// The run-time edits of the settings store: self-start rules, the consistency clean-up,
// removals, rule resets, group moves and the trusted-application resources.
#include <deque>
#include <string>
#include <vector>

#include "config/records/data/cResourceData.h"
#include "config/apps/trust_groups.h"
#include "platform/tessel/control.h"
#include "store_fixture.h"

namespace storetest {
namespace {

using solvik::vesk::cResourceData;
using solvik::vesk::kAppFlagNotInDefaultGroup;

// First id of the self-start range. With no such rule in the list a new one gets exactly this id,
// and the next one gets 0x20000001.
constexpr uint32_t kSelfStartBase = 0x20000000;
// Id of the resource group whose children are the trusted-application resources.
constexpr uint32_t kProtectedGroupId = 0x3FFFFFFF;

// Shorthands for looking at the store after an edit. They ask the tree again on each call, so they
// show the state after the latest move or deletion and not an earlier one.
class EditsTest : public StoreTest {
 protected:
  CApplicationPtr app(uint32_t id) const { return m_store->getApplicationTree()->getItem(id); }
  // An absent application gives 0, so a test for a certain parent fails with a readable message
  // instead of following a null pointer.
  uint32_t parentOf(uint32_t id) const {
    CApplicationPtr item = app(id);
    return item ? item->getParentId() : 0;
  }
  // Starts at -2, so that an id for which the tree sets no level cannot be mistaken for one of the
  // levels 0 to 3.
  int32_t levelOf(uint32_t id) const {
    int32_t level = -2;
    m_store->getApplicationTree()->getRestrictionGroup(level, id);
    return level;
  }
  // Meant for applications known to be in the tree: the item is used without a null check.
  bool notInDefaultGroup(uint32_t id) const { return app(id)->hasAnyFlag(kAppFlagNotInDefaultGroup); }

  // Trace lines at 500 that mention self-start rules.
  std::vector<std::string> selfStartLines() const {
    std::vector<std::string> out;
    for (const std::string& line : traceTexts(500))
      if (line.find("self start") != std::string::npos) out.push_back(line);
    return out;
  }

  // The paths of the trusted-application members, in order.
  std::vector<std::u16string> trustedPaths() const {
    auto tree = m_store->getResourceTree();
    std::deque<CResourcePtr> members;
    tree->getChildren(kProtectedGroupId, false, members);
    std::vector<std::u16string> out;
    for (const CResourcePtr& m : members) {
      const tessel::IRecord* data = m->data();
      // The type has to be checked before the cast below. A member without file data is listed
      // under a placeholder and not skipped, so that it still counts in comparisons of number and
      // order.
      if (!data || data->getIID() != cResourceData::kIID) {
        out.push_back(u"<no file data>");
        continue;
      }
      const auto& file = *static_cast<const cResourceData*>(static_cast<const tessel::cRecord*>(data));
      out.emplace_back(file.Path.c_str(), file.Path.length());
    }
    return out;
  }
};

// ---- self-start rules ----

TEST_F(EditsTest, SelfStartRuleTwiceKeepsOneRule) {
  // The rule already in the list has an id just below the self-start range. The new rule must
  // still get 0x20000000 and not 0x1F000001, so ids are not simply counted on from the highest one
  // present.
  load({ruleRecord(0x1F000000, S::kTool, 2, 3)});
  tesselsim::clearTrace();
  // The flag means deny: true gives access 3 and a trace line saying denied, false gives access 0
  // and a line saying allowed.
  store().createSelfStartRule(S::kChess, true);
  CAppRulePtr rule = store().getRules()->findRule(S::kChess, m_ids.selfStart);
  ASSERT_TRUE(rule);
  EXPECT_EQ(rule->id, kSelfStartBase);
  EXPECT_EQ(rule->access, 3u);
  EXPECT_EQ(rule->type, 3u);
  EXPECT_EQ(rule->flags, 1u);

  // The second call finds the rule by its application and resource and changes the same object.
  // The list therefore holds two rules, this one and the one that was loaded.
  store().createSelfStartRule(S::kChess, false);
  EXPECT_EQ(store().getRules()->findRule(S::kChess, m_ids.selfStart), rule);
  EXPECT_EQ(rule->id, kSelfStartBase);
  EXPECT_EQ(rule->access, 0u);
  EXPECT_EQ(rule->flags, 1u);
  EXPECT_EQ(store().getRules()->size(), 2u);

  store().createSelfStartRule(S::kUnzip, true);
  EXPECT_EQ(store().getRules()->findRule(S::kUnzip, m_ids.selfStart)->id, kSelfStartBase + 1);

  const std::vector<std::string> expected = {"vesk\tCreate denied self start rule for appId 21",
                                             "vesk\tCreate allowed self start rule for appId 21",
                                             "vesk\tCreate denied self start rule for appId 22"};
  EXPECT_EQ(selfStartLines(), expected);
}

TEST_F(EditsTest, SelfStartRuleTakesOverAUserRuleOfThePair) {
  // The first load is there to fill m_ids; the rules of the second load need the resource ids from
  // it.
  load();
  load({ruleRecord(7, S::kChess, m_ids.selfStart, 0, 3)});
  store().createSelfStartRule(S::kChess, true);
  CAppRulePtr rule = store().getRules()->findRule(S::kChess, m_ids.selfStart);
  // The user's rule is reused and keeps its id 7, although that lies outside the self-start range.
  // Its access goes from 0 to 3 and its flags from 3 to 1.
  EXPECT_EQ(rule->id, 7u);
  EXPECT_EQ(rule->access, 3u);
  EXPECT_EQ(rule->flags, 1u);  // the custom bit goes with the new access
}

TEST_F(EditsTest, DeleteSelfStartRuleLeavesTheUsersRule) {
  load();
  // Both ids lie in the self-start range. What protects the second rule is its flags value 3,
  // which marks it as customised by the user.
  load({ruleRecord(kSelfStartBase, S::kChess, m_ids.selfStart, 3),
        ruleRecord(kSelfStartBase + 1, S::kUnzip, m_ids.selfStart, 3, 3)});
  tesselsim::clearTrace();
  store().deleteSelfStartRule(S::kChess);
  store().deleteSelfStartRule(S::kUnzip);
  store().deleteSelfStartRule(S::kTool);  // has none
  EXPECT_FALSE(store().getRules()->findRule(S::kChess, m_ids.selfStart));
  EXPECT_TRUE(store().getRules()->findRule(S::kUnzip, m_ids.selfStart));
  EXPECT_EQ(selfStartLines(), (std::vector<std::string>{"vesk\tDelete self start rule for appId 21"}));
}

// The deletion goes by the rule's id: the first rule in list order with that id goes.
TEST_F(EditsTest, DeleteSelfStartRuleErasesByRuleId) {
  load();
  // The call below names kUnzip, and its self-start rule is the one that is looked up. The rule of
  // kChess has the same id and comes first in the list, so that is the one erased, although it
  // belongs to another application and another resource.
  load({ruleRecord(kSelfStartBase + 5, S::kChess, m_ids.saves, 3),
        ruleRecord(kSelfStartBase + 5, S::kUnzip, m_ids.selfStart, 3)});
  store().deleteSelfStartRule(S::kUnzip);
  EXPECT_EQ(currentRules(store()),
            (std::vector<std::string>{ruleLine(ruleRecord(kSelfStartBase + 5, S::kUnzip, m_ids.selfStart, 3))}));
}

TEST_F(EditsTest, DeleteSelfStartRulesKeepsGroupsUsersAndStrangers) {
  load();
  const std::vector<cAppRule> rules = {
      ruleRecord(kSelfStartBase, S::kChess, m_ids.selfStart, 3),           // goes
      ruleRecord(kSelfStartBase + 1, S::kUnzip, m_ids.selfStart, 3, 3),    // custom: stays
      ruleRecord(kSelfStartBase + 2, S::kGames, m_ids.selfStart, 3),       // group: stays
      ruleRecord(kSelfStartBase + 3, 900, m_ids.selfStart, 3),             // not in the tree: stays
      ruleRecord(kSelfStartBase + 4, S::kOnlineGame, m_ids.selfStart, 0),  // goes
      ruleRecord(kSelfStartBase + 6, S::kTool, m_ids.selfStart, 3, 0),     // inactive, not custom: goes
      ruleRecord(kSelfStartBase + 5, S::kChess, m_ids.saves, 3),           // another resource: stays
  };
  load(rules);
  tesselsim::clearTrace();
  store().deleteSelfStartRules();
  const std::vector<std::string> expected = {ruleLine(rules[1]), ruleLine(rules[2]), ruleLine(rules[3]),
                                             ruleLine(rules[6])};
  EXPECT_EQ(currentRules(store()), expected);
  // Unlike the deletion for a single application, the bulk deletion writes no trace line of its
  // own.
  EXPECT_TRUE(selfStartLines().empty());
}

enum class SelfStartEdit { Create, Delete, DeleteAll };

// One edit to try without the self-start privilege. name becomes the last part of the test's name.
struct NoResourceCase {
  const char* name;
  SelfStartEdit edit;
};

// googletest finds this function through the argument's namespace and uses it in failure messages;
// without it the parameter would be printed as raw bytes.
void PrintTo(const NoResourceCase& c, std::ostream* os) { *os << c.name; }

class SelfStartWithoutResource : public EditsTest, public ::testing::WithParamInterface<NoResourceCase> {};

// The lambda turns each case's name into a test name, so the names have to be unique and made of
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Edits, SelfStartWithoutResource,
                         ::testing::Values(NoResourceCase{"Create", SelfStartEdit::Create},
                                           NoResourceCase{"Delete", SelfStartEdit::Delete},
                                           NoResourceCase{"DeleteAll", SelfStartEdit::DeleteAll}),
                         [](const auto& info) { return std::string(info.param.name); });

// Without the type-15 privilege below QXPrivileges nothing changes and nothing is
// logged, even when another resource is named "QXSelfStart".
TEST_P(SelfStartWithoutResource, DoesNothing) {
  ResourceOptions options;
  options.selfStart = false;
  load({}, {}, options);
  // Stands in for the privilege: the rule loaded next has an id from the self-start range but lies
  // on this other resource. An edit that went by the id range or by the resource's name would
  // change it.
  const uint32_t named = m_ids.files;
  // The options have to be passed again, or this second load would bring the privilege back.
  load({ruleRecord(kSelfStartBase, S::kChess, named, 3)}, {}, options);
  const std::vector<std::string> before = currentRules(store());
  tesselsim::clearTrace();
  switch (GetParam().edit) {
    case SelfStartEdit::Create:
      store().createSelfStartRule(S::kChess, true);
      break;
    case SelfStartEdit::Delete:
      store().deleteSelfStartRule(S::kChess);
      break;
    case SelfStartEdit::DeleteAll:
      store().deleteSelfStartRules();
      break;
  }
  EXPECT_EQ(currentRules(store()), before);
  EXPECT_TRUE(traceTexts(500).empty());
}

// ---- consistency ----

struct ConsistencyCase {
  const char* name;
  uint32_t appId;
  int resource;   // 0 none, 1 saves, 2 letter, -1 absent id
  int resource2;  // the same for resId2
  bool expected;
};

void PrintTo(const ConsistencyCase& c, std::ostream* os) { *os << c.name; }

class RuleConsistency : public EditsTest, public ::testing::WithParamInterface<ConsistencyCase> {
 protected:
  // Turns the marks of a case into ids when the test runs. The cases are built before any test has
  // called load, so they cannot hold values from m_ids themselves.
  uint32_t resourceId(int which) const {
    switch (which) {
      case 1:
        return m_ids.saves;
      case 2:
        return m_ids.letter;
      case -1:
        return 4242;
    }
    return 0;
  }
};

// The application decides first. An unknown one fails at once, and a template passes even with two
// absent resources. An application id of 0 is not looked up, which leaves the decision to the
// resource. The first resource id must not be 0, while a 0 as the second means that there is none.
INSTANTIATE_TEST_SUITE_P(
    Rules, RuleConsistency,
    ::testing::Values(ConsistencyCase{"ApplicationAndResource", S::kChess, 1, 0, true},
                      ConsistencyCase{"GroupAndResource", S::kGames, 1, 0, true},
                      ConsistencyCase{"AbsentApplication", 900, 1, 0, false},
                      ConsistencyCase{"TemplateWithAbsentResource", S::kSetup, -1, -1, true},
                      ConsistencyCase{"ResourceIdZero", S::kChess, 0, 0, false},
                      ConsistencyCase{"AbsentResource", S::kChess, -1, 0, false},
                      ConsistencyCase{"SecondResourcePresent", S::kChess, 1, 2, true},
                      ConsistencyCase{"SecondResourceAbsent", S::kChess, 1, -1, false},
                      ConsistencyCase{"NoApplicationId", 0, 2, 0, true},
                      ConsistencyCase{"NoApplicationIdNoResource", 0, 0, 0, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_P(RuleConsistency, ChecksTheApplicationThenTheResources) {
  const ConsistencyCase& c = GetParam();
  load();
  // The rule is made by hand and never added to the store, so the answer comes from its fields and
  // the two trees alone. load has to run first, because resourceId reads m_ids.
  CAppRulePtr rule(new CAppRule(ruleRecord(5, c.appId, resourceId(c.resource), 3, 1, 3, resourceId(c.resource2)).fields()));
  EXPECT_EQ(store().isRuleConsistent(rule), c.expected);
}

TEST_F(EditsTest, NullRuleIsNotConsistent) {
  load();
  EXPECT_FALSE(store().isRuleConsistent(CAppRulePtr()));
}

// deleteApplication leaves the descendants' rules, and the next clean-up drops them.
TEST_F(EditsTest, DeleteApplicationThenMakeConsistent) {
  load();
  // Ids from 0x40000000 on belong to generated rules and the small ones to preset rules. The
  // deletion below treats the two kinds differently.
  const std::vector<cAppRule> rules = {
      ruleRecord(0x40000001, S::kGames, m_ids.saves, 0x3),      // generated rule of the removed group
      ruleRecord(0x40000002, S::kChess, m_ids.saves, 0x3),      // a descendant's generated rule
      ruleRecord(3, S::kOnlineGame, m_ids.letter, 0x1),         // a descendant's preset rule
      ruleRecord(0x40000004, S::kExplorer, m_ids.saves, 0x0),   // elsewhere
      ruleRecord(5, S::kGames, m_ids.letter, 0x7),              // preset rule of the removed group
      ruleRecord(6, S::kSetup, 4242, 0x7),                    // template: kept whatever its resource
  };
  load(rules);
  bool removed = false;
  // The last argument asks for the generated rules of this one id to go as well, which takes
  // rules[0]. The applications below the group leave the tree with it, but their rules stay, and
  // so does the group's preset rule.
  store().deleteApplication(S::kGames, removed, true);
  EXPECT_TRUE(removed);
  for (uint32_t id : {S::kGames, S::kOnline, S::kOnlineGame, S::kChess}) EXPECT_FALSE(app(id)) << id;
  EXPECT_TRUE(app(S::kUnzip));
  EXPECT_EQ(currentRules(store()), (std::vector<std::string>{ruleLine(rules[1]), ruleLine(rules[2]),
                                                              ruleLine(rules[3]), ruleLine(rules[4]),
                                                              ruleLine(rules[5])}));

  tesselsim::clearTrace();
  // True means that something was removed; the second call further down finds nothing left to do
  // and returns false. Generated or preset makes no difference here: a rule goes when its
  // application or resource is missing.
  EXPECT_TRUE(store().makeConsistent());
  EXPECT_EQ(currentRules(store()), (std::vector<std::string>{ruleLine(rules[3]), ruleLine(rules[5])}));
  // One line for each dropped rule, in list order. Application ids are printed as signed numbers,
  // so the group id 0x80000011 appears as -2147483631.
  const std::vector<std::string> expected = {
      "vesk\tmake rule list consistent...",
      "vesk\tdelete inconsistent rule (appId=21, resId=" + std::to_string(m_ids.saves) + ", access=00000003)",
      "vesk\tdelete inconsistent rule (appId=20, resId=" + std::to_string(m_ids.letter) + ", access=00000001)",
      "vesk\tdelete inconsistent rule (appId=-2147483631, resId=" + std::to_string(m_ids.letter) + ", access=00000007)",
      "vesk\trule list is consistent now, changed=1"};
  EXPECT_EQ(traceTexts(500), expected);

  EXPECT_FALSE(store().makeConsistent());
}

// The clean-up first drops the launch chains that name a removed application, so their
// rules go in the same pass.
TEST_F(EditsTest, MakeConsistentDropsBrokenLaunchChainsFirst) {
  load();
  load({ruleRecord(0x40000001, S::kChain, m_ids.saves, 0x3), ruleRecord(0x40000002, S::kExplorer, m_ids.saves, 0x3)});
  bool removed = false;
  // kChain is a launch chain that names kUnzip. The deletion leaves the chain in the tree, now
  // naming an application that is gone.
  store().deleteApplication(S::kUnzip, removed, false);
  ASSERT_TRUE(removed);
  ASSERT_TRUE(app(S::kChain));
  // The order inside this call matters. While the chain is still in the tree its rule looks
  // consistent, so checking the rules first would leave that rule behind until another clean-up.
  EXPECT_TRUE(store().makeConsistent());
  EXPECT_FALSE(app(S::kChain));
  EXPECT_EQ(currentRules(store()),
            (std::vector<std::string>{ruleLine(ruleRecord(0x40000002, S::kExplorer, m_ids.saves, 0x3))}));
}

TEST_F(EditsTest, DeleteApplicationFlags) {
  load();
  load({ruleRecord(0x40000001, S::kChess, m_ids.saves, 0x3), ruleRecord(2, S::kChess, m_ids.letter, 0x3)});
  bool removed = false;
  store().deleteApplication(S::kChess, removed, false);
  EXPECT_TRUE(removed);
  EXPECT_EQ(store().getRules()->size(), 2u);  // without the flag every rule stays

  // An absent id changes nothing, and never clears the caller's flag.
  removed = false;
  // The application is already gone, so nothing is reported as removed. Its generated rule is
  // erased even so, because the rules are picked by application id and not through the tree.
  store().deleteApplication(S::kChess, removed, true);
  EXPECT_FALSE(removed);
  removed = true;
  store().deleteApplication(900, removed, true);
  EXPECT_TRUE(removed);
  // The generated rule of the id went with the flag; the preset one stays.
  EXPECT_EQ(currentRules(store()), (std::vector<std::string>{ruleLine(ruleRecord(2, S::kChess, m_ids.letter, 0x3))}));
}

// ---- rule resets ----

TEST_F(EditsTest, ResetApplicationRulesBelowTheRoot) {
  load();
  const std::vector<cAppRule> rules = {
      ruleRecord(0x40000001, S::kChess, m_ids.saves, 0x3),         // generated: erased
      ruleRecord(2, S::kChess, m_ids.letter, 0x7, 3),              // custom preset with a default: reset
      ruleRecord(3, S::kChess, m_ids.files, 0x7, 3),               // custom preset, default of its id: reset
      ruleRecord(8, S::kChess, m_ids.skeleton.privileges, 0x7, 3),  // custom preset without a default: erased
      ruleRecord(4, S::kChess, m_ids.documents, 0x5),              // untouched preset: stays
      ruleRecord(0x40000005, S::kChess, 1, 0x3),                 // on the root itself: not below it
      ruleRecord(0x40000006, S::kChess, m_ids.selfStart, 0x3, 0),  // inactive: not found, stays
      ruleRecord(0x40000007, S::kUnzip, m_ids.saves, 0x3),         // another application
  };
  // The second list holds the default rules. A reset takes over the default's access and drops the
  // custom mark but keeps the rule's own application: rule 3 goes from access 7 back to 1 and
  // stays with kChess, although its default names kTool.
  load(rules, {ruleRecord(2, S::kChess, m_ids.letter, 0x1), ruleRecord(3, S::kTool, m_ids.files, 0x1)});
  // The default rule with id 3 belongs to another pair, but the reset goes by id.
  EXPECT_EQ(store().resetApplicationRules(S::kChess), 0u);
  EXPECT_EQ(currentRules(store()), (std::vector<std::string>{ruleLine(ruleRecord(2, S::kChess, m_ids.letter, 0x1)),
                                                              ruleLine(ruleRecord(3, S::kChess, m_ids.files, 0x1)),
                                                              ruleLine(rules[4]), ruleLine(rules[5]),
                                                              ruleLine(rules[6]), ruleLine(rules[7])}));
}

TEST_F(EditsTest, ResetApplicationRulesWithoutRulesIsNotFound) {
  load();
  load({ruleRecord(0x40000005, S::kChess, 1, 0x3)});
  // A rule on the root resource itself does not count as one below it. kChess therefore gets the
  // same not-found code as kTool, which has no rule at all.
  EXPECT_EQ(store().resetApplicationRules(S::kChess), 0x8000004Cu);
  EXPECT_EQ(store().resetApplicationRules(S::kTool), 0x8000004Cu);
}

// ---- group moves ----

struct MoveCase {
  const char* name;
  uint32_t appId;
  // The number handed to the move. Anything above 3 stands for level 3.
  uint32_t group;
  // The expected parent, which need not be the level's own group: an application that is already
  // somewhere below that group stays where it is.
  uint32_t parentAfter;
  bool notInDefaultAfter;
};

void PrintTo(const MoveCase& c, std::ostream* os) { *os << c.name; }

class MoveToGroup : public EditsTest, public ::testing::WithParamInterface<MoveCase> {};

// kChess sits in kGames, which lies below the level 1 group. A move to 1 therefore leaves it
// there, while 3 and 7 both take it to kUntrusted. Bit 0 is set after a real move to a level other
// than the default one, and also for kUnzip, which has no default group.
INSTANTIATE_TEST_SUITE_P(
    Groups, MoveToGroup,
    ::testing::Values(MoveCase{"SevenMeansUntrusted", S::kChess, 7, S::kUntrusted, true},
                      MoveCase{"ThreeIsUntrusted", S::kChess, 3, S::kUntrusted, true},
                      MoveCase{"AlreadyBelowTheGroup", S::kChess, 1, S::kGames, false},
                      // Flag bit 0 is left as it was when nothing moves.
                      MoveCase{"AlreadyThereKeepsBitZero", S::kOnlineGame, 1, S::kOnline, true},
                      MoveCase{"UntrustedToTrusted", S::kDropper, 0, S::kTrusted, true},
                      MoveCase{"NoDefaultGroup", S::kUnzip, 2, S::kHigh, true},
                      // The default group of 40 is level 3: 9 stands for it.
                      MoveCase{"AboveThreeIsAlreadyThere", S::kDropper, 9, S::kUntrusted, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_P(MoveToGroup, MovesByTheLevelTheNumberStandsFor) {
  const MoveCase& c = GetParam();
  load();
  EXPECT_EQ(store().moveApplicationToGroup(c.appId, c.group, nullptr), 0u);
  EXPECT_EQ(parentOf(c.appId), c.parentAfter);
  EXPECT_EQ(notInDefaultGroup(c.appId), c.notInDefaultAfter);
  // The level found through the tree has to agree with the limit: 7 and 9 both give 3, while 2
  // stays 2.
  EXPECT_EQ(levelOf(c.appId), static_cast<int32_t>(c.group > 3 ? 3 : c.group));
}

TEST_F(EditsTest, MoveToGroupOfAnAbsentApplication) {
  load();
  EXPECT_EQ(store().moveApplicationToGroup(900, 1, nullptr), 0x8000004Cu);
}

TEST_F(EditsTest, MoveToGroupUsesTheGivenApplication) {
  load();
  CApplicationPtr chess = app(S::kChess);
  // The application passed in takes precedence over the id. No application 900 exists, yet the
  // move succeeds and it is kChess that changes groups.
  EXPECT_EQ(store().moveApplicationToGroup(900, 2, chess), 0u);
  EXPECT_EQ(parentOf(S::kChess), S::kHigh);
}

// A move keeps the application's default group: moving it back there clears bit 0, and
// the revert finds its way home.
TEST_F(EditsTest, MoveAwayAndBackKeepsTheDefaultGroup) {
  load();
  ASSERT_EQ(store().moveApplicationToGroup(S::kChess, 3, nullptr), 0u);
  EXPECT_TRUE(notInDefaultGroup(S::kChess));
  EXPECT_EQ(app(S::kChess)->getGroupInfo().level, 1);

  // Coming back by level puts kChess directly under kLow and not into kGames, where it started.
  // Bit 0 is cleared all the same, since it depends on the level and not on the exact parent.
  ASSERT_EQ(store().moveApplicationToGroup(S::kChess, 1, nullptr), 0u);
  EXPECT_FALSE(notInDefaultGroup(S::kChess));
  EXPECT_EQ(parentOf(S::kChess), S::kLow);

  ASSERT_EQ(store().moveApplicationToGroup(S::kChess, 2, nullptr), 0u);
  EXPECT_TRUE(notInDefaultGroup(S::kChess));
  NameRecorder names;
  // Only the revert knows the exact group: it takes the application back into kGames and hands its
  // path to the callback.
  EXPECT_EQ(store().moveApplicationToDefaultGroup(app(S::kChess), names.callback()), 0u);
  EXPECT_EQ(parentOf(S::kChess), S::kGames);
  EXPECT_FALSE(notInDefaultGroup(S::kChess));
  EXPECT_EQ(names.names, (std::vector<std::u16string>{u"C:\\Games\\chess.exe"}));
}

// Other bits of the flags survive the bit-0 changes.
TEST_F(EditsTest, MovesChangeOnlyBitZero) {
  load();
  CApplicationPtr online = app(S::kOnlineGame);
  // Bit 0 has to be masked out because this application already has it set after loading. Without
  // the mask the last comparison of the flags would expect the bit to survive the revert.
  const uint64_t others = online->getFlags() & ~kAppFlagNotInDefaultGroup;
  store().moveApplicationToGroup(S::kOnlineGame, 0, nullptr);
  EXPECT_EQ(app(S::kOnlineGame)->getFlags(), others | kAppFlagNotInDefaultGroup);
  store().moveApplicationToDefaultGroup(app(S::kOnlineGame), nullptr);
  EXPECT_EQ(app(S::kOnlineGame)->getFlags(), others);
  EXPECT_EQ(parentOf(S::kOnlineGame), S::kOnline);
}

TEST_F(EditsTest, MoveToDefaultGroupResetsTheRules) {
  load();
  const std::vector<cAppRule> rules = {
      ruleRecord(0x40000001, S::kChess, m_ids.saves, 0x3),  // generated: erased
      ruleRecord(2, S::kChess, m_ids.letter, 0x7, 3),       // customised preset without a default: erased
      ruleRecord(3, S::kChess, m_ids.files, 0x7, 3),        // customised preset with a default: reset
  };
  load(rules, {ruleRecord(3, S::kChess, m_ids.files, 0x0)});
  // Moves the application away first, so that the revert has both a group to restore and rules to
  // reset.
  ASSERT_EQ(store().moveApplicationToGroup(S::kChess, 0, nullptr), 0u);
  // The revert treats the rules as resetApplicationRules does. Of the three only rule 3 has a
  // default: it stays, with its access back from 7 to 0.
  EXPECT_EQ(store().moveApplicationToDefaultGroup(app(S::kChess), nullptr), 0u);
  EXPECT_EQ(currentRules(store()), (std::vector<std::string>{ruleLine(ruleRecord(3, S::kChess, m_ids.files, 0x0))}));
  EXPECT_EQ(parentOf(S::kChess), S::kGames);
}

TEST_F(EditsTest, MoveToDefaultGroupWithoutADefaultGroup) {
  load();
  ASSERT_EQ(store().moveApplicationToGroup(S::kUnzip, 3, nullptr), 0u);
  NameRecorder names;
  EXPECT_EQ(store().moveApplicationToDefaultGroup(app(S::kUnzip), names.callback()), 0u);
  // No default group: it stays where it is, but it no longer counts as moved.
  EXPECT_EQ(parentOf(S::kUnzip), S::kUntrusted);
  EXPECT_FALSE(notInDefaultGroup(S::kUnzip));
  // The callback is called although the parent did not change, so a call does not mean that the
  // application was moved.
  EXPECT_EQ(names.names, (std::vector<std::u16string>{u"C:\\Tools\\unzip.exe"}));
}

TEST_F(EditsTest, MoveGroupToDefaultGroupCallsNoCallback) {
  load();
  NameRecorder names;
  // A group, and a null application in the next call, are accepted with code 0 but never reach the
  // callback.
  EXPECT_EQ(store().moveApplicationToDefaultGroup(app(S::kGames), names.callback()), 0u);
  EXPECT_TRUE(names.names.empty());
  EXPECT_EQ(store().moveApplicationToDefaultGroup(nullptr, names.callback()), 0u);
  EXPECT_TRUE(names.names.empty());
}

TEST_F(EditsTest, MoveToDefaultGroupRecursiveInPreOrder) {
  load();
  ASSERT_EQ(store().moveApplicationToGroup(S::kChess, 3, nullptr), 0u);
  // kDropper is already in its default group, so the bit is set by hand. It shows that the revert
  // clears the bit even where there is nothing to move.
  app(S::kDropper)->addFlags(kAppFlagNotInDefaultGroup);
  NameRecorder names;
  // Both applications have to be reached although kChess leaves the group during the revert.
  // kDropper is named first because kChess was moved into the group only after it.
  EXPECT_EQ(store().moveApplicationToDefaultGroupRecursive(S::kUntrusted, names.callback()), 0u);
  EXPECT_EQ(names.names, (std::vector<std::u16string>{u"C:\\Temp\\dropper.exe", u"C:\\Games\\chess.exe"}));
  EXPECT_EQ(parentOf(S::kChess), S::kGames);
  EXPECT_EQ(parentOf(S::kDropper), S::kUntrusted);
  EXPECT_FALSE(notInDefaultGroup(S::kChess));
  EXPECT_FALSE(notInDefaultGroup(S::kDropper));
  // The group itself is not moved and an absent group moves nothing.
  EXPECT_EQ(parentOf(S::kUntrusted), S::kRoot);
  names.names.clear();
  EXPECT_EQ(store().moveApplicationToDefaultGroupRecursive(0x80000099, names.callback()), 0u);
  EXPECT_TRUE(names.names.empty());
}

TEST_F(EditsTest, MoveToDefaultGroupRecursiveSkipsGroupsInTheCallback) {
  load();
  app(S::kOnlineGame)->addFlags(kAppFlagNotInDefaultGroup);
  NameRecorder names;
  // The revert also goes into nested groups: online.exe lies in kOnline, which comes before kChess
  // in pre-order. kOnline itself is passed on the way without a callback.
  EXPECT_EQ(store().moveApplicationToDefaultGroupRecursive(S::kGames, names.callback()), 0u);
  EXPECT_EQ(names.names, (std::vector<std::u16string>{u"C:\\Games\\online.exe", u"C:\\Games\\chess.exe"}));
  EXPECT_FALSE(notInDefaultGroup(S::kOnlineGame));
  EXPECT_EQ(parentOf(S::kOnlineGame), S::kOnline);
}

// A template application has no node the tree can find by id: reverting the group that
// holds it must leave it where it is, once.
TEST_F(EditsTest, MoveToDefaultGroupRecursiveLeavesTemplatesAlone) {
  load();
  auto tree = store().getApplicationTree();
  // Counts nodes by walking the whole tree, since looking up the id would not find a template. The
  // shared lock is needed during the walk and ends with the lambda, so it is not held while the
  // revert changes the tree.
  auto nodesOf = [&tree](uint32_t id) {
    CApplicationTree::SharedHolder hold(*tree);
    int n = 0;
    for (auto it = tree->begin(); tree->is_valid(it); ++it)
      if (it->getId() == id) ++n;
    return n;
  };
  NameRecorder names;
  EXPECT_EQ(store().moveApplicationToDefaultGroupRecursive(S::kHigh, names.callback()), 0u);
  // Exactly one node: 0 would mean that the revert lost the template, 2 that it inserted it a
  // second time.
  EXPECT_EQ(nodesOf(S::kSetup), 1);
  EXPECT_EQ(nodesOf(S::kTool), 1);
  EXPECT_EQ(names.names, (std::vector<std::u16string>{u"C:\\Downloads\\setup*.exe", u"C:\\Downloads\\tool.exe"}));
}

// ---- trusted-application resources ----

class TrustedAppsEdits : public EditsTest {
 protected:
  // Loads the usual settings plus application 50, which is in the trusted group but has no path.
  // The checker gets its tree after setConfig, so that it watches the one the store uses from then
  // on. Tests call this before anything else because it also fills m_ids.
  void loadWithEmptyName() {
    CVeskSettings settings;
    m_ids = fillSettings(settings);
    vesktest::AppRecordTreeBuilder(settings.appRoot).app(50, S::kTrusted, u"");
    store().setConfig(settings);
    m_checker.watchedTree = store().getApplicationTree().get();
  }
  // Answers from its list of excluded paths, and records each question and whether the watched
  // tree was locked at that moment.
  FakeExclusionChecker m_checker;
};

using Call = FakeExclusionChecker::Call;

TEST_F(TrustedAppsEdits, UpdateFollowsTheTrustedGroup) {
  loadWithEmptyName();
  const std::u16string explorer = u"C:\\Windows\\explorer.exe";
  const std::u16string notepad = u"C:\\Windows\\System32\\notepad.exe";
  // With notepad excluded from the start, the first update must make a resource for explorer
  // alone, although both are in the trusted group.
  m_checker.excluded = {notepad};

  EXPECT_TRUE(store().updateTrustedAppResources(m_checker));
  EXPECT_EQ(trustedPaths(), (std::vector<std::u16string>{explorer}));
  // Asked for the applications in pre-order (not for groups or the unnamed one), as no
  // particular process, and never while a tree's lock was held.
  EXPECT_EQ(m_checker.calls, (std::vector<Call>{{0, 0, explorer}, {0, 0, notepad}}));
  EXPECT_EQ(m_checker.callsUnderLock, 0u);
  CResourcePtr group = store().getResourceTree()->getItem(kProtectedGroupId);
  ASSERT_TRUE(group);
  EXPECT_EQ(group->parentId(), m_ids.skeleton.systemData);

  // Nothing has changed since the last update. The result tells whether the resources were
  // changed, so false is the normal answer here and not an error.
  EXPECT_FALSE(store().updateTrustedAppResources(m_checker));

  // From here on the list of exclusions changes while the group does not. Lifting the exclusion
  // adds notepad behind explorer, and excluding explorer then removes its existing resource.
  m_checker.excluded.clear();
  EXPECT_TRUE(store().updateTrustedAppResources(m_checker));
  EXPECT_EQ(trustedPaths(), (std::vector<std::u16string>{explorer, notepad}));

  m_checker.excluded = {explorer};
  EXPECT_TRUE(store().updateTrustedAppResources(m_checker));
  EXPECT_EQ(trustedPaths(), (std::vector<std::u16string>{notepad}));
  EXPECT_EQ(m_checker.callsUnderLock, 0u);
}

TEST_F(TrustedAppsEdits, UpdateFollowsMovesOutOfTheGroup) {
  loadWithEmptyName();
  ASSERT_TRUE(store().updateTrustedAppResources(m_checker));
  // The move alone does not touch the resources. The update after it has to find that notepad is
  // no longer trusted, and reports a change.
  ASSERT_EQ(store().moveApplicationToGroup(S::kNotepad, 2, nullptr), 0u);
  EXPECT_TRUE(store().updateTrustedAppResources(m_checker));
  EXPECT_EQ(trustedPaths(), (std::vector<std::u16string>{u"C:\\Windows\\explorer.exe"}));
}

TEST_F(TrustedAppsEdits, UpdateWithoutSystemDataFails) {
  ResourceOptions options;
  options.processContainers = false;
  CVeskSettings settings;
  fillSettings(settings, options);
  // Without the parent group the trusted-application group cannot be made.
  settings.resourceRoot.children.clear();
  store().setConfig(settings);
  EXPECT_FALSE(store().updateTrustedAppResources(m_checker));
  // Both trusted applications are asked about before the missing parent group ends the update.
  // Here false means that it failed, not that everything was up to date.
  EXPECT_EQ(m_checker.calls.size(), 2u);
}

TEST_F(TrustedAppsEdits, AddOnePathKeepsTheOthers) {
  loadWithEmptyName();
  ASSERT_TRUE(store().updateTrustedAppResources(m_checker));
  // Drops the questions asked by the update, so that the list at the end holds just the five from
  // the calls below.
  m_checker.calls.clear();

  // The path needs no application in the trusted group. The new member goes behind the existing
  // ones and can be found by the last part of its path, new.exe.
  EXPECT_TRUE(store().addTrustedAppResource(u"C:\\Apps\\new.exe", m_checker));
  EXPECT_EQ(trustedPaths(), (std::vector<std::u16string>{u"C:\\Windows\\explorer.exe",
                                                         u"C:\\Windows\\System32\\notepad.exe", u"C:\\Apps\\new.exe"}));
  CResourcePtr added = store().getResourceTree()->findByName(u"new.exe");
  ASSERT_TRUE(added);
  EXPECT_EQ(added->parentId(), kProtectedGroupId);

  // Present already, or excluded: nothing added.
  EXPECT_FALSE(store().addTrustedAppResource(u"C:\\Apps\\new.exe", m_checker));
  EXPECT_FALSE(store().addTrustedAppResource(u"C:\\Games\\saves", m_checker));  // another file resource has it
  m_checker.excluded = {u"C:\\Apps\\other.exe", u""};
  EXPECT_FALSE(store().addTrustedAppResource(u"C:\\Apps\\other.exe", m_checker));
  EXPECT_FALSE(store().addTrustedAppResource(nullptr, m_checker));
  EXPECT_EQ(trustedPaths().size(), 3u);
  // Each call asks the checker exactly once, also for the two paths that some resource already
  // has, so the question comes before the search for an existing resource.
  EXPECT_EQ(m_checker.calls, (std::vector<Call>{{0, 0, u"C:\\Apps\\new.exe"},
                                              {0, 0, u"C:\\Apps\\new.exe"},
                                              {0, 0, u"C:\\Games\\saves"},
                                              {0, 0, u"C:\\Apps\\other.exe"},
                                              {0, 0, u""}}));
}

TEST_F(TrustedAppsEdits, IsNotExcludedAsksByName) {
  loadWithEmptyName();
  m_checker.excluded = {u"C:\\Games\\chess.exe"};
  EXPECT_FALSE(CSolvikConfig::isNotExcluded(m_checker, *app(S::kChess)));
  EXPECT_TRUE(CSolvikConfig::isNotExcluded(m_checker, *app(S::kUnzip)));
  // Application 50 has no path but is asked about here all the same. The update of the trusted
  // resources, in contrast, leaves it out before it gets to the checker.
  EXPECT_TRUE(CSolvikConfig::isNotExcluded(m_checker, *app(50)));
  EXPECT_EQ(m_checker.calls,
            (std::vector<Call>{{0, 0, u"C:\\Games\\chess.exe"}, {0, 0, u"C:\\Tools\\unzip.exe"}, {0, 0, u""}}));
}

}  // namespace
}  // namespace storetest
