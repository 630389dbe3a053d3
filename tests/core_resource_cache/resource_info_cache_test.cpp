// The per-user resource cache: the items of each resource kind with their converted
// names, the resources that give none, per-user names, key order, stale entries and the
// add to all users.
#include <deque>
#include <string>
#include <vector>

#include "core_resource_cache/resource_cache_fixture.h"
#include "platform/product/control_files.h"
#include "platform/tessel/control.h"
#include "platform/windows/environment_control.h"

namespace resourcecachetest {
namespace {

using namespace solvik::vesk;

// One resource of each converted form, then resources that give no item.
constexpr const char* kPolicy = R"({ "include": "skeleton.json",
  "resources": [
    { "name": "windir", "file": { "Path": "%WinDir%\\x.exe" } },
    { "name": "doubled", "file": { "Path": "C:\\Tools\\\\x\\\\\\\\y.exe" } },
    { "name": "offVolume", "file": { "Path": "%TOOLS%\\t.exe" } },
    { "name": "share", "file": { "Path": "\\\\srv\\share\\x.exe" } },
    { "name": "vendor", "regkey": { "KeyPath": "HKLM\\Software\\Vendor", "KeyValue": "Run" } },
    { "name": "emptyValue", "regkey": { "KeyPath": "HKLM\\SYSTEM\\CurrentControlSet\\Services\\x",
                                        "KeyValue": "Start", "emptyValue": 1 } },
    { "name": "noValue", "regkey": { "KeyPath": "hkcu\\software\\x" } },
    { "name": "usb", "flags": "0x80000020",
      "device": { "ClassGUID": "{36fc9e60-c465-11cf-8056-444553540000}", "TypeName": "USB" } },
    { "name": "profile", "file": { "Path": "%USERPROFILE%\\docs" } },
    { "name": "tools", "file": { "Path": "%HKCU\\Software\\Vesk^Tools%\\t.exe" } },

    { "name": "notForDriver", "flags": 0, "file": { "Path": "C:\\a.exe" } },
    { "name": "group", "children": [ { "name": "member", "flags": 0, "file": { "Path": "C:\\b.exe" } } ] },
    { "name": "severity", "severity": 3 },
    { "name": "emptyPath", "file": { "Path": "" } },
    { "name": "emptyKey", "regkey": { "KeyPath": "", "KeyValue": "v" } }
  ] })";

// The absent mask expected for file items, which have neither a 32-bit registry name nor a value
// name.
constexpr uint32_t kNoBoth = kNoName64 | kNoValueName;

class ResourceInfoCacheTest : public ResourceCacheTest {
 protected:
  // The TOOLS variable set here is in the process environment and serves the offVolume resource.
  // The tools resource reads a registry value named Tools from the user's hive instead, so the two
  // do not affect each other.
  void SetUp() override {
    ResourceCacheTest::SetUp();
    winsim::environment::set(u"TOOLS", u"Q:\\Tools");  // a drive no volume has
    // A share the mapper cannot convert: the expanded path stays.
    productsim::fileNameMapper().failFor(u"\\\\srv\\share", 0x8000004C);
    load(kPolicy);
  }

  std::vector<ResourceItem> aliceItems(const std::u16string& name) { return itemsOf(kAliceKey, idOf(name)); }
};

// One row of the conversion table: the policy's resource name, used to look up the id, followed by
// the expected fields in the order ResourceItem takes them.
struct ItemCase {
  const char16_t* resource;
  uint32_t kind;
  const char16_t* name;
  // Tells a missing name from an empty one, which the strings alone cannot: emptyValue and noValue
  // both expect an empty valueName, but only noValue has kNoValueName set.
  uint32_t absent;
  const char16_t* nativeName;
  const char16_t* name64;
  const char16_t* valueName;
  // Of these resources only usb has flags in the policy, 0x80000020, and they are expected
  // unchanged. The others name none and are expected to carry 0x20.
  uint32_t resFlags;
};

