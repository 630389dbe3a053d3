// The settings tree with its lock and its items cache: the generic tree plus a spin
// reader/writer lock word and a hash index that finds a node by its item's id (unique)
// or by its item's name (not unique). The index itself is TreeItemsCache, compiled once
// for every item type.
//
// Each query takes the lock shared once for its whole run; code that already holds the
// lock (in either mode) calls the NoLock variants, since the spin lock is not re-entrant
// and a nested shared hold hangs once a writer is announced. The upkeep operations
// (appendChild, insertChild, erase, moveSubtree, clearCaches) take no lock: the caller
// holds it exclusively or owns the tree alone.
//
// The name key of a node is a copy of its item's name taken when the node enters the
// cache and kept in the entry: an item's name can change in place, and a key recomputed
// from it would no longer find the entry it hashed into.
#pragma once

#include <cstdint>
#include <deque>
#include <type_traits>
#include <utility>

#include "config/tree/CTreeBase.h"
#include "config/tree/tree_items_cache.h"
#include "solvik/common/helpers/spin_rw_lock.h"
#include "solvik/common/tessel/root.h"
#include "solvik/common/tessel/tessel_string.h"
#include "solvik/common/tessel/trace.h"

namespace solvik::vesk {

// What the tree needs of an item type; each item type specialises it:
//   static uint32_t id(const T&);
//   static uint32_t parentId(const T&);
//   static void setParentId(T&, uint32_t);
//   static bool keptOutOfCache(const T&);             // such nodes are in the tree only
//   static tessel::TesselString getNodeName(const T&);  // the name key, copied on entry
// and optionally `using SpecialIndex = ...;`, indexes of its own that follow every node
// entering and leaving the tree (see NoSpecialIndex for the shape).
template <class T>
struct CTreeItemTraits;

// Item types without indexes of their own.
struct NoSpecialIndex {
  template <class P>
  void indexSpecialApp(const P&) {}
  template <class P>
  void unindexSpecialApp(const P&) {}
  void clear() {}
};

namespace tree_detail {

template <class Traits>
struct SpecialIndexOf {
  using type = NoSpecialIndex;
};
template <class Traits>
  requires requires { typename Traits::SpecialIndex; }
struct SpecialIndexOf<Traits> {
  using type = typename Traits::SpecialIndex;
};

}  // namespace tree_detail

template <class T>
class CTreeImpl : public CTreeBase<T> {
  using Base = CTreeBase<T>;

 public:
  using item_ptr = typename Base::item_ptr;
  using pre_order_iterator = typename Base::pre_order_iterator;
  using Node = typename Base::node_type;
  using Traits = CTreeItemTraits<T>;
  using SpecialIndex = typename tree_detail::SpecialIndexOf<Traits>::type;

  CTreeImpl() = default;
  ~CTreeImpl() = default;

  // Holds the tree's lock for a scope, for callers that make several NoLock calls in a
  // row. Released on every way out of the scope.
  class SharedHolder {
   public:
    explicit SharedHolder(const CTreeImpl& tree) : m_hold(tree.m_lock) {}

   private:
    SpinRwLock::SharedHolder m_hold;
  };
  class ExclusiveHolder {
   public:
    explicit ExclusiveHolder(CTreeImpl& tree) : m_hold(tree.m_lock) {}

   private:
    SpinRwLock::ExclusiveHolder m_hold;
  };

  SpinRwLock& lock() const { return m_lock; }

  // ---- queries ----

  // The item with that id, found through the cache only (a node left out of the cache
  // is not found); null when absent.
  item_ptr getItem(uint32_t id) const {
    SharedHolder hold(*this);
    return getItemNoLock(id);
  }
  item_ptr getItemNoLock(uint32_t id) const {
    Node* node = findNodeNoLock(id);
    return node ? node->data : item_ptr();
  }

  // The node of that id in the cache, or null.
  Node* findNodeNoLock(uint32_t id) const { return static_cast<Node*>(m_cache.find(id)); }

