// The analyze progress record: its place in the report family, its defaults and the
// level-wise copies the framework and the product make of it.
#include <cstring>
#include <memory>

#include "core/application_analyze_progress.h"
#include "logic/report_records/cVeskEventReport.h"
#include "support/records.h"
#include "support/vesk_test.h"

namespace {

using namespace solvik::vesk;

uint32_t u32At(const void* record, uint32_t offset) {
  uint32_t v;
  std::memcpy(&v, static_cast<const unsigned char*>(record) + offset, 4);
  return v;
}

std::u16string text(const tessel::TesselString& s) { return {s.c_str(), s.length()}; }

class AnalyzeProgressTest : public vesktest::VeskTest {
 protected:
  void SetUp() override {
    VeskTest::SetUp();
    vesktest::registerRecordType<cApplicationAnalyzeProgress>("cApplicationAnalyzeProgress");
  }

  // Every level marked: the base, the progress words and the record's own two.
  static void mark(cApplicationAnalyzeProgress& r) {
    r.m_pid = 0xFFFFFFFF80000004ull;
    ASSERT_EQ(r.m_sourceTask.assignCString("vesk"), 0u);
    r.m_state = kAnalyzeProgressRunning;
    r.m_reserved44 = 0x44;
    r.m_reserved60 = 0x60;
    r.m_percent = 42;
    r.m_processValue = 0xC0FFEE;
  }
};

TEST_F(AnalyzeProgressTest, IsTheProgressRecordWithTwoWordsOfItsOwn) {
  cApplicationAnalyzeProgress r;
  EXPECT_EQ(r.getIID(), 0xBF8B8F00u);
  EXPECT_EQ(r.getSize(), 112u);
  EXPECT_EQ(u32At(&r, 0x04), 1u);  // header word
  const uint32_t progressDefaults[] = {0, 0, 0, 0x200, 0x200, 0, 0, 0, 1, 1, 0};
  for (uint32_t i = 0; i < 11; ++i) EXPECT_EQ(u32At(&r, 0x38 + 4 * i), progressDefaults[i]) << "word " << i;
  EXPECT_EQ(u32At(&r, 0x68), 0u);
  EXPECT_EQ(u32At(&r, 0x6c), 0u);
  for (uint32_t id : {0xBF8B8F00u, 0x161B00u, 0x161600u, 0xFFFFFFFFu}) EXPECT_TRUE(r.isBasedOn(id)) << std::hex << id;
  for (uint32_t id : {0xBF8D0900u, 0xF0500u, 0xF0400u, 0u}) EXPECT_FALSE(r.isBasedOn(id)) << std::hex << id;
}

TEST_F(AnalyzeProgressTest, AssignCopiesTheLevelsTheSourceHas) {
  cApplicationAnalyzeProgress full;
  mark(full);

  {
    SCOPED_TRACE("from its own type: every level");
    cApplicationAnalyzeProgress r;
    EXPECT_EQ(r.assign(&full, true, false), 0u);
    EXPECT_EQ(r.m_pid, full.m_pid);
    EXPECT_EQ(text(r.m_sourceTask), u"vesk");
    EXPECT_EQ(r.m_state, kAnalyzeProgressRunning);
    EXPECT_EQ(r.m_reserved44, 0x44u);
    EXPECT_EQ(r.m_percent, 42u);
    EXPECT_EQ(r.m_processValue, 0xC0FFEEu);
    cApplicationAnalyzeProgress copy(full);
    EXPECT_EQ(copy.m_percent, 42u);
    EXPECT_EQ(copy.m_processValue, 0xC0FFEEu);
    EXPECT_EQ(text(copy.m_sourceTask), u"vesk");
  }
  cProgressReport progress;
  progress.m_pid = 7;
  progress.m_state = kAnalyzeProgressStop;
  {
    SCOPED_TRACE("from a plain progress record: its levels, the own words kept");
    cApplicationAnalyzeProgress r;
    mark(r);
    EXPECT_EQ(r.assign(&progress, false, false), 0u);
    EXPECT_EQ(r.m_pid, 7u);
    EXPECT_TRUE(r.m_sourceTask.empty());
    EXPECT_EQ(r.m_state, kAnalyzeProgressStop);
    EXPECT_EQ(r.m_reserved44, 0x200u);
    EXPECT_EQ(r.m_percent, 42u);
    EXPECT_EQ(r.m_processValue, 0xC0FFEEu);
  }
  {
    SCOPED_TRACE("strictly from a plain progress record, or only testing: nothing");
    cApplicationAnalyzeProgress r;
    EXPECT_EQ(r.assign(&progress, true, false), 0x800000C0u);
    EXPECT_EQ(r.assign(&full, false, true), 0u);
    EXPECT_EQ(r.m_pid, ~uint64_t{0});
    EXPECT_EQ(r.m_percent, 0u);
  }
  {
    SCOPED_TRACE("from another report: the common base only");
    cVeskEventReport report;
    report.m_pid = 9;
    cApplicationAnalyzeProgress r;
    mark(r);
    EXPECT_EQ(r.assign(&report, false, false), 0u);
    EXPECT_EQ(r.m_pid, 9u);
    EXPECT_EQ(r.m_state, kAnalyzeProgressRunning);
    EXPECT_EQ(r.m_percent, 42u);
  }
}

TEST_F(AnalyzeProgressTest, TheFrameworkCopiesAndReleasesItByItsType) {
  cApplicationAnalyzeProgress source;
  mark(source);
  tessel::IRecord* held = nullptr;
  ASSERT_EQ(tesselsim::root()->CopyRecord(&held, &source), 0u);
  ASSERT_NE(held, nullptr);
  EXPECT_EQ(held->getIID(), 0xBF8B8F00u);
  EXPECT_EQ(u32At(held, 0x68), 42u);
  EXPECT_EQ(u32At(held, 0x6c), 0xC0FFEEu);
  EXPECT_EQ(u32At(held, 0x38), kAnalyzeProgressRunning);
  EXPECT_EQ(tesselsim::root()->ReleaseRecord(held), 0u);
}

}  // namespace
