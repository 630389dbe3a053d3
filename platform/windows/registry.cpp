// The simulated registry: a tree of keys with typed raw values, the predefined roots,
// key handles in the machine's handle table, and the record of what the system opened
// and read.
#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>

#include "platform/windows/handles.h"
#include "platform/windows/machine.h"
#include "platform/windows/registry_control.h"
#include "platform/windows/reset_hooks.h"
#include "platform/windows/users.h"
#include "platform/windows/wtext.h"

namespace winsim::detail {
namespace {

// The two root names are stored in the root nodes, so pathOf puts them at the front of the paths
// it builds.
constexpr char16_t kMachineRoot[] = u"HKEY_LOCAL_MACHINE";
constexpr char16_t kUsersRoot[] = u"HKEY_USERS";
// Stands in for the hive of a user who has no key of their own under HKEY_USERS; see hiveOf.
constexpr char16_t kDefaultHive[] = u".DEFAULT";
constexpr char16_t kDefaultProcessUser[] = u"S-1-5-18";

struct Value {
  std::u16string name;
  DWORD type = REG_NONE;
  std::vector<uint8_t> data;
};

// Children are owned through shared pointers and the parent link is weak, so a node and its parent
// do not keep each other alive. A key handle shares ownership of its node, which can therefore
// outlive its removal from the tree.
struct Node {
  std::u16string name;
  std::weak_ptr<Node> parent;
  std::vector<std::shared_ptr<Node>> children;  // in creation order
  std::vector<Value> values;
  // Set by removeTree and never cleared. A handle still holding the node learns from it that the
  // key is gone.
  bool deleted = false;

  std::shared_ptr<Node> child(std::u16string_view childName) const {
    for (auto& c : children)
      if (equalNoCase(c->name, childName)) return c;
    return nullptr;
  }
  // The pointer leads into the `values` vector, so it holds only until a value is added or erased.
  // Callers use it under the registry lock.
  Value* value(std::u16string_view valueName) {
    for (auto& v : values)
      if (equalNoCase(v.name, valueName)) return &v;
    return nullptr;
  }
};

// Ties a handle to a node, not to a path: a key deleted and created again under the same name is a
// new node, and older handles still see the deleted one.
class KeyHandle : public HandleObject {
 public:
  KeyHandle(std::shared_ptr<Node> node, REGSAM access, std::u16string path)
      : node(std::move(node)), access(access), path(std::move(path)) {}
  const char* kind() const override { return "key"; }

  std::shared_ptr<Node> node;
  REGSAM access;
  std::u16string path;
  // Filled in by openKey after registerHandle returns, since the object has to exist before it can
  // get a handle.
  HKEY self = nullptr;
};

// `lock` guards the other members and the node trees. It is not recursive, so a function that
// takes it must not be called with it held. Both roots are null until resetRegistry has run once.
struct Registry {
  std::mutex lock;
  std::shared_ptr<Node> machine;
  std::shared_ptr<Node> users;

  std::vector<registry::KeyOpen> opens;
  std::vector<registry::ValueQuery> queries;
  // Weak, so that this list does not keep a closed key alive; an entry expires once the last owner
  // of the KeyHandle lets go.
  std::vector<std::weak_ptr<KeyHandle>> handles;

