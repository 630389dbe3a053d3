// An application's default group: the trust level and the sub-group path below the
// trust group, in the text form "TrustGroup/Sub/Sub" of the application record.
#pragma once

#include <cstdint>
#include <string_view>
#include <utility>

#include "solvik/common/oru/string.h"
#include "solvik/common/oru/vector.h"

namespace solvik::vesk {

class AppGroupInfo {
 public:
  // No default group: level -1 and an empty path.
  AppGroupInfo() = default;
  AppGroupInfo(int32_t groupLevel, oru::string_t path) : level(groupLevel), subGroupPath(std::move(path)) {}
  // From the record's group path: the text before the first "/" names the trust group
  // (ignoring case; -1 when it names none), everything behind it is the sub-group path.
  // An empty path gives no default group.
  explicit AppGroupInfo(std::u16string_view groupPath);

  // Empty for level -1; the trust-group name alone for an empty sub-group path; else
  // name, "/" and the sub-group path.
  oru::wstring_t toString() const;
  // "/" first when the path is not empty, then the name when it is not empty.
  void appendSubGroup(std::u16string_view name);
  // Appends the pieces of the sub-group path split at every "/" (empty pieces kept);
  // nothing for an empty path.
  void splitSubGroups(oru::vector_t<oru::wstring_t>& out) const;

  int32_t level = -1;
  oru::string_t subGroupPath;  // UTF-8
};

}  // namespace solvik::vesk
