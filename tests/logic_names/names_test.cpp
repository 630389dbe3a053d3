/*
 * Writes text straight into a string's layout and reads it back by stored length, so zero units
 * survive; a separate escaper renders it for messages.
 */
#include "names_test.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>

namespace namestest {

tessel::TesselString counted(std::u16string_view text) {
  tessel::TesselString string;
  const uint32_t length = static_cast<uint32_t>(text.size());
  if (length == 0) return string;
  EXPECT_EQ(string.reserve(length), 0u);
  tessel::TesselStringLayout* layout = string.layout();
  std::memcpy(layout->data, text.data(), length * sizeof(char16_t));
  layout->data[length] = 0;
  layout->length = length;
  return string;
}

std::u16string text(const tessel::TesselString& string) { return std::u16string(string.c_str(), string.length()); }

std::string printable(std::u16string_view text) {
  constexpr size_t kShown = 80;
  std::string out;
  for (size_t i = 0; i < text.size() && i < kShown; ++i) {
    char16_t c = text[i];
    if (c >= 0x20 && c < 0x7F) {
      out += static_cast<char>(c);
    } else {
      // A 16-bit unit needs at most four hex digits, so six characters plus the terminator fit.
      char buffer[8];
      std::snprintf(buffer, sizeof buffer, "\\u%04X", static_cast<unsigned>(c));
      out += buffer;
    }
  }
  // The count is the whole text's: 100 units print the first 80, then "... (100 units)".
  if (text.size() > kShown) out += "... (" + std::to_string(text.size()) + " units)";
  return out;
}

}  // namespace namestest
