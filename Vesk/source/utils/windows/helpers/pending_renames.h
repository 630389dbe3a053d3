// The Session Manager's list of file renames and deletions to run at the next boot
// (the PendingFileRenameOperations multi-string) and its split into pairs. Any process
// that may write that value chooses its bytes, so the split never reads past them.
#pragma once

#include <cstdint>
#include <vector>

#include "utils/windows/helpers/wide_buffer.h"

namespace solvik::vesk {

// Source and target of one entry, upper-cased (ASCII), "\??\" (or "!\??\" on the
// target) stripped; the target is null for a deletion.
struct PendingRenamePair {
  WideBuffer source;
  WideBuffer target;
};

// The value now in the registry, in `data` (one element per UTF-16 unit, an odd last
// byte taking a whole unit); *byteSize (when given) gets its size in bytes. False with
// `data` empty when the key or value cannot be read or no memory is left. An empty
// value gives true with `data` empty.
bool ReadPendingFileRenameOperations(std::vector<char16_t>& data, uint32_t* byteSize = nullptr);

// Appends the pairs of `bytes` bytes of multi-string data to `pairs`. Every scan stops
// at the data's end: an unterminated text ends there, a source without room for a
// target ends the walk, an odd last byte is ignored. False when no memory was left
// (the pairs made before stay).
bool ParsePendingFileRenameOperations(const void* data, uint32_t bytes, std::vector<PendingRenamePair>& pairs);

}  // namespace solvik::vesk
