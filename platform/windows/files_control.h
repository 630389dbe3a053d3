// Control face of the simulated file system: a table of files with attributes, the
// short (8.3) names GetLongPathNameW resolves, CharUpperW's knob, and the volumes with
// their native device names. Paths compare without regard to case; / counts as \.
// The system never includes this file.
//
// After winsim::reset(): the folders C:\Windows, C:\Windows\system32,
// C:\Windows\system32\drivers, C:\Program Files and C:\ProgramData, the file
// C:\Windows\system32\cmd.exe, and the volume C:\ = \Device\HarddiskVolume2 (NTFS).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "vesk_platform/win32.h"

namespace winsim::files {

// Every folder above an added file exists as well (with FILE_ATTRIBUTE_DIRECTORY).
void addFile(std::u16string_view path, DWORD attributes = FILE_ATTRIBUTE_ARCHIVE);
void addDirectory(std::u16string_view path);
bool removeFile(std::u16string_view path);
bool exists(std::u16string_view path);
// INVALID_FILE_ATTRIBUTES for a missing path.
DWORD attributes(std::u16string_view path);

// GetFileAttributesW: the paths asked for, in order (the first 4096), and the n-th call from now
// (1 = the next) failing with `error` (0 turns it off).
std::vector<std::u16string> attributeQueries();
void failAttributes(uint32_t nth, DWORD error);

// The short name of the last element of `longPath` (setShortName(u"C:\\Program Files",
// u"PROGRA~1")); GetLongPathNameW turns each short element back into its long name.
void setShortName(std::u16string_view longPath, std::u16string_view shortName);
uint32_t longPathCalls();
void failLongPath(uint32_t nth, DWORD error);

// CharUpperW upper-cases through the project's case table and hands back its argument.
// With the knob on it leaves the text alone and hands back another pointer.
void setCharUpperReturnsOther(bool on);
uint32_t charUpperCalls();

struct Volume {
  std::u16string root;        // "C:\" or "\\server\share\"
  std::u16string device;      // "\Device\HarddiskVolume2"
  std::u16string fileSystem;  // "NTFS"
  std::u16string label;
  DWORD serial = 0;
};
// A volume with the same root is replaced.
void addVolume(const Volume& volume);
bool removeVolume(std::u16string_view root);
std::vector<Volume> volumes();
// GetVolumeInformationW: calls made and the n-th one from now failing with `error`.
uint32_t volumeInformationCalls();
void failVolumeInformation(uint32_t nth, DWORD error);

}  // namespace winsim::files
