// Small routines on zero-terminated UTF-16 texts shared by the path and command-line
// code.
#pragma once

#include "utils/windows/helpers/wide_buffer.h"

namespace solvik::vesk {

// -1, 0 or 1 by code-unit order; a null text orders before any other, two nulls are
// equal.
int compareWideStrings(const char16_t* first, const char16_t* second);

// The text with its environment variables expanded (ExpandEnvironmentStringsW), in a
// buffer made with array new; null when the expansion fails or no memory is left.
WideBuffer expandEnvironmentStrings(const char16_t* text);

}  // namespace solvik::vesk
