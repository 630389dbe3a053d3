// The references the system holds on the stand-ins' framework and product services, read
// at once, and a fixture that checks at the end of each test that every one of them came
// back: for components that take services when they are built and give them back when
// they go, or when their construction fails midway.
#pragma once

#include <cstdint>
#include <ostream>

#include "support/vesk_test.h"

namespace vesktest {

struct ServiceReferences {
  uint32_t services;     // the services the core holds (platform/product/control_services.h)
  uint32_t process;      // process monitor, module information provider and their objects
  uint32_t exclusions;   // trusted processes, trusted applications, exclusion matcher
  uint32_t environment;  // environment expander
  uint32_t mapper;       // file name mapper
  uint32_t allocator;
  uint32_t tracer;
  uint32_t locator;
  bool operator==(const ServiceReferences&) const = default;
};
std::ostream& operator<<(std::ostream& os, const ServiceReferences& r);

ServiceReferences serviceReferences();

class ServiceReferenceTest : public VeskTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  // As they were when the test began.
  const ServiceReferences& baseline() const { return m_baseline; }

 private:
  ServiceReferences m_baseline{};
};

}  // namespace vesktest
