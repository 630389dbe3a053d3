#include "config/apps/AppSpecialIndex.h"

#include <algorithm>

#include "solvik/common/tessel/root.h"
#include "solvik/common/tessel/trace.h"

namespace solvik::vesk {

void AppSpecialIndex::indexSpecialApp(const CApplicationPtr& item) {
  if (item->isTemplateApp()) {
    tessel::Trace(tessel::GetRoot(), 400, "vesk\tapptree: insert template app (appId=%d)", item->getId());
    m_templates.emplace(item->getId(), item);
  } else if (item->isLaunchChainApp()) {
    m_launchChains.push_back(item->getId());
  }
}

void AppSpecialIndex::unindexSpecialApp(const CApplicationPtr& item) {
  // Where the item went in counts, not its flags now: clearTemplateFlag may have taken
  // the template bit off an item that the map still holds.
  auto it = m_templates.find(item->getId());
  const bool holdsEntry = it != m_templates.end() && it->second == item;
  if (holdsEntry || item->isTemplateApp()) {
    tessel::Trace(tessel::GetRoot(), 400, "vesk\tapptree: erase template app (appId=%d)", item->getId());
    if (holdsEntry) m_templates.erase(it);
  } else if (item->isLaunchChainApp()) {
    removeLaunchChainId(item->getId());
  }
}

void AppSpecialIndex::clear() {
  tessel::Trace(tessel::GetRoot(), 400, "vesk\tapptree: clean up template apps");
  m_templates.clear();
  m_launchChains.clear();
}

void AppSpecialIndex::forEachTemplateApp(std::deque<CApplicationPtr>& out) const {
  for (const auto& [id, item] : m_templates) out.push_back(item);
}

CApplicationPtr AppSpecialIndex::findTemplate(uint32_t id) const {
  auto it = m_templates.find(id);
  return it == m_templates.end() ? CApplicationPtr() : it->second;
}

bool AppSpecialIndex::removeLaunchChainId(uint32_t id) {
  auto it = std::find(m_launchChains.begin(), m_launchChains.end(), id);
  if (it == m_launchChains.end()) return false;
  m_launchChains.erase(it);
  return true;
}

}  // namespace solvik::vesk
