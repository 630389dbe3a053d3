/*
 * Pins the memory image of freshly built report records word by word, then their type ids, sizes,
 * bases and reset behaviour. The expect helpers read raw 32-bit words by byte offset, so a member
 * that moves or changes its default fails even where access by name still works. Checks start at
 * offset 4, where the header word stands. A layout change therefore means updating the offsets,
 * the size table and the checks by name together.
 */
#include <algorithm>
#include <functional>
#include <memory>

#include "report_test.h"

namespace {

using namespace reporttest;

// Minus one as an unsigned word; a 64-bit field of all ones, such as m_pid, shows up as two of
// these.
constexpr uint32_t kAll = 0xFFFFFFFFu;

// Words of a fresh record, as the product reads them.
void expectWords(const void* record, uint32_t offset, std::initializer_list<uint32_t> words, const char* what) {
  // The offset moves on with each entry, so a failure prints the place of the word that differs,
  // not the start of the run.
  for (uint32_t w : words) {
    EXPECT_EQ(u32At(record, offset), w) << what << " at 0x" << std::hex << offset;
    offset += 4;
  }
}
// Half-open: the word at the end offset is not read. From 0x1c to 0x3c is eight words, and the
// next check can start at 0x3c.
void expectZero(const void* record, uint32_t from, uint32_t to, const char* what) {
  for (uint32_t offset = from; offset < to; offset += 4)
    EXPECT_EQ(u32At(record, offset), 0u) << what << " at 0x" << std::hex << offset;
}

// Used for a record on its own and for the one embedded in cVeskEventReport, so offsets count from
// the start of the settings record, not of its holder. The calls cover 0x04 up to 0x154, the 340
// bytes of the type's size, except byte 0x147.
void expectFreshTaskSettings(const void* record, const char* what) {
  expectWords(record, 0x04, {1}, what);
  expectZero(record, 0x08, 0x2c, what);  // eight words and the held record
  expectWords(record, 0x2c, {1, 1, 1, 1, 1, 1, 1, 1, 1, 0}, what);
  // Nineteen words from 0x54 end at 0xa0, where the next call starts; adding or dropping an entry
  // shifts each one after it.
  expectWords(record, 0x54, {4, 15, 0xFFFF, 1, 1, 0, 1, 0, 1, 1, 0, 1, 0, 1, 0, 100, 0, 1, 0}, what);
  expectZero(record, 0xa0, 0xd4, what);  // two value vectors, an id vector and their words
  expectWords(record, 0xd4, {1, 0, kAll, 0, 0, 0, 0, 0, 0, 0}, what);
  expectZero(record, 0xfc, 0x108, what);
  expectWords(record, 0x108, {0, 0, 1, 0, 1, 0, 0, 0, 1, 0, 1, 0, 15, 1, 0}, what);
  // Read as single bytes, because a word compare at 0x144 would also take in byte 0x147, which has
  // no expected value here.
  auto* bytes = static_cast<const unsigned char*>(record);
  EXPECT_EQ(bytes[0x144], 1u) << what;
  EXPECT_EQ(bytes[0x145], 0u) << what;
  EXPECT_EQ(bytes[0x146], 0u) << what;
  expectZero(record, 0x148, 0x154, what);
}

class ReportDefaultsTest : public ReportTest {};

TEST_F(ReportDefaultsTest, FreshEventReport) {
  cVeskEventReport r;
  const char* what = "cVeskEventReport";
  expectWords(&r, 0x04, {1, kAll, kAll, kAll, kAll, kAll}, what);  // header, pid words, three words of -1
  expectZero(&r, 0x1c, 0x3c, what);
  expectWords(&r, 0x3c, {0, 1, kAll}, what);  // object type, status, 0x44
  // From here on the runs leave gaps of one word at 0x9c, 0xcc, 0xfc, 0x12c, 0x14c, 0x30c, 0x33c
  // and 0x34c; those words are not compared.
  expectZero(&r, 0x48, 0x9c, what);
  expectZero(&r, 0xa0, 0xcc, what);
  expectZero(&r, 0xd0, 0xfc, what);
  expectZero(&r, 0x100, 0x12c, what);
  expectWords(&r, 0x130, {1}, what);  // event state
  expectZero(&r, 0x134, 0x14c, what);
  expectZero(&r, 0x150, 0x16c, what);
  expectWords(&r, 0x16c, {kAll, 0, 0}, what);
  expectZero(&r, 0x178, 0x18c, what);
  // 0x18c plus the 0x154 bytes of the settings record gives 0x2e0, where the report's own words go
  // on.
  expectFreshTaskSettings(reinterpret_cast<const unsigned char*>(&r) + 0x18c, "embedded task settings");
  expectWords(&r, 0x2e0, {kAll, kAll, 0, 0x200, 0, 0, 0, 0x200, 0, 10000, 1}, what);
  expectZero(&r, 0x310, 0x33c, what);
  expectZero(&r, 0x340, 0x34c, what);
  expectZero(&r, 0x350, 0x358, what);

  // The same through the names the senders use.
  EXPECT_EQ(r.m_pid, ~uint64_t(0));
  EXPECT_EQ(r.m_nDefaultAction, 0x200u);
  EXPECT_EQ(r.m_nResultAction, 0x200u);
  EXPECT_EQ(r.m_nTimeout, 10000u);
  EXPECT_EQ(r.m_eventState, 1u);
  EXPECT_EQ(r.m_objectStatus, 1u);
  EXPECT_TRUE(r.m_path.empty());
  EXPECT_FALSE(r.m_attached);
  EXPECT_EQ(r.m_taskSettings.header(), 1u);
  // Asked while the record is still alive, so anything its strings and vectors held would be
  // counted.
  EXPECT_EQ(tesselsim::heapLiveBlocks(), 0u) << "construction allocates nothing";
}

TEST_F(ReportDefaultsTest, FreshProgressTaskSettingsAndItems) {
  cProgressReport p;
  expectWords(&p, 0x04, {1, kAll, kAll, kAll, kAll, kAll}, "cProgressReport");
  expectZero(&p, 0x1c, 0x38, "cProgressReport");
  // Eleven words from 0x38 end at 0x64; the last word of the 104 bytes is not compared.
  expectWords(&p, 0x38, {0, 0, 0, 0x200, 0x200, 0, 0, 0, 1, 1, 0}, "cProgressReport");

  cEventTaskSettings t;
  expectFreshTaskSettings(&t, "cEventTaskSettings");

  cVeskPathItem path;
  cNamedValueItem value;
  cNamedIdItem id;
  for (const void* item :
       {static_cast<const void*>(&path), static_cast<const void*>(&value), static_cast<const void*>(&id)})
    expectWords(item, 0x04, {1, 0, 0, 0, 0}, "item");
}

TEST_F(ReportDefaultsTest, TypeIdsSizesAndBases) {
  struct Case {
    const char* name;
    std::function<tessel::cRecord*()> make;
    uint32_t iid;
    uint32_t size;
    // Ids besides the type's own that isBasedOn must accept; the own id is added where the
    // expected value is worked out.
    std::vector<uint32_t> basedOn;
  };
  const Case cases[] = {
      {"cEventObjectInfo", [] { return new cEventObjectInfo; }, 0xF0600, 304, {0xF0400, 0x161600}},
      {"cEventInfo", [] { return new cEventInfo; }, 0xF0500, 744, {0xF0600, 0xF0400, 0x161600}},
      {"cAskAction", [] { return new cAskAction; }, 0xF0800, 784, {0xF0500, 0xF0600, 0xF0400, 0x161600}},
      {"cVeskEventReport",
       [] { return new cVeskEventReport; },
       0xBF8D0900,
       856,
       {0xF0800, 0xF0500, 0xF0600, 0xF0400, 0x161600}},
      {"cProgressReport", [] { return new cProgressReport; }, 0x161B00, 104, {0x161600}},
      {"cEventTaskSettings", [] { return new cEventTaskSettings; }, 0xF5100, 340, {0xF5200, 0x200, 0x600}},
      {"cVeskPathItem", [] { return new cVeskPathItem; }, 0xBF8D1900, 24, {}},
      {"cNamedValueItem", [] { return new cNamedValueItem; }, 0xF0700, 24, {}},
      {"cNamedIdItem", [] { return new cNamedIdItem; }, 0x300, 24, {}},
  };
  // Each type is asked about every id here, so a wrong yes shows as well as a wrong no: cEventInfo
  // must accept four of the fifteen and refuse eleven. 0xBF8B8F00 belongs to no row and must be
  // refused by all of them.
  const uint32_t family[] = {0x161600, 0xF0400, 0xF0600, 0xF0500, 0xF0800,    0xBF8D0900, 0x161B00, 0xBF8B8F00,
                             0xF5100,  0xF5200, 0x200,   0x600,   0xBF8D1900, 0xF0700,    0x300};
  for (const Case& c : cases) {
    std::unique_ptr<tessel::cRecord> r(c.make());
    EXPECT_EQ(r->getIID(), c.iid) << c.name;
    EXPECT_EQ(r->getSize(), c.size) << c.name;
    EXPECT_TRUE(r->isBasedOn(c.iid)) << c.name;
    // An id of all ones is accepted by every type in the table, though no row lists it.
    EXPECT_TRUE(r->isBasedOn(0xFFFFFFFFu)) << c.name;
    for (uint32_t id : family) {
      bool expected = id == c.iid || std::find(c.basedOn.begin(), c.basedOn.end(), id) != c.basedOn.end();
      EXPECT_EQ(r->isBasedOn(id), expected) << c.name << " based on 0x" << std::hex << id;
    }
    EXPECT_EQ(r->slot5(), 0u);
    EXPECT_EQ(r->slot10(), 0u);
    EXPECT_EQ(r->slot11(), 0u);
  }
}

TEST_F(ReportDefaultsTest, SourceTaskNamesAreEightBitTexts) {
  cVeskEventReport r;
  ASSERT_EQ(r.m_sourceTask.assignCString(kSourceTaskVesk), 0u);
  EXPECT_EQ(text(r.m_sourceTask), u"vesktask");
  ASSERT_EQ(r.m_sourceTask.assignCString(kSourceTaskGroup), 0u);
  EXPECT_EQ(text(r.m_sourceTask), u"vesk_group");
  ASSERT_EQ(r.m_sourceTask.assignCString(nullptr), 0u);
  EXPECT_TRUE(r.m_sourceTask.empty()) << "a null text clears";
}

// Reset goes through the type's descriptor: the registered row destroys the record in
// place and builds a default one there, keeping the header word.
TEST_F(ReportDefaultsTest, ResetRestoresTheDefaults) {
  cVeskEventReport r;
  r.setHeader(7);
  r.m_nTimeout = 5;
  ASSERT_EQ(r.m_objectName.assign(u"C:\\x"), 0u);
  fillPath(r.m_path, {{1, "root"}, {2, "leaf"}});
  ASSERT_EQ(r.m_taskSettings.m_textFC.assign(u"t"), 0u);
  // Makes sure there is something to free; otherwise the zero after the reset would prove nothing.
  ASSERT_GT(tesselsim::heapLiveBlocks(), 0u);
  ASSERT_EQ(r.reset(), 0u);
  // Counted before r goes out of scope, so the freeing is the work of reset and not of the
  // destructor.
  EXPECT_EQ(tesselsim::heapLiveBlocks(), 0u);
  EXPECT_EQ(r.header(), 7u);
  EXPECT_EQ(r.m_nTimeout, 10000u);
  EXPECT_TRUE(r.m_objectName.empty());
  EXPECT_TRUE(r.m_path.empty());
  EXPECT_EQ(r.m_path.capacity(), 0u);
}

}  // namespace
