// The resources of the settings divided between the two per-user resource caches: the
// direct members of the group QXResExludeList, whose names the driver is told to leave
// alone, and every other resource that takes part in the driver rules.
#pragma once

#include <memory>
#include <vector>

#include "config/resources/CResource.h"

namespace solvik::vesk {

class CSolvikConfig;

// Both lists are emptied, then filled in pre-order over the store's current resource
// tree (collected under the tree's shared lock, sorted after it is released):
// - until the first group named QXResExludeList (exact UTF-8 name) is met, every
//   group is left out, that one included; its id is remembered;
// - every other resource with flag 0x20 whose data is not a privilege record goes to
//   `excluded` when its parent is the remembered group (a direct member), else to
//   `ordinary`. Groups after the remembered one are listed like members: they give no
//   items later.
// Before the group is met (or without it) nothing is a member, whatever its parent id.
void splitResourcesByExcludeList(std::vector<CResourcePtr>& ordinary, std::vector<CResourcePtr>& excluded,
                                 const std::shared_ptr<CSolvikConfig>& store);

}  // namespace solvik::vesk
