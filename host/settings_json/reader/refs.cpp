/*
 * Reads ids written as numbers or as "@ref" names and later turns the names into node ids. read
 * only notes the name and its place, add registers nodes while a tree is read, and find looks them
 * up, so a name may come before its node.
 */
#include "host/settings_json/reader/refs.h"

#include "host/settings_json/document/scalars.h"

namespace veskjson {

IdRef Refs::read(const Value& v) {
  IdRef out;
  out.at = v;
  if (isRef(v)) {
    if (v.text().size() == 1) v.fail("\"@\" names no ref");
    out.ref = v.text().substr(1);
    return out;
  }
  switch (v.kind()) {
    case Value::Kind::kUnsigned:
    case Value::Kind::kSigned:
    case Value::Kind::kFraction:
    case Value::Kind::kString:
      break;
    default:
      wrongType(v, "an id (a number, a \"0x...\" string or an \"@ref\")");
  }
  out.value = readU32(v);
  return out;
}

bool Refs::isRef(const Value& v) { return v.isString() && !v.text().empty() && v.text()[0] == '@'; }

void Refs::add(Node& node, const Value& at) {
  // emplace keeps the earlier entry on a clash, so the message can tell where that node is. The
  // map holds bare pointers; nodes must outlive it.
  auto [it, fresh] = m_nodes.emplace(node.ref, &node);
  if (!fresh) at.fail("the ref \"" + node.ref + "\" is already taken at " + it->second->at.where());
}

Node* Refs::find(const IdRef& ref, Tree tree) const {
  auto it = m_nodes.find(ref.ref);
  if (it == m_nodes.end()) ref.at.fail("no node has the ref \"" + ref.ref + "\"");
  if (it->second->tree != tree)
    ref.at.fail("\"@" + ref.ref + "\" names " + treeNoun(it->second->tree) + " node where " + treeNoun(tree) +
                " is needed");
  return it->second;
}

void Refs::resolvePending() {
  // Each field is a bare pointer kept since resolveLater, so the object it lies in must not have
  // moved or gone.
  for (auto& [ref, field] : m_pending) *field = resolve(ref, Tree::kApplications);
}

}  // namespace veskjson
