/*
 * Collects the fakes' reset functions while static objects are being built and runs them all on
 * one reset() call; it also passes text to a caller's TextOut.
 */
#include "platform/product/control.h"
#include "platform/product/product_state.h"
#include "platform/reset_hook_list.h"

namespace productsim {
namespace detail {
namespace {

// Built on first use, so hooks can register from any file whatever the order of static
// initialisation.
platformsim::ResetHookList& hooks() {
  static auto* h = new platformsim::ResetHookList;
  return *h;
}

}  // namespace

void addResetHook(ResetFunction function) { hooks().add(function); }

product::result_t handBack(product::TextOut* out, std::u16string_view text) {
  if (!out) return 0x80000046;
  return out->Assign(text.data(), static_cast<uint32_t>(text.size()));
}

}  // namespace detail

void reset() { detail::hooks().runAll(); }

}  // namespace productsim