  uint32_t failOpenAt = 0;
  LONG failOpenError = 0;
  uint32_t failQueryAt = 0;
  LONG failQueryError = 0;
  std::map<std::u16string, LONG, NoCaseLess> failOpenPaths;
};

// Created on first use and never destroyed, so it can be used while static objects are being set
// up or torn down.
Registry& reg() {
  static Registry* r = new Registry;
  return *r;
}

// Walks up the parent links and puts each name in front: Classes, then SOFTWARE\Classes, then
// HKEY_LOCAL_MACHINE\SOFTWARE\Classes. A deleted node keeps its parent link, so its path can still
// be built while the parent lives.
std::u16string pathOf(const std::shared_ptr<Node>& node) {
  std::u16string path = node->name;
  for (auto p = node->parent.lock(); p; p = p->parent.lock()) path = p->name + u"\\" + path;
  return path;
}

// An existing child is returned as it is, which keeps sibling names unique and preserves the first
// spelling.
std::shared_ptr<Node> makeChild(const std::shared_ptr<Node>& parent, std::u16string_view name) {
  if (auto existing = parent->child(name)) return existing;
  auto node = std::make_shared<Node>();
  node->name = std::u16string(name);
  node->parent = parent;
  parent->children.push_back(node);
  return node;
}

// Splits a subkey into names. One trailing backslash is allowed; an empty name
// anywhere else (a leading or doubled backslash) makes the path invalid.
bool splitNames(std::u16string_view subKey, std::vector<std::u16string_view>& names) {
  // The names are views into the caller's text, which has to outlive them. An empty subkey gives
  // an empty list and is valid.
  names.clear();
  if (subKey.empty()) return true;
  // Only one backslash goes: "A\" yields A, while a lone "\" becomes empty and is refused by the
  // check in the loop.
  if (subKey.back() == u'\\') subKey.remove_suffix(1);
  size_t start = 0;
  while (true) {
    size_t end = subKey.find(u'\\', start);
    // For SOFTWARE\Classes the first pass finds the separator at 8 and goes on from 9; the second
    // finds none and takes the rest.
    std::u16string_view name = subKey.substr(start, end == std::u16string_view::npos ? end : end - start);
    if (name.empty()) return false;
    names.push_back(name);
    if (end == std::u16string_view::npos) return true;
    start = end + 1;
  }
}

// An empty list returns the starting node, which is how an empty subkey names the key itself. A
// missing name gives null.
std::shared_ptr<Node> descend(std::shared_ptr<Node> node, const std::vector<std::u16string_view>& names) {
  for (auto name : names) {
    if (!node) return nullptr;
    node = node->child(name);
  }
  return node;
}

// The hive that HKEY_CURRENT_USER or RegOpenCurrentUser stand for (caller holds the lock).
std::shared_ptr<Node> hiveOf(const std::u16string& sid) {
  // Null comes back only when both the user's own hive and .DEFAULT are missing.
  if (auto hive = reg().users->child(sid)) return hive;
  return reg().users->child(kDefaultHive);
}

// Looked up on each call because either key may have been deleted. A null result lets resolve
// report a valid handle without a node.
std::shared_ptr<Node> classesRoot() {
  auto software = reg().machine->child(u"SOFTWARE");
  return software ? software->child(u"Classes") : nullptr;
}

bool isPredefined(HKEY key) {
  auto v = reinterpret_cast<uintptr_t>(key);
  // The range covers HKCR, HKCU, HKLM and HKU in that order. They are not in the handle table, so
  // callers skip the lookup for them.
  return v >= 0x80000000u && v <= 0x80000003u;
}

// A key handle's node and access. `processSid` is read before the lock is taken.
struct Resolved {
  std::shared_ptr<Node> node;
  REGSAM access = 0;
  // Kept apart from `node`: valid with a null node means a predefined key whose tree is missing,
  // which gives ERROR_FILE_NOT_FOUND and not ERROR_INVALID_HANDLE.
  bool valid = false;
};

// For a key that is not predefined, `handle` must be what the caller's lookup of `key` returned;
// null there leaves the result invalid. The caller holds the registry lock.
Resolved resolve(HKEY key, const std::u16string& processSid, const std::shared_ptr<KeyHandle>& handle) {
  Resolved r;
  if (isPredefined(key)) {
    r.valid = true;
    r.access = KEY_ALL_ACCESS | MAXIMUM_ALLOWED;
    switch (reinterpret_cast<uintptr_t>(key)) {
      case 0x80000000u: r.node = classesRoot(); break;
      case 0x80000001u: r.node = hiveOf(processSid); break;
      case 0x80000002u: r.node = reg().machine; break;
      default: r.node = reg().users; break;
    }
    return r;
  }
  if (handle) {
    r.valid = true;
    r.node = handle->node;
    r.access = handle->access;
  }
  return r;
}

// MAXIMUM_ALLOWED stays in the stored access as requested and is not turned into single rights, so
// it has to count here. Without it, handles that RegOpenKeyW creates could not be queried.
bool mayQuery(REGSAM access) { return (access & KEY_QUERY_VALUE) != 0 || (access & MAXIMUM_ALLOWED) != 0; }

// The node a control-face path names, created on the way when `create` is set.
std::shared_ptr<Node> controlNode(std::u16string_view path, bool create) {
  // A path that is just a root has no separator; substr with npos then takes all of it as the root
  // and `rest` is empty.
  size_t sep = path.find(u'\\');
  std::u16string_view root = path.substr(0, sep);
  std::u16string_view rest = sep == std::u16string_view::npos ? std::u16string_view() : path.substr(sep + 1);
  std::shared_ptr<Node> node;
  if (equalNoCase(root, u"HKLM") || equalNoCase(root, kMachineRoot)) {
    node = reg().machine;
  } else if (equalNoCase(root, u"HKU") || equalNoCase(root, kUsersRoot)) {
    node = reg().users;
  } else if (equalNoCase(root, u"HKCU") || equalNoCase(root, u"HKEY_CURRENT_USER")) {
    // Unlike hiveOf this does not fall back to .DEFAULT, so a value written through HKCU lands in
    // the user's own hive and not in the shared one.
    node = create ? makeChild(reg().users, processUserSid()) : reg().users->child(processUserSid());
  } else if (equalNoCase(root, u"HKCR") || equalNoCase(root, u"HKEY_CLASSES_ROOT")) {
    node = create ? makeChild(makeChild(reg().machine, u"SOFTWARE"), u"Classes") : classesRoot();
  } else {
    reportFault("registry: unknown root in '" + narrow(path) + "'");
    return nullptr;
  }
  std::vector<std::u16string_view> names;
  // The whole path is split before the loop below, so a malformed one creates no key from its
  // names.
  if (!splitNames(rest, names)) {
    reportFault("registry: malformed key path '" + narrow(path) + "'");
    return nullptr;
  }
  for (auto name : names) {
    if (!node) return nullptr;
    node = create ? makeChild(node, name) : node->child(name);
  }
  return node;
}

// Only marks the nodes, so that handles on any key below see the deletion too. Taking the top node
// out of its parent is left to deleteKey.
void removeTree(const std::shared_ptr<Node>& node) {
  node->deleted = true;
  for (auto& c : node->children) removeTree(c);
}

void resetRegistry() {
  auto& r = reg();
  std::lock_guard<std::mutex> g(r.lock);
  // Handles opened before the reset may still hold nodes of the old trees. Marking those first
  // makes such handles report ERROR_KEY_DELETED where they would otherwise read old data.
  if (r.machine) removeTree(r.machine);
  if (r.users) removeTree(r.users);
  r.machine = std::make_shared<Node>();
  r.machine->name = kMachineRoot;
  r.users = std::make_shared<Node>();
  r.users->name = kUsersRoot;
  makeChild(makeChild(r.machine, u"SOFTWARE"), u"Classes");
  makeChild(r.machine, u"SYSTEM");
  makeChild(r.users, kDefaultHive);
  makeChild(r.users, kDefaultProcessUser);
  r.opens.clear();
  r.queries.clear();
  r.handles.clear();
  r.failOpenAt = 0;
  r.failQueryAt = 0;
  r.failOpenPaths.clear();
}

ResetHook registryReset(&resetRegistry);

// The error is both returned and stored as the last error, so a successful call overwrites an
// earlier last error with zero.
LONG finish(LONG error) {
  SetLastError(static_cast<DWORD>(error));
  return error;
}

// The common body of the three opens. `subKey` null or empty opens `parent` itself;
// `sameHandle` hands `parent` back then instead of a new handle (RegOpenKeyW).
LONG openKey(const char* function, HKEY parent, bool currentUser, LPCWSTR subKey, REGSAM access, PHKEY result,
             bool sameHandle) {
  std::u16string processSid = processUserSid();
  std::u16string threadSid = currentUser ? threadEffectiveUserSid() : std::u16string();
  std::shared_ptr<KeyHandle> parentHandle;
  // Looked up before the registry lock is taken. The shared pointer keeps the key object usable
  // even if another thread closes the handle meanwhile.
  if (!currentUser && !isPredefined(parent)) parentHandle = lookupAs<KeyHandle>(parent);

  auto& r = reg();
  registry::KeyOpen record{function, parent, std::u16string(viewOf(subKey)), access, ERROR_SUCCESS, {}, nullptr};
  std::shared_ptr<KeyHandle> made;
  LONG error = ERROR_SUCCESS;
  {
    std::lock_guard<std::mutex> g(r.lock);
    std::shared_ptr<Node> node;
    if (currentUser) {
      node = hiveOf(threadSid);
    } else {
      Resolved base = resolve(parent, processSid, parentHandle);
      if (!base.valid) {
        error = ERROR_INVALID_HANDLE;
      } else if (!base.node || base.node->deleted) {
        // A null node means the predefined key has no tree at present; a marked one means the key
        // was deleted under an open handle.
        error = base.node ? ERROR_KEY_DELETED : ERROR_FILE_NOT_FOUND;
      } else {
        // Recorded before the subkey is checked, so an open that fails on its subkey still shows
        // the path it asked for.
        record.path = pathOf(base.node);
        if (!record.subKey.empty()) record.path += u"\\" + record.subKey;
        std::vector<std::u16string_view> names;
        if (!splitNames(record.subKey, names))
          error = ERROR_BAD_PATHNAME;
        else
          node = descend(base.node, names);
        if (!error && !node) error = ERROR_FILE_NOT_FOUND;
      }
    }
    if (currentUser) {
      if (node)
        record.path = pathOf(node);
      else
        error = ERROR_FILE_NOT_FOUND;
    }
    // Errors in the handle or path come before the missing result pointer, because each check runs
    // only while `error` is still zero.
    if (!error && !result) error = ERROR_INVALID_PARAMETER;
    // Opens that have already failed do not reach countDown and so do not use up the count.
    if (!error && countDown(r.failOpenAt)) error = r.failOpenError;
    if (!error) {
      // The path has the parent's stored case plus the subkey as the caller spelled it, so the map
      // has to ignore case for Software\classes to match SOFTWARE\Classes.
      auto failing = r.failOpenPaths.find(record.path);
      if (failing != r.failOpenPaths.end()) error = failing->second;
    }
    // When `parent` itself is handed back, no object is made, and closing the result closes the
    // caller's original handle as well.
    if (!error && !(sameHandle && record.subKey.empty()))
      made = std::make_shared<KeyHandle>(node, access, pathOf(node));
    record.result = error;
  }
  if (made) {
    // Runs between the two locked sections, so the handle table's lock is not taken inside the
    // registry lock.
    made->self = static_cast<HKEY>(registerHandle(made));
    record.handle = made->self;
  } else if (!error) {
    record.handle = parent;
  }
  if (result) *result = error ? nullptr : record.handle;
  {
    // The record is stored in a second locked section because it needs the new handle. Opens on
    // several threads are thus listed in the order they get here.
    std::lock_guard<std::mutex> g(r.lock);
    if (made) {
      // Expired entries are swept only when the list is full. Live ones always stay, so the list
      // can grow past the limit.
      if (r.handles.size() >= kRecordLimit)
        r.handles.erase(std::remove_if(r.handles.begin(), r.handles.end(), [](auto& w) { return w.expired(); }),
                        r.handles.end());
      r.handles.push_back(made);
    }
    if (r.opens.size() < kRecordLimit) r.opens.push_back(record);
  }
  return finish(error);
}

// Reads one value into the caller's buffer, as RegQueryValueExW does (caller holds the lock).
LONG readValue(Value* value, LPDWORD type, LPBYTE data, DWORD* bytes) {
  if (!value) return ERROR_FILE_NOT_FOUND;
  DWORD size = static_cast<DWORD>(value->data.size());
  // The type is set before the buffer is looked at, so a size-only call and a call that ends in
  // ERROR_MORE_DATA get it too.
  if (type) *type = value->type;
  if (!data) {
    if (bytes) *bytes = size;
    return ERROR_SUCCESS;
  }
  // A caller with a buffer must pass `bytes`. For 12 bytes of data and room for 8, `*bytes`
  // becomes 12 and the buffer stays untouched.
  if (*bytes < size) {
    *bytes = size;
    return ERROR_MORE_DATA;
  }
  // An empty vector may return a null data pointer, which memcpy must not be given even for zero
  // bytes.
  if (size) std::memcpy(data, value->data.data(), size);
  *bytes = size;
  return ERROR_SUCCESS;
}

}  // namespace
}  // namespace winsim::detail

