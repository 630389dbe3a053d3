// The product's event records over the report base: the object of an event
// (cEventObjectInfo, with the unnamed level 0xF0400 as its first part), the event
// (cEventInfo) and the question (cAskAction). Fields the product reads but this
// component never writes are kept, copied and destroyed with their defaults.
#pragma once

#include <cstddef>
#include <cstdint>

#include "logic/report_records/cEventTaskSettings.h"
#include "logic/report_records/cReportBase.h"
#include "solvik/common/tessel/tessel_string.h"
#include "solvik/common/tessel/tessel_vector.h"

namespace solvik::vesk {

// Level 0xF0400, at 0x38.
struct ObjectInfoFields {
  uint32_t m_reserved38 = 0;            // 0x38
  uint32_t m_objectType = 0;            // 0x3c: report object type of a resource, or a fixed code
  uint32_t m_objectStatus = 1;          // 0x40
  uint32_t m_reserved44 = 0xFFFFFFFFu;  // 0x44
  tessel::TesselString m_objectName;    // 0x48: file or registry path, application or group name
  uint32_t m_reserved54 = 0;            // 0x54
};
static_assert(sizeof(ObjectInfoFields) == 0x58 - 0x38);
static_assert(offsetof(ObjectInfoFields, m_objectType) == 0x3c - 0x38);
static_assert(offsetof(ObjectInfoFields, m_objectStatus) == 0x40 - 0x38);
static_assert(offsetof(ObjectInfoFields, m_reserved44) == 0x44 - 0x38);
static_assert(offsetof(ObjectInfoFields, m_objectName) == 0x48 - 0x38);
static_assert(offsetof(ObjectInfoFields, m_reserved54) == 0x54 - 0x38);

// Level 0xF0600, at 0x58. The padding members keep the 64-bit fields on their 8-byte
// offsets and are never written.
struct EventObjectInfoFields {
  tessel::TesselString m_detectName;         // 0x58
  uint32_t m_objectCategory = 0;             // 0x64: 0x32, 0x33, 0x34 or 0x36
  uint32_t m_logFlag = 0;                    // 0x68: 1 in log entries and event reports
  uint32_t m_danger = 0;                     // 0x6c: 1, 4 or 8
  uint32_t m_reserved70 = 0;                 // 0x70
  uint32_t m_word74 = 0;                     // 0x74: set to 0 by log entries
  tessel::TesselString m_reserved78;         // 0x78
  tessel::TesselString m_reserved84;         // 0x84
  uint32_t m_time = 0;                       // 0x90: Unix seconds
  uint32_t m_reserved94 = 0;                 // 0x94
  uint32_t m_reserved98 = 0;                 // 0x98
  uint8_t m_pad9C[4];                        // 0x9c
  alignas(8) uint64_t m_reservedA0 = 0;      // 0xa0
  uint8_t m_bytesA8[16] = {};                // 0xa8
  uint32_t m_reservedB8 = 0;                 // 0xb8
  tessel::TesselString m_reservedBC;         // 0xbc
  uint32_t m_reservedC8 = 0;                 // 0xc8
  uint8_t m_padCC[4];                        // 0xcc
  alignas(8) uint64_t m_reservedD0[4] = {};  // 0xd0
  tessel::TesselVector<uint32_t> m_wordsF0;  // 0xf0
  uint8_t m_padFC[4];                        // 0xfc
  alignas(8) uint64_t m_reserved100 = 0;     // 0x100
  tessel::TesselVector<uint8_t> m_bytes108;  // 0x108
  tessel::TesselVector<uint8_t> m_bytes114;  // 0x114
  tessel::TesselVector<uint8_t> m_bytes120;  // 0x120
  uint8_t m_pad12C[4];                       // 0x12c: the record ends at 0x130
};
static_assert(sizeof(EventObjectInfoFields) == 0x130 - 0x58);
static_assert(alignof(EventObjectInfoFields) == 8);
static_assert(offsetof(EventObjectInfoFields, m_objectCategory) == 0x64 - 0x58);
static_assert(offsetof(EventObjectInfoFields, m_logFlag) == 0x68 - 0x58);
static_assert(offsetof(EventObjectInfoFields, m_danger) == 0x6c - 0x58);
static_assert(offsetof(EventObjectInfoFields, m_word74) == 0x74 - 0x58);
static_assert(offsetof(EventObjectInfoFields, m_reserved78) == 0x78 - 0x58);
static_assert(offsetof(EventObjectInfoFields, m_reserved84) == 0x84 - 0x58);
static_assert(offsetof(EventObjectInfoFields, m_time) == 0x90 - 0x58);
static_assert(offsetof(EventObjectInfoFields, m_pad9C) == 0x9c - 0x58);
static_assert(offsetof(EventObjectInfoFields, m_reservedA0) == 0xa0 - 0x58);
static_assert(offsetof(EventObjectInfoFields, m_bytesA8) == 0xa8 - 0x58);
static_assert(offsetof(EventObjectInfoFields, m_reservedB8) == 0xb8 - 0x58);
static_assert(offsetof(EventObjectInfoFields, m_reservedBC) == 0xbc - 0x58);
static_assert(offsetof(EventObjectInfoFields, m_reservedC8) == 0xc8 - 0x58);
static_assert(offsetof(EventObjectInfoFields, m_padCC) == 0xcc - 0x58);
static_assert(offsetof(EventObjectInfoFields, m_reservedD0) == 0xd0 - 0x58);
static_assert(offsetof(EventObjectInfoFields, m_wordsF0) == 0xf0 - 0x58);
static_assert(offsetof(EventObjectInfoFields, m_padFC) == 0xfc - 0x58);
static_assert(offsetof(EventObjectInfoFields, m_reserved100) == 0x100 - 0x58);
static_assert(offsetof(EventObjectInfoFields, m_bytes108) == 0x108 - 0x58);
static_assert(offsetof(EventObjectInfoFields, m_bytes114) == 0x114 - 0x58);
static_assert(offsetof(EventObjectInfoFields, m_bytes120) == 0x120 - 0x58);
static_assert(offsetof(EventObjectInfoFields, m_pad12C) == 0x12c - 0x58);

// Level 0xF0500, at 0x130.
struct EventInfoFields {
  uint32_t m_eventState = 1;                  // 0x130: 4 in log entries and event reports, 1 in questions
  tessel::TesselString m_eventInfoText;       // 0x134
  tessel::TesselString m_reserved140;         // 0x140
  uint8_t m_pad14C[4];                        // 0x14c
  alignas(8) uint64_t m_reserved150[2] = {};  // 0x150
  tessel::TesselVector<uint8_t> m_bytes160;   // 0x160
  uint32_t m_reserved16C = 0xFFFFFFFFu;       // 0x16c
  uint32_t m_reserved170 = 0;                 // 0x170
  uint32_t m_reserved174 = 0;                 // 0x174
  tessel::TesselString m_reserved178;         // 0x178
  uint32_t m_reserved184 = 0;                 // 0x184
  uint32_t m_reserved188 = 0;                 // 0x188
  cEventTaskSettings m_taskSettings;          // 0x18c
  uint32_t m_reserved2E0 = 0xFFFFFFFFu;       // 0x2e0
  uint32_t m_reserved2E4 = 0xFFFFFFFFu;       // 0x2e4
};
static_assert(sizeof(EventInfoFields) == 0x2e8 - 0x130);
static_assert(alignof(EventInfoFields) == 8);

// Level 0xF0800, at 0x2e8: the question.
struct AskActionFields {
  uint32_t m_reserved2E8 = 0;         // 0x2e8
  uint32_t m_nDefaultAction = 0x200;  // 0x2ec: the default answer
  uint32_t m_reserved2F0 = 0;         // 0x2f0
  uint32_t m_nActionsMask = 0;        // 0x2f4: the answers offered
  uint32_t m_nActionsMaskCopy = 0;    // 0x2f8: always written with m_nActionsMask
  uint32_t m_nResultAction = 0x200;   // 0x2fc: the answer; starts as the default
  uint32_t m_nApplyToAll = 0;         // 0x300: options in, apply-to-all choice out (bit 0: remember)
  uint32_t m_nTimeout = 10000;        // 0x304: milliseconds
  uint32_t m_reserved308 = 1;         // 0x308
  uint8_t m_pad30C[4];                // 0x30c: the record ends at 0x310
};
static_assert(sizeof(AskActionFields) == 0x310 - 0x2e8);
static_assert(offsetof(AskActionFields, m_nDefaultAction) == 0x2ec - 0x2e8);
static_assert(offsetof(AskActionFields, m_nActionsMask) == 0x2f4 - 0x2e8);
static_assert(offsetof(AskActionFields, m_nActionsMaskCopy) == 0x2f8 - 0x2e8);
static_assert(offsetof(AskActionFields, m_nResultAction) == 0x2fc - 0x2e8);
static_assert(offsetof(AskActionFields, m_nApplyToAll) == 0x300 - 0x2e8);
static_assert(offsetof(AskActionFields, m_nTimeout) == 0x304 - 0x2e8);
static_assert(offsetof(AskActionFields, m_reserved308) == 0x308 - 0x2e8);
static_assert(offsetof(AskActionFields, m_pad30C) == 0x30c - 0x2e8);

class cEventObjectInfo : public cReportBase, public ObjectInfoFields, public EventObjectInfoFields {
 public:
  static constexpr uint32_t kIID = 0xF0600;
  static constexpr uint32_t kObjectInfoIID = 0xF0400;  // the first part; no record of its own
  static constexpr uint32_t kSize = 304;

