#include "firewall/windows/records/zone_tokens.h"

#include "firewall/windows/records/NelvoerSettings.h"

namespace solvik::windows::firewall {
namespace {

struct TokenName {
  ZoneToken token;
  const char16_t* text;
  uint32_t length;
};

constexpr TokenName kTokens[] = {
    {ZoneToken::kDhcp, u"%dhcp%", 6},       {ZoneToken::kDns, u"%dns%", 5},
    {ZoneToken::kWins, u"%wins%", 6},       {ZoneToken::kGateway, u"%gw%", 4},
    {ZoneToken::kDefaultGateway, u"%def_gw%", 8}, {ZoneToken::kDomainController, u"%dc%", 4},
    {ZoneToken::kHttpProxy, u"%http_proxy%", 12},
};

}  // namespace

ZoneToken ZoneTokenOf(const tessel::TesselString& name) {
  if (name.empty()) return ZoneToken::kNone;
  for (const TokenName& t : kTokens)
    if (name.equals(t.text, t.length)) return t.token;
  return ZoneToken::kNone;
}

const char16_t* ZoneTokenText(ZoneToken token) {
  for (const TokenName& t : kTokens)
    if (t.token == token) return t.text;
  return u"";
}

const tessel::TesselVector<cIpAddress>* ZoneTokenAddresses(const NelvoerSettings& settings, ZoneToken token) {
  switch (token) {
    case ZoneToken::kDhcp:
      return &settings.m_options.m_dhcpServers;
    case ZoneToken::kDns:
      return &settings.m_options.m_dnsServers;
    case ZoneToken::kWins:
      return &settings.m_options.m_winsServers;
    case ZoneToken::kGateway:
      return &settings.m_options.m_gateways;
    default:
      return nullptr;
  }
}

}  // namespace solvik::windows::firewall
