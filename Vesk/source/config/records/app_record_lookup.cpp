#include "config/records/app_record_lookup.h"

#include <string>

#include "config/apps/trust_groups.h"

namespace solvik::vesk {
namespace {

uint32_t countRecords(const cApplication& record) {
  uint32_t count = 1;
  for (const cApplication& child : record.children) count += countRecords(child);
  return count;
}

const cApplication* findTrustGroupRecord(const cApplication& root, int32_t level) {
  const char16_t* name = getTrustGroupName(level);
  if (root.isGroup() && root.m_sName.equals(name, static_cast<uint32_t>(std::char_traits<char16_t>::length(name))))
    return &root;
  for (const cApplication& child : root.children)
    if (const cApplication* hit = cApplication::findByName(child, name, true)) return hit;
  return nullptr;
}

}  // namespace

int32_t getTrustGroupLevel(const cApplication& root, uint32_t appId) {
  const cApplication* walker = cApplication::findById(root, appId);
  if (!walker) return kNoTrustGroup;
  // The trust-group records do not change during the walk: found once, not per step.
  const cApplication* groups[kTrustGroupCount];
  for (int32_t level = 0; level < kTrustGroupCount; ++level) groups[level] = findTrustGroupRecord(root, level);
  // Each step goes to a record found by id, so a walk longer than the record count has
  // met a record twice: a cycle of parent ids.
  const uint32_t bound = countRecords(root);
  for (uint32_t steps = 0; steps <= bound; ++steps) {
    const uint32_t parentId = walker->parentId;
    for (int32_t level = 0; level < kTrustGroupCount; ++level)
      if (groups[level] && groups[level]->id == parentId) return level;
    // The root is its own parent: above it there is nothing.
    if (parentId == 0 || parentId == walker->id) return kNoTrustGroup;
    walker = cApplication::findById(root, parentId);
    if (!walker) return kNoTrustGroup;
  }
  return kNoTrustGroup;
}

}  // namespace solvik::vesk