namespace winsim::registry {

using namespace winsim::detail;

void createKey(std::u16string_view path) {
  std::lock_guard<std::mutex> g(reg().lock);
  controlNode(path, true);
}

bool deleteKey(std::u16string_view path) {
  std::lock_guard<std::mutex> g(reg().lock);
  auto node = controlNode(path, false);
  // A root has no parent, so it cannot be deleted and gives false, as does a missing key.
  auto parent = node ? node->parent.lock() : nullptr;
  if (!parent) return false;
  // Marks the subtree before it is unlinked; `node` keeps it alive until the function returns.
  removeTree(node);
  auto& siblings = parent->children;
  siblings.erase(std::remove(siblings.begin(), siblings.end(), node), siblings.end());
  return true;
}

bool keyExists(std::u16string_view path) {
  std::lock_guard<std::mutex> g(reg().lock);
  return controlNode(path, false) != nullptr;
}

void setValue(std::u16string_view keyPath, std::u16string_view name, DWORD type, std::vector<uint8_t> data) {
  std::lock_guard<std::mutex> g(reg().lock);
  auto node = controlNode(keyPath, true);
  if (!node) return;
  // Overwriting keeps the stored name's spelling and its place in the list.
  if (Value* existing = node->value(name)) {
    existing->type = type;
    existing->data = std::move(data);
    return;
  }
  node->values.push_back(Value{std::u16string(name), type, std::move(data)});
}

std::vector<uint8_t> bytesOf(std::u16string_view text, bool terminator) {
  // "ab" gives 6 bytes with the terminator and 4 without; the vector's zero fill supplies the
  // terminator.
  std::vector<uint8_t> out((text.size() + (terminator ? 1 : 0)) * 2, 0);
  if (!text.empty()) std::memcpy(out.data(), text.data(), text.size() * 2);
  return out;
}

void setString(std::u16string_view keyPath, std::u16string_view name, std::u16string_view text, DWORD type) {
  // setValue takes the lock itself, so it must not be held here.
  setValue(keyPath, name, type, bytesOf(text, true));
}

void setDword(std::u16string_view keyPath, std::u16string_view name, DWORD value) {
  std::vector<uint8_t> data(4);
  std::memcpy(data.data(), &value, 4);
  setValue(keyPath, name, REG_DWORD, std::move(data));
}

void setMultiString(std::u16string_view keyPath, std::u16string_view name, const std::vector<std::u16string>& texts) {
  std::vector<uint8_t> data;
  for (auto& t : texts) {
    auto b = bytesOf(t, true);
    data.insert(data.end(), b.begin(), b.end());
  }
  // These two bytes are the closing empty text. One-letter texts a and b give 4 + 4 + 2 = 10
  // bytes, and an empty list gives 2.
  data.push_back(0);
  data.push_back(0);
  setValue(keyPath, name, REG_MULTI_SZ, std::move(data));
}

bool deleteValue(std::u16string_view keyPath, std::u16string_view name) {
  std::lock_guard<std::mutex> g(reg().lock);
  auto node = controlNode(keyPath, false);
  if (!node) return false;
  auto& values = node->values;
  auto it = std::find_if(values.begin(), values.end(), [&](const Value& v) { return equalNoCase(v.name, name); });
  if (it == values.end()) return false;
  values.erase(it);
  return true;
}

std::vector<KeyOpen> keyOpens() {
  std::lock_guard<std::mutex> g(reg().lock);
  return reg().opens;
}

std::vector<OpenKey> openKeys() {
  std::lock_guard<std::mutex> g(reg().lock);
  std::vector<OpenKey> out;
  auto& handles = reg().handles;
  handles.erase(std::remove_if(handles.begin(), handles.end(), [](auto& w) { return w.expired(); }), handles.end());
  // Handles close without the registry lock, so an entry can expire even after the sweep above;
  // lock() is checked for that reason.
  for (auto& w : handles)
    if (auto h = w.lock()) out.push_back(OpenKey{h->self, h->path, h->access});
  return out;
}

std::vector<ValueQuery> valueQueries() {
  std::lock_guard<std::mutex> g(reg().lock);
  return reg().queries;
}

void failOpen(uint32_t nth, LONG error) {
  std::lock_guard<std::mutex> g(reg().lock);
  reg().failOpenAt = nth;
  reg().failOpenError = error;
}

void failOpenOf(std::u16string_view path, LONG error) {
  std::lock_guard<std::mutex> g(reg().lock);
  auto node = controlNode(path, false);
  // An existing key is stored under its full path, so HKLM\SYSTEM becomes
  // HKEY_LOCAL_MACHINE\SYSTEM, the form openKey looks up.
  std::u16string full = node ? pathOf(node) : std::u16string(path);
  reg().failOpenPaths[full] = error;
}

void failQuery(uint32_t nth, LONG error) {
  std::lock_guard<std::mutex> g(reg().lock);
  reg().failQueryAt = nth;
  reg().failQueryError = error;
}

}  // namespace winsim::registry

