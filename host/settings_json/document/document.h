// The parsed documents of one load, kept for as long as the values read from them.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "host/settings_json/document/value.h"

namespace veskjson {

class Documents {
 public:
  Documents();
  ~Documents();
  Documents(const Documents&) = delete;
  Documents& operator=(const Documents&) = delete;

  // Parses `text` as the document `file` (comments allowed) and returns its top value.
  // Throws Error: "not valid JSON: ..." for the whole document when the text is no JSON;
  // at the value's place a number that no double holds, or an object or array nested
  // deeper than kMaxNesting levels (refused before it is built, so memory stays linear
  // in the text and nothing recurses on the nesting).
  Value parse(std::string file, std::string_view text);

 private:
  struct Document;
  std::vector<std::unique_ptr<Document>> m_documents;
};

}  // namespace veskjson
