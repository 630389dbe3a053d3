// The rule list: construction and write-back, the id ranges, the edits the settings
// store and the rule manager make, and the reads of outside callers.
#include <algorithm>
#include <deque>
#include <stdexcept>
#include <string>
#include <vector>

#include "config/rules/CAppRules.h"
#include "support/resource_records.h"
#include "support/vesk_test.h"

namespace {

using namespace solvik::vesk;

struct R {
  uint32_t id, flags, type, appId, resId, resId2, access;
};

cAppRule record(const R& r) {
  cAppRule c;
  c.id = r.id;
  c.flags = r.flags;
  c.type = r.type;
  c.appId = r.appId;
  c.resId = r.resId;
  c.resId2 = r.resId2;
  c.access = r.access;
  return c;
}

bool same(const cAppRule& c, const R& r) {
  return c.id == r.id && c.flags == r.flags && c.type == r.type && c.appId == r.appId && c.resId == r.resId &&
         c.resId2 == r.resId2 && c.access == r.access;
}

class RulesTest : public vesktest::VeskTest {
 protected:
  void SetUp() override {
    VeskTest::SetUp();
    vesktest::registerResourceRecordTypes();
  }

  // A rule list made from settings records; the vector is freed before the list is
  // handed out.
  static std::unique_ptr<CAppRules> load(const std::vector<R>& rules) {
    cAppRuleVector settings;
    for (const R& r : rules) EXPECT_EQ(settings.push_back(record(r)), 0u);
    return std::make_unique<CAppRules>(settings);
  }

  static std::vector<uint32_t> ids(const CAppRules& rules) {
    std::vector<uint32_t> out;
    rules.forEachRule([&](const CAppRulePtr& r) { out.push_back(r->id); });
    return out;
  }
};

// ---- construction and convert ----

TEST_F(RulesTest, ConvertAfterConstructionPutsPacketRulesLast) {
  const std::vector<R> settings = {
      {5, 1, 3, 10, 100, 0, 0x3},
      {0x40000001, 1, 4, 0, 200, 201, 0x7},   // packet rule
      {6, 3, 3, 11, 100, 0, 0x30},
      {7, 1, 4, 7, 300, 0, 0x1},              // type 4 of an application: an application rule
      {0x40000002, 0, 4, 0, 202, 0, 0x0},     // packet rule, inactive
      {9, 1, 3, 10, 100, 0, 0x333},           // repeats the pair of the first: dropped
  };
  auto rules = load(settings);
  EXPECT_EQ(rules->size(), 3u);

  auto lines = traceTexts(500);
  ASSERT_EQ(lines.size(), settings.size()) << "every record is logged, the dropped one too";
  EXPECT_EQ(lines[0],
            "vesk\tCAppRules::CAppRules(), application rule: id=00000005, type=00000003, resId=00000064, "
            "resId2=00000000, appId=0000000A, access=00000003");
  EXPECT_EQ(lines[1],
            "vesk\tCAppRules::CAppRules(), packet firewall rule: id=40000001, type=00000004, resId=000000C8, "
            "resId2=000000C9, appId=00000000, access=00000007");
  EXPECT_EQ(lines[5].substr(0, 47), "vesk\tCAppRules::CAppRules(), application rule: ");

  EXPECT_EQ(rules->findRule(0, 200), nullptr) << "packet rules are not application rules";
  ASSERT_NE(rules->findRule(7, 300), nullptr);
  CAppRulePtr first = rules->findRule(10, 100);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->id, 5u) << "the first record of a pair stays";
  EXPECT_EQ(first->index(), 0u);
  EXPECT_EQ(rules->findRule(7, 300)->index(), 3u);

