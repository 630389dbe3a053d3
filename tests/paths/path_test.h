// Fixture of the path tests: a fresh machine (VeskTest) and, at the end, every new[]
// buffer the test made released again.
#pragma once

#include <cstdint>
#include <string>

#include "array_allocations.h"
#include "support/vesk_test.h"
#include "utils/windows/helpers/wide_buffer.h"

namespace pathtest {

class PathTest : public vesktest::VeskTest {
 protected:
  void SetUp() override {
    vesktest::VeskTest::SetUp();
    m_arrays = liveArrays();
  }
  void TearDown() override {
    failArrayAllocation(0);
    EXPECT_EQ(liveArrays(), m_arrays) << "new[] buffers left";
    vesktest::VeskTest::TearDown();
  }

 private:
  int64_t m_arrays = 0;
};

// Owns a new[] text handed out by the code under test.
using Text = solvik::vesk::WideBuffer;

inline std::u16string str(const char16_t* text) { return text ? std::u16string(text) : u"<null>"; }

// For failure messages: ASCII as it is, anything else as '?'.
inline std::string narrow(const std::u16string& text) {
  std::string out;
  for (char16_t c : text) out += c < 0x80 ? char(c) : '?';
  return out;
}

}  // namespace pathtest
