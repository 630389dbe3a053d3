// The simulated file system: file table, short names, CharUpperW and volumes.
#include <cstring>
#include <map>
#include <mutex>

#include "platform/windows/files.h"
#include "platform/windows/files_control.h"
#include "platform/windows/machine.h"
#include "platform/windows/reset_hooks.h"
#include "platform/windows/wtext.h"

namespace winsim::detail {
namespace {

constexpr DWORD kErrorBadLength = 24;

struct Files {
  std::mutex lock;
  std::map<std::u16string, DWORD, NoCaseLess> entries;      // path -> attributes
  std::map<std::u16string, std::u16string, NoCaseLess> shortNames;  // long parent\SHORT -> long element
  std::vector<files::Volume> volumes;

  std::vector<std::u16string> attributeQueries;
  uint32_t failAttributesAt = 0;
  DWORD failAttributesError = 0;
  uint32_t longPathCalls = 0;
  uint32_t failLongPathAt = 0;
  DWORD failLongPathError = 0;
  bool charUpperOther = false;
  uint32_t charUpperCalls = 0;
  uint32_t volumeCalls = 0;
  uint32_t failVolumeAt = 0;
  DWORD failVolumeError = 0;
};

Files& fs() {
  static Files* f = new Files;
  return *f;
}

// Backslashes only, and no trailing backslash except after a drive ("C:\").
std::u16string canonical(std::u16string_view path) {
  std::u16string out(path);
  for (auto& c : out)
    if (c == u'/') c = u'\\';
  while (out.size() > 1 && out.back() == u'\\' && !(out.size() == 3 && out[1] == u':')) out.pop_back();
  return out;
}

const files::Volume* volumeAt(std::u16string_view root) {
  std::u16string want = canonical(root);
  for (auto& v : fs().volumes)
    if (equalNoCase(canonical(v.root), want)) return &v;
  return nullptr;
}

// Caller holds the lock.
DWORD attributesNoLock(std::u16string_view path) {
  std::u16string p = canonical(path);
  if (p.empty()) return INVALID_FILE_ATTRIBUTES;
  auto& entries = fs().entries;
  auto it = entries.find(p);
  if (it != entries.end()) return it->second;
  if (volumeAt(p)) return FILE_ATTRIBUTE_DIRECTORY;
  // A folder above some entry.
  std::u16string prefix = p.back() == u'\\' ? p : p + u"\\";
  auto above = entries.lower_bound(prefix);
  if (above != entries.end() && startsWithNoCase(above->first, prefix)) return FILE_ATTRIBUTE_DIRECTORY;
  return INVALID_FILE_ATTRIBUTES;
}

void addEntryNoLock(std::u16string_view path, DWORD attributes) {
  std::u16string p = canonical(path);
  auto it = fs().entries.find(p);
  if (it != fs().entries.end())
    it->second = attributes;
  else
    fs().entries.emplace(p, attributes);
}

void resetFiles() {
  auto& f = fs();
  std::lock_guard<std::mutex> g(f.lock);
  f.entries.clear();
  f.shortNames.clear();
  for (auto* dir : {u"C:\\Windows", u"C:\\Windows\\system32", u"C:\\Windows\\system32\\drivers",
                    u"C:\\Program Files", u"C:\\ProgramData"})
    addEntryNoLock(dir, FILE_ATTRIBUTE_DIRECTORY);
  addEntryNoLock(u"C:\\Windows\\system32\\cmd.exe", FILE_ATTRIBUTE_ARCHIVE);
  f.volumes = {files::Volume{u"C:\\", u"\\Device\\HarddiskVolume2", u"NTFS", u"System", 0x1C2B3A49}};
  f.attributeQueries.clear();
  f.failAttributesAt = 0;
  f.longPathCalls = 0;
  f.failLongPathAt = 0;
  f.charUpperOther = false;
  f.charUpperCalls = 0;
  f.volumeCalls = 0;
  f.failVolumeAt = 0;
}

ResetHook filesReset(&resetFiles);

// Copies `text` with its terminator when it fits in `size` characters; the Win32 rule
// for text results: the length without the terminator on success, else the size needed.
DWORD handBack(const std::u16string& text, LPWSTR buffer, DWORD size) {
  DWORD needed = static_cast<DWORD>(text.size() + 1);
  if (!buffer || size < needed) return needed;
  std::memcpy(buffer, text.c_str(), needed * sizeof(char16_t));
  return needed - 1;
}

bool copyOut(const std::u16string& text, LPWSTR buffer, DWORD size) {
  if (!buffer) return true;
  if (size < text.size() + 1) return false;
  std::memcpy(buffer, text.c_str(), (text.size() + 1) * sizeof(char16_t));
  return true;
}

}  // namespace

DWORD fileAttributesOf(std::u16string_view path) {
  std::lock_guard<std::mutex> g(fs().lock);
  return attributesNoLock(path);
}

bool setFileAttributesOf(std::u16string_view path, DWORD attributes) {
  std::lock_guard<std::mutex> g(fs().lock);
  auto it = fs().entries.find(canonical(path));
  if (it == fs().entries.end()) return false;
  it->second = attributes;
  return true;
}

bool removeFileEntry(std::u16string_view path) {
  std::lock_guard<std::mutex> g(fs().lock);
  return fs().entries.erase(canonical(path)) != 0;
}

}  // namespace winsim::detail

