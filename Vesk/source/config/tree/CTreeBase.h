// The n-ary tree under the application and resource trees: nodes linked to their parent,
// their siblings and their first and last child, each holding one counted reference on
// its item. Two sentinels, head and feet, frame the top level: the first real node is
// head's next sibling, the last one feet's previous sibling, and neither sentinel carries
// an item.
//
// Nothing here locks: the owner of the tree holds its lock exclusively around every
// structural operation (or owns the tree alone while building it).
#pragma once

#include <atomic>
#include <cstdint>
#include <utility>

#include <boost/intrusive_ptr.hpp>

namespace solvik::vesk {

template <class T>
class CTreeBase {
 protected:
  // The links of one node; only the tree makes and frees them.
  struct CTreeNode {
    CTreeNode* parent = nullptr;
    CTreeNode* next_sibling = nullptr;
    CTreeNode* prev_sibling = nullptr;
    CTreeNode* first_child = nullptr;
    CTreeNode* last_child = nullptr;
    boost::intrusive_ptr<T> data;
  };

 public:
  using item_ptr = boost::intrusive_ptr<T>;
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
    T& operator*() const { return *m_node->data; }
    T* operator->() const { return m_node->data.get(); }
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
    if (node->prev_sibling)
      node->prev_sibling->next_sibling = node->next_sibling;
    if (node->next_sibling)
      node->next_sibling->prev_sibling = node->prev_sibling;
    if (node->parent) {
      if (node->parent->first_child == node) node->parent->first_child = node->next_sibling;
      if (node->parent->last_child == node) node->parent->last_child = node->prev_sibling;
    }
    freeNode(node);
    return pre_order_iterator(following);
  }

  // Nodes alive in every tree of this item type (the tests' balance check).
  static int32_t liveNodes() { return s_liveNodes.load(std::memory_order_relaxed); }

 private:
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
