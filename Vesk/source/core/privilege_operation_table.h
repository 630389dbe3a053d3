// The driver function codes behind each privilege resource: a privilege type stands for
// one or more (function major, function minor) operations that the driver intercepts,
// and a process's system rules are loaded per operation. The operations of each type
// are a constant table; the operations of each privilege resource of the current
// settings are rebuilt from it after every settings change.
//
// Locking. The framework reader/writer lock guards the operations by resource: readers
// (the driver side, per process load) share it, `rebuild` holds it exclusively only to
// swap in a map built before, and the old map goes after the release. The operations by
// type never change after construction and are read without the lock. The lock's
// holders throw oru::CheckResultFailedException when a wait fails.
#pragma once

#include <cstdint>
#include <vector>

#include <boost/unordered_map.hpp>

#include "config/resources/CResource.h"
#include "solvik/common/helpers/thread_annotations.h"
#include "solvik/common/oru/rw_lock.h"

namespace solvik::vesk {

struct PrivilegeOperation {
  uint32_t functionMajor = 0;
  uint32_t functionMinor = 0;

  friend bool operator==(const PrivilegeOperation&, const PrivilegeOperation&) = default;
};
using PrivilegeOperationList = std::vector<PrivilegeOperation>;

class PrivilegeOperationTable {
 public:
  // Source and line of the constructor's exception.
  static constexpr const char* kSource = "Vesk/source/core/resource_info_cache";
  static constexpr int32_t kLockFailureLine = 37;

  // The operations of every privilege type from the constant table, and no resource.
  // Throws oru::CheckResultFailedException (the source and line above, the lock's
  // code) when the lock cannot be created.
  PrivilegeOperationTable();
  PrivilegeOperationTable(const PrivilegeOperationTable&) = delete;
  PrivilegeOperationTable& operator=(const PrivilegeOperationTable&) = delete;

  // Replaces the operations by resource: each privilege resource (in list order, a
  // repeated id adding to its entry again) gets the operations of its privilege type;
  // a type without operations, or a resource whose data is no privilege record, gives
  // that resource no entry. Built on the calling thread before the lock is taken.
  void rebuild(const std::vector<CResourcePtr>& privileges) VESK_EXCLUDES(m_lock);

  // Appends the operations stored for the privilege resource `resId`, in the table's
  // order; false (nothing appended) when the resource has no entry.
  bool getPrivilegeOperations(uint32_t resId, PrivilegeOperationList& out) const VESK_EXCLUDES(m_lock);

 private:
  using OperationMap = boost::unordered_map<uint32_t, PrivilegeOperationList>;

  OperationMap m_byType;  // constant after construction
  OperationMap m_byResource VESK_GUARDED_BY(m_lock);
  mutable oru::RwLock m_lock;
};

}  // namespace solvik::vesk
