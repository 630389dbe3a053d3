// Value types that the module describes to the framework's serialiser: the statistics
// records, the address types and the detection items. Their descriptors and operation
// rows are in descriptors.h; offsets and sizes here are the described ones.
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "solvik/common/oru/string.h"
#include "solvik/common/oru/vector.h"

namespace solvik::vesk {

using WideString = oru::basic_string_t<char16_t>;

struct cVeskAppGroupStatistics {
  // FindTypeDescriptor and TypeDescriptorCell look a type up by this id and answer null for one
  // they do not know, so two described types must not share an id.
  static constexpr uint32_t kTypeId = 0x2C8660EC;
  uint16_t Trusted = 0;
  uint16_t LowRestr = 0;
  uint16_t HighRest = 0;
  uint16_t Untrusted = 0;
};
// Four 2-byte counters fill the 8 bytes without a gap. The asserts stop the build if a reordered
// or widened field leaves its described offset.
static_assert(sizeof(cVeskAppGroupStatistics) == 8);
static_assert(offsetof(cVeskAppGroupStatistics, Trusted) == 0);
static_assert(offsetof(cVeskAppGroupStatistics, LowRestr) == 2);
static_assert(offsetof(cVeskAppGroupStatistics, HighRest) == 4);
static_assert(offsetof(cVeskAppGroupStatistics, Untrusted) == 6);

struct cVeskQesRunStatistics {
  static constexpr uint32_t kTypeId = 0xA28642DC;
  // These zeros are set only when C++ code constructs the struct; PlainTypeOps::construct without
  // a source writes nothing.
  uint16_t Signed = 0;
  uint16_t Avs = 0;
  uint16_t Tqr = 0;
  uint16_t AutoUnknown = 0;
  uint16_t UserGrouped = 0;
  uint16_t UserAppRuleChanged = 0;
  uint16_t UserGroupRuleChanged = 0;
  uint16_t UserResetDefaultChanged = 0;
};
static_assert(sizeof(cVeskQesRunStatistics) == 16);
static_assert(offsetof(cVeskQesRunStatistics, Signed) == 0);
static_assert(offsetof(cVeskQesRunStatistics, Avs) == 2);
static_assert(offsetof(cVeskQesRunStatistics, Tqr) == 4);
static_assert(offsetof(cVeskQesRunStatistics, AutoUnknown) == 6);
static_assert(offsetof(cVeskQesRunStatistics, UserGrouped) == 8);
static_assert(offsetof(cVeskQesRunStatistics, UserAppRuleChanged) == 10);
static_assert(offsetof(cVeskQesRunStatistics, UserGroupRuleChanged) == 12);
static_assert(offsetof(cVeskQesRunStatistics, UserResetDefaultChanged) == 14);

// 25 bytes as described; the C++ struct is padded to 26, and only the 25 are ever
// allocated or copied by its row.
struct cVeskQesStatistics {
  static constexpr uint32_t kTypeId = 0xE8411EE4;
  static constexpr uint32_t kDescribedSize = 25;
  // GroupStat and RunStat are embedded structures, so their field links lead to the cells of their
  // own types, which hold null until LinkTypeDescriptors has run.
  cVeskAppGroupStatistics GroupStat;
  cVeskQesRunStatistics RunStat;
  uint8_t IsInteractive = 0;
};
// The members end at 8 + 16 + 1 = 25, and the 2-byte alignment of the counters rounds sizeof up to
// 26. Code filling a block of the described size must copy kDescribedSize bytes, because a
// whole-struct assignment may write the 26th.
static_assert(sizeof(cVeskQesStatistics) == 26);
static_assert(offsetof(cVeskQesStatistics, GroupStat) == 0);
static_assert(offsetof(cVeskQesStatistics, RunStat) == 8);
static_assert(offsetof(cVeskQesStatistics, IsInteractive) == 24);
// PlainTypeOps copies with memcpy and memmove, which is valid only while no member has its own
// copy or destructor.
static_assert(std::is_trivially_copyable_v<cVeskQesStatistics>);

struct ipv4_t {
  static constexpr uint32_t kTypeId = 0xF5FF6118;
  uint32_t dw = 0;
};
static_assert(sizeof(ipv4_t) == 4);
static_assert(offsetof(ipv4_t, dw) == 0);

struct ipv6_t {
  static constexpr uint32_t kTypeId = 0xF67BB576;
  // The alignas keeps 8-byte alignment even on 32-bit ABIs that align uint64_t members to 4.
  alignas(8) uint64_t qw[2] = {0, 0};
};
static_assert(sizeof(ipv6_t) == 16);
static_assert(offsetof(ipv6_t, qw) == 0);

struct ip_t {
  static constexpr uint32_t kTypeId = 0x66598B72;
  uint8_t version = 0;
  // Three padding bytes after version put ipv4 at 4 and ipv6 at 8. The two addresses have separate
  // storage, so writing one leaves the other unchanged.
  ipv4_t ipv4;
  ipv6_t ipv6;
};
static_assert(sizeof(ip_t) == 24);
static_assert(offsetof(ip_t, version) == 0);
static_assert(offsetof(ip_t, ipv4) == 4);
static_assert(offsetof(ip_t, ipv6) == 8);
static_assert(std::is_trivially_copyable_v<ip_t>);

// The default is an empty mask with no allocator (inline buffer) and "recurse" set.
struct object_mask_t {
  static constexpr uint32_t kTypeId = 0xACC5FE59;
  WideString mask;
  // Zero-filled memory is not a default mask, since this flag starts true. The constructor has to
  // run, as ValueTypeOps::construct does when it has no source.
  bool recurse = true;
};
// 32 bytes of string and 1 of flag make 33, rounded up to 36 by 4-byte alignment.
static_assert(sizeof(object_mask_t) == 36);
static_assert(offsetof(object_mask_t, mask) == 0);
static_assert(offsetof(object_mask_t, recurse) == 32);

struct detect_item_t {
  static constexpr uint32_t kTypeId = 0x817A69AD;
  uint32_t triggers = 0;
  uint32_t scope = 0;
  object_mask_t object;
  // Strings and vectors bring their own copy and destruction, so an item needs ValueTypeOps; a raw
  // copy of its bytes would bypass them.
  WideString verdict_mask;
  WideString verdict_path;
  oru::vector_t<WideString> task_list;
  uint32_t detect_type = 0;
  uint32_t detect_danger = 0;
  WideString description;
};
static_assert(sizeof(detect_item_t) == 164);
static_assert(offsetof(detect_item_t, triggers) == 0);
static_assert(offsetof(detect_item_t, scope) == 4);
static_assert(offsetof(detect_item_t, object) == 8);
// The mask object sits inline: 8 + 36 = 44.
static_assert(offsetof(detect_item_t, verdict_mask) == 44);
static_assert(offsetof(detect_item_t, verdict_path) == 76);
static_assert(offsetof(detect_item_t, task_list) == 108);
static_assert(offsetof(detect_item_t, detect_type) == 124);
static_assert(offsetof(detect_item_t, detect_danger) == 128);
static_assert(offsetof(detect_item_t, description) == 132);

struct cVeskYexPopularStatItem {
  static constexpr uint32_t kTypeId = 0x17B8F27C;
  oru::vector_t<uint8_t> MD5;  // 16 bytes when filled
  uint32_t StartCount = 0;
};
// The 16 bytes before StartCount are the vector_t object itself, not the digest; StartedAppList
// takes 16 as well.
static_assert(sizeof(cVeskYexPopularStatItem) == 20);
static_assert(offsetof(cVeskYexPopularStatItem, MD5) == 0);
static_assert(offsetof(cVeskYexPopularStatItem, StartCount) == 16);

struct cVeskYexPopularStat {
  static constexpr uint32_t kTypeId = 0xB0B0137D;
  // The list's element type is set by LinkTypeDescriptors, so that call must come before the list
  // is handled through its descriptor.
  oru::vector_t<cVeskYexPopularStatItem> StartedAppList;
};
static_assert(sizeof(cVeskYexPopularStat) == 16);
static_assert(offsetof(cVeskYexPopularStat, StartedAppList) == 0);

struct cVeskYexNotification {
  static constexpr uint32_t kTypeId = 0xE65BC3E8;
  oru::vector_t<uint8_t> MD5;  // 16 bytes when filled
  uint8_t NewVeskCategory = 0;
  uint8_t OldVeskCategory = 0;
  uint8_t Reason = 0;
  bool IsInteractiveMode = false;
};
// Four one-byte members fill offsets 16 to 19 exactly; a fifth would raise the size to 24.
static_assert(sizeof(cVeskYexNotification) == 20);
static_assert(offsetof(cVeskYexNotification, MD5) == 0);
static_assert(offsetof(cVeskYexNotification, NewVeskCategory) == 16);
static_assert(offsetof(cVeskYexNotification, OldVeskCategory) == 17);
static_assert(offsetof(cVeskYexNotification, Reason) == 18);
static_assert(offsetof(cVeskYexNotification, IsInteractiveMode) == 19);

}  // namespace solvik::vesk
