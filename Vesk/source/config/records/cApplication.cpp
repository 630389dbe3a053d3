#include "config/records/cApplication.h"

#include <functional>
#include <utility>

namespace solvik::vesk {
namespace {

// Keeps the first failure of a sequence of steps that all run.
struct FirstFailure {
  tessel::result_t code = 0;
  void note(tessel::result_t r) {
    if (r && !code) code = r;
  }
};

bool liesIn(const cApplication* p, const cApplication* begin, const cApplication* end) {
  std::less<const cApplication*> below;
  return !below(p, begin) && below(p, end);
}

template <class Record>
Record* findIdIn(Record& record, uint32_t wantedId, Record** parent) {
  if (record.id == 0 || wantedId == 0) return nullptr;
  if (record.id == wantedId) return &record;
  for (Record& child : record.children) {
    if (Record* hit = findIdIn(child, wantedId, parent)) {
      // The innermost level returns first, so the direct holder is stored and kept.
      if (parent && !*parent) *parent = &record;
      return hit;
    }
  }
  return nullptr;
}

template <class Record>
Record* findNameIn(Record& record, std::u16string_view name, bool groupsOnly, const std::optional<uint32_t>& excluded) {
  if (groupsOnly && !record.isGroup()) return nullptr;
  if (record.m_sName.equals(name.data(), static_cast<uint32_t>(name.size())) &&
      (!excluded || record.id != *excluded))
    return &record;
  for (Record& child : record.children)
    if (Record* hit = findNameIn(child, name, groupsOnly, excluded)) return hit;
  return nullptr;
}

}  // namespace

cApplication::cApplication(const cApplication& source) : cRecord(), ApplicationRecordFields() {
  setHeader(1);
  copyFrom(source);
}

cApplication::cApplication(cApplication&& source) noexcept : cRecord(), ApplicationRecordFields() {
  setHeader(source.header());
  id = std::exchange(source.id, 0);
  parentId = std::exchange(source.parentId, 0);
  holder = std::exchange(source.holder, nullptr);
  flags = std::exchange(source.flags, 0);
  hash = std::exchange(source.hash, 0);
  padding = std::exchange(source.padding, 0);
  children.swap(source.children);
  std::swap(*m_sName.layout(), *source.m_sName.layout());
  std::swap(*sInfo.layout(), *source.sInfo.layout());
  std::swap(*groupPath.layout(), *source.groupPath.layout());
  items.swap(source.items);
  launchChain.swap(source.launchChain);
}

cApplication& cApplication::operator=(const cApplication& source) {
  assign(&source, false, false);
  return *this;
}

// The members end in reverse order: launch chain, items, the three strings, then the
// children.
cApplication::~cApplication() = default;

tessel::result_t cApplication::assign(const tessel::IRecord* source, bool strict, bool testOnly) {
  if (tessel::result_t r = checkAssignSource(source, kIID, strict)) return r;
  if (testOnly) return 0;
  const auto& from = *static_cast<const cApplication*>(static_cast<const cRecord*>(source));
  if (&from == this) return 0;
  // A source inside this record's subtree, or holding this record, would change under
  // the copy: copy it aside first.
  if (holdsRecord(&from) || from.holdsRecord(this)) {
    cApplication aside;
    FirstFailure failure;
    failure.note(aside.copyFrom(from));
    failure.note(copyFrom(aside));
    return failure.code;
  }
  return copyFrom(from);
}

tessel::result_t cApplication::copyFrom(const cApplication& source) {
  FirstFailure failure;
  id = source.id;
  if (parentId != source.parentId) {
    parentId = source.parentId;
    holder = nullptr;
  }
  failure.note(copyChildrenFrom(source));
  // Only the word's presence is tested; the source's link is never followed.
  if ((!source.children.empty() && source.children[0].holder != nullptr) || source.isRoot()) setHolderLinksBelow();
  flags = source.flags;
  hash = source.hash;
  failure.note(m_sName.assign(source.m_sName));
  failure.note(sInfo.assign(source.sInfo));
  failure.note(groupPath.assign(source.groupPath));
  failure.note(copyItemsFrom(source));
  failure.note(launchChain.assign(source.launchChain));
  return failure.code;
}

tessel::result_t cApplication::copyChildrenFrom(const cApplication& source) {
  FirstFailure failure;
  const uint32_t wanted = source.children.size();
  // Room first: a refused block keeps the missing ones missing, the others are still
  // assigned in place.
  tessel::result_t room = children.reserve(wanted);
  failure.note(room);
  const uint32_t have = children.size();
  for (uint32_t i = 0; i < have && i < wanted; ++i) failure.note(children[i].copyFrom(source.children[i]));
  if (wanted < have) {
    children.truncate(wanted);
  } else if (room == 0) {
    for (uint32_t i = have; i < wanted; ++i) {
      cApplication* slot = nullptr;
      if (tessel::result_t r = children.appendDefault(&slot)) {  // cannot fail after the reserve
        failure.note(r);
        break;
      }
      failure.note(slot->copyFrom(source.children[i]));
    }
  }
  return failure.code;
}

tessel::result_t cApplication::copyItemsFrom(const cApplication& source) {
  const uint32_t wanted = source.items.size();
  if (tessel::result_t r = items.resize(wanted)) return r;  // the old items stay as they were
  FirstFailure failure;
  for (uint32_t i = 0; i < wanted; ++i) failure.note(items[i].assign(&source.items[i], false, false));
  return failure.code;
}

bool cApplication::holdsRecord(const cApplication* other) const {
  if (other == this) return true;
  if (children.empty()) return false;
  if (liesIn(other, children.begin(), children.end())) return true;
  for (const cApplication& child : children)
    if (!child.children.empty() && child.holdsRecord(other)) return true;
  return false;
}

void cApplication::setChildHolderLinks() {
  for (cApplication& child : children) child.holder = this;
}

void cApplication::setHolderLinksBelow() {
  for (cApplication& child : children) {
    child.holder = this;
    child.setHolderLinksBelow();
  }
}

cApplication* cApplication::findById(cApplication& record, uint32_t wantedId, cApplication** parent) {
  return findIdIn(record, wantedId, parent);
}

const cApplication* cApplication::findById(const cApplication& record, uint32_t wantedId,
                                           const cApplication** parent) {
  return findIdIn(record, wantedId, parent);
}

cApplication* cApplication::findByName(cApplication& record, std::u16string_view name, bool groupsOnly,
                                       std::optional<uint32_t> excludedId) {
  if (name.empty()) return nullptr;
  return findNameIn(record, name, groupsOnly, excludedId);
}

const cApplication* cApplication::findByName(const cApplication& record, std::u16string_view name, bool groupsOnly,
                                             std::optional<uint32_t> excludedId) {
  if (name.empty()) return nullptr;
  return findNameIn(record, name, groupsOnly, excludedId);
}

tessel::result_t cApplication::insertRecord(cApplication& root, const cApplication& record) {
  if (record.isRoot()) {
    root.id = kAppRootId;
    root.parentId = record.parentId;
    return &root == &record ? 0 : root.m_sName.assign(record.m_sName);
  }
  if (root.id == record.parentId) return appendChildRecord(root, record);
  cApplication* parent = findById(root, record.parentId);
  if (!parent) return kAppRecordNotFound;
  return appendChildRecord(*parent, record);
}

tessel::result_t cApplication::appendChildRecord(cApplication& parent, const cApplication& record) {
  FirstFailure failure;
  const cApplication* from = &record;
  // A record that the growth would move (one of the parent's own children), or one that
  // holds the parent (the copy would run into itself), is copied aside first.
  cApplication aside;
  if (liesIn(&record, parent.children.begin(), parent.children.end()) || record.holdsRecord(&parent)) {
    failure.note(aside.copyFrom(record));
    from = &aside;
  }
  cApplication* slot = nullptr;
  bool moved = false;
  if (tessel::result_t r = parent.children.appendDefault(&slot, &moved)) {
    failure.note(r);
    return failure.code;
  }
  failure.note(slot->copyFrom(*from));
  slot->holder = &parent;
  if (moved || !from->children.empty()) parent.setHolderLinksBelow();
  return failure.code;
}

}  // namespace solvik::vesk