  cEventObjectInfo() = default;
  cEventObjectInfo(const cEventObjectInfo& source) : cEventObjectInfo() { copyEventObjectInfo(*this, source); }
  cEventObjectInfo& operator=(const cEventObjectInfo& source) {
    copyEventObjectInfo(*this, source);
    return *this;
  }
  ~cEventObjectInfo() override = default;

  uint32_t getIID() const override { return kIID; }
  bool isBasedOn(uint32_t typeId) const override;
  result_t assign(const tessel::IRecord* source, bool strict, bool testOnly) override;
  uint32_t getSize() const override { return kSize; }

  // Level copies with every level under them (see cReportBase::copyReportBase).
  static result_t copyObjectInfo(cEventObjectInfo& target, const tessel::IRecord& source);       // 0xF0400
  static result_t copyEventObjectInfo(cEventObjectInfo& target, const tessel::IRecord& source);  // 0xF0600
};
static_assert(sizeof(cEventObjectInfo) == cEventObjectInfo::kSize);

class cEventInfo : public cEventObjectInfo, public EventInfoFields {
 public:
  static constexpr uint32_t kIID = 0xF0500;
  static constexpr uint32_t kSize = 744;

  cEventInfo() = default;
  cEventInfo(const cEventInfo& source) : cEventInfo() { copyEventInfo(*this, source); }
  cEventInfo& operator=(const cEventInfo& source) {
    copyEventInfo(*this, source);
    return *this;
  }
  ~cEventInfo() override = default;

