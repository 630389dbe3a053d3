/*
 * Feeds JSON, partly from fixture files and partly from inline text, through the loader and
 * compares the resulting CVeskSettings with literal values. Tree nodes are picked by position or
 * by name, their payloads are reached through dataOf, and rules are flattened into RuleFields so
 * that a whole row is compared at once. Since rules and parentIds refer to nodes by id, the tests
 * read the trees first and build the expected rule rows from ids found there. The last test
 * repeats one load while the root heap refuses a different allocation each time, and checks that
 * the count of live blocks returns to its starting value.
 */
#include <cstring>

#include "config/records/data/DeviceInfo.h"
#include "config/records/data/RegKeyInfo.h"
#include "config/records/data/Severity.h"
#include "config/records/data/VeskNetZone.h"
#include "config/records/data/cPrivilege.h"
#include "config/records/data/cResourceData.h"
#include "settings_json_fixture.h"
#include "support/resource_records.h"

namespace settingsjsontest {
namespace {

using solvik::vesk::cPrivilege;
using solvik::vesk::cResourceData;
using solvik::vesk::DeviceInfo;
using solvik::vesk::RegKeyInfo;
using solvik::vesk::Severity;
using solvik::vesk::VeskNetZone;

// Gives the payload of a resource as a T, or null when the node is null, has no data or carries
// another kind. The interface id has to be compared before the casts, because static_cast checks
// nothing at run time.
template <class T>
const T* dataOf(const cResource* r) {
  if (!r || !r->data || r->data.get()->getIID() != T::kIID) return nullptr;
  // The cast goes up to tessel::cRecord first and from there down to the concrete record type.
  return static_cast<const T*>(static_cast<const tessel::cRecord*>(r->data.get()));
}

// A flat copy of a rule in the order id, flags, type, app, res, res2, access. Expected rows are
// brace-initialised in this order and all members have the same type, so a swapped pair compiles
// and only shows as a failing comparison.
struct RuleFields {
  uint32_t id, flags, type, app, res, res2, access;
  bool operator==(const RuleFields&) const = default;
};
RuleFields fieldsOf(const cAppRule& r) { return {r.id, r.flags, r.type, r.appId, r.resId, r.resId2, r.access}; }
// GoogleTest picks this operator up to print both rows when a comparison fails. std::hex stays in
// force for the whole line, so type is printed in hex as well, though without a prefix.
std::ostream& operator<<(std::ostream& out, const RuleFields& r) {
  return out << std::hex << "{id 0x" << r.id << " flags 0x" << r.flags << " type " << r.type << " app 0x" << r.app
             << " res 0x" << r.res << " res2 0x" << r.res2 << " access 0x" << r.access << "}";
}

using SettingsJsonLoad = SettingsJsonTest;

TEST_F(SettingsJsonLoad, ExamplePolicyBuildsTheSkeletonThePolicyAndItsRules) {
  auto s = veskjson::load(dataPath("example_policy.json"));
  // Fields expected to keep their defaults are compared with a freshly built record, so these
  // checks follow along when a default changes.
  const CVeskSettings defaults;

  EXPECT_EQ(s->isDefaultDenyMode, 1u);
  EXPECT_EQ(s->rescanMinutes, defaults.rescanMinutes);
  EXPECT_EQ(s->reservedWord, defaults.reservedWord);
  EXPECT_EQ(s->firewall.flags, defaults.firewall.flags);

  // The application tree: the root, the four trust groups at the product's ids, the
  // policy's group under the low-restricted one.
  EXPECT_EQ(s->appRoot.id, 0x80000001u);
  // A root names itself as its parent; the resource root below does the same with id 1.
  EXPECT_EQ(s->appRoot.parentId, 0x80000001u);
  EXPECT_EQ(text(s->appRoot.m_sName), u"Applications");
  ASSERT_EQ(s->appRoot.children.size(), 4u);
  // The ids have a gap after 0x80000003, so they are listed and not computed from the index.
  const uint32_t trustIds[] = {0x80000003, 0x80000005, 0x80000006, 0x80000007};
  const char16_t* trustNames[] = {u"QXAppTrusted", u"QXAppRestrictedLow", u"QXAppRestrictedHi", u"QXAppUntrusted"};
  for (uint32_t i = 0; i < 4; ++i) {
    EXPECT_EQ(s->appRoot.children[i].id, trustIds[i]);
    EXPECT_EQ(s->appRoot.children[i].parentId, 0x80000001u);
    EXPECT_EQ(text(s->appRoot.children[i].m_sName), trustNames[i]);
    // Holders are compared by address: each must point at the root inside this very record, not at
    // some temporary used while loading.
    EXPECT_EQ(s->appRoot.children[i].holder, &s->appRoot);
  }
  const cApplication& low = s->appRoot.children[1];
  ASSERT_EQ(low.children.size(), 1u);
  const cApplication& games = low.children[0];
  EXPECT_EQ(text(games.m_sName), u"Games");
  // Groups and plain applications are numbered from separate starts. Games has a child and gets
  // 0x80001000, the first group id, while game.exe below it is a leaf and gets 1000.
  EXPECT_EQ(games.id, 0x80001000u);
  EXPECT_EQ(games.parentId, 0x80000005u);
  EXPECT_EQ(games.holder, &low);
  ASSERT_EQ(games.children.size(), 1u);
  const cApplication& game = games.children[0];
  EXPECT_EQ(text(game.m_sName), u"C:\\Games\\game.exe");
  EXPECT_EQ(game.id, 1000u);
  EXPECT_EQ(game.parentId, 0x80001000u);
  EXPECT_EQ(game.hash, 0x1122334455667788ull);
  EXPECT_EQ(game.flags, 0u);
  EXPECT_TRUE(game.groupPath.empty());

  // The resource tree: the well-known groups, 52 privileges, the containers at 5198.
  EXPECT_EQ(s->resourceRoot.id, 1u);
  EXPECT_EQ(s->resourceRoot.parentId, 1u);
  const cResource* privileges = resourceNamed(*s, u"QXPrivileges");
  ASSERT_NE(privileges, nullptr);
  EXPECT_EQ(privileges->parentId, 1u);
  // The group node itself carries no payload; only its children do.
  EXPECT_EQ(privileges->data.get(), nullptr);
  ASSERT_EQ(privileges->children.size(), 52u);
  // Privilege types start at 1 and children at 0, so type t sits at index t - 1. Type 15 is
  // therefore children[14], the QXSelfStart node that the second rule refers to further down.
  for (uint32_t t = 1; t <= 52; ++t) {
    const cResource& p = privileges->children[t - 1];
    const cPrivilege* data = dataOf<cPrivilege>(&p);
    ASSERT_NE(data, nullptr) << t;
    EXPECT_EQ(data->m_nType, t);
    EXPECT_EQ(p.parentId, privileges->id);
    EXPECT_EQ(p.flags, 0x20u);
  }
  EXPECT_EQ(text(privileges->children[14].name), u"QXSelfStart");
  const cResource* containers = resourceNamed(*s, u"QXProcessContainers");
  ASSERT_NE(containers, nullptr);
  EXPECT_EQ(containers->id, 5198u);
  EXPECT_EQ(containers->parentId, 1u);
  // Only the presence of these groups is checked: resourceNamed searches the whole tree from the
  // root, so their place and order are left open.
  const char16_t* groups[] = {u"QXAuxPrivileges",  u"QXSourceNoContainer",      u"QXDestNoContainer",
                              u"QXDestAppTrusted", u"QXDestAppUntrusted",       u"QXSystemData",
                              u"QXResExludeList",  u"QXWhiteListCmdExcludeList"};
  for (const char16_t* name : groups) EXPECT_NE(resourceNamed(*s, name), nullptr) << vesktest::utf8(containers->name);
  const cResource* saves = resourceNamed(*s, u"saves");
  ASSERT_NE(saves, nullptr);
  EXPECT_EQ(saves->parentId, 1u);
  EXPECT_EQ(saves->flags, 0x20u);
  const cResourceData* file = dataOf<cResourceData>(saves);
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(text(file->Path), u"C:\\Games\\saves");
  EXPECT_EQ(file->Recursive, 1u);
  EXPECT_EQ(file->Operation, 0);
  EXPECT_TRUE(vesktest::holderLinksHold(s->resourceRoot));

  ASSERT_EQ(s->rules.size(), 2u);
  // The ids of saves and of this privilege depend on how many nodes were numbered before them, so
  // the expected rows take them from the tree.
  const uint32_t selfStart = privileges->children[14].id;
  // One rule names the leaf 1000, the next one the group 0x80001000, which shows that the app
  // field takes both kinds of id.
  EXPECT_EQ(fieldsOf(s->rules[0]), (RuleFields{1, 1, 3, 1000, saves->id, 0, 0x3333}));
  EXPECT_EQ(fieldsOf(s->rules[1]), (RuleFields{0x40000001, 3, 3, 0x80001000, selfStart, 0, 1}));
  ASSERT_EQ(s->defaultRules.size(), 1u);
  EXPECT_EQ(fieldsOf(s->defaultRules[0]), (RuleFields{1, 1, 3, 1000, saves->id, 0, 0}));
}

// Ids are handed out after "under" has placed the nodes, in pre-order, past the ids
// given anywhere in the tree; parentIds follow the placement unless given.
TEST_F(SettingsJsonLoad, IdsSkipGivenOnesAndFollowThePlacement) {
  // The given ids 1000, 1002 and 0x80001000 are skipped wherever they stand. In pre-order the
  // leaves get a 1001, c 1003, wrong 1004, v 1005 and u 1006; the groups get g 0x80001001, empty
  // group 0x80001002 and later 0x80001003.
  auto s = veskjson::loadText(R"({
    "applications": [
      { "name": "a" },
      { "id": 1000, "name": "b" },
      { "name": "g", "ref": "g", "children": [ { "name": "c" }, { "name": "wrong", "parentId": 77 } ] },
      { "name": "u", "under": "@later" },
      { "id": "0x80001000", "name": "h" },
      { "name": "QXAppUntrusted" },
      { "name": "empty group", "children": [] },
      { "name": "later", "ref": "later" },
      { "name": "v", "under": "@g", "parentId": "@later" },
      { "id": 1002, "parentId": 0, "name": "given" }
    ],
    "resources": [
      { "name": "r" },
      { "name": "QXProcessContainers", "children": [ { "name": "inside" } ] },
      { "id": 1001, "name": "given" },
      { "name": "s", "flags": "0x10022" }
    ] })");

