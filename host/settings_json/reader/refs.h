// Refs: names given to nodes ("ref": "x") over both trees, and the ids that name them
// ("@x"), resolved once every node has its id.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "host/settings_json/reader/model.h"

namespace veskjson {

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
