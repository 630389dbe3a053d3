/*
 * Keeps one process-wide list of reset functions, created on first use, which addResetHook fills
 * and runResetHooks runs.
 */
#include "platform/windows/reset_hooks.h"

#include "platform/reset_hook_list.h"

namespace winsim::detail {
namespace {
platformsim::ResetHookList& hooks() {
  static auto* h = new platformsim::ResetHookList;
  return *h;
}
}  // namespace

void addResetHook(ResetFunction function) { hooks().add(function); }
void runResetHooks() { hooks().runAll(); }

}  // namespace winsim::detail