  const auto& apps = s->appRoot.children;
  // Ten entries stand at the top level of the document, but u and v have moved under other nodes,
  // which leaves eight.
  ASSERT_EQ(apps.size(), 8u);
  struct Expect {
    const char16_t* name;
    uint32_t id;
    uint32_t parentId;
  };
  // An empty children array is enough to make a group, and so is a child that arrives through
  // "under", as with later. QXAppUntrusted gets its fixed id from its name. The last row shows
  // that a parentId of 0 counts as given and is not replaced by the root's id.
  const Expect expected[] = {
      {u"a", 1001, 0x80000001},
      {u"b", 1000, 0x80000001},
      {u"g", 0x80001001, 0x80000001},
      {u"h", 0x80001000, 0x80000001},
      {u"QXAppUntrusted", 0x80000007, 0x80000001},
      {u"empty group", 0x80001002, 0x80000001},
      {u"later", 0x80001003, 0x80000001},
      {u"given", 1002, 0},
  };
  for (uint32_t i = 0; i < 8; ++i) {
    EXPECT_EQ(text(apps[i].m_sName), expected[i].name) << i;
    EXPECT_EQ(apps[i].id, expected[i].id) << i;
    EXPECT_EQ(apps[i].parentId, expected[i].parentId) << i;
  }
  // g: its own children, then v placed after them (v keeps its given parent).
  const cApplication& g = apps[2];
  ASSERT_EQ(g.children.size(), 3u);
  EXPECT_EQ(text(g.children[0].m_sName), u"c");
  EXPECT_EQ(g.children[0].id, 1003u);
  EXPECT_EQ(g.children[0].parentId, 0x80001001u);
  EXPECT_EQ(text(g.children[1].m_sName), u"wrong");
  EXPECT_EQ(g.children[1].id, 1004u);
  // No node has the id 77; a given parentId is stored without being matched against the tree.
  EXPECT_EQ(g.children[1].parentId, 77u);
  EXPECT_EQ(text(g.children[2].m_sName), u"v");
  EXPECT_EQ(g.children[2].id, 1005u);
  // v sits in g's children but names later as its parent, so placement and parentId can disagree
  // when the document asks for it.
  EXPECT_EQ(g.children[2].parentId, 0x80001003u);
  // u went under a node that comes later in the document.
  const cApplication& later = apps[6];
  ASSERT_EQ(later.children.size(), 1u);
  EXPECT_EQ(text(later.children[0].m_sName), u"u");
  // u is the fourth entry of the document yet gets the last leaf id, because numbering runs only
  // after it has been placed under later.
  EXPECT_EQ(later.children[0].id, 1006u);
  EXPECT_EQ(later.children[0].parentId, 0x80001003u);

