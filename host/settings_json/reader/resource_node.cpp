// The keys of a resource node: its flags and one data key, each data kind with its own
// fields.
#include "host/settings_json/document/scalars.h"
#include "host/settings_json/reader/readers.h"

namespace veskjson {
namespace {

void readFile(const Value& v, Data& d) {
  // The kind is set before any field is read, so an empty "file" object still makes a file record,
  // with an empty path and zeros.
  d.kind = DataKind::kFile;
  for (const Member& member : readObject(v)) {
    if (member.key == "Path")
      d.text1 = readText(member.value);
    else if (member.key == "Recursive")
      d.recursive = readU32(member.value);
    else if (member.key == "Operation")
      d.operation = readI32(member.value);
    else
      unknownKey(member.value, member.key);
  }
}

void readRegKey(const Value& v, Data& d) {
  // text1 and text2 are shared by the file, registry key and device kinds. That works because a
  // node takes one data key at most, and writeData unpacks them by kind.
  d.kind = DataKind::kRegKey;
  for (const Member& member : readObject(v)) {
    if (member.key == "KeyPath")
      d.text1 = readText(member.value);
    else if (member.key == "KeyValue")
      d.text2 = readText(member.value);
    else if (member.key == "Recursive")
      d.regRecursive = readU8(member.value);
    else if (member.key == "emptyValue")
      d.emptyValue = readU8(member.value);
    else
      unknownKey(member.value, member.key);
  }
}

void readDevice(const Value& v, Data& d) {
  d.kind = DataKind::kDevice;
  for (const Member& member : readObject(v)) {
    if (member.key == "ClassGUID")
      d.text1 = readText(member.value);
    else if (member.key == "TypeName")
      d.text2 = readText(member.value);
    else
      unknownKey(member.value, member.key);
  }
}

}  // namespace

bool readResourceKey(Node& node, std::string_view key, const Value& value, std::optional<Value>& dataAt) {
  if (key == "flags") {
    node.resFlags = readU32(value);
    return true;
  }
  // The last two names are listed although they cannot be read, so that they get a message of
  // their own below instead of being reported as unknown keys.
  static const char* const kDataKeys[] = {"privilege", "severity", "netzone",    "file",
                                          "regkey",    "device",   "webService", "ipRange"};
  bool dataKey = false;
  for (const char* k : kDataKeys) dataKey |= key == k;
  if (!dataKey) return false;
  // The caller keeps dataAt for the whole node, so a second data key is caught whichever kind
  // comes first.
  if (dataAt) {
    std::string first = dataAt->pointer();
    // Keeps the last step of the pointer: "/resources/3/file" becomes "file".
    first = first.substr(first.rfind('/') + 1);
    value.fail("a second data key: \"" + first + "\" and \"" + std::string(key) + "\"");
  }
  dataAt = value;
  Data& d = node.data;
  if (key == "privilege" || key == "severity" || key == "netzone") {
    // These three kinds carry a single number, so they share d.word and only the kind tells them
    // apart.
    d.kind = key == "privilege" ? DataKind::kPrivilege : key == "severity" ? DataKind::kSeverity : DataKind::kNetZone;
    d.word = readU32(value);
  } else if (key == "file") {
    readFile(value, d);
  } else if (key == "regkey") {
    readRegKey(value, d);
  } else if (key == "device") {
    readDevice(value, d);
  } else if (key == "webService") {
    value.fail("web-service resource data is not supported yet");
  } else {
    value.fail("IP-range resource data is not supported yet");
  }
  return true;
}

}  // namespace veskjson
