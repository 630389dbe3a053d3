#include "config/apps/CApplicationTree.h"

#include "solvik/common/oru/allocate.h"

#include <utility>

#include "config/records/text_views.h"
#include "config/tree/tree_conversion.h"
#include "solvik/common/tessel/root.h"
#include "solvik/common/tessel/trace.h"

namespace solvik::vesk {
namespace {

using Conversion = CTreeConversion<CApplication>;

// Longest trust-group name, in units.
constexpr uint32_t kLongestTrustName = 18;

}  // namespace

int32_t trustLevelOfName(std::string_view utf8Name) {
  // Trust-group names are ASCII, and the case table never maps a non-ASCII unit onto an
  // ASCII letter, so only an ASCII name of the right length can match.
  if (utf8Name.empty() || utf8Name.size() > kLongestTrustName) return kNoTrustGroup;
  char16_t wide[kLongestTrustName];
  for (std::size_t i = 0; i < utf8Name.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(utf8Name[i]);
    if (c >= 0x80) return kNoTrustGroup;
    wide[i] = c;
  }
  return getRestrictionGroupByName(std::u16string_view(wide, utf8Name.size()));
}

// ---- settings records ----

void CApplicationTree::load(const cApplication& root) {
  Conversion::buildFromRecord(*this, root);
  m_counts = Counts{};
  for (Node* top = begin().node(); is_valid(top); top = top->next_sibling) countLoaded(top, kNoTrustGroup);
}

// Counts by the edits' rule, so that later edits never take away more than was counted:
// each application that is not a launch chain, at the trust level of its node.
void CApplicationTree::countLoaded(const Node* node, int32_t inherited) {
  const CApplication& item = *node->data;
  int32_t own = trustLevelOfName(item.getNameUtf8().view());
  int32_t level = own != kNoTrustGroup ? own : inherited;
  if (!item.isGroup() && !item.isLaunchChainApp()) addToCount(level, 1);
  for (const Node* child = node->first_child; child; child = child->next_sibling) countLoaded(child, level);
}

tessel::result_t CApplicationTree::convert(cApplication& destination) const {
  return Conversion::convert(*this, destination);
}

// ---- counts ----

CApplicationTree::Counts CApplicationTree::getApplicationCounts() const {
  SharedHolder hold(*this);
  return m_counts;
}

void CApplicationTree::addToCount(int32_t level, uint32_t amount) {
  if (level < 0 || level >= kTrustGroupCount) return;
  m_counts[level] += amount;
}

void CApplicationTree::subtractFromCount(int32_t level, uint32_t amount) {
  if (level < 0 || level >= kTrustGroupCount) return;
  m_counts[level] = m_counts[level] > amount ? m_counts[level] - amount : 0;
}

uint32_t CApplicationTree::countedAmount(const CApplication& item, const Node* node) const {
  if (item.isLaunchChainApp()) return 0;
  return item.isGroup() ? countApplications(kAppFlagLaunchChain, node) : 1;
}

uint32_t CApplicationTree::countApplications(uint64_t mask, const Node* node) const {
  if (!is_valid(node)) return 0;
  uint32_t count = 0;
  const Node* stop = followingSubtree(node);
  for (pre_order_iterator it(node->first_child); it.node() && it.node() != stop; ++it) {
    const CApplication& item = *it;
    if (!item.isGroup() && (item.getFlags() & mask) == 0) ++count;
  }
  return count;
}

// ---- names and levels ----

bool CApplicationTree::isApplicationNamed(const CApplication& item, std::string_view name, bool groupsOnly,
                                          std::optional<uint32_t> excludedId) {
  if (groupsOnly && !item.isGroup()) return false;
  if (excludedId && item.getId() == *excludedId) return false;
  return item.isNamedUtf8(name);
}

CApplicationTree::Node* CApplicationTree::findGroupByName(std::u16string_view name, bool childrenOnly,
                                                          const Node* start) const {
  if (name.empty()) return nullptr;
  oru::string_t utf8 = toUtf8(name);
  return findGroupByNameUtf8(utf8.view(), childrenOnly, start);
}

CApplicationTree::Node* CApplicationTree::findGroupByNameUtf8(std::string_view name, bool childrenOnly,
                                                              const Node* start) const {
  if (name.empty()) return nullptr;
  if (!is_valid(start)) start = begin().node();
  if (!is_valid(start)) return nullptr;
  const Node* stop = followingSubtree(start);
  for (pre_order_iterator it(start->first_child); it.node() && it.node() != stop;) {
    if (isApplicationNamed(*it, name, true)) return it.node();
    if (childrenOnly) it.skip_children();
    ++it;
  }
  return nullptr;
}

int32_t CApplicationTree::getNodeRestrictionGroup(const Node* node) const {
  for (; is_valid(node); node = node->parent) {
    int32_t level = trustLevelOfName(node->data->getNameUtf8().view());
    if (level != kNoTrustGroup) return level;
  }
  return kNoTrustGroup;
}

// ---- lookups ----

void CApplicationTree::getRestrictionGroup(int32_t& level, uint32_t id) const {
  SharedHolder hold(*this);
  const Node* node = findNodeNoLock(id);
  level = node ? getNodeRestrictionGroup(node) : kNoTrustGroup;
}

bool CApplicationTree::getApplicationWithGroup(CApplicationPtr& item, uint32_t id, int32_t& level) const {
  SharedHolder hold(*this);
  const Node* node = findNodeNoLock(id);
  if (!node) {
    item.reset();
    return false;
  }
  item = node->data;
  level = getNodeRestrictionGroup(node);
  return true;
}

uint32_t CApplicationTree::getTrustGroupId(int32_t level) const {
  SharedHolder hold(*this);
  const Node* node = findGroupByNameUtf8(getTrustGroupNameUtf8(level), true, nullptr);
  return node ? node->data->getId() : 0;
}

bool CApplicationTree::findApplicationByName(CApplicationPtr& item, std::u16string_view name) const {
  oru::string_t utf8 = toUtf8(name);
  tessel::TesselString key;
  // A key that cannot be made is out of memory, not "not found".
  if (key.assign(std::u16string(name).c_str()) != 0) throw oru::bad_allocation();
  SharedHolder hold(*this);
  item = findByNameNoLock(key, [&utf8](const CApplicationPtr& candidate) { return candidate->isNamedUtf8(utf8.view()); });
  return item != nullptr;
}

void CApplicationTree::getGroupApplications(uint32_t groupId, std::deque<CApplicationPtr>& out) const {
  out.clear();
  SharedHolder hold(*this);
  const Node* node = findNodeNoLock(groupId);
  if (!node) return;
  const Node* stop = followingSubtree(node);
  for (pre_order_iterator it(node->first_child); it.node() && it.node() != stop; ++it)
    if (!it->isGroup()) out.push_back(it.item());
}

bool CApplicationTree::hasAncestorNamed(uint32_t id, std::u16string_view name) const {
  oru::string_t utf8 = toUtf8(name);
  SharedHolder hold(*this);
  const Node* node = findNodeNoLock(id);
  if (!node) return false;
  for (const Node* up = node->parent; is_valid(up); up = up->parent)
    if (up->data->isNamedUtf8(utf8.view())) return true;
  return false;
}

AppGroupInfo CApplicationTree::getGroupPath(uint32_t groupId, std::u16string_view extraName) const {
  std::deque<tessel::TesselString> names;
  for (const Node* node = findNodeNoLock(groupId); is_valid(node); node = node->parent) {
    const CApplication& item = *node->data;
    if (item.getId() == item.getParentId()) break;
    names.push_front(item.getName());
  }
  AppGroupInfo group;
  if (names.empty()) return group;
  group.level = getRestrictionGroupByName(viewOf(names.front()));
  for (std::size_t i = 1; i < names.size(); ++i) group.appendSubGroup(viewOf(names[i]));
  if (!extraName.empty()) group.appendSubGroup(extraName);
  return group;
}

// ---- edits (the caller holds the lock exclusively) ----

void CApplicationTree::insertNode(Node* parent, const CApplicationPtr& item) {
  pre_order_iterator placed = appendChild(parent, item);
  addToCount(getNodeRestrictionGroup(placed.node()), countedAmount(*item, placed.node()));
}

void CApplicationTree::addApplication(const CApplicationPtr& item) {
  Node* parent = findNodeNoLock(item->getParentId());
  if (!parent) {
    tessel::Trace(tessel::GetRoot(), 300, "vesk\tcan not find parent: %d", item->getParentId());
    return;
  }
  insertNode(parent, item);
}

void CApplicationTree::eraseApplication(uint32_t id, bool& erased) {
  Node* node = findNodeNoLock(id);
  if (!node) return;
  subtractFromCount(getNodeRestrictionGroup(node), countedAmount(*node->data, node));
  erase(pre_order_iterator(node));
  erased = true;
}

CApplicationTree::Node* CApplicationTree::moveNode(const CApplicationPtr& item, Node* target) {
  Node* node = findNodeNoLock(item->getId());
  if (!node) {
    insertNode(target, item);
    return target->last_child;
  }
  const int32_t oldLevel = getNodeRestrictionGroup(node);
  const uint32_t amount = countedAmount(*node->data, node);
  pre_order_iterator moved = moveSubtree(node, target);
  if (!is_valid(moved)) return nullptr;
  subtractFromCount(oldLevel, amount);
  addToCount(getNodeRestrictionGroup(moved.node()), amount);
  return moved.node();
}

uint32_t CApplicationTree::getNewGroupId() const { return nextFreeIdNoLock(0x40000000) | 0x40000000; }

CApplicationTree::Node* CApplicationTree::createGroup(Node* parent, std::u16string_view name, bool setGroup) {
  cApplication record;
  record.id = getNewGroupId();
  record.parentId = parent->data->getId();
  std::u16string text(name);
  record.m_sName.assign(text.c_str());
  CApplicationPtr group(new CApplication(record));
  // A group is no application: the counts stay.
  pre_order_iterator made = appendChild(parent, group);
  if (setGroup) group->setGroupInfo(getGroupPath(record.parentId, {}));
  return made.node();
}

// ---- moves ----

bool CApplicationTree::moveApplicationToGroup(const CApplicationPtr& item, uint32_t groupId,
                                              std::u16string_view extraName, bool setGroup, bool& erased) {
  AppGroupInfo group;
  {
    SharedHolder hold(*this);
    group = getGroupPath(groupId, extraName);
  }
  return changeApplicationParent(item, group, setGroup, erased);
}

bool CApplicationTree::changeApplicationParent(const CApplicationPtr& item, const AppGroupInfo& group, bool setGroup,
                                               bool& erased) {
  oru::vector_t<oru::wstring_t> pieces;
  group.splitSubGroups(pieces);
  ExclusiveHolder hold(*this);
  // A template's node is out of the id index, so the erase below would miss it and the
  // insert add a second node; templates stay where the settings put them.
  if (item->isTemplateApp() || (!findNodeNoLock(item->getId()) && specialIndex().findTemplate(item->getId())))
    return false;
  Node* target = findGroupByNameUtf8(getTrustGroupNameUtf8(group.level), false, nullptr);
  if (!target) return false;

  // The groups of the path that exist already; the rest will be made below the last.
  uint32_t found = 0;
  for (; found < pieces.size(); ++found) {
    Node* next = findGroupByName(std::u16string_view(pieces[found].data(), pieces[found].size()), false, target);
    if (!next) break;
    target = next;
  }
  // A target in the item's own subtree would copy the subtree into itself.
  if (const Node* own = findNodeNoLock(item->getId()); own && isInSubtree(target, own)) return false;
  for (uint32_t i = found; i < pieces.size(); ++i)
    target = createGroup(target, std::u16string_view(pieces[i].data(), pieces[i].size()), setGroup);

  const uint32_t targetId = target->data->getId();
  if (item->getParentId() == targetId) {
    if (CApplicationPtr present = getItemNoLock(item->getId())) {
      tessel::Trace(tessel::GetRoot(), 400, "vesk\tCApplicationTree::changeApplicationParent: app already in this group");
      present->setHash(item->getHash());
      const uint64_t oldFlags = present->getFlags();
      const uint64_t newFlags = item->getFlags();
      if (oldFlags != newFlags) {
        tessel::Trace(tessel::GetRoot(), 400,
                      "vesk\tCApplicationTree::changeApplicationParent: flags are differ (old = 0x%I64x new = 0x%I64x), "
                      "need update",
                      oldFlags, newFlags);
        present->setFlags(newFlags);
      }
      return false;
    }
  }

  // A group keeps its node's item (the subtree moves); an application's item is the
  // one handed in, which replaces the one in the tree.
  Node* placed = nullptr;
  if (item->isGroup()) {
    placed = moveNode(item, target);
  } else {
    eraseApplication(item->getId(), erased);
    insertNode(target, item);
    placed = target->last_child;
  }
  if (!placed || !placed->data) return false;
  CApplication& placedItem = *placed->data;
  placedItem.setParentId(targetId);
  if (setGroup) placedItem.setGroupInfo(group);
  return true;
}

}  // namespace solvik::vesk
