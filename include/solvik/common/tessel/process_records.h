// The two small records by which the rule manager tells the tasks and other components
// about a process.
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "solvik/common/tessel/record.h"
#include "solvik/common/tessel/tessel_vector.h"

namespace solvik::vesk {

// Fields of cVeskRunningAppInfo after the record header (offset 8 of the record).
struct RunningAppInfoFields {
  uint32_t m_customGroup = 0;          // 8: 0 or 1
  int32_t m_group = -1;                // 12: restriction group, -1 when none
  uint32_t m_reserved = 0;             // 16
  int32_t m_defaultGroup = -1;         // 20: -1 when none
  uint32_t m_raisedByLaunchChain = 0;  // 24: 0 or 1
  tessel::TesselVector<uint32_t> m_words;  // 28
  uint32_t m_customRules = 0;          // 40: 0 or 1
};
static_assert(std::is_standard_layout_v<RunningAppInfoFields>);
static_assert(sizeof(RunningAppInfoFields) == 36);
static_assert(offsetof(RunningAppInfoFields, m_customGroup) == 8 - 8);
static_assert(offsetof(RunningAppInfoFields, m_group) == 12 - 8);
static_assert(offsetof(RunningAppInfoFields, m_reserved) == 16 - 8);
static_assert(offsetof(RunningAppInfoFields, m_defaultGroup) == 20 - 8);
static_assert(offsetof(RunningAppInfoFields, m_raisedByLaunchChain) == 24 - 8);
static_assert(offsetof(RunningAppInfoFields, m_words) == 28 - 8);
static_assert(offsetof(RunningAppInfoFields, m_customRules) == 40 - 8);

class cVeskRunningAppInfo : public tessel::cRecord, public RunningAppInfoFields {
 public:
  static constexpr uint32_t kIID = 0xBF8BB500;
  static constexpr uint32_t kSize = 44;

  cVeskRunningAppInfo() { setHeader(1); }

  uint32_t getIID() const override { return kIID; }
  bool isBasedOn(uint32_t typeId) const override { return typeId == kIID || cRecord::isBasedOn(typeId); }
  tessel::result_t assign(const tessel::IRecord* source, bool strict, bool testOnly) override;
  uint32_t getSize() const override { return kSize; }
};
static_assert(sizeof(cVeskRunningAppInfo) == cVeskRunningAppInfo::kSize);

// Fields of cVeskProcessNotification after the record header. The sender's object goes
// on past these 40 bytes (a word at 40, flag bytes at 44 and 45); that tail belongs to
// the sender's own type and is neither sized nor copied here.
struct ProcessNotificationFields {
  uint32_t m_pid = 0;              // 8
  uint32_t m_reserved1[5] = {};    // 12
  uint32_t m_appId = 0;            // 32
  uint32_t m_reserved2 = 0;        // 36
};
static_assert(std::is_standard_layout_v<ProcessNotificationFields>);
static_assert(sizeof(ProcessNotificationFields) == 32);
static_assert(offsetof(ProcessNotificationFields, m_pid) == 8 - 8);
static_assert(offsetof(ProcessNotificationFields, m_reserved1) == 12 - 8);
static_assert(offsetof(ProcessNotificationFields, m_appId) == 32 - 8);
static_assert(offsetof(ProcessNotificationFields, m_reserved2) == 36 - 8);

class cVeskProcessNotification : public tessel::cRecord, public ProcessNotificationFields {
 public:
  static constexpr uint32_t kIID = 0xBF8B8700;
  static constexpr uint32_t kSize = 40;

  cVeskProcessNotification() { setHeader(1); }

  uint32_t getIID() const override { return kIID; }
  bool isBasedOn(uint32_t typeId) const override { return typeId == kIID || cRecord::isBasedOn(typeId); }
  tessel::result_t assign(const tessel::IRecord* source, bool strict, bool testOnly) override;
  uint32_t getSize() const override { return kSize; }
};
static_assert(sizeof(cVeskProcessNotification) == cVeskProcessNotification::kSize);

}  // namespace solvik::vesk
