// Link checker run after every structural operation: sentinels, parents, both sibling
// directions and the first and last child of every node, plus the items cache (a cached
// node must be in the tree, and lookups by its id must find it).
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <sstream>

namespace treetest {

// Walks a tree's raw links and reports the first broken one as a gtest failure with its reason.
// linksHold checks the sentinels, follows the top level from head to feet and hands each top-level
// node to checkChildren, which recurses through the children. Both share one set of visited nodes,
// so a node linked from two places, or a loop, is caught at its second visit instead of being
// followed forever. That set is then what the pre-order walk and the cache are compared with.
template <class Tree, class Node>
bool checkChildren(const Tree& tree, const Node* parent, std::set<const Node*>& seen, std::ostringstream& why) {
  const Node* prev = nullptr;
  for (const Node* child = parent->first_child; child; child = child->next_sibling) {
    if (!seen.insert(child).second) return (why << "node visited twice", false);
    if (child->parent != parent) return (why << "child's parent link is wrong", false);
    if (child->prev_sibling != prev) return (why << "previous-sibling link is wrong", false);
    if (!child->data) return (why << "node without item", false);
    if (!checkChildren(tree, child, seen, why)) return false;
    prev = child;
  }
  // prev is now the last child reached, or null if there was none, so a childless node must have a
  // null last_child too.
  if (parent->last_child != prev) return (why << "last-child link is wrong", false);
  if (!parent->first_child && parent->last_child) return (why << "last child without first child", false);
  return true;
}

// Checks the whole tree; `nodes` receives the number of real nodes.
template <class Tree>
::testing::AssertionResult linksHold(const Tree& tree, uint32_t* nodes = nullptr) {
  std::ostringstream why;
  auto head = tree.headNode();
  auto feet = tree.feetNode();
  using Node = std::remove_cv_t<std::remove_pointer_t<decltype(head)>>;
  for (const Node* s : {head, feet}) {
    if (s->parent || s->first_child || s->last_child || s->data)
      return ::testing::AssertionFailure() << "a sentinel carries a link or an item";
  }
  if (head->prev_sibling || feet->next_sibling) return ::testing::AssertionFailure() << "sentinels open outwards";
  std::set<const Node*> seen;
  const Node* prev = head;
  const Node* node = head->next_sibling;
  // A null link also ends the loop, so a chain that breaks off before feet is reported below and
  // not dereferenced.
  for (; node && node != feet; node = node->next_sibling) {
    if (!seen.insert(node).second) return ::testing::AssertionFailure() << "top-level node visited twice";
    if (node->parent) return ::testing::AssertionFailure() << "top-level node has a parent";
    if (node->prev_sibling != prev) return ::testing::AssertionFailure() << "top-level previous link is wrong";
    if (!node->data) return ::testing::AssertionFailure() << "top-level node without item";
    if (!checkChildren(tree, node, seen, why)) return ::testing::AssertionFailure() << why.str();
    prev = node;
  }
  if (node != feet) return ::testing::AssertionFailure() << "top level does not end at feet";
  if (feet->prev_sibling != prev) return ::testing::AssertionFailure() << "feet's previous link is wrong";
  // Pre-order visits exactly the linked nodes.
  uint32_t walked = 0;
  for (auto it = tree.begin(); tree.is_valid(it); ++it) {
    if (!seen.count(it.node())) return ::testing::AssertionFailure() << "pre-order reaches an unlinked node";
    ++walked;
  }
  // The sentinels are never put in seen, so both counts cover real nodes only: for 1[2 3] the walk
  // must give 3.
  if (walked != seen.size()) return ::testing::AssertionFailure() << "pre-order misses nodes";
  uint32_t cached = 0;
  for (const Node* n : seen)
    if (tree.isCachedNoLock(n)) ++cached;
  // Only linked nodes were counted, so an entry left for a node outside the tree shows as a
  // difference, such as 3 entries against 2 cached nodes.
  if (cached != tree.cacheSizeNoLock())
    return ::testing::AssertionFailure() << "cache holds " << tree.cacheSizeNoLock() << " entries, " << cached
                                         << " of them for nodes in the tree";
  // Written on success only; after a failure the caller's value is unchanged.
  if (nodes) *nodes = walked;
  return ::testing::AssertionSuccess();
}

}  // namespace treetest
