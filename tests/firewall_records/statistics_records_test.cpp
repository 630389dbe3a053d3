// The statistics records: layouts and defaults, deep copies, accumulating traffic, and
// find-or-add into the product's records with and without room to grow.
#include "firewall/windows/records/product_records.h"
#include "firewall/windows/records/record_growth.h"
#include "record_dump.h"

namespace {

using namespace recordtest;
using productsim::StatisticsRecord;

// Checks the connection, process and traffic records and the functions that find or add them
// inside a StatisticsRecord. Which vectors and totals a StatisticsRecord offers depends on its
// kind, so each test builds the kind it needs and reaches the vectors through AppConnectionsOf or
// AppTrafficOf. Several tests arm failHeapAllocation with the number of the allocation to fail and
// then expect sizes to stay as they were. The last test covers the growth rule by itself.
class StatisticsRecords : public RecordTest {};

// The two kinds that hold vectors here, kFullStatistics and kAppStatistics, are built with the
// release function for their own kind; the plain kind is built without one.
StatisticsRecord::VectorRelease releaseFor(StatisticsRecord::Kind kind) { return vesktest::firewallVectorRelease(kind); }

TEST_F(StatisticsRecords, IdsSizesAndDefaults) {
  cFwConnection connection;
  cFwAppConnections app;
  cFwAppTraffic traffic;
  EXPECT_EQ(connection.getIID(), 0xbf8d2200u);
  EXPECT_EQ(connection.getSize(), 152u);
  EXPECT_EQ(app.getIID(), 0xbf8d1500u);
  EXPECT_EQ(app.getSize(), 64u);
  EXPECT_EQ(traffic.getIID(), 0xbf8e4300u);
  EXPECT_EQ(traffic.getSize(), 40u);
  for (tessel::IRecord* r : std::initializer_list<tessel::IRecord*>{&connection, &app, &traffic}) {
    EXPECT_TRUE(r->isBasedOn(r->getIID()));
    EXPECT_TRUE(r->isBasedOn(0xFFFFFFFF));
    // An id that belongs to none of the three, so accepting 0xFFFFFFFF does not mean accepting
    // everything.
    EXPECT_FALSE(r->isBasedOn(0xbf8d1600));
  }
  // A fresh connection: direction 2, everything else 0, addresses of no version.
  EXPECT_EQ(connection.m_nDirection, 2);
  EXPECT_EQ(connection.m_nProto, 0);
  EXPECT_EQ(connection.m_nRemotePort, 0);
  EXPECT_EQ(connection.m_nLocalPort, 0);
  EXPECT_EQ(connection.m_nRemoteIP.m_version, 0);
  EXPECT_EQ(connection.m_nLocalIP.m_version, 0);
  EXPECT_EQ(connection.m_nInBytes + connection.m_nOutBytes + connection.m_nActiveTime, 0u);
  EXPECT_EQ(traffic.m_updated, 0u);
}

TEST_F(StatisticsRecords, ProcessItemsCopyDeepAndFreeTheirParts) {
  const uint32_t before = tesselsim::heapLiveBlocks();
  {
    cFwAppConnections app;
    app.m_pid = 4;
    // The value needs more than 32 bits: a copy that kept only the low half would dump 0x23456789.
    app.m_uniquePid = 0x123456789ull;
    app.m_imagePath.assign(u"C:\\a.exe");
    // The pointer leads into the vector's block and holds only until that vector grows. The later
    // addConnection works on the other vector, so it does not move this one.
    cFwConnection* port = cFwAppConnections::addConnection(app.m_openPorts);
    ASSERT_NE(port, nullptr);
    port->m_nLocalIP = address(u"fe80::1%4");
    port->m_nLocalPort = 445;
    cFwConnection* conn = cFwAppConnections::addConnection(app.m_connections);
    ASSERT_NE(conn, nullptr);
    conn->m_nRemoteIP = address(u"8.8.8.8");
    // 2^40 has no bit in the low 32, so a narrowed copy would show 0.
    conn->m_nInBytes = 1ull << 40;
    cFwAppConnections copy;
    ASSERT_EQ(copy.assign(&app, false, false), 0u);
    EXPECT_EQ(dump(copy), dump(app));
    cFwAppConnections constructed(app);
    EXPECT_EQ(dump(constructed), dump(app));
    // Check only: nothing is copied.
    cFwAppConnections checked;
    EXPECT_EQ(checked.assign(&app, false, true), 0u);
    EXPECT_EQ(checked.m_pid, 0u);
    cFwConnection connCopy;
    ASSERT_EQ(connCopy.assign(conn, false, false), 0u);
    EXPECT_EQ(dump(connCopy), dump(*conn));
    // The codes for a foreign record are those of the settings records: the second argument
    // chooses between them.
    EXPECT_EQ(connCopy.assign(&app, false, false), 0x8000005Du);
    EXPECT_EQ(copy.assign(&connCopy, true, false), 0x800000C0u);
  }
  EXPECT_EQ(tesselsim::heapLiveBlocks(), before);
}

TEST_F(StatisticsRecords, AccumulatingTwiceDoublesTheSourceCounters) {
  cFwAppTraffic source;
  source.m_appId = 9;
  source.m_word08 = 5;
  source.m_firstCounter = 0xFFFFFFFFull;  // 32-bit sums would wrap
  source.m_secondCounter = 3;
  source.m_updated = 1;
  cFwAppTraffic target;
  target.m_appId = 42;
  target.m_firstCounter = 1;
  // For traffic a true third argument means add the counters, whereas for connections and
  // processes it means check only. Passing it to the wrong type gives no error, just another
  // effect.
  ASSERT_EQ(target.assign(&source, false, true), 0u);
  ASSERT_EQ(target.assign(&source, false, true), 0u);
  // 1 + 2 * 0xFFFFFFFF is 0x1FFFFFFFF; a 32-bit sum would end at 0xFFFFFFFF.
  EXPECT_EQ(target.m_firstCounter, 1 + 2 * 0xFFFFFFFFull);
  EXPECT_EQ(target.m_secondCounter, 6u);
  EXPECT_EQ(target.m_appId, 42u);   // nothing else changes
  EXPECT_EQ(target.m_updated, 0u);
  EXPECT_EQ(target.m_word08, 0u);
  // Onto itself: the counters double once.
  ASSERT_EQ(target.assign(&target, false, true), 0u);
  // 3 added twice gave 6, and adding the record to itself gives 6 + 6 = 12.
  EXPECT_EQ(target.m_secondCounter, 12u);
  // Without the third argument every field is copied.
  ASSERT_EQ(target.assign(&source, false, false), 0u);
  EXPECT_EQ(target.m_appId, 9u);
  EXPECT_EQ(target.m_word08, 5u);
  EXPECT_EQ(target.m_firstCounter, 0xFFFFFFFFull);
  EXPECT_EQ(target.m_updated, 1u);
  cFwConnection other;
  // The type is checked in adding mode as well, and the target keeps its app id after both
  // refusals.
  EXPECT_EQ(target.assign(&other, false, true), 0x8000005Du);
  EXPECT_EQ(target.assign(&other, true, true), 0x800000C0u);
  EXPECT_EQ(target.m_appId, 9u);
}

TEST_F(StatisticsRecords, ProcessFindOrAddGrowsToTwiceAndTwo) {
  StatisticsRecord record(StatisticsRecord::Kind::kFullStatistics, releaseFor(StatisticsRecord::Kind::kFullStatistics));
  // This points to the vector inside the record, not to its elements, so it stays usable while the
  // calls below make the vector grow.
  tessel::TesselVector<cFwAppConnections>* items = AppConnectionsOf(record);
  ASSERT_NE(items, nullptr);
  // The capacities follow 2n + 2 from a full vector: 0 gives 2, 2 gives 6 and 6 gives 14. In
  // between, a new pid uses a free slot and the capacity stays.
  struct Step {
    uint32_t pid;
    uint32_t size;      // after the call
    uint32_t capacity;  // after the call
    bool fresh;
  } steps[] = {
      {100, 1, 2, true},  {100, 1, 2, false},  // an existing pid: the length stays
      {200, 2, 2, true},  {300, 3, 6, true},   // full: 2n + 2
      {200, 3, 6, false}, {400, 4, 6, true}, {500, 5, 6, true}, {600, 6, 6, true}, {700, 7, 14, true},
  };
  for (auto& s : steps) {
    // The item is fetched again in each step, because a growing vector may move its elements and
    // leave older pointers behind.
    cFwAppConnections* item = cFwAppConnections::findOrAdd(record, s.pid);
    ASSERT_NE(item, nullptr) << s.pid;
    EXPECT_EQ(item->m_pid, s.pid);
    EXPECT_EQ(items->size(), s.size) << s.pid;
    EXPECT_EQ(items->capacity(), s.capacity) << s.pid;
    if (s.fresh) {
      // A new item has to come back blank apart from its pid; a found one is not checked here,
      // since an earlier step has filled its path.
      EXPECT_EQ(item->m_uniquePid, 0u);
      EXPECT_TRUE(item->m_imagePath.empty());
      EXPECT_TRUE(item->m_connections.empty() && item->m_openPorts.empty());
      item->m_imagePath.assign(u"C:\\p.exe");  // the caller fills it
    }
  }
  // A full vector that cannot grow: no item, nothing added.
  for (uint32_t pid = 1000; items->size() < items->capacity(); ++pid)
    ASSERT_NE(cFwAppConnections::findOrAdd(record, pid), nullptr);
  // Seven items come from the steps and seven more from pids 1000 to 1006.
  ASSERT_EQ(items->size(), 14u);
  tesselsim::failHeapAllocation(1);
  // Null is the only sign of failure, so a caller must test it before writing to the item.
  EXPECT_EQ(cFwAppConnections::findOrAdd(record, 800), nullptr);
  EXPECT_EQ(items->size(), 14u);
  EXPECT_EQ(items->capacity(), 14u);
  // An existing pid needs no room.
  tesselsim::failHeapAllocation(1);
  EXPECT_NE(cFwAppConnections::findOrAdd(record, 700), nullptr);
  // The lookup above allocates nothing, so the armed failure would still be waiting; 0 clears it.
  tesselsim::failHeapAllocation(0);
  // The totals go to 0x40 and 0x48 of any statistics record.
  EXPECT_TRUE(WriteTrafficTotals(record, 0x1111222233334444ull, 5));
  EXPECT_EQ(record.quad(0x40), 0x1111222233334444ull);
  EXPECT_EQ(record.quad(0x48), 5u);
}

TEST_F(StatisticsRecords, RecordsOfOtherKindsGetNothing) {
  StatisticsRecord plain(StatisticsRecord::Kind::kStatistics);
  EXPECT_EQ(cFwAppConnections::findOrAdd(plain, 1), nullptr);
  EXPECT_EQ(AppConnectionsOf(plain), nullptr);
  // The plain kind has the totals but no process items, while the app kind further down refuses
  // the totals and keeps 0 at 0x40.
  EXPECT_TRUE(WriteTrafficTotals(plain, 1, 2));
  EXPECT_EQ(plain.quad(0x40), 1u);
  EXPECT_EQ(plain.word(0x98), 0u);  // no item written past the totals
  StatisticsRecord apps(StatisticsRecord::Kind::kAppStatistics, releaseFor(StatisticsRecord::Kind::kAppStatistics));
  EXPECT_FALSE(WriteTrafficTotals(apps, 1, 2));
  EXPECT_EQ(apps.quad(0x40), 0u);
  EXPECT_EQ(cFwAppConnections::findOrAdd(apps, 1), nullptr);
  // The traffic version returns an index, so failure is -1; 0 is a valid entry.
  EXPECT_EQ(cFwAppTraffic::findOrAdd(plain, 1), -1);
  cFwConnection notProduct;
  // Any record may be passed in, and one that is no StatisticsRecord gets null as well.
  EXPECT_EQ(cFwAppConnections::findOrAdd(notProduct, 1), nullptr);
}

TEST_F(StatisticsRecords, AddConnectionGrowsAndRefusesWithoutMemory) {
  cFwAppConnections app;
  // Growth happens when the vector is full, at the first, third and seventh addition: 0 to 2, 2 to
  // 6 and 6 to 14.
  uint32_t expectedCapacity[] = {2, 2, 6, 6, 6, 6, 14};
  for (uint32_t i = 0; i < 7; ++i) {
    cFwConnection* c = cFwAppConnections::addConnection(app.m_connections);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->m_nDirection, 2);  // a default connection
    EXPECT_EQ(app.m_connections.capacity(), expectedCapacity[i]) << i;
  }
  // The remaining free slots are filled without a new block, so the next addition is the one that
  // has to allocate.
  for (uint32_t i = 7; i < 14; ++i) ASSERT_NE(cFwAppConnections::addConnection(app.m_connections), nullptr);
  tesselsim::failHeapAllocation(1);
  EXPECT_EQ(cFwAppConnections::addConnection(app.m_connections), nullptr);
  EXPECT_EQ(app.m_connections.size(), 14u);
}