  const auto& res = s->resourceRoot.children;
  ASSERT_EQ(res.size(), 4u);
  // Resources are numbered apart from applications: 1000 is in use in both trees. Here 1001 is
  // given, so the handed-out ids run 1000, 1002, 1003, with 5198 fixed by the container's name.
  EXPECT_EQ(res[0].id, 1000u);
  EXPECT_EQ(res[1].id, 5198u);
  ASSERT_EQ(res[1].children.size(), 1u);
  EXPECT_EQ(res[1].children[0].id, 1002u);
  EXPECT_EQ(res[1].children[0].parentId, 5198u);
  EXPECT_EQ(res[2].id, 1001u);
  EXPECT_EQ(res[3].id, 1003u);
  EXPECT_EQ(res[3].flags, 0x10022u);
  for (const cResource& r : res) EXPECT_EQ(r.parentId, 1u);
}

TEST_F(SettingsJsonLoad, RootsRulesAndEveryScalarBlock) {
  // Numbers may be written as JSON numbers or as hex strings, and the two forms are mixed on
  // purpose across the blocks.
  auto s = veskjson::loadText(R"({
    "taskSettings": { "words": [1, 2, 3], "word": 0 },
    "config": { "fileAndRegState": 1, "flags": "0x8000000000000001", "ISR1": 255, "ISR2": "0x7",
                "passThroughValue": 9, "reserved": "0x0", "defaultGroup": "@mine", "uncategorizedGroupId": 3,
                "ClearExistingTempAppMin": 4294967295 },
    "firewall": { "state": 0, "flags": "0x1", "guiSettings": 1, "filteringMode": 2, "workingMode": 4, "askMode": 5 },
    "categorizer": { "indexPath": "C:\\idx", "cachePath": "D:\\cache", "value": 6 },
    "applicationRoot": { "id": "0x80000002", "name": "Apps", "flags": 16,
                         "children": [ { "name": "first" } ] },
    "applications": [ { "name": "mine", "ref": "mine", "children": [] } ],
    "resourceRoot": { "name": "Res", "flags": 0, "children": [ { "name": "x", "ref": "x", "severity": 2 } ] },
    "rules": [ { "app": "@mine", "res": "@x" }, { "id": 1, "type": 4, "app": 0, "res": "@x", "res2": "@x" },
               { "app": "0x10", "res": 32, "access": 4294967295 } ] })");

