/*
 * Turns the state of a process tree into short strings and assertion results that a test can
 * compare, and checks after each test that nothing is left behind. The dump and the structural
 * check both read the tree through walkNodes, which hands over a node together with its depth. The
 * two lookup helpers call several getters for one key and report when their answers do not fit
 * together. The listener keeps its notes under its own mutex, and the fixture hands it to a new
 * tree in SetUp.
 */
#include "core_process_tree/tree_fixture.h"

#include <cinttypes>
#include <cstdio>
#include <list>
#include <unordered_set>

#include "solvik/common/helpers/spin_rw_lock.h"

namespace treetest {

ProcessInfo record(const Proc& p) {
  ProcessInfo info;
  info.uniquePid = p.uid;
  info.pid = p.pid;
  info.parentPid = p.parentPid;
  info.appId = p.appId;
  info.effectiveAppId = p.effectiveAppId ? p.effectiveAppId : p.appId;
  info.containerId = p.containerId;
  return info;
}

void RecordingListener::OnProcessRemoved(uint32_t pid, uint64_t uniquePid) {
  note("removed " + std::to_string(pid) + " u" + std::to_string(uniquePid));
  // The hook runs after note() has released m_lock, which is not recursive, so a hook can read
  // calls() or take() without blocking itself.
  if (onRemoved) onRemoved(pid, uniquePid);
}

void RecordingListener::OnApplicationRemoved(uint32_t appId) { note("app " + std::to_string(appId)); }

void RecordingListener::note(std::string call) {
  std::lock_guard<std::mutex> hold(m_lock);
  m_calls.push_back(std::move(call));
#if VESK_CHECKED_BUILD
  if (solvik::spinLocksHeldByCurrentThread() != 0) ++m_callsUnderLock;
#endif
}

std::vector<std::string> RecordingListener::take() {
  std::lock_guard<std::mutex> hold(m_lock);
  // The exchange leaves an empty list behind, so the next take() returns just the calls made since
  // this one.
  return std::exchange(m_calls, {});
}

std::vector<std::string> RecordingListener::calls() const {
  std::lock_guard<std::mutex> hold(m_lock);
  return m_calls;
}

uint32_t RecordingListener::callsUnderLock() const {
  std::lock_guard<std::mutex> hold(m_lock);
  return m_callsUnderLock;
}

std::string dump(const ProcessTree& tree) {
  std::string out;
  int64_t prevDepth = -1;
  tree.walkNodes([&](const ProcessNode& node, uint32_t depth) {
    if (static_cast<int64_t>(depth) > prevDepth) {
      if (prevDepth >= 0) out += '[';
    } else {
      // A step from depth 2 back to depth 0 closes two brackets before the blank; between siblings
      // the difference is 0 and only the blank is added.
      out.append(static_cast<std::size_t>(prevDepth - depth), ']');
      out += ' ';
    }
    out += std::to_string(node.uniquePid) + ":" + std::to_string(node.info.pid) + "/" +
           std::to_string(node.info.parentPid);
    if (!node.alive) out += '!';
    prevDepth = depth;
  });
  // Closes what the last node left open: a walk ending at depth 2 adds two brackets. For an empty
  // tree prevDepth is still -1 and the result is an empty string.
  if (prevDepth > 0) out.append(static_cast<std::size_t>(prevDepth), ']');
  return out;
}

::testing::AssertionResult structureHolds(const ProcessTree& tree) {
  std::string fault = tree.checkConsistency();
  if (!fault.empty()) return ::testing::AssertionFailure() << fault;
  std::vector<uint64_t> parents;  // the unique ids on the path to the current node
  std::unordered_set<uint64_t> seen;
  tree.walkNodes([&](const ProcessNode& node, uint32_t depth) {
    // Once a fault is set the remaining nodes are passed over, so a later node cannot overwrite
    // it.
    if (!fault.empty()) return;
    // Without this test the resize below would fill the missing levels with zeros and compare
    // against a parent that was never visited.
    if (depth > parents.size()) {
      fault = "the walk skips a level";
      return;
    }
    // Drops the levels below the new node's parent: after u1, u2, u3 on one path, a node at depth
    // 1 leaves just u1, the parent it must name.
    parents.resize(depth);
    const uint64_t expected = depth ? parents.back() : 0;
    if (node.parentUniquePid != expected)
      fault = "u" + std::to_string(node.uniquePid) + " names parent u" + std::to_string(node.parentUniquePid) +
              " under u" + std::to_string(expected);
    if (!seen.insert(node.uniquePid).second) fault = "u" + std::to_string(node.uniquePid) + " twice";
    parents.push_back(node.uniquePid);
  });
  if (!fault.empty()) return ::testing::AssertionFailure() << fault;
  return ::testing::AssertionSuccess();
}

std::string byPid(ProcessTree& tree, uint32_t pid) {
  // The marker values show whether a failed lookup wrote to its output. The chain starts with a
  // marker too, so a failed chain lookup has to empty the list or the answers disagree.
  uint64_t uid = 0xDEAD, parent = 0xDEAD;
  const bool found = tree.GetUniquePid(pid, &uid);
  const bool foundParent = tree.GetParentUniquePid(pid, &parent);
  std::list<uint32_t> chain{0xDEAD};
  tree.GetLaunchChainPids(pid, &chain);
  if (found != foundParent || found != !chain.empty()) return "lookups disagree";
  if (!found) return (uid == 0xDEAD && parent == 0xDEAD) ? "none" : "out touched";
  std::string out = "u" + std::to_string(uid) + " parent u" + std::to_string(parent) + " chain ";
  // Compares addresses, not values, so the comma is right even if the last pid also occurs earlier
  // in the chain.
  for (const uint32_t& each : chain) out += std::to_string(each) + (&each == &chain.back() ? "" : ",");
  return out;
}

std::string byUid(ProcessTree& tree, uint64_t uid) {
  ProcessInfo info;
  info.pid = 0xDEAD;
  const bool found = tree.GetInfoByUniquePid(uid, &info);
  std::list<solvik::vesk::LaunchChainEntry> chain(1);
  tree.GetLaunchChain(uid, &chain);
  if (found != !chain.empty()) return "lookups disagree";
  if (!found) return info.pid == 0xDEAD ? "none" : "out touched";
  char flags[16];
  std::snprintf(flags, sizeof flags, "0x%" PRIx32, info.flags);
  std::string out = "pid " + std::to_string(info.pid) + " flags " + flags + " chain ";
  for (const auto& each : chain) out += "u" + std::to_string(each.uniquePid) + (&each == &chain.back() ? "" : ",");
  return out;
}

void ProcessTreeTest::SetUp() {
  VeskTest::SetUp();
#if VESK_CHECKED_BUILD
  m_nestingReports = solvik::lockNestingReports();
#endif
  m_tree = std::make_unique<ProcessTree>();
  tree().SetListener(&listener);
}

void ProcessTreeTest::TearDown() {
  // The tree goes before its nodes are counted. It also goes before the listener it was given,
  // which as the later member would otherwise be destroyed first.
  m_tree.reset();
  EXPECT_EQ(ProcessTree::Tree::liveNodes(), 0) << "tree nodes left";
  EXPECT_EQ(listener.callsUnderLock(), 0u) << "the listener was called with a spin lock held";
#if VESK_CHECKED_BUILD
  EXPECT_EQ(solvik::lockNestingReports(), m_nestingReports);
#endif
  VeskTest::TearDown();
}

}  // namespace treetest