  uint32_t getIID() const override { return kIID; }
  bool isBasedOn(uint32_t typeId) const override;
  result_t assign(const tessel::IRecord* source, bool strict, bool testOnly) override;
  uint32_t getSize() const override { return kSize; }

  static result_t copyEventInfo(cEventInfo& target, const tessel::IRecord& source);  // 0xF0500
};
static_assert(sizeof(cEventInfo) == cEventInfo::kSize);

class cAskAction : public cEventInfo, public AskActionFields {
 public:
  static constexpr uint32_t kIID = 0xF0800;
  static constexpr uint32_t kSize = 784;

  cAskAction() = default;
  cAskAction(const cAskAction& source) : cAskAction() { copyAskAction(*this, source); }
  cAskAction& operator=(const cAskAction& source) {
    copyAskAction(*this, source);
    return *this;
  }
  ~cAskAction() override = default;

  uint32_t getIID() const override { return kIID; }
  bool isBasedOn(uint32_t typeId) const override;
  result_t assign(const tessel::IRecord* source, bool strict, bool testOnly) override;
  uint32_t getSize() const override { return kSize; }

  static result_t copyAskAction(cAskAction& target, const tessel::IRecord& source);  // 0xF0800
};
static_assert(sizeof(cAskAction) == cAskAction::kSize);

// The fixed offsets in the records themselves: each level's fields follow the level
// under it without a gap, and no field slips into a base's tail.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
static_assert(offsetof(cEventObjectInfo, m_pid) == 0x08);
static_assert(offsetof(cEventObjectInfo, m_sourceTask) == 0x1c);
static_assert(offsetof(cEventObjectInfo, m_reserved38) == 0x38);
static_assert(offsetof(cEventObjectInfo, m_objectType) == 0x3c);
static_assert(offsetof(cEventObjectInfo, m_objectStatus) == 0x40);
static_assert(offsetof(cEventObjectInfo, m_objectName) == 0x48);
static_assert(offsetof(cEventObjectInfo, m_detectName) == 0x58);
static_assert(offsetof(cEventObjectInfo, m_logFlag) == 0x68);
static_assert(offsetof(cEventObjectInfo, m_danger) == 0x6c);
static_assert(offsetof(cEventObjectInfo, m_word74) == 0x74);
static_assert(offsetof(cEventObjectInfo, m_time) == 0x90);
static_assert(offsetof(cEventObjectInfo, m_reservedA0) == 0xa0);
static_assert(offsetof(cEventObjectInfo, m_reservedD0) == 0xd0);
static_assert(offsetof(cEventObjectInfo, m_reserved100) == 0x100);
static_assert(offsetof(cEventObjectInfo, m_bytes120) == 0x120);
static_assert(offsetof(cEventObjectInfo, m_pad12C) == 0x12c);
static_assert(offsetof(cEventInfo, m_eventState) == 0x130);
static_assert(offsetof(cEventInfo, m_eventInfoText) == 0x134);
static_assert(offsetof(cEventInfo, m_reserved140) == 0x140);
static_assert(offsetof(cEventInfo, m_pad14C) == 0x14c);
static_assert(offsetof(cEventInfo, m_reserved150) == 0x150);
static_assert(offsetof(cEventInfo, m_bytes160) == 0x160);
static_assert(offsetof(cEventInfo, m_reserved16C) == 0x16c);
static_assert(offsetof(cEventInfo, m_reserved170) == 0x170);
static_assert(offsetof(cEventInfo, m_reserved174) == 0x174);
static_assert(offsetof(cEventInfo, m_reserved178) == 0x178);
static_assert(offsetof(cEventInfo, m_reserved184) == 0x184);
static_assert(offsetof(cEventInfo, m_reserved188) == 0x188);
static_assert(offsetof(cEventInfo, m_taskSettings) == 0x18c);
static_assert(offsetof(cEventInfo, m_reserved2E0) == 0x2e0);
static_assert(offsetof(cEventInfo, m_reserved2E4) == 0x2e4);
static_assert(offsetof(cAskAction, m_reserved2E8) == 0x2e8);
static_assert(offsetof(cAskAction, m_nDefaultAction) == 0x2ec);
static_assert(offsetof(cAskAction, m_nActionsMask) == 0x2f4);
static_assert(offsetof(cAskAction, m_nActionsMaskCopy) == 0x2f8);
static_assert(offsetof(cAskAction, m_nResultAction) == 0x2fc);
static_assert(offsetof(cAskAction, m_nApplyToAll) == 0x300);
static_assert(offsetof(cAskAction, m_nTimeout) == 0x304);
static_assert(offsetof(cAskAction, m_reserved308) == 0x308);
static_assert(offsetof(cAskAction, m_pad30C) == 0x30c);
#pragma GCC diagnostic pop

}  // namespace solvik::vesk
