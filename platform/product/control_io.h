// Control face of the product's file IO fakes: the IO creator (0x29D8BE66) that a
// module object of the process fakes (control_process.h) answers for its path, the IO
// objects it makes with their file-status face (0x325F5A1B, one whitelist status per
// path). Tests give the helpers the process fakes' module information provider,
// describe files, inject failures and read the calls and the references still held.
// The system never includes this file.
//
// The fakes belong to the stand-in: Release never frees them, and every reference the
// system takes shows in outstandingReferences() until it gives it back (the module
// objects and the provider count in productsim::process::outstandingReferences()).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "vesk_platform/product_io.h"

namespace productsim::io {

// Forgets files, IO objects, failures and calls; productsim::reset() runs it.
void reset();
// Forgets the calls and pending failures only; objects and references stay.
void clearCalls();

// ---- files (paths compared without regard to ASCII case) ----
// An existing file with its whitelist status; a module object of the process fakes is
// added for the path when it has none.
void addFile(std::u16string_view path, uint32_t status = 0);
// The file is gone; its module object stays, so CreateIo fails for it.
void removeFile(std::u16string_view path);
// The stored status of an existing file (0 for none).
uint32_t fileStatus(std::u16string_view path);

// ---- failures and calls ----
enum class Op {
  kQueryIoCreator,    // module QueryInterface(0x29D8BE66)
  kCreateIo,          // IO creator place 3
  kQueryFileStatus,   // IO QueryInterface(0x325F5A1B)
  kGetStatus,         // file status place 3
  kSetStatus,         // file status place 4
};
// The next call of `op` answers `code` and does nothing else.
void failNext(Op op, oru::result_t code);
// The next GetStatus fails with `code` after writing `leaves` into the caller's status.
void failNextGetStatus(oru::result_t code, uint32_t leaves);
uint32_t calls(Op op);

struct CreateIoCall {
  std::u16string path;
  uint32_t accessMode;
  uint32_t shareMode;
  uint32_t disposition;
  uint32_t fileAttributes;
  oru::result_t result;
};
std::vector<CreateIoCall> createIoCalls();
// Statuses SetStatus was given, in order.
std::vector<uint32_t> statusesSet();

// References the system holds on any of these fakes now.
uint32_t outstandingReferences();

// The code CreateIo answers for a file that does not exist.
inline constexpr oru::result_t kFileNotFound = 0x80010102;

}  // namespace productsim::io