TEST_F(StatisticsRecords, TrafficFindOrAddKeepsBothVectorsInStep) {
  StatisticsRecord record(StatisticsRecord::Kind::kAppStatistics, releaseFor(StatisticsRecord::Kind::kAppStatistics));
  // The two vectors run in parallel: the same index stands for the same app in both, and findOrAdd
  // returns that one index.
  auto* first = AppTrafficOf(record, 0);
  auto* second = AppTrafficOf(record, 1);
  ASSERT_TRUE(first && second);
  EXPECT_EQ(AppTrafficOf(record, 2), nullptr);
  struct Step {
    uint32_t appId;
    int32_t index;
    // The repeated ids 7 and 8 return their old index and leave the size alone.
    uint32_t size;
  } steps[] = {{7, 0, 1}, {8, 1, 2}, {7, 0, 2}, {9, 2, 3}, {8, 1, 3}};
  for (auto& s : steps) {
    EXPECT_EQ(cFwAppTraffic::findOrAdd(record, s.appId), s.index) << s.appId;
    EXPECT_EQ(first->size(), s.size);
    EXPECT_EQ(second->size(), s.size);
  }
  EXPECT_EQ((*second)[2].m_appId, 9u);
  EXPECT_EQ((*first)[2].m_updated, 0u);
  EXPECT_EQ((*first)[2].m_firstCounter, 0u);
  // The first vector has room (capacity 6 after 3), the second must grow and cannot:
  // nothing is added to either.
  ASSERT_EQ(cFwAppTraffic::findOrAdd(record, 10), 3);
  ASSERT_EQ(cFwAppTraffic::findOrAdd(record, 11), 4);
  ASSERT_EQ(cFwAppTraffic::findOrAdd(record, 12), 5);
  // Six entries fill a capacity of six, so the next new id needs a block for each vector.
  ASSERT_EQ(first->size(), first->capacity());
  tesselsim::failHeapAllocation(2);  // the first vector's block comes, the second's not
  EXPECT_EQ(cFwAppTraffic::findOrAdd(record, 13), -1);
  // If the first vector kept an entry that the second could not take, every later index would name
  // different apps in the two.
  EXPECT_EQ(first->size(), 6u);
  EXPECT_EQ(second->size(), 6u);
  tesselsim::failHeapAllocation(0);
  // After the failure is cleared the same id goes in at index 6, as if the failed call had never
  // been made.
  EXPECT_EQ(cFwAppTraffic::findOrAdd(record, 13), 6);
  EXPECT_EQ(second->size(), 7u);
  // A found entry takes the update.
  cFwAppTraffic update;
  update.m_firstCounter = 10;
  update.m_secondCounter = 20;
  // A -1 would turn into a huge index in this cast; app 8 was added above, so the call returns 1
  // here.
  cFwAppTraffic& entry = (*first)[size_t(cFwAppTraffic::findOrAdd(record, 8))];
  // Adding mode moves only the counters, so the entry keeps app id 8 although the update's id was
  // never set. For the same reason m_updated has to be set by hand afterwards.
  entry.assign(&update, false, true);
  entry.m_updated = 1;
  EXPECT_EQ((*first)[1].m_secondCounter, 20u);
}

TEST(RecordGrowth, TwiceAndTwoCountedInSixtyFourBits) {
  struct Case {
    uint32_t count;
    uint32_t max;
    uint32_t grown;
  } cases[] = {
      {0, 100, 2},
      {1, 100, 4},
      {49, 100, 100},
      {50, 100, 100},  // capped
      {99, 100, 100},
      // A 32-bit 2n + 2 would wrap to a block smaller than the vector.
      {0x7FFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF},
      {0x80000000, 0xFFFFFFFF, 0xFFFFFFFF},
      {0xFFFFFFFE, 0xFFFFFFFF, 0xFFFFFFFF},
      {0x06666665, 0x06666666, 0x06666666},  // the 40-byte traffic entry's largest count
  };
  // The result is 2n + 2 or the maximum, whichever is smaller: 49 gives exactly 100, and 50 would
  // give 102 and is capped. For 0x7FFFFFFF the sum is 2^32, which is 0 in 32 bits, and 0x80000000
  // would wrap to 2. In the last row 0x06666666 entries of 40 bytes take 4294967280 bytes, and one
  // more would pass 2^32.
  for (auto& c : cases) EXPECT_EQ(GrownCapacity(c.count, c.max), c.grown) << c.count;
}

}  // namespace
