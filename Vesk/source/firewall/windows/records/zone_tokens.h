// The symbolic zone names of zone address entries. Each stands for a list of the
// network settings; only the first four have one.
#pragma once

#include <cstdint>

#include "firewall/windows/addresses/cIpAddress.h"
#include "solvik/common/tessel/tessel_string.h"
#include "solvik/common/tessel/tessel_vector.h"

namespace solvik::windows::firewall {

class NelvoerSettings;

enum class ZoneToken : uint32_t {
  kNone = 0,
  kDhcp = 1,              // "%dhcp%": the DHCP servers
  kDns = 2,               // "%dns%": the DNS servers
  kWins = 3,              // "%wins%": the WINS servers
  kGateway = 4,           // "%gw%": the gateways
  kDefaultGateway = 5,    // "%def_gw%"
  kDomainController = 6,  // "%dc%"
  kHttpProxy = 7,         // "%http_proxy%"
};

// The token a whole name stands for (the framework's string comparison), kNone for any
// other name.
ZoneToken ZoneTokenOf(const tessel::TesselString& name);
// The text of a token ("" for kNone).
const char16_t* ZoneTokenText(ZoneToken token);
// The addresses a token stands for in the network settings; null for the tokens without
// a list and for kNone.
const tessel::TesselVector<cIpAddress>* ZoneTokenAddresses(const NelvoerSettings& settings, ZoneToken token);

}  // namespace solvik::windows::firewall