  tesselsim::clearTrace();
  cAppRuleVector out;
  ASSERT_EQ(out.push_back(record({99, 1, 3, 1, 1, 0, 0})), 0u);  // emptied first
  ASSERT_EQ(rules->convert(out), 0u);
  const std::vector<R> expected = {settings[0], settings[2], settings[3], settings[1], settings[4]};
  ASSERT_EQ(out.size(), expected.size());
  for (uint32_t i = 0; i < out.size(); ++i) EXPECT_TRUE(same(out[i], expected[i])) << i;
  EXPECT_EQ(out[0].header(), 1u);
  auto written = traceTexts(500);
  ASSERT_EQ(written.size(), 5u);
  EXPECT_EQ(written[0],
            "vesk\tCAppRules::convert(), application rule: id=00000005, type=00000003, resId=00000064, "
            "resId2=00000000, appId=0000000A, access=00000003");
  EXPECT_EQ(written[3],
            "vesk\tCAppRules::convert(), packet firewall rule: id=40000001, type=00000004, resId=000000C8, "
            "resId2=000000C9, appId=00000000, access=00000007");
  clearRuleRecords(out);
}

TEST_F(RulesTest, ConvertReportsARecordItCouldNotPlace) {
  auto rules = load({{1, 1, 3, 1, 1, 0, 0}, {2, 1, 3, 1, 2, 0, 0}, {3, 1, 4, 0, 5, 0, 0}, {4, 1, 4, 0, 6, 0, 0}});
  cAppRuleVector out;
  // The first block holds the two application rules; growing it for the first packet
  // rule fails, the second packet rule grows it again.
  tesselsim::failHeapAllocation(2);
  EXPECT_EQ(rules->convert(out), 0x80000041u);
  ASSERT_EQ(out.size(), 3u);
  EXPECT_EQ(out[2].id, 4u);
  clearRuleRecords(out);

  // Whichever allocation fails, at most one record is lost, the code says so, and
  // nothing leaks (the fixture counts the blocks).
  for (uint32_t nth = 1; nth <= 4; ++nth) {
    SCOPED_TRACE(nth);
    cAppRuleVector again;
    tesselsim::failHeapAllocation(nth);
    tessel::result_t r = rules->convert(again);
    tesselsim::failHeapAllocation(0);
    EXPECT_EQ(again.size(), r ? 3u : 4u);
    if (nth == 1) {
      EXPECT_EQ(r, 0u) << "the first reserve is retried for the first record";
    }
    clearRuleRecords(again);
  }
}

// ---- ids ----

struct IdCase {
  const char* what;
  std::vector<uint32_t> ids;  // application rules
  uint32_t selfStart, generated;
};

TEST_F(RulesTest, NextRuleIdPerRange) {
  const IdCase cases[] = {
      {"empty list", {}, 0x20000000, 0x40000000},
      {"one of each range", {0x20000004, 0x40000007}, 0x20000005, 0x40000008},
      {"settings ids never raise either", {0x1FFFFFFF, 0x5, 0x100}, 0x20000000, 0x40000000},
      {"largest, not last", {0x20000009, 0x20000002, 0x4000000A, 0x40000001}, 0x2000000A, 0x4000000B},
      {"generated ids stay out of the self-start range", {0x7FFFFFF0}, 0x20000000, 0x7FFFFFF1},
      {"top of the self-start range", {0x3FFFFFFF}, 0x40000000, 0x40000000},
  };
  for (const IdCase& c : cases) {
    std::vector<R> settings;
    uint32_t res = 1;
    for (uint32_t id : c.ids) settings.push_back({id, 1, 3, 1, res++, 0, 0});
    settings.push_back({0x4FFFFFFF, 1, 4, 0, 99, 0, 0});  // a packet rule counts for neither
    auto rules = load(settings);
    CAppRules::SharedHolder hold(*rules);
    EXPECT_EQ(rules->getNextRuleId(true), c.selfStart) << c.what;
    EXPECT_EQ(rules->getNextRuleId(false), c.generated) << c.what;
  }
}

// ---- setRule ----

struct SetCase {
  const char* what;
  std::vector<R> before;
  uint32_t access;
  bool selfStart, custom;
  R expected;  // the rule returned, afterwards
  uint32_t count;
};

