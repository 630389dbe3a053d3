// The application tree of the settings: every application and application group below
// the root group (0x80000001), the four trust groups below it and sub-groups below
// those. Besides the generic tree's cache it keeps the template map and the launch-chain
// list (AppSpecialIndex) and the number of applications of each trust level.
//
// Names: a group is found by its UTF-8 name byte for byte (findGroupByName); the trust
// level of a node is that of the nearest node, itself included, whose name is a trust-
// group name ignoring case.
//
// Locking: the lookups take the tree's lock shared once; changeApplicationParent,
// createLaunchChainApp (for its insert) and removeInvalidLaunchChains take it
// exclusively; the operations documented "caller's lock" take none. Item locks are taken
// only inside the tree's lock and one at a time, never the other way round.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <optional>
#include <string_view>

#include "config/apps/AppGroupInfo.h"
#include "config/apps/CApplication.h"
#include "config/tree/CTreeImpl.h"
#include "config/apps/app_tree_traits.h"
#include "config/records/cApplication.h"
#include "config/apps/trust_groups.h"
#include "solvik/common/oru/vector.h"

namespace solvik::vesk {

class CApplicationTree : public CTreeImpl<CApplication> {
  using Base = CTreeImpl<CApplication>;

 public:
  using Counts = std::array<uint32_t, kTrustGroupCount>;

  CApplicationTree() = default;
  ~CApplicationTree() = default;

  // ---- settings records ----

  // Builds this new tree from the root record and counts the applications of each trust
  // level: every application that is not a launch chain, at its node's trust level.
  void load(const cApplication& root);
  // Writes the tree into `destination`; the caller holds the lock (shared is enough).
  // Returns 0 or the first failure code of the record operations.
  tessel::result_t convert(cApplication& destination) const;

  // ---- counts ----

  // The applications of levels 0 to 3, read under the shared lock.
  Counts getApplicationCounts() const;
  Counts getApplicationCountsNoLock() const { return m_counts; }

  // ---- lookups (shared lock) ----

  // The trust level of the item's node; -1 when the id is not in the cache.
  void getRestrictionGroup(int32_t& level, uint32_t id) const;
  // The item and its trust level; false with `item` null and `level` untouched when
  // the id is not in the cache.
  bool getApplicationWithGroup(CApplicationPtr& item, uint32_t id, int32_t& level) const;
  // The id of the first group named after the trust level among the root's children;
  // 0 when there is none.
  uint32_t getTrustGroupId(int32_t level) const;
  // The first item of that name in the cache whose UTF-8 name equals it exactly.
  bool findApplicationByName(CApplicationPtr& item, std::u16string_view name) const;
  // `out` cleared, then every application below the group's node in pre-order.
  void getGroupApplications(uint32_t groupId, std::deque<CApplicationPtr>& out) const;
  // Whether a proper ancestor of the item's node is named exactly `name` (UTF-8 bytes).
  bool hasAncestorNamed(uint32_t id, std::u16string_view name) const;

  // ---- caller's lock ----

  // Applications below `node` (not the node) whose flags share no bit with `mask`.
  uint32_t countApplications(uint64_t mask, const Node* node) const;
  // The default-group value naming the group's position: the trust level of the topmost
  // group below the root, the groups below it (and `extraName` when not empty) as the
  // sub-group path. The root or an absent id: level -1 and an empty path.
  AppGroupInfo getGroupPath(uint32_t groupId, std::u16string_view extraName) const;
  // Inserts the item under the node of its parent id and counts it; logs and inserts
  // nothing when that node is absent. Exclusive.
  void addApplication(const CApplicationPtr& item);
  // Removes the node of `id` with its subtree and uncounts it; `erased` becomes true
  // when a node went (never false). Exclusive.
  void eraseApplication(uint32_t id, bool& erased);

  // ---- moves ----

