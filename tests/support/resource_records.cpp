/*
 * Registers resource record types, builds record trees and compares them. The builder's add
 * functions all end in addRecord, which looks the parent up by id, so a parent has to be added
 * before its children. buildSkeleton goes through the same calls and keeps the returned ids for
 * later lookups. A failed step is a non-fatal test failure, so building goes on after it. sameTree
 * walks two trees in step and leaves their data records to sameData.
 */
#include "support/resource_records.h"

#include <gtest/gtest.h>

#include <sstream>

#include "config/records/data/DeviceInfo.h"
#include "config/records/data/RegKeyInfo.h"
#include "config/records/data/Severity.h"
#include "config/records/data/VeskNetZone.h"
#include "config/records/cAppRule.h"
#include "config/records/data/cPrivilege.h"
#include "config/records/data/cResourceData.h"
#include "solvik/common/oru/text.h"
#include "support/records.h"

namespace vesktest {

using solvik::vesk::cPrivilege;
using solvik::vesk::cResource;
using solvik::vesk::cResourceData;
using solvik::vesk::DeviceInfo;
using solvik::vesk::RegKeyInfo;
using solvik::vesk::Severity;
using solvik::vesk::VeskNetZone;

// A refusal from checkAssignSource is passed on unchanged. With testOnly set, an acceptable source
// gives 0 and word keeps its value.
tessel::result_t UnknownDataRecord::assign(const tessel::IRecord* source, bool strict, bool testOnly) {
  if (tessel::result_t r = checkAssignSource(source, kIID, strict)) return r;
  if (!testOnly) word = static_cast<const UnknownDataRecord*>(static_cast<const cRecord*>(source))->word;
  return 0;
}

void registerResourceRecordTypes() {
  registerRecordType<cResource>("cResource");
  registerRecordType<cResourceData>("cResourceData");
  registerRecordType<RegKeyInfo>("RegKeyInfo");
  registerRecordType<DeviceInfo>("DeviceInfo");
  registerRecordType<cPrivilege>("cPrivilege");
  registerRecordType<Severity>("Severity");
  registerRecordType<VeskNetZone>("VeskNetZone");
  registerRecordType<solvik::vesk::cAppRule>("cAppRule");
  registerRecordType<UnknownDataRecord>("UnknownDataRecord");
}

// ---- builder ----

ResourceRecordBuilder::ResourceRecordBuilder(const char16_t* rootName, uint32_t rootFlags) {
  // The root is its own parent, so a walk up the parent ids has to stop at this id.
  m_root.id = solvik::vesk::kRootResourceId;
  m_root.parentId = solvik::vesk::kRootResourceId;
  m_root.flags = rootFlags;
  EXPECT_EQ(m_root.name.assign(rootName), 0u);
}

// EXPECT does not end the test and a reference needs a target, so an absent id yields the root. A
// child meant for a missing parent then goes below the root, while its parentId keeps the missing
// id.
cResource& ResourceRecordBuilder::record(uint32_t id) {
  cResource* found = m_root.findById(id);
  EXPECT_NE(found, nullptr) << "no record with id " << id;
  return found ? *found : m_root;
}

uint32_t ResourceRecordBuilder::addRecord(uint32_t parentId, const char16_t* name, const tessel::IRecord* data,
                                          uint32_t flags, uint32_t id) {
  // The counter moves only when it supplies the id and is not compared with explicit ids, which
  // therefore have to stay clear of its range. On a fresh builder, requests for 0, 50 and 0 give
  // 2, 50 and 3.
  if (id == 0) id = m_nextId++;
  cResource child;
  child.id = id;
  child.parentId = parentId;
  child.flags = flags;
  EXPECT_EQ(child.name.assign(name), 0u);
  EXPECT_EQ(child.data.assign(data), 0u);
  EXPECT_EQ(record(parentId).appendChild(child), 0u);
  return id;
}

uint32_t ResourceRecordBuilder::addGroup(uint32_t parentId, const char16_t* name, uint32_t flags, uint32_t id) {
  return addRecord(parentId, name, nullptr, flags, id);
}

uint32_t ResourceRecordBuilder::addPrivilege(uint32_t parentId, const char16_t* name, uint32_t type, uint32_t flags,
                                             uint32_t id) {
  cPrivilege data(type);
  return addRecord(parentId, name, &data, flags, id);
}

uint32_t ResourceRecordBuilder::addFile(uint32_t parentId, const char16_t* name, const char16_t* path,
                                        uint32_t recursive, int32_t operation, uint32_t flags, uint32_t id) {
  cResourceData data;
  EXPECT_EQ(data.Path.assign(path), 0u);
  data.Recursive = recursive;
  data.Operation = operation;
  return addRecord(parentId, name, &data, flags, id);
}

namespace {
// Turns each char into one UTF-16 unit, which is correct for ASCII only; the callers pass digits.
std::u16string widen(const std::string& ascii) { return std::u16string(ascii.begin(), ascii.end()); }
}  // namespace

// The order of the calls fixes the ids. With a fresh builder and types 1, 2, 3, 7, QXPrivileges
// gets 2 and its privileges 3 to 6, the auxiliary group and privilege 7 and 8, the source and
// destination levels 9 and 10, the trust groups 11 to 14, the inner QXPrivileges 15 with 16 to 19
// below it, and QXSystemData 20. The fixed 5198 takes nothing from the counter. For a type listed
// twice the maps keep the later id.
SkeletonIds buildSkeleton(ResourceRecordBuilder& b, const std::vector<uint32_t>& privilegeTypes) {
  static const char16_t* const kTrustLevels[4] = {u"QXDestAppTrusted", u"QXDestAppRestrictedLow",
                                                  u"QXDestAppRestrictedHi", u"QXDestAppUntrusted"};
  SkeletonIds ids;
  const uint32_t root = solvik::vesk::kRootResourceId;
  ids.privileges = b.addGroup(root, u"QXPrivileges");
  for (uint32_t type : privilegeTypes) {
    std::u16string name = u"Privilege " + widen(std::to_string(type));
    ids.privilegeByType[type] = b.addPrivilege(ids.privileges, name.c_str(), type);
  }
  ids.auxPrivileges = b.addGroup(root, u"QXAuxPrivileges");
  ids.auxPrivilege = b.addPrivilege(ids.auxPrivileges, u"Whitelist untrusted", kAuxPrivilegeType);
  ids.processContainers = b.addGroup(root, u"QXProcessContainers", 0x20, kProcessContainersId);
  ids.sourceLevel = b.addGroup(ids.processContainers, u"QXSourceNoContainer");
  ids.destinationLevel = b.addGroup(ids.sourceLevel, u"QXDestNoContainer");
  for (int i = 0; i < 4; ++i) ids.destTrustLevels[i] = b.addGroup(ids.destinationLevel, kTrustLevels[i]);
  ids.destPrivileges = b.addGroup(ids.destinationLevel, u"QXPrivileges");
  for (uint32_t type : privilegeTypes) {
    std::u16string name = u"Destination privilege " + widen(std::to_string(type));
    ids.destPrivilegeByType[type] = b.addPrivilege(ids.destPrivileges, name.c_str(), type);
  }
  ids.systemData = b.addGroup(root, u"QXSystemData");
  return ids;
}

// ---- comparisons ----

namespace {

// The cast is unchecked, so the caller has to have matched getIID with R's kIID first.
template <class R>
const R& as(const tessel::IRecord* r) {
  return *static_cast<const R*>(static_cast<const tessel::cRecord*>(r));
}

bool note(std::string* why, const std::string& text) {
  if (why) *why = text;
  return false;
}

bool sameText(const tessel::TesselString& a, const tessel::TesselString& b) {
  return a.length() == b.length() && std::u16string_view(a.c_str(), a.length()) == std::u16string_view(b.c_str(), b.length());
}

}  // namespace

// The ids are compared before the switch, which makes the casts of both sides valid. A type
// without a case counts as different even from itself, so a new data type needs a case here.
bool sameData(const tessel::IRecord* a, const tessel::IRecord* b, std::string* why) {
  if (!a || !b) return a == b ? true : note(why, "one side has no data");
  if (a->getIID() != b->getIID()) return note(why, "data types differ");
  switch (a->getIID()) {
    case cResourceData::kIID: {
      auto& x = as<cResourceData>(a);
      auto& y = as<cResourceData>(b);
      if (!sameText(x.Path, y.Path) || x.Recursive != y.Recursive || x.Operation != y.Operation)
        return note(why, "file data differs");
      return true;
    }
    case cPrivilege::kIID:
      return as<cPrivilege>(a).m_nType == as<cPrivilege>(b).m_nType ? true : note(why, "privilege type differs");
    case RegKeyInfo::kIID: {
      auto& x = as<RegKeyInfo>(a);
      auto& y = as<RegKeyInfo>(b);
      if (!sameText(x.KeyPath, y.KeyPath) || !sameText(x.KeyValue, y.KeyValue) || x.Recursive != y.Recursive ||
          x.EmptyValue != y.EmptyValue)
        return note(why, "registry data differs");
      return true;
    }
    case DeviceInfo::kIID: {
      auto& x = as<DeviceInfo>(a);
      auto& y = as<DeviceInfo>(b);
      if (!sameText(x.ClassGUID, y.ClassGUID) || !sameText(x.TypeName, y.TypeName))
        return note(why, "device data differs");
      return true;
    }
    case Severity::kIID:
      return as<Severity>(a).Type == as<Severity>(b).Type ? true : note(why, "severity differs");
    case VeskNetZone::kIID:
      return as<VeskNetZone>(a).Id == as<VeskNetZone>(b).Id ? true : note(why, "zone differs");
    case UnknownDataRecord::kIID:
      return as<UnknownDataRecord>(a).word == as<UnknownDataRecord>(b).word ? true : note(why, "word differs");
    default:
      return note(why, "unknown data type");
  }
}

// The link of the record passed in is not looked at, only those below it. A record without
// children gives true.
bool holderLinksHold(const cResource& record) {
  for (const cResource& child : record.children) {
    if (child.holder != &record) return false;
    if (!holderLinksHold(child)) return false;
  }
  return true;
}

// Children are compared by position, so the same children in another order differ. The walk is
// depth first and ends at the first difference.
bool sameTree(const cResource& a, const cResource& b, std::string* why) {
  std::ostringstream at;
  at << "record " << a.id << ": ";
  if (a.id != b.id) return note(why, at.str() + "ids differ (" + std::to_string(b.id) + ")");
  if (a.parentId != b.parentId) return note(why, at.str() + "parent ids differ");
  if (a.flags != b.flags) return note(why, at.str() + "flags differ");
  if (!sameText(a.name, b.name)) return note(why, at.str() + "names differ");
  // Kept apart from why so that the record's id can go in front, as in "record 8: privilege type
  // differs".
  std::string dataWhy;
  if (!sameData(a.data.get(), b.data.get(), &dataWhy)) return note(why, at.str() + dataWhy);
  // Equal content is not enough: a shared data object would let a change in one tree show in the
  // other. A tree that holds data therefore differs from itself; two nulls pass.
  if (a.data && a.data.get() == b.data.get()) return note(why, at.str() + "data record shared");
  if (a.children.size() != b.children.size()) return note(why, at.str() + "child counts differ");
  for (uint32_t i = 0; i < a.children.size(); ++i) {
    if (a.children[i].holder != &a || b.children[i].holder != &b) return note(why, at.str() + "holder link off");
    if (!sameTree(a.children[i], b.children[i], why)) return false;
  }
  return true;
}

std::u16string utf16(const tessel::TesselString& text) { return std::u16string(text.c_str(), text.length()); }

std::string utf8(const tessel::TesselString& text) {
  std::string out;
  const char16_t* p = text.c_str();
  EXPECT_EQ(oru::text::Utf16ToUtf8(p, p + text.length(), out), 0u);
  return out;
}

}  // namespace vesktest
