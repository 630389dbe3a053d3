// A service together with the tracer its failures are traced through, each held by one
// reference of its own.
#pragma once

#include "solvik/common/oru/object.h"
#include "vesk_platform/oru_interfaces.h"

namespace oru {

template <class I>
class ServiceWrapper {
 public:
  ServiceWrapper() = default;
  // Takes a reference of its own on each (either may be null).
  ServiceWrapper(I* service, ITracer* tracer) : m_service(service), m_tracer(tracer) {}

  I* Get() const { return m_service.get(); }
  ITracer* GetTracer() const { return m_tracer.get(); }

 private:
  ObjectPtr<I> m_service;
  ObjectPtr<ITracer> m_tracer;
};

}  // namespace oru
