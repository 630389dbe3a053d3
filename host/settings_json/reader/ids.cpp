/*
 * Completes the ids of a parsed document: ids given in it stay as they are, and counted ones step
 * over those already taken. For a tree, assignIds collects the given ids, sets those known by
 * name, then counts up for the nodes still without one. resolveParents reads the resulting finalId
 * values, so it has to run after assignIds.
 */
#include "host/settings_json/reader/ids.h"

#include <optional>
#include <set>

#include "config/apps/trust_groups.h"
#include "config/resources/WellKnownResources.h"

namespace veskjson {
namespace {

void collectIds(const Node& node, std::set<uint32_t>& taken) {
  if (node.id) taken.insert(*node.id);
  for (const auto& child : node.children) collectIds(*child, taken);
}

std::optional<uint32_t> productId(const Node& node) {
  if (node.root) return std::nullopt;
  if (node.tree == Tree::kResources)
    return node.name == solvik::vesk::kQXProcessContainers.wide ? std::optional<uint32_t>(kProcessContainersId)
                                                                : std::nullopt;
  for (const auto& group : solvik::vesk::kTrustGroups)
    if (node.name == group.name) return group.nodeId;
  return std::nullopt;
}

void giveProductIds(Node& node, std::set<uint32_t>& taken) {
  if (!node.id) {
    if (auto id = productId(node)) {
      node.id = *id;
      taken.insert(*id);
    }
  }
  for (auto& child : node.children) giveProductIds(*child, taken);
}

struct Counters {
  uint32_t next = kFirstNodeId;
  uint32_t nextGroup = kFirstGroupId;
};

void numberNodes(Node& node, std::set<uint32_t>& taken, Counters& counters) {
  if (!node.id) {
    // An application written with an empty "children" list counts as a group too, which is why
    // childrenKey is kept.
    bool group = node.tree == Tree::kApplications && (node.childrenKey || !node.children.empty());
    uint32_t& counter = group ? counters.nextGroup : counters.next;
    uint32_t limit = node.tree == Tree::kApplications && !group ? kGroupBit - 1 : 0xFFFFFFFFu;
    while (taken.count(counter) && counter < limit) ++counter;
    // The loop also stops at the limit, so this second look tells a full range from a last id that
    // is still free.
    if (taken.count(counter)) node.at.fail("no free id is left for this node");
    node.id = counter;
    taken.insert(counter);
    // At the limit the counter stays put instead of wrapping or entering the groups' range; the
    // next node finds it taken and fails.
    if (counter < limit) ++counter;
  }
  node.finalId = *node.id;
  for (auto& child : node.children) numberNodes(*child, taken, counters);
}

}  // namespace

void assignIds(Node& root, uint32_t rootId) {
  // Set before collectIds, so that no counted id can equal the root's.
  if (!root.id) root.id = rootId;
  std::set<uint32_t> taken;
  collectIds(root, taken);
  giveProductIds(root, taken);
  Counters counters;
  numberNodes(root, taken, counters);
}

void resolveParents(Node& node, const Refs& refs) {
  if (node.parentId)
    node.finalParentId = refs.resolve(*node.parentId, node.tree);
  else
    node.finalParentId = node.parent ? node.parent->finalId : node.finalId;
  for (auto& child : node.children) resolveParents(*child, refs);
}

void numberRules(std::vector<PendingRule>& rules) {
  std::set<uint32_t> taken;
  for (const PendingRule& rule : rules)
    if (rule.id) taken.insert(*rule.id);
  // With rules whose ids are missing, 2, missing, the result is 1, 2, 3: the second gap skips the
  // taken 2.
  uint32_t next = 1;
  for (PendingRule& rule : rules) {
    if (rule.id) continue;
    while (taken.count(next)) ++next;
    rule.id = next++;
  }
}

}  // namespace veskjson
