// The n-ary tree under the application and resource trees: nodes linked to their parent,
// their siblings and their first and last child, each holding one counted reference on
// its item. Two sentinels, head and feet, frame the top level: the first real node is
// head's next sibling, the last one feet's previous sibling, and neither sentinel carries
// an item.
//
// A tree of plain values (the process tree) keeps each value in its node instead
// (ValueItems): nothing is shared with readers, who get copies. Such a tree moves
// subtrees with move_subtree, which relinks nodes; replace would copy every value, one
// allocation per node, and could stop half-way with the value in the tree twice.
//
// Nothing here locks: the owner of the tree holds its lock exclusively around every
// structural operation (or owns the tree alone while building it).
#pragma once

#include <atomic>
#include <cstdint>
#include <utility>

#include <boost/intrusive_ptr.hpp>

namespace solvik::vesk {

// How a node keeps its item: one counted reference (the settings trees, whose items
// readers keep alive after they leave the tree), or the value itself.
template <class T>
struct CountedItems {
  using stored_type = boost::intrusive_ptr<T>;
  static T* pointer(const stored_type& stored) { return stored.get(); }
};
template <class T>
struct ValueItems {
  using stored_type = T;
  static T* pointer(stored_type& stored) { return &stored; }
  static const T* pointer(const stored_type& stored) { return &stored; }
};

template <class T, class Holding = CountedItems<T>>
class CTreeBase {
 protected:
  // The links of one node; only the tree makes and frees them.
  struct CTreeNode {
    CTreeNode* parent = nullptr;
    CTreeNode* next_sibling = nullptr;
    CTreeNode* prev_sibling = nullptr;
    CTreeNode* first_child = nullptr;
    CTreeNode* last_child = nullptr;
    typename Holding::stored_type data;
  };

 public:
  // What a node stores: the counted pointer of the settings trees, or the value.
  using item_ptr = typename Holding::stored_type;
  using node_type = CTreeNode;

  // Pre-order over the nodes: a node, then each child with its subtree in sibling
  // order, then the node's next sibling; past the last node of a subtree it climbs until
  // a parent has a next sibling. With skip_children set the next step leaves the
  // current node's subtree out (once).
  class pre_order_iterator {
   public:
    pre_order_iterator() = default;
    explicit pre_order_iterator(CTreeNode* node, uint8_t skip = 0) : m_node(node), m_skipChildren(skip) {}

    CTreeNode* node() const { return m_node; }
    T& operator*() const { return *Holding::pointer(m_node->data); }
    T* operator->() const { return Holding::pointer(m_node->data); }
    const item_ptr& item() const { return m_node->data; }

    void skip_children() { m_skipChildren = 1; }

    pre_order_iterator& operator++() {
      if (!m_node) return *this;
      if (!m_skipChildren && m_node->first_child) {
        m_node = m_node->first_child;
      } else {
        m_node = CTreeBase::followingSubtree(m_node);
      }
      m_skipChildren = 0;
      return *this;
    }

    bool operator==(const pre_order_iterator& other) const { return m_node == other.m_node; }
    bool operator!=(const pre_order_iterator& other) const { return m_node != other.m_node; }

   private:
    CTreeNode* m_node = nullptr;
    uint8_t m_skipChildren = 0;
  };

  CTreeBase() {
    m_head = newNode();
    try {
      m_feet = newNode();
    } catch (...) {
      freeNode(m_head);
      throw;
    }
    m_head->next_sibling = m_feet;
    m_feet->prev_sibling = m_head;
  }

  CTreeBase(const CTreeBase&) = delete;
  CTreeBase& operator=(const CTreeBase&) = delete;

  ~CTreeBase() {
    while (m_head->next_sibling != m_feet) erase(m_head->next_sibling);
    freeNode(m_head);
    freeNode(m_feet);
  }

  bool is_valid(const CTreeNode* node) const { return node && node != m_head && node != m_feet; }
  bool is_valid(const pre_order_iterator& it) const { return is_valid(it.node()); }

  // The first real node (feet when the tree is empty) and feet.
  pre_order_iterator begin() const { return pre_order_iterator(m_head->next_sibling); }
  pre_order_iterator end() const { return pre_order_iterator(m_feet); }
  bool empty() const { return m_head->next_sibling == m_feet; }

  // The sentinels, for walks that need to see where the top level ends.
  const CTreeNode* headNode() const { return m_head; }
  const CTreeNode* feetNode() const { return m_feet; }

  // The node that follows `node`'s subtree in pre-order: its next sibling, else the
  // next sibling of the nearest ancestor that has one, else null.
  static CTreeNode* followingSubtree(const CTreeNode* node) {
    while (node && !node->next_sibling) node = node->parent;
    return node ? node->next_sibling : nullptr;
  }

  // Whether `node` is `ancestor` or lies in its subtree.
  static bool isInSubtree(const CTreeNode* node, const CTreeNode* ancestor) {
    for (; node; node = node->parent)
      if (node == ancestor) return true;
    return false;
  }