  EXPECT_EQ(s->m_taskWords[0], 1u);
  EXPECT_EQ(s->m_taskWords[2], 3u);
  // Only three words were given; the entry after them reads zero.
  EXPECT_EQ(s->m_taskWords[3], 0u);
  EXPECT_EQ(s->m_taskWord, 0u);
  EXPECT_EQ(s->fileAndRegState, 1u);
  // The value uses both the top and the bottom bit of 64, so a detour through a double or a 32-bit
  // field would lose one of them.
  EXPECT_EQ(s->flags, 0x8000000000000001ull);
  EXPECT_EQ(s->ISR1, 255);
  EXPECT_EQ(s->ISR2, 7);
  // Some keys differ from the field they fill: passThroughValue goes to analysisWord, reserved to
  // reservedWord, and the categorizer's value to configValue.
  EXPECT_EQ(s->analysisWord, 9u);
  EXPECT_EQ(s->reservedWord, 0u);
  EXPECT_EQ(s->uncategorizedGroupId, 3u);
  EXPECT_EQ(s->ClearExistingTempAppMin, 0xFFFFFFFFu);
  EXPECT_EQ(s->firewall.state, 0u);
  EXPECT_EQ(s->firewall.flags, 1u);
  EXPECT_EQ(s->firewall.askMode, 5u);
  EXPECT_EQ(text(s->categorizer.indexPath), u"C:\\idx");
  EXPECT_EQ(text(s->categorizer.cachePath), u"D:\\cache");
  EXPECT_EQ(s->categorizer.configValue, 6u);

