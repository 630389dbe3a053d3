// The keys of an application node: flags, hash, texts, the launch chain and the items.
#include "host/settings_json/document/scalars.h"
#include "host/settings_json/reader/readers.h"

namespace veskjson {
namespace {

Item readItem(const Value& v) {
  // Keys that are absent leave the members as Item initialises them; all three are optional.
  Item item;
  for (const Member& member : readObject(v)) {
    if (member.key == "first")
      item.first = readU32(member.value);
    else if (member.key == "second")
      item.second = readU32(member.value);
    else if (member.key == "values")
      for (const Value& word : readArray(member.value)) item.values.push_back(readU32(word));
    else
      unknownKey(member.value, member.key);
  }
  return item;
}

}  // namespace

// Stores one key's value in `node` and tells whether the key was one of its own. A known key with
// a wrong value throws instead of returning false.
bool readApplicationKey(Node& node, std::string_view key, const Value& value) {
  if (key == "flags") {
    node.appFlags = readU64(value);
  } else if (key == "hash") {
    node.hash = readU64(value);
  } else if (key == "info") {
    node.info = readText(value);
  } else if (key == "groupPath") {
    node.groupPath = readText(value);
  } else if (key == "launchChain") {
    // Ids are kept as read, "@ref" included, because the node they name may not have been read
    // yet. Their order is that of the array.
    for (const Value& id : readArray(value)) node.launchChain.push_back(Refs::read(id));
  } else if (key == "items") {
    for (const Value& element : readArray(value)) node.items.push_back(readItem(element));
  } else {
    // The node is untouched here, and what an unknown key means is left to the caller.
    return false;
  }
  return true;
}

}  // namespace veskjson
