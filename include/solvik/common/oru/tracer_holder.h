// The framework members most component objects carry: the allocator, then the tracer and
// the service locator. Each pointer holds one reference; they are released in reverse
// order (locator, tracer, allocator) when the object goes.
#pragma once

#include <cstddef>

#include "solvik/common/oru/object.h"
#include "vesk_platform/oru_interfaces.h"

namespace oru {

// {tracer, service locator}: the tracer is fetched from the locator (a refusal throws
// GetInterfaceException), then the locator is kept with a reference of its own.
class TracerHolder {
 public:
  explicit TracerHolder(IServiceLocator* locator) {
    GetInterface(locator, &m_tracer);
    m_locator = locator;
    m_locator->AddRef();
  }
  ~TracerHolder() {
    m_locator->Release();
    m_tracer->Release();
  }
  TracerHolder(const TracerHolder&) = delete;
  TracerHolder& operator=(const TracerHolder&) = delete;

  ITracer* GetTracer() const noexcept { return m_tracer; }
  IServiceLocator* GetServiceLocator() const noexcept { return m_locator; }

 private:
  ITracer* m_tracer = nullptr;
  IServiceLocator* m_locator = nullptr;

  friend struct FrameworkMembersLayout;
};

// {allocator, tracer, locator}, in that order: the tracer is the second word, where the
// catch routines that take such an object look for it. A failed fetch throws and gives
// back what was already taken.
class FrameworkMembers {
 public:
  explicit FrameworkMembers(IServiceLocator* locator)
      : m_allocator(GetInterface<IAllocator>(locator)), m_holder(locator) {}

  IAllocator* GetAllocator() const noexcept { return m_allocator.get(); }
  ITracer* GetTracer() const noexcept { return m_holder.GetTracer(); }
  IServiceLocator* GetServiceLocator() const noexcept { return m_holder.GetServiceLocator(); }

 private:
  // Members go in reverse order of declaration: the holder (locator, tracer) first,
  // then the allocator.
  ObjectPtr<IAllocator> m_allocator;
  TracerHolder m_holder;

  friend struct FrameworkMembersLayout;
};

struct FrameworkMembersLayout {
  static_assert(sizeof(TracerHolder) == 8);
  static_assert(offsetof(TracerHolder, m_tracer) == 0 && offsetof(TracerHolder, m_locator) == 4);
  static_assert(sizeof(FrameworkMembers) == 12);
  static_assert(offsetof(FrameworkMembers, m_allocator) == 0 && offsetof(FrameworkMembers, m_holder) == 4);
};

}  // namespace oru
