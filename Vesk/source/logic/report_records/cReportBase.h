// The common base of the report records that carry questions, log entries and event
// reports to the product (0x161600). Never built alone: the event records, the progress
// record and the firewall's reports derive from it. The layout is a binary format that
// the product reads by offset.
#pragma once

#include <cstddef>
#include <cstdint>

#include "solvik/common/tessel/record.h"
#include "solvik/common/tessel/tessel_string.h"

namespace solvik::vesk {

using tessel::result_t;

// Source task names (8-bit texts, assigned with TesselString::assignCString).
inline constexpr const char* kSourceTaskVesk = "vesktask";      // permission questions, rule and permission logs
inline constexpr const char* kSourceTaskGroup = "vesk_group";   // add-application questions
inline constexpr const char* kSourceTaskFirewall = "firewall";  // network questions
inline constexpr const char* kSourceTaskModule = "vesk";        // application-added log entries

// Level 0x161600, at 0x08.
struct ReportBaseFields {
  alignas(8) uint64_t m_pid = ~uint64_t(0);  // 0x08: low word the pid, high word 0
  uint32_t m_reserved10 = 0xFFFFFFFFu;       // 0x10
  uint32_t m_reserved14 = 0xFFFFFFFFu;       // 0x14
  uint32_t m_reserved18 = 0xFFFFFFFFu;       // 0x18
  tessel::TesselString m_sourceTask;         // 0x1c
  tessel::TesselString m_reserved28;         // 0x28
  uint32_t m_reserved34 = 0;                 // 0x34
};
static_assert(sizeof(ReportBaseFields) == 0x38 - 0x08);
static_assert(alignof(ReportBaseFields) == 8);
static_assert(offsetof(ReportBaseFields, m_pid) == 0x08 - 0x08);
static_assert(offsetof(ReportBaseFields, m_reserved10) == 0x10 - 0x08);
static_assert(offsetof(ReportBaseFields, m_reserved14) == 0x14 - 0x08);
static_assert(offsetof(ReportBaseFields, m_reserved18) == 0x18 - 0x08);
static_assert(offsetof(ReportBaseFields, m_sourceTask) == 0x1c - 0x08);
static_assert(offsetof(ReportBaseFields, m_reserved28) == 0x28 - 0x08);
static_assert(offsetof(ReportBaseFields, m_reserved34) == 0x34 - 0x08);

class cReportBase : public tessel::cRecord, public ReportBaseFields {
 public:
  static constexpr uint32_t kIID = 0x161600;
  static constexpr uint32_t kFieldsEnd = 0x38;

  ~cReportBase() override = default;

  uint32_t getIID() const override { return kIID; }
  bool isBasedOn(uint32_t typeId) const override;
  result_t assign(const tessel::IRecord* source, bool strict, bool testOnly) override;
  uint32_t getSize() const override { return kFieldsEnd; }

  // This level's fields from any record based on it; the first failure is returned
  // after the other fields were copied. The header word is not copied.
  static result_t copyReportBase(cReportBase& target, const tessel::IRecord& source);

 protected:
  cReportBase() { setHeader(1); }
  // Derived records copy level by level; these copy this level only.
  cReportBase(const cReportBase& source) : cReportBase() { copyReportBase(*this, source); }
  cReportBase& operator=(const cReportBase& source) {
    copyReportBase(*this, source);
    return *this;
  }
};
static_assert(sizeof(cReportBase) == 0x38);
static_assert(alignof(cReportBase) == 8);

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
static_assert(offsetof(cReportBase, m_pid) == 0x08);
static_assert(offsetof(cReportBase, m_sourceTask) == 0x1c);
static_assert(offsetof(cReportBase, m_reserved34) == 0x34);
#pragma GCC diagnostic pop

// The time field of an event: Unix seconds from the framework's clock value (10-ns
// units since 1 January of year 1). 0 stays 0; a time before 1970, or one past what the
// 32-bit field can hold, gives 0x7FFFFFFF.
uint32_t EventTimeFromFrameworkTime(uint64_t frameworkTime);
// The same for the framework's current time (0 when the root has no clock).
uint32_t CurrentEventTime();

}  // namespace solvik::vesk