  // The root's own children come before the top-level ones; its parent is itself.
  EXPECT_EQ(s->appRoot.id, 0x80000002u);
  EXPECT_EQ(s->appRoot.parentId, 0x80000002u);
  EXPECT_EQ(s->appRoot.flags, 16u);
  ASSERT_EQ(s->appRoot.children.size(), 2u);
  EXPECT_EQ(text(s->appRoot.children[0].m_sName), u"first");
  EXPECT_EQ(s->appRoot.children[0].parentId, 0x80000002u);
  const cApplication& mine = s->appRoot.children[1];
  EXPECT_EQ(mine.id, 0x80001000u);
  // config stands before applications in the text, so "@mine" can be resolved only once the whole
  // tree has its ids.
  EXPECT_EQ(s->defaultGroup, mine.id);

  EXPECT_EQ(s->resourceRoot.flags, 0u);
  ASSERT_EQ(s->resourceRoot.children.size(), 1u);
  const cResource& x = s->resourceRoot.children[0];
  ASSERT_NE(dataOf<Severity>(&x), nullptr);
  EXPECT_EQ(dataOf<Severity>(&x)->Type, 2u);

  // Missing rule ids run past the given one.
  ASSERT_EQ(s->rules.size(), 3u);
  // The second rule gives id 1, so the first gets 2 and the third 3. Left-out fields become flags
  // 1, type 3, and zero for res2 and access.
  EXPECT_EQ(fieldsOf(s->rules[0]), (RuleFields{2, 1, 3, mine.id, x.id, 0, 0}));
  EXPECT_EQ(fieldsOf(s->rules[1]), (RuleFields{1, 1, 4, 0, x.id, x.id, 0}));
  // Plain numbers are taken as they are: neither 0x10 nor 32 is the id of a node in this document.
  EXPECT_EQ(fieldsOf(s->rules[2]), (RuleFields{3, 1, 3, 0x10, 32, 0, 0xFFFFFFFF}));
  EXPECT_TRUE(s->defaultRules.empty());
}

