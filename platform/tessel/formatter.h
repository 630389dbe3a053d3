// printf with the Windows rules, as the framework's trace and print functions use it:
// %s narrow and %S UTF-16 in a narrow format, %hs/%ls/%ws explicit, %c/%C, the size
// prefixes I64, I32, I, ll, l, h, and a null string printed as "(null)". Wide text is
// written as UTF-8, a lone surrogate as the 3-byte form of its value. Widths and
// precisions, given as digits or as arguments, stop at 0xFFFF.
#pragma once

#include <cstdarg>
#include <string>

namespace tesselsim {

std::string formatWindows(const char* format, va_list args);
std::string formatWindowsV(const char* format, ...);

}  // namespace tesselsim