TEST_F(RulesTest, SetRuleTable) {
  const SetCase cases[] = {
      {"new generated rule", {}, 0x3, false, false, {0x40000000, 1, 3, 5, 6, 0, 0x3}, 1},
      {"new custom self-start rule", {{0x20000003, 1, 3, 9, 9, 0, 0}}, 0x0, true, true,
       {0x20000004, 3, 3, 5, 6, 0, 0x0}, 2},
      {"same access: custom stays clear", {{7, 1, 2, 5, 6, 4, 0x3}}, 0x3, false, true, {7, 1, 2, 5, 6, 4, 0x3}, 1},
      {"same access: custom bit stays set", {{7, 3, 2, 5, 6, 4, 0x3}}, 0x3, true, false, {7, 3, 2, 5, 6, 4, 0x3}, 1},
      {"other access, custom false clears the bit", {{7, 3, 2, 5, 6, 4, 0x3}}, 0x7, false, false,
       {7, 1, 2, 5, 6, 4, 0x7}, 1},
      {"other access, custom true sets the bit", {{7, 0x11, 2, 5, 6, 4, 0x3}}, 0x0, false, true,
       {7, 0x13, 2, 5, 6, 4, 0x0}, 1},
      {"an inactive rule holds the pair: returned as it is", {{7, 0, 2, 5, 6, 4, 0x3}}, 0x7, false, true,
       {7, 0, 2, 5, 6, 4, 0x3}, 1},
  };
  for (const SetCase& c : cases) {
    auto rules = load(c.before);
    CAppRulePtr rule = rules->setRule(3, 5, 6, c.access, c.selfStart, c.custom);
    ASSERT_NE(rule, nullptr) << c.what;
    EXPECT_TRUE(same(*rule, c.expected)) << c.what << ": id " << std::hex << rule->id << " flags " << rule->flags
                                         << " access " << rule->access;
    EXPECT_EQ(rules->size(), c.count) << c.what;
    bool listed = false;
    rules->forEachRule([&](const CAppRulePtr& r) { listed |= r == rule; });
    EXPECT_TRUE(listed) << c.what << ": the rule returned is in the list";
  }
}

TEST_F(RulesTest, NewRuleFields) {
  auto rules = load({});
  CAppRulePtr rule = rules->setRule(3, 5, 6, 0x44, false, false);
  EXPECT_EQ(rule->resId2, 0u);
  EXPECT_EQ(rule->index(), 0u);
  EXPECT_EQ(rule->header(), 1u);
  EXPECT_EQ(rules->findRule(5, 6), rule);
  CAppRulePtr next = rules->setRule(3, 5, 7, 0, false, false);
  EXPECT_EQ(next->id, 0x40000001u);
}

TEST_F(RulesTest, LaunchChainRules) {
  auto rules = load({{0x40000010, 1, 3, 1, 1, 0, 0}});
  CAppRulePtr deny = rules->setLaunchChainRule(4, 8, true);
  EXPECT_TRUE(same(*deny, {0x40000011, 3, 3, 4, 8, 0, 7}));
  CAppRulePtr allow = rules->setLaunchChainRule(4, 9, false);
  EXPECT_TRUE(same(*allow, {0x40000012, 3, 2, 4, 9, 0, 0}));
  // An existing pair takes the new access; its type stays.
  CAppRulePtr again = rules->setLaunchChainRule(4, 8, false);
  EXPECT_EQ(again, deny);
  EXPECT_TRUE(same(*again, {0x40000011, 3, 3, 4, 8, 0, 0}));
}

TEST_F(RulesTest, InsertKeepsTheFirstRuleOfAPair) {
  auto rules = load({});
  AppRuleFields f;
  f.id = 1;
  f.appId = 2;
  f.resId = 3;
  CAppRulePtr first(new CAppRule(f));
  f.id = 2;
  CAppRulePtr second(new CAppRule(f));
  EXPECT_TRUE(rules->insertRule(first));
  EXPECT_FALSE(rules->insertRule(second));
  EXPECT_FALSE(rules->insertRule(nullptr));
  EXPECT_EQ(rules->findRule(2, 3), first);
  EXPECT_EQ(rules->size(), 1u);
}

