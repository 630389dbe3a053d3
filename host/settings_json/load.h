// Reading settings documents into a component settings record (the format is described
// in host/settings_json.h). Declared apart from the writer so that a caller that only
// loads, such as a fuzz harness, does not compile the JSON library's header.
#pragma once

#include <cstddef>
#include <filesystem>
#include <memory>
#include <string_view>

#include "config/settings/CVeskSettings.h"
#include "host/settings_json/error.h"

namespace veskjson {

using solvik::vesk::CVeskSettings;

// Objects and arrays nested deeper than this in one document, or includes nested deeper
// than this, are refused: the loader's recursion and memory stay bounded by the input.
inline constexpr std::size_t kMaxNesting = 256;

// Reads a settings file (and what it includes). Throws Error.
std::unique_ptr<CVeskSettings> load(const std::filesystem::path& file);
// Reads a settings text. `origin` names it in errors; its includes resolve against the
// folder of `origin`. Throws Error, also for what the JSON library refuses; running out
// of memory stays std::bad_alloc.
std::unique_ptr<CVeskSettings> loadText(std::string_view text, const std::filesystem::path& origin = "<text>");

}  // namespace veskjson
