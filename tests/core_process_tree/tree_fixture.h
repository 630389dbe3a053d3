// What the process tree tests share: a fixture with a tree and a recording listener, a
// start record made from a few fields, a one-line dump of the tree in its order, and the
// structural check run after every step.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "core/process_tree.h"
#include "support/vesk_test.h"

namespace treetest {

using solvik::vesk::ProcessInfo;
using solvik::vesk::ProcessNode;
using solvik::vesk::ProcessTree;

// The fields a start sets; the rest stay at their defaults.
struct Proc {
  uint64_t uid = 0;
  uint32_t pid = 0;
  uint32_t parentPid = 0;
  uint32_t appId = 0;
  uint32_t effectiveAppId = 0;  // 0: the same as appId
  uint32_t containerId = 0;
};
ProcessInfo record(const Proc& p);

// Records the listener's calls as "removed <pid> u<uid>" and "app <id>". A hook may act
// on each removal (call back into the tree, wait on a latch). Calls made while the
// calling thread holds a spin lock are counted (checked builds).
class RecordingListener : public solvik::vesk::IProcessTreeListener {
 public:
  void OnProcessRemoved(uint32_t pid, uint64_t uniquePid) override;
  void OnApplicationRemoved(uint32_t appId) override;

  std::vector<std::string> take();
  std::vector<std::string> calls() const;
  uint32_t callsUnderLock() const;

  std::function<void(uint32_t pid, uint64_t uniquePid)> onRemoved;

 private:
  void note(std::string call);

  mutable std::mutex m_lock;
  std::vector<std::string> m_calls;
  uint32_t m_callsUnderLock = 0;
};

// "uid:pid/parentPid" per node in the tree's order, "!" after an exited one, children in
// brackets, siblings apart by a blank: "1:4/0[2:20/4[3:30/20]] 5:50/0!".
std::string dump(const ProcessTree& tree);

// The tree's own consistency check plus what only the values show: every node's
// parentUniquePid is its parent's unique id (0 at the top level).
::testing::AssertionResult structureHolds(const ProcessTree& tree);

// What the lookups by pid give: "u<uid> parent u<parentUid> chain <pid>,<pid>", or
// "none".
std::string byPid(ProcessTree& tree, uint32_t pid);
// What the lookups by unique id give: "pid <pid> flags 0x<flags> chain u<uid>,u<uid>",
// or "none".
std::string byUid(ProcessTree& tree, uint64_t uid);

class ProcessTreeTest : public vesktest::VeskTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  ProcessTree& tree() { return *m_tree; }
  void start(const Proc& p) { tree().AddProcess(record(p)); }

  // Made after and gone before the heap balance check of the base fixture.
  std::unique_ptr<ProcessTree> m_tree;
  RecordingListener listener;
#if VESK_CHECKED_BUILD
  uint32_t m_nestingReports = 0;
#endif
};

}  // namespace treetest
