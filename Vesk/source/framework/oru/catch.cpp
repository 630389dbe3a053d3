#include "solvik/common/oru/catch.h"

#include <new>
#include <stdexcept>

#include "solvik/common/oru/exceptions.h"
#include "solvik/common/oru/result_codes.h"
#include "solvik/common/oru/text.h"
#include "solvik/common/oru/trace_stream.h"

namespace oru {
namespace {

constexpr char kConversionError[] = "<Exception display text conversion error>";
constexpr char kTag[] = "vesk";

// One entry of a logged chain: the display text in the locale's multibyte form. Any
// failure on the way (a conversion, an allocation) is absorbed into the fixed text.
void writeEntry(TraceStream& stream, const Exception& e) {
  try {
    wstring_t display = GetExceptionDisplayText(e);
    string_t narrow;
    if (text::WideToNarrow(display.begin(), display.end(), narrow) == sOk) {
      stream.WriteRaw(narrow.data(), narrow.size());
      return;
    }
  } catch (...) {
  }
  stream.WriteRaw(kConversionError, sizeof(kConversionError) - 1);
}

enum class Mode { kSilent, kPlain, kTagged };

void logChain(Mode mode, ITracer* tracer, const char* prefix, const Exception& e, uint32_t level) {
  if (mode == Mode::kPlain) TraceException(tracer, prefix, e, level);
  if (mode == Mode::kTagged) TraceTaggedException(tracer, e, level);
}

void logStandard(Mode mode, ITracer* tracer, const char* prefix, const std::exception& e, uint32_t level) {
  if (mode == Mode::kPlain) TraceStdException(tracer, prefix, e, level);
  if (mode == Mode::kTagged) TraceTaggedStdException(tracer, e, level);
}

// The catch clauses in their order; the tagged variant has no clauses of its own for
// contract violations, keeps a stored code as it is and counts a length error as
// unknown.
result_t classify(Mode mode, ITracer* tracer, const char* prefix, uint32_t level) noexcept {
  if (!std::current_exception()) return eUnexpected;  // not called from a catch block
  const bool tagged = mode == Mode::kTagged;
  try {
    throw;
  } catch (const contract::RequireViolation& e) {
    logChain(mode, tracer, prefix, e, level);
    return tagged ? eUnknownException : eRequireViolation;
  } catch (const contract::InvariantViolation& e) {
    logChain(mode, tracer, prefix, e, level);
    return tagged ? eUnknownException : eInvariantViolation;
  } catch (const contract::EnsureViolation& e) {
    logChain(mode, tracer, prefix, e, level);
    return tagged ? eUnknownException : eEnsureViolation;
  } catch (const ResultCodeException& e) {
    logChain(mode, tracer, prefix, e, level);
    if (tagged) return e.code();
    return e.code() == sOk ? eUnexpected : e.code();
  } catch (const Exception& e) {
    logChain(mode, tracer, prefix, e, level);
    return eUnknownException;
  } catch (const std::bad_alloc& e) {
    logStandard(mode, tracer, prefix, e, level);
    return eOutOfMemory;
  } catch (const std::length_error& e) {
    logStandard(mode, tracer, prefix, e, level);
    return tagged ? eUnknownException : eOutOfMemory;
  } catch (const std::exception& e) {
    logStandard(mode, tracer, prefix, e, level);
    return eUnknownException;
  } catch (...) {
    return eUnknownException;
  }
}

}  // namespace

TraceStream& TraceStream::WriteException(const Exception& e) {
  if (!m_buffer) return *this;
  for (const Exception* entry = &e; entry; entry = entry->nested()) {
    if (entry != &e) WriteRaw(";", 1);
    writeEntry(*this, *entry);
  }
  return *this;
}

void TraceException(ITracer* tracer, const char* prefix, const Exception& e, uint32_t level) noexcept {
  try {
    TraceLine line(tracer, level);
    if (!line.active()) return;
    if (prefix) line << prefix;
    line.stream().WriteException(e);
    line.Commit();
  } catch (...) {
  }
}

void TraceStdException(ITracer* tracer, const char* prefix, const std::exception& e, uint32_t level) noexcept {
  try {
    TraceLine line(tracer, level);
    if (!line.active()) return;
    if (prefix) line << prefix;
    line << e.what();  // a null text writes "(null)"
    line.Commit();
  } catch (...) {
  }
}

void TraceTaggedException(ITracer* tracer, const Exception& e, uint32_t level) noexcept {
  TraceException(tracer, kTag, e, level);
}

void TraceTaggedStdException(ITracer* tracer, const std::exception& e, uint32_t level) noexcept {
  TraceStdException(tracer, kTag, e, level);
}

result_t ManageExceptionImpl(ITracer* tracer, const char* prefix, uint32_t level) noexcept {
  return classify(Mode::kPlain, tracer, prefix, level);
}

result_t ExceptionToResultCode() noexcept { return classify(Mode::kSilent, nullptr, nullptr, 0); }

result_t ManageTaggedException(ITracer* tracer) noexcept {
  return classify(Mode::kTagged, tracer, nullptr, kExceptionTraceLevel);
}

result_t ManageObjectConstructionException(IServiceLocator* locator) noexcept {
  void* service = nullptr;
  try {
    if (!locator || failed(locator->GetInterface(ITracer::iid, 0, &service)) || !service)
      return ExceptionToResultCode();
  } catch (...) {
    return ExceptionToResultCode();
  }
  ITracer* tracer = static_cast<ITracer*>(service);
  result_t r = ManageException(tracer, "Exception during object construction: ");
  tracer->Release();
  return r;
}

}  // namespace oru
