// Bare fakes of the product services the core holds (see control_services.h).
#include <array>

#include "platform/oru/control.h"
#include "platform/product/control_services.h"
#include "platform/product/fake_support.h"
#include "platform/product/product_state.h"
#include "vesk_platform/product_services.h"

namespace productsim::services {
namespace {

// One fake of interface I, counted in its own family so each id's references read apart.
template <class I>
class BareFake final : public detail::Fake<I> {
 public:
  explicit BareFake(detail::FakeFamily& family) : detail::Fake<I>(family) {}
  oru::result_t QueryInterface(oru::iid_t iid, void** out) override { return this->answer(iid, I::iid, out); }
};

// The fake and object members point at one object through two bases: the first lets reset() drop
// its references, the second is what the locator hands out.
struct Entry {
  oru::iid_t iid;
  detail::FakeFamily* family;
  detail::FakeObject* fake;
  oru::IObject* object;
};

// Kept for the process's life, like every fake.
template <class I>
Entry entry(const char* name) {
  // The fake is built on a reference to its family, so the family is made first and neither is
  // deleted.
  auto* family = new detail::FakeFamily{name};
  auto* fake = new BareFake<I>(*family);
  return {I::iid, family, fake, static_cast<I*>(fake)};
}

// The array size must match the list below: one initialiser too many does not compile, and one too
// few leaves an entry of null pointers that reset() would dereference.
const std::array<Entry, 9>& entries() {
  static const auto* all = new std::array<Entry, 9>{
      entry<product::IQxsrlInfoProvider>("QXSRL information fake"),
      entry<product::IModuleMD5HashProvider>("MD5 hash provider fake"),
      entry<product::IModuleTqrInfoProvider2>("cloud reputation fake"),
      entry<product::IApplicationProvider>("application provider fake"),
      entry<product::IServiceD071F977>("service 0xd071f977 fake"),
      entry<product::IProcessGroupListener>("process-group listener fake"),
      entry<product::IApplicationManager>("application manager fake"),
      entry<product::IProcessImageAvChecker>("antimalware rating fake"),
      entry<product::IExternalCategorizer>("external categorizer fake"),
  };
  return *all;
}

// Gives null for an id not in the table; object() and references() turn that into null and 0.
const Entry* find(oru::iid_t iid) {
  for (const Entry& e : entries())
    if (e.iid == iid) return &e;
  return nullptr;
}

}  // namespace

// With every other fake, from productsim::reset().
static detail::ResetHook g_resetHook(&reset);

void reset() {
  for (const Entry& e : entries()) {
    // Counts go back to the start first, so references leaked by one test do not show in the next;
    // then the fake is registered again under its id.
    e.fake->forgetReferences();
    orusim::locator().registerService(e.iid, 0, e.object);
  }
}

std::vector<oru::iid_t> ids() {
  std::vector<oru::iid_t> out;
  for (const Entry& e : entries()) out.push_back(e.iid);
  return out;
}

oru::IObject* object(oru::iid_t iid) {
  const Entry* e = find(iid);
  return e ? e->object : nullptr;
}

// An unknown id reads as 0, the same as a known service with no references; ids() lists the known
// ones.
uint32_t references(oru::iid_t iid) {
  const Entry* e = find(iid);
  return e ? e->family->references.load() : 0;
}

uint32_t outstandingReferences() {
  uint32_t total = 0;
  for (const Entry& e : entries()) total += e.family->references.load();
  return total;
}

}  // namespace productsim::services
