// Launch-chain and template applications of the application tree.
#include <algorithm>
#include <vector>

#include "config/apps/CApplicationTree.h"
#include "solvik/common/tessel/root.h"
#include "solvik/common/tessel/trace.h"

namespace solvik::vesk {

CApplicationPtr CApplicationTree::createLaunchChainApp(const oru::vector_t<uint32_t>& chain, uint32_t parentId,
                                                       int32_t level) {
  if (chain.empty()) return nullptr;
  CApplicationPtr first;
  {
    SharedHolder hold(*this);
    for (uint32_t id : chain) {
      CApplicationPtr item = getItemNoLock(id);
      if (!item) return nullptr;
      if (!first) first = std::move(item);
    }
  }
  // The copy is made outside the lock; it is nobody else's yet.
  CApplicationPtr copy = first->clone();
  copy->setParentId(parentId);
  copy->setLaunchChain(chain);
  copy->setGroupInfo(AppGroupInfo(level, oru::string_t()));

  ExclusiveHolder hold(*this);
  // Another thread may have made this chain, or removed one of its applications, since
  // the lookup above.
  for (uint32_t id : chain)
    if (!findNodeNoLock(id)) return nullptr;
  if (CApplicationPtr existing = findLaunchChainAppNoLock(chain)) return existing;
  copy->setId(getNewLaunchChainId());
  // A launch chain is never counted; a missing parent leaves the copy outside the tree.
  addApplication(copy);
  return copy;
}

CApplicationPtr CApplicationTree::findLaunchChainApp(const oru::vector_t<uint32_t>& chain) const {
  SharedHolder hold(*this);
  return findLaunchChainAppNoLock(chain);
}

CApplicationPtr CApplicationTree::findLaunchChainAppNoLock(const oru::vector_t<uint32_t>& chain) const {
  if (chain.empty()) return nullptr;
  for (uint32_t id : specialIndex().launchChains()) {
    CApplicationPtr item = getItemNoLock(id);
    if (item && item->isLaunchChainEqual(chain)) return item;
  }
  return nullptr;
}

void CApplicationTree::getLaunchChainAppsStartingWith(uint32_t id, oru::vector_t<uint32_t>& out) const {
  SharedHolder hold(*this);
  for (uint32_t listed : specialIndex().launchChains()) {
    CApplicationPtr item = getItemNoLock(listed);
    if (item && item->launchChainStartsWith(id)) out.push_back(listed);
  }
}

void CApplicationTree::getLaunchChainAppsContaining(uint32_t id, oru::vector_t<uint32_t>& out) const {
  SharedHolder hold(*this);
  for (uint32_t listed : specialIndex().launchChains()) {
    CApplicationPtr item = getItemNoLock(listed);
    if (item && item->launchChainContains(id)) out.push_back(listed);
  }
}

bool CApplicationTree::isLaunchChainValid(const CApplication& item) const {
  oru::vector_t<uint32_t> chain;
  item.getLaunchChain(chain);
  for (uint32_t id : chain)
    if (!findNodeNoLock(id)) return false;
  return true;
}

uint32_t CApplicationTree::getNewLaunchChainId() const {
  uint32_t value = 0;
  for (pre_order_iterator it = begin(); is_valid(it); ++it) {
    uint32_t id = it->getId();
    if ((id & kAppGroupIdBit) == 0 && id >= value) value = id + 1;
  }
  return value | 0x20000000;
}

void CApplicationTree::removeInvalidLaunchChains() {
  ExclusiveHolder hold(*this);
  // Decide first, then remove: erasing a node takes its id out of the list as well, so
  // removing while walking the list would take ids out twice and skip entries.
  std::vector<uint32_t> absent;
  std::vector<CApplicationPtr> invalid;
  for (uint32_t id : specialIndex().launchChains()) {
    CApplicationPtr item = getItemNoLock(id);
    if (!item) {
      tessel::Trace(tessel::GetRoot(), 400, "vesk\tremove launch chain as app was not found");
      absent.push_back(id);
    } else if (!isLaunchChainValid(*item)) {
      tessel::Trace(tessel::GetRoot(), 400, "vesk\tremove launch chain appid=%d as it contains absent app",
                    item->getId());
      invalid.push_back(std::move(item));
    }
  }
  for (uint32_t id : absent) specialIndex().removeLaunchChainId(id);
  for (const CApplicationPtr& item : invalid) {
    const uint32_t id = item->getId();
    const oru::vector_t<uint32_t>& list = specialIndex().launchChains();
    const uint32_t before = static_cast<uint32_t>(std::count(list.begin(), list.end(), id));
    Node* node = nullptr;
    for (pre_order_iterator it = begin(); is_valid(it); ++it) {
      if (it->getId() == id) {
        node = it.node();
        break;
      }
    }
    if (node) erase(pre_order_iterator(node));
    // Exactly one occurrence goes, whether or not the erase took it.
    if (static_cast<uint32_t>(std::count(list.begin(), list.end(), id)) == before)
      specialIndex().removeLaunchChainId(id);
  }
}

bool CApplicationTree::findTemplateApplication(CApplicationPtr& item, uint32_t id) const {
  SharedHolder hold(*this);
  item = specialIndex().findTemplate(id);
  return item != nullptr;
}

void CApplicationTree::clearTemplateFlag(const CApplicationPtr& item) {
  std::deque<CApplicationPtr> chain;
  getParents(item->getId(), chain);
  for (const CApplicationPtr& each : chain) each->clearFlags(kAppFlagTemplate);
}

}  // namespace solvik::vesk
