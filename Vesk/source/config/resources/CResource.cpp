#include "config/resources/CResource.h"

#include <cstddef>
#include <cstring>
#include <type_traits>

#include "config/records/data/DeviceInfo.h"
#include "config/records/data/Severity.h"
#include "config/records/data/VeskNetZone.h"
#include "config/records/data/cPrivilege.h"
#include "config/records/cResource.h"
#include "config/records/data/cResourceData.h"
#include "solvik/common/oru/exceptions.h"
#include "solvik/common/oru/text.h"

namespace solvik::vesk {
namespace {

constexpr const char* kSource = "Vesk/source/config/CResource.cpp";

template <class Record>
const Record& as(const tessel::IRecord* record) {
  return *static_cast<const Record*>(static_cast<const tessel::cRecord*>(record));
}

// UTF-16 to the UTF-8 form the name is kept in.
oru::string_t toUtf8(const tessel::TesselString& text) {
  oru::string_t utf8;
  const char16_t* begin = text.c_str();
  tessel::result_t r = oru::text::Utf16ToUtf8(begin, begin + text.length(), utf8);
  if (r) throw oru::CheckResultFailedException(kSource, __LINE__, r);
  return utf8;
}

}  // namespace

void CResource::checkLayout() {
  static_assert(std::is_standard_layout_v<CResource>);
  static_assert(offsetof(CResource, m_lock) == 0);
  static_assert(offsetof(CResource, m_id) == 4);
  static_assert(offsetof(CResource, m_parentId) == 8);
  static_assert(offsetof(CResource, m_flags) == 12);
  static_assert(offsetof(CResource, m_name) == 16);
  static_assert(offsetof(CResource, m_refCount) == 48);
  static_assert(offsetof(CResource, m_pData) == 52);
  static_assert(sizeof(CResource) == 56);
}

CResource::CResource(const cResource& record)
    : m_id(record.id), m_parentId(record.parentId), m_flags(record.flags), m_name(toUtf8(record.name)) {
  if (tessel::result_t r = m_pData.assign(record.data.get()))
    throw oru::CheckResultFailedException(kSource, __LINE__, r);
}

CResource::~CResource() {
  m_pData.release();
  m_name = oru::string_t();
}

tessel::result_t CResource::convert(cResource& record) const {
  SpinRwLock::SharedHolder hold(m_lock);
  record.id = m_id;
  record.parentId = m_parentId;
  record.flags = m_flags;
  tessel::result_t result = getNameNoLock(record.name);
  tessel::result_t r = record.data.assign(m_pData.get());
  return result ? result : r;
}

void CResource::setName(const tessel::TesselString& name) {
  oru::string_t utf8 = toUtf8(name);  // converted before the lock: nothing allocates inside it
  SpinRwLock::ExclusiveHolder hold(m_lock);
  m_name.swap(utf8);
}

tessel::result_t CResource::getNameNoLock(tessel::TesselString& out) const {
  const char* begin = m_name.data();
  const char* end = begin + m_name.size();
  uint32_t units = 0;
  if (tessel::result_t r = oru::text::Utf8ToUtf16Length(begin, end, units)) return r;
  if (units == 0) return out.clear();
  if (tessel::result_t r = out.reserve(units)) return r;
  tessel::TesselStringLayout* s = out.layout();
  oru::text::Utf8ToUtf16(begin, end, s->data);
  s->length = units;
  s->data[units] = 0;
  return 0;
}

tessel::result_t CResource::getName(tessel::TesselString& out) const {
  SpinRwLock::SharedHolder hold(m_lock);
  return getNameNoLock(out);
}

tessel::TesselString CResource::getName() const {
  tessel::TesselString out;
  if (tessel::result_t r = getName(out)) throw oru::CheckResultFailedException(kSource, __LINE__, r);
  return out;
}

oru::string_t CResource::getNameUtf8() const {
  SpinRwLock::SharedHolder hold(m_lock);
  return m_name;
}

bool CResource::isNamed(std::string_view utf8) const {
  SpinRwLock::SharedHolder hold(m_lock);
  if (m_name.size() != utf8.size()) return false;
  return utf8.empty() || std::memcmp(m_name.data(), utf8.data(), utf8.size()) == 0;
}

bool CResource::isResourceNamed(const CResourcePtr& resource, std::string_view utf8, bool groupsOnly) {
  if (groupsOnly && !resource->isGroup()) return false;
  return resource->isNamed(utf8);
}

bool CResource::matchData(uint32_t typeId, const tessel::IRecord* probe, bool byName) const {
  const tessel::IRecord* own = m_pData.get();
  if (!own || own->getIID() != typeId) return false;
  // The probe is read as a record of typeId, so it has to be one.
  if (!probe || probe->getIID() != typeId) return false;
  switch (typeId) {
    case cPrivilege::kIID:
      return as<cPrivilege>(own).m_nType == as<cPrivilege>(probe).m_nType;
    case cResourceData::kIID: {
      const cResourceData& mine = as<cResourceData>(own);
      const cResourceData& theirs = as<cResourceData>(probe);
      return byName ? mine.Path.equals(theirs.Path) : mine.Recursive == theirs.Recursive;
    }
    case DeviceInfo::kIID: {
      const DeviceInfo& mine = as<DeviceInfo>(own);
      const DeviceInfo& theirs = as<DeviceInfo>(probe);
      return mine.ClassGUID.equals(theirs.ClassGUID) && mine.TypeName.equals(theirs.TypeName);
    }
    case Severity::kIID:
      return as<Severity>(own).Type == as<Severity>(probe).Type;
    case VeskNetZone::kIID:
      return as<VeskNetZone>(own).Id == as<VeskNetZone>(probe).Id;
    default:
      return false;
  }
}

}  // namespace solvik::vesk
