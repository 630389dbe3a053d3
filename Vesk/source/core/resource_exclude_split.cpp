/*
 * Copies the tree's resources into a local list under the shared lock, then sorts that list in one
 * forward pass. The pass relies on pre-order: a group comes before its members, so its id is known
 * when they arrive.
 */
#include "core/resource_exclude_split.h"

#include <optional>

#include "config/records/cResource.h"
#include "config/records/data/cPrivilege.h"
#include "config/resources/CResourceTree.h"
#include "config/resources/WellKnownResources.h"
#include "config/store/CSolvikConfig.h"

namespace solvik::vesk {

void splitResourcesByExcludeList(std::vector<CResourcePtr>& ordinary, std::vector<CResourcePtr>& excluded,
                                 const std::shared_ptr<CSolvikConfig>& store) {
  ordinary.clear();
  excluded.clear();
  CSolvikConfig::ResourceTreePtr tree = store->getResourceTree();
  std::vector<CResourcePtr> all;
  {
    CResourceTree::SharedHolder hold(*tree);
    tree->collectChildren(tree->begin().node(), true, all);
  }

  // Unset until the group is met: no parent id, 0 included, names it before that.
  std::optional<uint32_t> excludeListId;
  for (const CResourcePtr& resource : all) {
    if (!resource) continue;
    if (!excludeListId && resource->isGroup()) {
      if (resource->isNamed(kQXResExludeList.utf8)) excludeListId = resource->id();
      continue;
    }
    if (!(resource->flags() & kResourceFlagDriverRules)) continue;
    if (const tessel::IRecord* data = resource->data(); data && data->getIID() == cPrivilege::kIID) continue;
    // Only the direct parent counts. With the group at id 7, a file with parent 7 is excluded,
    // while a file in subgroup 9 of that group has parent 9 and stays ordinary.
    if (excludeListId && resource->parentId() == *excludeListId)
      excluded.push_back(resource);
    else
      ordinary.push_back(resource);
  }
}

}  // namespace solvik::vesk
