// The items cache of a settings tree: one entry per cached node, found by the item's id
// (unique) or by the item's name key (not unique, a copy taken when the node enters).
// The hash indexes live in tree_items_cache.cpp, so that the many units that include a
// tree header never see them; the tree keeps its nodes here as untyped pointers and
// casts them back itself.
//
// No lock of its own: the tree's lock guards it (shared for the lookups, exclusive for
// the changes).
#pragma once

#include <cstddef>
#include <cstdint>

#include "solvik/common/tessel/tessel_string.h"

namespace solvik::vesk {

class TreeItemsCache {
 public:
  // Makes the name key of an item; may throw (no memory for the key).
  using NameMaker = tessel::TesselString (*)(const void* item);
  // Answers whether the search stops at `node`.
  using NameVisitor = bool (*)(void* context, void* node);

  // Throws std::bad_alloc when the indexes cannot be made.
  TreeItemsCache();
  ~TreeItemsCache();
  TreeItemsCache(const TreeItemsCache&) = delete;
  TreeItemsCache& operator=(const TreeItemsCache&) = delete;

  // The node of the entry with that id, or null.
  void* find(uint32_t id) const;
  // A new entry {id, makeName(item), node} unless the id has one already; true when it
  // was made. The key is made in place, in the entry: one copy of the name, no second.
  // A throw (no memory for the entry or the key) leaves the cache as it was.
  bool add(uint32_t id, void* node, NameMaker makeName, const void* item);
  // Takes out the entry of `id` when it is `node`'s (a node whose id another node had
  // taken first has no entry of its own).
  void remove(uint32_t id, const void* node);
  // Offers `visit` the node of each entry whose name key equals `name`, in the key's
  // order, until it answers true; that node, or null when none did.
  void* findNamed(const tessel::TesselString& name, NameVisitor visit, void* context) const;

  std::size_t size() const;
  void clear();

 private:
  struct Index;
  // Owned (made by the constructor, deleted by the destructor); a plain pointer keeps
  // <memory> out of every tree header.
  Index* const m_index;
};

}  // namespace solvik::vesk
