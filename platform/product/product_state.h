// Inner state shared by the product fakes: each registers its reset at load, so a new
// fake needs no edit elsewhere.
#pragma once

#include <string>
#include <string_view>

#include "vesk_platform/product.h"

namespace productsim::detail {

using ResetFunction = void (*)();
void addResetHook(ResetFunction function);

// Registers at load: `static ResetHook hook(&resetMyFake);`
struct ResetHook {
  explicit ResetHook(ResetFunction function) { addResetHook(function); }
};

// Hands `text` to the caller's TextOut; a null TextOut is an invalid argument.
product::result_t handBack(product::TextOut* out, std::u16string_view text);

// The IO creator (0x29D8BE66) of the module at `path`, from the file IO fakes, for the
// module information fakes' QueryInterface: one reference in *out, or the code.
product::result_t queryIoCreator(std::u16string_view path, void** out);

}  // namespace productsim::detail
