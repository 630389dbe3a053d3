// Filling a settings record with marks in every field, and comparing two records field
// by field.
#pragma once

#include <string>
#include <vector>

#include "settings_test.h"

namespace settingstest {

// The fields that hold memory of their own: a copy that runs out of it may leave them
// behind.
inline const std::vector<std::string> kMemoryFields = {"taskRecord", "resourceRoot", "appRoot",
                                                       "rules",      "defaultRules", "categorizer.indexPath",
                                                       "categorizer.cachePath"};

// The task settings fields.
inline const std::vector<std::string> kTaskFields = {"taskWords", "taskRecord", "taskWord"};

// Every field of `s` set to a mark derived from `seed` (trees, rules, strings, held
// record included); the padding bytes set to 0xAB. Fails the test on a heap failure.
void fillSettings(CVeskSettings& s, uint32_t seed);

// The names of the fields in which `a` and `b` differ, in field order. Trees and held
// records are compared by content.
std::vector<std::string> differences(const CVeskSettings& a, const CVeskSettings& b);

// Every field name differences() knows.
const std::vector<std::string>& allFields();

// `all` without `removed`.
std::vector<std::string> without(const std::vector<std::string>& all, const std::vector<std::string>& removed);

}  // namespace settingstest
