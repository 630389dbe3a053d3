// Who the simulated process and the calling thread run as. Shared by the parts of the
// stand-in that depend on identity (the registry's HKCU and RegOpenCurrentUser, files
// that only some users may delete).
#pragma once

#include <string>

namespace winsim::detail {

// The SID of the user the simulated process runs as (the service's own identity).
std::u16string processUserSid();

// The SID the calling thread acts as: its impersonated user, else the process user.
std::u16string threadEffectiveUserSid();

// For the stand-ins of services that act as a user on the calling thread: the thread
// takes on `sid` / goes back to the process user.
void impersonateOnThread(const std::u16string& sid);
void revertOnThread();

}  // namespace winsim::detail
