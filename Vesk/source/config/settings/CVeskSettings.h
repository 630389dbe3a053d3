// The component settings record: the product hands the component all its settings in
// it (application tree, resource tree, rules, default rules, the component's and the
// firewall's configuration, the external categorizer's paths) and reads them back from
// it. It is a level of the framework's task settings record and carries that record's
// fields first, untouched by the component.
#pragma once

#include <cstddef>
#include <cstdint>

#include "config/settings/CVeskSettingsBlocks.h"
#include "config/records/cAppRule.h"
#include "config/records/cApplication.h"
#include "config/records/cResource.h"
#include "config/records/cTaskSettings.h"
#include "solvik/common/tessel/record.h"

namespace solvik::vesk {

class CVeskSettings : public cTaskSettings {
 public:
  static constexpr uint32_t kIID = 0xBF8D5000;
  static constexpr uint32_t kSize = 400;

  // Every field at its default; the resource root with flags 0x20, the application root
  // as its own constructor makes it.
  CVeskSettings() = default;
  // Defaults, then the field copy; whatever cannot get memory keeps its default.
  CVeskSettings(const CVeskSettings& source) : CVeskSettings() { assignFields(source); }
  CVeskSettings& operator=(const CVeskSettings& source) {
    assignFields(source);
    return *this;
  }
  // Members end in reverse order: the categorizer block, the default rules, the rules
  // (every element ended, block freed), the application root, the resource root, and
  // last the task settings' held record.
  ~CVeskSettings() override = default;

  uint32_t getIID() const override { return kIID; }
  bool isBasedOn(uint32_t typeId) const override { return typeId == kIID || cTaskSettings::isBasedOn(typeId); }
  // A source based on this type: 0 (nothing copied with `testOnly`), or the first heap
  // code after every field was copied. Another source: 0x800000C0 with `strict`, else
  // what the task settings' assign answers without the flag (only the task settings'
  // fields copied from a task settings record, 0x8000005D from anything else).
  tessel::result_t assign(const tessel::IRecord* source, bool strict, bool testOnly) override;
  uint32_t getSize() const override { return kSize; }

  // Copies every field of `source` in field order. A vector or string that cannot get
  // memory keeps what it held; the other fields are still copied and the first heap
  // code is returned.
  tessel::result_t assignFields(const CVeskSettings& source);

  cResource resourceRoot;                       // 48: the resource tree
  uint32_t m_pad100 = 0;                        // 100: alignment, never copied
  alignas(8) cApplication appRoot;              // 104: the application tree
  cAppRuleVector rules;                         // 216: application and packet firewall rules
  cVeskSettingsBlock0F firewall;                // 228
  uint32_t fileAndRegState = 2;                 // 260
  uint32_t devicesState = 2;                    // 264
  uint32_t permissionsState = 2;                // 268
  uint32_t hiOfLowResticted = 50;               // 272
  uint32_t hiOfHiResticted = 70;                // 276
  uint32_t rescanMinutes = 15;                  // 280
  uint32_t clearAppMin = 43200;                 // 284
  uint32_t clearExistingAppMin = 86400;         // 288
  uint32_t m_pad292 = 0;                        // 292: alignment, never copied
  alignas(8) uint64_t flags = 0;                // 296
  uint32_t defaultGroup = 1;                    // 304: a group number 0..3 or a group id
  uint32_t uncategorizedGroupId = 0;            // 308
  uint32_t analyzeTimeout = 30;                 // 312: seconds
  uint32_t analysisWord = 7;                    // 316: carried through unread
  uint8_t ISR1 = 100;                           // 320
  uint8_t ISR2 = 0;                             // 321
  uint8_t m_pad322[2] = {};                     // 322: alignment, never copied
  cAppRuleVector defaultRules;                  // 324: the preset rules
  cVeskSettingsBlock42 categorizer;             // 336
  uint32_t isDefaultDenyMode = 0;               // 372
  uint32_t reservedWord = 0x26020;              // 376: carried through unread
  uint32_t videoCamAccessControlMode = 2;       // 380
  uint32_t videoCamControlled = 1;              // 384
  uint32_t terminateAudioStreamsWithVideo = 0;  // 388
  uint32_t ClearTempAppMin = 2880;              // 392
  uint32_t ClearExistingTempAppMin = 5760;      // 396
};
static_assert(sizeof(CVeskSettings) == CVeskSettings::kSize);
static_assert(alignof(CVeskSettings) == 8);

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
static_assert(offsetof(CVeskSettings, m_taskWords) == 8);
static_assert(offsetof(CVeskSettings, m_taskRecord) == 40);
static_assert(offsetof(CVeskSettings, m_taskWord) == 44);
static_assert(offsetof(CVeskSettings, resourceRoot) == 48);
static_assert(offsetof(CVeskSettings, m_pad100) == 100);
static_assert(offsetof(CVeskSettings, appRoot) == 104);
static_assert(offsetof(CVeskSettings, appRoot) + offsetof(cApplication, id) == 112);  // logged as "approotid"
static_assert(offsetof(CVeskSettings, rules) == 216);
static_assert(offsetof(CVeskSettings, firewall) == 228);
static_assert(offsetof(CVeskSettings, firewall) + offsetof(cVeskSettingsBlock0F, state) == 236);
static_assert(offsetof(CVeskSettings, firewall) + offsetof(cVeskSettingsBlock0F, askMode) == 256);
static_assert(offsetof(CVeskSettings, fileAndRegState) == 260);
static_assert(offsetof(CVeskSettings, devicesState) == 264);
static_assert(offsetof(CVeskSettings, permissionsState) == 268);
static_assert(offsetof(CVeskSettings, hiOfLowResticted) == 272);
static_assert(offsetof(CVeskSettings, hiOfHiResticted) == 276);
static_assert(offsetof(CVeskSettings, rescanMinutes) == 280);
static_assert(offsetof(CVeskSettings, clearAppMin) == 284);
static_assert(offsetof(CVeskSettings, clearExistingAppMin) == 288);
static_assert(offsetof(CVeskSettings, m_pad292) == 292);
static_assert(offsetof(CVeskSettings, flags) == 296);
static_assert(offsetof(CVeskSettings, defaultGroup) == 304);
static_assert(offsetof(CVeskSettings, uncategorizedGroupId) == 308);
static_assert(offsetof(CVeskSettings, analyzeTimeout) == 312);
static_assert(offsetof(CVeskSettings, analysisWord) == 316);
static_assert(offsetof(CVeskSettings, ISR1) == 320);
static_assert(offsetof(CVeskSettings, ISR2) == 321);
static_assert(offsetof(CVeskSettings, m_pad322) == 322);
static_assert(offsetof(CVeskSettings, defaultRules) == 324);
static_assert(offsetof(CVeskSettings, categorizer) == 336);
static_assert(offsetof(CVeskSettings, categorizer) + offsetof(cVeskSettingsBlock42, cachePath) == 356);
static_assert(offsetof(CVeskSettings, isDefaultDenyMode) == 372);
static_assert(offsetof(CVeskSettings, reservedWord) == 376);
static_assert(offsetof(CVeskSettings, videoCamAccessControlMode) == 380);
static_assert(offsetof(CVeskSettings, videoCamControlled) == 384);
static_assert(offsetof(CVeskSettings, terminateAudioStreamsWithVideo) == 388);
static_assert(offsetof(CVeskSettings, ClearTempAppMin) == 392);
static_assert(offsetof(CVeskSettings, ClearExistingTempAppMin) == 396);
#pragma GCC diagnostic pop

}  // namespace solvik::vesk
