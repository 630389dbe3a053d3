// Small routines on zero-terminated UTF-16 texts shared by the path and command-line
// code, and the owner of the wide buffers they hand out.
#pragma once

#include <memory>

namespace solvik::vesk {

// A zero-terminated UTF-16 text in a buffer made with array new, released with array
// delete when its owner goes. Every routine that hands out such a buffer returns (or
// fills) one of these, so the release is never left to a convention.
using WideBuffer = std::unique_ptr<char16_t[]>;

// -1, 0 or 1 by code-unit order; a null text orders before any other, two nulls are
// equal.
int compareWideStrings(const char16_t* first, const char16_t* second);

// The text with its environment variables expanded (ExpandEnvironmentStringsW), in a
// buffer made with array new; null when the expansion fails or no memory is left.
WideBuffer expandEnvironmentStrings(const char16_t* text);

}  // namespace solvik::vesk
