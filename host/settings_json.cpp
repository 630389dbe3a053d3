/*
 * Turns settings text in JSON into the settings record tree and back, and lists how two such
 * records differ. Loading runs in stages: each document is parsed and merged over what it
 * includes, the merged values are read into plain nodes and rules, every node gets its id, and
 * only then are "@ref" names resolved and the records filled. Each value carries its file and JSON
 * pointer through all stages, so a failure at any of them names the place in the source. The
 * writer leaves out most values that equal the loader's defaults, so the two sides must agree on
 * those defaults and on the key names. The comparison walks both records field by field under the
 * same key paths.
 */
#include "host/settings_json.h"

#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <deque>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <utility>

#include "config/records/data/DeviceInfo.h"
#include "config/records/data/RegKeyInfo.h"
#include "config/records/data/Severity.h"
#include "config/records/data/VeskNetZone.h"
#include "config/resources/WellKnownResources.h"
#include "config/records/data/cPrivilege.h"
#include "config/records/data/cResourceData.h"
#include "config/apps/trust_groups.h"

namespace veskjson {

// The base class is initialised before the members, so the full text is put together from `file`
// and `pointer` before they are moved from.
Error::Error(std::string file, std::string pointer, const std::string& message)
    : std::runtime_error(file + "#" + pointer + ": " + message),
      m_file(std::move(file)),
      m_pointer(std::move(pointer)),
      m_message(message) {}

namespace {

using json = nlohmann::ordered_json;
using solvik::vesk::cApplication;
using solvik::vesk::cAppRecordItem;
using solvik::vesk::cAppRule;
using solvik::vesk::cAppRuleVector;
using solvik::vesk::cPrivilege;
using solvik::vesk::cResource;
using solvik::vesk::cResourceData;
using solvik::vesk::DeviceInfo;
using solvik::vesk::RegKeyInfo;
using solvik::vesk::Severity;
using solvik::vesk::VeskNetZone;

// Given to an application root that states no id of its own; the resource root has its own
// constant below.
constexpr uint32_t kAppRootId = 0x80000001;
constexpr uint32_t kResourceRootId = 1;
// Where automatic numbering starts for resources and for applications that are not groups;
// application groups start at the next constant, above the group bit.
constexpr uint32_t kFirstNodeId = 1000;
constexpr uint32_t kFirstGroupId = 0x80001000;
// Automatic ids of applications that are not groups stay below this bit, which keeps them out of
// the range that groups are numbered from.
constexpr uint32_t kGroupBit = 0x80000000;
constexpr uint32_t kProcessContainersId = 5198;
// Used by the reader for a resource without "flags" and by the writer to decide when "flags" may
// be left out. A change alters what existing files mean; the two rule defaults below work the same
// way.
constexpr uint32_t kDefaultResourceFlags = 0x20;
constexpr uint32_t kDefaultRuleFlags = 1;
constexpr uint32_t kDefaultRuleType = 3;
// Data types the firewall will bring; until then the format refuses them by name.
constexpr uint32_t kWebServiceIID = 0xBF8D2000;
constexpr uint32_t kIpRangeIID = 0xBF8D2100;
// Stands in for the file name in errors thrown while writing, where the values come from a record
// and not from a file.
constexpr const char* kRecordFile = "<record>";

// The longest result is "0x", 16 digits and the terminator, 19 bytes, so 24 are enough for any
// value.
std::string hexText(uint64_t value) {
  char text[24];
  std::snprintf(text, sizeof text, "0x%" PRIX64, value);
  return text;
}

// Escapes a key for use in a JSON pointer, where "/" separates the steps: the key "a/b~c" becomes
// "a~1b~0c". Going character by character keeps the "~" of an inserted "~1" from being escaped
// again.
std::string pointerToken(const std::string& key) {
  std::string out;
  for (char c : key) {
    if (c == '~')
      out += "~0";
    else if (c == '/')
      out += "~1";
    else
      out += c;
  }
  return out;
}

// ---- UTF-8 and UTF-16, strict both ways ----

bool utf8ToUtf16(const std::string& text, std::u16string& out) {
  // On a false return `out` holds whatever was converted up to the bad byte, so callers must look
  // at the result before using the text.
  out.clear();
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  const auto* end = p + text.size();
  while (p < end) {
    uint32_t c = *p++;
    uint32_t need = 0;
    uint32_t least = 0;
    // `need` is the number of continuation bytes and `least` the smallest code point that needs a
    // sequence this long. A single byte below 0x80 leaves both at zero and passes straight through
    // the checks below.
    if (c < 0x80) {
    } else if ((c & 0xE0) == 0xC0) {
      need = 1, least = 0x80, c &= 0x1F;
    } else if ((c & 0xF0) == 0xE0) {
      need = 2, least = 0x800, c &= 0x0F;
    } else if ((c & 0xF8) == 0xF0) {
      need = 3, least = 0x10000, c &= 0x07;
    } else {
      // A continuation byte in the lead position (0x80 to 0xBF) or a lead byte from 0xF8 up.
      return false;
    }
    // Must come before the loop, which reads `need` bytes from `p` without a bounds check of its
    // own.
    if (static_cast<uint32_t>(end - p) < need) return false;
    for (uint32_t i = 0; i < need; ++i) {
      if ((p[i] & 0xC0) != 0x80) return false;
      c = (c << 6) | (p[i] & 0x3F);
    }
    p += need;
    // Refuses overlong forms, values past the Unicode range and encoded surrogates. The bytes C0
    // 80, for example, decode to 0, which is below the least value 0x80 of a two-byte sequence.
    if (c < least || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return false;
    if (c >= 0x10000) {
      // Splits the code point into a surrogate pair. U+1F600 leaves 0xF600, whose upper ten bits
      // 0x3D give 0xD83D and whose lower ten bits 0x200 give 0xDE00.
      c -= 0x10000;
      out += static_cast<char16_t>(0xD800 + (c >> 10));
      out += static_cast<char16_t>(0xDC00 + (c & 0x3FF));
    } else {
      out += static_cast<char16_t>(c);
    }
  }
  return true;
}

// False for a surrogate without its partner: JSON text cannot carry it.
bool utf16ToUtf8(const char16_t* text, uint32_t length, std::string& out) {
  out.clear();
  for (uint32_t i = 0; i < length; ++i) {
    uint32_t c = text[i];
    if (c >= 0xD800 && c <= 0xDBFF) {
      // The bound is tested first, so a high surrogate at the very end is refused without reading
      // past `length`.
      if (i + 1 >= length || text[i + 1] < 0xDC00 || text[i + 1] > 0xDFFF) return false;
      // The `++i` also consumes the low surrogate. 0xD83D 0xDE00 gives 0x10000 + 0xF400 + 0x200,
      // which is U+1F600.
      c = 0x10000 + ((c - 0xD800) << 10) + (text[++i] - 0xDC00);
    } else if (c >= 0xDC00 && c <= 0xDFFF) {
      return false;
    }
    // From here `c` is a whole code point and is written in the shortest form that holds it;
    // U+00E9 becomes C3 A9.
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      out += static_cast<char>(0xE0 | (c >> 12));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (c >> 18));
      out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return true;
}

// ---- values with their place: one file's JSON, or objects and arrays merged from several ----

struct Merged;

// A value is either a pointer into one parsed document or a shared merged object or array, along
// with the place to name in errors. The document and file name are borrowed from the Loader's
// `m_docs`, so a Val must not outlive it. A default-made Val points at nothing, and neither its
// type tests nor `fail` may be called on it.
class Val {
 public:
  Val() = default;
  Val(const json* value, const std::string* file, std::string pointer)
      : m_json(value), m_file(file), m_pointer(std::move(pointer)) {}
  Val(std::shared_ptr<const Merged> merged, const std::string* file, std::string pointer)
      : m_merged(std::move(merged)), m_file(file), m_pointer(std::move(pointer)) {}

  bool isObject() const;
  bool isArray() const;
  bool isString() const { return m_json && m_json->is_string(); }
  std::vector<std::pair<std::string, Val>> members() const;
  std::vector<Val> elements() const;
  // Only for values that are neither merged objects nor merged arrays.
  const json& value() const { return *m_json; }
  const std::string& file() const { return *m_file; }
  const std::string& pointer() const { return m_pointer; }

  // Throws with this value's own file and pointer. Checks call it on the innermost value at fault,
  // so that after a merge the message still names the file which brought that value.
  [[noreturn]] void fail(const std::string& message) const { throw Error(*m_file, m_pointer, message); }
  std::string where() const { return *m_file + "#" + m_pointer; }
  const char* kind() const;

 private:
  const json* m_json = nullptr;
  // When set, it takes precedence over `m_json`. Copies of a Val share one merged tree, which is
  // const and so cannot change under any of them.
  std::shared_ptr<const Merged> m_merged;
  const std::string* m_file = nullptr;
  std::string m_pointer;
};

// `object` tells which of the two lists counts. Members and elements keep their own file and
// pointer, since they may come from different documents.
struct Merged {
  bool object = true;
  std::vector<std::pair<std::string, Val>> members;
  std::vector<Val> elements;
};

bool Val::isObject() const { return m_merged ? m_merged->object : m_json->is_object(); }
bool Val::isArray() const { return m_merged ? !m_merged->object : m_json->is_array(); }

// The two tests at the top answer for merged values, so `m_json` is set by the time the switch
// reads it. Signed and unsigned integers share the default case.
const char* Val::kind() const {
  if (isObject()) return "an object";
  if (isArray()) return "an array";
  switch (m_json->type()) {
    case json::value_t::string:
      return "a string";
    case json::value_t::boolean:
      return "true or false";
    case json::value_t::null:
      return "null";
    case json::value_t::number_float:
      return "a fraction";
    default:
      return "a number";
  }
}

// Returns the members in document order, each with its pointer extended by the escaped key:
// "rules" at the top of a file gets the pointer "/rules". A merged object hands out members that
// already carry their places.
std::vector<std::pair<std::string, Val>> Val::members() const {
  if (m_merged) return m_merged->members;
  std::vector<std::pair<std::string, Val>> out;
  for (const auto& [key, value] : m_json->items())
    out.emplace_back(key, Val(&value, m_file, m_pointer + "/" + pointerToken(key)));
  return out;
}

std::vector<Val> Val::elements() const {
  if (m_merged) return m_merged->elements;
  std::vector<Val> out;
  std::size_t i = 0;
  for (const json& value : *m_json) out.emplace_back(&value, m_file, m_pointer + "/" + std::to_string(i++));
  return out;
}

// The includer (`over`) wins, except that objects merge key by key and arrays join,
// what `base` brings first.
Val mergeValues(const Val& base, const Val& over) {
  // Keys of `base` keep their position and new keys of `over` go to the end. {"a":1,"b":2} under
  // {"b":3,"c":4} gives a=1, b=3, c=4.
  if (base.isObject() && over.isObject()) {
    auto merged = std::make_shared<Merged>();
    merged->members = base.members();
    for (auto& [key, value] : over.members()) {
      bool found = false;
      for (auto& member : merged->members) {
        if (member.first == key) {
          // Recursion makes nested objects merge as well, so an includer may override one key of
          // "config" and keep the rest.
          member.second = mergeValues(member.second, value);
          found = true;
          break;
        }
      }
      if (!found) merged->members.emplace_back(key, value);
    }
    // The merged object is reported at the includer's place; only the members still know where
    // they came from.
    return Val(std::move(merged), &over.file(), over.pointer());
  }
  if (base.isArray() && over.isArray()) {
    auto merged = std::make_shared<Merged>();
    merged->object = false;
    merged->elements = base.elements();
    for (Val& element : over.elements()) merged->elements.push_back(std::move(element));
    return Val(std::move(merged), &over.file(), over.pointer());
  }
  // Scalars land here, and so do values of different kinds: an array over an object replaces it
  // whole.
  return over;
}

// ---- numbers and texts ----

[[noreturn]] void wrongType(const Val& v, const char* wanted) {
  v.fail(std::string("expected ") + wanted + ", found " + v.kind());
}

// Expects text that `isHexText` accepted and starts after the two prefix characters. `v` is only
// used to place the error.
uint64_t parseHex(const Val& v, const std::string& text) {
  if (text.size() < 3) v.fail("\"" + text + "\" has no digits after 0x");
  uint64_t value = 0;
  for (std::size_t i = 2; i < text.size(); ++i) {
    char c = text[i];
    uint32_t digit;
    if (c >= '0' && c <= '9')
      digit = c - '0';
    else if (c >= 'a' && c <= 'f')
      digit = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F')
      digit = c - 'A' + 10;
    else
      v.fail("\"" + text + "\" is no hexadecimal number");
    // Tested before the multiplication, which would push the top four bits out. Sixteen F digits
    // still pass, because the value is 0x0FFFFFFFFFFFFFFF before the last one; a seventeenth is
    // refused. Leading zeros cost nothing.
    if (value >> 60) v.fail("\"" + text + "\" is out of range");
    value = value * 16 + digit;
  }
  return value;
}

// Looks at the prefix only. A bare "0x" or bad digits go on to `parseHex`, which gives the more
// precise message.
bool isHexText(const std::string& text) {
  return text.size() >= 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
}

// Shared by the unsigned readers, which pass the largest value their type holds, so their
// narrowing casts lose nothing. Merged values are turned away first because `value()` would
// dereference a null pointer for them.
uint64_t readUnsigned(const Val& v, uint64_t max) {
  if (v.isObject() || v.isArray()) wrongType(v, "a number or a \"0x...\" string");
  const json& j = v.value();
  uint64_t value;
  // The unsigned test has to come first: the library's integer test is true for both kinds, and
  // the parser stores non-negative integers as unsigned. What reaches the next branch is therefore
  // a negative number. Fractions such as 1.0 and decimal text such as "12" fall through to the
  // type error.
  if (j.is_number_unsigned()) {
    value = j.get<uint64_t>();
  } else if (j.is_number_integer()) {
    v.fail(std::to_string(j.get<int64_t>()) + " is out of range (0 to " + hexText(max) + ")");
  } else if (j.is_string() && isHexText(j.get_ref<const std::string&>())) {
    value = parseHex(v, j.get_ref<const std::string&>());
  } else {
    wrongType(v, "a number or a \"0x...\" string");
  }
  if (value > max) v.fail(hexText(value) + " is out of range (0 to " + hexText(max) + ")");
  return value;
}

uint32_t readU32(const Val& v) { return static_cast<uint32_t>(readUnsigned(v, 0xFFFFFFFFu)); }
uint8_t readU8(const Val& v) { return static_cast<uint8_t>(readUnsigned(v, 0xFF)); }
uint64_t readU64(const Val& v) { return readUnsigned(v, ~uint64_t(0)); }

// Negative values are accepted as plain JSON numbers only. Everything else goes through
// `readUnsigned` with the limit 0x7FFFFFFF, so "0xFFFFFFFF" is out of range here and does not mean
// -1.
int32_t readI32(const Val& v) {
  if (v.isObject() || v.isArray()) wrongType(v, "a number or a \"0x...\" string");
  const json& j = v.value();
  if (j.is_number_integer() && !j.is_number_unsigned()) {
    int64_t value = j.get<int64_t>();
    if (value < INT32_MIN) v.fail(std::to_string(value) + " is out of range (-2147483648 to 2147483647)");
    return static_cast<int32_t>(value);
  }
  return static_cast<int32_t>(readUnsigned(v, INT32_MAX));
}

// `isString` is false for merged values, so `value()` is reached only when there is a JSON value
// behind it.
std::string readUtf8(const Val& v) {
  if (!v.isString()) wrongType(v, "a string");
  return v.value().get<std::string>();
}

std::u16string readText(const Val& v) {
  std::u16string out;
  if (!utf8ToUtf16(readUtf8(v), out)) v.fail("the text is no valid UTF-8");
  return out;
}

std::vector<std::pair<std::string, Val>> readObject(const Val& v) {
  if (!v.isObject()) wrongType(v, "an object");
  return v.members();
}

std::vector<Val> readArray(const Val& v) {
  if (!v.isArray()) wrongType(v, "an array");
  return v.elements();
}

// Callers pass the value under the unknown key, not the object around it, so the pointer in the
// message ends in the key itself.
[[noreturn]] void unknownKey(const Val& v, const std::string& key) { v.fail("unknown key \"" + key + "\""); }

// ---- the parsed document before it becomes records ----

enum class Tree { Applications, Resources };

const char* treeNoun(Tree tree) { return tree == Tree::Applications ? "an application" : "a resource"; }

// An id, given as a number or as "@ref" (resolved once every node has its id).
struct IdRef {
  Val at;
  // Kept without its "@". An empty text means that the number in `value` counts, which is why a
  // default-made IdRef resolves to 0.
  std::string ref;
  uint32_t value = 0;
};

struct Item {
  uint32_t first = 0;
  uint32_t second = 0;
  std::vector<uint32_t> values;
};

enum class DataKind { None, Privilege, Severity, NetZone, File, RegKey, Device };

// One flat struct serves all kinds, and `kind` says which fields count. `text1` is the Path,
// KeyPath or ClassGUID; `text2` is the KeyValue or TypeName.
struct Data {
  DataKind kind = DataKind::None;
  uint32_t word = 0;  // privilege type, severity, zone id
  std::u16string text1, text2;
  uint32_t recursive = 0;
  int32_t operation = 0;
  uint8_t regRecursive = 0;
  uint8_t emptyValue = 0;
};

// A node as read, before any record exists. Nodes live on the heap behind unique_ptr, so the raw
// pointers in `parent` and in the Loader's ref map stay valid when a node is moved from the
// top-level list into its parent.
struct Node {
  Tree tree = Tree::Applications;
  Val at;
  bool root = false;
  // Empty until the file or `assignIds` fills it. The copy in `finalId` is what references resolve
  // to, and it stays 0 until numbering reaches the node.
  std::optional<uint32_t> id;
  std::optional<IdRef> parentId;
  std::u16string name;
  // Application fields.
  uint64_t appFlags = 0;
  uint64_t hash = 0;
  std::u16string info;
  std::u16string groupPath;
  std::vector<IdRef> launchChain;
  std::vector<Item> items;
  // Resource fields.
  uint32_t resFlags = kDefaultResourceFlags;
  Data data;

  // Set by the mere presence of "children", so an application with an empty list is still numbered
  // as a group.
  bool childrenKey = false;
  std::vector<std::unique_ptr<Node>> children;
  std::string ref;
  std::optional<IdRef> under;
  Node* parent = nullptr;
  uint32_t finalId = 0;
  uint32_t finalParentId = 0;
};

// A rule whose application and resource may still be "@ref" names. References that the file leaves
// out resolve to 0.
struct PendingRule {
  Val at;
  std::optional<uint32_t> id;
  uint32_t flags = kDefaultRuleFlags;
  uint32_t type = kDefaultRuleType;
  IdRef app, res, res2;
  uint32_t access = 0;
};

// Vals point at both members, so a Doc must stay at its address while anything read from it is in
// use.
struct Doc {
  std::string file;
  json value;
};

// ---- the loader ----

class Loader {
 public:
  // A Loader serves one load: refs gathered from a document are not cleared afterwards, so a
  // second document would find them taken. All Vals are used up inside `build`, while the parsed
  // documents are still held.
  std::unique_ptr<CVeskSettings> fromFile(const std::filesystem::path& file) {
    std::string name = file.lexically_normal().string();
    std::string text;
    if (!readFile(file, text)) throw Error(name, "", "cannot open the file");
    return build(loadDocument(name, file, std::move(text)));
  }

  // `origin` is not opened for the text itself. It names the document in errors, its directory is
  // the base for relative includes, and it takes part in the cycle check, so text that includes
  // its own origin is refused.
  std::unique_ptr<CVeskSettings> fromText(std::string_view text, const std::filesystem::path& origin) {
    return build(loadDocument(origin.lexically_normal().string(), origin, std::string(text)));
  }

 private:
  static bool readFile(const std::filesystem::path& file, std::string& text) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return false;
    std::ostringstream all;
    all << in.rdbuf();
    text = all.str();
    // Only a real read error counts as failure. An empty file yields empty text and is then
    // refused by the JSON parser with its own message.
    return !in.bad();
  }

  // Resolves links and relative steps so that one file reached by two spellings gives one key. If
  // the file system cannot answer, the purely textual normal form has to do.
  static std::string stackKey(const std::filesystem::path& path) {
    std::error_code ec;
    auto canonical = std::filesystem::weakly_canonical(path, ec);
    return (ec ? path.lexically_normal() : canonical).string();
  }

  // Parses one document and merges what it includes below it.
  Val loadDocument(const std::string& name, const std::filesystem::path& path, std::string text) {
    // Includes add further documents while this reference and the Vals made from it are in use. A
    // deque keeps its elements in place when it grows at the end; a vector would not.
    Doc& doc = m_docs.emplace_back();
    doc.file = name;
    try {
      doc.value = json::parse(text, nullptr, true, true);
    } catch (const json::parse_error& e) {
      throw Error(name, "", std::string("not valid JSON: ") + e.what());
    }
    Val top(&doc.value, &doc.file, "");
    if (!top.isObject()) wrongType(top, "an object");

    // The stack holds just the files being loaded at this moment. A file that includes itself
    // through others is refused, while one included from two separate branches is loaded twice and
    // its arrays are joined twice; any "ref" on a node in them is then reported as already taken.
    m_stack.push_back(stackKey(path));
    auto own = std::make_shared<Merged>();
    std::optional<Val> base;
    for (auto& [key, value] : top.members()) {
      if (key != "include") {
        own->members.emplace_back(key, value);
        continue;
      }
      std::vector<Val> includes;
      if (value.isString())
        includes.push_back(value);
      else if (value.isArray())
        includes = value.elements();
      else
        wrongType(value, "a file name or an array of file names");
      for (const Val& include : includes) {
        std::string relative = readUtf8(include);
        // Relative to the file that holds the include, not to the working directory. An absolute
        // name replaces the directory.
        std::filesystem::path target = (path.parent_path() / relative).lexically_normal();
        std::string key2 = stackKey(target);
        for (std::size_t i = 0; i < m_stack.size(); ++i) {
          if (m_stack[i] != key2) continue;
          include.fail("include cycle: \"" + target.string() + "\" is already being loaded");
        }
        std::string included;
        if (!readFile(target, included)) include.fail("cannot open the included file \"" + target.string() + "\"");
        Val loaded = loadDocument(target.string(), target, std::move(included));
        // Each include goes over the ones before it, so for the same scalar key the last one
        // listed wins.
        base = base ? mergeValues(*base, loaded) : loaded;
      }
    }
    m_stack.pop_back();
    Val self(std::move(own), &doc.file, "");
    // The document's own keys are merged last and so win over all its includes, wherever "include"
    // stands in the file.
    return base ? mergeValues(*base, self) : self;
  }

  // The order of the steps below matters: both trees are read so that every ref is known, then
  // every node gets its id, and only after that may anything be resolved or written into records.
  std::unique_ptr<CVeskSettings> build(const Val& top) {
    auto settings = std::make_unique<CVeskSettings>();
    m_settings = settings.get();

    std::optional<Val> appRoot, apps, resRoot, resources, rules, defaultRules;
    // Plain blocks go straight into the settings; trees and rules are only remembered. This makes
    // the order of keys in the file irrelevant.
    for (auto& [key, value] : top.members()) {
      if (key == "config")
        readConfig(value);
      else if (key == "firewall")
        readFirewall(value);
      else if (key == "categorizer")
        readCategorizer(value);
      else if (key == "taskSettings")
        readTaskSettings(value);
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

    std::unique_ptr<Node> appTree = readTree(Tree::Applications, appRoot, apps, top);
    std::unique_ptr<Node> resTree = readTree(Tree::Resources, resRoot, resources, top);
    std::vector<PendingRule> ruleList = rules ? readRules(*rules, false) : std::vector<PendingRule>{};
    std::vector<PendingRule> defaultList = defaultRules ? readRules(*defaultRules, true) : std::vector<PendingRule>{};

    // Must precede every `resolve` of a named reference, which reads `finalId` and would get 0
    // from a node not yet numbered.
    assignIds(*appTree, kAppRootId);
    assignIds(*resTree, kResourceRootId);
    resolveParents(*appTree);
    resolveParents(*resTree);
    numberRules(ruleList);

    // Fills the config fields that named a group by "@ref". The stored pointers lead into the
    // settings object made above, which is still alive here.
    for (auto& [ref, field] : m_pendingIds) *field = resolve(ref, Tree::Applications);

    writeApp(settings->appRoot, *appTree);
    settings->appRoot.setHolderLinksBelow();
    writeResource(settings->resourceRoot, *resTree);
    settings->resourceRoot.relinkChildren();
    writeRules(settings->rules, ruleList);
    writeRules(settings->defaultRules, defaultList);
    m_settings = nullptr;
    return settings;
  }

  // ---- scalar blocks ----

  struct U32Field {
    // Maps a JSON key to a 32-bit member through a pointer to member, so one loop can serve all of
    // the plain words.
    const char* key;
    uint32_t CVeskSettings::*field;
    bool idRef;  // may name an application group by "@ref"
  };

  void readConfig(const Val& v) {
    // Some keys differ from their member: "passThroughValue" is `analysisWord` and "reserved" is
    // `reservedWord`. Writer and Differ spell out the same keys by hand, so a new setting has to
    // be added in all three places.
    static const U32Field kWords[] = {
        {"fileAndRegState", &CVeskSettings::fileAndRegState, false},
        {"devicesState", &CVeskSettings::devicesState, false},
        {"permissionsState", &CVeskSettings::permissionsState, false},
        {"hiOfLowResticted", &CVeskSettings::hiOfLowResticted, false},
        {"hiOfHiResticted", &CVeskSettings::hiOfHiResticted, false},
        {"rescanMinutes", &CVeskSettings::rescanMinutes, false},
        {"clearAppMin", &CVeskSettings::clearAppMin, false},
        {"clearExistingAppMin", &CVeskSettings::clearExistingAppMin, false},
        {"defaultGroup", &CVeskSettings::defaultGroup, true},
        {"uncategorizedGroupId", &CVeskSettings::uncategorizedGroupId, true},
        {"analyzeTimeout", &CVeskSettings::analyzeTimeout, false},
        {"passThroughValue", &CVeskSettings::analysisWord, false},
        {"isDefaultDenyMode", &CVeskSettings::isDefaultDenyMode, false},
        {"reserved", &CVeskSettings::reservedWord, false},
        {"videoCamAccessControlMode", &CVeskSettings::videoCamAccessControlMode, false},
        {"videoCamControlled", &CVeskSettings::videoCamControlled, false},
        {"terminateAudioStreamsWithVideo", &CVeskSettings::terminateAudioStreamsWithVideo, false},
        {"ClearTempAppMin", &CVeskSettings::ClearTempAppMin, false},
        {"ClearExistingTempAppMin", &CVeskSettings::ClearExistingTempAppMin, false},
    };
    for (auto& [key, value] : readObject(v)) {
      // The 64-bit flags and the one-byte ISR values do not fit the table of 32-bit members and
      // are handled before the search.
      if (key == "flags") {
        m_settings->flags = readU64(value);
        continue;
      }
      if (key == "ISR1" || key == "ISR2") {
        (key == "ISR1" ? m_settings->ISR1 : m_settings->ISR2) = readU8(value);
        continue;
      }
      const U32Field* hit = nullptr;
      for (const U32Field& f : kWords)
        if (key == f.key) hit = &f;
      if (!hit) unknownKey(value, key);
      uint32_t& field = m_settings->*(hit->field);
      // Only text that starts with "@" is put off until ids exist. Numbers and "0x..." text are
      // stored at once, without a check that such a node exists.
      if (hit->idRef && value.isString() && !value.value().get_ref<const std::string&>().empty() &&
          value.value().get_ref<const std::string&>()[0] == '@') {
        m_pendingIds.emplace_back(readIdRef(value), &field);
      } else {
        field = readU32(value);
      }
    }
  }

  // Keys that are absent leave the block's default values alone, as in the other plain blocks.
  void readFirewall(const Val& v) {
    using solvik::vesk::FirewallBlockFields;
    static const std::pair<const char*, uint32_t FirewallBlockFields::*> kWords[] = {
        {"state", &FirewallBlockFields::state},
        {"flags", &FirewallBlockFields::flags},
        {"guiSettings", &FirewallBlockFields::guiSettings},
        {"filteringMode", &FirewallBlockFields::filteringMode},
        {"workingMode", &FirewallBlockFields::workingMode},
        {"askMode", &FirewallBlockFields::askMode},
    };
    FirewallBlockFields& block = m_settings->firewall;
    for (auto& [key, value] : readObject(v)) {
      bool known = false;
      for (auto& [name, field] : kWords) {
        if (key != name) continue;
        block.*field = readU32(value);
        known = true;
      }
      if (!known) unknownKey(value, key);
    }
  }

  void readCategorizer(const Val& v) {
    auto& block = m_settings->categorizer;
    for (auto& [key, value] : readObject(v)) {
      if (key == "indexPath")
        setText(block.indexPath, readText(value), value);
      else if (key == "cachePath")
        setText(block.cachePath, readText(value), value);
      else if (key == "value")
        block.configValue = readU32(value);
      else
        unknownKey(value, key);
    }
  }

  void readTaskSettings(const Val& v) {
    for (auto& [key, value] : readObject(v)) {
      if (key == "word") {
        m_settings->m_taskWord = readU32(value);
      } else if (key == "words") {
        std::vector<Val> words = readArray(value);
        // Checked before the loop, which writes by index into the record's words. A shorter list
        // sets the first words and leaves the others as they were.
        if (words.size() > 8) value.fail("at most 8 words, found " + std::to_string(words.size()));
        for (std::size_t i = 0; i < words.size(); ++i) m_settings->m_taskWords[i] = readU32(words[i]);
      } else {
        unknownKey(value, key);
      }
    }
  }

  // ---- trees ----

  IdRef readIdRef(const Val& v) {
    // Accepts a number, "0x..." text or "@name". A name is only stored here, since the node it
    // means may come later in the document.
    IdRef out;
    out.at = v;
    if (v.isString()) {
      const std::string& text = v.value().get_ref<const std::string&>();
      if (!text.empty() && text[0] == '@') {
        if (text.size() == 1) v.fail("\"@\" names no ref");
        out.ref = text.substr(1);
        return out;
      }
    }
    // Rejects the other kinds with a message that lists all three forms. Fractions and other texts
    // pass this test and are refused by `readU32`.
    if (v.isObject() || v.isArray() || !(v.value().is_number() || v.isString()))
      wrongType(v, "an id (a number, a \"0x...\" string or an \"@ref\")");
    out.value = readU32(v);
    return out;
  }

  // Both trees share one map, so a ref is unique across applications and resources. The tree test
  // keeps a rule's "app", for example, from naming a resource.
  Node* findRef(const IdRef& ref, Tree tree) {
    auto it = m_refs.find(ref.ref);
    if (it == m_refs.end()) ref.at.fail("no node has the ref \"" + ref.ref + "\"");
    if (it->second->tree != tree)
      ref.at.fail("\"@" + ref.ref + "\" names " + treeNoun(it->second->tree) + " node where " + treeNoun(tree) +
                  " is needed");
    return it->second;
  }

  // For a named reference the result is right only after `assignIds` ran over the tree in
  // question. A plain number is returned as given, without looking for its node.
  uint32_t resolve(const IdRef& ref, Tree tree) { return ref.ref.empty() ? ref.value : findRef(ref, tree)->finalId; }

  std::unique_ptr<Node> readTree(Tree tree, const std::optional<Val>& rootValue, const std::optional<Val>& top,
                                 const Val& document) {
    std::unique_ptr<Node> root;
    if (rootValue) {
      root = readNode(*rootValue, tree, false, true);
    } else {
      // Without a root in the file a default one is made, placed at the top of the document so
      // that errors about it have somewhere to point.
      root = std::make_unique<Node>();
      root->tree = tree;
      root->at = document;
      root->root = true;
    }
    if (!top) return root;
    // Every node first, so that "under" may name a node further down.
    std::vector<std::unique_ptr<Node>> nodes;
    for (const Val& element : readArray(*top)) nodes.push_back(readNode(element, tree, true, false));
    for (std::unique_ptr<Node>& node : nodes) {
      Node* target = root.get();
      if (node->under) {
        target = findRef(*node->under, tree);
        // Walks up from the target to keep the tree free of loops. With A under B and B under A, A
        // is attached to B first; then B's target A leads up to B itself, and that fails.
        for (Node* p = target; p; p = p->parent)
          if (p == node.get()) node->under->at.fail("\"under\" names the node itself or a node inside it");
      }
      // The parent is set while `node` still owns the object; after the move on the next step it
      // is null. Nodes without "under" hang from the root, and attached nodes follow the target's
      // own children in the order of the list.
      node->parent = target;
      target->children.push_back(std::move(node));
    }
    return root;
  }

  // Reads one node and, through "children", everything below it. Keys common to both trees are
  // handled here and the others go to the reader for the tree. No ids are given out yet.
  std::unique_ptr<Node> readNode(const Val& v, Tree tree, bool topLevel, bool isRoot) {
    auto node = std::make_unique<Node>();
    node->tree = tree;
    node->at = v;
    node->root = isRoot;
    std::optional<Val> nameAt, dataAt;
    for (auto& [key, value] : readObject(v)) {
      if (key == "id") {
        node->id = readU32(value);
      } else if (key == "parentId") {
        node->parentId = readIdRef(value);
      } else if (key == "name" || key == "nameUnits") {
        if (nameAt) value.fail("\"name\" and \"nameUnits\" are given both");
        nameAt = value;
        if (key == "name") {
          node->name = readText(value);
        } else {
          // Takes raw UTF-16 units, including unpaired surrogates, which "name" cannot carry. The
          // writer falls back to this form for such names.
          for (const Val& unit : readArray(value)) node->name += static_cast<char16_t>(readUnsigned(unit, 0xFFFF));
        }
      } else if (key == "children") {
        node->childrenKey = true;
        for (const Val& child : readArray(value)) {
          node->children.push_back(readNode(child, tree, false, false));
          node->children.back()->parent = node.get();
        }
      } else if (key == "ref") {
        node->ref = readUtf8(value);
        if (node->ref.empty()) value.fail("an empty ref");
        // `emplace` leaves an existing entry alone, so on a clash the iterator still leads to the
        // first holder, whose place goes into the message.
        auto [it, fresh] = m_refs.emplace(node->ref, node.get());
        if (!fresh) value.fail("the ref \"" + node->ref + "\" is already taken at " + it->second->at.where());
      } else if (key == "under") {
        // Nested nodes already have their place from "children". The root is refused as well,
        // since it is read with `topLevel` false.
        if (!topLevel) value.fail("\"under\" is only for nodes at the top of \"applications\" or \"resources\"");
        node->under = readIdRef(value);
        if (node->under->ref.empty()) wrongType(value, "an \"@ref\"");
      } else if (tree == Tree::Applications ? readAppKey(*node, key, value)
                                            : readResourceKey(*node, key, value, dataAt)) {
      } else {
        // Reached when the reader for the node's tree returned false, which is how it says that
        // the key is not one of its own.
        unknownKey(value, key);
      }
    }
    return node;
  }

  // Returns false without touching the node when the key is unknown, and leaves the error to
  // `readNode`. Bad values under a known key throw from here.
  bool readAppKey(Node& node, const std::string& key, const Val& value) {
    if (key == "flags") {
      node.appFlags = readU64(value);
    } else if (key == "hash") {
      node.hash = readU64(value);
    } else if (key == "info") {
      node.info = readText(value);
    } else if (key == "groupPath") {
      node.groupPath = readText(value);
    } else if (key == "launchChain") {
      for (const Val& id : readArray(value)) node.launchChain.push_back(readIdRef(id));
    } else if (key == "items") {
      for (const Val& element : readArray(value)) {
        Item item;
        for (auto& [field, fieldValue] : readObject(element)) {
          if (field == "first")
            item.first = readU32(fieldValue);
          else if (field == "second")
            item.second = readU32(fieldValue);
          else if (field == "values")
            for (const Val& word : readArray(fieldValue)) item.values.push_back(readU32(word));
          else
            unknownKey(fieldValue, field);
        }
        node.items.push_back(std::move(item));
      }
    } else {
      return false;
    }
    return true;
  }

  bool readResourceKey(Node& node, const std::string& key, const Val& value, std::optional<Val>& dataAt) {
    if (key == "flags") {
      node.resFlags = readU32(value);
      return true;
    }
    // Lists every key that counts as resource data, including the two kinds that are refused
    // further down. A new kind has to be added here as well as to the branches below.
    static const char* const kDataKeys[] = {"privilege", "severity", "netzone",    "file",
                                            "regkey",    "device",   "webService", "ipRange"};
    bool dataKey = false;
    for (const char* k : kDataKeys) dataKey |= key == k;
    if (!dataKey) return false;
    // A resource holds one data record, so a second data key is an error. `dataAt` is kept by
    // `readNode` across the keys of one node.
    if (dataAt) {
      // The first key's name is the last step of its pointer: "/resources/0/file" gives "file".
      std::string first = dataAt->pointer().substr(dataAt->pointer().rfind('/') + 1);
      value.fail("a second data key: \"" + first + "\" and \"" + key + "\"");
    }
    dataAt = value;
    Data& d = node.data;
    if (key == "privilege" || key == "severity" || key == "netzone") {
      d.kind = key == "privilege" ? DataKind::Privilege : key == "severity" ? DataKind::Severity : DataKind::NetZone;
      // These three kinds consist of a single word, so the value is given directly and not as an
      // object.
      d.word = readU32(value);
    } else if (key == "file") {
      d.kind = DataKind::File;
      for (auto& [field, fieldValue] : readObject(value)) {
        if (field == "Path")
          d.text1 = readText(fieldValue);
        else if (field == "Recursive")
          d.recursive = readU32(fieldValue);
        else if (field == "Operation")
          d.operation = readI32(fieldValue);
        else
          unknownKey(fieldValue, field);
      }
    } else if (key == "regkey") {
      d.kind = DataKind::RegKey;
      for (auto& [field, fieldValue] : readObject(value)) {
        if (field == "KeyPath")
          d.text1 = readText(fieldValue);
        else if (field == "KeyValue")
          d.text2 = readText(fieldValue);
        else if (field == "Recursive")
          d.regRecursive = readU8(fieldValue);
        else if (field == "emptyValue")
          d.emptyValue = readU8(fieldValue);
        else
          unknownKey(fieldValue, field);
      }
    } else if (key == "device") {
      d.kind = DataKind::Device;
      for (auto& [field, fieldValue] : readObject(value)) {
        if (field == "ClassGUID")
          d.text1 = readText(fieldValue);
        else if (field == "TypeName")
          d.text2 = readText(fieldValue);
        else
          unknownKey(fieldValue, field);
      }
    } else if (key == "webService") {
      value.fail("web-service resource data is not supported yet");
    } else {
      value.fail("IP-range resource data is not supported yet");
    }
    return true;
  }

  // Gathers the ids stated in the file before any are given out, so automatic ids avoid even those
  // that appear further down.
  static void collectIds(const Node& node, std::set<uint32_t>& taken) {
    if (node.id) taken.insert(*node.id);
    for (const auto& child : node.children) collectIds(*child, taken);
  }

  // Finds the fixed id of a node that is known by name: one resource name, and the trust groups
  // among the applications. The match is on the exact name at any depth, and the root is left out.
  static std::optional<uint32_t> productId(const Node& node) {
    if (node.root) return std::nullopt;
    if (node.tree == Tree::Resources)
      return node.name == solvik::vesk::kQXProcessContainers.wide ? std::optional<uint32_t>(kProcessContainersId)
                                                                  : std::nullopt;
    for (const auto& group : solvik::vesk::kTrustGroups)
      if (node.name == group.name) return group.nodeId;
    return std::nullopt;
  }

  // An id stated in the file wins over the fixed one. This pass covers the whole tree before
  // counting starts, so a counter cannot hand out a fixed id that a later node needs.
  static void giveProductIds(Node& node, std::set<uint32_t>& taken) {
    if (!node.id) {
      if (auto id = productId(node)) {
        node.id = *id;
        taken.insert(*id);
      }
    }
    for (auto& child : node.children) giveProductIds(*child, taken);
  }

  // Made anew for each tree, so an application and a resource may both get the id 1000.
  struct Counters {
    uint32_t next = kFirstNodeId;
    uint32_t nextGroup = kFirstGroupId;
  };

  // Numbers a parent before its children and in list order, so ids depend on the order of nodes in
  // the file. The first unnumbered application gets 1000 and the first unnumbered group
  // 0x80001000, unless those are taken.
  static void numberNodes(Node& node, std::set<uint32_t>& taken, Counters& counters) {
    if (!node.id) {
      // Runs after "under" was applied, so an application that gained children that way counts as
      // a group too.
      bool group = node.tree == Tree::Applications && (node.childrenKey || !node.children.empty());
      uint32_t& counter = group ? counters.nextGroup : counters.next;
      // Applications that are not groups stop at 0x7FFFFFFF, below the group bit; groups and
      // resources may use the full 32 bits.
      uint32_t limit = node.tree == Tree::Applications && !group ? kGroupBit - 1 : 0xFFFFFFFFu;
      while (taken.count(counter) && counter < limit) ++counter;
      // True only when the search ended at the limit and that id is in use as well.
      if (taken.count(counter)) node.at.fail("no free id is left for this node");
      node.id = counter;
      taken.insert(counter);
      // The counter stays on the limit and does not step past it. The next node then finds that id
      // taken and fails, where a step further would enter the group range or wrap to 0.
      if (counter < limit) ++counter;
    }
    node.finalId = *node.id;
    for (auto& child : node.children) numberNodes(*child, taken, counters);
  }

  void assignIds(Node& root, uint32_t rootId) {
    // Set before the ids are collected, so the root's id counts as taken like any stated one.
    if (!root.id) root.id = rootId;
    std::set<uint32_t> taken;
    collectIds(root, taken);
    giveProductIds(root, taken);
    Counters counters;
    numberNodes(root, taken, counters);
  }

  // A stated "parentId" wins over the node's place in the tree, so the two may differ. Without one
  // the id of the enclosing node is used, and a root becomes its own parent.
  void resolveParents(Node& node) {
    if (node.parentId) {
      node.finalParentId = resolve(*node.parentId, node.tree);
    } else {
      node.finalParentId = node.parent ? node.parent->finalId : node.finalId;
    }
    for (auto& child : node.children) resolveParents(*child);
  }

  // ---- rules ----

  std::vector<PendingRule> readRules(const Val& v, bool needId) {
    std::vector<PendingRule> out;
    for (const Val& element : readArray(v)) {
      PendingRule rule;
      rule.at = element;
      for (auto& [key, value] : readObject(element)) {
        if (key == "id") {
          rule.id = readU32(value);
        } else if (key == "flags") {
          rule.flags = readU32(value);
        } else if (key == "type") {
          rule.type = readU32(value);
        } else if (key == "app") {
          rule.app = readIdRef(value);
        } else if (key == "res") {
          rule.res = readIdRef(value);
        } else if (key == "res2") {
          rule.res2 = readIdRef(value);
        } else if (key == "access") {
          rule.access = readU32(value);
        } else {
          unknownKey(value, key);
        }
      }
      // Default rules do not pass through `numberRules`, and `writeRules` reads the id without
      // testing it, so a missing one has to be caught here.
      if (needId && !rule.id) element.fail("a default rule needs an \"id\"");
      out.push_back(std::move(rule));
    }
    return out;
  }

  // Collects the stated ids first and then fills the gaps from 1 up. Rules with the ids (none), 2,
  // (none) end up as 1, 2, 3.
  void numberRules(std::vector<PendingRule>& rules) {
    std::set<uint32_t> taken;
    for (const PendingRule& rule : rules)
      if (rule.id) taken.insert(*rule.id);
    uint32_t next = 1;
    for (PendingRule& rule : rules) {
      if (rule.id) continue;
      while (taken.count(next)) ++next;
      rule.id = next++;
    }
  }

  // ---- records ----

  static void check(tessel::result_t code, const Val& at, const char* what) {
    // Turns a non-zero result code from the record containers into an Error at the value being
    // stored, so no failed allocation goes unnoticed.
    if (code) at.fail(std::string("the root heap refused ") + what + " (" + hexText(code) + ")");
  }

  static void setText(tessel::TesselString& target, const std::u16string& text, const Val& at) {
    target.clear();
    // Returns before `layout()` is used, since nothing was reserved for an empty text.
    if (text.empty()) return;
    check(target.reserve(static_cast<uint32_t>(text.size())), at, "a text");
    tessel::TesselStringLayout* layout = target.layout();
    std::memcpy(layout->data, text.data(), text.size() * sizeof(char16_t));
    // The length counts UTF-16 units without the terminating zero, which is written separately
    // after the last unit.
    layout->length = static_cast<uint32_t>(text.size());
    layout->data[text.size()] = 0;
  }

  // Copies a node and its subtree into a record. All ids must be final by now, because the launch
  // chain is resolved on the way.
  void writeApp(cApplication& record, const Node& node) {
    record.id = node.finalId;
    record.parentId = node.finalParentId;
    record.flags = node.appFlags;
    record.hash = node.hash;
    setText(record.m_sName, node.name, node.at);
    setText(record.sInfo, node.info, node.at);
    setText(record.groupPath, node.groupPath, node.at);
    check(record.launchChain.reserve(static_cast<uint32_t>(node.launchChain.size())), node.at, "a launch chain");
    for (const IdRef& id : node.launchChain)
      check(record.launchChain.push_back(resolve(id, Tree::Applications)), node.at, "a launch chain");
    check(record.items.reserve(static_cast<uint32_t>(node.items.size())), node.at, "the items");
    for (const Item& item : node.items) {
      cAppRecordItem recordItem;
      recordItem.firstValue = item.first;
      recordItem.secondValue = item.second;
      check(recordItem.values.reserve(static_cast<uint32_t>(item.values.size())), node.at, "item values");
      for (uint32_t word : item.values) check(recordItem.values.push_back(word), node.at, "item values");
      check(record.items.push_back(recordItem), node.at, "the items");
      // A copy that could not get its values' block would come out empty.
      if (record.items[record.items.size() - 1].values.size() != item.values.size())
        check(tessel::kOutOfMemory, node.at, "item values");
    }
    // Room for all children first: nothing moves while the subtrees are filled in.
    check(record.children.reserve(static_cast<uint32_t>(node.children.size())), node.at, "the children");
    for (const auto& child : node.children) {
      // The child is created inside the vector and then filled in place, so no finished subtree
      // has to be copied.
      cApplication* slot = nullptr;
      check(record.children.appendDefault(&slot), child->at, "a child record");
      // Holds the address of the parent record. It stays right only as long as that record does
      // not move, which is why each level reserves room for all its children first.
      slot->holder = &record;
      writeApp(*slot, *child);
    }
  }

  // Builds the typed record that matches `kind` and assigns it to the resource. Each case only
  // sets `code`; the check after the switch reports a failure for all of them at the node's place.
  static void writeData(cResource& record, const Node& node) {
    const Data& d = node.data;
    tessel::result_t code = 0;
    switch (d.kind) {
      case DataKind::None:
        // Leaves the record's data unset; the writer sees a null pointer and emits no data key.
        return;
      case DataKind::Privilege: {
        cPrivilege data(d.word);
        code = record.data.assign(&data);
        break;
      }
      case DataKind::Severity: {
        Severity data;
        data.Type = d.word;
        code = record.data.assign(&data);
        break;
      }
      case DataKind::NetZone: {
        VeskNetZone data;
        data.Id = d.word;
        code = record.data.assign(&data);
        break;
      }
      case DataKind::File: {
        cResourceData data;
        setText(data.Path, d.text1, node.at);
        data.Recursive = d.recursive;
        data.Operation = d.operation;
        code = record.data.assign(&data);
        break;
      }
      case DataKind::RegKey: {
        RegKeyInfo data;
        setText(data.KeyPath, d.text1, node.at);
        setText(data.KeyValue, d.text2, node.at);
        data.Recursive = d.regRecursive;
        data.EmptyValue = d.emptyValue;
        code = record.data.assign(&data);
        break;
      }
      case DataKind::Device: {
        DeviceInfo data;
        setText(data.ClassGUID, d.text1, node.at);
        setText(data.TypeName, d.text2, node.at);
        code = record.data.assign(&data);
        break;
      }
    }
    check(code, node.at, "the data record");
  }

  void writeResource(cResource& record, const Node& node) {
    record.id = node.finalId;
    record.parentId = node.finalParentId;
    record.flags = node.resFlags;
    setText(record.name, node.name, node.at);
    writeData(record, node);
    check(record.children.reserve(static_cast<uint32_t>(node.children.size())), node.at, "the children");
    for (const auto& child : node.children) {
      tessel::result_t code = 0;
      cResource* slot = record.children.appendDefault(&record, &code);
      // A null slot counts as a failure even when the container reported no code, so the recursion
      // below has a record to write into.
      check(slot ? 0 : (code ? code : tessel::kOutOfMemory), child->at, "a child record");
      writeResource(*slot, *child);
    }
  }

  void writeRules(cAppRuleVector& target, const std::vector<PendingRule>& rules) {
    // Needed before `front()`, which may not be called on an empty list.
    if (rules.empty()) return;
    check(target.reserve(static_cast<uint32_t>(rules.size())), rules.front().at, "the rules");
    for (const PendingRule& rule : rules) {
      cAppRule record;
      // Set for every rule at this point: `numberRules` filled the gaps in the normal list, and
      // `readRules` insists on ids in the default list.
      record.id = *rule.id;
      record.flags = rule.flags;
      record.type = rule.type;
      record.appId = resolve(rule.app, Tree::Applications);
      record.resId = resolve(rule.res, Tree::Resources);
      record.resId2 = resolve(rule.res2, Tree::Resources);
      record.access = rule.access;
      check(target.push_back(record), rule.at, "a rule");
    }
  }

  // Owns the parsed documents for the whole life of the Loader; the Vals held in nodes, rules and
  // references point into it.
  std::deque<Doc> m_docs;
  std::vector<std::string> m_stack;
  // Filled while nodes are read. The pointers stay valid because `build` keeps both trees alive
  // until the records are written.
  std::map<std::string, Node*> m_refs;
  std::vector<std::pair<IdRef, uint32_t*>> m_pendingIds;
  // Set only while `build` runs. The caller owns the finished object, so the pointer is cleared
  // before it is returned.
  CVeskSettings* m_settings = nullptr;
};

// ---- the writer ----

const tessel::cRecord* asRecord(const tessel::IRecord* r) { return static_cast<const tessel::cRecord*>(r); }

// A cast without a run-time check. Callers must have compared `getIID()` with the type's own id
// first, as the switches in Writer and Differ do.
template <class T>
const T& dataAs(const tessel::IRecord* r) {
  return *static_cast<const T*>(asRecord(r));
}

class Writer {
 public:
  json settings(const CVeskSettings& s) {
    json out = json::object();
    // Built the same way as the object the Loader starts from, so a plain word left out because it
    // equals this one gets the same value again on loading.
    const CVeskSettings defaults;

    json task = json::object();
    // The words are told apart by position only, so if one of them is non-zero the whole list is
    // written, zeros included.
    bool anyWord = false;
    for (uint32_t w : s.m_taskWords) anyWord |= w != 0;
    if (anyWord) {
      json words = json::array();
      for (uint32_t w : s.m_taskWords) words.push_back(w);
      task["words"] = std::move(words);
    }
    if (s.m_taskWord != defaults.m_taskWord) task["word"] = s.m_taskWord;
    if (!task.empty()) out["taskSettings"] = std::move(task);

    json config = json::object();
    // Adds a key only when the value differs from the default. It takes 32-bit values, so the
    // 64-bit flags are written separately.
    auto word = [&](const char* key, uint32_t value, uint32_t standard) {
      if (value != standard) config[key] = value;
    };
    word("fileAndRegState", s.fileAndRegState, defaults.fileAndRegState);
    word("devicesState", s.devicesState, defaults.devicesState);
    word("permissionsState", s.permissionsState, defaults.permissionsState);
    word("hiOfLowResticted", s.hiOfLowResticted, defaults.hiOfLowResticted);
    word("hiOfHiResticted", s.hiOfHiResticted, defaults.hiOfHiResticted);
    word("rescanMinutes", s.rescanMinutes, defaults.rescanMinutes);
    word("clearAppMin", s.clearAppMin, defaults.clearAppMin);
    word("clearExistingAppMin", s.clearExistingAppMin, defaults.clearExistingAppMin);
    if (s.flags != defaults.flags) config["flags"] = hexText(s.flags);
    // A trust-group number stays a number; a group id reads as an id.
    if (s.defaultGroup != defaults.defaultGroup)
      config["defaultGroup"] = s.defaultGroup <= 3 ? json(s.defaultGroup) : json(hexText(s.defaultGroup));
    if (s.uncategorizedGroupId != defaults.uncategorizedGroupId)
      config["uncategorizedGroupId"] = hexText(s.uncategorizedGroupId);
    word("analyzeTimeout", s.analyzeTimeout, defaults.analyzeTimeout);
    word("passThroughValue", s.analysisWord, defaults.analysisWord);
    word("ISR1", s.ISR1, defaults.ISR1);
    word("ISR2", s.ISR2, defaults.ISR2);
    word("isDefaultDenyMode", s.isDefaultDenyMode, defaults.isDefaultDenyMode);
    word("reserved", s.reservedWord, defaults.reservedWord);
    word("videoCamAccessControlMode", s.videoCamAccessControlMode, defaults.videoCamAccessControlMode);
    word("videoCamControlled", s.videoCamControlled, defaults.videoCamControlled);
    word("terminateAudioStreamsWithVideo", s.terminateAudioStreamsWithVideo, defaults.terminateAudioStreamsWithVideo);
    word("ClearTempAppMin", s.ClearTempAppMin, defaults.ClearTempAppMin);
    word("ClearExistingTempAppMin", s.ClearExistingTempAppMin, defaults.ClearExistingTempAppMin);
    if (!config.empty()) out["config"] = std::move(config);

    json firewall = json::object();
    const auto& f = s.firewall;
    const auto& fd = defaults.firewall;
    if (f.state != fd.state) firewall["state"] = f.state;
    if (f.flags != fd.flags) firewall["flags"] = hexText(f.flags);
    if (f.guiSettings != fd.guiSettings) firewall["guiSettings"] = f.guiSettings;
    if (f.filteringMode != fd.filteringMode) firewall["filteringMode"] = f.filteringMode;
    if (f.workingMode != fd.workingMode) firewall["workingMode"] = f.workingMode;
    if (f.askMode != fd.askMode) firewall["askMode"] = f.askMode;
    if (!firewall.empty()) out["firewall"] = std::move(firewall);

    json categorizer = json::object();
    if (!s.categorizer.indexPath.empty())
      categorizer["indexPath"] = text(s.categorizer.indexPath, "/categorizer/indexPath");
    if (!s.categorizer.cachePath.empty())
      categorizer["cachePath"] = text(s.categorizer.cachePath, "/categorizer/cachePath");
    if (s.categorizer.configValue != 0) categorizer["value"] = s.categorizer.configValue;
    if (!categorizer.empty()) out["categorizer"] = std::move(categorizer);

    // The root goes out without its children, which follow as the top-level list. This mirrors
    // `readTree`, which attaches such nodes to the root.
    out["applicationRoot"] = app(s.appRoot, "/applicationRoot", false);
    if (!s.appRoot.children.empty()) {
      json children = json::array();
      for (uint32_t i = 0; i < s.appRoot.children.size(); ++i)
        children.push_back(app(s.appRoot.children[i], "/applications/" + std::to_string(i), true));
      out["applications"] = std::move(children);
    }
    out["resourceRoot"] = resource(s.resourceRoot, "/resourceRoot", false);
    if (!s.resourceRoot.children.empty()) {
      json children = json::array();
      for (uint32_t i = 0; i < s.resourceRoot.children.size(); ++i)
        children.push_back(resource(s.resourceRoot.children[i], "/resources/" + std::to_string(i), true));
      out["resources"] = std::move(children);
    }
    if (!s.rules.empty()) out["rules"] = rules(s.rules);
    if (!s.defaultRules.empty()) out["defaultRules"] = rules(s.defaultRules);
    return out;
  }

 private:
  // For texts that have no raw form in the format: an unpaired surrogate stops the writing with an
  // error at `pointer`, where altering the text would lose data unseen.
  static std::string text(const tessel::TesselString& value, const std::string& pointer) {
    std::string out;
    if (!utf16ToUtf8(value.c_str(), value.length(), out))
      throw Error(kRecordFile, pointer, "the text is no valid UTF-16 and cannot be written");
    return out;
  }

  // Names have a second form, so an unpaired surrogate leads to a list of units and not to an
  // error. `readNode` accepts exactly one of the two keys.
  static void name(json& node, const tessel::TesselString& value) {
    std::string out;
    if (utf16ToUtf8(value.c_str(), value.length(), out)) {
      node["name"] = std::move(out);
      return;
    }
    json units = json::array();
    for (uint32_t i = 0; i < value.length(); ++i) units.push_back(static_cast<uint32_t>(value.c_str()[i]));
    node["nameUnits"] = std::move(units);
  }

  json app(const cApplication& r, const std::string& pointer, bool withChildren) {
    json node = json::object();
    // Both ids are written for every node, so loading the result neither renumbers nodes nor
    // derives a parent from the position.
    node["id"] = hexText(r.id);
    node["parentId"] = hexText(r.parentId);
    name(node, r.m_sName);
    if (r.flags) node["flags"] = hexText(r.flags);
    if (r.hash) node["hash"] = hexText(r.hash);
    if (!r.sInfo.empty()) node["info"] = text(r.sInfo, pointer + "/info");
    if (!r.groupPath.empty()) node["groupPath"] = text(r.groupPath, pointer + "/groupPath");
    if (!r.launchChain.empty()) {
      json chain = json::array();
      for (uint32_t id : r.launchChain) chain.push_back(hexText(id));
      node["launchChain"] = std::move(chain);
    }
    if (!r.items.empty()) {
      json items = json::array();
      for (const cAppRecordItem& item : r.items) {
        json entry = json::object();
        // Zeros may be left out here because a freshly read Item starts with zeros.
        if (item.firstValue) entry["first"] = item.firstValue;
        if (item.secondValue) entry["second"] = item.secondValue;
        if (!item.values.empty()) {
          json values = json::array();
          for (uint32_t v : item.values) values.push_back(v);
          entry["values"] = std::move(values);
        }
        items.push_back(std::move(entry));
      }
      node["items"] = std::move(items);
    }
    if (withChildren && !r.children.empty()) {
      json children = json::array();
      for (uint32_t i = 0; i < r.children.size(); ++i)
        children.push_back(app(r.children[i], pointer + "/children/" + std::to_string(i), true));
      node["children"] = std::move(children);
    }
    return node;
  }

  json resource(const cResource& r, const std::string& pointer, bool withChildren) {
    json node = json::object();
    node["id"] = hexText(r.id);
    node["parentId"] = hexText(r.parentId);
    name(node, r.name);
    // The default is 0x20 and not zero, so a resource with flags 0 does get a "flags" key.
    if (r.flags != kDefaultResourceFlags) node["flags"] = hexText(r.flags);
    if (const tessel::IRecord* data = r.data.get()) {
      switch (data->getIID()) {
        case cPrivilege::kIID:
          node["privilege"] = dataAs<cPrivilege>(data).m_nType;
          break;
        case Severity::kIID:
          node["severity"] = dataAs<Severity>(data).Type;
          break;
        case VeskNetZone::kIID:
          node["netzone"] = dataAs<VeskNetZone>(data).Id;
          break;
        case cResourceData::kIID: {
          const auto& file = dataAs<cResourceData>(data);
          // Written even when all fields are empty, since the key itself records which type of
          // data the resource holds.
          json entry = json::object();
          if (!file.Path.empty()) entry["Path"] = text(file.Path, pointer + "/file/Path");
          if (file.Recursive) entry["Recursive"] = file.Recursive;
          if (file.Operation) entry["Operation"] = file.Operation;
          node["file"] = std::move(entry);
          break;
        }
        case RegKeyInfo::kIID: {
          const auto& key = dataAs<RegKeyInfo>(data);
          json entry = json::object();
          if (!key.KeyPath.empty()) entry["KeyPath"] = text(key.KeyPath, pointer + "/regkey/KeyPath");
          if (!key.KeyValue.empty()) entry["KeyValue"] = text(key.KeyValue, pointer + "/regkey/KeyValue");
          if (key.Recursive) entry["Recursive"] = key.Recursive;
          if (key.EmptyValue) entry["emptyValue"] = key.EmptyValue;
          node["regkey"] = std::move(entry);
          break;
        }
        case DeviceInfo::kIID: {
          const auto& device = dataAs<DeviceInfo>(data);
          json entry = json::object();
          if (!device.ClassGUID.empty()) entry["ClassGUID"] = text(device.ClassGUID, pointer + "/device/ClassGUID");
          if (!device.TypeName.empty()) entry["TypeName"] = text(device.TypeName, pointer + "/device/TypeName");
          node["device"] = std::move(entry);
          break;
        }
        case kWebServiceIID:
          throw Error(kRecordFile, pointer, "web-service resource data cannot be written yet");
        case kIpRangeIID:
          throw Error(kRecordFile, pointer, "IP-range resource data cannot be written yet");
        default:
          // An unknown type is an error, because leaving the data out would write a file that
          // loads as a different resource.
          throw Error(kRecordFile, pointer, "resource data of type " + hexText(data->getIID()) + " cannot be written");
      }
    }
    if (withChildren && !r.children.empty()) {
      json children = json::array();
      for (uint32_t i = 0; i < r.children.size(); ++i)
        children.push_back(resource(r.children[i], pointer + "/children/" + std::to_string(i), true));
      node["children"] = std::move(children);
    }
    return node;
  }

  // Keeps the order of the list. Optional fields are left out when they equal what a PendingRule
  // starts with: flags 1, type 3, and 0 for "res2" and "access".
  static json rules(const cAppRuleVector& list) {
    json out = json::array();
    for (const cAppRule& r : list) {
      json rule = json::object();
      rule["id"] = hexText(r.id);
      if (r.flags != kDefaultRuleFlags) rule["flags"] = hexText(r.flags);
      if (r.type != kDefaultRuleType) rule["type"] = r.type;
      rule["app"] = hexText(r.appId);
      rule["res"] = hexText(r.resId);
      if (r.resId2) rule["res2"] = hexText(r.resId2);
      if (r.access) rule["access"] = hexText(r.access);
      out.push_back(std::move(rule));
    }
    return out;
  }
};

// ---- differences ----

class Differ {
 public:
  // One line per difference, in the order of the walk; it stays empty when no compared field
  // differs.
  std::vector<std::string> lines;

  // In each line the value of `a` stands on the left. The paths follow the keys of the written
  // JSON, so a line can be looked up there.
  void settings(const CVeskSettings& a, const CVeskSettings& b) {
    for (uint32_t i = 0; i < 8; ++i)
      num("/taskSettings/words/" + std::to_string(i), a.m_taskWords[i], b.m_taskWords[i]);
    num("/taskSettings/word", a.m_taskWord, b.m_taskWord);
    const tessel::IRecord* ha = a.m_taskRecord.get();
    const tessel::IRecord* hb = b.m_taskRecord.get();
    // For the held record only the type is compared, with 0 for none; its contents do not show up
    // in the result.
    num("/taskSettings (held record type)", ha ? ha->getIID() : 0, hb ? hb->getIID() : 0);

    num("/config/fileAndRegState", a.fileAndRegState, b.fileAndRegState);
    num("/config/devicesState", a.devicesState, b.devicesState);
    num("/config/permissionsState", a.permissionsState, b.permissionsState);
    num("/config/hiOfLowResticted", a.hiOfLowResticted, b.hiOfLowResticted);
    num("/config/hiOfHiResticted", a.hiOfHiResticted, b.hiOfHiResticted);
    num("/config/rescanMinutes", a.rescanMinutes, b.rescanMinutes);
    num("/config/clearAppMin", a.clearAppMin, b.clearAppMin);
    num("/config/clearExistingAppMin", a.clearExistingAppMin, b.clearExistingAppMin);
    num("/config/flags", a.flags, b.flags);
    num("/config/defaultGroup", a.defaultGroup, b.defaultGroup);
    num("/config/uncategorizedGroupId", a.uncategorizedGroupId, b.uncategorizedGroupId);
    num("/config/analyzeTimeout", a.analyzeTimeout, b.analyzeTimeout);
    num("/config/passThroughValue", a.analysisWord, b.analysisWord);
    num("/config/ISR1", a.ISR1, b.ISR1);
    num("/config/ISR2", a.ISR2, b.ISR2);
    num("/config/isDefaultDenyMode", a.isDefaultDenyMode, b.isDefaultDenyMode);
    num("/config/reserved", a.reservedWord, b.reservedWord);
    num("/config/videoCamAccessControlMode", a.videoCamAccessControlMode, b.videoCamAccessControlMode);
    num("/config/videoCamControlled", a.videoCamControlled, b.videoCamControlled);
    num("/config/terminateAudioStreamsWithVideo", a.terminateAudioStreamsWithVideo, b.terminateAudioStreamsWithVideo);
    num("/config/ClearTempAppMin", a.ClearTempAppMin, b.ClearTempAppMin);
    num("/config/ClearExistingTempAppMin", a.ClearExistingTempAppMin, b.ClearExistingTempAppMin);

    num("/firewall/state", a.firewall.state, b.firewall.state);
    num("/firewall/flags", a.firewall.flags, b.firewall.flags);
    num("/firewall/guiSettings", a.firewall.guiSettings, b.firewall.guiSettings);
    num("/firewall/filteringMode", a.firewall.filteringMode, b.firewall.filteringMode);
    num("/firewall/workingMode", a.firewall.workingMode, b.firewall.workingMode);
    num("/firewall/askMode", a.firewall.askMode, b.firewall.askMode);

    str("/categorizer/indexPath", a.categorizer.indexPath, b.categorizer.indexPath);
    str("/categorizer/cachePath", a.categorizer.cachePath, b.categorizer.cachePath);
    num("/categorizer/value", a.categorizer.configValue, b.categorizer.configValue);

    app(a.appRoot, b.appRoot, "/applicationRoot", "/applications/");
    resource(a.resourceRoot, b.resourceRoot, "/resourceRoot", "/resources/");
    rules(a.rules, b.rules, "/rules/");
    rules(a.defaultRules, b.defaultRules, "/defaultRules/");
  }

 private:
  // Takes 64 bits so that fields of every width go through one function; both values are shown in
  // hexadecimal.
  void num(const std::string& where, uint64_t a, uint64_t b) {
    if (a != b) lines.push_back(where + ": " + hexText(a) + " != " + hexText(b));
  }

  // Shows text that is no valid UTF-16 unit by unit, so two such values can still be told apart in
  // the output.
  static std::string shown(const tessel::TesselString& s) {
    std::string out;
    if (utf16ToUtf8(s.c_str(), s.length(), out)) return "\"" + out + "\"";
    out = "units";
    for (uint32_t i = 0; i < s.length(); ++i) out += " " + hexText(s.c_str()[i]);
    return out;
  }

  void str(const std::string& where, const tessel::TesselString& a, const tessel::TesselString& b) {
    // Lengths are compared first, so `memcmp` only runs on texts of equal size and stays inside
    // both. Its size is in bytes, two per unit.
    if (a.length() != b.length() || std::memcmp(a.c_str(), b.c_str(), a.length() * sizeof(char16_t)) != 0)
      lines.push_back(where + ": " + shown(a) + " != " + shown(b));
  }

  template <class V>
  void words(const std::string& where, const V& a, const V& b) {
    // A difference in length gives one count line; after that only the positions which both lists
    // have are compared.
    num(where + " (count)", a.size(), b.size());
    for (uint32_t i = 0; i < a.size() && i < b.size(); ++i) num(where + "/" + std::to_string(i), a[i], b[i]);
  }

  // Children are paired by position and not by id, so one inserted at the front makes the pairs
  // after it differ too. The prefix is passed separately because the root's children sit under
  // "/applications/", while those of "/applications/0" sit under "/applications/0/children/".
  void app(const cApplication& a, const cApplication& b, const std::string& where, const std::string& childPrefix) {
    num(where + "/id", a.id, b.id);
    num(where + "/parentId", a.parentId, b.parentId);
    str(where + "/name", a.m_sName, b.m_sName);
    num(where + "/flags", a.flags, b.flags);
    num(where + "/hash", a.hash, b.hash);
    str(where + "/info", a.sInfo, b.sInfo);
    str(where + "/groupPath", a.groupPath, b.groupPath);
    words(where + "/launchChain", a.launchChain, b.launchChain);
    num(where + "/items (count)", a.items.size(), b.items.size());
    for (uint32_t i = 0; i < a.items.size() && i < b.items.size(); ++i) {
      std::string at = where + "/items/" + std::to_string(i);
      num(at + "/first", a.items[i].firstValue, b.items[i].firstValue);
      num(at + "/second", a.items[i].secondValue, b.items[i].secondValue);
      words(at + "/values", a.items[i].values, b.items[i].values);
    }
    num(where + "/children (count)", a.children.size(), b.children.size());
    for (uint32_t i = 0; i < a.children.size() && i < b.children.size(); ++i)
      app(a.children[i], b.children[i], childPrefix + std::to_string(i),
          childPrefix + std::to_string(i) + "/children/");
  }

  void data(const tessel::IRecord* a, const tessel::IRecord* b, const std::string& where) {
    num(where + " (data type)", a ? a->getIID() : 0, b ? b->getIID() : 0);
    // With different types there are no common fields to compare, and the line about the type has
    // already been added above.
    if (!a || !b || a->getIID() != b->getIID()) return;
    switch (a->getIID()) {
      case cPrivilege::kIID:
        num(where + "/privilege", dataAs<cPrivilege>(a).m_nType, dataAs<cPrivilege>(b).m_nType);
        break;
      case Severity::kIID:
        num(where + "/severity", dataAs<Severity>(a).Type, dataAs<Severity>(b).Type);
        break;
      case VeskNetZone::kIID:
        num(where + "/netzone", dataAs<VeskNetZone>(a).Id, dataAs<VeskNetZone>(b).Id);
        break;
      case cResourceData::kIID: {
        const auto& x = dataAs<cResourceData>(a);
        const auto& y = dataAs<cResourceData>(b);
        str(where + "/file/Path", x.Path, y.Path);
        num(where + "/file/Recursive", x.Recursive, y.Recursive);
        // Without the cast a negative value would be widened with its sign: -1 would show as
        // sixteen F digits and not as 0xFFFFFFFF.
        num(where + "/file/Operation", static_cast<uint32_t>(x.Operation), static_cast<uint32_t>(y.Operation));
        break;
      }
      case RegKeyInfo::kIID: {
        const auto& x = dataAs<RegKeyInfo>(a);
        const auto& y = dataAs<RegKeyInfo>(b);
        str(where + "/regkey/KeyPath", x.KeyPath, y.KeyPath);
        str(where + "/regkey/KeyValue", x.KeyValue, y.KeyValue);
        num(where + "/regkey/Recursive", x.Recursive, y.Recursive);
        num(where + "/regkey/emptyValue", x.EmptyValue, y.EmptyValue);
        break;
      }
      case DeviceInfo::kIID: {
        const auto& x = dataAs<DeviceInfo>(a);
        const auto& y = dataAs<DeviceInfo>(b);
        str(where + "/device/ClassGUID", x.ClassGUID, y.ClassGUID);
        str(where + "/device/TypeName", x.TypeName, y.TypeName);
        break;
      }
      default:
        // Added even when both sides hold the same type, so such data shows up in the result and
        // does not pass as equal.
        lines.push_back(where + ": data of type " + hexText(a->getIID()) + " is not compared");
    }
  }

  void resource(const cResource& a, const cResource& b, const std::string& where, const std::string& childPrefix) {
    num(where + "/id", a.id, b.id);
    num(where + "/parentId", a.parentId, b.parentId);
    str(where + "/name", a.name, b.name);
    num(where + "/flags", a.flags, b.flags);
    data(a.data.get(), b.data.get(), where);
    num(where + "/children (count)", a.children.size(), b.children.size());
    for (uint32_t i = 0; i < a.children.size() && i < b.children.size(); ++i)
      resource(a.children[i], b.children[i], childPrefix + std::to_string(i),
               childPrefix + std::to_string(i) + "/children/");
  }

  // Pairs rules by position, so the same rules in another order are reported as differences.
  void rules(const cAppRuleVector& a, const cAppRuleVector& b, const std::string& prefix) {
    num(prefix + " (count)", a.size(), b.size());
    for (uint32_t i = 0; i < a.size() && i < b.size(); ++i) {
      std::string at = prefix + std::to_string(i);
      num(at + "/id", a[i].id, b[i].id);
      num(at + "/flags", a[i].flags, b[i].flags);
      num(at + "/type", a[i].type, b[i].type);
      num(at + "/app", a[i].appId, b[i].appId);
      num(at + "/res", a[i].resId, b[i].resId);
      num(at + "/res2", a[i].resId2, b[i].resId2);
      num(at + "/access", a[i].access, b[i].access);
    }
  }
};

}  // namespace

// A fresh Loader per call keeps refs and the include stack apart between loads. The parsed
// documents go with it, while the returned settings belong to the caller.
std::unique_ptr<CVeskSettings> load(const std::filesystem::path& file) { return Loader().fromFile(file); }

std::unique_ptr<CVeskSettings> loadText(std::string_view text, const std::filesystem::path& origin) {
  return Loader().fromText(text, origin);
}

nlohmann::ordered_json toJson(const CVeskSettings& settings) { return Writer().settings(settings); }

// Indents by two spaces and ends with a newline. The texts from the record were converted by
// `utf16ToUtf8`, so `dump` gets valid UTF-8.
std::string write(const CVeskSettings& settings) { return toJson(settings).dump(2) + "\n"; }

// An empty result means that no compared field differs. Data types without a comparison add a
// line, so they cannot give an empty result unnoticed.
std::vector<std::string> differences(const CVeskSettings& a, const CVeskSettings& b) {
  Differ differ;
  differ.settings(a, b);
  return differ.lines;
}

}  // namespace veskjson
