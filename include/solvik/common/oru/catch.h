// Catch routines at the edge of an operation: called inside a catch-all block, they
// rethrow the exception in flight, classify it into a result code and log it as one
// trace record at level 300. They never throw, and a null tracer logs nothing.
//
//   try { ... } catch (...) { return oru::ManageException(m_tracer, "vesk\t[Class::Method] "); }
#pragma once

#include <cstdint>
#include <exception>

#include "vesk_platform/oru_interfaces.h"

namespace oru {

class Exception;

inline constexpr uint32_t kExceptionTraceLevel = 300;

// Contract violations 0x80000073..75; a result-code exception its code, a stored 0 as
// 0x80000040; any other framework exception 0x80000072; bad allocation and length error
// 0x80000041; any other standard exception and anything else 0x80000072 (the latter
// unlogged). The prefix goes in front of the logged text; null writes none.
result_t ManageExceptionImpl(ITracer* tracer, const char* prefix, uint32_t level) noexcept;
inline result_t ManageException(ITracer* tracer, const char* prefix) noexcept {
  return ManageExceptionImpl(tracer, prefix, kExceptionTraceLevel);
}
// The same classification without logging.
result_t ExceptionToResultCode() noexcept;
// Logs behind the tag "vesk" (no tab); a result-code exception's code passes unchanged
// (0 stays 0), a length error gives 0x80000072, contract violations count as framework
// exceptions (0x80000072).
result_t ManageTaggedException(ITracer* tracer) noexcept;
// For object factories: the tracer comes from the locator; without one the exception
// is classified unlogged.
result_t ManageObjectConstructionException(IServiceLocator* locator) noexcept;

// One record each: the prefix (tagged: "vesk") and the exception chain or `what`.
void TraceException(ITracer* tracer, const char* prefix, const Exception& e, uint32_t level) noexcept;
void TraceStdException(ITracer* tracer, const char* prefix, const std::exception& e, uint32_t level) noexcept;
void TraceTaggedException(ITracer* tracer, const Exception& e, uint32_t level) noexcept;
void TraceTaggedStdException(ITracer* tracer, const std::exception& e, uint32_t level) noexcept;

}  // namespace oru