// Converts all eight resources in a single update, then asks for each by id and compares the
// complete item. A new row needs a resource of the same name in kPolicy, or the lookup by name
// fails the test.
TEST_F(ResourceInfoCacheTest, EachKindIsConvertedForTheDriver) {
  const ItemCase cases[] = {
      {u"windir", kResourceItemFile, u"%WinDir%\\x.exe", kNoBoth, u"\\Device\\HarddiskVolume2\\Windows\\x.exe", u"",
       u"", 0x20},
      // One pass over pairs: two backslashes become one, four become two.
      {u"doubled", kResourceItemFile, u"C:\\Tools\\\\x\\\\\\\\y.exe", kNoBoth,
       u"\\Device\\HarddiskVolume2\\Tools\\x\\\\y.exe", u"", u"", 0x20},
      // No volume for the drive: the expanded Win32 path.
      {u"offVolume", kResourceItemFile, u"%TOOLS%\\t.exe", kNoBoth, u"Q:\\Tools\\t.exe", u"", u"", 0x20},
      // Unconverted, the share's leading pair is collapsed as well.
      {u"share", kResourceItemFile, u"\\\\srv\\share\\x.exe", kNoBoth, u"\\srv\\share\\x.exe", u"", u"", 0x20},
      {u"vendor", kResourceItemRegistryKey, u"HKLM\\Software\\Vendor", 0, u"\\registry\\machine\\Software\\Vendor",
       u"\\registry\\machine\\software\\wow6432node\\vendor", u"Run", 0x20},
      // The flag stands for the empty value name, whatever KeyValue says; no 32-bit view.
      {u"emptyValue", kResourceItemRegistryKey, u"HKLM\\SYSTEM\\CurrentControlSet\\Services\\x", kNoName64,
       u"\\registry\\machine\\SYSTEM\\CurrentControlSet\\Services\\x", u"", u"", 0x20},
      // An empty KeyValue without the flag: no value name at all.
      {u"noValue", kResourceItemRegistryKey, u"hkcu\\software\\x", kNoValueName, u"\\registry\\user\\*\\software\\x",
       u"\\registry\\user\\*\\software\\wow6432node\\x", u"", 0x20},
      {u"usb", kResourceItemDevice, u"{36fc9e60-c465-11cf-8056-444553540000}", kNoName64, u"", u"", u"USB",
       0x80000020},
  };
  std::vector<std::u16string> names;
  for (const ItemCase& c : cases) names.push_back(c.resource);
  asUser(kAlicePid, [&] { cache().update(resources(names), kAliceKey); });

  for (const ItemCase& c : cases) {
    SCOPED_TRACE(winsim::detail::narrow(c.resource));
    const ResourceItem expected{idOf(c.resource), c.kind, c.name, c.absent, c.nativeName, c.name64, c.valueName,
                                c.resFlags};
    // Comparing with a list of one also fails when a resource produced a second item.
    EXPECT_EQ(aliceItems(c.resource), std::vector<ResourceItem>{expected});
  }
  EXPECT_EQ(cache().getItemCount(kAliceKey), std::size(cases));
  EXPECT_TRUE(cache().contains(kAliceKey));
}

// Passes the whole tree to one update, so resources that give no item stand between and around
// those that do. A failed conversion must cost just its own resource and not end the update.
TEST_F(ResourceInfoCacheTest, ResourcesWithoutItemsAndFailedConversionsSkipOnlyThemselves) {
  // Every resource of the policy, the skeleton's groups and privileges included.
  asUser(kAlicePid, [&] { cache().update(allResources(), kAliceKey); });

  for (const char16_t* skipped : {u"notForDriver", u"group", u"member", u"severity", u"emptyPath", u"emptyKey",
                                  u"QXPrivileges", u"Privilege 17", u"QXResExludeList"}) {
    SCOPED_TRACE(winsim::detail::narrow(skipped));
    EXPECT_TRUE(aliceItems(skipped).empty());
  }
  // The ten are the resources at the head of the policy, windir to tools. The five entries after
  // them, and the member inside group, add nothing.
  EXPECT_EQ(cache().getItemCount(kAliceKey), 10u) << "every convertible resource is cached";
  // Two of the skipped resources leave a line at this level: emptyPath fails in the file
  // conversion and emptyKey in the registry conversion, in the order of the tree. The others, such
  // as notForDriver with flags 0, are passed over without one.
  EXPECT_EQ(linesStartingWith(300, "vesk\tAddResourceItem"),
            (std::vector<std::string>{"vesk\tAddResourceItem:: ConvertFilePathToNative fail, skip this resource !!!",
                                      "vesk\tAddResourceItem:: UserRegPath2Kernel fail, skip this resource !!!"}));
}