TEST_F(SettingsJsonLoad, EveryDataKindAndApplicationField) {
  // Each resource below uses a different key for its payload, and that key alone decides which
  // record type is built. Severity is covered by the test above.
  auto s = veskjson::loadText(R"({
    "applications": [ { "name": "app", "ref": "app", "flags": "0x204001", "info": "a,/b,/c",
                        "groupPath": "QXAppRestrictedLow/Games", "launchChain": [ "@app", 7, "0x8" ],
                        "items": [ { "first": 1, "second": 2, "values": [3, 4] }, {} ] } ],
    "resources": [
      { "name": "p", "privilege": 52 },
      { "name": "z", "netzone": "0x11" },
      { "name": "f", "file": { "Path": "C:\\f", "Recursive": 2, "Operation": -3 } },
      { "name": "k", "regkey": { "KeyPath": "HKLM\\x", "KeyValue": "v", "Recursive": 1, "emptyValue": 1 } },
      { "name": "d", "device": { "ClassGUID": "{guid}", "TypeName": "Camera" } },
      { "name": "empty file", "file": {} } ] })");

  const cApplication& app = s->appRoot.children[0];
  EXPECT_EQ(app.flags, 0x204001u);
  EXPECT_EQ(text(app.sInfo), u"a,/b,/c");
  EXPECT_EQ(text(app.groupPath), u"QXAppRestrictedLow/Games");
  ASSERT_EQ(app.launchChain.size(), 3u);
  // A node may refer to itself: "@app" inside app's own launch chain becomes the id the node is
  // given later. The other two entries are a number and a hex string.
  EXPECT_EQ(app.launchChain[0], app.id);
  EXPECT_EQ(app.launchChain[1], 7u);
  EXPECT_EQ(app.launchChain[2], 8u);
  ASSERT_EQ(app.items.size(), 2u);
  EXPECT_EQ(app.items[0].firstValue, 1u);
  EXPECT_EQ(app.items[0].secondValue, 2u);
  ASSERT_EQ(app.items[0].values.size(), 2u);
  EXPECT_EQ(app.items[0].values[1], 4u);
  // An empty object still adds an item, with zero values and an empty list.
  EXPECT_EQ(app.items[1].firstValue, 0u);
  EXPECT_TRUE(app.items[1].values.empty());

  const auto& r = s->resourceRoot.children;
  ASSERT_EQ(r.size(), 6u);
  EXPECT_EQ(dataOf<cPrivilege>(&r[0])->m_nType, 52u);
  EXPECT_EQ(dataOf<VeskNetZone>(&r[1])->Id, 0x11u);
  const cResourceData* f = dataOf<cResourceData>(&r[2]);
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(text(f->Path), u"C:\\f");
  EXPECT_EQ(f->Recursive, 2u);
  // Operation is signed, so a negative number has to survive the load.
  EXPECT_EQ(f->Operation, -3);
  const RegKeyInfo* k = dataOf<RegKeyInfo>(&r[3]);
  ASSERT_NE(k, nullptr);
  EXPECT_EQ(text(k->KeyPath), u"HKLM\\x");
  EXPECT_EQ(text(k->KeyValue), u"v");
  EXPECT_EQ(k->Recursive, 1);
  EXPECT_EQ(k->EmptyValue, 1);
  const DeviceInfo* d = dataOf<DeviceInfo>(&r[4]);
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(text(d->ClassGUID), u"{guid}");
  EXPECT_EQ(text(d->TypeName), u"Camera");
  // "file": {} is not the same as having no "file": the key creates a cResourceData whose fields
  // stay at their defaults.
  const cResourceData* empty = dataOf<cResourceData>(&r[5]);
  ASSERT_NE(empty, nullptr);
  EXPECT_TRUE(empty->Path.empty());
}

// UTF-8 becomes UTF-16 (a pair for a character past the BMP); nameUnits carries what
// JSON cannot, a lone surrogate or a zero unit.
TEST_F(SettingsJsonLoad, TextsAreUtf16AndNameUnitsAreTakenAsTheyStand) {
  auto s = veskjson::loadText(R"({
    "applications": [ { "name": "C:\\Spiele\\Über\\😀.exe" },
                      { "nameUnits": [ 65, "0xD800", 0, 66 ] } ] })");
  // The emoji U+1F600 lies past the BMP and takes two units, 0xD83D and 0xDE00.
  EXPECT_EQ(text(s->appRoot.children[0].m_sName), u"C:\\Spiele\\\u00DCber\\\U0001F600.exe");
  // The length has to be passed, since the constructor without it would stop at the zero unit and
  // keep only two of the four.
  const std::u16string units(u"A\xD800\0B", 4);
  EXPECT_EQ(text(s->appRoot.children[1].m_sName), units);
  // The length counts the zero unit too; text() relies on this, as it copies by length and not up
  // to the first zero.
  EXPECT_EQ(s->appRoot.children[1].m_sName.length(), 4u);
}

