// The C runtime's per-character conversion between the multibyte text of the current
// locale and UTF-16, as the module calls it (the simulated runtime in platform/windows).
// One character at a time, like mbtowc and wctomb.
#pragma once

#include <cstdint>

// Longest multibyte character the runtime writes.
#define CRT_MB_LEN_MAX 5

extern "C" {

// Converts the multibyte character at `bytes` (at most `count` bytes readable) to one
// UTF-16 unit in *unit (when unit is not null). Returns the bytes it took, 0 for the
// zero character (*unit = 0), or -1 for a character that cannot be converted or is cut
// by `count`.
int crt_mbtowc(char16_t* unit, const char* bytes, uint32_t count);

// Writes the multibyte form of `codePoint` (a UTF-16 unit or a code point made of a
// surrogate pair) into `bytes` (room for CRT_MB_LEN_MAX bytes). Returns the bytes
// written, or -1 when the locale has no form for it. The zero code point is one zero byte.
int crt_wctomb(char* bytes, uint32_t codePoint);

}  // extern "C"
