// Fixture and helpers of the report record tests: every record type of the family is
// known to the stand-in root, and every test ends with an empty root heap.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "logic/report_records/cProgressReport.h"
#include "logic/report_records/cVeskEventReport.h"
#include "support/records.h"
#include "support/vesk_test.h"

namespace reporttest {

using namespace solvik::vesk;

// Pointer and length are both passed on, so the text does not end at an embedded zero.
inline std::u16string text(const tessel::TesselString& s) { return {s.c_str(), s.length()}; }

// The offset is in bytes. Copying the bytes out avoids the alignment and aliasing trouble of a
// cast to a word pointer.
inline uint32_t u32At(const void* record, uint32_t offset) {
  uint32_t v;
  std::memcpy(&v, static_cast<const unsigned char*>(record) + offset, 4);
  return v;
}

// A snapshot: later changes to the record do not reach it.
inline std::vector<unsigned char> bytesOf(const void* record, uint32_t size) {
  auto* p = static_cast<const unsigned char*>(record);
  return {p, p + size};
}

// Pairs of standard types compare with ==, so a test can state ids, names and their order in one
// literal.
inline std::vector<std::pair<uint32_t, std::u16string>> items(const tessel::TesselVector<cVeskPathItem>& v) {
  std::vector<std::pair<uint32_t, std::u16string>> out;
  for (const auto& item : v) out.emplace_back(item.m_id, text(item.m_name));
  return out;
}

// A path item vector with the given (id, name) items, root first.
inline void fillPath(tessel::TesselVector<cVeskPathItem>& v, std::vector<std::pair<uint32_t, const char*>> from) {
  // insertFront puts each item before the others, so the list is walked from its end: for ids 1
  // and 2, first 2 goes in, then 1 in front of it.
  for (auto it = from.rbegin(); it != from.rend(); ++it) {
    cVeskPathItem* item = insertFront(v);
    // A failed ASSERT leaves only this helper; the calling test runs on with the items placed so
    // far.
    ASSERT_NE(item, nullptr);
    item->m_id = it->first;
    ASSERT_EQ(item->m_name.assignCString(it->second), 0u);
  }
}

// Objects local to a test body are already gone when TearDown counts the blocks. A fixture member
// still holding a block would be alive then and fail the test.
class ReportTest : public vesktest::VeskTest {
 protected:
  void SetUp() override {
    VeskTest::SetUp();
    vesktest::registerRecordType<cEventObjectInfo>("cEventObjectInfo");
    vesktest::registerRecordType<cEventInfo>("cEventInfo");
    vesktest::registerRecordType<cAskAction>("cAskAction");
    vesktest::registerRecordType<cVeskEventReport>("cVeskEventReport");
    vesktest::registerRecordType<cProgressReport>("cProgressReport");
    vesktest::registerRecordType<cEventTaskSettings>("cEventTaskSettings");
    vesktest::registerRecordType<cVeskPathItem>("cVeskPathItem");
    vesktest::registerRecordType<cNamedValueItem>("cNamedValueItem");
    vesktest::registerRecordType<cNamedIdItem>("cNamedIdItem");
  }
  void TearDown() override {
    EXPECT_EQ(tesselsim::heapLiveBlocks(), 0u) << "root heap blocks left by the test";
    VeskTest::TearDown();
  }
};

}  // namespace reporttest
