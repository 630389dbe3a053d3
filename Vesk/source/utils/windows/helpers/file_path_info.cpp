#include "utils/windows/helpers/file_path_info.h"

#include <cstring>
#include <utility>

#include "utils/windows/helpers/path_strings.h"

namespace solvik::vesk {
namespace ps = path_strings;
namespace {

// s becomes `head` followed by the text from `skip` on; false (s released, null) when
// no memory is left.
bool replaceHead(WideBuffer& s, const char16_t* head, uint32_t skip) {
  s = ps::concatenate(ps::duplicate(head), s.get() + skip);
  return s != nullptr;
}

void eraseAt(char16_t* s, uint32_t from, uint32_t to) {
  std::memmove(s + from, s + to, (ps::length(s + to) + 1) * sizeof(char16_t));
}

// "\" + dots + "\": one dot goes with its backslash; two or more take the element
// before them along, unless that element starts the text (no backslash before it, or
// its backslash is the first or second character). The search goes on from the place
// of the removal.
void removeDotElements(char16_t* s) {
  uint32_t position = 0;
  for (;;) {
    uint32_t n = ps::length(s);
    uint32_t i = position;
    uint32_t end = 0;
    for (; i < n; ++i) {
      if (s[i] != u'\\') continue;
      end = i + 1;
      while (s[end] == u'.') ++end;
      if (end > i + 1 && s[end] == u'\\') break;
    }
    if (i >= n) return;
    uint32_t from = i;
    if (end - i - 1 >= 2) {
      uint32_t k = i;
      while (k > 0 && s[k - 1] != u'\\') --k;
      // k - 1 is the backslash starting the element before, when there is one.
      if (k >= 3) from = k - 1;
    }
    eraseAt(s, from, end);
    position = from;
  }
}

void slashesToBackslashes(char16_t* s) {
  for (; *s; ++s)
    if (*s == u'/') *s = u'\\';
}

bool pairAt(const char16_t* s, uint32_t i) { return s[i] == u'\\' && s[i + 1] == u'\\'; }

// Runs of backslashes become one; a text that starts with two keeps them and drops any
// backslash right after. Only when a doubled backslash stands somewhere other than as
// the text's first two characters.
void collapseBackslashes(char16_t* s) {
  uint32_t n = ps::length(s);
  if (n < 2) return;
  bool leadingPair = pairAt(s, 0);
  uint32_t from = leadingPair ? 2 : 0;
  bool another = false;
  for (uint32_t i = from; i + 1 < n; ++i)
    if (pairAt(s, i)) {
      another = true;
      break;
    }
  if (!another) return;
  uint32_t out = 0;
  uint32_t i = 0;
  if (leadingPair) {
    out = i = 2;
    while (s[i] == u'\\') ++i;
  }
  for (; i < n; ++i) {
    if (s[i] == u'\\' && out > 0 && s[out - 1] == u'\\') continue;
    s[out++] = s[i];
  }
  s[out] = 0;
}

void upperCaseAscii(char16_t* s) {
  for (; *s; ++s)
    if (*s >= u'a' && *s <= u'z') *s = char16_t(*s - 0x20);
}

}  // namespace

FilePathInfo::FilePathInfo(const void* driverContext, const char16_t* path) { reset(driverContext, path); }

FilePathInfo::~FilePathInfo() { release(); }

void FilePathInfo::release() {
  m_source.reset();
  m_normalized.reset();
}

bool FilePathInfo::reset(const void* driverContext, const char16_t* path) {
  release();
  m_context = driverContext;
  m_attributes = kAttributesNotRead;
  m_source = ps::duplicate(path);
  return path == nullptr || m_source != nullptr;
}

const char16_t* FilePathInfo::getNormalizedPath() {
  if (m_normalized == nullptr && m_source != nullptr) m_normalized = normalize();
  return m_normalized.get();
}

DWORD FilePathInfo::getAttributes() {
  if (m_attributes != kAttributesNotRead) return m_attributes;
  const char16_t* path = getNormalizedPath();
  if (path == nullptr) return INVALID_FILE_ATTRIBUTES;  // not kept: a later call may have memory
  m_attributes = GetFileAttributesW(path);
  return m_attributes;
}

WideBuffer FilePathInfo::normalize() const {
  // The NT prefixes \\?\ and \??\ go, with the backslashes after them.
  WideBuffer s = ps::duplicate(ps::skipNtPrefix(m_source.get()));
  if (s == nullptr) return nullptr;
  // UNC\server\share is \\server\share.
  if (s[0] == u'U' && s[1] == u'N' && s[2] == u'C' && s[3] == u'\\' && !replaceHead(s, u"\\\\", 4)) return nullptr;
  // \SystemRoot\ is the Windows folder.
  if (ps::compareFirst12NoCase(s.get(), u"\\systemroot\\") == 0) {
    WideBuffer root = ps::expandEnvironment(u"%systemroot%\\");
    if (root != nullptr) {
      s = ps::concatenate(std::move(root), s.get() + 12);
      if (s == nullptr) return nullptr;
    }
  }
  // Environment variables anywhere; a failed expansion keeps the text as it is.
  if (ps::find(s.get(), u"%") != nullptr) {
    WideBuffer expanded = ps::expandEnvironment(s.get());
    if (expanded != nullptr) s = std::move(expanded);
  }
  // Short names expanded, except on shares.
  if (ps::find(s.get(), u"~") != nullptr && !ps::isUncLike(s.get())) {
    s = ps::longPathName(s.get());
    if (s == nullptr) return nullptr;
  }
  // The element edits run on the expanded text: an expansion may bring "." and ".."
  // elements, forward slashes and doubled separators of its own.
  removeDotElements(s.get());
  slashesToBackslashes(s.get());
  collapseBackslashes(s.get());
  if (m_context != nullptr) {
    // The driver's \\globalroot\ form names the same object with one backslash.
    if (ps::compareFirst12NoCase(s.get(), u"\\\\globalroot\\") == 0) eraseAt(s.get(), 0, 1);
    // Every letter through the system's mapping, ASCII when it answers elsewhere.
    if (CharUpperW(s.get()) != s.get()) upperCaseAscii(s.get());
  } else {
    upperCaseAscii(s.get());  // without a driver context: ASCII letters only
  }
  return s;
}

}  // namespace solvik::vesk
