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
    GetInterface(locator, &tracer_);
    locator_ = locator;
    locator_->AddRef();
  }
  ~TracerHolder() {
    locator_->Release();
    tracer_->Release();
  }
  TracerHolder(const TracerHolder&) = delete;
  TracerHolder& operator=(const TracerHolder&) = delete;

  ITracer* GetTracer() const noexcept { return tracer_; }
  IServiceLocator* GetServiceLocator() const noexcept { return locator_; }

 private:
  ITracer* tracer_ = nullptr;
  IServiceLocator* locator_ = nullptr;

  friend struct FrameworkMembersLayout;
};

// {allocator, tracer, locator}, in that order: the tracer is the second word, where the
// catch routines that take such an object look for it. A failed fetch throws and gives
// back what was already taken.
class FrameworkMembers {
 public:
  explicit FrameworkMembers(IServiceLocator* locator)
      : allocator_(GetInterface<IAllocator>(locator)), holder_(locator) {}

  IAllocator* GetAllocator() const noexcept { return allocator_.get(); }
  ITracer* GetTracer() const noexcept { return holder_.GetTracer(); }
  IServiceLocator* GetServiceLocator() const noexcept { return holder_.GetServiceLocator(); }

 private:
  // Members go in reverse order of declaration: the holder (locator, tracer) first,
  // then the allocator.
  ObjectPtr<IAllocator> allocator_;
  TracerHolder holder_;

  friend struct FrameworkMembersLayout;
};

struct FrameworkMembersLayout {
  static_assert(sizeof(TracerHolder) == 8);
  static_assert(offsetof(TracerHolder, tracer_) == 0 && offsetof(TracerHolder, locator_) == 4);
  static_assert(sizeof(FrameworkMembers) == 12);
  static_assert(offsetof(FrameworkMembers, allocator_) == 0 && offsetof(FrameworkMembers, holder_) == 4);
};

}  // namespace oru