TEST_F(ResourceInfoCacheTest, LogsEachConversionAndTheCacheSize) {
  // Drops what set-up has traced, since the lists below are compared in full.
  tesselsim::clearTrace();
  cache().update(resources({u"vendor"}), kAliceKey);
  // The ResName64 in the last line still has its hklm form. The cached item holds the driver's
  // form of it, beginning with \registry\machine, as the vendor row of the conversion test shows.
  EXPECT_EQ(traceTexts(600),
            (std::vector<std::string>{
                "vesk\tAdd resource item to cache, name = HKLM\\Software\\Vendor",
                "vesk\tUserRegPath2Kernel return '\\registry\\machine\\Software\\Vendor'",
                "vesk\tAddResourceItem:: l_ResName = 'HKLM\\Software\\Vendor', ResName64 = "
                "'hklm\\software\\wow6432node\\vendor'"}));
  EXPECT_EQ(traceTexts(400), std::vector<std::string>{"vesk\tResourceInfoCache: cache size = 1"});
}

// Gives the same resources to two updates under different identities. The key only selects the
// entry; the names come from the user the thread is acting as. For Bob, the Tools value in his
// hive is C:\Bob\Tools, so the tools resource becomes \Device\HarddiskVolume2\Bob\Tools\t.exe.
TEST_F(ResourceInfoCacheTest, EachUserGetsTheNamesOfTheOwnHiveAndEnvironment) {
  const auto list = resources({u"profile", u"tools", u"vendor"});
  asUser(kAlicePid, [&] { cache().update(list, kAliceKey); });
  asUser(kBobPid, [&] { cache().update(list, kBobKey); });

  struct Case {
    const UserKey* user;
    const char16_t* profile;
    const char16_t* tools;
  } cases[] = {
      {&kAliceKey, u"\\Device\\HarddiskVolume2\\Users\\alice\\docs", u"\\Device\\HarddiskVolume2\\Alice\\Tools\\t.exe"},
      {&kBobKey, u"\\Device\\HarddiskVolume2\\Users\\bob\\docs", u"\\Device\\HarddiskVolume2\\Bob\\Tools\\t.exe"},
  };
  for (const Case& c : cases) {
    auto profile = itemsOf(*c.user, idOf(u"profile"));
    auto tools = itemsOf(*c.user, idOf(u"tools"));
    auto vendor = itemsOf(*c.user, idOf(u"vendor"));
    // The sizes are asserted because the checks below index the first item, which must not happen
    // on an empty list.
    ASSERT_EQ(profile.size(), 1u);
    ASSERT_EQ(tools.size(), 1u);
    ASSERT_EQ(vendor.size(), 1u);
    EXPECT_EQ(profile[0].nativeName, c.profile);
    EXPECT_EQ(tools[0].nativeName, c.tools);
    EXPECT_EQ(vendor[0].nativeName, u"\\registry\\machine\\Software\\Vendor") << "a machine key is the same for all";
    EXPECT_EQ(cache().getItemCount(*c.user), 3u);
  }
}

// Keys compare byte by byte and a key that is a prefix of another sorts first, so the expected
// order is {}, {1,2}, {1,2,3}, {1,3}. The longer {1,2,3} comes before {1,3} because the second
// byte, 2 against 3, decides before the length matters. The updates run in a different order, so
// items listed in order of insertion would fail the test.
TEST_F(ResourceInfoCacheTest, EntriesOrderByKeyBytesAPrefixFirst) {
  // Each user gets a resource of its own, so the items show the order of the entries.
  const std::vector<std::pair<UserKey, const char16_t*>> users = {
      {{1, 3}, u"vendor"}, {{1, 2, 3}, u"doubled"}, {{}, u"usb"}, {{1, 2}, u"windir"}};
  for (const auto& [key, name] : users) cache().update(resources({name}), key);

  std::deque<ResourceItem> all;
  cache().getAllResourceItems(all);
  std::vector<uint32_t> ids;
  for (const ResourceItem& item : all) ids.push_back(item.resId);
  EXPECT_EQ(ids, (std::vector<uint32_t>{idOf(u"usb"), idOf(u"windir"), idOf(u"doubled"), idOf(u"vendor")}));
}

