#include <mutex>
#include <vector>

#include "platform/product/control.h"
#include "platform/product/product_state.h"

namespace productsim {
namespace detail {
namespace {

struct Hooks {
  std::mutex lock;
  std::vector<ResetFunction> functions;
};

Hooks& hooks() {
  static Hooks* h = new Hooks;
  return *h;
}

}  // namespace

void addResetHook(ResetFunction function) {
  std::lock_guard<std::mutex> g(hooks().lock);
  hooks().functions.push_back(function);
}

product::result_t handBack(product::TextOut* out, std::u16string_view text) {
  if (!out) return 0x80000046;
  return out->Assign(text.data(), static_cast<uint32_t>(text.size()));
}

}  // namespace detail

void reset() {
  std::vector<detail::ResetFunction> functions;
  {
    std::lock_guard<std::mutex> g(detail::hooks().lock);
    functions = detail::hooks().functions;
  }
  for (auto f : functions) f();
}

}  // namespace productsim
