// A second service locator for the framework root to hand out (its pointer property),
// apart from the one a test gives the core: objects that take their services from the
// root's locator are then seen apart from those that take the core's. It holds the
// stand-ins' allocator, tracer, module information provider, environment expander and
// file name mapper (key 0), and is installed in the root while it lives.
#pragma once

#include "platform/oru/control.h"

namespace vesktest {

class RootLocator {
 public:
  RootLocator();
  ~RootLocator();
  RootLocator(const RootLocator&) = delete;
  RootLocator& operator=(const RootLocator&) = delete;

  orusim::ServiceLocator& operator*() { return m_locator; }
  orusim::ServiceLocator* operator->() { return &m_locator; }
  orusim::ServiceLocator* get() { return &m_locator; }

 private:
  orusim::ServiceLocator m_locator;
};

}  // namespace vesktest
