// The firewall's records with the stand-in root (address records, the network settings
// records, the statistics records), so that it can create, reset and release them, and
// the product's statistics records holding the component's vectors. The root forgets
// the types at every reset: call registerFirewallRecordTypes in SetUp.
#pragma once

#include "platform/product/control_statistics.h"

namespace vesktest {

void registerFirewallRecordTypes();

// A product statistics record whose vectors are ended as the component's record vectors
// (per-process items, per-application traffic).
productsim::StatisticsRecord::VectorRelease firewallVectorRelease(productsim::StatisticsRecord::Kind kind);

}  // namespace vesktest
