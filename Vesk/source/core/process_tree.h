// Every process the component has seen start, arranged by who launched whom, kept until
// the process and all of its descendants have exited; beside it a small state per
// application. One tree exists per rule manager, which owns it by shared pointer,
// listens to it and hands its faces to the other engine objects.
//
// Locking: one spin reader/writer lock over the tree (with its two lookup indexes) and a
// second one over the application map. Each operation takes the lock it needs for its
// own duration and never holds both; neither lock is re-entrant, so nothing inside a
// hold calls a locking operation. The listener is called with no lock held.
//
// The tree's order (top-level processes in order, each followed by its descendants
// depth-first, children in order) decides which process a pid lookup finds when a lost
// exit left two live ones with that pid: the first. The indexes only narrow the search;
// the order still decides.
#pragma once

#include <atomic>
#include <cstdint>
#include <list>
#include <string>
#include <utility>
#include <vector>

#include <boost/unordered_map.hpp>

#include "config/tree/CTreeBase.h"
#include "core/process_info.h"
#include "core/process_node.h"
#include "core/process_tree_interfaces.h"
#include "solvik/common/helpers/spin_rw_lock.h"
#include "solvik/common/helpers/thread_annotations.h"

namespace solvik::vesk {

class ProcessTree final : public IProcessLifecycle,
                          public IUniquePidResolver,
                          public IAppStateStore,
                          public IProcessInfoStore,
                          public IProcessLaunchChain,
                          public IProcessTreeListenerLink {
 public:
  using Tree = CTreeBase<ProcessNode, ValueItems<ProcessNode>>;

  // The pid that a broken pid-reuse cycle hangs its top-level process under (the System
  // process on every Windows this runs on).
  static constexpr uint32_t kSystemPid = 4;

  ProcessTree();
  ~ProcessTree();
  ProcessTree(const ProcessTree&) = delete;
  ProcessTree& operator=(const ProcessTree&) = delete;

  // ---- IProcessLifecycle ----
  void AddProcess(const ProcessInfo& info) override;
  void ProcessExited(uint32_t pid) override;
  bool GetParentUniquePid(uint32_t pid, uint64_t* out) override;

  // ---- IUniquePidResolver ----
  bool GetUniquePid(uint32_t pid, uint64_t* out) override;

  // ---- IAppStateStore ----
  bool TestAppFlag(uint32_t appId, uint32_t bit, bool* out) override;
  void SetAppFlag(uint32_t appId, uint32_t bit, bool value) override;
  bool GetAppData(uint32_t appId, AppState* out) override;
  void SetAppData(uint32_t appId, const AppState* state) override;
  void RemoveApp(uint32_t appId) override;

  // ---- IProcessInfoStore ----
  bool TestFlag(uint32_t pid, uint32_t bit, bool* out) override;
  void SetFlag(uint32_t pid, uint32_t bit, bool value) override;
  bool GetInfo(uint32_t pid, ProcessInfo* out) override;
  bool GetInfoByUniquePid(uint64_t uniquePid, ProcessInfo* out) override;
  void SetInfo(uint32_t pid, const ProcessInfo& info) override;
  void AddTrustedRange(uint32_t pid, const AddressRange& range) override;
  bool IsAddressTrusted(uint32_t pid, uint64_t address) override;
  bool GetExtraInfo(uint32_t pid, TrustedModuleInfo* out) override;
  void SetExtraInfo(uint32_t pid, const TrustedModuleInfo& info) override;

  // ---- IProcessLaunchChain ----
  void GetLaunchChainPids(uint32_t pid, std::list<uint32_t>* out) override;
  void GetLaunchChain(uint64_t uniquePid, std::list<LaunchChainEntry>* out) override;
  bool IsAppRunning(uint32_t appId) override;
  void GetAppPids(uint32_t appId, std::list<uint64_t>* out) override;
  void GetAlivePids(std::list<uint64_t>* out) override;

  // ---- IProcessTreeListenerLink ----
  void SetListener(IProcessTreeListener* listener) override;

  // ---- one field of a record, for the per-event paths ----

  // out = that field of the live process's record, copied under the shared lock without
  // the rest of the record (whose SID copy would allocate); false, out untouched, when
  // no live process has the pid.
  template <class Field>
  bool GetInfoField(uint32_t pid, Field ProcessInfo::*field, Field* out) const VESK_EXCLUDES(m_treeLock) {
    Field copy;
    {
      SpinRwLock::SharedHolder hold(m_treeLock);
      const Node* node = liveNodeNoLock(pid);
      if (!node) return false;
      copy = node->data.info.*field;
    }
    *out = std::move(copy);
    return true;
  }

  // ---- diagnostics (dumps and tests) ----

  // Calls visit(const ProcessNode&, depth) on every node in the tree's order, depth 0 at
  // the top, under the shared lock; visit must not call into the tree.
  template <class F>
  void walkNodes(F&& visit) const {
    SpinRwLock::SharedHolder hold(m_treeLock);
    for (auto it = m_tree.begin(); m_tree.is_valid(it); ++it) visit(*it, depthOf(it.node()));
  }

  // Empty when the links are consistent (every node reached once, parent, sibling and
  // child links agreeing, the sentinels closed) and both indexes give the answers a walk
  // in the tree's order gives; else a description of the first fault found.
  std::string checkConsistency() const;

 private:
  using Node = Tree::node_type;

  static uint32_t depthOf(const Node* node) {
    uint32_t depth = 0;
    for (; node->parent; node = node->parent) ++depth;
    return depth;
  }
  // Whether `a` comes before `b` (a != b) in the tree's order.
  static bool precedes(const Node* a, const Node* b);

  // The first live node in the tree's order whose record has `pid`, passing over the
  // nodes of `excluded`'s subtree (none when null).
  Node* liveNodeNoLock(uint32_t pid, const Node* excluded = nullptr) const VESK_REQUIRES_SHARED(m_treeLock);
  // The node whose own unique id is `uniquePid`, alive or dead.
  Node* nodeOfUniquePidNoLock(uint64_t uniquePid) const VESK_REQUIRES_SHARED(m_treeLock);
  // The node a key finds: a pid its live node, a unique id its node.
  Node* findNoLock(uint32_t pid) const VESK_REQUIRES_SHARED(m_treeLock) { return liveNodeNoLock(pid); }
  Node* findNoLock(uint64_t uniquePid) const VESK_REQUIRES_SHARED(m_treeLock) {
    return nodeOfUniquePidNoLock(uniquePid);
  }
  // out = a copy of that field of the node `key` finds; false, out untouched, when none.
  template <class Key, class Field>
  bool copyOut(Key key, Field ProcessNode::*field, Field* out) const VESK_EXCLUDES(m_treeLock);

  // Puts a node just linked into both indexes, or unlinks it again and rethrows.
  void indexNewNodeNoLock(Node* node) VESK_REQUIRES(m_treeLock);
  void unindexLiveNoLock(Node* node) VESK_REQUIRES(m_treeLock);
  // Erases the node with its subtree, every node leaving the indexes first.
  void eraseSubtreeNoLock(Node* node) VESK_REQUIRES(m_treeLock);

  // The two moves of a start: the new node's top-level ancestor goes under the System
  // process when its recorded parent pid is the new process's own pid, and top-level
  // orphans naming the new process as their parent come under it.
  void breakPidReuseCycleNoLock(Node* node) VESK_REQUIRES(m_treeLock);
  void adoptOrphansNoLock(Node* node) VESK_REQUIRES(m_treeLock);

  // The unique ids of the exited processes without a live descendant, chains leaf
  // first.
  void collectPurgeableNoLock(std::vector<uint64_t>& ids) const VESK_REQUIRES_SHARED(m_treeLock);
  bool hasNodeOfAppNoLock(uint32_t appId) const VESK_REQUIRES_SHARED(m_treeLock);
  // Removes the collected processes one by one, the listener told about each.
  void purge() VESK_EXCLUDES(m_treeLock, m_appLock);

  mutable SpinRwLock m_treeLock;
  Tree m_tree VESK_GUARDED_BY(m_treeLock);
  // Every node by its own unique id (unique in the tree: a start with a known id adds
  // nothing).
  boost::unordered_map<uint64_t, Node*> m_byUniquePid VESK_GUARDED_BY(m_treeLock);
  // The live nodes by their record's pid; several after a lost exit.
  boost::unordered_multimap<uint32_t, Node*> m_livePids VESK_GUARDED_BY(m_treeLock);

  std::atomic<IProcessTreeListener*> m_listener{nullptr};

  mutable SpinRwLock m_appLock;
  boost::unordered_map<uint32_t, AppState> m_apps VESK_GUARDED_BY(m_appLock);
};

}  // namespace solvik::vesk