  // Appends to `out` the item of each child of `node` in sibling order, or with
  // `recursive` of every node below it in pre-order; `node` itself is never listed, and
  // an invalid node lists nothing. Takes no lock: the caller holds the tree's (shared
  // is enough).
  template <class Out>
  void collectChildren(const CTreeNode* node, bool recursive, Out& out) const {
    if (!is_valid(node)) return;
    if (!recursive) {
      for (const CTreeNode* child = node->first_child; child; child = child->next_sibling) out.push_back(child->data);
      return;
    }
    const CTreeNode* stop = followingSubtree(node);
    for (pre_order_iterator it(node->first_child); it.node() && it.node() != stop; ++it) out.push_back(it.item());
  }

  // New last child of `parent`, taking one reference on `item`.
  pre_order_iterator append_child(CTreeNode* parent, item_ptr item) {
    CTreeNode* node = newNode();
    node->data = std::move(item);
    node->parent = parent;
    node->prev_sibling = parent->last_child;
    if (parent->last_child)
      parent->last_child->next_sibling = node;
    else
      parent->first_child = node;
    parent->last_child = node;
    return pre_order_iterator(node);
  }

  // New node in front of `position` (null: in front of feet, so at the end of the top
  // level), with the position's parent.
  pre_order_iterator insert(CTreeNode* position, item_ptr item) {
    if (!position) position = m_feet;
    CTreeNode* node = newNode();
    node->data = std::move(item);
    node->parent = position->parent;
    node->next_sibling = position;
    node->prev_sibling = position->prev_sibling;
    if (node->prev_sibling) node->prev_sibling->next_sibling = node;
    position->prev_sibling = node;
    if (node->parent && node->parent->first_child == position) node->parent->first_child = node;
    return pre_order_iterator(node);
  }

  // Puts a node with `source`'s item in `position`'s place (position's children and the
  // position itself go), then copies `source`'s subtree below it, each copy sharing the
  // source node's item. `source` must not lie in `position`'s subtree.
  pre_order_iterator replace(CTreeNode* position, const CTreeNode* source) {
    erase_children(position);
    CTreeNode* node = newNode();
    node->data = source->data;
    node->parent = position->parent;
    node->prev_sibling = position->prev_sibling;
    node->next_sibling = position->next_sibling;
    if (node->prev_sibling) node->prev_sibling->next_sibling = node;
    if (node->next_sibling) node->next_sibling->prev_sibling = node;
    if (node->parent) {
      if (node->parent->first_child == position) node->parent->first_child = node;
      if (node->parent->last_child == position) node->parent->last_child = node;
    }
    freeNode(position);
    copyChildren(node, source);
    return pre_order_iterator(node);
  }

  // Moves `node` with its subtree to the end of `newParent`'s children by relinking: no
  // node is made or freed, so nothing can fail half-way, and every value and the order
  // of children stay. A target inside the subtree itself would cut the subtree off into
  // a cycle: refused (false), nothing moves.
  bool move_subtree(CTreeNode* node, CTreeNode* newParent) noexcept {
    if (isInSubtree(newParent, node)) return false;
    unlink(node);
    node->parent = newParent;
    node->next_sibling = nullptr;
    node->prev_sibling = newParent->last_child;
    if (newParent->last_child)
      newParent->last_child->next_sibling = node;
    else
      newParent->first_child = node;
    newParent->last_child = node;
    return true;
  }

  // Every child subtree of `node` goes, each node releasing its item.
  void erase_children(CTreeNode* node) {
    CTreeNode* child = node->first_child;
    while (child) {
      CTreeNode* next = child->next_sibling;
      erase_children(child);
      freeNode(child);
      child = next;
    }
    node->first_child = node->last_child = nullptr;
  }

  // Unlinks `node` with its subtree and frees them; returns the node that followed the
  // subtree in pre-order.
  pre_order_iterator erase(CTreeNode* node) {
    CTreeNode* following = followingSubtree(node);
    erase_children(node);
    unlink(node);
    freeNode(node);
    return pre_order_iterator(following);
  }

  // Nodes alive in every tree of this item type (the tests' balance check).
  static int32_t liveNodes() { return s_liveNodes.load(std::memory_order_relaxed); }

 private:
  // Takes `node` (with its subtree) out of its parent's children or the top level; its
  // own links are left for the caller to set.
  static void unlink(CTreeNode* node) noexcept {
    if (node->prev_sibling) node->prev_sibling->next_sibling = node->next_sibling;
    if (node->next_sibling) node->next_sibling->prev_sibling = node->prev_sibling;
    if (node->parent) {
      if (node->parent->first_child == node) node->parent->first_child = node->next_sibling;
      if (node->parent->last_child == node) node->parent->last_child = node->prev_sibling;
    }
  }

  static CTreeNode* newNode() {
    CTreeNode* node = new CTreeNode;
    s_liveNodes.fetch_add(1, std::memory_order_relaxed);
    return node;
  }

  static void freeNode(CTreeNode* node) {
    delete node;
    s_liveNodes.fetch_sub(1, std::memory_order_relaxed);
  }

  void copyChildren(CTreeNode* target, const CTreeNode* source) {
    for (const CTreeNode* child = source->first_child; child; child = child->next_sibling) {
      pre_order_iterator copy = append_child(target, child->data);
      copyChildren(copy.node(), child);
    }
  }

  CTreeNode* m_head = nullptr;
  CTreeNode* m_feet = nullptr;

  static inline std::atomic<int32_t> s_liveNodes{0};
};

}  // namespace solvik::vesk
