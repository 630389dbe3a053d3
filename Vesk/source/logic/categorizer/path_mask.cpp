#include "logic/categorizer/path_mask.h"

#include "solvik/common/helpers/case_fold.h"
#include "solvik/common/helpers/text_match.h"

namespace solvik::vesk {
namespace {

constexpr bool isSeparator(char16_t c) { return c == u'\\' || c == u'/'; }

struct SplitPath {
  std::u16string_view folder;  // up to and with the last separator; empty without one
  std::u16string_view name;
};

SplitPath split(std::u16string_view text) {
  size_t at = text.find_last_of(u"\\/");
  if (at == std::u16string_view::npos) return {{}, text};
  return {text.substr(0, at + 1), text.substr(at + 1)};
}

bool isAbsolute(std::u16string_view mask) {
  if (mask.starts_with(u"\\\\")) return true;
  return mask.size() >= 3 && mask[1] == u':' && isSeparator(mask[2]);
}

bool folderMatches(std::u16string_view maskFolder, std::u16string_view pathFolder, bool absolute) {
  if (absolute) {
    std::u16string_view fixed = maskFolder.substr(0, maskFolder.find_first_of(u"*?"));
    return equalIgnoringCase(pathFolder.substr(0, fixed.size()), fixed);
  }
  for (size_t at = 0; at + maskFolder.size() <= pathFolder.size(); ++at) {
    if (at != 0 && !isSeparator(pathFolder[at - 1])) continue;
    if (equalIgnoringCase(pathFolder.substr(at, maskFolder.size()), maskFolder)) return true;
  }
  return false;
}

bool nameMatches(std::u16string_view maskName, std::u16string_view pathName) {
  if (maskName.empty() || maskName == u"*" || maskName == u"*.*") return true;
  return matchWildcard(pathName, maskName);
}

}  // namespace

void appendPathComponent(std::u16string& path, std::u16string_view component) {
  if (path.empty() || !isSeparator(path.back())) path += u'\\';
  path += component;
}

bool matchPathMask(std::u16string_view mask, std::u16string_view path) {
  if (path.empty() || mask.empty()) return false;
  const SplitPath maskParts = split(mask);
  const SplitPath pathParts = split(path);
  if (maskParts.folder.size() > pathParts.folder.size()) return false;
  return folderMatches(maskParts.folder, pathParts.folder, isAbsolute(mask)) &&
         nameMatches(maskParts.name, pathParts.name);
}

}  // namespace solvik::vesk
