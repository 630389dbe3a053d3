#include "solvik/common/tessel/tessel_string_text.h"

#include "solvik/common/tessel/root.h"

namespace tessel {
namespace {

constinit ImportCell<StringCopyFn> g_stringCopy(kModuleStrings, kFnStringCopy);
constinit ImportCell<StringReplaceFn> g_stringReplace(kModuleStrings, kFnStringReplace);

constexpr uint32_t kReplaceFlags = 0x6000000;

// Inserts at the end: position = length, nothing of the old text replaced.
result_t append(TesselString& string, const void* text, int32_t codePage) {
  if (!GetRoot()) return kNoRoot;
  StringCopyFn copy = g_stringCopy.get();
  if (!copy) return kFunctionMissing;
  return copy(string.layout(), string.length(), 0, text, 0, codePage);
}

}  // namespace

result_t appendText(TesselString& string, const char16_t* text) {
  if (!text) return 0;
  return append(string, text, kCodePageUtf16);
}

result_t appendBackslash(TesselString& string) { return append(string, "\\", kCodePage8Bit); }

result_t replaceWithBackslash(TesselString& string, const char16_t* text) {
  if (!GetRoot()) return kNoRoot;
  StringReplaceFn replace = g_stringReplace.get();
  if (!replace) return kFunctionMissing;
  return replace(string.layout(), text, 0, kCodePageUtf16, kReplaceFlags, u"\\", 0, kCodePageUtf16);
}

}  // namespace tessel
