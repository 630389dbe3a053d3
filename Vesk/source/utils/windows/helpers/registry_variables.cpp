#include "utils/windows/helpers/registry_variables.h"

#include <string_view>
#include <vector>

#include "solvik/common/tessel/root.h"
#include "solvik/common/tessel/trace.h"
#include "vesk_platform/win32.h"

namespace solvik::vesk {
namespace {

struct RootName {
  std::u16string_view name;
  HKEY key;
  uint32_t skipped;  // the name and the separator after it
};

// Tried in this order, each compared over its own length.
const RootName kRoots[] = {
    {u"hklm", HKEY_LOCAL_MACHINE, 5},        {u"hkey_local_machine", HKEY_LOCAL_MACHINE, 19},
    {u"hkcr", HKEY_CLASSES_ROOT, 5},         {u"hkey_classes_root", HKEY_CLASSES_ROOT, 18},
    {u"hkcu", HKEY_CURRENT_USER, 5},         {u"hkey_current_user", HKEY_CURRENT_USER, 18},
    {u"hkey_users", HKEY_USERS, 11},
};

char16_t lowerAscii(char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c - u'A' + u'a') : c; }

bool startsWithIgnoringCase(std::u16string_view text, std::u16string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i)
    if (lowerAscii(text[i]) != prefix[i]) return false;
  return true;
}

const RootName* findRoot(std::u16string_view keyPath) {
  for (const RootName& root : kRoots)
    if (startsWithIgnoringCase(keyPath, root.name)) return &root;
  return nullptr;
}

// Reads the value into `text` (terminator dropped); a Windows error number otherwise,
// 0 with an empty text for a value of 0 bytes.
LONG readStringValue(HKEY key, const char16_t* valueName, oru::wstring_t& text, bool& empty) {
  std::vector<char16_t> buffer(256);
  DWORD type = 0;
  DWORD bytes = 0;
  LONG rc;
  for (;;) {
    bytes = static_cast<DWORD>(buffer.size() * sizeof(char16_t));
    rc = RegQueryValueExW(key, valueName, nullptr, &type, reinterpret_cast<LPBYTE>(buffer.data()), &bytes);
    if (rc != static_cast<LONG>(ERROR_MORE_DATA)) break;
    buffer.resize(buffer.size() * 2);
  }
  empty = false;
  if (rc != static_cast<LONG>(ERROR_SUCCESS)) return rc;
  if (bytes == 0) {
    empty = true;
    return ERROR_SUCCESS;
  }
  if (type != REG_SZ && type != REG_EXPAND_SZ) return ERROR_INVALID_DATA;
  if (bytes % 2 != 0) return ERROR_INVALID_DATA;
  const uint32_t units = bytes / 2;
  if (buffer[units - 1] != 0) return ERROR_INVALID_DATA;
  text.assign(buffer.data(), units - 1);
  return ERROR_SUCCESS;
}

}  // namespace

uint32_t ExpandRegistryVariable(const oru::wstring_t& in, oru::wstring_t& out) try {
  const std::u16string_view text = in.view();
  const size_t caret = text.find(u'^');
  if (caret == std::u16string_view::npos) return 1;
  const size_t first = text.find(u'%');
  if (first == std::u16string_view::npos || first > caret) return 1;
  const size_t last = text.rfind(u'%');
  if (last == std::u16string_view::npos || last < caret) return 1;

  oru::wstring_t keyPath(in.data() + first + 1, static_cast<uint32_t>(caret - first - 1), in.allocator());
  if (keyPath.empty()) return 1;
  oru::wstring_t valueName(in.data() + caret + 1, static_cast<uint32_t>(last - caret - 1), in.allocator());
  oru::wstring_t value(in.allocator());
  if (!ReadRegistryStringValue(keyPath, valueName, value)) return 1;

  // Built apart and assigned last: `out` may be `in`.
  oru::wstring_t result(in.data(), static_cast<uint32_t>(first), in.allocator());
  result.append(value);
  result.append(in.data() + last + 1, static_cast<uint32_t>(text.size() - last - 1));
  out = std::move(result);
  return 0;
} catch (...) {
  // Out of memory while building: the text stays as it was.
  return 1;
}

bool ReadRegistryStringValue(const oru::wstring_t& keyPath, const oru::wstring_t& valueName, oru::wstring_t& out) {
  tessel::IRoot* root = tessel::GetRoot();
  tessel::Trace(root, 400, "vesk\tQuery key '%S' value '%S'", keyPath.c_str(), valueName.c_str());

  const RootName* rootName = findRoot(keyPath.view());
  if (!rootName) {
    tessel::Trace(root, 300, "vesk\tFailed to parse key name");
    return false;
  }
  // The character after the root name is taken as the separator, unchecked. A root
  // name alone has no subkey: the root itself is opened.
  const char16_t* subKey = keyPath.size() > rootName->skipped ? keyPath.c_str() + rootName->skipped : u"";

  HKEY parent = rootName->key;
  HKEY userHive = nullptr;
  if (parent == HKEY_CURRENT_USER) {
    LONG rc = RegOpenCurrentUser(KEY_QUERY_VALUE, &userHive);
    if (rc != static_cast<LONG>(ERROR_SUCCESS)) {
      tessel::Trace(root, 300, "vesk\tFailed to open current user key, error=%d", rc);
      userHive = nullptr;
    } else {
      parent = userHive;
    }
  }

  bool answer = false;
  HKEY key = nullptr;
  LONG rc = RegOpenKeyExW(parent, subKey, 0, KEY_QUERY_VALUE, &key);
  if (rc != static_cast<LONG>(ERROR_SUCCESS)) {
    tessel::Trace(root, 300, "vesk\tFailed to open key, error=%08X", rc);
  } else {
    oru::wstring_t text(out.allocator());
    bool empty = false;
    try {
      rc = readStringValue(key, valueName.c_str(), text, empty);
    } catch (...) {
      rc = ERROR_NOT_ENOUGH_MEMORY;
    }
    if (rc != static_cast<LONG>(ERROR_SUCCESS) || empty) {
      tessel::Trace(root, 300, "vesk\tFailed to query value or it is empty, error=%08X", rc);
    } else {
      out = std::move(text);
      answer = true;
    }
    RegCloseKey(key);
  }
  if (userHive) RegCloseKey(userHive);
  return answer;
}

}  // namespace solvik::vesk
