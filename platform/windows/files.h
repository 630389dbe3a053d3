// The file table of the simulated Windows, shared with the parts that change or
// delete files. Paths compare without regard to case; / counts as \.
#pragma once

#include <string>
#include <string_view>

#include "vesk_platform/win32.h"

namespace winsim::detail {

// INVALID_FILE_ATTRIBUTES when the path does not exist. Folders above a file exist.
DWORD fileAttributesOf(std::u16string_view path);
// False when the path is not in the table itself.
bool setFileAttributesOf(std::u16string_view path, DWORD attributes);
bool removeFileEntry(std::u16string_view path);

}  // namespace winsim::detail
