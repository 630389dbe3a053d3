// Readable failure output for framework strings.
#pragma once

#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "solvik/common/oru/string.h"

namespace oru {

template <class CharT>
void PrintTo(const basic_string_t<CharT>& s, std::ostream* os) {
  *os << ::testing::PrintToString(std::basic_string<CharT>(s.view()));
}

}  // namespace oru
