// The named lookups of the resource tree: privilege resources found by their type below
// well-known groups. Each takes the tree's lock shared once and then uses only the
// no-lock searches: the spin lock is not re-entrant, and a nested shared hold would hang
// as soon as a writer is waiting.
#include "config/resources/WellKnownResources.h"

#include "config/resources/CResourceTree.h"
#include "config/records/data/cPrivilege.h"
#include "solvik/common/oru/text.h"

namespace solvik::vesk {

CResourceTree::iterator CResourceTree::privilegeBelowNoLock(iterator group, uint32_t type) const {
  if (!is_valid(group)) return iterator();
  const cPrivilege probe(type);
  return findByData(&probe, false, true, group);
}

CResourceTree::iterator CResourceTree::levelBelowNoLock(iterator level, uint32_t type,
                                                        const WellKnownName& fallback) const {
  // An invalid start would mean the root to the name search.
  if (!is_valid(level)) return iterator();
  const cPrivilege probe(type);
  iterator container = findByData(&probe, false, false, level);
  if (is_valid(container)) return container;
  return findByNameUtf8NoLock(fallback.utf8, true, level);
}

CResourcePtr CResourceTree::getPrivilege(uint32_t type) const {
  SharedHolder hold(*this);
  iterator group = findByNameUtf8NoLock(kQXPrivileges.utf8, true, begin());
  return itemOf(privilegeBelowNoLock(group, type));
}

CResourcePtr CResourceTree::getAuxPrivilege() const {
  SharedHolder hold(*this);
  iterator group = findByNameUtf8NoLock(kQXAuxPrivileges.utf8, true, begin());
  return itemOf(privilegeBelowNoLock(group, kAuxPrivilegeType));
}

CResourcePtr CResourceTree::getSourceContainerPrivilege(uint32_t containerType, uint32_t type) const {
  SharedHolder hold(*this);
  iterator source = levelBelowNoLock(m_processContainers, containerType, kQXSourceNoContainer);
  return itemOf(privilegeBelowNoLock(source, type));
}

CResourcePtr CResourceTree::getCriticalPrivilege(uint32_t containerType, uint32_t type) const {
  SharedHolder hold(*this);
  if (!is_valid(m_processContainers)) return CResourcePtr();
  const cPrivilege probe(containerType);
  iterator container = findByData(&probe, false, false, m_processContainers);
  if (!is_valid(container)) return CResourcePtr();
  iterator critical = findByNameUtf8NoLock(kQXCriticalPrivilege.utf8, true, container);
  return itemOf(privilegeBelowNoLock(critical, type));
}

CResourcePtr CResourceTree::getInterAppAccessPrivilege(uint32_t sourceType, uint32_t destinationType,
                                                       uint32_t trustLevel, uint32_t type) const {
  SharedHolder hold(*this);
  iterator source = levelBelowNoLock(m_processContainers, sourceType, kQXSourceNoContainer);
  iterator destination = levelBelowNoLock(source, destinationType, kQXDestNoContainer);
  if (!is_valid(destination)) return CResourcePtr();
  if (trustLevel < kDestinationTrustLevelCount) {
    iterator trust = findByNameUtf8NoLock(kDestinationTrustLevels[trustLevel]->utf8, true, destination);
    iterator privilege = privilegeBelowNoLock(trust, type);
    if (is_valid(privilege)) return itemOf(privilege);
  }
  iterator privileges = findByNameUtf8NoLock(kQXPrivileges.utf8, true, destination);
  return itemOf(privilegeBelowNoLock(privileges, type));
}

CResourcePtr CResourceTree::findInGroupByData(const char16_t* groupName, const tessel::IRecord* probe,
                                              bool byName) const {
  if (!groupName || !*groupName || !probe) return CResourcePtr();
  oru::string_t utf8;  // converted before the lock: nothing allocates inside it
  if (oru::text::Utf16ToUtf8(groupName, groupName + std::char_traits<char16_t>::length(groupName), utf8))
    return CResourcePtr();
  SharedHolder hold(*this);
  iterator group = findByNameUtf8NoLock(utf8.view(), false, begin());
  if (!is_valid(group)) return CResourcePtr();
  return itemOf(findByData(probe, byName, true, group));
}

bool CResourceTree::isInContainerOfType(const std::deque<uint32_t>& ids, uint32_t type) const {
  const std::size_t n = ids.size();
  if (n < 4) return false;
  return isInContainerOfTypeImpl(n, ids[n - 2], ids[n - 4], type);
}

bool CResourceTree::isInContainerOfType(const std::vector<uint32_t>& ids, uint32_t type) const {
  const std::size_t n = ids.size();
  if (n < 4) return false;
  return isInContainerOfTypeImpl(n, ids[n - 2], ids[n - 4], type);
}

bool CResourceTree::isInContainerOfTypeImpl(std::size_t count, uint32_t nextToLast, uint32_t fourthFromEnd,
                                              uint32_t type) const {
  if (count < 4 || nextToLast != kProcessContainersGroupId) return false;
  SharedHolder hold(*this);
  if (!is_valid(m_processContainers)) return false;
  // The cache lookup without a lock of its own: this thread already holds the lock.
  CResourcePtr container = getItemNoLock(fourthFromEnd);
  if (!container) return false;
  const tessel::IRecord* data = container->data();
  if (!data || data->getIID() != cPrivilege::kIID) return false;
  return static_cast<const cPrivilege*>(static_cast<const tessel::cRecord*>(data))->m_nType == type;
}

}  // namespace solvik::vesk
