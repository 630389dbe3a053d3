// An application's info text: three identity parts (0: from the cloud reputation
// answer, 1: the signer of a signed image, 2: a text of the image's version
// information), kept in UTF-8 and joined by the two-unit separator ",/" in the record.
#pragma once

#include <string_view>
#include <utility>

#include "solvik/common/oru/string.h"

namespace solvik::vesk {

class AppInfoParts {
 public:
  static constexpr std::u16string_view kSeparator = u",/";

  AppInfoParts() = default;
  // Splits at every ",/" (the pair, never either unit alone). Three pieces or more give
  // parts 0 to 2 from the first three; fewer give three empty parts.
  explicit AppInfoParts(std::u16string_view info);

  // Empty when all three parts are; else part0 ",/" part1 ",/" part2.
  oru::wstring_t toString() const;

  void setPart0(std::u16string_view text) { m_parts[0] = toPart(text); }
  void setPart1(std::u16string_view text) { m_parts[1] = toPart(text); }
  void setPart2(std::u16string_view text) { m_parts[2] = toPart(text); }
  oru::wstring_t getPart0() const { return wide(0); }
  oru::wstring_t getPart1() const { return wide(1); }
  oru::wstring_t getPart2() const { return wide(2); }

  // The stored UTF-8 form, compared as it is by the identity test.
  const oru::string_t& part(int index) const { return m_parts[index]; }
  void setPartUtf8(int index, oru::string_t text) { m_parts[index] = std::move(text); }

 private:
  static oru::string_t toPart(std::u16string_view text);
  oru::wstring_t wide(int index) const;

  oru::string_t m_parts[3];
};

}  // namespace solvik::vesk