// ---- lookups ----

TEST_F(RulesTest, Lookups) {
  auto rules = load({
      {0x40000001, 1, 3, 1, 10, 0, 0x3},
      {0x40000002, 0, 3, 1, 11, 0, 0x7},  // inactive
      {0x3FFFFFFF, 1, 3, 1, 12, 0, 0x1},  // active, below the generated range
      {5, 3, 3, 2, 10, 0, 0x2},
      {6, 1, 3, 3, 10, 0, 0x2},
  });
  EXPECT_EQ(rules->findRule(1, 11), nullptr) << "inactive";
  uint32_t access = 0xABCD;
  EXPECT_TRUE(rules->getGeneratedRuleAccess(1, 10, access));
  EXPECT_EQ(access, 3u);
  access = 0xABCD;
  EXPECT_FALSE(rules->getGeneratedRuleAccess(1, 11, access));
  EXPECT_FALSE(rules->getGeneratedRuleAccess(1, 12, access));
  EXPECT_FALSE(rules->getGeneratedRuleAccess(9, 9, access));
  EXPECT_EQ(access, 0xABCDu) << "untouched";

  EXPECT_TRUE(rules->hasCustomRule(2));
  EXPECT_FALSE(rules->hasCustomRule(1));
  EXPECT_FALSE(rules->hasCustomRule(3));

  CAppRules::RuleDeque out = {nullptr, nullptr};
  rules->getResourceRules(10, out);
  ASSERT_EQ(out.size(), 3u);
  EXPECT_EQ(out[0]->appId, 1u);
  EXPECT_EQ(out[1]->appId, 2u);
  EXPECT_EQ(out[2]->appId, 3u);
  rules->getResourceRules(77, out);
  EXPECT_TRUE(out.empty());

#if VESK_CHECKED_BUILD
  EXPECT_THROW(rules->findRuleNoLock(2, 10), std::logic_error) << "checked builds insist on the hold";
#endif
  CAppRules::SharedHolder hold(*rules);
  EXPECT_EQ(rules->findRuleNoLock(2, 10)->id, 5u);
  EXPECT_EQ(rules->findRuleNoLock(1, 11), nullptr);
}

// ---- erasures ----

TEST_F(RulesTest, Erasures) {
  auto rules = load({
      {8, 1, 3, 1, 1, 0, 0},
      {8, 1, 3, 1, 2, 0, 0},  // the same id again
      {0x40000001, 1, 3, 2, 1, 0, 0},
      {0xC0000000, 1, 3, 2, 2, 0, 0},
      {0x80000000, 1, 3, 2, 3, 0, 0},
      {0x40000002, 1, 3, 3, 1, 0, 0},
  });
  EXPECT_TRUE(rules->eraseRuleById(8));
  EXPECT_EQ(rules->findRule(1, 1), nullptr) << "the first in insertion order";
  EXPECT_NE(rules->findRule(1, 2), nullptr);
  EXPECT_FALSE(rules->eraseRuleById(99));

  EXPECT_TRUE(rules->eraseGeneratedRules(2));
  EXPECT_EQ(ids(*rules), (std::vector<uint32_t>{8, 0x80000000, 0x40000002})) << "bit 0x40000000 decides";
  EXPECT_FALSE(rules->eraseGeneratedRules(2));

  // eraseRule goes by the pair, whatever object is handed in.
  AppRuleFields f;
  f.appId = 3;
  f.resId = 1;
  CAppRulePtr probe(new CAppRule(f));
  EXPECT_TRUE(rules->eraseRule(probe));
  EXPECT_FALSE(rules->eraseRule(probe));
  EXPECT_EQ(ids(*rules), (std::vector<uint32_t>{8, 0x80000000}));
}

// ---- resetRulesForResources ----

