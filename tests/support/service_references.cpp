/*
 * Takes one snapshot of the reference counts before the test body and another after it, and
 * compares them as a whole. The stream operator lets gtest print both sides with labels.
 */
#include "support/service_references.h"

#include "platform/oru/control.h"
#include "platform/product/control_exclusions.h"
#include "platform/product/control_files.h"
#include "platform/product/control_process.h"
#include "platform/product/control_services.h"

namespace vesktest {

std::ostream& operator<<(std::ostream& os, const ServiceReferences& r) {
  return os << "{services " << r.services << ", process " << r.process << ", exclusions " << r.exclusions
            << ", environment " << r.environment << ", mapper " << r.mapper << ", allocator " << r.allocator
            << ", tracer " << r.tracer << ", locator " << r.locator << "}";
}

ServiceReferences serviceReferences() {
  // The values go in by position and all have the same type, so their order has to follow the
  // fields of ServiceReferences.
  return {productsim::services::outstandingReferences(),
          productsim::process::outstandingReferences(),
          productsim::exclusions::outstandingReferences(),
          productsim::environmentExpander().references(),
          productsim::fileNameMapper().references(),
          orusim::allocator().references(),
          orusim::tracer().references(),
          orusim::locator().references()};
}

void ServiceReferenceTest::SetUp() {
  VeskTest::SetUp();
  m_baseline = serviceReferences();
}

void ServiceReferenceTest::TearDown() {
  // Compared before the base tears down the root and thread pools. A derived fixture has to
  // release its own services before it calls this.
  EXPECT_EQ(serviceReferences(), m_baseline) << "references left";
  VeskTest::TearDown();
}

}  // namespace vesktest
