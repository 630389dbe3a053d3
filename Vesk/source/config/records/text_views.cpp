#include "config/records/text_views.h"

#include <string>

#include "utils/CVeskUtils.h"

namespace solvik::vesk {

oru::string_t toUtf8(std::u16string_view text) {
  if (text.empty()) return oru::string_t();
  return CVeskUtils::wstringToUtf8(std::u16string(text));
}

oru::wstring_t toWide(const oru::string_t& text) {
  if (text.empty()) return oru::wstring_t();
  return CVeskUtils::utf8ToWide(text);
}

}  // namespace solvik::vesk
