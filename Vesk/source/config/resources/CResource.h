// A resource of the settings: an item of the resource tree, shared by intrusive
// counted pointers between the tree, the rule engine, the core's caches and the
// driver side.
//
// The name (UTF-8) is written under the resource's own spin lock exclusively and read
// under it shared. id, parentId, flags and the data record are written only while the
// resource is built or while the tree's exclusive lock is held, and read without the
// resource's lock.
#pragma once

#include <atomic>
#include <cstdint>
#include <string_view>

#include <boost/smart_ptr/intrusive_ptr.hpp>

#include "solvik/common/helpers/spin_rw_lock.h"
#include "solvik/common/oru/string.h"
#include "solvik/common/tessel/record_ptr.h"
#include "solvik/common/tessel/tessel_string.h"

namespace solvik::vesk {

class cResource;
class CResource;
using CResourcePtr = boost::intrusive_ptr<CResource>;

class CResource {
 public:
  // id, parentId and flags from the record, the name converted to UTF-8, the data
  // copied into a record of the resource's own. Throws oru::CheckResultFailedException
  // when the name or the data cannot be copied (a resource that silently lost its data
  // would read as a group), std::bad_alloc for the item itself.
  explicit CResource(const cResource& record);
  CResource(const CResource&) = delete;
  CResource& operator=(const CResource&) = delete;
  // Data record released through the root, then the name freed.
  ~CResource();

  // Writes this resource into `record` under the shared lock: id, parentId, flags,
  // the name (UTF-16) and a copy of the data (none for a group); the record's
  // children stay as they are. Every field is written even when one fails; the first
  // failure code is returned.
  tessel::result_t convert(cResource& record) const;

  // The name from a record string (null data is the empty text), stored as UTF-8
  // under the exclusive lock. Throws when the text cannot be converted or stored.
  void setName(const tessel::TesselString& name);
  // The name as UTF-16, read under the shared lock. The first form gives the heap's
  // code; the second throws oru::CheckResultFailedException with it.
  tessel::result_t getName(tessel::TesselString& out) const;
  tessel::TesselString getName() const;
  // A copy of the UTF-8 name, read under the shared lock.
  oru::string_t getNameUtf8() const;

  // Same length and same bytes, case-sensitive, under the shared lock (a framework
  // string passes its view()).
  bool isNamed(std::string_view utf8) const;
  // The name predicate of the tree's searches: false for a resource with data when
  // only groups are wanted, else isNamed.
  static bool isResourceNamed(const CResourcePtr& resource, std::string_view utf8, bool groupsOnly);

  // Whether this resource's data record (of type `typeId`) matches `probe`:
  // privilege: the type; file: the path (byName) or the Recursive word; device: both
  // strings; severity and network zone: their word. No data, data of another type, a
  // probe that is not of `typeId`, or any other type (registry keys included): false.
  bool matchData(uint32_t typeId, const tessel::IRecord* probe, bool byName) const;

  uint32_t id() const { return m_id; }
  uint32_t parentId() const { return m_parentId; }
  uint32_t flags() const { return m_flags; }
  void setId(uint32_t id) { m_id = id; }
  void setParentId(uint32_t parentId) { m_parentId = parentId; }
  void setFlags(uint32_t flags) { m_flags = flags; }
  // The data record, null for a group.
  const tessel::IRecord* data() const { return m_pData.get(); }
  bool isGroup() const { return !m_pData; }
  // A copy of `record` becomes the data (null makes the resource a group).
  tessel::result_t setData(const tessel::IRecord* record) { return m_pData.assign(record); }

  uint32_t refCount() const { return m_refCount.load(std::memory_order_relaxed); }
  SpinRwLock& lock() const { return m_lock; }

  friend void intrusive_ptr_add_ref(CResource* resource) {
    resource->m_refCount.fetch_add(1, std::memory_order_relaxed);
  }
  friend void intrusive_ptr_release(CResource* resource) {
    if (resource->m_refCount.fetch_sub(1, std::memory_order_acq_rel) == 1) delete resource;
  }

 private:
  static void checkLayout();
  tessel::result_t getNameNoLock(tessel::TesselString& out) const;

  mutable SpinRwLock m_lock;
  uint32_t m_id;
  uint32_t m_parentId;
  uint32_t m_flags;
  oru::string_t m_name;  // UTF-8
  std::atomic<uint32_t> m_refCount{0};
  tessel::cRecordPtr m_pData;
};

}  // namespace solvik::vesk
