// Shared by the name tests: record strings built from any UTF-16 (zero units included)
// and read back whole, and a printable form of a UTF-16 text for failure messages.
#pragma once

#include <string>
#include <string_view>

#include "solvik/common/tessel/tessel_string.h"

namespace namestest {

// A record string holding exactly `text`, zeros and lone surrogates included (the
// framework's copy would stop at the first zero).
tessel::TesselString counted(std::u16string_view text);
std::u16string text(const tessel::TesselString& string);
// ASCII as it is, every other unit as \uXXXX; long texts shortened.
std::string printable(std::u16string_view text);

}  // namespace namestest
