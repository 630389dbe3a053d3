// What ties documents and nodes together: a document's includes, merged below it, and
// the refs that name nodes ("ref": "x") for ids given as "@x".
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "host/settings_json/document.h"
#include "host/settings_json/model.h"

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

// Refs over both trees, and the ids that name them.
class Refs {
 public:
  // An id: a number, a "0x..." string, or "@ref".
  static IdRef read(const Value& v);
  // True for a "@..." string.
  static bool isRef(const Value& v);

  // Names `node` by its ref; fails at `at` when another node has it.
  void add(Node& node, const Value& at);
  // The node `ref` names; fails at its place when there is none or it is in the other tree.
  Node* find(const IdRef& ref, Tree tree) const;
  // The id: the given one, or the final id of the named node.
  uint32_t resolve(const IdRef& ref, Tree tree) const { return ref.ref.empty() ? ref.value : find(ref, tree)->finalId; }

  // A field that names an application node, set by resolvePending once ids are known.
  void resolveLater(IdRef ref, uint32_t* field) { m_pending.emplace_back(std::move(ref), field); }
  void resolvePending();

 private:
  std::map<std::string, Node*> m_nodes;
  std::vector<std::pair<IdRef, uint32_t*>> m_pending;
};

}  // namespace veskjson
