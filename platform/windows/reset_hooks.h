// Parts of the simulated Windows that keep their own state register a reset function
// here; winsim::reset() runs them all, so a new part needs no edit of the machine.
#pragma once

namespace winsim::detail {

using ResetFunction = void (*)();
void addResetHook(ResetFunction function);
void runResetHooks();

// Registers at load: `static ResetHook hook(&resetMyPart);`
struct ResetHook {
  explicit ResetHook(ResetFunction function) { addResetHook(function); }
};

}  // namespace winsim::detail
