// The cache on several threads: an update converts on its caller's thread and identity
// while readers keep their answers, and readers run against updates and stale marking.
#include <atomic>
#include <chrono>
#include <latch>
#include <string>
#include <thread>
#include <vector>

#include "core_resource_cache/resource_cache_fixture.h"
#include "locks/actor.h"
#include "platform/product/control_files.h"
#include "platform/tessel/control.h"
#include "platform/windows/process_control.h"
#include "support/watchdog.h"

namespace resourcecachetest {
namespace {

constexpr const char* kPolicy = R"({ "include": "skeleton.json",
  "resources": [
    { "name": "profile", "file": { "Path": "%USERPROFILE%\\docs" } },
    { "name": "vendor", "regkey": { "KeyPath": "HKLM\\Software\\Vendor", "KeyValue": "Run" } } ] })";

class ResourceCacheThreadsTest : public ResourceCacheTest {
 protected:
  void SetUp() override {
    ResourceCacheTest::SetUp();
    load(kPolicy);
  }
  void TearDown() override {
    productsim::environmentExpander().setCallHook(nullptr);
    ResourceCacheTest::TearDown();
  }
  // The one native name the user's entry holds for `profile`, or "" when it has none.
  std::u16string profileOf(const UserKey& user) {
    std::vector<ResourceItem> items;
    cache().getResourceItems(user, idOf(u"profile"), items);
    return items.size() == 1 ? items[0].nativeName : std::u16string();
  }
};

TEST_F(ResourceCacheThreadsTest, UpdateConvertsOnTheCallersIdentityWhileReadersKeepTheOldItems) {
  const uint32_t profile = idOf(u"profile");
  const std::vector<CResourcePtr> list = resources({u"profile"});
  asUser(kAlicePid, [&] { cache().update(list, kAliceKey); });
  productsim::environmentExpander().setUserVariable(kAliceSid, u"USERPROFILE", u"C:\\Users\\alice2");

  locktest::Actor reader;
  std::u16string convertingAs;
  DWORD convertingThread = 0;
  bool readerAnswered = false;
  std::vector<ResourceItem> seen;
  productsim::environmentExpander().setCallHook([&](const std::u16string&) {
    convertingAs = winsim::threadUserSid();
    convertingThread = GetCurrentThreadId();
    // A reader on another thread is served during the conversion: no lock of the cache
    // is held. Had the update taken it first, this wait would run out.
    auto answer = reader.post([&] { return cache().getResourceItems(kAliceKey, profile, seen); });
    readerAnswered = locktest::finishes(answer) && answer.get();
  });
  asUser(kAlicePid, [&] { cache().update(list, kAliceKey); });
  productsim::environmentExpander().setCallHook(nullptr);

  EXPECT_EQ(convertingAs, kAliceSid);
  EXPECT_EQ(convertingThread, GetCurrentThreadId());
  ASSERT_TRUE(readerAnswered);
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].nativeName, u"\\Device\\HarddiskVolume2\\Users\\alice\\docs") << "the old item while converting";
  EXPECT_EQ(profileOf(kAliceKey), u"\\Device\\HarddiskVolume2\\Users\\alice2\\docs");
}

TEST_F(ResourceCacheThreadsTest, ReadersAgainstUpdatesAndStaleMarking) {
  vesktest::Watchdog watchdog(std::chrono::seconds(120), "resource cache readers against writers");
  tesselsim::setTraceThreshold(400);  // the per-item conversion lines are not needed here
  const std::vector<CResourcePtr> list = resources({u"profile", u"vendor"});
  const uint32_t vendor = idOf(u"vendor");
  asUser(kAlicePid, [&] { cache().update(list, kAliceKey); });
  asUser(kBobPid, [&] { cache().update(list, kBobKey); });

  // Each user's profile item takes one of two forms, as the writer switches the
  // variable between its updates; a reader must only ever see a whole item of either.
  const std::u16string forms[2][2] = {
      {u"\\Device\\HarddiskVolume2\\Users\\alice\\docs", u"\\Device\\HarddiskVolume2\\Users\\alice-b\\docs"},
      {u"\\Device\\HarddiskVolume2\\Users\\bob\\docs", u"\\Device\\HarddiskVolume2\\Users\\bob-b\\docs"}};
  constexpr int kReaders = 4;
  constexpr int kReads = 2000;
  constexpr int kUpdates = 100;
  std::latch start(kReaders + 2);
  std::atomic<int> badAnswers{0};
  std::atomic<int> reads{0};

  std::vector<std::thread> threads;
  for (int r = 0; r < kReaders; ++r)
    threads.emplace_back([&, r] {
      start.arrive_and_wait();
      for (int i = 0; i < kReads; ++i) {
        const int user = (i + r) % 2;
        const UserKey& key = user ? kBobKey : kAliceKey;
        const std::u16string got = profileOf(key);
        std::vector<ResourceItem> items;
        const bool vendorFound = cache().getResourceItems(key, vendor, items);
        if ((got != forms[user][0] && got != forms[user][1]) || !vendorFound || items.size() != 1) ++badAnswers;
        if (i % 64 == 0) {
          std::deque<ResourceItem> all;
          cache().getAllResourceItems(all);
          if (all.size() > 4 || all.size() % 2) ++badAnswers;  // whole entries only
        }
        ++reads;
      }
    });
  // The writer: each user's update on its own identity, alternating the forms.
  threads.emplace_back([&] {
    start.arrive_and_wait();
    for (int i = 1; i <= kUpdates; ++i) {
      const char16_t* suffix = i % 2 ? u"-b" : u"";
      productsim::environmentExpander().setUserVariable(kAliceSid, u"USERPROFILE",
                                                        u"C:\\Users\\alice" + std::u16string(suffix));
      productsim::environmentExpander().setUserVariable(kBobSid, u"USERPROFILE",
                                                        u"C:\\Users\\bob" + std::u16string(suffix));
      asUser(kAlicePid, [&] { cache().update(list, kAliceKey); });
      asUser(kBobPid, [&] { cache().update(list, kBobKey); });
    }
  });
  // The settings changes: every entry stale, over and over.
  threads.emplace_back([&] {
    start.arrive_and_wait();
    for (int i = 0; i < kUpdates * 2; ++i) {
      cache().markStale();
      (void)cache().contains(kAliceKey);
    }
  });
  for (auto& t : threads) t.join();

  EXPECT_EQ(reads.load(), kReaders * kReads);
  EXPECT_EQ(badAnswers.load(), 0);
  EXPECT_EQ(cache().getItemCount(kAliceKey), 2u);
  EXPECT_EQ(cache().getItemCount(kBobKey), 2u);
  EXPECT_EQ(profileOf(kAliceKey), forms[0][0]) << "the last update wins";
  EXPECT_EQ(profileOf(kBobKey), forms[1][0]);
}

}  // namespace
}  // namespace resourcecachetest
