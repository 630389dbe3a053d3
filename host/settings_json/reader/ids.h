// Ids for what the document left without: node ids and parent ids of a tree, rule ids.
#pragma once

#include <cstdint>
#include <vector>

#include "host/settings_json/reader/model.h"
#include "host/settings_json/reader/refs.h"

namespace veskjson {

// Gives the root `rootId` unless it has one, the product's ids to the groups known by
// name, then every other node a free id in pre-order (groups of applications from their
// own range); sets every node's final id.
void assignIds(Node& root, uint32_t rootId);
// Final parent ids: the given one (resolved), else the holder's id, else (the root) its own.
void resolveParents(Node& root, const Refs& refs);
// Missing rule ids run 1, 2, ... past the given ones.
void numberRules(std::vector<PendingRule>& rules);

}  // namespace veskjson
