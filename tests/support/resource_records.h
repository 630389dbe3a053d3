// Resource record trees for tests (and later the host): the record types registered
// with the stand-in root, a builder that places records under their parents by id,
// the well-known skeleton of groups, and comparisons of records and record trees.
//
// Every record lives on the root heap: a builder has to go before the fixture's
// TearDown (a local of the test body does).
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "config/records/cResource.h"
#include "solvik/common/tessel/record.h"

namespace vesktest {

// A data record type that no part of the component knows: "some other data".
class UnknownDataRecord : public tessel::cRecord {
 public:
  static constexpr uint32_t kIID = 0x7E570D00;
  UnknownDataRecord() { setHeader(1); }
  uint32_t getIID() const override { return kIID; }
  bool isBasedOn(uint32_t typeId) const override { return typeId == kIID || cRecord::isBasedOn(typeId); }
  tessel::result_t assign(const tessel::IRecord* source, bool strict, bool testOnly) override;
  uint32_t getSize() const override { return sizeof(UnknownDataRecord); }
  uint32_t word = 0;
};

// cResource, its data records (file, registry key, device, privilege, severity,
// network zone), cAppRule and UnknownDataRecord.
void registerResourceRecordTypes();

// Builds a record tree under a root with id 1, parentId 1.
class ResourceRecordBuilder {
 public:
  explicit ResourceRecordBuilder(const char16_t* rootName = u"Root", uint32_t rootFlags = 0x20);

  solvik::vesk::cResource& root() { return m_root; }
  const solvik::vesk::cResource& root() const { return m_root; }
  // The record with that id (the root included); fails the test when absent.
  solvik::vesk::cResource& record(uint32_t id);

  // Each appends one record under the record `parentId` and returns its id: `id` when
  // not 0, else the next free one of the builder (from 2 up). The parent's flags are
  // not touched.
  uint32_t addGroup(uint32_t parentId, const char16_t* name, uint32_t flags = 0x20, uint32_t id = 0);
  uint32_t addPrivilege(uint32_t parentId, const char16_t* name, uint32_t type, uint32_t flags = 0x20,
                        uint32_t id = 0);
  uint32_t addFile(uint32_t parentId, const char16_t* name, const char16_t* path, uint32_t recursive = 0,
                   int32_t operation = 0, uint32_t flags = 0x22, uint32_t id = 0);
  uint32_t addRecord(uint32_t parentId, const char16_t* name, const tessel::IRecord* data, uint32_t flags,
                     uint32_t id = 0);

 private:
  solvik::vesk::cResource m_root;
  uint32_t m_nextId = 2;
};

// The id of the process-containers group in every skeleton.
inline constexpr uint32_t kProcessContainersId = 5198;
inline constexpr uint32_t kAuxPrivilegeType = 49;

struct SkeletonIds {
  uint32_t privileges = 0;          // QXPrivileges, child of the root
  uint32_t auxPrivileges = 0;       // QXAuxPrivileges, child of the root
  uint32_t auxPrivilege = 0;        // the type-49 privilege below it
  uint32_t processContainers = 0;   // QXProcessContainers (5198), child of the root
  uint32_t sourceLevel = 0;         // QXSourceNoContainer below it
  uint32_t destinationLevel = 0;    // QXDestNoContainer below the source level
  uint32_t destTrustLevels[4] = {};  // QXDestAppTrusted .. QXDestAppUntrusted
  uint32_t destPrivileges = 0;      // QXPrivileges below the destination level
  uint32_t systemData = 0;          // QXSystemData, child of the root
  std::map<uint32_t, uint32_t> privilegeByType;      // type -> id, below QXPrivileges
  std::map<uint32_t, uint32_t> destPrivilegeByType;  // type -> id, below the destination's QXPrivileges
};

// The skeleton: QXPrivileges with one privilege per type, QXAuxPrivileges with type
// 49, QXProcessContainers (5198) with one source and one destination level (the
// destination holding the four trust groups and QXPrivileges with the same types),
// and QXSystemData. Privileges carry flags 0x20, groups 0x20.
SkeletonIds buildSkeleton(ResourceRecordBuilder& builder, const std::vector<uint32_t>& privilegeTypes = {1, 2, 3, 7});

// Field equality of two data records of the known types (null equals null). A
// description of the first difference goes to `why`.
bool sameData(const tessel::IRecord* a, const tessel::IRecord* b, std::string* why = nullptr);
// Two record trees with the same ids, parent ids, flags, names and equal data, in
// the same order, every data record a separate object, and every child's holder link
// pointing at the record that holds it.
bool sameTree(const solvik::vesk::cResource& a, const solvik::vesk::cResource& b, std::string* why = nullptr);
// Every holder link below `record` points at its holder.
bool holderLinksHold(const solvik::vesk::cResource& record);

// UTF-16 and UTF-8 helpers for names.
std::string utf8(const tessel::TesselString& text);
std::u16string utf16(const tessel::TesselString& text);

}  // namespace vesktest
