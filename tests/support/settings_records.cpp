/*
 * Adds the settings types to the resource and application sets, so a test that works with whole
 * settings records needs just this one call; each level of the task settings is registered under
 * its own id and size.
 */
#include "support/settings_records.h"

#include "config/settings/CVeskSettings.h"
#include "config/settings/CVeskSettingsBlocks.h"
#include "config/records/cTaskSettings.h"
#include "support/app_records.h"
#include "support/records.h"
#include "support/resource_records.h"

namespace vesktest {

void registerSettingsRecordTypes() {
  registerResourceRecordTypes();
  registerAppRecordTypes();
  registerRecordType<solvik::vesk::cTaskSettingsBase>("cTaskSettingsBase");
  registerRecordType<solvik::vesk::cTaskSettings>("cTaskSettings");
  registerRecordType<solvik::vesk::cVeskSettingsBlock0F>("cVeskSettingsBlock0F");
  registerRecordType<solvik::vesk::cVeskSettingsBlock42>("cVeskSettingsBlock42");
  registerRecordType<solvik::vesk::CVeskSettings>("CVeskSettings");
}

}  // namespace vesktest
