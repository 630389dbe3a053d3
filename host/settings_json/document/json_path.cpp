/*
 * Builds the linked places of values and spells them as JSON pointers when an error needs one.
 * Each place shares ownership of its holder, so a place kept alone still reaches the document.
 */
#include "host/settings_json/document/json_path.h"

#include <vector>

namespace veskjson {

// The base class is initialised first, so what() is composed before `file` and `pointer` are moved
// from.
Error::Error(std::string file, std::string pointer, const std::string& message)
    : std::runtime_error(file + "#" + pointer + ": " + message),
      m_file(std::move(file)),
      m_pointer(std::move(pointer)),
      m_message(message) {}

Place JsonPath::document(const std::string& file) {
  return std::make_shared<const JsonPath>(&file, nullptr, std::string_view(), kNoIndex);
}

Place JsonPath::member(const Place& holder, std::string_view key) {
  return std::make_shared<const JsonPath>(holder->m_file, holder, key, kNoIndex);
}

Place JsonPath::element(const Place& holder, std::size_t index) {
  return std::make_shared<const JsonPath>(holder->m_file, holder, std::string_view(), index);
}

void JsonPath::appendToken(std::string& pointer, std::string_view key) {
  pointer += '/';
  for (char c : key) {
    if (c == '~')
      pointer += "~0";
    else if (c == '/')
      pointer += "~1";
    else
      pointer += c;
  }
}

std::string JsonPath::pointer() const {
  std::vector<const JsonPath*> steps;
  // The walk runs from the value upwards and stops at the document, which adds no step; hence the
  // reversed pass below, and "" for the document itself.
  for (const JsonPath* p = this; p->m_holder; p = p->m_holder.get()) steps.push_back(p);
  std::string out;
  for (auto it = steps.rbegin(); it != steps.rend(); ++it) {
    if ((*it)->m_index != kNoIndex)
      out += "/" + std::to_string((*it)->m_index);
    else
      appendToken(out, (*it)->m_key);
  }
  return out;
}

}  // namespace veskjson
