// Settings fixtures in JSON: small policies written by hand become a component
// settings record (CVeskSettings with its application tree, resource tree, rules and
// configuration, every buffer on the framework root's heap), and a record becomes JSON
// in one canonical form. Used by tests, benchmarks and the host; not part of the module.
//
// Reading needs the framework root set and the record types registered with it (the
// resource data records are copied in through the root).
//
// The format, in brief:
//   { "include": "base.json" | ["a.json", ...],   // relative to this file, loaded first
//     "taskSettings": { "words": [8 numbers], "word": n },
//     "config": { "fileAndRegState": n, ..., "passThroughValue": n, "reserved": n, ... },
//     "firewall": { "state", "flags", "guiSettings", "filteringMode", "workingMode", "askMode" },
//     "categorizer": { "indexPath": "...", "cachePath": "...", "value": n },
//     "applicationRoot": node, "applications": [node, ...],
//     "resourceRoot": node, "resources": [node, ...],
//     "rules": [rule, ...], "defaultRules": [rule, ...] }
// Included documents merge with the includer: arrays are concatenated (included first),
// objects merged key by key, and for anything else the includer wins.
//
// Numbers are JSON integers or "0x..." strings, checked against the field's range. An id
// may also be "@x": the id of the node whose `ref` is x (refs are unique over both
// trees). Nodes without an id get one: applications and resources from 1000 up,
// application groups (nodes with children) from 0x80001000 up, skipping the ids given
// anywhere in the same tree; the four trust groups by name get the product's ids, and
// the resource group QXProcessContainers gets 5198. A missing parentId is the id of the
// node that holds the node; a given one is kept as it is, even when it is wrong.
// `under` (top-level nodes only) puts the node after the named node's children.
// Missing rule ids run 1, 2, ... (skipping the given ones); default rules need an id.
//
// Every error names the file and the JSON pointer of the offending value.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "config/settings/CVeskSettings.h"

namespace veskjson {

using solvik::vesk::CVeskSettings;

// A settings document that cannot be read (or a record that cannot be written). what()
// is "<file>#<pointer>: <message>".
class Error : public std::runtime_error {
 public:
  Error(std::string file, std::string pointer, const std::string& message);

  // The file the value came from ("<text>" or the name given for a text).
  const std::string& file() const { return m_file; }
  // The JSON pointer of the value in that file ("" for the whole document).
  const std::string& pointer() const { return m_pointer; }
  // The message without the place.
  const std::string& message() const { return m_message; }

 private:
  std::string m_file;
  std::string m_pointer;
  std::string m_message;
};

// Reads a settings file (and what it includes). Throws Error.
std::unique_ptr<CVeskSettings> load(const std::filesystem::path& file);
// Reads a settings text. `origin` names it in errors; its includes resolve against the
// folder of `origin`.
std::unique_ptr<CVeskSettings> loadText(std::string_view text, const std::filesystem::path& origin = "<text>");

// The record in canonical form: no include, ref or under; every node with id, parentId
// and name (or nameUnits when the name is no valid UTF-16); ids, flags, hashes and
// access as hex strings; fields at their defaults left out; keys in a fixed order.
// Throws Error (file "<record>") for what the format cannot carry: resource data of
// another type, or a text other than a name that is no valid UTF-16.
nlohmann::ordered_json toJson(const CVeskSettings& settings);
// toJson as text, indented by two spaces, with a final newline.
std::string write(const CVeskSettings& settings);

// Field-by-field comparison of two records (what the JSON form carries plus whether a
// task settings record is held): one line per difference, "<where>: <a> != <b>"; empty
// when they are equal.
std::vector<std::string> differences(const CVeskSettings& a, const CVeskSettings& b);

}  // namespace veskjson
