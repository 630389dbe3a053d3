/*
 * Turns resources into items with converted names and keeps them in one map per user. Both filling
 * methods go through addResource, which picks the names by data type, and AddResourceItem, which
 * converts them; the results collect in a local map and reach the shared one under the exclusive
 * lock. The reading methods look up or copy out under the shared lock, so callers never hold
 * references into the map.
 */
#include "core/resource_info_cache.h"

#include <algorithm>
#include <utility>

#include "config/records/cResource.h"
#include "config/records/data/DeviceInfo.h"
#include "config/records/data/RegKeyInfo.h"
#include "config/records/data/cResourceData.h"
#include "solvik/common/oru/string.h"
#include "solvik/common/tessel/root.h"
#include "solvik/common/tessel/trace.h"
#include "utils/windows/helpers/file_path_converter.h"
#include "utils/windows/helpers/registry_paths.h"

namespace solvik::vesk {
namespace {

std::u16string textOf(const tessel::TesselString& s) { return std::u16string(s.c_str(), s.length()); }
std::u16string textOf(const oru::wstring_t& s) { return std::u16string(s.data(), s.size()); }

// One left-to-right pass over non-overlapping pairs: "\\" becomes "\", so four
// backslashes become two. Expanded variables often end in a backslash that the path
// repeats after them.
std::u16string collapseDoubleBackslashes(std::u16string_view path) {
  std::u16string out;
  out.reserve(path.size());
  for (std::size_t i = 0; i < path.size(); ++i) {
    out.push_back(path[i]);
    // Skips the second backslash of a pair just written, so it cannot start another pair. Three in
    // a row therefore become two: the first pair gives one, and the third stands alone.
    if (path[i] == u'\\' && i + 1 < path.size() && path[i + 1] == u'\\') ++i;
  }
  return out;
}

}  // namespace

// Taking views instead of vectors lets find() search with the caller's bytes directly, without
// building a UserKey for each lookup.
bool ResourceInfoCache::UserKeyLess::operator()(UserKeyView a, UserKeyView b) const {
  return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end());
}

ResourceInfoCache::ResourceInfoCache(FilePathConverter& converter) : m_converter(converter) {}

// ---- filling ----

void ResourceInfoCache::update(const std::vector<CResourcePtr>& resources, UserKeyView user) {
  ItemMap built;
  for (const CResourcePtr& resource : resources)
    if (resource) addResource(*resource, built);
  // The entry of a new user is made here as well, so that the hold below only links.
  Users spare;
  // The key copy and the map node are allocated here, in a throwaway map of the same type, and
  // extract() detaches the node. Linking a node handle later allocates nothing, so running out of
  // memory can only happen before the shared map is touched.
  spare.emplace(UserKey(user.begin(), user.end()), UserEntry());
  Users::node_type newEntry = spare.extract(spare.begin());

  std::size_t count;
  {
    SpinRwLock::ExclusiveHolder hold(m_lock);
    auto it = m_users.find(user);
    // For a user already present the prepared node is not used and is freed when the function
    // returns, after the hold has ended.
    if (it == m_users.end()) it = m_users.insert(std::move(newEntry)).position;
    it->second.items.swap(built);
    it->second.stale = 0;
    // Read inside the hold because another thread may change the entry once it ends; the trace
    // below then needs no lock.
    count = it->second.items.size();
  }
  // `built` now holds the replaced items: they go here, outside the lock.
  tessel::Trace(tessel::GetRoot(), 400, "vesk\tResourceInfoCache: cache size = %d", static_cast<int>(count));
}

void ResourceInfoCache::addResourceToAllUsers(const CResourcePtr& resource) {
  if (!resource) return;
  ItemMap built;
  addResource(*resource, built);
  if (built.empty()) return;
  SpinRwLock::ExclusiveHolder hold(m_lock);
  // A multimap insert never replaces. If an entry already has one item for id 5, it has two
  // afterwards, and getResourceItems returns both.
  for (auto& [key, entry] : m_users)
    for (const auto& item : built) entry.items.insert(item);
}

void ResourceInfoCache::markStale() {
  SpinRwLock::ExclusiveHolder hold(m_lock);
  for (auto& [key, entry] : m_users) entry.stale = 1;
}

// ---- reading ----

bool ResourceInfoCache::contains(UserKeyView user) const {
  SpinRwLock::SharedHolder hold(m_lock);
  auto it = m_users.find(user);
  return it != m_users.end() && !it->second.stale;
}

uint32_t ResourceInfoCache::getItemCount(UserKeyView user) const {
  SpinRwLock::SharedHolder hold(m_lock);
  auto it = m_users.find(user);
  return it == m_users.end() ? 0 : static_cast<uint32_t>(it->second.items.size());
}

bool ResourceInfoCache::getResourceItems(UserKeyView user, uint32_t resId, std::vector<ResourceItem>& out) const {
  SpinRwLock::SharedHolder hold(m_lock);
  auto it = m_users.find(user);
  if (it == m_users.end()) return false;
  // The multimap keeps items with equal ids next to each other, so this range covers all of them.
  // They are appended behind whatever the caller already has in the list.
  auto range = it->second.items.equal_range(resId);
  bool appended = false;
  for (auto item = range.first; item != range.second; ++item) {
    out.push_back(item->second);
    appended = true;
  }
  return appended;
}

