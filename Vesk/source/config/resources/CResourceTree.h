// The resource tree of the settings: every CResource (well-known groups, their
// members, the resources of the product's rule sets) under one root with id 1 and
// parentId 1. It is the generic settings tree over CResource with the resource rules:
// a node whose flags have 0x10000 stays out of the items cache, and nothing else is
// indexed.
//
// Locking: one spin reader/writer lock word per tree, not re-entrant. The public
// lookups take it shared once for their whole run and use only the no-lock searches
// inside; the trusted-application edits take it exclusively. The structural
// operations and the pre-order searches take no lock: their caller holds it (or owns
// the tree alone while building it).
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "config/resources/CResource.h"
#include "config/tree/CTreeImpl.h"
#include "config/records/cResource.h"
#include "config/tree/tree_conversion.h"
#include "solvik/common/oru/string.h"
#include "solvik/common/tessel/record.h"

namespace solvik::vesk {

// ---- what the generic tree and its conversion need of a resource ----

template <>
struct CTreeItemTraits<CResource> {
  static uint32_t id(const CResource& resource) { return resource.id(); }
  static uint32_t parentId(const CResource& resource) { return resource.parentId(); }
  static void setParentId(CResource& resource, uint32_t parentId) { resource.setParentId(parentId); }
  static bool keptOutOfCache(const CResource& resource) { return (resource.flags() & kResourceFlagNoCache) != 0; }
  // The name key is the UTF-16 name; throws when it cannot be made.
  static tessel::TesselString getNodeName(const CResource& resource) { return resource.getName(); }
};

template <>
struct CTreeRecordTraits<CResource> {
  using Record = cResource;
  static constexpr uint32_t kRootId = kRootResourceId;
  static uint32_t recordId(const Record& record) { return record.id; }
  static uint32_t recordParentId(const Record& record) { return record.parentId; }
  static uint32_t childCount(const Record& record) { return record.children.size(); }
  static const Record& childAt(const Record& record, uint32_t i) { return record.children[i]; }
  static Record& childAt(Record& record, uint32_t i) { return record.children[i]; }
  static CResourcePtr makeItem(const Record& record) { return CResourcePtr(new CResource(record)); }
  static tessel::result_t writeItem(const CResource& resource, Record& fresh) { return resource.convert(fresh); }
  static Record* findById(Record& below, uint32_t id) { return below.findById(id); }
  static tessel::result_t clearChildren(Record& record) {
    record.children.clear();
    return 0;
  }
  // The root goes in by the record-tree add, which makes the destination the root (id
  // 1, the root's parentId, name and flags). A root that is not id 1 / parentId 1 is
  // placed like any record; that nothing takes it is not a failure of the write.
  static tessel::result_t writeRoot(Record& destination, const Record& root) {
    tessel::result_t r = destination.addToTree(root);
    return r == kResourceParentMissing ? 0 : r;
  }
  // A child that stands for the root: the parent takes its id, parentId, name and flags.
  static void takeRoot(Record& parent, const Record& root) { parent.addToTree(root); }
  static tessel::result_t appendCopy(Record& parent, const Record& child) { return parent.appendChild(child); }
  // A child placed under a record found by its parent id lends that record its low six
  // flag bits.
  static void placedElsewhere(Record& receiver, const Record& child) {
    receiver.flags |= child.flags & kResourceWriteBackMask;
  }
};

// ---- the tree ----

struct WellKnownName;

// The id the well-known process-containers group has in every settings set.
inline constexpr uint32_t kProcessContainersGroupId = 5198;
// First id handed out for resources the component makes; every such id has this bit.
inline constexpr uint32_t kGeneratedResourceIdBase = 0x40000000;

class CResourceTree : public CTreeImpl<CResource> {
  using Base = CTreeImpl<CResource>;

 public:
  using iterator = pre_order_iterator;

  CResourceTree() = default;
  // Every top-level subtree is erased (each node releasing its resource).
  ~CResourceTree() = default;

  // ---- structural operations (the caller holds the lock exclusively) ----

  // A new last child of `parent`; it enters the items cache unless its flags have
  // 0x10000. An invalid parent appends nothing and gives the null iterator; a cache
  // entry that cannot be made takes the node out again and throws (the generic tree's
  // appendChild and insertChild, which also serve Node* parents and positions).
  iterator appendChild(iterator parent, CResourcePtr resource) {
    return Base::appendChild(parent.node(), std::move(resource));
  }
  using Base::appendChild;
  // An invalid iterator logs, empties the items cache and erases nothing; otherwise
  // each node of the subtree drops its own cache entry and the subtree goes. Returns
  // the node that followed the subtree.
  iterator erase(iterator it) { return Base::erase(it); }

  // Builds this (empty) tree from the root record and its children.
  void buildFromRecord(const cResource& root);
  // Writes the tree into `destination` (the caller holds the lock, shared is enough):
  // the record with id 1 loses its old children, the root resource is added by the
  // record-tree add, and every child goes under its parent's record, or under the record
  // its parent id names below it, which then takes the child's flags & 0x3F. Returns 0
  // or the first failure code of the record operations.
  tessel::result_t convert(cResource& destination) const;

  // The next id for a resource the component makes: the larger of 0x40000000 and the
  // largest id in the tree plus 1, with bit 0x40000000 set.
  uint32_t newResourceIdNoLock() const;

  // ---- the process-containers position ----

  // Set by the store after the build (the group QXProcessContainers among the root's
  // direct children, groups only); null until then.
  void setProcessContainers(iterator position) { m_processContainers = position; }
  iterator processContainers() const { return m_processContainers; }

