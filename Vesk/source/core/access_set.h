// The access of one application (AccessEntry) or one running process
// (ProcessAccessEntry) to its resources: at most one entry per resource id, kept in an
// index ordered by resource id (walks and the driver's rule load go in that order) with
// a hash index beside it for the per-event lookup.
//
// One spin reader/writer lock per set: insertions take it exclusively, lookups and walks
// shared. It is not re-entrant, and nothing here calls out while holding it. A set is
// private to its maker until it is published in a cache; entries are never changed
// once a second holder can see them, so a counted reference read under the lock stays
// valid and constant after it is released.
#pragma once

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

#include <boost/smart_ptr/intrusive_ptr.hpp>
#include <boost/unordered_map.hpp>

#include "core/access_entry.h"
#include "solvik/common/helpers/spin_rw_lock.h"
#include "solvik/common/helpers/thread_annotations.h"

namespace solvik::vesk {

template <class Entry>
class AccessSet {
 public:
  using EntryPtr = boost::intrusive_ptr<Entry>;

  AccessSet() = default;
  AccessSet(const AccessSet&) = delete;
  AccessSet& operator=(const AccessSet&) = delete;

  // Holds a set's lock shared for a scope: the source of insertMissingFrom.
  class VESK_SCOPED_CAPABILITY SharedHolder {
   public:
    explicit SharedHolder(const AccessSet& set) VESK_ACQUIRE_SHARED(set.m_lock) : m_hold(set.m_lock) {}
    ~SharedHolder() VESK_RELEASE() = default;

   private:
    SpinRwLock::SharedHolder m_hold;
  };

  // Adds the entry unless its resource is already present (then nothing changes);
  // true when it was added. A null entry adds nothing. Throws std::bad_alloc with the
  // set unchanged.
  bool insert(EntryPtr entry) VESK_EXCLUDES(m_lock) {
    if (!entry) return false;
    SpinRwLock::ExclusiveHolder hold(m_lock);
    return insertNoLock(std::move(entry));
  }

  // Adds every entry of `source` whose resource is absent here, sharing the entries;
  // the caller holds `source` shared (SharedHolder). Returns the number added.
  uint32_t insertMissingFrom(const AccessSet& source) VESK_REQUIRES_SHARED(source.m_lock) VESK_EXCLUDES(m_lock) {
    SpinRwLock::ExclusiveHolder hold(m_lock);
    uint32_t added = 0;
    for (const EntryPtr& entry : source.m_ordered)
      if (insertNoLock(entry)) ++added;
    return added;
  }

  // The entry of the resource as a new reference; null when absent.
  EntryPtr find(uint32_t resId) const VESK_EXCLUDES(m_lock) {
    SpinRwLock::SharedHolder hold(m_lock);
    auto it = m_byResource.find(resId);
    return it == m_byResource.end() ? EntryPtr() : EntryPtr(it->second);
  }

  // One word of the resource's entry, read under the shared lock without a new
  // reference (the per-event path); false with `out` untouched when absent.
  bool readWord(uint32_t resId, uint32_t Entry::*word, uint32_t& out) const VESK_EXCLUDES(m_lock) {
    SpinRwLock::SharedHolder hold(m_lock);
    auto it = m_byResource.find(resId);
    if (it == m_byResource.end()) return false;
    out = it->second->*word;
    return true;
  }

  // Empties `out`, then every entry in resource-id order as new references.
  void collect(std::vector<EntryPtr>& out) const VESK_EXCLUDES(m_lock) {
    out.clear();
    SpinRwLock::SharedHolder hold(m_lock);
    out.reserve(m_ordered.size());
    out.insert(out.end(), m_ordered.begin(), m_ordered.end());
  }

  // Calls `visit(const Entry&)` on every entry in resource-id order under the shared
  // lock; the visitor must not touch this set.
  template <class Visit>
  void forEach(Visit&& visit) const VESK_EXCLUDES(m_lock) {
    SpinRwLock::SharedHolder hold(m_lock);
    for (const EntryPtr& entry : m_ordered) visit(static_cast<const Entry&>(*entry));
  }

  uint32_t size() const VESK_EXCLUDES(m_lock) {
    SpinRwLock::SharedHolder hold(m_lock);
    return static_cast<uint32_t>(m_ordered.size());
  }
  bool empty() const { return size() == 0; }

  // The lock word, for tests that check what a call left taken.
  const SpinRwLock& lockForTesting() const VESK_RETURN_CAPABILITY(m_lock) { return m_lock; }

 private:
  bool insertNoLock(EntryPtr entry) VESK_REQUIRES(m_lock) {
    const uint32_t resId = entry->resId;
    auto placed = m_byResource.emplace(resId, entry.get());
    if (!placed.second) return false;
    try {
      auto at = std::lower_bound(m_ordered.begin(), m_ordered.end(), resId,
                                 [](const EntryPtr& e, uint32_t id) { return e->resId < id; });
      m_ordered.insert(at, std::move(entry));
    } catch (...) {
      m_byResource.erase(placed.first);
      throw;
    }
    return true;
  }

  mutable SpinRwLock m_lock;
  // The owning references, ascending by resource id.
  std::vector<EntryPtr> m_ordered VESK_GUARDED_BY(m_lock);
  // Resource id to the entry held by m_ordered.
  boost::unordered_map<uint32_t, Entry*> m_byResource VESK_GUARDED_BY(m_lock);
};

}  // namespace solvik::vesk
