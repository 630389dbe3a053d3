#include "support/root_locator.h"

#include "platform/product/control_files.h"
#include "platform/product/control_process.h"
#include "platform/tessel/control.h"
#include "vesk_platform/product.h"
#include "vesk_platform/product_modules.h"

namespace vesktest {

RootLocator::RootLocator() {
  m_locator.registerService(oru::IAllocator::iid, 0, &orusim::allocator());
  m_locator.registerService(oru::ITracer::iid, 0, &orusim::tracer());
  m_locator.registerService(product::kIidModuleInfoProvider, 0, productsim::process::moduleProvider());
  m_locator.registerService(product::IEnvironmentExpander::iid, 0, &productsim::environmentExpander());
  m_locator.registerService(product::IFileNameMapper::iid, 0, &productsim::fileNameMapper());
  tesselsim::setServiceLocator(&m_locator);
}

// Clears the root's pointer before m_locator is destroyed. An earlier locator is not put back.
RootLocator::~RootLocator() { tesselsim::setServiceLocator(nullptr); }

}  // namespace vesktest
