#include "logic/categorizer/text_conversions.h"

#include "solvik/common/tessel/root.h"

namespace solvik::vesk {
namespace {

constinit tessel::ImportCell<tessel::TextToLowerFn> g_textToLower(tessel::kModuleStrings, tessel::kFnStringToLower);
constinit tessel::ImportCell<tessel::TextToLowerFn> g_keyTextToLower(tessel::kModuleStrings,
                                                                     tessel::kFnKeyTextToLower);

// The function takes the length in bytes; a text too long to say so in 32 bits cannot
// exist in this address space, but is left alone rather than cut short.
void convert(tessel::ImportCell<tessel::TextToLowerFn>& cell, char16_t* text, uint32_t length) {
  if (!text || length == 0 || length > UINT32_MAX / sizeof(char16_t)) return;
  tessel::TextToLowerFn fn = cell.get();
  if (!fn) return;
  fn(text, length * sizeof(char16_t), tessel::kCodePageUtf16);
}

}  // namespace

void convertTextInPlace(tessel::TesselString& text) {
  convert(g_textToLower, text.layout()->data, text.length());
}

void convertTextInPlace(char16_t* text, uint32_t length) { convert(g_textToLower, text, length); }

void convertKeyTextInPlace(tessel::TesselString& text) {
  convert(g_keyTextToLower, text.layout()->data, text.length());
}

void convertKeyTextInPlace(char16_t* text, uint32_t length) { convert(g_keyTextToLower, text, length); }

tessel::TesselString makeTesselString(const char16_t* text) {
  tessel::TesselString string;
  string.assign(text);
  return string;
}

}  // namespace solvik::vesk
