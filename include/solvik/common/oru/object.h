// The object model shared with the component framework: reference-counted objects whose
// every interface table begins with AddRef, Release and QueryInterface of the one object;
// typed fetches of services from a service locator; a counted interface pointer; and the
// wrapper that turns a plain class into such an object, allocated from the locator's
// allocator and counted in the module's object count.
//
// Interfaces are abstract classes with their operations in place order and no virtual
// destructor (it would take places). A place an interface leaves unused is declared with
// VESK_ORU_UNUSED_PLACE and answers 0x80000043.
#pragma once

#include <atomic>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <new>
#include <type_traits>
#include <utility>

#include "solvik/common/oru/allocate.h"
#include "solvik/common/oru/catch.h"
#include "solvik/common/oru/exceptions.h"
#include "solvik/common/oru/module_count.h"
#include "solvik/common/oru/result_codes.h"
#include "vesk_platform/oru_interfaces.h"

#define VESK_ORU_UNUSED_PLACE(n) \
  virtual ::oru::result_t unusedPlace##n() { return ::oru::eNotImplemented; }

namespace oru {

// The interface id of an interface type: its `iid` constant unless specialised.
template <class I>
struct InterfaceId {
  static constexpr iid_t value = I::iid;
};
template <class I>
inline constexpr iid_t interface_id_v = InterfaceId<I>::value;

// The interfaces an object offers, in order; the first also answers id 0.
template <class... I>
struct InterfaceList {
  static_assert(sizeof...(I) > 0, "an object offers at least one interface");
  static_assert((!std::has_virtual_destructor_v<I> && ...), "a virtual destructor would take places of the table");
};

namespace detail {
template <class First, class... Rest>
struct FirstOf {
  using type = First;
};
}  // namespace detail

// The interface of `self` that answers `iid` (id 0: the first), or null. No reference.
template <class... I, class Self>
void* FindInterface(Self* self, iid_t iid) noexcept {
  using First = typename detail::FirstOf<I...>::type;
  if (iid == 0) return static_cast<void*>(static_cast<First*>(self));
  void* found = nullptr;
  (void)((iid == interface_id_v<I> ? (found = static_cast<void*>(static_cast<I*>(self)), true) : false) || ...);
  return found;
}

// The QueryInterface rules of the component's objects: id 0 or one of the listed ids
// stores that interface with a new reference and returns 0; any other id returns
// 0x80000001 and leaves *out as it was.
template <class... I, class Self>
result_t QueryInterfaceOf(Self* self, iid_t iid, void** out) noexcept {
  if (!out) return eInvalidArgument;
  void* found = FindInterface<I...>(self, iid);
  if (!found) return eNoInterface;
  static_cast<typename detail::FirstOf<I...>::type*>(self)->AddRef();
  *out = found;
  return sOk;
}

// A counted interface pointer: holds one reference, released when it goes.
template <class I>
class ObjectPtr {
 public:
  ObjectPtr() noexcept = default;
  ObjectPtr(std::nullptr_t) noexcept {}
  // Takes a reference of its own on `p`.
  explicit ObjectPtr(I* p) noexcept : p_(p) {
    if (p_) p_->AddRef();
  }
  ObjectPtr(const ObjectPtr& other) noexcept : ObjectPtr(other.p_) {}
  ObjectPtr(ObjectPtr&& other) noexcept : p_(other.p_) { other.p_ = nullptr; }
  ~ObjectPtr() { reset(); }

  ObjectPtr& operator=(const ObjectPtr& other) noexcept {
    ObjectPtr(other).swap(*this);
    return *this;
  }
  ObjectPtr& operator=(ObjectPtr&& other) noexcept {
    ObjectPtr(std::move(other)).swap(*this);
    return *this;
  }
  ObjectPtr& operator=(std::nullptr_t) noexcept {
    reset();
    return *this;
  }

  // Exchanges the two pointers; each side still holds exactly one reference.
  void swap(ObjectPtr& other) noexcept { std::swap(p_, other.p_); }

  void reset() noexcept {
    I* p = p_;
    p_ = nullptr;
    if (p) p->Release();
  }
  // Adopts a reference the caller already holds.
  void attach(I* p) noexcept {
    reset();
    p_ = p;
  }
  // Hands the reference to the caller.
  I* detach() noexcept {
    I* p = p_;
    p_ = nullptr;
    return p;
  }
  // For out parameters: drops what is held and offers the slot.
  I** out() noexcept {
    reset();
    return &p_;
  }
  void** outVoid() noexcept { return reinterpret_cast<void**>(out()); }

