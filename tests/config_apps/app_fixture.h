// The fixture of the application-record tests: the record types registered with the
// stand-in root, the once-per-process name report armed again, and at the end a root
// heap with no live block.
#pragma once

#include <cstdint>
#include <string>

#include "config/apps/CApplication.h"
#include "platform/tessel/control.h"
#include "support/app_records.h"
#include "support/vesk_test.h"

namespace vesktest {

class AppRecordsTest : public VeskTest {
 protected:
  void SetUp() override {
    VeskTest::SetUp();
    registerAppRecordTypes();
    solvik::vesk::CApplication::invalidNameDiagnostic().rearm();
  }
  void TearDown() override {
    EXPECT_EQ(tesselsim::heapLiveBlocks(), 0u) << "root heap blocks live at the end of the test";
    VeskTest::TearDown();
  }
};

// A record string from a UTF-16 literal.
inline tessel::TesselString recordText(const char16_t* text) {
  tessel::TesselString s;
  s.assign(text);
  return s;
}

inline std::u16string textOf(const tessel::TesselString& s) { return std::u16string(s.c_str(), s.length()); }

}  // namespace vesktest
