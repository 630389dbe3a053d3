// The deep field copies of the network settings records.
#include <cstring>

#include "firewall/windows/records/NelvoerSettings.h"

namespace solvik::windows::firewall {

result_t IpMaskRange::copyFields(const IpMaskRange& source) {
  FirstFailure failure;
  m_kind = source.m_kind;
  failure.note(m_mask.copyFields(source.m_mask));
  failure.note(m_first.copyFields(source.m_first));
  failure.note(m_last.copyFields(source.m_last));
  return failure.code;
}

result_t SeverityAddresses::copyFields(const SeverityAddresses& source) {
  FirstFailure failure;
  m_allNets = source.m_allNets;
  m_level = source.m_level;
  failure.note(m_masks.assign(source.m_masks));
  failure.note(m_ranges.assign(source.m_ranges));
  return failure.code;
}

result_t NelvoerStrings::copyFields(const NelvoerStrings& source) {
  FirstFailure failure;
  failure.note(m_friendlyName.assign(source.m_friendlyName));
  failure.note(m_windowsName.assign(source.m_windowsName));
  failure.note(m_string20.assign(source.m_string20));
  failure.note(m_string2C.assign(source.m_string2C));
  std::memcpy(m_words38, source.m_words38, sizeof m_words38);
  m_interfaceType = source.m_interfaceType;
  std::memcpy(m_words50, source.m_words50, sizeof m_words50);
  m_interfaceIndex = source.m_interfaceIndex;
  m_word70 = source.m_word70;
  return failure.code;
}

result_t NelvoerNetwork::copyFields(const NelvoerNetwork& source) {
  FirstFailure failure;
  m_interfaceIndex = source.m_interfaceIndex;
  failure.note(m_addresses.assign(source.m_addresses));
  for (int i = 0; i < 5; ++i) failure.note(m_otherMasks[i].assign(source.m_otherMasks[i]));
  for (int i = 0; i < 5; ++i) failure.note(m_otherAddresses[i].assign(source.m_otherAddresses[i]));
  failure.note(m_ranges.assign(source.m_ranges));
  m_word9C = source.m_word9C;
  failure.note(m_addressA0.copyFields(source.m_addressA0));
  m_wordD8 = source.m_wordD8;
  m_wordDC = source.m_wordDC;
  return failure.code;
}

result_t NelvoerOptions::copyFields(const NelvoerOptions& source) {
  FirstFailure failure;
  failure.note(m_dhcpServers.assign(source.m_dhcpServers));
  failure.note(m_dnsServers.assign(source.m_dnsServers));
  failure.note(m_winsServers.assign(source.m_winsServers));
  failure.note(m_gateways.assign(source.m_gateways));
  failure.note(m_addresses38.assign(source.m_addresses38));
  return failure.code;
}

result_t NelvoerSettings::copyFields(const NelvoerSettings& source) {
  FirstFailure failure;
  failure.note(m_networks.assign(source.m_networks));
  failure.note(m_severities.assign(source.m_severities));
  failure.note(m_options.copyFields(source.m_options));
  failure.note(m_adapters.assign(source.m_adapters));
  failure.note(m_triples.assign(source.m_triples));
  m_mode = source.m_mode;
  m_word80 = source.m_word80;
  return failure.code;
}

const SeverityAddresses* NelvoerSettings::findSeverity(uint32_t level) const {
  for (const SeverityAddresses& set : m_severities)
    if (set.m_level == level) return &set;
  return nullptr;
}

}  // namespace solvik::windows::firewall