TEST_F(RulesTest, ResetRulesForResources) {
  auto rules = load({
      {0x40000001, 1, 3, 10, 1, 0, 0x3},  // generated: erased
      {5, 3, 3, 10, 2, 0, 0x3},           // custom preset with a default rule: access back
      {6, 3, 3, 10, 3, 0, 0x3},           // custom preset without one: erased
      {7, 1, 3, 10, 4, 0, 0x3},           // untouched preset: stays
      {0x40000002, 0, 3, 10, 5, 0, 0x3},  // inactive: not seen
      {0x40000003, 1, 3, 11, 1, 0, 0x3},  // another application
  });
  std::vector<CAppRule> defaults;
  AppRuleFields d;
  d.id = 4;
  d.access = 0x11;
  defaults.emplace_back(d);
  d.id = 5;
  d.access = 0x22;
  defaults.emplace_back(d);
  d.id = 5;
  d.access = 0x99;  // a later default with the same id is not taken
  defaults.emplace_back(d);

  const uint32_t none[] = {5, 6};
  EXPECT_FALSE(rules->resetRulesForResources(10, none, defaults)) << "only an inactive rule and nothing";
  const uint32_t all[] = {1, 2, 3, 4, 5, 6};
  EXPECT_TRUE(rules->resetRulesForResources(10, all, defaults));
  EXPECT_EQ(rules->findRule(10, 1), nullptr);
  ASSERT_NE(rules->findRule(10, 2), nullptr);
  EXPECT_EQ(rules->findRule(10, 2)->access, 0x22u);
  EXPECT_EQ(rules->findRule(10, 2)->flags, 1u) << "custom bit cleared";
  EXPECT_EQ(rules->findRule(10, 3), nullptr);
  EXPECT_EQ(rules->findRule(10, 4)->access, 0x3u);
  EXPECT_EQ(ids(*rules), (std::vector<uint32_t>{5, 7, 0x40000002, 0x40000003}));
}

// ---- getCustomRuleLevel ----

TEST_F(RulesTest, CustomRuleLevel) {
  auto rules = load({
      {5, 1, 3, 1, 1, 0, 0},           // app 1: preset, does not count
      {0x40000001, 1, 3, 20, 1, 0, 0},  // group 20: generated
      {6, 2, 3, 3, 1, 0, 0},           // app 3: custom
      {0x40000002, 0, 3, 4, 1, 0, 0},   // app 4: generated, inactive, still counts
  });
  struct Case {
    std::deque<uint32_t> ids;
    uint32_t level;
  } cases[] = {
      {{1, 20, 30}, 2}, {{3, 20}, 1}, {{20}, 1},     {{1, 30}, 0},
      {{30, 3}, 2},     {{4}, 1},     {{20, 3}, 1},  {{}, 0},
  };
  for (const Case& c : cases) {
    std::string text;
    for (uint32_t id : c.ids) text += std::to_string(id) + " ";
    EXPECT_EQ(rules->getCustomRuleLevel(c.ids), c.level) << "{" << text << "}";
  }
  auto empty = load({});
  EXPECT_EQ(empty->getCustomRuleLevel({}), 0u);
}

// ---- copyRulesFromTemplate ----

