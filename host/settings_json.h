// Settings fixtures in JSON: small policies written by hand become a component
// settings record (CVeskSettings with its application tree, resource tree, rules and
// configuration, every buffer on the framework root's heap), and a record becomes JSON
// in one canonical form. Linked by the tests that write settings by hand; not part of
// the module or the host.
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
// Every error names the file and the JSON pointer of the offending value; a document
// nested deeper than kMaxNesting levels is refused the same way.
//
// The library's parts live in host/settings_json/: document/ (the depth-bounded parser,
// places, values, numbers and texts, includes), reader/ (refs, one reader per record
// kind, ids, the record builder), and beside them the loader's edge, the writer and
// the differ.
#pragma once

#include <nlohmann/json.hpp>  // toJson's callers work with the value it returns

#include "host/settings_json/load.h"
#include "host/settings_json/write.h"
