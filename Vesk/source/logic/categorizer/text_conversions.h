// Text helpers of the categorization and of the per-event handlers that compare the same
// texts: the framework's two in-place lower-case conversions, a per-unit mapping over a
// range, and a record string made from a text.
//
// The conversions run on the per-event path: each resolves its framework function once
// (a process-wide import cell, emptied when the root changes) and then only calls it;
// they take no lock and allocate nothing. Without a root or without the function the
// text stays as it is.
#pragma once

#include <cstdint>
#include <string>

#include "solvik/common/tessel/tessel_string.h"

namespace solvik::vesk {

// Function 0xBA2D0C6F: application names, the texts the questions compare, file patterns.
void convertTextInPlace(tessel::TesselString& text);
void convertTextInPlace(char16_t* text, uint32_t length);

// Function 0xDAE8A8D0: sub-group names and registry key texts. Every place that compares
// those folds them with this one, so they meet in one case.
void convertKeyTextInPlace(tessel::TesselString& text);
void convertKeyTextInPlace(char16_t* text, uint32_t length);

// Each unit c of [begin, end) becomes fn(c).
template <class Fn>
void applyToRange(char16_t* begin, char16_t* end, Fn fn) {
  for (; begin != end; ++begin) *begin = static_cast<char16_t>(fn(*begin));
}

// The C toupper of the "C" locale, for UTF-16 units: only 'a'-'z' change. Whatever the
// process's locale, a vendor-name test reads the same on every machine.
constexpr char16_t asciiToUpper(char16_t c) { return c >= u'a' && c <= u'z' ? char16_t(c - 0x20) : c; }

// A record string holding the text up to its first zero unit, copied through the
// framework's string copy. Without a root, the function or memory it comes back empty.
tessel::TesselString makeTesselString(const char16_t* text);
inline tessel::TesselString makeTesselString(const std::u16string& text) { return makeTesselString(text.c_str()); }

}  // namespace solvik::vesk
