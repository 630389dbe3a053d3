// The simulated C runtime's locale codec: ASCII plus whatever table a test installed.
#include <map>
#include <mutex>
#include <cstring>

#include "platform/windows/crt_codec_control.h"
#include "vesk_platform/crt_codec.h"

namespace {

struct CodecState {
  std::mutex lock;
  std::map<std::string, uint32_t> toWide;  // multibyte character -> unit
  std::map<uint32_t, std::string> toNarrow;
  size_t longest = 1;
};

CodecState& state() {
  static CodecState* s = new CodecState;
  return *s;
}

}  // namespace

namespace winsim {

void installCrtCodecTable(const std::vector<CrtCodecEntry>& entries) {
  auto& s = state();
  std::lock_guard<std::mutex> g(s.lock);
  s.toWide.clear();
  s.toNarrow.clear();
  s.longest = 1;
  for (const auto& e : entries) {
    if (e.bytes.empty() || e.bytes.size() > CRT_MB_LEN_MAX) continue;
    if (e.codePoint <= 0xFFFF) s.toWide[e.bytes] = e.codePoint;
    s.toNarrow[e.codePoint] = e.bytes;
    if (e.bytes.size() > s.longest) s.longest = e.bytes.size();
  }
}

void resetCrtCodec() { installCrtCodecTable({}); }

}  // namespace winsim

extern "C" {

int crt_mbtowc(char16_t* unit, const char* bytes, uint32_t count) {
  if (!bytes || count == 0) return -1;
  auto& s = state();
  std::lock_guard<std::mutex> g(s.lock);
  // The longest table character that starts here wins, as a lead byte would decide.
  size_t n = s.longest < count ? s.longest : count;
  for (; n >= 1; --n) {
    auto it = s.toWide.find(std::string(bytes, n));
    if (it != s.toWide.end()) {
      if (unit) *unit = static_cast<char16_t>(it->second);
      return it->second == 0 ? 0 : static_cast<int>(n);
    }
  }
  auto byte = static_cast<unsigned char>(bytes[0]);
  if (byte >= 0x80) return -1;
  if (unit) *unit = byte;
  return byte == 0 ? 0 : 1;
}

int crt_wctomb(char* bytes, uint32_t codePoint) {
  if (!bytes) return -1;
  auto& s = state();
  std::lock_guard<std::mutex> g(s.lock);
  auto it = s.toNarrow.find(codePoint);
  if (it != s.toNarrow.end()) {
    std::memcpy(bytes, it->second.data(), it->second.size());
    return static_cast<int>(it->second.size());
  }
  if (codePoint >= 0x80) return -1;
  bytes[0] = static_cast<char>(codePoint);
  return 1;
}

}  // extern "C"
