#include "utils/windows/helpers/path_strings.h"

#include <cstring>
#include <new>
#include <utility>

#include "vesk_platform/win32.h"

namespace solvik::vesk::path_strings {
namespace {

constexpr char16_t asciiLower(char16_t c) { return c >= u'A' && c <= u'Z' ? char16_t(c + 0x20) : c; }

WideBuffer allocate(uint32_t characters) { return WideBuffer(new (std::nothrow) char16_t[characters]); }

}  // namespace

uint32_t length(const char16_t* text) {
  if (text == nullptr) return 0;
  uint32_t n = 0;
  while (text[n]) ++n;
  return n;
}

void copy(char16_t* destination, const char16_t* source) {
  std::memcpy(destination, source, (length(source) + 1) * sizeof(char16_t));
}

void append(char16_t* destination, const char16_t* source) { copy(destination + length(destination), source); }

int compareN(const char16_t* first, const char16_t* second, uint32_t n) {
  if (second == nullptr || first == nullptr) return 1;
  for (uint32_t i = 0; i < n; ++i) {
    if (first[i] != second[i]) return first[i] < second[i] ? -1 : 1;
    if (first[i] == 0) return 0;
  }
  return 0;
}

const char16_t* find(const char16_t* text, const char16_t* part) {
  if (text == nullptr || part == nullptr) return nullptr;
  uint32_t n = length(part);
  for (const char16_t* p = text;; ++p) {
    if (compareN(p, part, n) == 0) return p;
    if (*p == 0) return nullptr;
  }
}

WideBuffer concatenate(WideBuffer first, const char16_t* second) {
  // A null first text is a failed allocation before this one: passed on, so calls chain.
  if (first == nullptr) return nullptr;
  uint32_t a = length(first.get());
  uint32_t b = length(second);
  WideBuffer joined = allocate(a + b + 4);
  if (joined != nullptr) {
    std::memcpy(joined.get(), first.get(), a * sizeof(char16_t));
    std::memcpy(joined.get() + a, second ? second : u"", b * sizeof(char16_t));
    joined[a + b] = 0;
  }
  first.reset();
  return joined;
}

WideBuffer duplicate(const char16_t* text) {
  if (text == nullptr) return nullptr;
  uint32_t n = length(text);
  WideBuffer copied = allocate(n + 1);
  if (copied != nullptr) std::memcpy(copied.get(), text, (n + 1) * sizeof(char16_t));
  return copied;
}

int compareFirst12NoCase(const char16_t* first, const char16_t* second) {
  for (int i = 0; i < 12; ++i) {
    char16_t a = asciiLower(first[i]);
    char16_t b = asciiLower(second[i]);
    if (a != b) return a < b ? -1 : 1;
    if (a == 0) return 0;
  }
  return 0;
}

WideBuffer longPathName(const char16_t* path) {
  constexpr DWORD kFirst = 512;
  WideBuffer buffer = allocate(kFirst);
  if (buffer == nullptr) return nullptr;
  DWORD result = GetLongPathNameW(path, buffer.get(), kFirst);
  if (result == 0) {
    buffer.reset();
    return duplicate(path);
  }
  if (result < kFirst) {
    WideBuffer copied = duplicate(buffer.get());
    buffer.reset();
    return copied;
  }
  buffer.reset();
  DWORD size = result;
  buffer = allocate(size);
  if (buffer == nullptr) return nullptr;
  result = GetLongPathNameW(path, buffer.get(), size);
  if (result == 0 || result >= size) {
    buffer.reset();
    return duplicate(path);
  }
  return buffer;
}

bool isUncLike(const char16_t* text) {
  if (text == nullptr) return false;
  return (text[0] == u'\\' && text[1] == u'\\') ||
         (text[0] == u'U' && text[1] == u'N' && text[2] == u'C' && text[3] == u'\\');
}

const char16_t* skipNtPrefix(const char16_t* text) {
  if (text == nullptr) return nullptr;
  if (text[0] == u'\\' && (text[1] == u'\\' || text[1] == u'?') && text[2] == u'?' &&
      text[3] == u'\\') {
    const char16_t* p = text + 4;
    while (*p == u'\\') ++p;
    return p;
  }
  return text;
}

bool stripPrefix(WideBuffer* held, const char16_t* prefix) {
  if (held == nullptr || *held == nullptr) return false;
  char16_t* text = held->get();
  uint32_t n = length(prefix);
  if (compareN(text, prefix, n) != 0) return false;
  WideBuffer rest = duplicate(text + n);
  if (rest == nullptr) {
    // No memory for the copy: the same text, moved down in place.
    std::memmove(text, text + n, (length(text + n) + 1) * sizeof(char16_t));
    return true;
  }
  *held = std::move(rest);
  return true;
}

WideBuffer expandEnvironment(const char16_t* text) {
  DWORD needed = ExpandEnvironmentStringsW(text, nullptr, 0);
  if (needed == 0) return nullptr;
  WideBuffer buffer = allocate(needed + 1);
  if (buffer == nullptr) return nullptr;
  DWORD written = ExpandEnvironmentStringsW(text, buffer.get(), needed + 1);
  if (written == 0 || written > needed + 1) return nullptr;
  return buffer;
}

}  // namespace solvik::vesk::path_strings