namespace winsim::files {

using namespace winsim::detail;

void addFile(std::u16string_view path, DWORD attributes) {
  std::lock_guard<std::mutex> g(fs().lock);
  addEntryNoLock(path, attributes);
}

void addDirectory(std::u16string_view path) { addFile(path, FILE_ATTRIBUTE_DIRECTORY); }

bool removeFile(std::u16string_view path) { return removeFileEntry(path); }

bool exists(std::u16string_view path) { return fileAttributesOf(path) != INVALID_FILE_ATTRIBUTES; }

DWORD attributes(std::u16string_view path) { return fileAttributesOf(path); }

std::vector<std::u16string> attributeQueries() {
  std::lock_guard<std::mutex> g(fs().lock);
  return fs().attributeQueries;
}

void failAttributes(uint32_t nth, DWORD error) {
  std::lock_guard<std::mutex> g(fs().lock);
  fs().failAttributesAt = nth;
  fs().failAttributesError = error;
}

void setShortName(std::u16string_view longPath, std::u16string_view shortName) {
  std::u16string p = canonical(longPath);
  size_t cut = p.rfind(u'\\');
  if (cut == std::u16string::npos || cut + 1 >= p.size()) {
    reportFault("files: a short name needs a full long path, not '" + narrow(longPath) + "'");
    return;
  }
  std::lock_guard<std::mutex> g(fs().lock);
  fs().shortNames[p.substr(0, cut + 1) + std::u16string(shortName)] = p.substr(cut + 1);
}

uint32_t longPathCalls() {
  std::lock_guard<std::mutex> g(fs().lock);
  return fs().longPathCalls;
}

void failLongPath(uint32_t nth, DWORD error) {
  std::lock_guard<std::mutex> g(fs().lock);
  fs().failLongPathAt = nth;
  fs().failLongPathError = error;
}

void setCharUpperReturnsOther(bool on) {
  std::lock_guard<std::mutex> g(fs().lock);
  fs().charUpperOther = on;
}

uint32_t charUpperCalls() {
  std::lock_guard<std::mutex> g(fs().lock);
  return fs().charUpperCalls;
}

void addVolume(const Volume& volume) {
  std::lock_guard<std::mutex> g(fs().lock);
  for (auto& v : fs().volumes)
    if (equalNoCase(canonical(v.root), canonical(volume.root))) {
      v = volume;
      return;
    }
  fs().volumes.push_back(volume);
}

bool removeVolume(std::u16string_view root) {
  std::lock_guard<std::mutex> g(fs().lock);
  auto& vs = fs().volumes;
  for (auto it = vs.begin(); it != vs.end(); ++it)
    if (equalNoCase(canonical(it->root), canonical(root))) {
      vs.erase(it);
      return true;
    }
  return false;
}

std::vector<Volume> volumes() {
  std::lock_guard<std::mutex> g(fs().lock);
  return fs().volumes;
}

uint32_t volumeInformationCalls() {
  std::lock_guard<std::mutex> g(fs().lock);
  return fs().volumeCalls;
}

void failVolumeInformation(uint32_t nth, DWORD error) {
  std::lock_guard<std::mutex> g(fs().lock);
  fs().failVolumeAt = nth;
  fs().failVolumeError = error;
}

}  // namespace winsim::files

