// The trusted-application group of the resource tree: a group under QXSystemData that
// the component keeps itself, one file resource per trusted application path.
#include <deque>

#include "config/resources/CResourceTree.h"
#include "config/resources/WellKnownResources.h"
#include "config/records/data/cResourceData.h"
#include "solvik/common/oru/exceptions.h"
#include "solvik/common/tessel/root.h"
#include "solvik/common/tessel/trace.h"

namespace solvik::vesk {
namespace {

constexpr const char* kSource = "Vesk/source/config/TrustedAppResources.cpp";

void check(tessel::result_t r, int32_t line) {
  if (r) throw oru::CheckResultFailedException(kSource, line, r);
}

}  // namespace

CResourceTree::iterator CResourceTree::getProtectedAppsGroup() {
  iterator group = findByNameUtf8NoLock(kQXProtectedApplications.utf8, false, begin());
  if (is_valid(group)) return group;
  tessel::Trace(tessel::GetRoot(), 400, "vesk\tcreate trusted app resource group");
  iterator systemData = findByNameUtf8NoLock(kQXSystemData.utf8, false, begin());
  if (!is_valid(systemData)) {
    tessel::Trace(tessel::GetRoot(), 400, "vesk\tCan't find parent resource %S", kQXSystemData.wide);
    return iterator();
  }
  cResource record;
  record.id = kProtectedAppsGroupId;
  record.parentId = systemData->id();
  record.flags = kResourceTrustedAppFlags;
  check(record.name.assign(kQXProtectedApplications.wide), __LINE__);
  return appendChild(systemData, CResourcePtr(new CResource(record)));
}

bool CResourceTree::syncTrustedAppResources(const std::vector<std::u16string>& paths, bool& changed,
                                            std::vector<CResourcePtr>& added) {
  // The probes are also the kept paths of the prune; made before the lock, so that the
  // exclusive hold is spent on the tree alone.
  std::deque<cResourceData> probes;
  for (const std::u16string& path : paths) check(probes.emplace_back().Path.assign(path.c_str()), __LINE__);

  ExclusiveHolder hold(*this);
  iterator group = getProtectedAppsGroup();
  if (!is_valid(group)) return false;

  for (const cResourceData& probe : probes) {
    if (is_valid(findByData(&probe, true, true, begin()))) continue;
    const char16_t* path = probe.Path.c_str();
    cResource record;
    record.id = newResourceIdNoLock();
    record.parentId = group->id();
    record.flags = kResourceTrustedAppFlags;
    check(record.name.assign(findFileNameStart(path, path + probe.Path.length())), __LINE__);
    // A member that lost its data would read as a group.
    check(record.data.assign(&probe), __LINE__);
    CResourcePtr member(new CResource(record));
    // In the tree first: a member that could not be placed is neither listed nor logged.
    appendChild(group, member);
    added.push_back(member);
    tessel::Trace(tessel::GetRoot(), 400, "vesk\tadd trusted app resource: id=%d, path=%S", record.id, path);
    changed = true;
  }

  // A call that added something, or that was told the list is partial, removes nothing.
  if (changed) return true;
  const Node* stop = followingSubtree(group.node());
  iterator it(group.node()->first_child);
  while (it.node() && it.node() != stop) {
    const tessel::IRecord* data = it->data();
    bool keep = false;
    // Only file data has a path; a member with any other data is as stale as one with
    // none, and reading it as file data would run past its end.
    if (data && data->getIID() == cResourceData::kIID) {
      const cResourceData& file = *static_cast<const cResourceData*>(static_cast<const tessel::cRecord*>(data));
      for (const cResourceData& probe : probes) {
        if (file.Path.equals(probe.Path)) {
          keep = true;
          break;
        }
      }
      if (!keep) tessel::Trace(tessel::GetRoot(), 400, "vesk\tremove trusted app resource: path=%S", file.Path.c_str());
    }
    if (keep) {
      ++it;
    } else {
      it = erase(it);
      changed = true;
    }
  }
  return true;
}

}  // namespace solvik::vesk
