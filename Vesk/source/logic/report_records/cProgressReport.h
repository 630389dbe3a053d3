// The progress record of the report family (0x161B00): the report base and eleven
// words; the application-analysis progress record adds its own two after the padding.
#pragma once

#include <cstddef>
#include <cstdint>

#include "logic/report_records/cReportBase.h"

namespace solvik::vesk {

// Level 0x161B00, at 0x38.
struct ProgressReportFields {
  uint32_t m_state = 0;           // 0x38
  uint32_t m_reserved3C = 0;      // 0x3c
  uint32_t m_reserved40 = 0;      // 0x40
  uint32_t m_reserved44 = 0x200;  // 0x44
  uint32_t m_reserved48 = 0x200;  // 0x48
  uint32_t m_reserved4C = 0;      // 0x4c
  uint32_t m_reserved50 = 0;      // 0x50
  uint32_t m_reserved54 = 0;      // 0x54
  uint32_t m_reserved58 = 1;      // 0x58
  uint32_t m_reserved5C = 1;      // 0x5c
  uint32_t m_reserved60 = 0;      // 0x60
  uint8_t m_pad64[4];             // 0x64: a derived record's fields start at 0x68
};
static_assert(sizeof(ProgressReportFields) == 0x68 - 0x38);
static_assert(offsetof(ProgressReportFields, m_reserved44) == 0x44 - 0x38);
static_assert(offsetof(ProgressReportFields, m_reserved48) == 0x48 - 0x38);
static_assert(offsetof(ProgressReportFields, m_reserved58) == 0x58 - 0x38);
static_assert(offsetof(ProgressReportFields, m_reserved5C) == 0x5c - 0x38);
static_assert(offsetof(ProgressReportFields, m_reserved60) == 0x60 - 0x38);
static_assert(offsetof(ProgressReportFields, m_pad64) == 0x64 - 0x38);

class cProgressReport : public cReportBase, public ProgressReportFields {
 public:
  static constexpr uint32_t kIID = 0x161B00;
  static constexpr uint32_t kSize = 104;

  cProgressReport() = default;
  cProgressReport(const cProgressReport& source) : cProgressReport() { copyProgressReport(*this, source); }
  cProgressReport& operator=(const cProgressReport& source) {
    copyProgressReport(*this, source);
    return *this;
  }
  ~cProgressReport() override = default;

  uint32_t getIID() const override { return kIID; }
  bool isBasedOn(uint32_t typeId) const override;
  result_t assign(const tessel::IRecord* source, bool strict, bool testOnly) override;
  uint32_t getSize() const override { return kSize; }

  static result_t copyProgressReport(cProgressReport& target, const tessel::IRecord& source);  // 0x161B00
};
static_assert(sizeof(cProgressReport) == cProgressReport::kSize);

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
static_assert(offsetof(cProgressReport, m_pid) == 0x08);
static_assert(offsetof(cProgressReport, m_state) == 0x38);
static_assert(offsetof(cProgressReport, m_reserved60) == 0x60);
static_assert(offsetof(cProgressReport, m_pad64) == 0x64);
#pragma GCC diagnostic pop

}  // namespace solvik::vesk
