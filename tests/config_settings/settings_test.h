// Fixture and helpers of the settings record tests: every record type the settings
// record holds is known to the stand-in root, and every test ends with an empty root
// heap.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "config/settings/CVeskSettings.h"
#include "support/settings_records.h"
#include "support/vesk_test.h"

namespace settingstest {

using namespace solvik::vesk;

inline uint32_t u32At(const void* record, uint32_t offset) {
  uint32_t v;
  std::memcpy(&v, static_cast<const unsigned char*>(record) + offset, 4);
  return v;
}

inline uint64_t u64At(const void* record, uint32_t offset) {
  uint64_t v;
  std::memcpy(&v, static_cast<const unsigned char*>(record) + offset, 8);
  return v;
}

inline std::vector<unsigned char> bytesOf(const void* record, uint32_t size) {
  auto* p = static_cast<const unsigned char*>(record);
  return {p, p + size};
}

inline std::u16string text(const tessel::TesselString& s) { return {s.c_str(), s.length()}; }

inline cAppRule rule(uint32_t id, uint32_t appId, uint32_t resId, uint32_t access, uint32_t type = kRuleTypeAccess) {
  cAppRule r;
  r.id = id;
  r.type = type;
  r.appId = appId;
  r.resId = resId;
  r.access = access;
  return r;
}

// The (id, appId, resId, access) of each rule, in order.
inline std::vector<std::vector<uint32_t>> ruleFields(const cAppRuleVector& rules) {
  std::vector<std::vector<uint32_t>> out;
  for (const cAppRule& r : rules) out.push_back({r.id, r.flags, r.type, r.appId, r.resId, r.resId2, r.access});
  return out;
}

class SettingsTest : public vesktest::VeskTest {
 protected:
  void SetUp() override {
    VeskTest::SetUp();
    vesktest::registerSettingsRecordTypes();
  }
  void TearDown() override {
    tesselsim::failHeapAllocation(0);
    EXPECT_EQ(tesselsim::heapLiveBlocks(), 0u) << "root heap blocks left by the test";
    VeskTest::TearDown();
  }
};

}  // namespace settingstest
