// The core's configuration getters on several threads while new settings rewrite the
// records in place, alternating between two records that differ in every field the
// readers check (the 64-bit flags in both halves). Each read must give the one record
// the core made, and each field the value of one of the two settings: a torn 64-bit
// flags word or a half-written field would be neither. A bounded stress run: the
// threads start together, the writer does a fixed number of updates, the readers read
// until it is done; a watchdog ends a deadlocked run.
#include <atomic>
#include <cstdint>
#include <thread>
#include <vector>

#include "config_fields.h"
#include "core/CVeskCore.h"
#include "locks/events.h"
#include "platform/tessel/control.h"
#include "support/settings_records.h"
#include "support/vesk_test.h"
#include "support/watchdog.h"

namespace {

using solvik::vesk::CVeskCore;
using vesktest::VeskTest;
using namespace configtest;

constexpr int kReaders = 4;
constexpr int kUpdates = 400;
constexpr int kMinimumReads = 200;

// The values a field may have: those of one settings record or the other.
struct Allowed {
  Fields first;
  Fields second;

  // The index of the first field that has neither value, or -1.
  int offending(const Fields& seen) const {
    for (size_t i = 0; i < seen.size(); ++i)
      if (seen[i].second != first[i].second && seen[i].second != second[i].second) return static_cast<int>(i);
    return -1;
  }
};

class ConfigConcurrency : public VeskTest {
 protected:
  void SetUp() override {
    VeskTest::SetUp();
    vesktest::registerSettingsRecordTypes();
    tesselsim::setTraceThreshold(300);  // the update lines are dropped before formatting
  }
};

TEST_F(ConfigConcurrency, ReadersSeeTheOneRecordWithWholeValuesDuringUpdates) {
  vesktest::Watchdog watchdog(std::chrono::seconds(120), "configuration reads during updates");
  CVeskCore core(&orusim::locator(), nullptr);
  CVeskSettings first;
  fillConfiguration(first, 2);
  CVeskSettings second;  // the defaults, but for the flags
  second.flags = 0xFEDCBA0987654321ull;

  const auto store = core.getSolvikConfig();
  const auto vesk = core.getVeskConfig();
  const auto firewall = core.getFirewallConfig();
  CVeskCore::setConfigs(first, *store, *vesk, *firewall);
  Allowed component{componentFields(*vesk), {}};
  Allowed block{firewallFields(*firewall), {}};
  CVeskCore::setConfigs(second, *store, *vesk, *firewall);
  component.second = componentFields(*vesk);
  block.second = firewallFields(*firewall);

  locktest::StartLine start(kReaders + 1);
  std::atomic<bool> writerDone{false};
  std::atomic<int> badField{-1};
  std::atomic<int> badBlockWord{-1};
  std::atomic<int> otherRecord{0};
  std::atomic<int> lateStarts{0};

  std::vector<std::thread> readers;
  for (int r = 0; r < kReaders; ++r) {
    readers.emplace_back([&] {
      if (!start.arrive()) ++lateStarts;
      for (int reads = 0; reads < kMinimumReads || !writerDone.load(); ++reads) {
        const auto seenStore = core.getSolvikConfig();
        const auto seenVesk = core.getVeskConfig();
        const auto seenFirewall = core.getFirewallConfig();
        if (seenStore != store || seenVesk != vesk || seenFirewall != firewall || !seenStore->getApplicationTree())
          ++otherRecord;
        int bad = component.offending(componentFields(*seenVesk));
        if (bad >= 0) badField = bad;
        bad = block.offending(firewallFields(*seenFirewall));
        if (bad >= 0) badBlockWord = bad;
      }
    });
  }
  if (!start.arrive()) ++lateStarts;
  for (int i = 0; i < kUpdates; ++i) CVeskCore::setConfigs(i % 2 ? second : first, *store, *vesk, *firewall);
  writerDone = true;
  for (auto& reader : readers) reader.join();

  EXPECT_EQ(lateStarts, 0);
  EXPECT_EQ(otherRecord, 0) << "a getter gave another record than the one the core made";
  EXPECT_EQ(badField, -1) << "field " << badField.load() << " read a value neither settings had";
  EXPECT_EQ(badBlockWord, -1) << "firewall word " << badBlockWord.load() << " read a value neither settings had";
  // Both records are still the core's, and end with the last update.
  EXPECT_EQ(componentFields(*core.getVeskConfig()), component.second);
}

}  // namespace