  // Calls `callback(node)` on the node of `id` and on each parent up to the top level.
  template <class F>
  void walkUp(uint32_t id, F&& callback) const {
    SharedHolder hold(*this);
    walkUpNoLock(id, std::forward<F>(callback));
  }
  template <class F>
  void walkUpNoLock(uint32_t id, F&& callback) const {
    for (const Node* node = findNodeNoLock(id); this->is_valid(node); node = node->parent) callback(*node);
  }

  static uint32_t nodeId(const Node& node) { return Traits::id(*node.data); }
  static item_ptr nodeData(const Node& node) { return node.data; }

  // The ids (items) of the node of `id` and of its ancestors, nearest first; empty when
  // no cached node has the id.
  void getParentIds(uint32_t id, std::deque<uint32_t>& out) const {
    SharedHolder hold(*this);
    getParentIdsNoLock(id, out);
  }
  void getParentIdsNoLock(uint32_t id, std::deque<uint32_t>& out) const {
    out.clear();
    walkUpNoLock(id, [&out](const Node& node) { out.push_back(nodeId(node)); });
  }
  void getParents(uint32_t id, std::deque<item_ptr>& out) const {
    SharedHolder hold(*this);
    getParentsNoLock(id, out);
  }
  void getParentsNoLock(uint32_t id, std::deque<item_ptr>& out) const {
    out.clear();
    walkUpNoLock(id, [&out](const Node& node) { out.push_back(nodeData(node)); });
  }

  // Every descendant of the node of `id` in pre-order, the node itself excluded.
  void getChildren(uint32_t id, std::deque<item_ptr>& out) const {
    SharedHolder hold(*this);
    getChildrenNoLock(id, out);
  }
  void getChildrenNoLock(uint32_t id, std::deque<item_ptr>& out) const { getChildrenNoLock(id, true, out); }

  // The node's children in sibling order; with `recursive`, all descendants in
  // pre-order. The node itself is never listed.
  void getChildren(uint32_t id, bool recursive, std::deque<item_ptr>& out) const {
    SharedHolder hold(*this);
    getChildrenNoLock(id, recursive, out);
  }
  void getChildrenNoLock(uint32_t id, bool recursive, std::deque<item_ptr>& out) const {
    out.clear();
    this->collectChildren(findNodeNoLock(id), recursive, out);
  }

  // The first item among the cache's entries named `name` (in the key's order) for
  // which `predicate(item_ptr)` holds; null when none.
  template <class Pred>
  item_ptr findByName(const tessel::TesselString& name, Pred&& predicate) const {
    SharedHolder hold(*this);
    return findByNameNoLock(name, std::forward<Pred>(predicate));
  }
  template <class Pred>
  item_ptr findByName(const char16_t* name, Pred&& predicate) const {
    tessel::TesselString key;
    key.assign(name);
    return findByName(key, std::forward<Pred>(predicate));
  }
  template <class Pred>
  item_ptr findByNameNoLock(const tessel::TesselString& name, Pred&& predicate) const {
    using Callable = std::remove_reference_t<Pred>;
    auto visit = [](void* context, void* node) -> bool {
      item_ptr item = static_cast<Node*>(node)->data;
      return (*static_cast<Callable*>(context))(item);
    };
    void* context = const_cast<void*>(static_cast<const void*>(&predicate));
    Node* found = static_cast<Node*>(m_cache.findNamed(name, visit, context));
    return found ? found->data : item_ptr();
  }

  // Walks every real node in pre-order; an id not below the running value (unsigned)
  // makes it that id plus 1. Starts at `start`.
  uint32_t nextFreeId(uint32_t start) const {
    SharedHolder hold(*this);
    return nextFreeIdNoLock(start);
  }
  uint32_t nextFreeIdNoLock(uint32_t start) const {
    uint32_t value = start;
    for (pre_order_iterator it = this->begin(); this->is_valid(it); ++it) {
      uint32_t id = Traits::id(*it);
      if (id >= value) value = id + 1;
    }
    return value;
  }

