// Control face of the product services the core holds for its whole life (see
// vesk_platform/product_services.h): QXSRL information, MD5 hashes, cloud reputation,
// application provider, the service 0xD071F977, process-group listener, application
// manager, antimalware rating and the external categorizer. For now they are bare
// objects: they answer QueryInterface for id 0 and their own id, and count the
// references the system holds. A test refuses one with orusim::locator().failService
// or takes it away with unregisterService. The system never includes this file.
//
// The fakes belong to the stand-in: Release never frees them.
#pragma once

#include <cstdint>
#include <vector>

#include "vesk_platform/oru_interfaces.h"

namespace productsim::services {

// Forgets the references and registers every fake in orusim::locator() (key 0), the
// external categorizer too. productsim::reset() (and so orusim::reset()) runs it.
void reset();

// The interface ids of the fakes, in the order the core takes them.
std::vector<oru::iid_t> ids();

// The registered object of one id (null for an id not listed above); no reference taken.
oru::IObject* object(oru::iid_t iid);

// References the system holds on one fake now, and on all of them.
uint32_t references(oru::iid_t iid);
uint32_t outstandingReferences();

}  // namespace productsim::services
