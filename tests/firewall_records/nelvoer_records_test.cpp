// The network settings records: their layouts, deep copies and their destruction,
// vectors copied longer onto shorter and back, the assign convention, and reset and
// root copies through the registered rows.
#include "record_dump.h"
#include "solvik/common/tessel/record_ptr.h"

namespace {

using namespace recordtest;

// Checks the network settings records for identity, deep copying, reset and behaviour when the
// heap refuses. The tests build a record with fill(), copy it by assign, by constructor or through
// a cRecordPtr, and compare the dump() texts of both sides. Leak checks note the heap's live block
// count, let an inner scope destroy the records, and expect the same count afterwards. The
// RecordTest fixture registers the record types first, which reset and the root copies need.
class NelvoerRecords : public RecordTest {};

TEST_F(NelvoerRecords, IdsSizesAndNoBases) {
  NelvoerSettings settings;
  NelvoerOptions options;
  NelvoerNetwork network;
  SeverityAddresses severity;
  IpMaskRange range;
  NelvoerStrings strings;
  struct Case {
    tessel::IRecord& record;
    uint32_t id;
    uint32_t size;
  } cases[] = {{settings, 0x5d10600, 132}, {options, 0x5d10b00, 68},  {network, 0x5d10500, 224},
               {severity, 0x5d10900, 40},  {range, 0x5d10e00, 192},   {strings, 0x5d10200, 120}};
  for (auto& c : cases) {
    EXPECT_EQ(c.record.getIID(), c.id);
    EXPECT_EQ(c.record.getSize(), c.size);
    EXPECT_TRUE(c.record.isBasedOn(c.id));
    // 0xFFFFFFFF is accepted as a base id by each of the six records, beside its own id.
    EXPECT_TRUE(c.record.isBasedOn(0xFFFFFFFF));
    // Every pair is tried in both directions, so none of the six may count another as its base.
    for (auto& other : cases) {
      if (other.id != c.id) {
        EXPECT_FALSE(c.record.isBasedOn(other.id)) << std::hex << c.id;
      }
    }
  }
  // Both header words start at 1, every number at 0, every vector empty.
  EXPECT_EQ(settings.header(), 1u);
  EXPECT_EQ(settings.m_options.header(), 1u);
  EXPECT_EQ(settings.m_mode, 0u);
  EXPECT_TRUE(settings.m_networks.empty() && settings.m_adapters.empty() && settings.m_options.m_gateways.empty());
}

TEST_F(NelvoerRecords, ADeepCopyIsEqualAndBothFreeEverythingOnce) {
  // Read before any record exists; the comparison has to wait until the inner scope has destroyed
  // all of them.
  const uint32_t before = tesselsim::heapLiveBlocks();
  {
    NelvoerSettings source;
    fill(source, 2);
    NelvoerSettings copy;
    ASSERT_EQ(copy.assign(&source, false, false), 0u);
    EXPECT_EQ(dump(copy), dump(source));
    NelvoerSettings constructed(source);
    EXPECT_EQ(dump(constructed), dump(source));
    // Nothing is shared: changing the copy leaves the source alone.
    copy.m_networks[0].m_addresses[1].m_ipv6.setZoneName("99");
    copy.m_adapters[0].m_friendlyName.assign(u"other");
    EXPECT_NE(dump(copy), dump(source));
    // The constructed copy must not notice the changes either, which shows that it shares nothing
    // with the assigned one.
    EXPECT_EQ(dump(constructed), dump(source));
    // Equal text could still sit in one shared buffer, so the pointers are compared too.
    EXPECT_NE(copy.m_adapters[0].m_friendlyName.data(), source.m_adapters[0].m_friendlyName.data());
  }
  EXPECT_EQ(tesselsim::heapLiveBlocks(), before);
}

TEST_F(NelvoerRecords, LongerOntoShorterAndBack) {
  const uint32_t before = tesselsim::heapLiveBlocks();
  {
    NelvoerSettings three, one;
    fill(three, 3);
    fill(one, 1);
    NelvoerSettings target;
    // The target starts with one network, so the next assign has to overwrite an element and add
    // two more.
    fill(target, 1);
    ASSERT_EQ(target.assign(&three, false, false), 0u);
    EXPECT_EQ(target.m_networks.size(), 3u);
    EXPECT_EQ(dump(target), dump(three));
    ASSERT_EQ(target.assign(&one, false, false), 0u);  // the surplus networks end
    EXPECT_EQ(target.m_networks.size(), 1u);
    EXPECT_EQ(dump(target), dump(one));
    // Vectors of addresses the same way.
    tessel::TesselVector<cIpAddress> shortList, longList;
    shortList.push_back(address(u"fe80::1%1"));
    for (int i = 0; i < 5; ++i) longList.push_back(address(u"fe80::2%2"));
    ASSERT_EQ(shortList.assign(longList), 0u);
    EXPECT_EQ(dump(shortList), dump(longList));
    tessel::TesselVector<cIpAddress> single;
    single.push_back(address(u"1.2.3.4"));
    // Five elements shrink to one, and that one turns from a zoned IPv6 address into an IPv4
    // address, so its old zone must go as well.
    ASSERT_EQ(shortList.assign(single), 0u);
    EXPECT_EQ(dump(shortList), dump(single));
  }
  EXPECT_EQ(tesselsim::heapLiveBlocks(), before);
}

TEST_F(NelvoerRecords, AssignAcrossRecordsFailsAndChangesNothing) {
  NelvoerSettings settings;
  fill(settings, 1);
  const std::string was = dump(settings);
  NelvoerNetwork network;
  SeverityAddresses severity;
  NelvoerOptions options;
  for (tessel::IRecord* other : std::initializer_list<tessel::IRecord*>{&network, &severity, &options}) {
    // The second argument picks the code for a record of another type: 0x8000005D when false,
    // 0x800000C0 when true. The third, test only, does not change the outcome of a mismatch.
    EXPECT_EQ(settings.assign(other, false, false), 0x8000005Du);
    EXPECT_EQ(settings.assign(other, true, false), 0x800000C0u);
    EXPECT_EQ(settings.assign(other, false, true), 0x8000005Du);
  }
  EXPECT_EQ(network.assign(&settings, false, false), 0x8000005Du);
  EXPECT_EQ(dump(settings), was);
  // Test only: 0 and nothing copied.
  NelvoerSettings empty;
  EXPECT_EQ(empty.assign(&settings, false, true), 0u);
  EXPECT_TRUE(empty.m_networks.empty());
}

TEST_F(NelvoerRecords, ResetAndRootCopiesGoThroughTheRows) {
  NelvoerSettings source;
  fill(source, 2);
  // Read after source is filled, because source outlives the scope below and its blocks stay
  // counted.
  const uint32_t before = tesselsim::heapLiveBlocks();
  {
    tessel::cRecordPtr held;
    // The held copy is made from a plain record pointer, so it depends on the rows registered in
    // the fixture's SetUp.
    ASSERT_EQ(held.assign(&source), 0u);
    // static_cast checks nothing at run time; it holds here because the pointer was assigned from
    // a NelvoerSettings.
    auto* copy = static_cast<NelvoerSettings*>(static_cast<tessel::cRecord*>(held.get()));
    EXPECT_EQ(dump(*copy), dump(source));
    // 7 differs from the 1 of a new record, so a header that was kept can be told from one set
    // anew.
    copy->setHeader(7);
    ASSERT_EQ(copy->reset(), 0u);
    EXPECT_EQ(copy->header(), 7u);  // the header word stays
    EXPECT_TRUE(copy->m_networks.empty());
    EXPECT_EQ(copy->m_options.header(), 1u);
    EXPECT_EQ(copy->m_mode, 0u);
  }
  EXPECT_EQ(tesselsim::heapLiveBlocks(), before);
  // The nested records reset alone too.
  SeverityAddresses& severity = source.m_severities[0];
  ASSERT_EQ(severity.reset(), 0u);
  EXPECT_TRUE(severity.m_masks.empty());
  EXPECT_EQ(severity.m_level, 0u);
}

TEST_F(NelvoerRecords, ACopyWithoutMemoryReportsTheHeapsCode) {
  NelvoerSettings source;
  fill(source, 2);
  const uint32_t before = tesselsim::heapLiveBlocks();
  {
    NelvoerSettings target;
    tesselsim::failHeapAllocation(1);  // the networks' block
    // The networks' error has to survive the fields copied after it. A caller that gets a failure
    // therefore holds a partly changed target, not the old one.
    EXPECT_EQ(target.assign(&source, false, false), 0x80000041u);
    EXPECT_TRUE(target.m_networks.empty());  // a failed reserve changes nothing
    EXPECT_EQ(target.m_severities.size(), 1u);  // the other fields are still copied
    EXPECT_EQ(dump(target.m_options), dump(source.m_options));
    EXPECT_EQ(target.m_mode, source.m_mode);
  }
  EXPECT_EQ(tesselsim::heapLiveBlocks(), before);
}

TEST_F(NelvoerRecords, FindSeverityTakesTheFirstOfTheLevel) {
  NelvoerSettings settings;
  SeverityAddresses a, b;
  // Both entries have level 2 and only the first sets m_allNets, which tells them apart in the
  // result.
  a.m_level = 2;
  a.m_allNets = 1;
  b.m_level = 2;
  settings.m_severities.push_back(a);
  settings.m_severities.push_back(b);
  ASSERT_NE(settings.findSeverity(2), nullptr);
  EXPECT_EQ(settings.findSeverity(2)->m_allNets, 1u);
  EXPECT_EQ(settings.findSeverity(1), nullptr);
}

}  // namespace
