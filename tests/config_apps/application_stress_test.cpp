// Stress runs of the application item under concurrent writers (run under ASan): flag
// bits written by different threads, and info parts written while the identity test
// and copies read them.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "app_fixture.h"
#include "locks/events.h"
#include "config/apps/CApplication.h"
#include "solvik/common/helpers/spin_rw_lock.h"

namespace {

using namespace solvik::vesk;

class ApplicationStressTest : public vesktest::AppRecordsTest {};

TEST_F(ApplicationStressTest, ThreadsSettingDifferentBitsLoseNone) {
  CApplication item;
  item.setFlags(0x8000000000000000ull);  // a bit nobody touches
  constexpr int kThreads = 2;
  constexpr int kRounds = 100000;
  std::atomic<int> lost{0};
  std::atomic<int> late{0};
  locktest::StartLine start(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      if (!start.arrive()) late.fetch_add(1);
      // Each thread owns 16 bits of its own half of the word.
      for (int round = 0; round < kRounds; ++round) {
        uint64_t bit = 1ull << (t * 32 + round % 16);
        item.addFlags(bit);
        if (!item.hasAnyFlag(bit)) lost.fetch_add(1);
        if (round % 3 == 0) {
          item.clearFlags(bit);
          if (item.hasAnyFlag(bit)) lost.fetch_add(1);
        }
      }
      for (int i = 0; i < 16; ++i) item.addFlags(1ull << (t * 32 + i));
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(late.load(), 0);
  EXPECT_EQ(lost.load(), 0);
  EXPECT_EQ(item.getFlags(), 0x8000000000000000ull | 0x0000FFFF0000FFFFull);
}

TEST_F(ApplicationStressTest, PartsWrittenWhileTheIdentityTestAndCopiesRead) {
  // Long texts, so that every write replaces a heap buffer the readers might still see.
  const std::u16string a(200, u'a');
  const std::u16string b(300, u'b');
  CApplication writerSide;
  writerSide.setHash(1);
  CApplication other;
  other.setHash(2);
  other.setPart0(a);
  // The writer and both readers run a fixed number of rounds from one start line; no
  // check depends on how the rounds interleave.
  constexpr int kWrites = 20000, kReads = 4000;
  locktest::StartLine start(3);
  std::atomic<int> late{0};

  std::thread writer([&] {
    if (!start.arrive()) late.fetch_add(1);
    for (int i = 0; i < kWrites; ++i) {
      writerSide.setPart0(i % 2 ? a : b);
      writerSide.setName(i % 2 ? a : b);
    }
  });
  auto reader = [&](bool reversed) {
    if (!start.arrive()) late.fetch_add(1);
    for (int i = 0; i < kReads; ++i) {
      // Either answer may come, as the first part changes under it; it must not crash
      // or read a freed text (the sanitizer build sees that).
      (void)(reversed ? other.isSameApplication(writerSide, 0) : writerSide.isSameApplication(other, 0));
      CApplication copy(writerSide);
      oru::string_t part = copy.getInfoParts().part(0);
      // A copy is whole: one of the two texts, never a mix.
      EXPECT_TRUE(part.empty() || part.size() == 200 || part.size() == 300);
    }
  };
  std::thread forward(reader, false);
  std::thread backward(reader, true);
  writer.join();
  forward.join();
  backward.join();
  EXPECT_EQ(late.load(), 0);
  // The last write left the first part equal to the other's: the same application,
  // whichever side asks.
  EXPECT_TRUE(writerSide.isSameApplication(other, 0));
  EXPECT_TRUE(other.isSameApplication(writerSide, 0));
#if VESK_CHECKED_BUILD
  EXPECT_EQ(solvik::lockNestingReports(), 0u);
#endif
}

}  // namespace
