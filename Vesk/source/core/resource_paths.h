// Resource paths: a resource's id followed by its ancestors' up to the top of the
// resource tree. The access computation walks a list of them, each path from the
// resource outwards, so that a rule on the resource itself is met before a rule on one
// of its groups.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

namespace solvik::vesk {

class CResourceTree;

using ResourcePath = std::vector<uint32_t>;
using ResourcePathList = std::vector<ResourcePath>;
// Shared between its readers and never changed once built.
using ResourcePathsPtr = std::shared_ptr<const ResourcePathList>;

// What to build: with `allLeaves`, the full list (one path for every leaf whose flags
// have 0x20 and which carries typed data: privileges, files, keys, devices, protected
// applications, ..., in pre-order; `resId` is ignored); else the single list of `resId`.
struct ResourcePathQuery {
  std::shared_ptr<const CResourceTree> tree;
  uint32_t resId = 0;
  bool allLeaves = false;
};

// A new list, never null: empty without a tree, and for a single resource the tree
// does not hold. The full list is collected under the tree's shared lock in one hold.
ResourcePathsPtr buildResourcePaths(const ResourcePathQuery& query);

}  // namespace solvik::vesk
