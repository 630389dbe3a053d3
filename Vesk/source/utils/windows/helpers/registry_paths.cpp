#include "utils/windows/helpers/registry_paths.h"

#include <cstring>
#include <stdexcept>
#include <string_view>
#include <utility>

namespace solvik::vesk {
namespace {

struct RegistryAlias {
  const char16_t* alias;
  uint32_t length;
  bool foldControlSet;
  const char16_t* kernelPrefix;
};

// Tried in this order; the first alias that prefixes the path wins. Constant data, so
// no first use has to fill it and no thread can see it half made.
constexpr RegistryAlias kAliases[] = {
    {u"hkey_local_machine", 18, true, u"\\registry\\machine"},
    {u"hklm", 4, true, u"\\registry\\machine"},
    {u"hkey_users", 10, false, u"\\registry\\user"},
    {u"hkey_current_user", 17, false, u"\\registry\\user\\*"},
    {u"hkcu", 4, false, u"\\registry\\user\\*"},
    {u"hkey_current_config", 19, false, u"\\registry\\machine\\system\\controlset???"},
    {u"hkey_classes_root", 17, false, u"\\registry\\machine\\software\\classes"},
    {u"hkcr", 4, false, u"\\registry\\machine\\software\\classes"},
};

constexpr char16_t asciiLower(char16_t c) { return c >= u'A' && c <= u'Z' ? char16_t(c + 0x20) : c; }

// The first `length` characters of `text` equal the lower-case ASCII `prefix`, ASCII
// case ignored. Stops at the text's terminator.
bool hasPrefixNoCase(const char16_t* text, const char16_t* prefix, uint32_t length) {
  for (uint32_t i = 0; i < length; ++i) {
    if (text[i] == 0 || asciiLower(text[i]) != prefix[i]) return false;
  }
  return true;
}

uint32_t lengthOf(const char16_t* text) { return static_cast<uint32_t>(std::char_traits<char16_t>::length(text)); }

// Replaces `count` characters at `position` (cut at the end) by `text`, as the
// framework string's replace does.
void replaceAt(oru::wstring_t& s, uint32_t position, uint32_t count, std::u16string_view text) {
  if (position > s.size()) throw std::out_of_range("oru::basic_string_t::replace");
  uint32_t rest = s.size() - position;
  if (count > rest) count = rest;
  oru::wstring_t result(s.allocator());
  result.reserve(s.size() - count + static_cast<uint32_t>(text.size()));
  result.append(s.data(), position);
  result.append(text);
  result.append(s.data() + position + count, rest - count);
  s.swap(result);
}

// Puts `text` right after the first occurrence of `marker`; false when there is none.
bool insertAfter(oru::wstring_t& s, std::u16string_view marker, std::u16string_view text) {
  size_t at = s.view().find(marker);
  if (at == std::u16string_view::npos) return false;
  replaceAt(s, static_cast<uint32_t>(at + marker.size()), 0, text);
  return true;
}

}  // namespace

bool UserRegPath2Kernel(const char16_t* userPath, oru::wstring_t& out) {
  if (userPath == nullptr || *userPath == 0) return false;
  // Built apart: the path may be the output's own text.
  oru::wstring_t result(out.allocator());
  const RegistryAlias* row = nullptr;
  for (const auto& alias : kAliases) {
    if (hasPrefixNoCase(userPath, alias.alias, alias.length)) {
      row = &alias;
      break;
    }
  }
  if (row == nullptr) {
    result.assign(userPath);
  } else {
    result.assign(row->kernelPrefix);
    result.append(userPath + row->length);
    if (row->foldControlSet) NormalizeControlSet(result);
  }
  out.swap(result);
  return true;
}

void NormalizeControlSet(oru::wstring_t& path) {
  static constexpr std::u16string_view kCurrent = u"\\system\\currentcontrolset";
  size_t at = path.view().find(kCurrent);
  if (at == std::u16string_view::npos) return;
  replaceAt(path, static_cast<uint32_t>(at), static_cast<uint32_t>(kCurrent.size()), u"\\system\\controlset???");
}

bool MakeWow64RegistryPath(const char16_t* path, oru::wstring_t& out) {
  if (path == nullptr) return false;
  oru::wstring_t lowered(path, lengthOf(path), out.allocator());
  // A-Z only: other letters stay as they are, as the runtime's default mapping does.
  for (char16_t& c : lowered) c = asciiLower(c);
  bool changed = insertAfter(lowered, u"\\software\\classes\\", u"wow6432node\\") ||
                 insertAfter(lowered, u"\\software\\", u"wow6432node\\");
  out.swap(lowered);
  return changed;
}

bool KernelRegPathToUser(const char16_t* kernelPath, WideBuffer* out) {
  if (kernelPath == nullptr || out == nullptr) return false;
  uint32_t length = lengthOf(kernelPath);
  WideBuffer buffer(new char16_t[length + 10]);
  const char16_t* rest = kernelPath;
  const char16_t* userRoot = u"";
  if (hasPrefixNoCase(kernelPath, u"\\registry\\machine", 17)) {
    userRoot = u"hklm";
    rest = kernelPath + 17;
  } else if (hasPrefixNoCase(kernelPath, u"\\registry\\user", 14)) {
    userRoot = u"hkey_users";
    rest = kernelPath + 14;
  }
  uint32_t rootLength = lengthOf(userRoot);
  std::memcpy(buffer.get(), userRoot, rootLength * sizeof(char16_t));
  std::memcpy(buffer.get() + rootLength, rest, (lengthOf(rest) + 1) * sizeof(char16_t));
  *out = std::move(buffer);
  return true;
}

}  // namespace solvik::vesk