using namespace winsim::detail;

extern "C" {

DWORD GetFileAttributesW(LPCWSTR fileName) {
  auto& f = fs();
  std::lock_guard<std::mutex> g(f.lock);
  if (f.attributeQueries.size() < kRecordLimit) f.attributeQueries.emplace_back(viewOf(fileName));
  if (countDown(f.failAttributesAt)) {
    SetLastError(f.failAttributesError);
    return INVALID_FILE_ATTRIBUTES;
  }
  DWORD attributes = fileName ? attributesNoLock(fileName) : INVALID_FILE_ATTRIBUTES;
  if (attributes == INVALID_FILE_ATTRIBUTES) SetLastError(fileName ? ERROR_FILE_NOT_FOUND : ERROR_INVALID_PARAMETER);
  return attributes;
}

DWORD GetLongPathNameW(LPCWSTR shortPath, LPWSTR longPath, DWORD size) {
  auto& f = fs();
  std::u16string out;
  {
    std::lock_guard<std::mutex> g(f.lock);
    ++f.longPathCalls;
    if (countDown(f.failLongPathAt)) {
      SetLastError(f.failLongPathError);
      return 0;
    }
    if (!shortPath) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return 0;
    }
    // Element by element: a known short name under the long path so far is replaced.
    std::u16string_view in(shortPath);
    size_t i = 0;
    while (i < in.size()) {
      if (in[i] == u'\\' || in[i] == u'/') {
        out += in[i++];
        continue;
      }
      size_t end = in.find_first_of(u"\\/", i);
      if (end == std::u16string_view::npos) end = in.size();
      std::u16string element(in.substr(i, end - i));
      std::u16string parent = canonical(out);
      if (!parent.empty() && parent.back() != u'\\') parent += u'\\';
      auto known = f.shortNames.find(parent + element);
      if (known != f.shortNames.end() && !out.empty()) element = known->second;
      out += element;
      i = end;
    }
    if (attributesNoLock(out) == INVALID_FILE_ATTRIBUTES) {
      SetLastError(ERROR_FILE_NOT_FOUND);
      return 0;
    }
  }
  return handBack(out, longPath, size);
}

LPWSTR CharUpperW(LPWSTR text) {
  static char16_t elsewhere[2] = {0, 0};
  bool other;
  {
    std::lock_guard<std::mutex> g(fs().lock);
    ++fs().charUpperCalls;
    other = fs().charUpperOther;
  }
  auto value = reinterpret_cast<uintptr_t>(text);
  if (value <= 0xFFFF) return reinterpret_cast<LPWSTR>(static_cast<uintptr_t>(vesk::text::toUpper(char16_t(value))));
  if (other) return elsewhere;
  for (LPWSTR p = text; *p; ++p) *p = vesk::text::toUpper(*p);
  return text;
}

BOOL GetVolumeInformationW(LPCWSTR rootPath, LPWSTR volumeName, DWORD volumeNameSize, LPDWORD serialNumber,
                           LPDWORD maximumComponentLength, LPDWORD fileSystemFlags, LPWSTR fileSystemName,
                           DWORD fileSystemNameSize) {
  auto& f = fs();
  std::lock_guard<std::mutex> g(f.lock);
  ++f.volumeCalls;
  if (countDown(f.failVolumeAt)) {
    SetLastError(f.failVolumeError);
    return FALSE;
  }
  // Only a root with its closing backslash names a volume, as on Windows.
  std::u16string_view root = viewOf(rootPath);
  const winsim::files::Volume* volume = root.empty() || root.back() != u'\\' ? nullptr : volumeAt(root);
  if (!volume) {
    SetLastError(ERROR_PATH_NOT_FOUND);
    return FALSE;
  }
  if (!copyOut(volume->label, volumeName, volumeNameSize) ||
      !copyOut(volume->fileSystem, fileSystemName, fileSystemNameSize)) {
    SetLastError(kErrorBadLength);
    return FALSE;
  }
  if (serialNumber) *serialNumber = volume->serial;
  if (maximumComponentLength) *maximumComponentLength = 255;
  if (fileSystemFlags) *fileSystemFlags = 0x00000007;  // case-sensitive search, case kept, Unicode names
  return TRUE;
}

}  // extern "C"
