// The driver-side names of the resources that take part in the per-process driver
// rules, per user: for each user key (the bytes of the user's SID) the items of every
// such resource, converted once so that loading a process's rules converts nothing.
// The conversions read the current user's hive and environment, so the caller runs
// them under the identity of that user; the cache never changes identity itself.
//
// Locking. One spin reader/writer lock word guards the user map and every entry in it.
// Readers (the driver side, per process load) take it shared. `update`,
// `addResourceToAllUsers` and `markStale` take it exclusively, and only to put in what
// was built before: every name conversion runs first, on the calling thread, with no
// lock of the cache held, and the items an update replaces are destroyed after the
// lock is released. The lock is not re-entrant and nothing inside a hold calls out of
// the cache. The caller's own cache lock (which serialises refreshes) is taken before
// this one, never inside it.
//
// Entries are created by the first update for a user and never removed; a stale entry
// still answers getResourceItems but counts as missing for contains and is left out of
// getAllResourceItems until the next update.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include <boost/unordered_map.hpp>

#include "config/resources/CResource.h"
#include "core/resource_item.h"
#include "solvik/common/helpers/spin_rw_lock.h"
#include "solvik/common/helpers/thread_annotations.h"

namespace solvik::vesk {

class FilePathConverter;

class ResourceInfoCache {
 public:
  // A user's SID bytes; keys order bytewise, a key that is a prefix of a longer one first.
  using UserKey = std::vector<uint8_t>;
  using UserKeyView = std::span<const uint8_t>;
  // A user's items by resource id. A resource has several items only when it was added
  // to all users while already cached.
  using ItemMap = boost::unordered_multimap<uint32_t, ResourceItem>;

  // The converter is the core's; it must outlive the cache.
  explicit ResourceInfoCache(FilePathConverter& converter);
  ResourceInfoCache(const ResourceInfoCache&) = delete;
  ResourceInfoCache& operator=(const ResourceInfoCache&) = delete;

  // ---- filling (name conversions outside the lock, on the caller's identity) ----

  // The items of every resource in the list become the user's items (the entry made
  // when missing, its old items dropped) and the entry is fresh again. A resource whose
  // names cannot be converted is left out; the rest are cached. Logs the user's item
  // count. Memory running out while building throws and changes nothing.
  void update(const std::vector<CResourcePtr>& resources, UserKeyView user) VESK_EXCLUDES(m_lock);
  // The items of one resource are added to every entry, stale or not, beside what the
  // entry already holds for that resource id. Nothing changes for a resource that gives
  // no item. The copies are made under the lock: memory running out part-way leaves the
  // item in the entries reached so far.
  void addResourceToAllUsers(const CResourcePtr& resource) VESK_EXCLUDES(m_lock);
  // Every entry becomes stale (a settings change); none is removed.
  void markStale() VESK_EXCLUDES(m_lock);

  // ---- reading (shared lock) ----

  // Whether the user has an entry that is not stale.
  bool contains(UserKeyView user) const VESK_EXCLUDES(m_lock);
  // The number of items of the user's entry, stale or not; 0 without one.
  uint32_t getItemCount(UserKeyView user) const VESK_EXCLUDES(m_lock);
  // Appends a copy of each item the user's entry (stale or not) holds for `resId`; true
  // when at least one was appended. A missing user or resource id gives false.
  bool getResourceItems(UserKeyView user, uint32_t resId, std::vector<ResourceItem>& out) const
      VESK_EXCLUDES(m_lock);
  // Appends the items of every entry that is not stale: entries in key order, each
  // entry's items in its map's order.
  void getAllResourceItems(std::deque<ResourceItem>& out) const VESK_EXCLUDES(m_lock);

  // ---- building items (no lock, and never called with it held: they convert) ----

  // The items of one resource: none unless it has flag 0x20 and data of a file, a
  // registry key or a device.
  void addResource(const CResource& resource, ItemMap& out) const VESK_EXCLUDES(m_lock);
  // Converts the names of one resource of `kind` and inserts its item under `resId`;
  // nothing for a name that cannot be converted or another kind. Without `valueName`
  // the item's value name is absent (an empty text is a value name).
  void AddResourceItem(uint32_t resId, uint32_t kind, const std::u16string& name,
                       const std::optional<std::u16string>& valueName, uint32_t flags, ItemMap& out) const
      VESK_EXCLUDES(m_lock);

 private:
  struct UserEntry {
    ItemMap items;
    uint8_t stale = 0;  // 1 after a settings change, until the next update
  };
  struct UserKeyLess {
    using is_transparent = void;
    bool operator()(UserKeyView a, UserKeyView b) const;
  };
  using Users = std::map<UserKey, UserEntry, UserKeyLess>;

  FilePathConverter& m_converter;
  Users m_users VESK_GUARDED_BY(m_lock);
  mutable SpinRwLock m_lock;
};

}  // namespace solvik::vesk
