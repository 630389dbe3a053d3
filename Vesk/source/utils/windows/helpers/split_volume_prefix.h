// Where the volume part of a Win32 path ends: C:\, \\server\share, \\?\C:\,
// \\?\UNC\server\share, \\.\PhysicalDrive0. Both / and \ count as separators.
#pragma once

namespace solvik::vesk {

// The end of the volume prefix of [begin, end); `begin` when the path has none
// (relative paths, C:x, \dir\x, an empty path).
const char16_t* SplitVolumePrefix(const char16_t* begin, const char16_t* end);

}  // namespace solvik::vesk