// An included document loads first: arrays are joined in include order, objects merge
// key by key and the includer's value wins. Include paths are relative to the file
// that names them.
TEST_F(SettingsJsonLoad, IncludesMergeBelowTheIncluder) {
  auto s = veskjson::load(dataPath("include/top.json"));
  EXPECT_EQ(s->rescanMinutes, 7u);         // top over base
  EXPECT_EQ(s->clearAppMin, 10u);          // base only
  EXPECT_EQ(s->clearExistingAppMin, 20u);  // middle only
  EXPECT_EQ(s->firewall.state, 0u);        // base
  EXPECT_EQ(s->firewall.askMode, 2u);      // middle
  EXPECT_EQ(s->firewall.workingMode, 3u);  // default
  EXPECT_EQ(text(s->categorizer.indexPath), u"C:\\base\\index");
  EXPECT_EQ(text(s->categorizer.cachePath), u"C:\\top\\cache");

  // The order base, middle, top shows that an include's entries are put in front of those of the
  // document that names it.
  ASSERT_EQ(s->appRoot.children.size(), 3u);
  EXPECT_EQ(text(s->appRoot.children[0].m_sName), u"base.exe");
  EXPECT_EQ(text(s->appRoot.children[1].m_sName), u"middle.exe");
  EXPECT_EQ(text(s->appRoot.children[2].m_sName), u"top.exe");
  ASSERT_EQ(s->rules.size(), 2u);
  // Missing rule ids are counted over the joined list, giving 1 and 2, and both rules point at the
  // one resource taken here although their applications come from different places in the list.
  const uint32_t baseRes = s->resourceRoot.children[0].id;
  EXPECT_EQ(fieldsOf(s->rules[0]), (RuleFields{1, 1, 3, s->appRoot.children[0].id, baseRes, 0, 0x10}));
  EXPECT_EQ(fieldsOf(s->rules[1]), (RuleFields{2, 1, 3, s->appRoot.children[2].id, baseRes, 0, 0x20}));
}

// A text load resolves its includes against the folder of the name it is given.
TEST_F(SettingsJsonLoad, TextIncludesResolveAgainstTheOrigin) {
  // The second argument only names the text; its folder is where skeleton.json is looked for.
  // "@QXAppTrusted" is not defined in the text itself, so references must be resolved after the
  // include has been merged.
  auto s = veskjson::loadText(R"({ "include": "skeleton.json",
      "applications": [ { "under": "@QXAppTrusted", "name": "C:\\tool.exe" } ] })",
                              dataPath("inline.json"));
  const cApplication* tool = appNamed(*s, u"C:\\tool.exe");
  ASSERT_NE(tool, nullptr);
  EXPECT_EQ(tool->parentId, 0x80000003u);
}

// Every step that takes root-heap memory can be refused: the load then fails with a
// message, and what it had built is freed.
TEST_F(SettingsJsonLoad, RefusedHeapBlocksFailTheLoadAndLeakNothing) {
  // The policy has texts, nested nodes, a launch chain, items, two payload kinds and both rule
  // lists, so that refusals hit many different steps of the load.
  const char* policy = R"({
    "categorizer": { "indexPath": "C:\\i" },
    "applications": [ { "name": "g", "children": [ { "name": "a", "info": "x,/y,/z", "launchChain": [1],
                        "items": [ { "values": [1, 2] } ] } ] } ],
    "resources": [ { "name": "f", "file": { "Path": "C:\\f" } }, { "name": "p", "privilege": 1 } ],
    "rules": [ { "app": 1, "res": 2 } ], "defaultRules": [ { "id": 1 } ] })";
  // Taken before the first load; every round must come back to exactly this count.
  const uint32_t before = tesselsim::heapLiveBlocks();
  uint32_t failures = 0;
  // Round nth refuses the nth allocation, so the failure moves one step further each time. The
  // first round that loads needs fewer than nth allocations and ends the loop. 200 is only a cap,
  // to be raised if the policy grows past it.
  for (uint32_t nth = 1; nth < 200; ++nth) {
    tesselsim::failHeapAllocation(nth);
    bool loaded = false;
    try {
      // The settings live only inside the try block, so they are already destroyed when the live
      // blocks are counted below.
      auto s = veskjson::loadText(policy, "heap.json");
      loaded = true;
    } catch (const veskjson::Error& e) {
      ++failures;
      EXPECT_EQ(e.file(), "heap.json");
      EXPECT_NE(e.message().find("the root heap refused"), std::string::npos) << e.what();
    }
    // Disarms the refusal before anything else runs; in the round that loads it has not fired yet
    // and would otherwise hit a later allocation.
    tesselsim::failHeapAllocation(0);
    ASSERT_EQ(tesselsim::heapLiveBlocks(), before) << "allocation " << nth;
    if (loaded) break;
  }
  // Guards against a refusal that never fires: the first round would then load, and every check
  // above would pass without testing anything.
  EXPECT_GT(failures, 10u);
}

}  // namespace
}  // namespace settingsjsontest
