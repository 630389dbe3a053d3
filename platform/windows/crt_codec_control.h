// Control face of the simulated C runtime's locale codec. By default the locale is plain
// ASCII: 0x00-0x7F stand for themselves and every other byte or code point fails, the
// same on every machine. A test installs a table to give further characters a form.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace winsim {

struct CrtCodecEntry {
  std::string bytes;   // the multibyte character (1 to CRT_MB_LEN_MAX bytes)
  uint32_t codePoint;  // its UTF-16 unit, or a code point above 0xFFFF (output only)
};

// Adds the entries to the ASCII range, replacing any table installed before. An entry
// whose code point is above 0xFFFF is used only towards multibyte.
void installCrtCodecTable(const std::vector<CrtCodecEntry>& entries);
// Back to plain ASCII (winsim::reset does this too).
void resetCrtCodec();

}  // namespace winsim
