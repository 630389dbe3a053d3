#include "solvik/common/oru/string.h"

#include <stdexcept>

namespace oru {

namespace detail {
void throwLengthError(const char* what) { throw std::length_error(what); }
void throwOutOfRange(const char* what) { throw std::out_of_range(what); }
}  // namespace detail

// The two widths the component uses are compiled once, here.
template class basic_string_t<char>;
template class basic_string_t<char16_t>;

}  // namespace oru
