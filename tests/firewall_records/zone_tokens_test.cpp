// The zone tokens: whole names compared exactly, and the lists the first four stand for.
#include "firewall/windows/records/zone_tokens.h"
#include "record_dump.h"

namespace {

using namespace recordtest;

class ZoneTokens : public RecordTest {};

TEST_F(ZoneTokens, NamesAndTheirLists) {
  NelvoerSettings settings;
  fill(settings, 1);
  struct Case {
    const char16_t* name;
    ZoneToken token;
    const tessel::TesselVector<cIpAddress>* list;
  } cases[] = {
      {u"%dhcp%", ZoneToken::kDhcp, &settings.m_options.m_dhcpServers},
      {u"%dns%", ZoneToken::kDns, &settings.m_options.m_dnsServers},
      {u"%wins%", ZoneToken::kWins, &settings.m_options.m_winsServers},
      {u"%gw%", ZoneToken::kGateway, &settings.m_options.m_gateways},
      {u"%def_gw%", ZoneToken::kDefaultGateway, nullptr},
      {u"%dc%", ZoneToken::kDomainController, nullptr},
      {u"%http_proxy%", ZoneToken::kHttpProxy, nullptr},
      // The whole name, exactly.
      {u"%DHCP%", ZoneToken::kNone, nullptr},
      {u"%dhcp", ZoneToken::kNone, nullptr},
      {u"%dhcp%x", ZoneToken::kNone, nullptr},
      {u" %dns%", ZoneToken::kNone, nullptr},
      {u"%gw%%gw%", ZoneToken::kNone, nullptr},
      {u"", ZoneToken::kNone, nullptr},
      {u"office", ZoneToken::kNone, nullptr},
  };
  for (auto& c : cases) {
    tessel::TesselString name;
    name.assign(c.name);
    const ZoneToken token = ZoneTokenOf(name);
    EXPECT_EQ(token, c.token);
    EXPECT_EQ(ZoneTokenAddresses(settings, token), c.list);
    if (c.token != ZoneToken::kNone) {
      EXPECT_EQ(std::u16string(ZoneTokenText(token)), c.name);
    }
  }
  EXPECT_EQ(dump(*ZoneTokenAddresses(settings, ZoneToken::kDns)), dump(settings.m_options.m_dnsServers));
}

}  // namespace
