// The process's diagnostic report: the platform's error reporting takes a report made of
// an exception code and a text, and the process goes on running. Callers decide how
// often to raise one (the system raises each kind at most once per process).
#pragma once

#include <cstdint>

extern "C" {

// Hands in one report. Never throws, never stops the process; a null text reads as the
// empty text.
void RaiseDiagnosticReport(uint32_t code, const char* text) noexcept;

}  // extern "C"
