// The framework's task settings record, the first levels of every task's settings:
// level 0x600 (eight words) and level 0x200 (a held record and one more word). The
// component never reads these fields; it builds them with their defaults and carries
// them through copies.
//
// A source of these levels is often a record of another component whose class we do
// not share, so the levels are read from a source by their fixed offsets.
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "solvik/common/tessel/record.h"
#include "solvik/common/tessel/record_ptr.h"

namespace solvik::vesk {

// Level 0x600, at offset 8.
struct TaskSettingsWordsFields {
  uint32_t m_taskWords[8] = {};  // 8 - 36
};
static_assert(std::is_standard_layout_v<TaskSettingsWordsFields>);
static_assert(sizeof(TaskSettingsWordsFields) == 32);

// Level 0x200, at offset 40.
struct TaskSettingsHeldFields {
  tessel::cRecordPtr m_taskRecord;  // 40: held through the framework root
  uint32_t m_taskWord = 1;          // 44
};
static_assert(sizeof(TaskSettingsHeldFields) == 8);
static_assert(offsetof(TaskSettingsHeldFields, m_taskRecord) == 40 - 40);
static_assert(offsetof(TaskSettingsHeldFields, m_taskWord) == 44 - 40);

// The level-0x600 record: header word 1 and eight zero words.
class cTaskSettingsBase : public tessel::cRecord, public TaskSettingsWordsFields {
 public:
  static constexpr uint32_t kIID = 0x600;
  static constexpr uint32_t kSize = 40;
  static constexpr uint32_t kWordsOffset = 8;

  cTaskSettingsBase() noexcept { setHeader(1); }
  cTaskSettingsBase(const cTaskSettingsBase& source) noexcept : cTaskSettingsBase() { copyLevel(*this, source); }
  cTaskSettingsBase& operator=(const cTaskSettingsBase& source) noexcept {
    copyLevel(*this, source);
    return *this;
  }
  ~cTaskSettingsBase() override = default;

  uint32_t getIID() const override { return kIID; }
  bool isBasedOn(uint32_t typeId) const override { return typeId == kIID || cRecord::isBasedOn(typeId); }
  // A source based on 0x600: its eight words (none with `testOnly`); any other source
  // 0x800000C0 with `strict`, else 0x8000005D.
  tessel::result_t assign(const tessel::IRecord* source, bool strict, bool testOnly) override;
  uint32_t getSize() const override { return kSize; }

  // The eight words of any record that has the level. Never fails.
  static tessel::result_t copyLevel(cTaskSettingsBase& target, const tessel::IRecord& source);
};
static_assert(sizeof(cTaskSettingsBase) == cTaskSettingsBase::kSize);
static_assert(alignof(cTaskSettingsBase) == 4);

// The level-0x200 record: the base, no held record and the word 1.
class cTaskSettings : public cTaskSettingsBase, public TaskSettingsHeldFields {
 public:
  static constexpr uint32_t kIID = 0x200;
  static constexpr uint32_t kSize = 48;
  static constexpr uint32_t kHeldRecordOffset = 40;
  static constexpr uint32_t kWordOffset = 44;

  cTaskSettings() noexcept = default;
  // Header word 1 and the source's levels; a held record that cannot be copied stays
  // absent.
  cTaskSettings(const cTaskSettings& source) : cTaskSettingsBase() { copyLevel(*this, source); }
  cTaskSettings& operator=(const cTaskSettings& source) {
    copyLevel(*this, source);
    return *this;
  }
  // Releases the held record through the root.
  ~cTaskSettings() override = default;

  uint32_t getIID() const override { return kIID; }
  bool isBasedOn(uint32_t typeId) const override { return typeId == kIID || cTaskSettingsBase::isBasedOn(typeId); }
  // A source based on 0x200: both levels; a source based only on 0x600: the eight
  // words; either gives 0, and `testOnly` copies nothing. Any other source gives
  // 0x800000C0 with `strict`, else 0x8000005D. Nothing outside the two levels changes.
  // A held record that cannot be copied gives the root's code, after the words.
  tessel::result_t assign(const tessel::IRecord* source, bool strict, bool testOnly) override;
  uint32_t getSize() const override { return kSize; }

  // Both levels of any record that has level 0x200: the eight words, the held record
  // (released when the source holds none, made anew when the held types differ, then
  // copied through the root) and the word. The first failure is returned after the
  // other fields were copied.
  static tessel::result_t copyLevel(cTaskSettings& target, const tessel::IRecord& source);
};
static_assert(sizeof(cTaskSettings) == cTaskSettings::kSize);
static_assert(alignof(cTaskSettings) == 4);

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
static_assert(offsetof(cTaskSettingsBase, m_taskWords) == cTaskSettingsBase::kWordsOffset);
static_assert(offsetof(cTaskSettings, m_taskWords) == cTaskSettingsBase::kWordsOffset);
static_assert(offsetof(cTaskSettings, m_taskRecord) == cTaskSettings::kHeldRecordOffset);
static_assert(offsetof(cTaskSettings, m_taskWord) == cTaskSettings::kWordOffset);
#pragma GCC diagnostic pop

}  // namespace solvik::vesk