  // ---- searches without a lock of their own ----

  // The first group (resource without data) below `start` in pre-order whose UTF-8
  // name equals `name` converted to UTF-8, byte for byte; with `directOnly`, only
  // start's direct children are tried. An invalid start means the root. A null or
  // empty name, or no hit: the null iterator. No memory for the conversion throws
  // oru::bad_allocation.
  iterator findByName(const char16_t* name, bool directOnly, iterator start) const;
  iterator findByName(std::u16string_view name, bool directOnly, iterator start) const;
  // The first resource below `start` (in pre-order, or among its direct children
  // without `recursive`) whose data matches `probe` (CResource::matchData with the
  // probe's type id). A null probe, an invalid start or no hit: the null iterator.
  iterator findByData(const tessel::IRecord* probe, bool byName, bool recursive, iterator start) const;

  // Start of the last component of a path: just after the last '\' or '/' (the end for
  // a text ending in one); without a separator, the beginning, past a "X:" drive prefix.
  static const char16_t* findFileNameStart(const char16_t* begin, const char16_t* end);
  static bool isPathSeparator(char16_t c) { return c == u'\\' || c == u'/'; }

  // ---- lookups under the shared lock ----

  // The cache's candidates of that name, in the key's order: the first, group or
  // member, whose UTF-8 name equals the given one byte for byte. Nodes kept out of the
  // cache are never found. No memory for the key throws oru::bad_allocation.
  CResourcePtr findByName(const char16_t* name) const;
  // Every resource in pre-order from the root whose flags have 0x20 and whose data is a
  // privilege record. `out` is emptied first.
  void getPrivilegeResources(std::vector<CResourcePtr>& out) const;

  // The privilege of type t below the root's direct child group QXPrivileges.
  CResourcePtr getPrivilege(uint32_t type) const;
  // The privilege of type 49 below the root's direct child group QXAuxPrivileges.
  CResourcePtr getAuxPrivilege() const;
  // Below the process-containers group: the container of type c among its direct
  // children, else its group QXSourceNoContainer; then the privilege of type t below.
  CResourcePtr getSourceContainerPrivilege(uint32_t containerType, uint32_t type) const;
  // Below the process-containers group: the container of type c (no fallback), its
  // direct child group QXCriticalPrivilege, then the privilege of type t below it.
  CResourcePtr getCriticalPrivilege(uint32_t containerType, uint32_t type) const;
  // The privilege that governs access from a source container type to a destination
  // container type for a destination trust level (0 to 3) and a privilege type: the
  // trust level's group of the destination level first, then its QXPrivileges.
  CResourcePtr getInterAppAccessPrivilege(uint32_t sourceType, uint32_t destinationType, uint32_t trustLevel,
                                          uint32_t type) const;
  // The first group of that name anywhere in the tree, then the first resource below it
  // whose data matches the probe.
  CResourcePtr findInGroupByData(const char16_t* groupName, const tessel::IRecord* probe, bool byName) const;
  // Whether a resource path (a resource id, then its ancestors' up to the root) lies
  // in the process container of privilege type t: at least four ids, the next-to-last
  // 5198, the process-containers position set, and the resource fourth from the end in
  // the items cache with a privilege record of type t.
  bool isInContainerOfType(const std::deque<uint32_t>& ids, uint32_t type) const;
  bool isInContainerOfType(const std::vector<uint32_t>& ids, uint32_t type) const;

  // ---- the trusted-application group ----

  // The group "QXProtected applications", made below QXSystemData (id 0x3FFFFFFF,
  // flags 0x322) when it is missing; the null iterator without QXSystemData. The
  // caller holds the lock exclusively.
  iterator getProtectedAppsGroup();
  // Under the exclusive lock for the whole run: a member for each path that no file
  // resource of the tree has yet (appended to `added`, `changed` set); when `changed`
  // is still false after that, the members whose path is not listed go, as do members
  // without file data. False, with `changed` untouched, when the group cannot be had.
  bool syncTrustedAppResources(const std::vector<std::u16string>& paths, bool& changed,
                               std::vector<CResourcePtr>& added);

 private:
  // The privilege of type t below `group` (recursive), or the null iterator.
  iterator privilegeBelowNoLock(iterator group, uint32_t type) const;
  // The direct child of `level` that is the privilege of type t, else its direct child
  // group `fallback`.
  iterator levelBelowNoLock(iterator level, uint32_t type, const WellKnownName& fallback) const;
  iterator findByNameUtf8NoLock(std::string_view utf8, bool directOnly, iterator start) const;
  // The first node below `start` (its direct children, or with `recursive` its whole
  // subtree in pre-order, `start` itself never) whose resource passes `match`.
  template <class Match>
  iterator findBelowNoLock(iterator start, bool recursive, Match&& match) const {
    const Node* from = start.node();
    const Node* stop = followingSubtree(from);
    Node* node = from->first_child;
    while (node && node != stop) {
      CResourcePtr candidate = node->data;
      if (candidate && match(candidate)) return iterator(node);
      if (recursive) {
        iterator next(node);
        ++next;
        node = next.node();
      } else {
        node = node->next_sibling;
      }
    }
    return iterator();
  }
  bool isInContainerOfTypeImpl(std::size_t count, uint32_t nextToLast, uint32_t fourthFromEnd,
                                 uint32_t type) const;
  static CResourcePtr itemOf(iterator it);

  iterator m_processContainers;
};

}  // namespace solvik::vesk
