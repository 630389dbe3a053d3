// The settings model's conversions between its UTF-8 names and UTF-16 views, on top of
// the throwing conversions of the utilities: malformed text throws their check
// exception, which reaches the catch at the edge of the operation.
#pragma once

#include <string_view>

#include "solvik/common/oru/string.h"
#include "solvik/common/tessel/tessel_string.h"

namespace solvik::vesk {

oru::string_t toUtf8(std::u16string_view text);
oru::wstring_t toWide(const oru::string_t& text);

// A record string as a view; the empty text for a string never filled.
inline std::u16string_view viewOf(const tessel::TesselString& text) {
  return std::u16string_view(text.c_str(), text.length());
}

}  // namespace solvik::vesk
