#include "utils/windows/helpers/path_strings.h"

#include <cstring>
#include <new>

#include "vesk_platform/win32.h"

namespace solvik::vesk::path_strings {
namespace {

constexpr char16_t asciiLower(char16_t c) { return c >= u'A' && c <= u'Z' ? char16_t(c + 0x20) : c; }

char16_t* allocate(uint32_t characters) { return new (std::nothrow) char16_t[characters]; }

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

char16_t* concatenate(char16_t* first, const char16_t* second) {
  // A null first text is a failed allocation before this one: passed on, so calls chain.
  if (first == nullptr) return nullptr;
  uint32_t a = length(first);
  uint32_t b = length(second);
  char16_t* joined = allocate(a + b + 4);
  if (joined != nullptr) {
    std::memcpy(joined, first, a * sizeof(char16_t));
    std::memcpy(joined + a, second ? second : u"", b * sizeof(char16_t));
    joined[a + b] = 0;
  }
  delete[] first;
  return joined;
}

char16_t* duplicate(const char16_t* text) {
  if (text == nullptr) return nullptr;
  uint32_t n = length(text);
  char16_t* copied = allocate(n + 1);
  if (copied != nullptr) std::memcpy(copied, text, (n + 1) * sizeof(char16_t));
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

char16_t* longPathName(const char16_t* path) {
  constexpr DWORD kFirst = 512;
  char16_t* buffer = allocate(kFirst);
  if (buffer == nullptr) return nullptr;
  DWORD result = GetLongPathNameW(path, buffer, kFirst);
  if (result == 0) {
    delete[] buffer;
    return duplicate(path);
  }
  if (result < kFirst) {
    char16_t* copied = duplicate(buffer);
    delete[] buffer;
    return copied;
  }
  delete[] buffer;
  DWORD size = result;
  buffer = allocate(size);
  if (buffer == nullptr) return nullptr;
  result = GetLongPathNameW(path, buffer, size);
  if (result == 0 || result >= size) {
    delete[] buffer;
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

bool stripPrefix(char16_t** held, const char16_t* prefix) {
  if (held == nullptr || *held == nullptr) return false;
  uint32_t n = length(prefix);
  if (compareN(*held, prefix, n) != 0) return false;
  char16_t* rest = duplicate(*held + n);
  if (rest == nullptr) {
    // No memory for the copy: the same text, moved down in place.
    std::memmove(*held, *held + n, (length(*held + n) + 1) * sizeof(char16_t));
    return true;
  }
  delete[] *held;
  *held = rest;
  return true;
}

char16_t* expandEnvironment(const char16_t* text) {
  DWORD needed = ExpandEnvironmentStringsW(text, nullptr, 0);
  if (needed == 0) return nullptr;
  char16_t* buffer = allocate(needed + 1);
  if (buffer == nullptr) return nullptr;
  DWORD written = ExpandEnvironmentStringsW(text, buffer, needed + 1);
  if (written == 0 || written > needed + 1) {
    delete[] buffer;
    return nullptr;
  }
  return buffer;
}

}  // namespace solvik::vesk::path_strings
