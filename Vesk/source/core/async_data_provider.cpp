/*
 * Writes the provider's trace lines, and formats nothing when the line is not active.
 */
#include "core/async_data_provider.h"

#include <cstdint>

#include "solvik/common/oru/trace_stream.h"

namespace solvik::vesk {
namespace {

constexpr uint32_t kProviderTraceLevel = 700;

}  // namespace

void traceOperationLine(oru::ITracer* tracer, const char* text, const void* operation) {
  oru::TraceLine line(tracer, kProviderTraceLevel);
  if (!line.active()) return;
  line << text;
  // Only the low 32 bits of the address are written, so 0x7FF612345678 is traced as its last eight
  // digits, 12345678.
  line.stream().WriteHex(static_cast<uint32_t>(reinterpret_cast<uintptr_t>(operation)));
  line.Commit();
}

void traceProviderLine(oru::ITracer* tracer, const char* text) {
  oru::TraceLine line(tracer, kProviderTraceLevel);
  if (!line.active()) return;
  line << text;
  line.Commit();
}

}  // namespace solvik::vesk
