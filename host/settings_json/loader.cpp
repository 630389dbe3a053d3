// The loader's edge: a file or a text with its includes becomes a settings record, in
// the order the format promises (scalar blocks as they come, then the trees, the rules,
// the ids, and last the records).
#include <optional>

#include "host/settings_json/document/document.h"
#include "host/settings_json/document/includes.h"
#include "host/settings_json/document/scalars.h"
#include "host/settings_json/load.h"
#include "host/settings_json/reader/ids.h"
#include "host/settings_json/reader/readers.h"
#include "host/settings_json/reader/records.h"
#include "host/settings_json/reader/refs.h"

namespace veskjson {
namespace {

std::unique_ptr<CVeskSettings> build(const Value& top) {
  auto settings = std::make_unique<CVeskSettings>();
  Refs refs;
  // Keys may come in any order, so the blocks that depend on one another are only remembered in
  // this loop and read after it.
  std::optional<Value> appRoot, apps, resRoot, resources, rules, defaultRules;
  for (const Member& member : top.members()) {
    const std::string_view key = member.key;
    const Value& value = member.value;
    if (key == "config")
      readConfig(value, *settings, refs);
    else if (key == "firewall")
      readFirewall(value, *settings);
    else if (key == "categorizer")
      readCategorizer(value, *settings);
    else if (key == "taskSettings")
      readTaskSettings(value, *settings);
    else if (key == "applicationRoot")
      appRoot = value;
    else if (key == "applications")
      apps = value;
    else if (key == "resourceRoot")
      resRoot = value;
    else if (key == "resources")
      resources = value;
    else if (key == "rules")
      rules = value;
    else if (key == "defaultRules")
      defaultRules = value;
    else
      unknownKey(value, key);
  }

  // Both results are dereferenced below without a test, so readTree has to return a root even when
  // neither of its blocks was given.
  std::unique_ptr<Node> appTree = readTree(Tree::kApplications, appRoot, apps, top, refs);
  std::unique_ptr<Node> resTree = readTree(Tree::kResources, resRoot, resources, top, refs);
  // A missing block gives an empty list, which still passes through the steps below.
  std::vector<PendingRule> ruleList = rules ? readRules(*rules, false) : std::vector<PendingRule>{};
  std::vector<PendingRule> defaultList = defaultRules ? readRules(*defaultRules, true) : std::vector<PendingRule>{};

  // Refs::resolve answers an "@ref" with the node's finalId, so ids are settled in both trees
  // before anything is resolved.
  assignIds(*appTree, kAppRootId);
  assignIds(*resTree, kResourceRootId);
  resolveParents(*appTree, refs);
  resolveParents(*resTree, refs);
  numberRules(ruleList);
  // Fills the fields readConfig left open, through pointers into `settings`. They stay valid
  // because the record lives on the heap and is not replaced meanwhile.
  refs.resolvePending();

  // The trees must stay alive until the last write, since `refs` holds plain pointers to their
  // nodes.
  writeApplication(settings->appRoot, *appTree, refs);
  // Called once the whole tree is written, as relinkChildren is for the resources below.
  settings->appRoot.setHolderLinksBelow();
  writeResource(settings->resourceRoot, *resTree);
  settings->resourceRoot.relinkChildren();
  writeRules(settings->rules, ruleList, refs);
  writeRules(settings->defaultRules, defaultList, refs);
  return settings;
}

// Whatever the JSON library throws past the parser is still an error of this document.
template <class Load>
std::unique_ptr<CVeskSettings> atTheEdge(const std::string& name, Load&& load) {
  try {
    return load();
  } catch (const Error&) {
    // Error is itself a std::exception; without this clause the last handler would wrap it again
    // and lose its file and pointer.
    throw;
  } catch (const std::bad_alloc&) {
    // Kept apart so that callers can tell exhausted memory from a bad document.
    throw;
  } catch (const std::exception& e) {
    throw Error(name, "", std::string("cannot be read: ") + e.what());
  }
}

}  // namespace

std::unique_ptr<CVeskSettings> load(const std::filesystem::path& file) {
  std::string name = file.lexically_normal().string();
  return atTheEdge(name, [&] {
    std::string text;
    if (!Includes::readFile(file, text)) throw Error(name, "", "cannot open the file");
    // Declared ahead of the values read from it and so destroyed after them: they and their keys
    // point into the parsed documents throughout build.
    Documents documents;
    return build(Includes(documents).load(name, file, text));
  });
}

std::unique_ptr<CVeskSettings> loadText(std::string_view text, const std::filesystem::path& origin) {
  // With the default origin "<text>" the parent folder is empty, so an include "a.json" is looked
  // up in the process's working directory.
  std::string name = origin.lexically_normal().string();
  return atTheEdge(name, [&] {
    Documents documents;
    return build(Includes(documents).load(name, origin, text));
  });
}

}  // namespace veskjson
