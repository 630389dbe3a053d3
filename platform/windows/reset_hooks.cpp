#include "platform/windows/reset_hooks.h"

#include <mutex>
#include <vector>

namespace winsim::detail {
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

void runResetHooks() {
  std::vector<ResetFunction> functions;
  {
    std::lock_guard<std::mutex> g(hooks().lock);
    functions = hooks().functions;
  }
  for (auto f : functions) f();
}

}  // namespace winsim::detail
