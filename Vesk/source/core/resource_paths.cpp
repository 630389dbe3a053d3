#include "core/resource_paths.h"

#include <deque>

#include "config/resources/CResource.h"
#include "config/resources/CResourceTree.h"

namespace solvik::vesk {
namespace {

// The resources that take part in the per-process rules.
constexpr uint32_t kResourceFlagInDriverRules = 0x20;

ResourcePath pathOf(const std::deque<uint32_t>& ids) { return ResourcePath(ids.begin(), ids.end()); }

}  // namespace

ResourcePathsPtr buildResourcePaths(const ResourcePathQuery& query) {
  auto paths = std::make_shared<ResourcePathList>();
  if (!query.tree) return paths;
  const CResourceTree& tree = *query.tree;
  std::deque<uint32_t> ids;
  if (query.allLeaves) {
    CResourceTree::SharedHolder hold(tree);
    for (auto it = tree.begin(); tree.is_valid(it); ++it) {
      const CResource& resource = *it;
      if (it.node()->first_child || !(resource.flags() & kResourceFlagInDriverRules) || resource.isGroup()) continue;
      // The chain goes through the items cache: a leaf kept out of it has none.
      tree.getParentIdsNoLock(resource.id(), ids);
      if (!ids.empty()) paths->push_back(pathOf(ids));
    }
  } else {
    tree.getParentIds(query.resId, ids);
    if (!ids.empty() && ids.front() == query.resId) paths->push_back(pathOf(ids));
  }
  return paths;
}

}  // namespace solvik::vesk
