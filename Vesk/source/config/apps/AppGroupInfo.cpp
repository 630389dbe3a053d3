#include "config/apps/AppGroupInfo.h"

#include "config/records/text_views.h"
#include "config/apps/trust_groups.h"

namespace solvik::vesk {

AppGroupInfo::AppGroupInfo(std::u16string_view groupPath) {
  if (groupPath.empty()) return;
  size_t slash = groupPath.find(u'/');
  if (slash == std::u16string_view::npos) {
    level = getRestrictionGroupByName(groupPath);
    return;
  }
  level = getRestrictionGroupByName(groupPath.substr(0, slash));
  subGroupPath = toUtf8(groupPath.substr(slash + 1));
}

oru::wstring_t AppGroupInfo::toString() const {
  if (level == kNoTrustGroup) return oru::wstring_t();
  oru::wstring_t text(getTrustGroupName(level));
  if (!subGroupPath.empty()) {
    text.append(u"/");
    text.append(toWide(subGroupPath));
  }
  return text;
}

void AppGroupInfo::appendSubGroup(std::u16string_view name) {
  oru::string_t piece = toUtf8(name);
  if (!subGroupPath.empty()) subGroupPath.append("/");
  if (!piece.empty()) subGroupPath.append(piece);
}

void AppGroupInfo::splitSubGroups(oru::vector_t<oru::wstring_t>& out) const {
  if (subGroupPath.empty()) return;
  std::string_view path = subGroupPath.view();
  size_t start = 0;
  for (;;) {
    size_t slash = path.find('/', start);
    std::string_view piece = path.substr(start, slash == std::string_view::npos ? std::string_view::npos : slash - start);
    out.push_back(toWide(oru::string_t(piece)));
    if (slash == std::string_view::npos) break;
    start = slash + 1;
  }
}

}  // namespace solvik::vesk