// Marking entries stale hides them from contains() and getAllResourceItems(), while
// getResourceItems() and getItemCount() go on answering from the old items. A resource id handed
// out before a settings change can therefore still be resolved until that user is updated.
TEST_F(ResourceInfoCacheTest, StaleEntriesStillAnswerByIdUntilTheNextUpdate) {
  const uint32_t windir = idOf(u"windir");
  const uint32_t vendor = idOf(u"vendor");
  cache().update(resources({u"windir"}), kAliceKey);
  cache().update(resources({u"windir"}), kBobKey);
  cache().markStale();

  std::deque<ResourceItem> all;
  cache().getAllResourceItems(all);
  EXPECT_TRUE(all.empty());
  for (const UserKey* user : {&kAliceKey, &kBobKey}) {
    EXPECT_FALSE(cache().contains(*user));
    EXPECT_EQ(itemsOf(*user, windir).size(), 1u) << "a stale entry keeps answering the driver side";
    EXPECT_EQ(cache().getItemCount(*user), 1u);
  }

  // The next update replaces the user's items and makes only that entry fresh.
  cache().update(resources({u"vendor"}), kAliceKey);
  EXPECT_TRUE(cache().contains(kAliceKey));
  EXPECT_FALSE(cache().contains(kBobKey));
  // The update replaced the entry and did not merge into it: windir, cached for this user before,
  // is gone.
  EXPECT_TRUE(itemsOf(kAliceKey, windir).empty());
  EXPECT_EQ(itemsOf(kBobKey, windir).size(), 1u);
  cache().getAllResourceItems(all);
  // One item shows that Bob's entry, still stale, stays out of the full list although his windir
  // item can be found by id.
  ASSERT_EQ(all.size(), 1u);
  EXPECT_EQ(all[0].resId, vendor);
}

// Calls markStale() between the two updates, so Alice's entry is stale and Bob's fresh when the
// resources are added. Both must receive the additions, and neither may lose the windir item it
// already had.
TEST_F(ResourceInfoCacheTest, AddToAllUsersReachesStaleEntriesAndKeepsWhatTheyHold) {
  const uint32_t windir = idOf(u"windir");
  cache().update(resources({u"windir"}), kAliceKey);
  cache().markStale();
  cache().update(resources({u"windir"}), kBobKey);

  cache().addResourceToAllUsers(resource(u"windir"));
  cache().addResourceToAllUsers(resource(u"vendor"));
  // With flags 0 this resource gives no item on this path either. That is why the count below is
  // 3, two for windir and one for vendor, and not 4.
  cache().addResourceToAllUsers(resource(u"notForDriver"));
  for (const UserKey* user : {&kAliceKey, &kBobKey}) {
    auto items = itemsOf(*user, windir);
    ASSERT_EQ(items.size(), 2u) << "the resource already cached is there twice";
    // The added item must match the one from the earlier update in all compared fields, so it does
    // not matter which of the two a reader takes.
    EXPECT_EQ(items[0], items[1]);
    EXPECT_EQ(itemsOf(*user, idOf(u"vendor")).size(), 1u);
    EXPECT_EQ(cache().getItemCount(*user), 3u);
  }
  EXPECT_FALSE(cache().contains(kAliceKey)) << "adding does not make an entry fresh";
  const UserKey unknown = {9};
  EXPECT_EQ(cache().getItemCount(unknown), 0u) << "adding makes no entry";
  EXPECT_FALSE(cache().contains(unknown));
}

TEST_F(ResourceInfoCacheTest, MissingUsersAndResourcesAnswerFalseAndAppendToWhatIsThere) {
  cache().update(resources({u"windir", u"vendor"}), kAliceKey);
  // Starts with one default item, so the test can tell appending from replacing.
  std::vector<ResourceItem> out(1);
  // Two different misses: Bob has no entry at all, while Alice has one that lacks usb, a resource
  // the policy contains but this update was not given. Both must answer false and leave the list
  // at one item.
  EXPECT_FALSE(cache().getResourceItems(kBobKey, idOf(u"windir"), out));
  EXPECT_FALSE(cache().getResourceItems(kAliceKey, idOf(u"usb"), out));
  EXPECT_EQ(out.size(), 1u);
  EXPECT_TRUE(cache().getResourceItems(kAliceKey, idOf(u"vendor"), out));
  ASSERT_EQ(out.size(), 2u);
  // The default item is still in front and the found one comes after it. A caller that reuses a
  // list must clear it first if it wants just the new answer.
  EXPECT_EQ(out[0], ResourceItem());
  EXPECT_EQ(out[1].resId, idOf(u"vendor"));
  // The failed lookup above must not have created an entry for Bob as a side effect.
  EXPECT_EQ(cache().getItemCount(kBobKey), 0u);
  EXPECT_FALSE(cache().contains(kBobKey));
}

}  // namespace
}  // namespace resourcecachetest
