// Rules: ids, flags and type, the application and resources they name, the access.
#include "host/settings_json/document/scalars.h"
#include "host/settings_json/reader/readers.h"

namespace veskjson {
namespace {

// Keys left out keep the defaults of PendingRule, and a missing "app", "res" or "res2" ends up as
// id 0. Refs are only noted here; writeRules looks them up, so a wrong name fails there and not
// while reading.
PendingRule readRule(const Value& v) {
  PendingRule rule;
  rule.at = v;
  for (const Member& member : readObject(v)) {
    const std::string_view key = member.key;
    const Value& value = member.value;
    if (key == "id") {
      rule.id = readU32(value);
    } else if (key == "flags") {
      rule.flags = readU32(value);
    } else if (key == "type") {
      rule.type = readU32(value);
    } else if (key == "app") {
      rule.app = Refs::read(value);
    } else if (key == "res") {
      rule.res = Refs::read(value);
    } else if (key == "res2") {
      rule.res2 = Refs::read(value);
    } else if (key == "access") {
      rule.access = readU32(value);
    } else {
      unknownKey(value, key);
    }
  }
  return rule;
}

}  // namespace

std::vector<PendingRule> readRules(const Value& v, bool needId) {
  std::vector<PendingRule> out;
  for (const Value& element : readArray(v)) {
    out.push_back(readRule(element));
    // Checked after the whole element is read, since "id" may be its last key. Without needId the
    // gap stays for numberRules to fill.
    if (needId && !out.back().id) element.fail("a default rule needs an \"id\"");
  }
  return out;
}

}  // namespace veskjson
