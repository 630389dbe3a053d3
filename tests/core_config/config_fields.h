// The configuration fields of a settings record and of the two configuration records as
// (name, value) lists, for comparing them whole, and a settings record with a distinct
// value in every configuration field.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "config/settings/CVeskSettings.h"
#include "core/firewall_config.h"
#include "core/vesk_config.h"

namespace configtest {

using solvik::vesk::CVeskSettings;
using solvik::vesk::FirewallBlockFields;
using solvik::vesk::FirewallConfig;
using solvik::vesk::VeskConfig;

using Fields = std::vector<std::pair<std::string, uint64_t>>;

// The component configuration, in the record's order and by the settings' names (the
// record's passThroughValue is the settings' analysisWord).
Fields componentFields(const CVeskSettings& s);
Fields componentFields(const VeskConfig& c);
inline constexpr size_t kDefaultGroupField = 9;

// The six words of the firewall block.
Fields firewallFields(const FirewallBlockFields& f);
Fields firewallFields(const FirewallConfig& f);

// Every configuration field and firewall word set apart from its default and from the
// others, the default group to `defaultGroup`.
void fillConfiguration(CVeskSettings& s, uint32_t defaultGroup);

}  // namespace configtest
