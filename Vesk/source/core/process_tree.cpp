#include "core/process_tree.h"

#include <sstream>
#include <unordered_set>

#include "solvik/common/tessel/root.h"
#include "solvik/common/tessel/trace.h"

namespace solvik::vesk {

ProcessTree::ProcessTree() : m_apps(11) { m_apps.max_load_factor(1.0f); }

ProcessTree::~ProcessTree() = default;

// ---- order and lookups ----

bool ProcessTree::precedes(const Node* a, const Node* b) {
  uint32_t depthA = depthOf(a);
  uint32_t depthB = depthOf(b);
  // An ancestor comes before its descendants.
  for (; depthA > depthB; --depthA) {
    a = a->parent;
    if (a == b) return false;
  }
  for (; depthB > depthA; --depthB) {
    b = b->parent;
    if (b == a) return true;
  }
  // Climb to the two siblings (children of one parent, or both at the top) that hold
  // them; the earlier sibling's subtree comes first.
  while (a->parent != b->parent) {
    a = a->parent;
    b = b->parent;
  }
  for (const Node* sibling = a->next_sibling; sibling; sibling = sibling->next_sibling)
    if (sibling == b) return true;
  return false;
}

ProcessTree::Node* ProcessTree::liveNodeNoLock(uint32_t pid, const Node* excluded) const {
  Node* first = nullptr;
  auto range = m_livePids.equal_range(pid);
  for (auto it = range.first; it != range.second; ++it) {
    Node* node = it->second;
    if (excluded && Tree::isInSubtree(node, excluded)) continue;
    if (!first || precedes(node, first)) first = node;
  }
  return first;
}

ProcessTree::Node* ProcessTree::nodeOfUniquePidNoLock(uint64_t uniquePid) const {
  auto it = m_byUniquePid.find(uniquePid);
  return it == m_byUniquePid.end() ? nullptr : it->second;
}

// The value is copied under the lock and handed out after it, so a failed copy leaves
// the caller's value as it was.
template <class Key, class Field>
bool ProcessTree::copyOut(Key key, Field ProcessNode::*field, Field* out) const {
  Field copy;
  {
    SpinRwLock::SharedHolder hold(m_treeLock);
    const Node* node = findNoLock(key);
    if (!node) return false;
    copy = node->data.*field;
  }
  *out = std::move(copy);
  return true;
}

// ---- index upkeep ----

void ProcessTree::indexNewNodeNoLock(Node* node) {
  auto made = m_byUniquePid.end();
  try {
    made = m_byUniquePid.emplace(node->data.uniquePid, node).first;
    m_livePids.emplace(node->data.info.pid, node);
  } catch (...) {
    if (made != m_byUniquePid.end()) m_byUniquePid.erase(made);
    m_tree.erase(node);
    throw;
  }
}

void ProcessTree::unindexLiveNoLock(Node* node) {
  auto range = m_livePids.equal_range(node->data.info.pid);
  for (auto it = range.first; it != range.second; ++it) {
    if (it->second == node) {
      m_livePids.erase(it);
      return;
    }
  }
}

void ProcessTree::eraseSubtreeNoLock(Node* node) {
  const Node* stop = Tree::followingSubtree(node);
  for (Tree::pre_order_iterator it(node); it.node() && it.node() != stop; ++it) {
    Node* each = it.node();
    if (each->data.alive) unindexLiveNoLock(each);
    auto entry = m_byUniquePid.find(each->data.uniquePid);
    if (entry != m_byUniquePid.end() && entry->second == each) m_byUniquePid.erase(entry);
  }
  m_tree.erase(node);
}

// ---- IProcessLifecycle ----

void ProcessTree::AddProcess(const ProcessInfo& info) {
  tessel::Trace(tessel::GetRoot(), 400, "vesk\tProcessTree::AddProcess. Pid: %d, parentPid: %d.", info.pid,
                info.parentPid);
  // The record's copy allocates: made before the lock is taken.
  ProcessNode value;
  value.alive = 1;
  value.uniquePid = info.uniquePid;
  value.info = info;
  bool known = false;
  {
    SpinRwLock::ExclusiveHolder hold(m_treeLock);
    if (Node* existing = nodeOfUniquePidNoLock(info.uniquePid)) {
      known = true;
      if (info.containerId != 0 && existing->data.info.containerId == 0)
        existing->data.info.containerId = info.containerId;
    } else {
      Node* parent = liveNodeNoLock(info.parentPid);
      value.parentUniquePid = parent ? parent->data.uniquePid : 0;
      Node* node = parent ? m_tree.append_child(parent, std::move(value)).node()
                          : m_tree.insert(m_tree.begin().node(), std::move(value)).node();
      indexNewNodeNoLock(node);
      if (parent) breakPidReuseCycleNoLock(node);
      adoptOrphansNoLock(node);
    }
  }
  if (known)
    tessel::Trace(tessel::GetRoot(), 400,
                  "vesk\tProcessTree::AddProcess: process is exist. Pid: %d, parentPid: %d, uniqPid: %I64X", info.pid,
                  info.parentPid, info.uniquePid);
}

// A top-level process whose recorded parent pid is now the pid of a process started
// below it had its parent's pid reused: it goes under the System process. The System
// process is looked for outside that subtree (the new process itself, or a stale record
// below, may carry its pid), else the subtree would be moved into itself.
void ProcessTree::breakPidReuseCycleNoLock(Node* node) {
  Node* top = node;
  while (top->parent) top = top->parent;
  if (top->data.info.parentPid != node->data.info.pid) return;
  top->data.info.parentPid = kSystemPid;
  Node* system = liveNodeNoLock(kSystemPid, top);
  if (!system || !m_tree.move_subtree(top, system)) return;
  top->data.parentUniquePid = system->data.uniquePid;
  top->data.info.parentPid = system->data.info.pid;
}

// Only live top-level processes are adopted, and never one that holds the new process
// (its record naming the new pid as parent would otherwise close a cycle).
void ProcessTree::adoptOrphansNoLock(Node* node) {
  const uint32_t pid = node->data.info.pid;
  for (;;) {
    Node* orphan = nullptr;
    for (Node* top = m_tree.begin().node(); m_tree.is_valid(top); top = top->next_sibling) {
      if (top->data.alive && top->data.info.parentPid == pid && !Tree::isInSubtree(node, top)) {
        orphan = top;
        break;
      }
    }
    // Never refused: the orphan does not hold the new node.
    if (!orphan || !m_tree.move_subtree(orphan, node)) return;
    orphan->data.parentUniquePid = node->data.uniquePid;
    orphan->data.info.parentPid = pid;
  }
}

void ProcessTree::ProcessExited(uint32_t pid) {
  {
    SpinRwLock::ExclusiveHolder hold(m_treeLock);
    if (Node* node = liveNodeNoLock(pid)) {
      unindexLiveNoLock(node);
      node->data.alive = 0;
      node->data.info.flags |= processFlagMask(kProcessDeadBit);
    }
  }
  purge();
}

bool ProcessTree::GetParentUniquePid(uint32_t pid, uint64_t* out) {
  return copyOut(pid, &ProcessNode::parentUniquePid, out);
}

// ---- purge ----

void ProcessTree::collectPurgeableNoLock(std::vector<uint64_t>& ids) const {
  for (auto it = m_tree.begin(); m_tree.is_valid(it); ++it) {
    const Node* node = it.node();
    if (node->data.alive || node->first_child) continue;
    ids.push_back(node->data.uniquePid);
    // Up the chain of exited parents that have nothing else below them.
    for (const Node* up = node->parent; up && !up->data.alive && up->first_child == up->last_child; up = up->parent)
      ids.push_back(up->data.uniquePid);
  }
}

bool ProcessTree::hasNodeOfAppNoLock(uint32_t appId) const {
  for (auto it = m_tree.begin(); m_tree.is_valid(it); ++it)
    if (it->info.appId == appId) return true;
  return false;
}

void ProcessTree::purge() {
  std::vector<uint64_t> ids;
  {
    SpinRwLock::SharedHolder hold(m_treeLock);
    collectPurgeableNoLock(ids);
  }
  if (ids.empty()) return;

  struct Removal {
    uint64_t uniquePid;
    ProcessInfo info;
  };
  std::vector<Removal> removals;
  removals.reserve(ids.size());
  for (uint64_t id : ids) {
    Removal removal{id, ProcessInfo()};
    if (GetInfoByUniquePid(id, &removal.info)) removals.push_back(std::move(removal));
  }

  // The listener may call back into the tree: no lock is held across a call.
  for (const Removal& removal : removals) {
    if (IProcessTreeListener* listener = m_listener.load(std::memory_order_acquire))
      listener->OnProcessRemoved(removal.info.pid, removal.uniquePid);
    bool appLeft;
    {
      SpinRwLock::ExclusiveHolder hold(m_treeLock);
      Node* node = nodeOfUniquePidNoLock(removal.uniquePid);
      if (node && !node->data.alive) eraseSubtreeNoLock(node);
      appLeft = hasNodeOfAppNoLock(removal.info.appId);
    }
    if (appLeft) continue;
    if (IProcessTreeListener* listener = m_listener.load(std::memory_order_acquire))
      listener->OnApplicationRemoved(removal.info.effectiveAppId);
  }
}

// ---- IUniquePidResolver ----

bool ProcessTree::GetUniquePid(uint32_t pid, uint64_t* out) { return copyOut(pid, &ProcessNode::uniquePid, out); }

// ---- IAppStateStore ----

bool ProcessTree::TestAppFlag(uint32_t appId, uint32_t bit, bool* out) {
  SpinRwLock::SharedHolder hold(m_appLock);
  auto it = m_apps.find(appId);
  if (it == m_apps.end()) return false;
  *out = (it->second.flags & processFlagMask(bit)) != 0;
  return true;
}

void ProcessTree::SetAppFlag(uint32_t appId, uint32_t bit, bool value) {
  SpinRwLock::ExclusiveHolder hold(m_appLock);
  AppState& state = m_apps[appId];
  if (value)
    state.flags |= processFlagMask(bit);
  else
    state.flags &= ~processFlagMask(bit);
}

bool ProcessTree::GetAppData(uint32_t appId, AppState* out) {
  SpinRwLock::SharedHolder hold(m_appLock);
  auto it = m_apps.find(appId);
  if (it == m_apps.end()) return false;
  *out = it->second;
  return true;
}

void ProcessTree::SetAppData(uint32_t appId, const AppState* state) {
  if (!state) return;
  SpinRwLock::ExclusiveHolder hold(m_appLock);
  m_apps[appId] = *state;
}

void ProcessTree::RemoveApp(uint32_t appId) {
  SpinRwLock::ExclusiveHolder hold(m_appLock);
  m_apps.erase(appId);
}

// ---- IProcessInfoStore ----

bool ProcessTree::TestFlag(uint32_t pid, uint32_t bit, bool* out) {
  SpinRwLock::SharedHolder hold(m_treeLock);
  const Node* node = liveNodeNoLock(pid);
  if (!node) return false;
  *out = (node->data.info.flags & processFlagMask(bit)) != 0;
  return true;
}

void ProcessTree::SetFlag(uint32_t pid, uint32_t bit, bool value) {
  SpinRwLock::ExclusiveHolder hold(m_treeLock);
  Node* node = liveNodeNoLock(pid);
  if (!node) return;
  if (value)
    node->data.info.flags |= processFlagMask(bit);
  else
    node->data.info.flags &= ~processFlagMask(bit);
}

bool ProcessTree::GetInfo(uint32_t pid, ProcessInfo* out) { return copyOut(pid, &ProcessNode::info, out); }

bool ProcessTree::GetInfoByUniquePid(uint64_t uniquePid, ProcessInfo* out) {
  return copyOut(uniquePid, &ProcessNode::info, out);
}

void ProcessTree::SetInfo(uint32_t pid, const ProcessInfo& info) {
  ProcessInfo copy(info);
  SpinRwLock::ExclusiveHolder hold(m_treeLock);
  Node* node = liveNodeNoLock(pid);
  if (!node) return;
  if (copy.pid != node->data.info.pid) {
    // The new key first: when it cannot be made, nothing has changed.
    m_livePids.emplace(copy.pid, node);
    unindexLiveNoLock(node);
  }
  node->data.info = std::move(copy);
}

void ProcessTree::AddTrustedRange(uint32_t pid, const AddressRange& range) {
  SpinRwLock::ExclusiveHolder hold(m_treeLock);
  if (Node* node = liveNodeNoLock(pid)) node->data.trustedRanges.push_back(range);
}

bool ProcessTree::IsAddressTrusted(uint32_t pid, uint64_t address) {
  SpinRwLock::SharedHolder hold(m_treeLock);
  const Node* node = liveNodeNoLock(pid);
  if (!node) return false;
  for (const AddressRange& range : node->data.trustedRanges)
    if (range.contains(address)) return true;
  return false;
}

bool ProcessTree::GetExtraInfo(uint32_t pid, TrustedModuleInfo* out) {
  return copyOut(pid, &ProcessNode::trustedModules, out);
}

void ProcessTree::SetExtraInfo(uint32_t pid, const TrustedModuleInfo& info) {
  TrustedModuleInfo copy(info);
  SpinRwLock::ExclusiveHolder hold(m_treeLock);
  if (Node* node = liveNodeNoLock(pid)) node->data.trustedModules = std::move(copy);
}

// ---- IProcessLaunchChain ----
// Lists are built aside and swapped in, so a failed allocation leaves `out` as it was.

void ProcessTree::GetLaunchChainPids(uint32_t pid, std::list<uint32_t>* out) {
  std::list<uint32_t> chain;
  {
    SpinRwLock::SharedHolder hold(m_treeLock);
    for (const Node* node = liveNodeNoLock(pid); node; node = node->parent) chain.push_front(node->data.info.pid);
  }
  out->swap(chain);
}

void ProcessTree::GetLaunchChain(uint64_t uniquePid, std::list<LaunchChainEntry>* out) {
  std::list<LaunchChainEntry> chain;
  {
    SpinRwLock::SharedHolder hold(m_treeLock);
    for (const Node* node = nodeOfUniquePidNoLock(uniquePid); node; node = node->parent)
      chain.push_front(LaunchChainEntry{node->data.uniquePid, node->data.info});
  }
  out->swap(chain);
}

bool ProcessTree::IsAppRunning(uint32_t appId) {
  SpinRwLock::SharedHolder hold(m_treeLock);
  for (auto it = m_tree.begin(); m_tree.is_valid(it); ++it)
    if (it->alive && it->info.appId == appId) return true;
  return false;
}

void ProcessTree::GetAppPids(uint32_t appId, std::list<uint64_t>* out) {
  std::list<uint64_t> pids;
  {
    SpinRwLock::SharedHolder hold(m_treeLock);
    for (auto it = m_tree.begin(); m_tree.is_valid(it); ++it)
      if (it->alive && it->info.appId == appId) pids.push_back(it->uniquePid);
  }
  out->swap(pids);
}

void ProcessTree::GetAlivePids(std::list<uint64_t>* out) {
  std::list<uint64_t> pids;
  {
    SpinRwLock::SharedHolder hold(m_treeLock);
    for (auto it = m_tree.begin(); m_tree.is_valid(it); ++it)
      if (it->alive) pids.push_back(it->uniquePid);
  }
  out->swap(pids);
}

// ---- IProcessTreeListenerLink ----

void ProcessTree::SetListener(IProcessTreeListener* listener) { m_listener.store(listener, std::memory_order_release); }

// ---- diagnostics ----

namespace {

using Node = ProcessTree::Tree::node_type;

// The children of `parent` and their subtrees; false with the first fault in `why`.
bool childLinksHold(const Node* parent, std::unordered_set<const Node*>& seen, std::vector<const Node*>& order,
                    std::ostringstream& why) {
  const Node* prev = nullptr;
  for (const Node* child = parent->first_child; child; child = child->next_sibling) {
    if (!seen.insert(child).second) return (why << "a node is reached twice", false);
    if (child->parent != parent) return (why << "a child's parent link is wrong", false);
    if (child->prev_sibling != prev) return (why << "a previous-sibling link is wrong", false);
    order.push_back(child);
    if (!childLinksHold(child, seen, order, why)) return false;
    prev = child;
  }
  if (parent->last_child != prev) return (why << "a last-child link is wrong", false);
  return true;
}

}  // namespace

std::string ProcessTree::checkConsistency() const {
  std::ostringstream why;
  SpinRwLock::SharedHolder hold(m_treeLock);
  const Node* head = m_tree.headNode();
  const Node* feet = m_tree.feetNode();
  for (const Node* sentinel : {head, feet})
    if (sentinel->parent || sentinel->first_child || sentinel->last_child) return "a sentinel has a link";
  if (head->prev_sibling || feet->next_sibling) return "the sentinels open outwards";

  // Every node reached once, in the tree's order, by the links alone.
  std::unordered_set<const Node*> seen;
  std::vector<const Node*> order;
  const Node* prev = head;
  const Node* top = head->next_sibling;
  for (; top && top != feet; top = top->next_sibling) {
    if (!seen.insert(top).second) return "a top-level node is reached twice";
    if (top->parent) return "a top-level node has a parent";
    if (top->prev_sibling != prev) return "a top-level previous link is wrong";
    order.push_back(top);
    if (!childLinksHold(top, seen, order, why)) return why.str();
    prev = top;
  }
  if (top != feet) return "the top level does not end at feet";
  if (feet->prev_sibling != prev) return "feet's previous link is wrong";
  std::size_t walked = 0;
  for (auto it = m_tree.begin(); m_tree.is_valid(it); ++it, ++walked)
    if (walked >= order.size() || it.node() != order[walked]) return "the pre-order walk strays from the links";
  if (walked != order.size()) return "the pre-order walk misses nodes";

  // The indexes against the tree's order.
  std::size_t live = 0;
  for (const Node* node : order) {
    if (nodeOfUniquePidNoLock(node->data.uniquePid) != node) {
      why << "unique id " << node->data.uniquePid << " does not find its node";
      return why.str();
    }
    if (!node->data.alive) continue;
    ++live;
    const Node* first = nullptr;
    for (const Node* other : order)
      if (other->data.alive && other->data.info.pid == node->data.info.pid) {
        first = other;
        break;
      }
    if (liveNodeNoLock(node->data.info.pid) != first) {
      why << "pid " << node->data.info.pid << " does not find its first live node";
      return why.str();
    }
  }
  if (m_byUniquePid.size() != order.size()) return "the unique-id index holds nodes not in the tree";
  if (m_livePids.size() != live) return "the pid index holds nodes that are not live";
  for (const auto& [pid, node] : m_livePids)
    if (!seen.count(node) || !node->data.alive || node->data.info.pid != pid)
      return "the pid index holds a stale entry";
  return std::string();
}

}  // namespace solvik::vesk
