#include "support/vesk_test.h"

#include <mutex>

#include "platform/trelum/control.h"
#include "solvik/common/tessel/root.h"

namespace vesktest {
namespace {

std::mutex g_faultLock;
std::vector<std::string> g_faults;
bool g_expectFaults = false;

void onFault(const std::string& what) {
  bool expected;
  {
    std::lock_guard<std::mutex> g(g_faultLock);
    g_faults.push_back(what);
    expected = g_expectFaults;
  }
  // Reported after the lock is released, so gtest does not run while it is held.
  if (!expected) ADD_FAILURE() << "stand-in fault: " << what;
}

}  // namespace

void VeskTest::SetUp() {
  {
    std::lock_guard<std::mutex> g(g_faultLock);
    g_faults.clear();
    g_expectFaults = false;
  }
  winsim::reset();
  winsim::setFaultHandler(onFault);
  orusim::reset();
  tesselsim::reset();
  tessel::SetRoot(tesselsim::root());
  rootBlocks_ = tesselsim::heapLiveBlocks();
  processBlocks_ = winsim::heapLiveBlocks();
  allocatorBlocks_ = orusim::allocator().liveBlocks();
  handles_ = winsim::openHandleCount();
}

void VeskTest::TearDown() {
  tessel::SetRoot(nullptr);
  orusim::threadPools().reset();
  // A fatal failure may have cut the test short before its own releases, and the counts would only
  // add noise.
  if (checkLeaks_ && !HasFatalFailure()) {
    EXPECT_EQ(tesselsim::heapLiveBlocks(), rootBlocks_) << "root heap blocks left";
    EXPECT_EQ(winsim::heapLiveBlocks(), processBlocks_) << "process heap blocks left";
    EXPECT_EQ(orusim::allocator().liveBlocks(), allocatorBlocks_) << "allocator blocks left";
    EXPECT_EQ(winsim::openHandleCount(), handles_) << "handles left open";
    EXPECT_EQ(trelsim::liveObjects(), 0u) << "network filter objects left";
  }
  // Removed last, so faults during the teardown are still reported.
  winsim::setFaultHandler(nullptr);
}

const std::vector<std::string>& VeskTest::faults() const { return g_faults; }

void VeskTest::expectFaults() {
  std::lock_guard<std::mutex> g(g_faultLock);
  g_expectFaults = true;
}

std::vector<std::string> VeskTest::traceTexts() const {
  std::vector<std::string> out;
  for (auto& line : tesselsim::traceLines()) out.push_back(line.text);
  return out;
}

// Matches the level exactly; it is not a threshold.
std::vector<std::string> VeskTest::traceTexts(uint32_t level) const {
  std::vector<std::string> out;
  for (auto& line : tesselsim::traceLines())
    if (line.level == level) out.push_back(line.text);
  return out;
}

}  // namespace vesktest