  I* get() const noexcept { return p_; }
  I* operator->() const noexcept { return p_; }
  I& operator*() const noexcept { return *p_; }
  explicit operator bool() const noexcept { return p_ != nullptr; }

 private:
  I* p_ = nullptr;
};
static_assert(sizeof(ObjectPtr<IObject>) == 4);

template <class I>
void swap(ObjectPtr<I>& a, ObjectPtr<I>& b) noexcept {
  a.swap(b);
}

// Fetches a service from the locator's place 3 (id, key 0). The out pointer is null
// first and stays null on failure; a failure throws GetInterfaceException (id, code).
// A missing locator counts as a refusal with 0x8000006B.
template <class I>
void GetInterface(IServiceLocator* locator, I** out) {
  *out = nullptr;
  const iid_t iid = interface_id_v<I>;
  if (!locator) throw GetInterfaceException(iid, eNotInitialized);
  const result_t rc = locator->GetInterface(iid, 0, reinterpret_cast<void**>(out));
  if (failed(rc)) {
    *out = nullptr;
    throw GetInterfaceException(iid, rc);
  }
}
template <class I>
void GetInterface(IServiceLocator* locator, ObjectPtr<I>& out) {
  GetInterface(locator, out.out());
}
template <class I>
ObjectPtr<I> GetInterface(IServiceLocator* locator) {
  ObjectPtr<I> p;
  GetInterface(locator, p.out());
  return p;
}

// GetInterface for a service the caller cannot work without: a locator that answers
// success without an object is refused too (GetInterfaceException with 0x80000040).
template <class I>
ObjectPtr<I> GetRequiredInterface(IServiceLocator* locator) {
  ObjectPtr<I> p = GetInterface<I>(locator);
  if (!p) throw GetInterfaceException(interface_id_v<I>, eUnexpected);
  return p;
}

namespace detail {
template <class List>
struct ListQuery;
template <class... I>
struct ListQuery<InterfaceList<I...>> {
  template <class Self>
  static void* find(Self* self, iid_t iid) noexcept {
    return FindInterface<I...>(self, iid);
  }
};

template <class T>
concept HasInternalQuery = requires(T& t, iid_t iid) {
  { t.internalQueryInterface(iid) } -> std::convertible_to<void*>;
};
template <class T>
concept HasInterfaceList = requires { typename T::Interfaces; };
template <class T>
concept HasFinishConstruction = requires(T& t) {
  { t.finishConstruction() } -> std::convertible_to<result_t>;
};
}  // namespace detail

// Makes a class T a framework object. T derives from its interfaces and lists them as
// `using Interfaces = oru::InterfaceList<I1, I2, ...>` (or answers
// `void* internalQueryInterface(iid_t)` itself, with no reference taken); T is built
// from (service locator, further arguments). The wrapper supplies the one AddRef,
// Release and QueryInterface behind every interface table, the reference count (1 for
// the creator) and an allocator reference of its own, through which the last Release
// frees the memory after T is destroyed (T's destructor releases T's own members).
template <class T>
class Object final : public T {
 public:
  uint32_t AddRef() override { return refs_.fetch_add(1, std::memory_order_relaxed) + 1; }

  uint32_t Release() override {
    const uint32_t left = refs_.fetch_sub(1, std::memory_order_acq_rel) - 1;
    if (left == 0) destroy();
    return left;
  }

  // The rules of QueryInterfaceOf: an id the object does not offer returns 0x80000001
  // and leaves *out as it was.
  result_t QueryInterface(iid_t iid, void** out) override {
    if (!out) return eInvalidArgument;
    void* found = find(iid);
    if (!found) return eNoInterface;
    AddRef();
    *out = found;
    return sOk;
  }

