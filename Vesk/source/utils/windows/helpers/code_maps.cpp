#include "utils/windows/helpers/code_maps.h"

#include "solvik/common/tessel/root.h"
#include "solvik/common/tessel/trace.h"

uint32_t GetObjStatus(uint32_t verdictFlags) {
  if (verdictFlags & 8) return 38;
  if (verdictFlags & 0x20) return 15;
  if (verdictFlags == 0 || verdictFlags == 2) return 34;
  if (verdictFlags == 4) return 33;
  tessel::Trace(tessel::GetRoot(), 300, "vesk\tGetObjStatus unknown Value = %d", static_cast<int32_t>(verdictFlags));
  return 0;
}

uint32_t AnswerToVerdict(uint32_t answerFlags) {
  if (answerFlags & 4) return 2;
  if (answerFlags & 1) return 4;
  if (answerFlags & 2) return 3;
  if (answerFlags & 8) return 5;
  return 1;
}

void GetActionName(uint32_t action, tessel::TesselString& name) {
  switch (action) {
    case 16:
      name.assignCString("Set.Hook");
      return;
    case 24:
      name.assignCString("Driver.Start");
      return;
    default:
      name.clear();
      return;
  }
}

namespace {

// Upper case of the ASCII letters only: the test must not depend on any locale.
char16_t upperAscii(char16_t c) { return c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - u'a' + u'A') : c; }

bool startsWithAt(const char16_t* text, const char* prefix) {
  for (; *prefix; ++prefix, ++text) {
    if (!*text || upperAscii(*text) != static_cast<char16_t>(*prefix)) return false;
  }
  return true;
}

}  // namespace

bool IsInetUrl(const char16_t* text) {
  if (!text) return false;
  tessel::Trace(tessel::GetRoot(), 400, "vesk\tis inet url? '%S'", u"<stripped>");
  static const char* const kPrefixes[] = {"FTP:", "HTTP:", "HTTPS:", "FILE:", "RTSP:", "WWW."};
  for (const char16_t* at = text; *at; ++at) {
    for (const char* prefix : kPrefixes) {
      if (startsWithAt(at, prefix)) return true;
    }
  }
  return false;
}

void FoldMd5To64(const uint8_t* md5, uint64_t& folded) {
  auto word = [md5](int i) {
    const uint8_t* p = md5 + 4 * i;
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
  };
  uint32_t low = word(0) ^ word(2);
  uint32_t high = word(1) ^ word(3);
  folded = static_cast<uint64_t>(high) << 32 | low;
  tessel::Trace(tessel::GetRoot(), 400, "vesk\tmd5 hash: %I64x", folded);
}
