/*
 * Finds tree nodes by item id or by name through one container of entries hashed both ways. An
 * entry enters and leaves both indexes together, so the two lookups cannot disagree. Nodes are
 * untyped pointers that are never freed here, and nothing locks, so callers must keep changes
 * apart from lookups.
 */
#include "config/tree/tree_items_cache.h"

#include <boost/multi_index/hashed_index.hpp>
#include <boost/multi_index/member.hpp>
#include <boost/multi_index/tag.hpp>
#include <boost/multi_index_container.hpp>

namespace solvik::vesk {
namespace {

struct ById {};
struct ByName {};

struct CacheEntry {
  // The key is made in place from the item: one copy of the name, no second one.
  CacheEntry(uint32_t entryId, TreeItemsCache::NameMaker makeName, const void* item, void* entryNode)
      : id(entryId), name(makeName(item)), node(entryNode) {}

  uint32_t id;
  tessel::TesselString name;
  void* node;
};

struct NameKeyHash {
  std::size_t operator()(const tessel::TesselString& key) const { return key.hash(); }
};
struct NameKeyEqual {
  bool operator()(const tessel::TesselString& a, const tessel::TesselString& b) const { return a.equals(b); }
};

using Entries = boost::multi_index_container<
    CacheEntry,
    boost::multi_index::indexed_by<
        boost::multi_index::hashed_unique<boost::multi_index::tag<ById>,
                                          boost::multi_index::member<CacheEntry, uint32_t, &CacheEntry::id>>,
        boost::multi_index::hashed_non_unique<
            boost::multi_index::tag<ByName>,
            boost::multi_index::member<CacheEntry, tessel::TesselString, &CacheEntry::name>, NameKeyHash,
            NameKeyEqual>>>;

}  // namespace

struct TreeItemsCache::Index {
  Entries entries;
};

TreeItemsCache::TreeItemsCache() : m_index(new Index) {}

TreeItemsCache::~TreeItemsCache() { delete m_index; }

void* TreeItemsCache::find(uint32_t id) const {
  const auto& byId = m_index->entries.get<ById>();
  auto it = byId.find(id);
  return it == byId.end() ? nullptr : it->node;
}

// The first node to claim an id keeps it. A later one gets false before its name is copied, and
// CTreeImpl::enter uses that result to know whether a rollback has an entry to remove.
bool TreeItemsCache::add(uint32_t id, void* node, NameMaker makeName, const void* item) {
  auto& byId = m_index->entries.get<ById>();
  if (byId.find(id) != byId.end()) return false;
  m_index->entries.emplace(id, makeName, item, node);
  return true;
}

void TreeItemsCache::remove(uint32_t id, const void* node) {
  auto& byId = m_index->entries.get<ById>();
  auto entry = byId.find(id);
  // If nodes A and B both have id 7 and A was added first, removing B must leave A findable, hence
  // the pointer comparison.
  if (entry != byId.end() && entry->node == node) byId.erase(entry);
}

void* TreeItemsCache::findNamed(const tessel::TesselString& name, NameVisitor visit, void* context) const {
  const auto& byName = m_index->entries.get<ByName>();
  auto range = byName.equal_range(name);
  // The visitor runs in mid-iteration, so it must not add or remove entries; its first true ends
  // the walk.
  for (auto it = range.first; it != range.second; ++it)
    if (visit(context, it->node)) return it->node;
  return nullptr;
}

std::size_t TreeItemsCache::size() const { return m_index->entries.size(); }

void TreeItemsCache::clear() { m_index->entries.clear(); }

}  // namespace solvik::vesk