  // The group's path (under the shared lock), then changeApplicationParent.
  bool moveApplicationToGroup(const CApplicationPtr& item, uint32_t groupId, std::u16string_view extraName,
                              bool setGroup, bool& erased);
  // Under the exclusive lock from start to end: places the item below the group that
  // `group` names, creating the missing sub-groups. True when it moved; false when it
  // was there already (its hash and flags are taken over), when the trust group is
  // missing, when the target lies in the item's own subtree, or for a template (a
  // template item, or an id the template map holds outside the cache): nothing changes
  // then.
  bool changeApplicationParent(const CApplicationPtr& item, const AppGroupInfo& group, bool setGroup, bool& erased);

  // ---- launch chains and templates ----

  // The launch-chain application of `chain` below `parentId` at trust level `level`: an
  // existing one with the same chain, else a new one (a copy of the chain's first
  // application). Null for an empty chain or one naming an absent application. A new one
  // whose parent is absent is returned but not inserted.
  CApplicationPtr createLaunchChainApp(const oru::vector_t<uint32_t>& chain, uint32_t parentId, int32_t level);
  // The first listed launch-chain application with exactly this chain; null for an
  // empty chain.
  CApplicationPtr findLaunchChainApp(const oru::vector_t<uint32_t>& chain) const;
  CApplicationPtr findLaunchChainAppNoLock(const oru::vector_t<uint32_t>& chain) const;
  // Appends the ids of the listed launch-chain applications whose chain starts with /
  // contains the application id.
  void getLaunchChainAppsStartingWith(uint32_t id, oru::vector_t<uint32_t>& out) const;
  void getLaunchChainAppsContaining(uint32_t id, oru::vector_t<uint32_t>& out) const;
  // Every id of the item's chain is in the cache. Caller's lock.
  bool isLaunchChainValid(const CApplication& item) const;
  // Under the exclusive lock: drops the listed ids whose application is gone, and the
  // launch-chain applications (with their nodes) whose chain names an absent one.
  void removeInvalidLaunchChains();
  // (largest application id + 1) | 0x20000000. Caller's lock.
  uint32_t getNewLaunchChainId() const;
  // The listed launch-chain ids, in order. Caller's lock.
  const oru::vector_t<uint32_t>& launchChainIdsNoLock() const { return specialIndex().launchChains(); }

  bool findTemplateApplication(CApplicationPtr& item, uint32_t id) const;
  // Every template, ascending by id, appended to `out`. Caller's lock.
  void forEachTemplateApp(std::deque<CApplicationPtr>& out) const { specialIndex().forEachTemplateApp(out); }
  // Clears the template flag on the item and on each ancestor (the item must be in the
  // cache); the template map stays as it is.
  void clearTemplateFlag(const CApplicationPtr& item);

 private:
  // The first group named `name` (UTF-8 bytes) below `start` in pre-order, start
  // excluded; only start's children with `childrenOnly`. An invalid start means the root.
  Node* findGroupByName(std::u16string_view name, bool childrenOnly, const Node* start) const;
  Node* findGroupByNameUtf8(std::string_view name, bool childrenOnly, const Node* start) const;
  int32_t getNodeRestrictionGroup(const Node* node) const;
  static bool isApplicationNamed(const CApplication& item, std::string_view name, bool groupsOnly,
                                 std::optional<uint32_t> excludedId = std::nullopt);
  void insertNode(Node* parent, const CApplicationPtr& item);
  // Returns the node the item ends in, or null when nothing moved.
  Node* moveNode(const CApplicationPtr& item, Node* target);
  uint32_t getNewGroupId() const;
  // What an item's node weighs in the counts.
  uint32_t countedAmount(const CApplication& item, const Node* node) const;
  void addToCount(int32_t level, uint32_t amount);
  void subtractFromCount(int32_t level, uint32_t amount);
  void countLoaded(const Node* node, int32_t inherited);
  // The node of a group made below `parent` with that name.
  Node* createGroup(Node* parent, std::u16string_view name, bool setGroup);

  Counts m_counts{};
};

// The trust level that a node name stands for (UTF-8), ignoring case; -1 for none.
int32_t trustLevelOfName(std::string_view utf8Name);

}  // namespace solvik::vesk
