// Where a value stands: its file and the keys and indexes that lead to it from the top
// of the document, each step a link to the place that holds it. The JSON pointer is
// spelled only when an error names the place, so a deep document costs one small link
// per value read, not a pointer string per value.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "host/settings_json/error.h"

namespace veskjson {

class JsonPath;
using Place = std::shared_ptr<const JsonPath>;

class JsonPath {
 public:
  // The whole document `file` (which outlives every place in it).
  static Place document(const std::string& file);
  // The member `key` of the object at `holder`; `key` outlives the place.
  static Place member(const Place& holder, std::string_view key);
  // The element `index` of the array at `holder`.
  static Place element(const Place& holder, std::size_t index);

  const std::string& file() const { return *m_file; }
  // The JSON pointer ("" for the document, "/a/0/b~1c" for a member below).
  std::string pointer() const;
  // "<file>#<pointer>".
  std::string where() const { return file() + "#" + pointer(); }
  [[noreturn]] void fail(const std::string& message) const { throw Error(file(), pointer(), message); }

  // Appends one pointer step for `key`, with "~" and "/" escaped.
  static void appendToken(std::string& pointer, std::string_view key);

  JsonPath(const std::string* file, Place holder, std::string_view key, std::size_t index)
      : m_file(file), m_holder(std::move(holder)), m_key(key), m_index(index) {}

 private:
  static constexpr std::size_t kNoIndex = ~std::size_t(0);

  const std::string* m_file;
  Place m_holder;          // null for the document
  std::string_view m_key;  // for a member
  std::size_t m_index;     // for an element, else kNoIndex
};

}  // namespace veskjson
