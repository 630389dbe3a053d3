#include "solvik/common/tessel/trace.h"

#include <cstdarg>

#include "solvik/common/tessel/root.h"

namespace tessel {
namespace {
ImportCell<TraceFn> g_traceFunction{kModuleTrace, kFnTrace, 2};
}

result_t Trace(IRoot* root, uint32_t level, const char* format, ...) {
  if (!root) return 0x80000040;
  TraceFn fn = g_traceFunction.get();
  if (!fn) return 0x80000040;
  va_list args;
  va_start(args, format);
  result_t r = fn(root, level, format, args);
  va_end(args);
  return r;
}

}  // namespace tessel
