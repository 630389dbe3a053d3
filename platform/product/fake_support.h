// What the product fakes share: path keys, counted calls with one-shot injected
// failures, and reference counts summed over a family of fakes. Inner to the stand-in.
#pragma once

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <tuple>

#include "vesk_platform/product.h"

namespace productsim::detail {

inline constexpr product::result_t kInvalidArgument = 0x80000046;

// The fakes' key of a path: ASCII letters in lower case, nothing else changed.
inline std::u16string foldedPath(std::u16string_view path) {
  std::u16string out(path);
  for (auto& c : out)
    if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
  return out;
}

// Calls counted by operation; a failure set for an operation answers its next call once.
template <class Op>
class CallLog {
 public:
  // Counts the call; a pending failure for it is answered (and dropped) instead of 0.
  product::result_t enter(Op op) {
    std::lock_guard<std::mutex> g(m_lock);
    ++m_calls[op];
    auto it = m_failures.find(op);
    if (it == m_failures.end()) return 0;
    product::result_t code = it->second;
    m_failures.erase(it);
    return code;
  }
  void failNext(Op op, product::result_t code) {
    std::lock_guard<std::mutex> g(m_lock);
    m_failures[op] = code;
  }
  uint32_t calls(Op op) const {
    std::lock_guard<std::mutex> g(m_lock);
    auto it = m_calls.find(op);
    return it == m_calls.end() ? 0 : it->second;
  }
  // Forgets the counts and the pending failures.
  void clear() {
    std::lock_guard<std::mutex> g(m_lock);
    m_failures.clear();
    m_calls.clear();
  }

 private:
  mutable std::mutex m_lock;
  std::map<Op, product::result_t> m_failures;
  std::map<Op, uint32_t> m_calls;
};

// The fakes of one control face: the references the system holds on any of them.
struct FakeFamily {
  const char* name;
  std::atomic<uint32_t> references{0};
};

// One reference count per fake, added into its family's total. Release never frees: the
// stand-in owns its fakes and keeps them (retired) while a test may still point at
// them. A Release without a reference aborts, since the system gave back what it never had.
class FakeObject {
 public:
  FakeObject(const FakeObject&) = delete;
  FakeObject& operator=(const FakeObject&) = delete;
  virtual ~FakeObject() { forgetReferences(); }

  // A reset forgets this object's references along with the object.
  void forgetReferences() { m_family.references -= m_refs.exchange(0); }

 protected:
  explicit FakeObject(FakeFamily& family) : m_family(family) {}
  uint32_t addReference() {
    ++m_family.references;
    return ++m_refs;
  }
  uint32_t releaseReference() {
    if (m_refs.load() == 0) {
      std::fprintf(stderr, "%s: Release without a reference\n", m_family.name);
      std::abort();
    }
    --m_family.references;
    return --m_refs;
  }

 private:
  FakeFamily& m_family;
  std::atomic<uint32_t> m_refs{0};
};

// A fake with the interfaces `Faces` (each an oru::IObject): one count behind all of them.
template <class... Faces>
class Fake : public FakeObject, public Faces... {
 public:
  uint32_t AddRef() override { return addReference(); }
  uint32_t Release() override { return releaseReference(); }

 protected:
  explicit Fake(FakeFamily& family) : FakeObject(family) {}

  // `face` with a new reference into *out.
  template <class Face>
  product::result_t handOut(Face* face, void** out) {
    addReference();
    *out = face;
    return 0;
  }
  // QueryInterface of the first face, for id 0 and for `own`; anything else clears *out
  // and gives eNoInterface.
  product::result_t answer(product::iid_t iid, product::iid_t own, void** out) {
    using First = std::tuple_element_t<0, std::tuple<Faces...>>;
    if (!out) return kInvalidArgument;
    *out = nullptr;
    if (iid != 0 && iid != own) return oru::eNoInterface;
    return handOut(static_cast<First*>(this), out);
  }
};

}  // namespace productsim::detail
