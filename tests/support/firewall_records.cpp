#include "support/firewall_records.h"

#include "firewall/windows/addresses/cFwTriple.h"
#include "firewall/windows/addresses/cIpMask.h"
#include "firewall/windows/addresses/cVeskTavro2Endpoint.h"
#include "firewall/windows/records/NelvoerSettings.h"
#include "firewall/windows/records/product_records.h"
#include "support/records.h"

namespace vesktest {

using namespace solvik::windows::firewall;

void registerFirewallRecordTypes() {
  registerRecordType<cIpAddress>("cIpAddress");
  registerRecordType<cIpV6Address>("cIpV6Address");
  registerRecordType<cIpMask>("cIpMask");
  registerRecordType<cFwTriple>("cFwTriple");
  registerRecordType<cVeskTavro2Endpoint>("cVeskTavro2Endpoint");
  registerRecordType<NelvoerStrings>("NelvoerStrings");
  registerRecordType<NelvoerNetwork>("NelvoerNetwork");
  registerRecordType<NelvoerSettings>("NelvoerSettings");
  registerRecordType<SeverityAddresses>("SeverityAddresses");
  registerRecordType<NelvoerOptions>("NelvoerOptions");
  registerRecordType<IpMaskRange>("IpMaskRange");
  registerRecordType<cFwConnection>("cFwConnection");
  registerRecordType<cFwAppConnections>("cFwAppConnections");
  registerRecordType<cFwAppTraffic>("cFwAppTraffic");
}

namespace {

template <class T>
void endVector(void* vector) {
  // Runs the destructor in place and does not free the vector object's own memory. T has to be the
  // element type the vector was built with, as the void pointer no longer carries it.
  static_cast<tessel::TesselVector<T>*>(vector)->~TesselVector();
}

}  // namespace

productsim::StatisticsRecord::VectorRelease firewallVectorRelease(productsim::StatisticsRecord::Kind kind) {
  switch (kind) {
    case productsim::StatisticsRecord::Kind::kFullStatistics:
      return &endVector<cFwAppConnections>;
    case productsim::StatisticsRecord::Kind::kAppStatistics:
      return &endVector<cFwAppTraffic>;
    // This kind has no vector release here, so the caller gets nullptr and has to test for it.
    case productsim::StatisticsRecord::Kind::kStatistics:
      break;
  }
  return nullptr;
}

}  // namespace vesktest
