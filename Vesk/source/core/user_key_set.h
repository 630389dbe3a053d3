// The user keys (the bytes of a process owner's SID, as ProcessInfo::sid holds them)
// whose resource exclusions have been loaded into the driver. The driver side tests a
// key on every per-process rule load and adds it after loading the exclusions for it;
// the rule manager drops a user's key when it rebuilds that user's exclude-list cache,
// so the next load of one of the user's processes loads the exclusions again.
//
// Locking: one critical section over the set, held only for the one lookup or change.
#pragma once

#include <algorithm>
#include <cstdint>
#include <set>
#include <span>
#include <vector>

#include "solvik/common/helpers/critical_section.h"
#include "solvik/common/helpers/thread_annotations.h"

namespace solvik::vesk {

class UserKeySet {
 public:
  using Key = std::vector<uint8_t>;
  using KeyView = std::span<const uint8_t>;

  UserKeySet() = default;
  UserKeySet(const UserKeySet&) = delete;
  UserKeySet& operator=(const UserKeySet&) = delete;

  // Whether the key is in the set; nothing is allocated.
  bool contains(KeyView key) VESK_EXCLUDES(m_lock);
  // Adds the key (once). Memory running out throws and leaves the set as it was.
  void insert(KeyView key) VESK_EXCLUDES(m_lock);
  // Drops the key if present.
  void erase(KeyView key) VESK_EXCLUDES(m_lock);
  size_t size() VESK_EXCLUDES(m_lock);

 private:
  // Bytewise order; a key compares with a view of bytes without a copy.
  struct Less {
    using is_transparent = void;
    template <class A, class B>
    bool operator()(const A& a, const B& b) const {
      return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end());
    }
  };

  CriticalSection m_lock;
  std::set<Key, Less> m_keys VESK_GUARDED_BY(m_lock);
};

}  // namespace solvik::vesk
