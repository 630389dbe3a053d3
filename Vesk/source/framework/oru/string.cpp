#include "solvik/common/oru/string.h"

namespace oru {

// The two widths the component uses are compiled once, here.
template class basic_string_t<char>;
template class basic_string_t<char16_t>;

}  // namespace oru
