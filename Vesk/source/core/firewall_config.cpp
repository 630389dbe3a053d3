#include "core/firewall_config.h"

#include "config/settings/CVeskSettings.h"
#include "solvik/common/tessel/root.h"
#include "solvik/common/tessel/trace.h"

namespace solvik::vesk {

void FirewallConfig::update(const CVeskSettings& settings) {
  const FirewallBlockFields& block = settings.firewall;
  state = block.state;
  flags = block.flags;
  guiSettings = block.guiSettings;
  filteringMode = block.filteringMode;
  workingMode = block.workingMode;
  askMode = block.askMode;
  hiOfLowRestricted = settings.hiOfLowResticted;
  tessel::Trace(tessel::GetRoot(), 400,
                "vesk\tFirewall config updated: state=%d, flags=%08X, guiSettings=%d, filteringMode=%d, "
                "workingMode=%d, askMode=%d, hiOfLowRestricted=%d",
                block.state, block.flags, block.guiSettings, block.filteringMode, block.workingMode, block.askMode,
                settings.hiOfLowResticted);
}

void FirewallConfig::convert(CVeskSettings& settings) const {
  FirewallBlockFields& block = settings.firewall;
  block.state = state;
  block.flags = flags;
  block.guiSettings = guiSettings;
  block.filteringMode = filteringMode;
  block.workingMode = workingMode;
  block.askMode = askMode;
}

}  // namespace solvik::vesk
