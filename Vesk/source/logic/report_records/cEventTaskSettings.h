// The task settings of an event (0xF5100), embedded in every event record and never
// written by this component: it is built with its defaults, copied and destroyed.
// Levels: the task settings record's 0x600 (eight words) and 0x200 (a held record and a
// word), then 0xF5200 (nine words) and its own fields.
#pragma once

#include <cstddef>
#include <cstdint>

#include "config/records/cTaskSettings.h"
#include "logic/report_records/report_items.h"
#include "solvik/common/tessel/record.h"
#include "solvik/common/tessel/record_ptr.h"
#include "solvik/common/tessel/tessel_string.h"
#include "solvik/common/tessel/tessel_vector.h"

namespace solvik::vesk {

// Level 0xF5200, at 0x30.
struct EventTaskSettingsBaseFields {
  uint32_t m_baseWords[9] = {1, 1, 1, 1, 1, 1, 1, 1, 0};  // 0x30 - 0x50
};
static_assert(sizeof(EventTaskSettingsBaseFields) == 36);

// Level 0xF5100, at 0x54.
struct EventTaskSettingsFields {
  // 0x54 - 0x9c
  uint32_t m_words54[19] = {4, 15, 0xFFFF, 1, 1, 0, 1, 0, 1, 1, 0, 1, 0, 1, 0, 100, 0, 1, 0};
  tessel::TesselVector<cNamedValueItem> m_valuesA0;                          // 0xa0
  uint32_t m_wordAC = 0;                                                     // 0xac
  tessel::TesselVector<cNamedValueItem> m_valuesB0;                          // 0xb0
  uint32_t m_wordBC = 0;                                                     // 0xbc
  tessel::TesselVector<cNamedIdItem> m_idsC0;                                // 0xc0
  uint32_t m_wordsCC[3] = {0, 0, 1};                                         // 0xcc - 0xd4
  tessel::cRecordPtr m_recordD8;                                             // 0xd8: a record of type 0xF1A00
  uint32_t m_wordsDC[8] = {0xFFFFFFFFu, 0, 0, 0, 0, 0, 0, 0};                // 0xdc - 0xf8
  tessel::TesselString m_textFC;                                             // 0xfc
  uint32_t m_words108[15] = {0, 0, 1, 0, 1, 0, 0, 0, 1, 0, 1, 0, 15, 1, 0};  // 0x108 - 0x140
  uint8_t m_bytes144[3] = {1, 0, 0};                                         // 0x144 - 0x146
  uint8_t m_pad147[1];                                                       // 0x147: never set
  tessel::TesselVector<uint32_t> m_words148;                                 // 0x148
};
static_assert(sizeof(EventTaskSettingsFields) == 0x154 - 0x54);
static_assert(offsetof(EventTaskSettingsFields, m_valuesA0) == 0xa0 - 0x54);
static_assert(offsetof(EventTaskSettingsFields, m_wordAC) == 0xac - 0x54);
static_assert(offsetof(EventTaskSettingsFields, m_valuesB0) == 0xb0 - 0x54);
static_assert(offsetof(EventTaskSettingsFields, m_wordBC) == 0xbc - 0x54);
static_assert(offsetof(EventTaskSettingsFields, m_idsC0) == 0xc0 - 0x54);
static_assert(offsetof(EventTaskSettingsFields, m_wordsCC) == 0xcc - 0x54);
static_assert(offsetof(EventTaskSettingsFields, m_recordD8) == 0xd8 - 0x54);
static_assert(offsetof(EventTaskSettingsFields, m_wordsDC) == 0xdc - 0x54);
static_assert(offsetof(EventTaskSettingsFields, m_textFC) == 0xfc - 0x54);
static_assert(offsetof(EventTaskSettingsFields, m_words108) == 0x108 - 0x54);
static_assert(offsetof(EventTaskSettingsFields, m_bytes144) == 0x144 - 0x54);
static_assert(offsetof(EventTaskSettingsFields, m_pad147) == 0x147 - 0x54);
static_assert(offsetof(EventTaskSettingsFields, m_words148) == 0x148 - 0x54);

class cEventTaskSettings : public cTaskSettings,
                           public EventTaskSettingsBaseFields,
                           public EventTaskSettingsFields {
 public:
  static constexpr uint32_t kIID = 0xF5100;
  static constexpr uint32_t kBaseIID = 0xF5200;
  static constexpr uint32_t kTaskSettingsIID = cTaskSettings::kIID;
  static constexpr uint32_t kTaskSettingsBaseIID = cTaskSettingsBase::kIID;
  static constexpr uint32_t kSize = 340;

  cEventTaskSettings() { setHeader(1); }
  // A copy keeps its own header word; what cannot be copied keeps its default.
  cEventTaskSettings(const cEventTaskSettings& source) : cEventTaskSettings() { copyAll(*this, source); }
  cEventTaskSettings& operator=(const cEventTaskSettings& source) {
    copyAll(*this, source);
    return *this;
  }
  ~cEventTaskSettings() override = default;

  uint32_t getIID() const override { return kIID; }
  bool isBasedOn(uint32_t typeId) const override;
  result_t assign(const tessel::IRecord* source, bool strict, bool testOnly) override;
  uint32_t getSize() const override { return kSize; }

  // The level copies, each with the levels under it, from any record that has the
  // level; the first failure is returned after the other fields were copied. The two
  // task settings levels are cTaskSettingsBase::copyLevel and cTaskSettings::copyLevel.
  static result_t copyEventTaskSettingsBase(cEventTaskSettings& target, const tessel::IRecord& source);  // 0xF5200
  static result_t copyAll(cEventTaskSettings& target, const tessel::IRecord& source);                    // 0xF5100
};
static_assert(sizeof(cEventTaskSettings) == cEventTaskSettings::kSize);
static_assert(alignof(cEventTaskSettings) == 4);

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
static_assert(offsetof(cEventTaskSettings, m_taskWords) == 0x08);
static_assert(offsetof(cEventTaskSettings, m_taskRecord) == 0x28);
static_assert(offsetof(cEventTaskSettings, m_taskWord) == 0x2c);
static_assert(offsetof(cEventTaskSettings, m_baseWords) == 0x30);
static_assert(offsetof(cEventTaskSettings, m_words54) == 0x54);
static_assert(offsetof(cEventTaskSettings, m_valuesA0) == 0xa0);
static_assert(offsetof(cEventTaskSettings, m_recordD8) == 0xd8);
static_assert(offsetof(cEventTaskSettings, m_textFC) == 0xfc);
static_assert(offsetof(cEventTaskSettings, m_bytes144) == 0x144);
static_assert(offsetof(cEventTaskSettings, m_words148) == 0x148);
#pragma GCC diagnostic pop

}  // namespace solvik::vesk
