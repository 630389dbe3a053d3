#include "config/apps/CApplication.h"

#include <string>
#include <utility>

#include "config/records/text_views.h"
#include "solvik/common/oru/allocate.h"
#include "solvik/common/tessel/root.h"
#include "solvik/common/tessel/trace.h"
#include "utils/CVeskUtils.h"

namespace solvik::vesk {
namespace {

using SharedHolder = SpinRwLock::SharedHolder;
using ExclusiveHolder = SpinRwLock::ExclusiveHolder;

// A command line where an image path belongs.
constexpr std::u16string_view kCommandLineMark = u"cmd.exe \"";

void noteFailure(tessel::result_t& first, tessel::result_t r) {
  if (r && !first) first = r;
}

}  // namespace

OneShotDiagnostic& CApplication::invalidNameDiagnostic() {
  static OneShotDiagnostic diagnostic(kInvalidNameCode, "Invalid cApplication::m_sName");
  return diagnostic;
}

CApplication::CApplication() = default;

CApplication::CApplication(const cApplication& record) { update(record); }

CApplication::CApplication(const CApplication& other) {
  // The new item is not shared yet; only the source needs its lock, held once.
  SharedHolder hold(other.m_lock);
  m_id.store(other.getId(), std::memory_order_relaxed);
  m_parentId.store(other.getParentId(), std::memory_order_relaxed);
  m_flags.store(other.getFlags(), std::memory_order_relaxed);
  m_sName = other.m_sName;
  m_hash.store(other.getHash(), std::memory_order_relaxed);
  m_defaultGroup = other.m_defaultGroup;
  m_launchChain = other.m_launchChain;
  m_infoParts = other.m_infoParts;
}

void CApplication::update(const cApplication& record) {
  setId(record.id);
  setParentId(record.parentId);
  setFlags(record.flags);
  setName(&record.m_sName);
  setHash(record.hash);
  tessel::Trace(tessel::GetRoot(), 400,
                "vesk\tCApplication::update: id: %d, parentId: %d, name: %S, flags=%I64X, sInfo: %S", record.id,
                record.parentId, record.m_sName.c_str(), record.flags, record.sInfo.c_str());
  AppGroupInfo group(viewOf(record.groupPath));
  AppInfoParts parts(viewOf(record.sInfo));
  {
    ExclusiveHolder hold(m_lock);
    m_defaultGroup = std::move(group);
    m_infoParts = std::move(parts);
  }
  // Without the flag a chain in the record means nothing and is dropped.
  if (!isLaunchChainApp()) return;
  const uint32_t count = record.launchChain.size();
  tessel::Trace(tessel::GetRoot(), 400, "vesk\tlaunch chain of %d items", count);
  oru::vector_t<uint32_t> chain;
  chain.reserve(count);
  for (uint32_t id : record.launchChain) chain.push_back(id);
  ExclusiveHolder hold(m_lock);
  m_launchChain = std::move(chain);
}

CApplicationPtr CApplication::clone() const { return CApplicationPtr(new CApplication(*this)); }

tessel::result_t CApplication::convert(cApplication& record) const {
  std::u16string name;
  oru::wstring_t info;
  oru::wstring_t group;
  oru::vector_t<uint32_t> chain;
  const uint64_t flags = getFlags();
  {
    SharedHolder hold(m_lock);
    name = CVeskUtils::utf8ToWString(m_sName);
    info = m_infoParts.toString();
    group = m_defaultGroup.toString();
    if (flags & kAppFlagLaunchChain) chain = m_launchChain;
  }
  tessel::result_t first = 0;
  record.id = getId();
  record.parentId = getParentId();
  record.flags = flags;
  record.hash = getHash();
  noteFailure(first, record.m_sName.assign(name.c_str()));
  noteFailure(first, record.sInfo.assign(info.c_str()));
  noteFailure(first, record.groupPath.assign(group.c_str()));
  if (!chain.empty()) {
    tessel::result_t room = record.launchChain.reserve(record.launchChain.size() + chain.size());
    noteFailure(first, room);
    if (room == 0)
      for (uint32_t id : chain) noteFailure(first, record.launchChain.push_back(id));
  }
  tessel::Trace(tessel::GetRoot(), 400, "vesk\tCApplication::convert: id: %d, parentId: %d, name: %S, flags=%I64X",
                record.id, record.parentId, record.m_sName.c_str(), record.flags);
  return first;
}

void CApplication::setName(const tessel::TesselString* name) {
  setName(name ? viewOf(*name) : std::u16string_view());
}

void CApplication::setName(std::u16string_view name) {
  oru::string_t utf8 = toUtf8(name);
  // Once the report has fired nothing is searched any more.
  OneShotDiagnostic& diagnostic = invalidNameDiagnostic();
  if (!diagnostic.fired() && name.find(kCommandLineMark) != std::u16string_view::npos) diagnostic.fire();
  setNameUtf8(std::move(utf8));
}

void CApplication::setNameUtf8(oru::string_t name) {
  ExclusiveHolder hold(m_lock);
  m_sName = std::move(name);
}

tessel::TesselString CApplication::getName() const {
  std::u16string wide;
  {
    SharedHolder hold(m_lock);
    wide = CVeskUtils::utf8ToWString(m_sName);
  }
  tessel::TesselString name;
  // An empty name here would be a wrong key, not a missing one: the caller must see it.
  if (name.assign(wide.c_str())) oru::ThrowBadAllocation();
  return name;
}

oru::string_t CApplication::getNameUtf8() const {
  SharedHolder hold(m_lock);
  return m_sName;
}

bool CApplication::isNamedUtf8(std::string_view name) const {
  SharedHolder hold(m_lock);
  return m_sName.view() == name;
}

AppGroupInfo CApplication::getGroupInfo() const {
  SharedHolder hold(m_lock);
  return m_defaultGroup;
}

void CApplication::setGroupInfo(const AppGroupInfo& group) {
  AppGroupInfo copy = group;  // allocates outside the lock
  ExclusiveHolder hold(m_lock);
  m_defaultGroup = std::move(copy);
}

void CApplication::setLaunchChain(const oru::vector_t<uint32_t>& ids) {
  oru::vector_t<uint32_t> copy = ids;
  addFlags(kAppFlagsOfLaunchChain);
  ExclusiveHolder hold(m_lock);
  m_launchChain = std::move(copy);
}

void CApplication::getLaunchChain(oru::vector_t<uint32_t>& out) const {
  oru::vector_t<uint32_t> copy;
  {
    SharedHolder hold(m_lock);
    copy = m_launchChain;
  }
  out = std::move(copy);
}

bool CApplication::isLaunchChainEqual(const oru::vector_t<uint32_t>& ids) const {
  SharedHolder hold(m_lock);
  if (m_launchChain.size() != ids.size()) return false;
  for (uint32_t i = 0; i < ids.size(); ++i)
    if (m_launchChain[i] != ids[i]) return false;
  return true;
}

bool CApplication::launchChainStartsWith(uint32_t id) const {
  SharedHolder hold(m_lock);
  return !m_launchChain.empty() && m_launchChain[0] == id;
}

bool CApplication::launchChainContains(uint32_t id) const {
  SharedHolder hold(m_lock);
  for (uint32_t each : m_launchChain)
    if (each == id) return true;
  return false;
}

AppInfoParts CApplication::getInfoParts() const {
  SharedHolder hold(m_lock);
  return m_infoParts;
}

void CApplication::setInfoParts(const AppInfoParts& parts) {
  AppInfoParts copy = parts;
  ExclusiveHolder hold(m_lock);
  m_infoParts = std::move(copy);
}

void CApplication::setPart0(std::u16string_view text) { setPart(0, text); }
void CApplication::setPart1(std::u16string_view text) { setPart(1, text); }
void CApplication::setPart2(std::u16string_view text) { setPart(2, text); }

void CApplication::setPart(int index, std::u16string_view text) {
  oru::string_t utf8 = toUtf8(text);
  ExclusiveHolder hold(m_lock);
  m_infoParts.setPartUtf8(index, std::move(utf8));
}

bool CApplication::isSameApplication(const CApplication& other, uint32_t signatureInfo) const {
  // Equal hashes decide, zero included (the categorization relies on it).
  if (getHash() == other.getHash()) return true;
  const bool signedImage = hasAnyFlag(kAppFlagSigned);
  if (signedImage && (signatureInfo & kSignatureInfoPartsCount) == 0) return false;
  // One lock at a time: never two item locks at once.
  const AppInfoParts mine = getInfoParts();
  const AppInfoParts theirs = other.getInfoParts();
  auto same = [&](int index) { return !mine.part(index).empty() && mine.part(index) == theirs.part(index); };
  if (signedImage && same(1)) return true;
  if (same(0)) return true;
  if (other.hasAnyFlag(kAppFlagCloudAnswer) && same(2)) return true;
  return false;
}

}  // namespace solvik::vesk
