#include "solvik/common/tessel/time.h"

#include "solvik/common/tessel/root.h"

namespace tessel {
namespace {

constinit ImportCell<CurrentTimeFn> g_now(kModuleTime, kFnCurrentTime);

}  // namespace

CurrentTimeFn GetNowFunction() { return g_now.get(); }

}  // namespace tessel
