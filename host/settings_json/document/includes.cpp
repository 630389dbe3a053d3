/*
 * Turns a document and everything it includes into one value. Includes::load parses the text,
 * calls itself for each file named under "include", folds the results into one base and lays the
 * document's own members over that base with mergeValues. The nested calls share the chain of
 * documents still being loaded, so a cycle or too long a chain is refused before the next file is
 * opened.
 */
#include "host/settings_json/document/includes.h"

#include <fstream>
#include <optional>
#include <sstream>
#include <unordered_map>

#include "host/settings_json/document/scalars.h"
#include "host/settings_json/load.h"

namespace veskjson {
namespace {

// The same file reached by two spellings is one link of the chain.
std::string chainKey(const std::filesystem::path& path) {
  std::error_code ec;
  auto canonical = std::filesystem::weakly_canonical(path, ec);
  return (ec ? path.lexically_normal() : canonical).string();
}

}  // namespace

Value mergeValues(const Value& base, const Value& over) {
  if (base.isObject() && over.isObject()) {
    std::vector<Member> members = base.members();
    std::unordered_map<std::string_view, std::size_t> index;
    for (std::size_t i = 0; i < members.size(); ++i) index.emplace(members[i].key, i);
    for (Member& member : over.members()) {
      auto it = index.find(member.key);
      if (it != index.end()) {
        // A shared key keeps its position in `base` while the values merge: {"a":1,"b":[1]} under
        // {"b":[2],"c":3} gives a 1, b [1,2], c 3.
        members[it->second].value = mergeValues(members[it->second].value, member.value);
      } else {
        index.emplace(member.key, members.size());
        members.push_back(std::move(member));
      }
    }
    return Value::mergedObject(std::move(members), over.place());
  }
  if (base.isArray() && over.isArray()) {
    std::vector<Value> elements = base.elements();
    for (Value& element : over.elements()) elements.push_back(std::move(element));
    return Value::mergedArray(std::move(elements), over.place());
  }
  return over;
}

bool Includes::readFile(const std::filesystem::path& file, std::string& text) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return false;
  std::ostringstream all;
  all << in.rdbuf();
  text = all.str();
  // An empty file sets the fail bit of `all`, not the bad bit of `in`, so it counts as read and
  // gives an empty text.
  return !in.bad();
}

Value Includes::load(const std::string& name, const std::filesystem::path& path, std::string_view text) {
  Value top = m_documents.parse(name, text);
  if (!top.isObject()) wrongType(top, "an object");

  m_loading.push_back(chainKey(path));
  std::vector<Member> own;
  std::optional<Value> base;
  for (Member& member : top.members()) {
    if (member.key != "include") {
      own.push_back(std::move(member));
      continue;
    }
    const Value& value = member.value;
    std::vector<Value> includes;
    if (value.isString())
      includes.push_back(value);
    else if (value.isArray())
      includes = value.elements();
    else
      wrongType(value, "a file name or an array of file names");
    for (const Value& include : includes) {
      std::string relative = readUtf8(include);
      // An absolute include name replaces the folder instead of being appended to it.
      std::filesystem::path target = (path.parent_path() / relative).lexically_normal();
      std::string key = chainKey(target);
      // Only the open chain is searched, so two siblings may include the same file; its arrays
      // then join twice.
      for (const std::string& loading : m_loading)
        if (loading == key) include.fail("include cycle: \"" + target.string() + "\" is already being loaded");
      // The chain already counts the current document: with 256 entries the 256th document is
      // loading, and its first include is refused.
      if (m_loading.size() >= kMaxNesting)
        include.fail("includes nested deeper than " + std::to_string(kMaxNesting) + " documents");
      std::string included;
      if (!readFile(target, included)) include.fail("cannot open the included file \"" + target.string() + "\"");
      Value loaded = load(target.string(), target, included);
      // A later include wins over an earlier one, and the document's own members are merged last,
      // over them all.
      base = base ? mergeValues(*base, loaded) : loaded;
    }
  }
  m_loading.pop_back();
  Value self = Value::mergedObject(std::move(own), top.place());
  return base ? mergeValues(*base, self) : self;
}

}  // namespace veskjson
