#include "config/apps/AppInfoParts.h"

#include "config/records/text_views.h"

namespace solvik::vesk {

AppInfoParts::AppInfoParts(std::u16string_view info) {
  std::u16string_view pieces[3];
  size_t found = 0;
  size_t start = 0;
  while (found < 3) {
    size_t at = info.find(kSeparator, start);
    if (at == std::u16string_view::npos) {
      pieces[found++] = info.substr(start);
      break;
    }
    pieces[found++] = info.substr(start, at - start);
    start = at + kSeparator.size();
  }
  if (found < 3) return;  // fewer than three pieces: all parts stay empty
  // Convert all three before storing any, so a malformed piece changes nothing.
  oru::string_t parts[3] = {toUtf8(pieces[0]), toUtf8(pieces[1]), toUtf8(pieces[2])};
  for (int i = 0; i < 3; ++i) m_parts[i] = std::move(parts[i]);
}

oru::wstring_t AppInfoParts::toString() const {
  if (m_parts[0].empty() && m_parts[1].empty() && m_parts[2].empty()) return oru::wstring_t();
  oru::wstring_t text = toWide(m_parts[0]);
  text.append(kSeparator);
  text.append(toWide(m_parts[1]));
  text.append(kSeparator);
  text.append(toWide(m_parts[2]));
  return text;
}

oru::string_t AppInfoParts::toPart(std::u16string_view text) { return toUtf8(text); }

oru::wstring_t AppInfoParts::wide(int index) const { return toWide(m_parts[index]); }

}  // namespace solvik::vesk
