// The component's own report record (0xBF8D0900): a question, log entry or event report
// as the product receives it, the question fields included, and the component's
// subject, event code, paths and attached record after them.
#pragma once

#include <cstddef>
#include <cstdint>

#include "logic/report_records/cEventInfo.h"
#include "logic/report_records/report_items.h"
#include "solvik/common/tessel/record_ptr.h"
#include "solvik/common/tessel/tessel_vector.h"

namespace solvik::vesk {

// Flags at 0x348.
inline constexpr uint32_t kReportDelayedAddApplication = 1;
inline constexpr uint32_t kReportRestrictedByLaunchChain = 2;  // eRestrictedByLaunchChain
inline constexpr uint32_t kReportAccessAsksForLog = 4;

// Level 0xBF8D0900, at 0x310.
struct VeskEventReportFields {
  uint32_t m_subjectId = 0;                          // 0x310: application id
  uint32_t m_eventCode = 0;                          // 0x314
  uint32_t m_method = 0;                             // 0x318: categorization method of an added application
  uint32_t m_extraWord = 0;                          // 0x31c: of add-application questions
  tessel::TesselVector<cVeskPathItem> m_path;        // 0x320: resource tree path or group path, root first
  tessel::TesselVector<cVeskPathItem> m_sourcePath;  // 0x32c: the source application's group path
  tessel::cRecordPtr m_attached;                     // 0x338
  uint8_t m_pad33C[4];                               // 0x33c
  alignas(8) uint64_t m_destinationPid = 0;          // 0x340: low word the pid
  uint32_t m_flags = 0;                              // 0x348
  uint8_t m_pad34C[4];                               // 0x34c
  alignas(8) uint64_t m_uniquePid = 0;               // 0x350: unique process id of the event's process
};
static_assert(sizeof(VeskEventReportFields) == 0x358 - 0x310);
static_assert(alignof(VeskEventReportFields) == 8);
static_assert(offsetof(VeskEventReportFields, m_eventCode) == 0x314 - 0x310);
static_assert(offsetof(VeskEventReportFields, m_method) == 0x318 - 0x310);
static_assert(offsetof(VeskEventReportFields, m_extraWord) == 0x31c - 0x310);
static_assert(offsetof(VeskEventReportFields, m_path) == 0x320 - 0x310);
static_assert(offsetof(VeskEventReportFields, m_sourcePath) == 0x32c - 0x310);
static_assert(offsetof(VeskEventReportFields, m_attached) == 0x338 - 0x310);
static_assert(offsetof(VeskEventReportFields, m_pad33C) == 0x33c - 0x310);
static_assert(offsetof(VeskEventReportFields, m_destinationPid) == 0x340 - 0x310);
static_assert(offsetof(VeskEventReportFields, m_flags) == 0x348 - 0x310);
static_assert(offsetof(VeskEventReportFields, m_pad34C) == 0x34c - 0x310);
static_assert(offsetof(VeskEventReportFields, m_uniquePid) == 0x350 - 0x310);

class cVeskEventReport : public cAskAction, public VeskEventReportFields {
 public:
  static constexpr uint32_t kIID = 0xBF8D0900;
  static constexpr uint32_t kSize = 856;

  cVeskEventReport() = default;
  cVeskEventReport(const cVeskEventReport& source) : cVeskEventReport() { copyVeskEventReport(*this, source); }
  cVeskEventReport& operator=(const cVeskEventReport& source) {
    copyVeskEventReport(*this, source);
    return *this;
  }
  ~cVeskEventReport() override = default;

  uint32_t getIID() const override { return kIID; }
  bool isBasedOn(uint32_t typeId) const override;
  result_t assign(const tessel::IRecord* source, bool strict, bool testOnly) override;
  uint32_t getSize() const override { return kSize; }

  static result_t copyVeskEventReport(cVeskEventReport& target, const tessel::IRecord& source);  // 0xBF8D0900
};
static_assert(sizeof(cVeskEventReport) == cVeskEventReport::kSize);
static_assert(alignof(cVeskEventReport) == 8);

// Every offset the component writes, the blocked-start report's among them.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
static_assert(offsetof(cVeskEventReport, m_pid) == 0x08);
static_assert(offsetof(cVeskEventReport, m_sourceTask) == 0x1c);
static_assert(offsetof(cVeskEventReport, m_objectType) == 0x3c);
static_assert(offsetof(cVeskEventReport, m_objectStatus) == 0x40);
static_assert(offsetof(cVeskEventReport, m_objectName) == 0x48);
static_assert(offsetof(cVeskEventReport, m_detectName) == 0x58);
static_assert(offsetof(cVeskEventReport, m_objectCategory) == 0x64);
static_assert(offsetof(cVeskEventReport, m_logFlag) == 0x68);
static_assert(offsetof(cVeskEventReport, m_danger) == 0x6c);
static_assert(offsetof(cVeskEventReport, m_word74) == 0x74);
static_assert(offsetof(cVeskEventReport, m_time) == 0x90);
static_assert(offsetof(cVeskEventReport, m_eventState) == 0x130);
static_assert(offsetof(cVeskEventReport, m_eventInfoText) == 0x134);
static_assert(offsetof(cVeskEventReport, m_taskSettings) == 0x18c);
static_assert(offsetof(cVeskEventReport, m_nDefaultAction) == 0x2ec);
static_assert(offsetof(cVeskEventReport, m_nActionsMask) == 0x2f4);
static_assert(offsetof(cVeskEventReport, m_nActionsMaskCopy) == 0x2f8);
static_assert(offsetof(cVeskEventReport, m_nResultAction) == 0x2fc);
static_assert(offsetof(cVeskEventReport, m_nApplyToAll) == 0x300);
static_assert(offsetof(cVeskEventReport, m_nTimeout) == 0x304);
static_assert(offsetof(cVeskEventReport, m_pad30C) == 0x30c);
static_assert(offsetof(cVeskEventReport, m_subjectId) == 0x310);
static_assert(offsetof(cVeskEventReport, m_eventCode) == 0x314);
static_assert(offsetof(cVeskEventReport, m_method) == 0x318);
static_assert(offsetof(cVeskEventReport, m_extraWord) == 0x31c);
static_assert(offsetof(cVeskEventReport, m_path) == 0x320);
static_assert(offsetof(cVeskEventReport, m_sourcePath) == 0x32c);
static_assert(offsetof(cVeskEventReport, m_attached) == 0x338);
static_assert(offsetof(cVeskEventReport, m_destinationPid) == 0x340);
static_assert(offsetof(cVeskEventReport, m_flags) == 0x348);
static_assert(offsetof(cVeskEventReport, m_uniquePid) == 0x350);
#pragma GCC diagnostic pop

}  // namespace solvik::vesk
