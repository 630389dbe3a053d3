// Small edits of record strings through the framework's string functions (module
// 0x26): appending a text or one backslash, and replacing a leading device name by a
// backslash. Each returns the framework's code; 0x8000006B without a root object and
// 0x80000057 when the root does not export the function (the string stays as it was).
#pragma once

#include "solvik/common/tessel/tessel_string.h"

namespace tessel {

// Appends the zero-terminated UTF-16 text; a null text does nothing.
result_t appendText(TesselString& string, const char16_t* text);
// Appends one "\".
result_t appendBackslash(TesselString& string);
// The framework's replace of `text` by "\" with flags 0x6000000 (at the head of the
// string, without regard to case): \Device\Mup\srv\share becomes \\srv\share.
result_t replaceWithBackslash(TesselString& string, const char16_t* text);

}  // namespace tessel