  // Allocates the object from the locator's allocator, counts it in the module's object
  // count and builds T (locator, args...). A failure to get the allocator is returned
  // as it came. A refused block returns 0x80000041. A throwing constructor is logged
  // through the locator's tracer and becomes its result code; the block goes back and
  // the module count comes down again. On success *out holds the creator's reference.
  template <class... Args>
  static result_t createObject(IServiceLocator* locator, Object** out, Args&&... args) noexcept {
    if (!out) return eInvalidArgument;
    *out = nullptr;
    if (!locator) return eNotInitialized;
    IAllocator* allocator = nullptr;
    result_t rc = locator->GetInterface(IAllocator::iid, 0, reinterpret_cast<void**>(&allocator));
    if (failed(rc)) return rc;
    if (!allocator) return eUnexpected;
    void* block = allocator->Allocate(static_cast<uint32_t>(sizeof(Object)));
    if (!block) {
      allocator->Release();
      return eOutOfMemory;
    }
    IncrementModuleObjectCount();
    try {
      *out = ::new (block) Object(allocator, locator, std::forward<Args>(args)...);
      return sOk;
    } catch (...) {
      rc = ManageObjectConstructionException(locator);
    }
    Deallocate(allocator, block);
    DecrementModuleObjectCount();
    allocator->Release();
    return succeeded(rc) ? eUnexpected : rc;
  }

 private:
  template <class... Args>
  Object(IAllocator* allocator, IServiceLocator* locator, Args&&... args)
      : T(locator, std::forward<Args>(args)...), allocator_(allocator) {}
  ~Object() = default;

  void* find(iid_t iid) noexcept {
    if constexpr (detail::HasInternalQuery<T>) {
      return this->internalQueryInterface(iid);
    } else {
      static_assert(detail::HasInterfaceList<T>, "list the interfaces: using Interfaces = oru::InterfaceList<...>");
      return detail::ListQuery<typename T::Interfaces>::find(this, iid);
    }
  }

  void destroy() noexcept {
    IAllocator* allocator = allocator_;
    void* block = this;
    this->~Object();
    DecrementModuleObjectCount();
    Deallocate(allocator, block);
    allocator->Release();
  }

  std::atomic<uint32_t> refs_{1};
  IAllocator* allocator_;  // one reference, the object's own
};

namespace detail {
// Second stage of a creation: T's own start-up that can fail with a code. A failure
// (or an exception) releases the object, which destroys it.
template <class T>
result_t finishCreation(IServiceLocator* locator, Object<T>* object) noexcept {
  if constexpr (HasFinishConstruction<T>) {
    result_t rc;
    try {
      rc = object->finishConstruction();
    } catch (...) {
      rc = ManageObjectConstructionException(locator);
      if (succeeded(rc)) rc = eUnexpected;
    }
    if (failed(rc)) {
      object->Release();
      return rc;
    }
  }
  return sOk;
}
}  // namespace detail

// Creates an `Object<T>` built from (locator, args...) and hands the creator's
// reference out as interface I (one of T's interfaces, or T itself). On failure *out is
// null and the code says why.
template <class T, class I, class... Args>
result_t CreateInstance(IServiceLocator* locator, I** out, Args&&... args) noexcept {
  if (!out) return eInvalidArgument;
  *out = nullptr;
  Object<T>* object = nullptr;
  result_t rc = Object<T>::createObject(locator, &object, std::forward<Args>(args)...);
  if (failed(rc)) return rc;
  rc = detail::finishCreation<T>(locator, object);
  if (failed(rc)) return rc;
  *out = static_cast<I*>(object);
  return sOk;
}
template <class T, class I, class... Args>
result_t CreateInstance(IServiceLocator* locator, ObjectPtr<I>& out, Args&&... args) noexcept {
  return CreateInstance<T>(locator, out.out(), std::forward<Args>(args)...);
}

// The factory form: creates the object, queries it for `iid` into *out and drops the
// creation reference, so an id the object does not offer destroys it again
// (0x80000001, *out null).
template <class T, class... Args>
result_t CreateInstance(IServiceLocator* locator, iid_t iid, void** out, Args&&... args) noexcept {
  if (!out) return eInvalidArgument;
  *out = nullptr;
  Object<T>* object = nullptr;
  result_t rc = Object<T>::createObject(locator, &object, std::forward<Args>(args)...);
  if (failed(rc)) return rc;
  rc = detail::finishCreation<T>(locator, object);
  if (failed(rc)) return rc;
  rc = object->QueryInterface(iid, out);
  object->Release();
  return rc;
}

}  // namespace oru
