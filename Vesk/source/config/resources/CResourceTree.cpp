#include "config/resources/CResourceTree.h"

#include "config/records/data/cPrivilege.h"
#include "config/tree/tree_conversion.h"
#include "solvik/common/oru/allocate.h"
#include "solvik/common/oru/text.h"

namespace solvik::vesk {

void CResourceTree::buildFromRecord(const cResource& root) { CTreeConversion<CResource>::buildFromRecord(*this, root); }

tessel::result_t CResourceTree::convert(cResource& destination) const {
  return CTreeConversion<CResource>::convert(*this, destination);
}

uint32_t CResourceTree::newResourceIdNoLock() const {
  return nextFreeIdNoLock(kGeneratedResourceIdBase) | kGeneratedResourceIdBase;
}

CResourcePtr CResourceTree::itemOf(iterator it) { return it.node() ? it.item() : CResourcePtr(); }

// ---- searches ----

CResourceTree::iterator CResourceTree::findByName(const char16_t* name, bool directOnly, iterator start) const {
  if (!name || !*name) return iterator();
  return findByName(std::u16string_view(name), directOnly, start);
}

CResourceTree::iterator CResourceTree::findByName(std::u16string_view name, bool directOnly, iterator start) const {
  if (name.empty()) return iterator();
  // Once per search: every candidate is compared with the same bytes.
  // Every UTF-16 text converts; a failure is memory, and a miss would hide it.
  oru::string_t utf8;
  if (oru::text::Utf16ToUtf8(name.data(), name.data() + name.size(), utf8)) oru::ThrowBadAllocation();
  return findByNameUtf8NoLock(utf8.view(), directOnly, start);
}

CResourceTree::iterator CResourceTree::findByNameUtf8NoLock(std::string_view utf8, bool directOnly,
                                                            iterator start) const {
  if (utf8.empty()) return iterator();
  if (!is_valid(start)) start = begin();
  if (!is_valid(start)) return iterator();
  return findBelowNoLock(start, !directOnly, [utf8](const CResourcePtr& candidate) {
    return CResource::isResourceNamed(candidate, utf8, true);
  });
}

CResourceTree::iterator CResourceTree::findByData(const tessel::IRecord* probe, bool byName, bool recursive,
                                                  iterator start) const {
  if (!probe || !is_valid(start)) return iterator();
  const uint32_t typeId = probe->getIID();
  return findBelowNoLock(start, recursive, [probe, typeId, byName](const CResourcePtr& candidate) {
    return candidate->matchData(typeId, probe, byName);
  });
}

const char16_t* CResourceTree::findFileNameStart(const char16_t* begin, const char16_t* end) {
  for (const char16_t* p = end; p != begin; --p)
    if (isPathSeparator(p[-1])) return p;
  if (end - begin >= 2 && begin[1] == u':') return begin + 2;
  return begin;
}

// ---- lookups under the shared lock ----

CResourcePtr CResourceTree::findByName(const char16_t* name) const {
  // Both forms of the name are made before the lock: nothing allocates inside it.
  // Neither step fails but for memory, and that must not read as "no such resource".
  tessel::TesselString key;
  if (key.assign(name)) oru::ThrowBadAllocation();
  oru::string_t utf8;
  const char16_t* text = key.c_str();
  if (oru::text::Utf16ToUtf8(text, text + key.length(), utf8)) oru::ThrowBadAllocation();
  const std::string_view bytes = utf8.view();
  SharedHolder hold(*this);
  return findByNameNoLock(key, [bytes](const CResourcePtr& candidate) {
    return CResource::isResourceNamed(candidate, bytes, false);
  });
}

void CResourceTree::getPrivilegeResources(std::vector<CResourcePtr>& out) const {
  out.clear();
  SharedHolder hold(*this);
  for (iterator it = begin(); is_valid(it); ++it) {
    const CResource& resource = *it;
    const tessel::IRecord* data = resource.data();
    if ((resource.flags() & kResourceFlagDriverRules) && data && data->getIID() == cPrivilege::kIID)
      out.push_back(it.item());
  }
}

}  // namespace solvik::vesk