TEST_F(RulesTest, TemplateCopiesGetConsecutiveIds) {
  auto rules = load({
      {7, 3, 3, 100, 1, 4, 0x3},
      {0x40000010, 1, 2, 55, 9, 0, 0x0},
      {0x40000003, 1, 3, 100, 2, 0, 0x7},
      {0x20000001, 0, 3, 100, 3, 0, 0x1},
      {8, 1, 3, 200, 2, 0, 0x5},  // the target already has resource 2
  });
  rules->copyRulesFromTemplate(100, 200);
  EXPECT_EQ(rules->size(), 7u);
  std::vector<const CAppRule*> copies;
  std::vector<CAppRulePtr> all;
  rules->forEachRule([&](const CAppRulePtr& r) { all.push_back(r); });
  for (const CAppRulePtr& r : all)
    if (r->appId == 200) copies.push_back(r.get());
  ASSERT_EQ(copies.size(), 3u);
  EXPECT_TRUE(same(*copies[0], {8, 1, 3, 200, 2, 0, 0x5})) << "the target's own rule stays";
  EXPECT_TRUE(same(*copies[1], {0x40000011, 3, 3, 200, 1, 4, 0x3}));
  EXPECT_TRUE(same(*copies[2], {0x40000013, 0, 3, 200, 3, 0, 0x1})) << "0x40000012 went to the refused copy";
  EXPECT_EQ(copies[1]->index(), 0u);

  EXPECT_EQ(traceTexts(400), (std::vector<std::string>{
                                 "vesk\tcopy app rules from template: fromAppId=100, toAppId=200",
                                 "vesk\tcopy app rules: total=3",
                                 "vesk\tcopy app rule (appId=200, resId=1, access=00000003)",
                                 "vesk\tcopy app rule (appId=200, resId=2, access=00000007)",
                                 "vesk\tcopy app rule (appId=200, resId=3, access=00000001)",
                                 "vesk\tcopy app rules from template is done.",
                             }));

  // A second copy counts the first one's ids.
  rules->copyRulesFromTemplate(100, 300);
  CAppRulePtr later = rules->findRule(300, 1);
  ASSERT_NE(later, nullptr);
  EXPECT_EQ(later->id, 0x40000014u);
  EXPECT_EQ(rules->findRule(300, 2)->id, 0x40000015u);
}

// ---- makeConsistent ----

TEST_F(RulesTest, MakeConsistentErasesFailingRules) {
  auto rules = load({{1, 1, 3, 5, 0, 0, 0x3}, {2, 1, 3, 5, 6, 0, 0x7}, {3, 1, 3, 0, 7, 0, 0x30}});
  std::vector<uint32_t> asked;
  bool changed = rules->makeConsistent([&](const CAppRulePtr& r) {
    asked.push_back(r->id);
#if VESK_CHECKED_BUILD
    EXPECT_EQ(solvik::spinLocksHeldByCurrentThread(), 1u) << "the list's lock, and only that";
#endif
    return r->resId != 0 && r->appId != 0;
  });
  EXPECT_TRUE(changed);
  EXPECT_EQ(asked, (std::vector<uint32_t>{1, 2, 3}));
  EXPECT_EQ(ids(*rules), (std::vector<uint32_t>{2}));
  EXPECT_EQ(traceTexts(500).back(), "vesk\trule list is consistent now, changed=1");
  auto lines = traceTexts(500);
  ASSERT_GE(lines.size(), 4u);
  EXPECT_EQ(lines[lines.size() - 4], "vesk\tmake rule list consistent...");
  EXPECT_EQ(lines[lines.size() - 3], "vesk\tdelete inconsistent rule (appId=5, resId=0, access=00000003)");
  EXPECT_EQ(lines[lines.size() - 2], "vesk\tdelete inconsistent rule (appId=0, resId=7, access=00000030)");

  tesselsim::clearTrace();
  EXPECT_FALSE(rules->makeConsistent([](const CAppRulePtr&) { return true; }));
  EXPECT_EQ(traceTexts(500), (std::vector<std::string>{"vesk\tmake rule list consistent...",
                                                        "vesk\trule list is consistent now, changed=0"}));
}

// ---- outside readers ----

TEST_F(RulesTest, PacketRulesCopyAndInOrderWalk) {
  auto rules = load({{1, 1, 4, 0, 10, 0, 0}, {2, 1, 3, 5, 6, 0, 0}, {3, 1, 4, 0, 11, 0, 0}, {4, 1, 3, 5, 7, 0, 0}});
  CAppRules::RuleDeque packets = rules->copyPacketRules();
  ASSERT_EQ(packets.size(), 2u);
  EXPECT_EQ(packets[0]->id, 1u);
  EXPECT_EQ(packets[1]->id, 3u);
  EXPECT_EQ(packets[0]->refCount(), 2u) << "shared with the list";
  EXPECT_EQ(ids(*rules), (std::vector<uint32_t>{2, 4}));
  // The edits never see the packet rules.
  EXPECT_FALSE(rules->eraseRuleById(1));
  rules->getResourceRules(10, packets);
  EXPECT_TRUE(packets.empty());
}

}  // namespace