using namespace winsim::detail;

extern "C" {

LONG RegOpenKeyExW(HKEY key, LPCWSTR subKey, DWORD, REGSAM access, PHKEY result) {
  return openKey("RegOpenKeyExW", key, false, subKey, access, result, false);
}

LONG RegOpenKeyW(HKEY key, LPCWSTR subKey, PHKEY result) {
  // The last argument makes a null or empty subkey return `key` itself.
  return openKey("RegOpenKeyW", key, false, subKey, MAXIMUM_ALLOWED, result, true);
}

LONG RegOpenCurrentUser(REGSAM access, PHKEY result) {
  return openKey("RegOpenCurrentUser", nullptr, true, nullptr, access, result, false);
}

LONG RegQueryValueExW(HKEY key, LPCWSTR valueName, LPDWORD reserved, LPDWORD type, LPBYTE data, LPDWORD dataBytes) {
  std::u16string processSid = processUserSid();
  std::shared_ptr<KeyHandle> handle = isPredefined(key) ? nullptr : lookupAs<KeyHandle>(key);
  auto& r = reg();
  std::lock_guard<std::mutex> g(r.lock);
  winsim::registry::ValueQuery record{"RegQueryValueExW", {}, std::u16string(viewOf(valueName)), data != nullptr,
                                      dataBytes ? *dataBytes : 0, ERROR_SUCCESS};
  Resolved base = resolve(key, processSid, handle);
  LONG error = ERROR_SUCCESS;
  if (!base.valid)
    error = ERROR_INVALID_HANDLE;
  else if (!base.node)
    error = ERROR_FILE_NOT_FOUND;
  else if (base.node->deleted)
    error = ERROR_KEY_DELETED;
  // Set for a deleted key as well, so the record still names the key that was queried.
  if (base.node) record.path = pathOf(base.node);
  // Comes before the access and argument checks, so a query that those would refuse still counts.
  if (!error && countDown(r.failQueryAt)) error = r.failQueryError;
  if (!error && !mayQuery(base.access)) error = ERROR_ACCESS_DENIED;
  if (!error && (reserved || (data && !dataBytes))) error = ERROR_INVALID_PARAMETER;
  if (!error) error = readValue(base.node->value(record.name), type, data, dataBytes);
  record.result = error;
  if (r.queries.size() < kRecordLimit) r.queries.push_back(record);
  return finish(error);
}

LONG RegQueryValueW(HKEY key, LPCWSTR subKey, LPWSTR data, PLONG dataBytes) {
  std::u16string processSid = processUserSid();
  std::shared_ptr<KeyHandle> handle = isPredefined(key) ? nullptr : lookupAs<KeyHandle>(key);
  auto& r = reg();
  std::lock_guard<std::mutex> g(r.lock);
  winsim::registry::ValueQuery record{"RegQueryValueW", {}, u"", data != nullptr,
                                      dataBytes ? static_cast<DWORD>(*dataBytes) : 0, ERROR_SUCCESS};
  Resolved base = resolve(key, processSid, handle);
  LONG error = ERROR_SUCCESS;
  std::shared_ptr<Node> node;
  std::u16string sub(viewOf(subKey));
  if (!base.valid) {
    error = ERROR_INVALID_HANDLE;
  } else if (!base.node || base.node->deleted) {
    error = base.node ? ERROR_KEY_DELETED : ERROR_FILE_NOT_FOUND;
  } else {
    record.path = pathOf(base.node) + (sub.empty() ? u"" : u"\\" + sub);
    std::vector<std::u16string_view> names;
    if (!splitNames(sub, names))
      error = ERROR_BAD_PATHNAME;
    else if (!(node = descend(base.node, names)))
      error = ERROR_FILE_NOT_FOUND;
    // Reading the key itself needs query access on the handle; a subkey is opened anew.
    else if (sub.empty() && !mayQuery(base.access))
      error = ERROR_ACCESS_DENIED;
  }
  // Here the count is reached only after the handle, path and access checks have passed.
  if (!error && countDown(r.failQueryAt)) error = r.failQueryError;
  if (!error && data && !dataBytes) error = ERROR_INVALID_PARAMETER;
  if (!error) {
    // Every key has a default text: an unset one reads as the empty text.
    Value empty{u"", REG_SZ, {0, 0}};
    Value* value = node->value(u"");
    if (!value) value = &empty;
    // This call has no way to return a type, so a value that is not text is refused and the
    // caller's size is left alone.
    if (value->type != REG_SZ && value->type != REG_EXPAND_SZ) {
      error = ERROR_INVALID_DATA;
    } else {
      // readValue needs a DWORD to write to, while the caller has a LONG or none at all; the local
      // is copied back only when there is somewhere to put it.
      DWORD bytes = dataBytes ? static_cast<DWORD>(*dataBytes) : 0;
      error = readValue(value, nullptr, reinterpret_cast<LPBYTE>(data), &bytes);
      if (dataBytes) *dataBytes = static_cast<LONG>(bytes);
    }
  }
  record.result = error;
  if (r.queries.size() < kRecordLimit) r.queries.push_back(record);
  return finish(error);
}

LONG RegCloseKey(HKEY key) {
  // Predefined keys were never registered, so there is nothing to close; passing one to
  // CloseHandle would report a fault.
  if (isPredefined(key)) return finish(ERROR_SUCCESS);
  // The typed lookup keeps a handle of another kind, such as an event, from being closed through
  // this call.
  if (!lookupAs<KeyHandle>(key)) {
    winsim::reportFault("RegCloseKey of an unknown or already closed key");
    return finish(ERROR_INVALID_HANDLE);
  }
  CloseHandle(key);
  return finish(ERROR_SUCCESS);
}

}  // extern "C"
