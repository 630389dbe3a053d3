// The parsed document before it becomes records: nodes of the two trees and rules, with
// the places they came from and the ids still to resolve.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "host/settings_json/document/value.h"
#include "host/settings_json/format.h"

namespace veskjson {

enum class Tree { kApplications, kResources };

inline const char* treeNoun(Tree tree) { return tree == Tree::kApplications ? "an application" : "a resource"; }

// An id, given as a number or as "@ref" (resolved once every node has its id).
struct IdRef {
  Value at;
  std::string ref;
  uint32_t value = 0;
};

struct Item {
  uint32_t first = 0;
  uint32_t second = 0;
  std::vector<uint32_t> values;
};

enum class DataKind { kNone, kPrivilege, kSeverity, kNetZone, kFile, kRegKey, kDevice };

struct Data {
  DataKind kind = DataKind::kNone;
  uint32_t word = 0;  // privilege type, severity, zone id
  std::u16string text1, text2;
  uint32_t recursive = 0;
  int32_t operation = 0;
  uint8_t regRecursive = 0;
  uint8_t emptyValue = 0;
};

struct Node {
  Tree tree = Tree::kApplications;
  Value at;
  bool root = false;
  std::optional<uint32_t> id;
  std::optional<IdRef> parentId;
  std::u16string name;
  // Application fields.
  uint64_t appFlags = 0;
  uint64_t hash = 0;
  std::u16string info;
  std::u16string groupPath;
  std::vector<IdRef> launchChain;
  std::vector<Item> items;
  // Resource fields.
  uint32_t resFlags = kDefaultResourceFlags;
  Data data;

  bool childrenKey = false;
  std::vector<std::unique_ptr<Node>> children;
  std::string ref;
  std::optional<IdRef> under;
  Node* parent = nullptr;
  uint32_t finalId = 0;
  uint32_t finalParentId = 0;
};

struct PendingRule {
  Value at;
  std::optional<uint32_t> id;
  uint32_t flags = kDefaultRuleFlags;
  uint32_t type = kDefaultRuleType;
  IdRef app, res, res2;
  uint32_t access = 0;
};

}  // namespace veskjson