  // Entries in the cache, and whether a node has its own entry there (diagnostics and
  // tests).
  std::size_t cacheSizeNoLock() const { return m_cache.size(); }
  bool isCachedNoLock(const Node* node) const { return node && findNodeNoLock(nodeId(*node)) == node; }

  // ---- upkeep (the caller holds the lock exclusively) ----

  // New last child of `parent`: it enters the cache unless its item is kept out of it,
  // then the item type's own indexes see it. An invalid parent appends nothing and
  // gives a null iterator. When the cache entry or the index cannot be made, the node
  // goes again and the exception passes on: no node stays that its id cannot find.
  pre_order_iterator appendChild(Node* parent, item_ptr item) {
    if (!this->is_valid(parent)) return pre_order_iterator();
    return entered(Base::append_child(parent, std::move(item)));
  }

  // The same in front of `position` (null: at the end of the top level).
  pre_order_iterator insertChild(Node* position, item_ptr item) {
    return entered(Base::insert(position, std::move(item)));
  }

  // Erases the node with its subtree; each of its nodes first leaves the cache (its own
  // entry only: a node whose id was already taken by another node has none) and the
  // item type's indexes. An invalid iterator clears the caches and erases nothing.
  // Returns the node that followed the subtree.
  pre_order_iterator erase(pre_order_iterator it) {
    if (!this->is_valid(it)) {
      clearCaches();
      return it;
    }
    Node* node = it.node();
    const Node* stop = Base::followingSubtree(node);
    for (pre_order_iterator walk(node); walk.node() && walk.node() != stop; ++walk) leave(walk.node());
    return Base::erase(node);
  }

  // Moves `node`'s subtree to the end of `newParent`'s children: a copy is made there,
  // the old subtree erased, and the copy's nodes enter the cache and the indexes anew.
  // A target inside the subtree itself (or an invalid node) moves nothing and gives a
  // null iterator.
  pre_order_iterator moveSubtree(Node* node, Node* newParent) {
    if (!this->is_valid(node) || !this->is_valid(newParent) || Base::isInSubtree(newParent, node))
      return pre_order_iterator();
    pre_order_iterator placeholder = Base::append_child(newParent, item_ptr());
    pre_order_iterator moved = Base::replace(placeholder.node(), node);
    erase(pre_order_iterator(node));
    const Node* stop = Base::followingSubtree(moved.node());
    for (pre_order_iterator walk = moved; walk.node() && walk.node() != stop; ++walk) enter(walk.node());
    return moved;
  }

  // Empties the cache and the item type's indexes; the nodes stay in the tree.
  void clearCaches() {
    tessel::Trace(tessel::GetRoot(), 400, "vesk\tclean up tree items cache");
    m_cache.clear();
    m_special.clear();
  }

 protected:
  SpecialIndex& specialIndex() { return m_special; }
  const SpecialIndex& specialIndex() const { return m_special; }

 private:
  // The name key of an item, made in the cache entry itself.
  static tessel::TesselString nameOf(const void* item) { return Traits::getNodeName(*static_cast<const T*>(item)); }

  // All or nothing: an index that throws takes the node's new cache entry out again.
  void enter(Node* node) {
    const T& item = *node->data;
    uint32_t id = 0;
    bool made = false;
    if (!Traits::keptOutOfCache(item)) {
      id = Traits::id(item);
      made = m_cache.add(id, node, &nameOf, &item);
    }
    try {
      m_special.indexSpecialApp(node->data);
    } catch (...) {
      if (made) m_cache.remove(id, node);
      throw;
    }
  }

  // A node just linked enters the cache and the indexes, or is unlinked again.
  pre_order_iterator entered(pre_order_iterator it) {
    try {
      enter(it.node());
    } catch (...) {
      Base::erase(it.node());
      throw;
    }
    return it;
  }

  void leave(Node* node) {
    m_cache.remove(Traits::id(*node->data), node);
    m_special.unindexSpecialApp(node->data);
  }

  mutable SpinRwLock m_lock;
  TreeItemsCache m_cache;
  SpecialIndex m_special;
};

}  // namespace solvik::vesk
