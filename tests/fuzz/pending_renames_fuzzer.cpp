// The Session Manager's pending renames, which any process that may write the value
// chooses: the input is the value's bytes. They are split into pairs straight from a
// buffer of exactly their size, and again after a round through the simulated registry
// (written as the value, read back by ReadPendingFileRenameOperations).
//
// Besides staying inside the bytes: the read gives back every byte and the true size;
// every pair has a terminated, upper-case (ASCII) source; and the two splits agree.
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "fuzz_machine.h"
#include "platform/windows/registry_control.h"
#include "utils/windows/helpers/pending_renames.h"

namespace {

using namespace solvik::vesk;
using veskfuzz::check;

using Pairs = std::vector<std::pair<std::u16string, std::u16string>>;

Pairs split(const void* data, uint32_t bytes) {
  std::vector<PendingRenamePair> pairs;
  check(ParsePendingFileRenameOperations(data, bytes, pairs), "the split has the memory it needs");
  Pairs out;
  for (auto& pair : pairs) {
    check(pair.source != nullptr, "every pair has a source");
    std::u16string source(pair.source.get());
    for (char16_t c : source) check(c < u'a' || c > u'z', "a source is upper case");
    out.emplace_back(std::move(source), pair.target ? std::u16string(pair.target.get()) : u"<deleted>");
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  veskfuzz::Machine machine;
  std::unique_ptr<uint8_t[]> exact(new uint8_t[size ? size : 1]);
  if (size) std::memcpy(exact.get(), data, size);
  const Pairs direct = split(exact.get(), uint32_t(size));

  winsim::registry::setValue(u"HKLM\\SYSTEM\\CurrentControlSet\\Control\\Session Manager",
                             u"PendingFileRenameOperations", REG_MULTI_SZ, std::vector<uint8_t>(data, data + size));
  std::vector<char16_t> read(3, u'z');
  uint32_t bytes = 0xFFFFFFFFu;
  check(ReadPendingFileRenameOperations(read, &bytes), "the value reads");
  check(bytes == size, "the read gives the value's size in bytes");
  check(read.size() == (size + 1) / 2, "the read holds every byte, an odd last one in a whole unit");
  check(size == 0 || std::memcmp(read.data(), data, size) == 0, "the read gives the value's bytes");
  check(winsim::registry::openKeys().empty(), "the key is closed again");

  check(split(read.data(), bytes) == direct, "the read value splits as the bytes do");
  return 0;
}
