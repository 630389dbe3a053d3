// The progress record of a long analysis of a starting application (0xBF8B8F00): the
// report family's progress record and two words of its own. The product shows from it
// that a start is being held, and for how long yet.
#pragma once

#include <cstddef>
#include <cstdint>

#include "logic/report_records/cProgressReport.h"

namespace solvik::vesk {

// The record's state word (at 0x38).
inline constexpr uint32_t kAnalyzeProgressStart = 1;
inline constexpr uint32_t kAnalyzeProgressRunning = 2;
inline constexpr uint32_t kAnalyzeProgressStop = 3;

// Level 0xBF8B8F00, at 0x68.
struct ApplicationAnalyzeProgressFields {
  uint32_t m_percent = 0;       // 0x68: 0..100 as sent, not clamped while running
  uint32_t m_processValue = 0;  // 0x6c: the framework's value for the analysed process
};
static_assert(sizeof(ApplicationAnalyzeProgressFields) == 0x70 - 0x68);
static_assert(offsetof(ApplicationAnalyzeProgressFields, m_processValue) == 0x6c - 0x68);

class cApplicationAnalyzeProgress : public cProgressReport, public ApplicationAnalyzeProgressFields {
 public:
  static constexpr uint32_t kIID = 0xBF8B8F00;
  static constexpr uint32_t kSize = 112;

  cApplicationAnalyzeProgress() = default;
  cApplicationAnalyzeProgress(const cApplicationAnalyzeProgress& source) : cApplicationAnalyzeProgress() {
    copyApplicationAnalyzeProgress(*this, source);
  }
  cApplicationAnalyzeProgress& operator=(const cApplicationAnalyzeProgress& source) {
    copyApplicationAnalyzeProgress(*this, source);
    return *this;
  }
  ~cApplicationAnalyzeProgress() override = default;

  uint32_t getIID() const override { return kIID; }
  bool isBasedOn(uint32_t typeId) const override;
  result_t assign(const tessel::IRecord* source, bool strict, bool testOnly) override;
  uint32_t getSize() const override { return kSize; }

  static result_t copyApplicationAnalyzeProgress(cApplicationAnalyzeProgress& target,
                                                 const tessel::IRecord& source);  // 0xBF8B8F00
};
static_assert(sizeof(cApplicationAnalyzeProgress) == cApplicationAnalyzeProgress::kSize);
static_assert(alignof(cApplicationAnalyzeProgress) == 8);

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
static_assert(offsetof(cApplicationAnalyzeProgress, m_pid) == 0x08);
static_assert(offsetof(cApplicationAnalyzeProgress, m_state) == 0x38);
static_assert(offsetof(cApplicationAnalyzeProgress, m_percent) == 0x68);
static_assert(offsetof(cApplicationAnalyzeProgress, m_processValue) == 0x6c);
#pragma GCC diagnostic pop

}  // namespace solvik::vesk