void ResourceInfoCache::getAllResourceItems(std::deque<ResourceItem>& out) const {
  SpinRwLock::SharedHolder hold(m_lock);
  for (const auto& [key, entry] : m_users) {
    if (entry.stale) continue;
    for (const auto& item : entry.items) out.push_back(item.second);
  }
}

// ---- building items ----

void ResourceInfoCache::addResource(const CResource& resource, ItemMap& out) const {
  const tessel::IRecord* data = resource.data();
  if (!(resource.flags() & kResourceFlagDriverRules) || !data) return;
  // The interface id decides the concrete record type, and each static_cast below is valid only
  // because its case matched that id. A new data type needs its own case here and a kind that
  // AddResourceItem handles.
  switch (data->getIID()) {
    case cResourceData::kIID: {
      const auto& file = static_cast<const cResourceData&>(*data);
      AddResourceItem(resource.id(), kResourceItemFile, textOf(file.Path), std::nullopt, resource.flags(), out);
      break;
    }
    case RegKeyInfo::kIID: {
      const auto& key = static_cast<const RegKeyInfo&>(*data);
      std::optional<std::u16string> valueName;
      // Three outcomes: EmptyValue set gives a present but empty name, whatever KeyValue holds;
      // otherwise a non-empty KeyValue gives its text; otherwise the name stays unset and the item
      // is marked kNoValueName.
      if (key.EmptyValue)
        valueName.emplace();
      else if (!key.KeyValue.equals(u"", 0))
        valueName = textOf(key.KeyValue);
      AddResourceItem(resource.id(), kResourceItemRegistryKey, textOf(key.KeyPath), valueName, resource.flags(), out);
      break;
    }
    case DeviceInfo::kIID: {
      const auto& device = static_cast<const DeviceInfo&>(*data);
      AddResourceItem(resource.id(), kResourceItemDevice, textOf(device.ClassGUID), textOf(device.TypeName),
                      resource.flags(), out);
      break;
    }
    default:
      break;
  }
}

void ResourceInfoCache::AddResourceItem(uint32_t resId, uint32_t kind, const std::u16string& name,
                                        const std::optional<std::u16string>& valueName, uint32_t flags,
                                        ItemMap& out) const {
  tessel::IRoot* root = tessel::GetRoot();
  tessel::Trace(root, 600, "vesk\tAdd resource item to cache, name = %S", name.c_str());

  ResourceItem item;
  item.resId = resId;
  item.kind = kind;
  item.name = name;
  item.resFlags = flags;
  switch (kind) {
    case kResourceItemFile: {
      oru::wstring_t expanded;
      // Variables must be expanded first, since the native conversion works on the expanded path.
      // A failure here drops the item, whereas a failure of the next conversion does not.
      if (!m_converter.ExpandEnvVariables(oru::wstring_t(name.data(), static_cast<uint32_t>(name.size())), expanded)) {
        tessel::Trace(root, 300, "vesk\tAddResourceItem:: ConvertFilePathToNative fail, skip this resource !!!");
        return;
      }
      // A path the mapper cannot convert stays in its expanded Win32 form.
      oru::wstring_t native;
      const oru::wstring_t& path = m_converter.ConvertFilePathToNative(expanded, native) ? native : expanded;
      item.nativeName = collapseDoubleBackslashes(path.view());
      item.absent |= kNoName64;
      break;
    }
    case kResourceItemRegistryKey: {
      bool skip = false;
      oru::wstring_t kernel;
      // A failure only sets the flag, so the second path is still tried and its trace lines are
      // written before the item is dropped.
      if (!UserRegPath2Kernel(name.c_str(), kernel)) {
        tessel::Trace(root, 300, "vesk\tAddResourceItem:: UserRegPath2Kernel fail, skip this resource !!!");
        skip = true;
      } else {
        tessel::Trace(root, 600, "vesk\tUserRegPath2Kernel return '%S'", kernel.c_str());
      }
      oru::wstring_t wow64;
      // No 32-bit counterpart is a normal result: the item is kept with name64 marked absent. When
      // there is a counterpart, it must convert as well, or the whole key is left out.
      if (MakeWow64RegistryPath(name.c_str(), wow64)) {
        tessel::Trace(root, 600, "vesk\tAddResourceItem:: l_ResName = '%S', ResName64 = '%S'", name.c_str(),
                      wow64.c_str());
        oru::wstring_t kernel64;
        if (UserRegPath2Kernel(wow64.c_str(), kernel64))
          item.name64 = textOf(kernel64);
        else
          skip = true;
      } else {
        item.absent |= kNoName64;
      }
      if (skip) return;
      item.nativeName = textOf(kernel);
      break;
    }
    case kResourceItemDevice:
      item.absent |= kNoName64;
      break;
    default:
      return;
  }
  // The absent bits add up over both steps: a file without a value name ends with 0x2 | 0x4 = 0x6,
  // a device with one has 0x2, and a registry key with both extra names has 0.
  if (valueName)
    item.valueName = *valueName;
  else
    item.absent |= kNoValueName;
  out.emplace(resId, std::move(item));
}

}  // namespace solvik::vesk
