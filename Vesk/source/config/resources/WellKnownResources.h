// Names of the well-known resource groups that every settings set carries, and the
// fixed values of the trusted-application group the component keeps itself. The rest of
// the system never holds ids of these groups: it finds them by name.
//
// Each name is kept in both forms: UTF-16 as the settings and the log lines have it,
// UTF-8 as the tree compares it, so that a lookup converts nothing.
#pragma once

#include <cstdint>
#include <string_view>

namespace solvik::vesk {

struct WellKnownName {
  const char16_t* wide;
  std::string_view utf8;
};

namespace well_known_detail {
// The two forms spell the same ASCII text.
constexpr bool sameText(const char16_t* wide, std::string_view utf8) {
  std::size_t i = 0;
  for (; wide[i]; ++i)
    if (i >= utf8.size() || static_cast<unsigned char>(utf8[i]) > 0x7F || wide[i] != static_cast<char16_t>(utf8[i]))
      return false;
  return i == utf8.size();
}
}  // namespace well_known_detail

#define VESK_WELL_KNOWN_NAME(constant, text)              \
  inline constexpr WellKnownName constant{u"" text, text}; \
  static_assert(well_known_detail::sameText(constant.wide, constant.utf8))

// Direct child of the root; also directly below a destination level.
VESK_WELL_KNOWN_NAME(kQXPrivileges, "QXPrivileges");
// Direct child of the root: the whitelist-untrusted privilege (type 49) lives there.
VESK_WELL_KNOWN_NAME(kQXAuxPrivileges, "QXAuxPrivileges");
// Direct child of the root: start of all container lookups.
VESK_WELL_KNOWN_NAME(kQXProcessContainers, "QXProcessContainers");
// Source level for a process without a container of the asked type.
VESK_WELL_KNOWN_NAME(kQXSourceNoContainer, "QXSourceNoContainer");
// Destination level for a destination without a container of the asked type.
VESK_WELL_KNOWN_NAME(kQXDestNoContainer, "QXDestNoContainer");
// Destination trust levels 0 to 3.
VESK_WELL_KNOWN_NAME(kQXDestAppTrusted, "QXDestAppTrusted");
VESK_WELL_KNOWN_NAME(kQXDestAppRestrictedLow, "QXDestAppRestrictedLow");
VESK_WELL_KNOWN_NAME(kQXDestAppRestrictedHi, "QXDestAppRestrictedHi");
VESK_WELL_KNOWN_NAME(kQXDestAppUntrusted, "QXDestAppUntrusted");
// Directly below a container: its critical privileges.
VESK_WELL_KNOWN_NAME(kQXCriticalPrivilege, "QXCriticalPrivilege");
// Anywhere: the parent of the trusted-application group.
VESK_WELL_KNOWN_NAME(kQXSystemData, "QXSystemData");
// Anywhere: the trusted-application group the component keeps.
VESK_WELL_KNOWN_NAME(kQXProtectedApplications, "QXProtected applications");
// Anywhere: resources kept apart in the resource info cache.
VESK_WELL_KNOWN_NAME(kQXResExludeList, "QXResExludeList");
// Anywhere: exclusions of the whitelist-untrusted analysis.
VESK_WELL_KNOWN_NAME(kQXWhiteListCmdExcludeList, "QXWhiteListCmdExcludeList");

#undef VESK_WELL_KNOWN_NAME

// The trust-level groups of a destination level, by trust level.
inline constexpr const WellKnownName* kDestinationTrustLevels[] = {&kQXDestAppTrusted, &kQXDestAppRestrictedLow,
                                                                   &kQXDestAppRestrictedHi, &kQXDestAppUntrusted};
inline constexpr uint32_t kDestinationTrustLevelCount = 4;

// The privilege type of the whitelist-untrusted privilege below QXAuxPrivileges.
inline constexpr uint32_t kAuxPrivilegeType = 49;

// The trusted-application group: its id (its members get ids of the generated range).
inline constexpr uint32_t kProtectedAppsGroupId = 0x3FFFFFFF;

}  // namespace solvik::vesk
