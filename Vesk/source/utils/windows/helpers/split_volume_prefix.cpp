#include "utils/windows/helpers/split_volume_prefix.h"

namespace solvik::vesk {
namespace {

bool isSeparator(char16_t c) { return c == u'\\' || c == u'/'; }

// The first separator in [from, end), or end.
const char16_t* nextSeparator(const char16_t* from, const char16_t* end) {
  while (from < end && !isSeparator(*from)) ++from;
  return from;
}

// From the separator that ends a server name: the end of the share name after it (the
// separator behind the share, or the end of the path).
const char16_t* afterShare(const char16_t* serverEnd, const char16_t* end) {
  if (serverEnd >= end) return end;
  return nextSeparator(serverEnd + 1, end);
}

}  // namespace

const char16_t* SplitVolumePrefix(const char16_t* begin, const char16_t* end) {
  const auto length = end - begin;
  if (length <= 0) return begin;

  if (!isSeparator(begin[0])) {
    if (length >= 3 && begin[1] == u':' && isSeparator(begin[2])) return begin + 3;
    return begin;  // relative, or C:x
  }
  if (length == 1 || !isSeparator(begin[1])) return begin;  // \dir\x

  // Two leading separators: the name after them ends at s.
  const char16_t* s = nextSeparator(begin + 2, end);
  if (s == end) return end;

  if (s == begin + 3 && (begin[2] == u'?' || begin[2] == u'.')) {
    const char16_t* name = s + 1;
    const auto rest = end - name;
    if (rest >= 3 && name[0] == u'U' && name[1] == u'N' && name[2] == u'C') {
      const char16_t* afterUnc = name + 3;
      if (afterUnc == end || !isSeparator(*afterUnc)) return afterUnc;
      // \\?\UNC\server\share
      return afterShare(nextSeparator(afterUnc + 1, end), end);
    }
    if (rest >= 3 && name[1] == u':' && isSeparator(name[2])) return name + 3;  // \\?\C:\ .
    return nextSeparator(name, end);  // \\.\PhysicalDrive0, \\?\Volume{...}
  }

  return afterShare(s, end);  // \\server\share
}

}  // namespace solvik::vesk
