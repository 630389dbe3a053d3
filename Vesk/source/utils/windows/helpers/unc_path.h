// Whether a path names a file on a network share.
#pragma once

#include "solvik/common/oru/string.h"

namespace solvik::vesk {

// True when the path begins with two backslashes: \\server\share\..., \\?\UNC\... and
// every other path of that form.
bool IsUncPath(const oru::wstring_t& path);

}  // namespace solvik::vesk
