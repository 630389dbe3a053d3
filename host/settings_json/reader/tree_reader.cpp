// Nodes of either tree: the keys both kinds share, children, refs and "under".
#include "host/settings_json/document/scalars.h"
#include "host/settings_json/reader/readers.h"

namespace veskjson {

std::unique_ptr<Node> readTree(Tree tree, const std::optional<Value>& rootValue, const std::optional<Value>& top,
                               const Value& document, Refs& refs) {
  std::unique_ptr<Node> root;
  if (rootValue) {
    // Read with topLevel false, so a root that carries "under" is refused. It may have a "ref",
    // which lets top-level nodes name it.
    root = readNode(*rootValue, tree, false, true, refs);
  } else {
    root = std::make_unique<Node>();
    root->tree = tree;
    root->at = document;
    root->root = true;
  }
  if (!top) return root;
  // Every node first, so that "under" may name a node further down.
  std::vector<std::unique_ptr<Node>> nodes;
  for (const Value& element : readArray(*top)) nodes.push_back(readNode(element, tree, true, false, refs));
  for (std::unique_ptr<Node>& node : nodes) {
    Node* target = root.get();
    if (node->under) {
      target = refs.find(*node->under, tree);
      // Walks from the target up to the top to keep the tree free of cycles. If A is under B and B
      // under A, A is placed first, as B has no parent yet; when B's turn comes, the walk goes
      // from A to B and fails.
      for (Node* p = target; p; p = p->parent)
        if (p == node.get()) node->under->at.fail("\"under\" names the node itself or a node inside it");
    }
    node->parent = target;
    // Placed nodes follow the children the target already has. This order decides which counted
    // ids they get, since assignIds numbers children in list order.
    target->children.push_back(std::move(node));
  }
  return root;
}

// The nesting limit of the document bounds this recursion.
std::unique_ptr<Node> readNode(const Value& v, Tree tree, bool topLevel, bool isRoot, Refs& refs) {
  auto node = std::make_unique<Node>();
  node->tree = tree;
  node->at = v;
  node->root = isRoot;
  // These remember where the name and the data key were found, so that a second one fails at its
  // own place whatever the order of the keys.
  std::optional<Value> nameAt, dataAt;
  for (const Member& member : readObject(v)) {
    const std::string_view key = member.key;
    const Value& value = member.value;
    if (key == "id") {
      node->id = readU32(value);
    } else if (key == "parentId") {
      node->parentId = Refs::read(value);
    } else if (key == "name" || key == "nameUnits") {
      if (nameAt) value.fail("\"name\" and \"nameUnits\" are given both");
      nameAt = value;
      if (key == "name") {
        node->name = readText(value);
      } else {
        // Units are taken one by one with no pairing check, so a name with a lone surrogate, such
        // as [65, 55296], survives.
        for (const Value& unit : readArray(value)) node->name += static_cast<char16_t>(readUnsigned(unit, 0xFFFF));
      }
    } else if (key == "children") {
      node->childrenKey = true;
      for (const Value& child : readArray(value)) {
        node->children.push_back(readNode(child, tree, false, false, refs));
        node->children.back()->parent = node.get();
      }
    } else if (key == "ref") {
      node->ref = readUtf8(value);
      if (node->ref.empty()) value.fail("an empty ref");
      // The ref is stored in the node first, because add uses node.ref as its key.
      refs.add(*node, value);
    } else if (key == "under") {
      if (!topLevel) value.fail("\"under\" is only for nodes at the top of \"applications\" or \"resources\"");
      node->under = Refs::read(value);
      // An empty ref after Refs::read means a plain number was given, and a node's place can only
      // be named by ref.
      if (node->under->ref.empty()) wrongType(value, "an \"@ref\"");
    } else if (tree == Tree::kApplications ? readApplicationKey(*node, key, value)
                                           : readResourceKey(*node, key, value, dataAt)) {
    } else {
      unknownKey(value, key);
    }
  }
  return node;
}

}  // namespace veskjson
