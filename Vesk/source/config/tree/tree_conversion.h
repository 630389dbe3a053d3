// Turning a tree of settings records into a settings tree and back. The product hands a
// tree in as nested records (each holding its children in a vector) and reads it back
// the same way; the record type and what differs between the application and the
// resource trees come from CTreeRecordTraits<T>:
//
//   using Record = ...;
//   static constexpr uint32_t kRootId;                  // id and parent id of the root
//   static uint32_t recordId(const Record&);
//   static uint32_t recordParentId(const Record&);
//   static uint32_t childCount(const Record&);
//   static const Record& childAt(const Record&, uint32_t);
//   static Record& childAt(Record&, uint32_t);
//   static item_ptr makeItem(const Record&);             // a new item from one record
//   static result_t writeItem(const T&, Record& fresh);  // one item into one record
//   static Record* findById(Record& below, uint32_t id); // the record itself included
//   static result_t clearChildren(Record&);
//   static result_t writeRoot(Record& destination, const Record& root);
//   static result_t takeRoot(Record& parent, const Record& root);  // a child standing for
//                                                                  // the root (or void)
//   static result_t appendCopy(Record& parent, const Record& child);  // holder link set
//   static void placedElsewhere(Record& receiver, const Record& child);
//
// A write-back carries on past a failed heap allocation (the rest is still written) and
// reports the first failure code.
#pragma once

#include <cstdint>
#include <type_traits>

#include "config/tree/CTreeImpl.h"
#include "solvik/common/tessel/root.h"
#include "solvik/common/tessel/trace.h"

namespace solvik::vesk {

template <class T>
struct CTreeRecordTraits;

template <class T>
class CTreeConversion {
 public:
  using Tree = CTreeImpl<T>;
  using Node = typename Tree::Node;
  using Traits = CTreeRecordTraits<T>;
  using ItemTraits = CTreeItemTraits<T>;
  using Record = typename Traits::Record;

  // Builds `tree`, which is empty, from the root record: the root item at the top level,
  // then every record below it under its holder's node. A child whose parent id names
  // another record is put under its holder and its parent id repaired.
  static void buildFromRecord(Tree& tree, const Record& root) {
    auto top = tree.insertChild(nullptr, Traits::makeItem(root));
    buildChildren(tree, root, top.node());
  }

  static void buildChildren(Tree& tree, const Record& record, Node* node) {
    const uint32_t recordId = Traits::recordId(record);
    const uint32_t count = Traits::childCount(record);
    for (uint32_t i = 0; i < count; ++i) {
      const Record& child = Traits::childAt(record, i);
      auto item = Traits::makeItem(child);
      const uint32_t childParentId = Traits::recordParentId(child);
      const uint32_t nodeItemId = ItemTraits::id(*node->data);
      if (ItemTraits::parentId(*item) != recordId) {
        tessel::Trace(tessel::GetRoot(), 300, "vesk\tInconsistency in external tree: %d, %d, %d, %d, fix it", i,
                      childParentId, recordId, nodeItemId);
        ItemTraits::setParentId(*item, recordId);
      }
      if (nodeItemId != recordId)
        tessel::Trace(tessel::GetRoot(), 300, "vesk\tInconsistency in external tree: %d, %d, %d, %d", i,
                      childParentId, recordId, nodeItemId);
      auto appended = tree.appendChild(node, std::move(item));
      if (!tree.is_valid(appended)) {
        tessel::Trace(tessel::GetRoot(), 300, "vesk\tInconsistency in external tree: is_valid(child) == false");
        continue;
      }
      buildChildren(tree, child, appended.node());
    }
  }

  // Writes the tree into `destination`; the caller holds the tree's lock (shared is
  // enough). The root record's old children go first, so nothing stale stays. Returns 0
  // or the first failure code of the record operations.
  static tessel::result_t convert(const Tree& tree, Record& destination) {
    tessel::result_t first = 0;
    if (Record* root = Traits::findById(destination, Traits::kRootId)) keep(first, Traits::clearChildren(*root));
    Node* current = tree.begin().node();
    if (!tree.is_valid(current)) {
      tessel::Trace(tessel::GetRoot(), 350, "vesk\tCTreeImpl::convert: is_valid(current)==false.");
      return first;
    }
    {
      Record written;
      keep(first, Traits::writeItem(*current->data, written));
      keep(first, Traits::writeRoot(destination, written));
    }
    keep(first, convertChildren(destination, current));
    return first;
  }

  // Each child node of `node`, in sibling order, becomes a record under `parent` (or
  // under the record its parent id names below `parent`), and its own children go below
  // the record that received it. A child that no record received is logged and its
  // subtree left out.
  static tessel::result_t convertChildren(Record& parent, const Node* node) {
    tessel::result_t first = 0;
    for (const Node* child = node->first_child; child; child = child->next_sibling) {
      Record written;
      keep(first, Traits::writeItem(*child->data, written));
      const uint32_t id = Traits::recordId(written);
      const uint32_t parentId = Traits::recordParentId(written);
      Record* received = nullptr;
      if (id == Traits::kRootId && parentId == Traits::kRootId) {
        if constexpr (std::is_void_v<decltype(Traits::takeRoot(parent, written))>)
          Traits::takeRoot(parent, written);
        else
          keep(first, Traits::takeRoot(parent, written));
      } else if (parentId == Traits::recordId(parent)) {
        received = appendTo(parent, written, first);
      } else if (Record* holder = Traits::findById(parent, parentId)) {
        received = appendTo(*holder, written, first);
        if (received) Traits::placedElsewhere(*holder, written);
      }
      if (!received) {
        tessel::Trace(tessel::GetRoot(), 300, "vesk\tInconsistency in CTreeImpl tree:  %d, %d, %d, %d", id, parentId,
                      Traits::recordId(parent), Traits::recordParentId(parent));
        continue;
      }
      keep(first, convertChildren(*received, child));
    }
    return first;
  }

 private:
  static void keep(tessel::result_t& first, tessel::result_t code) {
    if (!first && code) first = code;
  }

  // The copy of `child` that `holder` received, or null when none was appended.
  static Record* appendTo(Record& holder, const Record& child, tessel::result_t& first) {
    const uint32_t before = Traits::childCount(holder);
    keep(first, Traits::appendCopy(holder, child));
    const uint32_t after = Traits::childCount(holder);
    return after > before ? &Traits::childAt(holder, after - 1) : nullptr;
  }
};

}  // namespace solvik::vesk
