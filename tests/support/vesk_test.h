// The base fixture of every test: a fresh simulated machine and framework stand-ins,
// the module-wide root set to the stand-in root, and at the end a check that every
// block the test took from the heaps came back.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/oru/control.h"
#include "platform/tessel/control.h"
#include "platform/windows/control.h"

namespace vesktest {

class VeskTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Faults the stand-ins reported during the test (they also fail the test unless
  // expectFaults() was called first).
  const std::vector<std::string>& faults() const;
  void expectFaults();
  // Skip the heap balance check at the end (for tests that leak on purpose).
  void skipLeakCheck() { m_checkLeaks = false; }

  // Trace lines of the stand-in root, texts only, at one level or all.
  std::vector<std::string> traceTexts() const;
  std::vector<std::string> traceTexts(uint32_t level) const;

 private:
  uint32_t m_rootBlocks = 0;
  uint32_t m_processBlocks = 0;
  uint32_t m_allocatorBlocks = 0;
  uint32_t m_handles = 0;
  bool m_checkLeaks = true;
};

}  // namespace vesktest
