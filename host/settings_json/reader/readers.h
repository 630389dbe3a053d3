// One reader per kind of record the format carries. Each takes the value and what it
// fills, reads keys in document order, and fails at the place of what it refuses; ids
// named by "@ref" wait in `refs` until every node has its id.
#pragma once

#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "config/settings/CVeskSettings.h"
#include "host/settings_json/reader/model.h"
#include "host/settings_json/reader/refs.h"

namespace veskjson {

using solvik::vesk::CVeskSettings;

// The scalar blocks of the settings record.
void readConfig(const Value& v, CVeskSettings& settings, Refs& refs);
void readFirewall(const Value& v, CVeskSettings& settings);
void readCategorizer(const Value& v, CVeskSettings& settings);
void readTaskSettings(const Value& v, CVeskSettings& settings);

// A tree: its root as given (or one made at `document`), with the top-level nodes under
// it or where their "under" puts them.
std::unique_ptr<Node> readTree(Tree tree, const std::optional<Value>& root, const std::optional<Value>& top,
                               const Value& document, Refs& refs);
// A node with its children. Only a top-level node may carry "under".
std::unique_ptr<Node> readNode(const Value& v, Tree tree, bool topLevel, bool isRoot, Refs& refs);
// The keys only an application node or only a resource node has; false for any other.
bool readApplicationKey(Node& node, std::string_view key, const Value& value);
bool readResourceKey(Node& node, std::string_view key, const Value& value, std::optional<Value>& dataAt);

// Rules; default rules (`needId`) must give their id.
std::vector<PendingRule> readRules(const Value& v, bool needId);

}  // namespace veskjson
