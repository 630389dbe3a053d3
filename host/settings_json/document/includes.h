// A document's includes: each one loaded (relative to the including file) and merged
// below it, so that the includer's values win.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "host/settings_json/document/document.h"

namespace veskjson {

// The includer's value `over` wins, except that objects merge key by key and arrays
// join, what `base` brings first. Every member and element keeps its own place.
Value mergeValues(const Value& base, const Value& over);

// Loads documents with what they include (relative to their own folder), refusing
// include cycles and chains of more than kMaxNesting documents.
class Includes {
 public:
  explicit Includes(Documents& documents) : m_documents(documents) {}

  // The document `text`, called `name` in errors and found at `path`, merged over what
  // it includes; "include" itself is taken out.
  Value load(const std::string& name, const std::filesystem::path& path, std::string_view text);

  // False when the file cannot be read.
  static bool readFile(const std::filesystem::path& file, std::string& text);

 private:
  Documents& m_documents;
  std::vector<std::string> m_loading;  // the chain of documents being loaded, as keys
};

}  // namespace veskjson
