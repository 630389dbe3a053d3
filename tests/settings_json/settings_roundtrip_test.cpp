/*
 * Checks the writer against the loader: settings are written to JSON, read back, compared field by
 * field and written again. The input is a loaded example, a default record and the record from
 * buildRich, which is filled without the loader so that a mistake shared by reading and writing is
 * less likely to cancel out. One test changes single fields to show that the comparison itself
 * notices them. The remaining tests pin the written form: key order, left-out defaults, hex ids,
 * and names kept as units.
 */
#include <gmock/gmock.h>

#include <functional>
#include <regex>

#include "config/records/data/DeviceInfo.h"
#include "config/records/data/RegKeyInfo.h"
#include "config/records/data/Severity.h"
#include "config/records/data/VeskNetZone.h"
#include "config/records/data/cResourceData.h"
#include "settings_json_fixture.h"
#include "support/app_records.h"
#include "support/resource_records.h"

namespace settingsjsontest {
namespace {

using json = nlohmann::ordered_json;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

// The arguments follow the order of the written keys: id, flags, type, app, res, res2, access.
// They share one type, so the compiler does not notice a swapped pair.
cAppRule rule(uint32_t id, uint32_t flags, uint32_t type, uint32_t app, uint32_t res, uint32_t res2, uint32_t access) {
  cAppRule r;
  r.id = id;
  r.flags = flags;
  r.type = type;
  r.appId = app;
  r.resId = res;
  r.resId2 = res2;
  r.access = access;
  return r;
}

// The result points into the tree itself, so changes made through it change the record under test.
cApplication* findApp(cApplication& root, uint32_t id) { return cApplication::findById(root, id); }

// A record with every field away from its default somewhere, built without the loader:
// texts past the BMP and a name JSON cannot carry, a parent id that names no parent,
// items and a launch chain, every data kind, rules with every field.
void buildRich(CVeskSettings& s) {
  // Each word gets its own value, 0x100 to 0x107, so that a shifted or swapped index shows up.
  for (uint32_t i = 0; i < 8; ++i) s.m_taskWords[i] = 0x100 + i;
  s.m_taskWord = 0;
  s.fileAndRegState = 0;
  s.devicesState = 1;
  s.permissionsState = 3;
  s.hiOfLowResticted = 51;
  s.hiOfHiResticted = 71;
  s.rescanMinutes = 16;
  s.clearAppMin = 1;
  s.clearExistingAppMin = 2;
  // All sixteen hex digits differ, and the value is too large for a double to hold exactly, so a
  // lossy number path would change it.
  s.flags = 0xFEDCBA9876543210ull;
  s.defaultGroup = 0x80000006;
  s.uncategorizedGroupId = 0x80000011;
  s.analyzeTimeout = 0;
  s.analysisWord = 8;
  s.ISR1 = 255;
  s.ISR2 = 1;
  s.isDefaultDenyMode = 1;
  s.reservedWord = 0;
  s.videoCamAccessControlMode = 0;
  s.videoCamControlled = 0;
  s.terminateAudioStreamsWithVideo = 1;
  s.ClearTempAppMin = 0xFFFFFFFF;
  s.ClearExistingTempAppMin = 5;
  s.firewall.state = 2;
  s.firewall.flags = 0;
  s.firewall.guiSettings = 1;
  s.firewall.filteringMode = 0;
  s.firewall.workingMode = 0;
  s.firewall.askMode = 9;
  // The ASSERT macros return from this function only, which is why it returns void and why callers
  // wrap it in ASSERT_NO_FATAL_FAILURE; without that a test would go on with a half-filled record.
  ASSERT_EQ(s.categorizer.indexPath.assign(u"C:\\Index \u00E9\U0001F600"), 0u);
  ASSERT_EQ(s.categorizer.cachePath.assign(u"D:\\cache"), 0u);
  s.categorizer.configValue = 3;

  // The skeleton has to be there first, as the applications added next hang under its
  // low-restricted group.
  vesktest::buildAppSkeleton(s.appRoot);
  vesktest::AppRecordTreeBuilder(s.appRoot, u"Application root")
      .app(50, vesktest::AppSkeleton::kLow, u"C:\\\u00DCbung\\\U0001F600.exe", 0x1F, 0xFFFFFFFFFFFFFFFFull, u"a,/b,/c",
           u"QXAppRestrictedLow/Games")
      .app(51, vesktest::AppSkeleton::kLow, u"", 0, 0);
  s.appRoot.flags = 0x40;
  s.appRoot.hash = 0x41;
  // A lone surrogate and a zero unit in a name.
  const char16_t broken[] = {u'x', 0xD800, 0, u'y'};
  cApplication* odd = findApp(s.appRoot, 51);
  ASSERT_NE(odd, nullptr);
  // The units are copied straight into the buffer and the length is set by hand, so the zero at
  // index 2 does not end the name. reserve comes first because the writes below rely on the room
  // it makes.
  ASSERT_EQ(odd->m_sName.reserve(4), 0u);
  std::memcpy(odd->m_sName.layout()->data, broken, sizeof broken);
  odd->m_sName.layout()->length = 4;
  // A closing zero after the four units, outside the length.
  odd->m_sName.layout()->data[4] = 0;
  odd->parentId = 0x4242;  // kept as it is: the store repairs it
  // An id of 0 must come back as 0; the loader may not take it for a missing id and hand out a new
  // one.
  findApp(s.appRoot, vesktest::AppSkeleton::kNotepad)->id = 0;

  vesktest::ResourceRecordBuilder builder(u"Resource root", 0);
  vesktest::SkeletonIds ids = vesktest::buildSkeleton(builder, {1, 15, 49, 52});
  // Node 7000 has a negative Operation, -7, which a later test expects to see printed as
  // 0xFFFFFFF9.
  builder.addFile(ids.systemData, u"notes", u"C:\\notes\\*.txt", 1, -7, 0x10022, 7000);
  // Name and path are both empty, yet the node must still come back with a file payload and not
  // with none.
  builder.addFile(ids.systemData, u"", u"", 0, 0, 0x20, 7001);
  solvik::vesk::RegKeyInfo key;
  ASSERT_EQ(key.KeyPath.assign(u"HKLM\\Software\\\u00C4"), 0u);
  ASSERT_EQ(key.KeyValue.assign(u"Run"), 0u);
  key.Recursive = 1;
  key.EmptyValue = 255;
  builder.addRecord(1, u"key", &key, 0x3, 7002);
  solvik::vesk::RegKeyInfo emptyKey;
  builder.addRecord(1, u"empty key", &emptyKey, 0x3, 7003);
  solvik::vesk::DeviceInfo device;
  ASSERT_EQ(device.ClassGUID.assign(u"{6bdd1fc6-810f-11d0-bec7-08002be2092f}"), 0u);
  ASSERT_EQ(device.TypeName.assign(u"Camera"), 0u);
  builder.addRecord(1, u"camera", &device, 0x20, 7004);
  solvik::vesk::Severity severity;
  severity.Type = 3;
  // high hangs under camera and zone under high, so nodes with a payload of their own also have
  // children. Each parent is added before its child.
  builder.addRecord(7004, u"high", &severity, 0x28, 7005);
  solvik::vesk::VeskNetZone zone;
  zone.Id = 0xFFFFFFFF;
  builder.addRecord(7005, u"zone", &zone, 0, 0);
  ASSERT_EQ(s.resourceRoot.assign(&builder.root(), false, false), 0u);
  s.resourceRoot.parentId = 3;  // a root whose parent is not itself

  // The all-zero rule matters because the loader fills in flags 1 and type 3 when they are
  // missing: the writer has to write these zeros, or the rule would come back as 1 and 3.
  const cAppRule rules[] = {rule(1, 1, 3, 10, 7000, 0, 0), rule(0, 0, 0, 0, 0, 0, 0),
                            rule(0x40000001, 0xFFFFFFFF, 4, 0, 7002, 7005, 0xFFFFFFFF),
                            rule(0x20000000, 2, 2, 0x20000029, 7001, 0, 0x3333)};
  for (const cAppRule& r : rules) ASSERT_EQ(s.rules.push_back(r), 0u);
  ASSERT_EQ(s.defaultRules.push_back(rule(1, 1, 3, 10, 7000, 0, 0x10)), 0u);
  ASSERT_EQ(s.defaultRules.push_back(rule(7, 3, 1, 11, 7001, 2, 0)), 0u);
}

using SettingsJsonRoundTrip = SettingsJsonTest;

// load(write(x)) gives x back field by field, and writing that gives the same text.
TEST_F(SettingsJsonRoundTrip, ReadingTheWrittenFormGivesTheRecordBack) {
  std::vector<std::unique_ptr<CVeskSettings>> records;
  records.push_back(veskjson::load(dataPath("example_policy.json")));
  // A default record is the other extreme, where the writer has next to nothing to say.
  records.push_back(std::make_unique<CVeskSettings>());
  records.push_back(std::make_unique<CVeskSettings>());
  ASSERT_NO_FATAL_FAILURE(buildRich(*records.back()));

  for (const auto& x : records) {
    const std::string once = veskjson::write(*x);
    auto y = veskjson::loadText(once, "once.json");
    EXPECT_THAT(veskjson::differences(*x, *y), IsEmpty()) << once;
    // Equal text also covers what a field comparison cannot see, such as key order and the
    // spelling of numbers.
    EXPECT_EQ(veskjson::write(*y), once);
    EXPECT_TRUE(vesktest::holderLinksHold(y->resourceRoot));
    EXPECT_THAT(vesktest::wrongHolderLinks(y->appRoot), IsEmpty());
    // The trees are compared once more by helpers from the test support, so that a gap in
    // veskjson::differences cannot hide a loss.
    EXPECT_EQ(vesktest::recordTreeLines(y->appRoot), vesktest::recordTreeLines(x->appRoot));
    std::string why;
    EXPECT_TRUE(vesktest::sameTree(x->resourceRoot, y->resourceRoot, &why)) << why;
  }
}

// The comparison behind the round trip sees a change in any part of the record.
TEST_F(SettingsJsonRoundTrip, DifferencesNameWhatDiffers) {
  CVeskSettings x;
  ASSERT_NO_FATAL_FAILURE(buildRich(x));
  auto y = veskjson::loadText(veskjson::write(x));
  // The copy must start out equal, otherwise the six lines expected below could not be traced to
  // the six changes.
  ASSERT_THAT(veskjson::differences(x, *y), IsEmpty());

  y->ISR2 = 2;
  y->m_taskWords[7] = 0;
  y->appRoot.children[1].children[0].hash = 5;
  y->rules[2].resId2 = 1;
  ASSERT_EQ(y->categorizer.cachePath.assign(u"D:\\Cache"), 0u);
  cResource& notes = *y->resourceRoot.findById(7000);
  // Node 7000 was added with addFile, so its payload is known to be a cResourceData and the
  // unchecked cast holds.
  static_cast<solvik::vesk::cResourceData*>(static_cast<tessel::cRecord*>(notes.data.get()))->Operation = 1;
  std::vector<std::string> diff = veskjson::differences(x, *y);
  // The lines come in the order of the written form, from taskSettings to rules, and not in the
  // order of the changes above. The left value is from the first argument, the right one from the
  // second.
  ASSERT_EQ(diff.size(), 6u) << ::testing::PrintToString(diff);
  EXPECT_EQ(diff[0], "/taskSettings/words/7: 0x107 != 0x0");
  EXPECT_EQ(diff[1], "/config/ISR2: 0x1 != 0x2");
  EXPECT_EQ(diff[2], "/categorizer/cachePath: \"D:\\cache\" != \"D:\\Cache\"");
  EXPECT_THAT(diff[3], HasSubstr("/applications/1/children/0/hash: "));
  // -7 is shown as its 32-bit pattern, 0xFFFFFFF9.
  EXPECT_THAT(diff[4], HasSubstr("/file/Operation: 0xFFFFFFF9 != 0x1"));
  // 0x1B5D is 7005, the second resource of the third rule in buildRich.
  EXPECT_EQ(diff[5], "/rules/2/res2: 0x1B5D != 0x1");

  // A missing child shows as a count.
  CVeskSettings empty;
  EXPECT_THAT(veskjson::differences(empty, x), ::testing::Contains(HasSubstr("/applicationRoot/children (count)")));
}

// Visits a value before its children and hands each one its path, starting with "" for the
// document: the first child of the second application is "/applications/1/children/0". Scalars are
// visited too, so callbacks filter for what they need. Keys are joined without the escapes of a
// JSON pointer, which is enough for keys without "/" or "~".
void walk(const json& value, const std::string& at, const std::function<void(const json&, const std::string&)>& f) {
  f(value, at);
  if (value.is_object())
    for (const auto& [key, child] : value.items()) walk(child, at + "/" + key, f);
  if (value.is_array())
    for (std::size_t i = 0; i < value.size(); ++i) walk(value[i], at + "/" + std::to_string(i), f);
}

// The order is meaningful only because json is the ordered variant, which keeps keys as inserted;
// plain nlohmann::json would sort them and make the order checks below pointless.
std::vector<std::string> keysOf(const json& object) {
  std::vector<std::string> keys;
  for (const auto& [key, value] : object.items()) keys.push_back(key);
  return keys;
}

TEST_F(SettingsJsonRoundTrip, TheCanonicalForm) {
  auto s = veskjson::load(dataPath("example_policy.json"));
  const json out = json::parse(veskjson::write(*s));

  // taskSettings, firewall and categorizer are absent because the example leaves them at their
  // defaults.
  EXPECT_THAT(keysOf(out), ElementsAre("config", "applicationRoot", "applications", "resourceRoot", "resources",
                                       "rules", "defaultRules"));
  EXPECT_EQ(out["config"], json::parse(R"({ "isDefaultDenyMode": 1 })"));

  // No include, ref or under; every node opens with id, parentId and name, ids in hex.
  const std::regex hex("0x[0-9A-F]+");
  uint32_t nodes = 0;
  walk(out, "", [&](const json& v, const std::string& at) {
    if (!v.is_object()) return;
    EXPECT_FALSE(v.contains("include") || v.contains("ref") || v.contains("under")) << at;
    // regex_match has to cover the whole path, so items and payload objects inside a node, such as
    // "/resources/3/file", do not count as nodes.
    bool node = at == "/applicationRoot" || at == "/resourceRoot" ||
                std::regex_match(at, std::regex("/(applications|resources)/[0-9]+(/children/[0-9]+)*"));
    if (!node) return;
    ++nodes;
    std::vector<std::string> keys = keysOf(v);
    // Makes the three index accesses below valid. Inside the lambda a failure only ends the visit
    // of this node, and the walk goes on.
    ASSERT_GE(keys.size(), 3u) << at;
    EXPECT_EQ(keys[0], "id") << at;
    EXPECT_EQ(keys[1], "parentId") << at;
    EXPECT_EQ(keys[2], "name") << at;
    EXPECT_TRUE(std::regex_match(v["id"].get<std::string>(), hex)) << at;
    EXPECT_TRUE(std::regex_match(v["parentId"].get<std::string>(), hex)) << at;
  });
  // Root, four trust groups, Games, the game; root and 9 groups, 52 + 52 + 1 privileges, 4 levels, saves.
  EXPECT_EQ(nodes, 7u + 1u + 9u + 105u + 4u + 1u);

  // The game has flags 0, which is the default and is left out, while its hash is written. 0x3E8
  // is the leaf id 1000.
  const json& games = out["applications"][1]["children"][0];
  EXPECT_EQ(games.dump(), R"({"id":"0x80001000","parentId":"0x80000005","name":"Games","children":[)"
                          R"({"id":"0x3E8","parentId":"0x80001000","name":"C:\\Games\\game.exe",)"
                          R"("hash":"0x1122334455667788"}]})");
  const cResource* saves = resourceNamed(*s, u"saves");
  ASSERT_NE(saves, nullptr);
  char savesId[16];
  // The id is formatted with %X because the writer uses upper-case hex digits without leading
  // zeros.
  std::snprintf(savesId, sizeof savesId, "0x%X", saves->id);
  // saves has flags 0x20 and Operation 0; neither appears, so both are the defaults for their key.
  EXPECT_EQ(out["resources"].back().dump(),
            std::string(R"({"id":")") + savesId +
                R"(","parentId":"0x1","name":"saves","file":{"Path":"C:\\Games\\saves","Recursive":1}})");
  // The first rule has flags 1 and type 3 and shows neither; the second shows only its flags, 0x3.
  // Its resource 0x3F7 is 1015, the id of the QXSelfStart node.
  EXPECT_EQ(out["rules"].dump(), std::string(R"([{"id":"0x1","app":"0x3E8","res":")") + savesId +
                                     R"(","access":"0x3333"},{"id":"0x40000001","flags":"0x3","app":"0x80001000",)"
                                     R"("res":"0x3F7","access":"0x1"}])");
  // With access 0 as well, nothing but the id and the two references is left.
  EXPECT_EQ(out["defaultRules"].dump(), std::string(R"([{"id":"0x1","app":"0x3E8","res":")") + savesId + R"("}])");
}

TEST_F(SettingsJsonRoundTrip, KeysComeInAFixedOrderWhateverTheInputOrder) {
  // Every object lists its keys in reverse. The values have to differ from the defaults, since a
  // default would be left out and drop from the order check: the rule uses type 5 and flags 6, not
  // 3 and 1.
  auto s = veskjson::loadText(R"({
    "defaultRules": [ { "access": 1, "res2": 2, "res": 3, "app": 4, "type": 5, "flags": 6, "id": 7 } ],
    "resources": [ { "children": [ {} ], "regkey": { "emptyValue": 1, "Recursive": 1, "KeyValue": "v", "KeyPath": "p" },
                     "flags": 1, "name": "r", "parentId": 1, "id": 2 } ],
    "applications": [ { "children": [ {} ], "items": [ { "values": [1], "second": 2, "first": 3 } ],
                        "launchChain": [1], "groupPath": "g", "info": "i", "hash": 1, "flags": 1, "name": "a",
                        "parentId": "0x80000001", "id": "0x80000009" } ],
    "categorizer": { "value": 1, "cachePath": "c", "indexPath": "i" },
    "firewall": { "askMode": 1, "workingMode": 1, "filteringMode": 2, "guiSettings": 1, "flags": 1, "state": 2 },
    "config": { "ISR2": 1, "ISR1": 1, "flags": 1, "fileAndRegState": 1 },
    "taskSettings": { "word": 2, "words": [1] } })");
  const json out = veskjson::toJson(*s);
  // Both roots are written although the input names neither, while rules is missing because there
  // are none.
  EXPECT_THAT(keysOf(out), ElementsAre("taskSettings", "config", "firewall", "categorizer", "applicationRoot",
                                       "applications", "resourceRoot", "resources", "defaultRules"));
  EXPECT_THAT(keysOf(out["taskSettings"]), ElementsAre("words", "word"));
  EXPECT_THAT(keysOf(out["config"]), ElementsAre("fileAndRegState", "flags", "ISR1", "ISR2"));
  EXPECT_THAT(keysOf(out["firewall"]),
              ElementsAre("state", "flags", "guiSettings", "filteringMode", "workingMode", "askMode"));
  EXPECT_THAT(keysOf(out["categorizer"]), ElementsAre("indexPath", "cachePath", "value"));
  EXPECT_THAT(keysOf(out["applications"][0]), ElementsAre("id", "parentId", "name", "flags", "hash", "info",
                                                          "groupPath", "launchChain", "items", "children"));
  EXPECT_THAT(keysOf(out["applications"][0]["items"][0]), ElementsAre("first", "second", "values"));
  EXPECT_THAT(keysOf(out["resources"][0]), ElementsAre("id", "parentId", "name", "flags", "regkey", "children"));
  EXPECT_THAT(keysOf(out["resources"][0]["regkey"]), ElementsAre("KeyPath", "KeyValue", "Recursive", "emptyValue"));
  EXPECT_THAT(keysOf(out["defaultRules"][0]), ElementsAre("id", "flags", "type", "app", "res", "res2", "access"));
  // The empty child nodes still carry their identity.
  EXPECT_THAT(keysOf(out["resources"][0]["children"][0]), ElementsAre("id", "parentId", "name"));
  // One word was given, but the array is written at its full length of eight.
  EXPECT_EQ(out["taskSettings"]["words"].dump(), "[1,0,0,0,0,0,0,0]");
}

TEST_F(SettingsJsonRoundTrip, NamesJsonCannotCarryAreWrittenAsUnits) {
  CVeskSettings x;
  ASSERT_NO_FATAL_FAILURE(buildRich(x));
  const json out = veskjson::toJson(x);
  bool found = false;
  for (const json& app : out["applications"][1]["children"]) {
    // 0x33 is 51, the application whose name buildRich overwrote with broken units.
    if (app["id"] != "0x33") continue;
    found = true;
    EXPECT_FALSE(app.contains("name"));
    // The units are written as decimal numbers: 55296 is the lone surrogate 0xD800, and the zero
    // keeps its place between it and the y.
    EXPECT_EQ(app["nameUnits"].dump(), "[120,55296,0,121]");
    EXPECT_EQ(app["parentId"], "0x4242");
  }
  // Without this the test would pass with nothing checked if the application were missing.
  EXPECT_TRUE(found);
  // A proper surrogate pair is no obstacle: U+1F600 is written as one four-byte UTF-8 sequence, so
  // this text needs no units.
  EXPECT_EQ(out["categorizer"]["indexPath"].get<std::string>(), "C:\\Index \xC3\xA9\xF0\x9F\x98\x80");
}

}  // namespace
}  // namespace settingsjsontest
