// Writing a component settings record as JSON in one canonical form, and comparing two
// records field by field (the format is described in host/settings_json.h).
#pragma once

#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "config/settings/CVeskSettings.h"
#include "host/settings_json/error.h"

namespace veskjson {

using solvik::vesk::CVeskSettings;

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
