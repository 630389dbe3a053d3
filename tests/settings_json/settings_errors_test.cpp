/*
 * Feeds bad documents to the settings JSON loader and records it cannot express to the writer, and
 * checks that each attempt throws a veskjson::Error naming the place and the reason. The loader
 * cases are rows of one table; a parameterised test runs once for each row, loading either inline
 * text or a fixture from disk. The writer cases build their settings in memory and stand in a test
 * of their own. Loader pointers are compared whole but messages only in part, so the wording
 * around the quoted piece may change while the named place may not.
 */
#include <cctype>
#include <string>
#include <vector>

#include "settings_json_fixture.h"
#include "support/resource_records.h"

namespace settingsjsontest {
namespace {

// One bad input and the error it must give. A row sets either the text or the file, and the text
// wins if both are there. The remaining strings must not be null, because the test reads them
// unchecked.
struct BadInput {
  // Also becomes the name of the test, with everything but letters and digits turned into
  // underscores. Labels must still differ after that: "a b" and "a-b" would clash.
  const char* label;
  // Loaded under a path in the fixtures folder, so a relative include such as include/base.json is
  // looked for there.
  const char* text;       // loaded as "bad.json", or null for a file load
  const char* file;       // file to load (under the fixtures folder) when `text` is null
  // Comparing the ending keeps the rows independent of where the fixtures folder lies. With
  // includes this is the file at fault, not the one loaded first: include/includes_bad.json must
  // lead to an error in include/bad_node.json.
  const char* errorFile;  // the file the error names: its ending
  // Array elements count from 0. Inside a key, ~ is written ~0 and / is written ~1, so the key
  // a/b~c under config becomes /config/a~1b~0c. An empty pointer means the whole document, as for
  // text that is not JSON or a file that cannot be opened.
  const char* pointer;    // the JSON pointer it names, exactly
  // Searched for inside the message, so it should be long enough to tell this reason from the
  // others.
  const char* message;    // a part of the message
};

// Rows are grouped by what is wrong. Many range rows sit one step past a limit: 256 for a byte,
// 65536 for a name unit, 4294967296 for an unsigned word, -2147483649 for a signed one. A ref
// taken twice is reported at the second node, with the first named in the message. Of two nodes
// placed under each other the second is blamed, since the first link alone closes no circle. A
// missing include is named by its index in the list, so /include/1 also shows that the entry
// before it was found.
const BadInput kBadInputs[] = {
    // Keys.
    {"unknown top-level key", R"({ "bogus": 1 })", nullptr, "bad.json", "/bogus", "unknown key \"bogus\""},
    {"unknown config key", R"({ "config": { "rescanMinute": 1 } })", nullptr, "bad.json", "/config/rescanMinute",
     "unknown key"},
    {"unknown firewall key", R"({ "firewall": { "mode": 1 } })", nullptr, "bad.json", "/firewall/mode", "unknown key"},
    {"unknown application key", R"({ "applications": [ { "name": "a", "sInfo": "x" } ] })", nullptr, "bad.json",
     "/applications/0/sInfo", "unknown key"},
    {"resource key on an application", R"({ "applications": [ { "privilege": 1 } ] })", nullptr, "bad.json",
     "/applications/0/privilege", "unknown key"},
    {"application key on a resource", R"({ "resources": [ { "hash": 1 } ] })", nullptr, "bad.json", "/resources/0/hash",
     "unknown key"},
    {"unknown key deep down", R"({ "resources": [ { "children": [ {}, { "file": { "path": "x" } } ] } ] })", nullptr,
     "bad.json", "/resources/0/children/1/file/path", "unknown key"},
    {"unknown rule key", R"({ "rules": [ { "app": 1, "resource": 2 } ] })", nullptr, "bad.json", "/rules/0/resource",
     "unknown key"},
    {"unknown item key", R"({ "applications": [ { "items": [ { "third": 1 } ] } ] })", nullptr, "bad.json",
     "/applications/0/items/0/third", "unknown key"},
    {"key with a slash", R"({ "config": { "a/b~c": 1 } })", nullptr, "bad.json", "/config/a~1b~0c", "unknown key"},

    // Types.
    {"name not a string", R"({ "applications": [ { "name": 5 } ] })", nullptr, "bad.json", "/applications/0/name",
     "expected a string, found a number"},
    {"children not an array", R"({ "resources": [ { "children": {} } ] })", nullptr, "bad.json",
     "/resources/0/children", "expected an array, found an object"},
    {"node not an object", R"({ "applications": [ 1 ] })", nullptr, "bad.json", "/applications/0",
     "expected an object"},
    {"config not an object", R"({ "config": [] })", nullptr, "bad.json", "/config", "expected an object"},
    {"document not an object", "[]", nullptr, "bad.json", "", "expected an object, found an array"},
    {"not JSON", "{ \"config\": ", nullptr, "bad.json", "", "not valid JSON"},
    {"include not a string", R"({ "include": 5 })", nullptr, "bad.json", "/include",
     "expected a file name or an array of file names"},

    // Numbers.
    {"negative id", R"({ "applications": [ { "id": -1 } ] })", nullptr, "bad.json", "/applications/0/id",
     "out of range"},
    {"id past 32 bits", R"({ "resources": [ { "id": "0x100000000" } ] })", nullptr, "bad.json", "/resources/0/id",
     "out of range"},
    {"integer past 32 bits", R"({ "config": { "rescanMinutes": 4294967296 } })", nullptr, "bad.json",
     "/config/rescanMinutes", "out of range"},
    {"byte field past 255", R"({ "config": { "ISR1": 256 } })", nullptr, "bad.json", "/config/ISR1", "out of range"},
    {"registry byte past 255", R"({ "resources": [ { "regkey": { "Recursive": "0x100" } } ] })", nullptr, "bad.json",
     "/resources/0/regkey/Recursive", "out of range"},
    {"hash past 64 bits", R"({ "applications": [ { "hash": "0x11223344556677889" } ] })", nullptr, "bad.json",
     "/applications/0/hash", "out of range"},
    {"operation below the 32-bit range", R"({ "resources": [ { "file": { "Operation": -2147483649 } } ] })", nullptr,
     "bad.json", "/resources/0/file/Operation", "out of range"},
    {"name unit past 16 bits", R"({ "applications": [ { "nameUnits": [ 65536 ] } ] })", nullptr, "bad.json",
     "/applications/0/nameUnits/0", "out of range"},
    {"fraction", R"({ "rules": [ { "access": 1.5 } ] })", nullptr, "bad.json", "/rules/0/access", "found a fraction"},
    {"decimal string", R"({ "rules": [ { "access": "12" } ] })", nullptr, "bad.json", "/rules/0/access",
     "expected a number or a \"0x...\" string, found a string"},
    {"boolean", R"({ "config": { "isDefaultDenyMode": true } })", nullptr, "bad.json", "/config/isDefaultDenyMode",
     "found true or false"},
    {"hex without digits", R"({ "rules": [ { "id": "0x" } ] })", nullptr, "bad.json", "/rules/0/id", "no digits"},
    {"hex with a bad digit", R"({ "rules": [ { "id": "0x1g" } ] })", nullptr, "bad.json", "/rules/0/id",
     "no hexadecimal number"},
    // Numbers no double holds: refused where they stand, in an object, an array or alone.
    {"number past a double", R"({ "config": { "rescanMinutes": 1e999 } })", nullptr, "bad.json",
     "/config/rescanMinutes", "1e999 is out of range"},
    {"negative number past a double", R"({ "applications": [ { "launchChain": [ 1, 2, -1e999 ] } ] })", nullptr,
     "bad.json", "/applications/0/launchChain/2", "-1e999 is out of range"},
    {"number past a double after a closed array", R"({ "rules": [ { "app": [ [] ] }, 5e400 ] })", nullptr,
     "bad.json", "/rules/1", "5e400 is out of range"},
    {"number past a double as the document", "1e999", nullptr, "bad.json", "", "1e999 is out of range"},
    {"too many task words", R"({ "taskSettings": { "words": [0,0,0,0,0,0,0,0,0] } })", nullptr, "bad.json",
     "/taskSettings/words", "at most 8 words"},

    // Refs.
    {"ref to nobody", R"({ "rules": [ { "app": "@nobody", "res": 1 } ] })", nullptr, "bad.json", "/rules/0/app",
     "no node has the ref \"nobody\""},
    {"rule app names a resource", R"({ "resources": [ { "ref": "r" } ], "rules": [ { "app": "@r" } ] })", nullptr,
     "bad.json", "/rules/0/app", "names a resource node where an application is needed"},
    {"rule res names an application",
     R"({ "applications": [ { "ref": "a" } ], "rules": [ { "app": "@a", "res": "@a" } ] })", nullptr, "bad.json",
     "/rules/0/res", "names an application node where a resource is needed"},
    {"rule res2 names an application", R"({ "applications": [ { "ref": "a" } ], "rules": [ { "res2": "@a" } ] })",
     nullptr, "bad.json", "/rules/0/res2", "where a resource is needed"},
    {"under into the other tree", R"({ "applications": [ { "ref": "a" } ], "resources": [ { "under": "@a" } ] })",
     nullptr, "bad.json", "/resources/0/under", "where a resource is needed"},
    {"parentId into the other tree", R"({ "resources": [ { "ref": "r" } ], "applications": [ { "parentId": "@r" } ] })",
     nullptr, "bad.json", "/applications/0/parentId", "where an application is needed"},
    {"launch chain into the other tree",
     R"({ "resources": [ { "ref": "r" } ], "applications": [ { "launchChain": [1, "@r"] } ] })", nullptr, "bad.json",
     "/applications/0/launchChain/1", "where an application is needed"},
    {"default group names a resource", R"({ "resources": [ { "ref": "r" } ], "config": { "defaultGroup": "@r" } })",
     nullptr, "bad.json", "/config/defaultGroup", "where an application is needed"},
    {"ref taken twice", R"({ "applications": [ { "ref": "x" } ], "resources": [ { "ref": "x" } ] })", nullptr,
     "bad.json", "/resources/0/ref", "bad.json#/applications/0"},
    {"empty ref", R"({ "applications": [ { "ref": "" } ] })", nullptr, "bad.json", "/applications/0/ref", "empty ref"},
    {"bare @", R"({ "rules": [ { "app": "@" } ] })", nullptr, "bad.json", "/rules/0/app", "names no ref"},
    {"under without @", R"({ "applications": [ { "under": 5 } ] })", nullptr, "bad.json", "/applications/0/under",
     "expected an \"@ref\""},
    {"under below the top", R"({ "applications": [ { "ref": "g", "children": [ { "under": "@g" } ] } ] })", nullptr,
     "bad.json", "/applications/0/children/0/under", "only for nodes at the top"},
    {"under on a root", R"({ "applicationRoot": { "under": "@x" } })", nullptr, "bad.json", "/applicationRoot/under",
     "only for nodes at the top"},
    {"under itself", R"({ "applications": [ { "ref": "a", "under": "@a" } ] })", nullptr, "bad.json",
     "/applications/0/under", "the node itself or a node inside it"},
    {"under in a circle", R"({ "applications": [ { "ref": "a", "under": "@b" }, { "ref": "b", "under": "@a" } ] })",
     nullptr, "bad.json", "/applications/1/under", "the node itself or a node inside it"},
    {"under its own child", R"({ "resources": [ { "under": "@c", "children": [ { "ref": "c" } ] } ] })", nullptr,
     "bad.json", "/resources/0/under", "the node itself or a node inside it"},

    // Data keys and names.
    {"two data keys", R"({ "resources": [ { "privilege": 1, "file": {} } ] })", nullptr, "bad.json",
     "/resources/0/file", "a second data key: \"privilege\" and \"file\""},
    {"web-service data", R"({ "resources": [ { "webService": {} } ] })", nullptr, "bad.json", "/resources/0/webService",
     "web-service resource data is not supported yet"},
    {"IP-range data", R"({ "resources": [ { "ipRange": {} } ] })", nullptr, "bad.json", "/resources/0/ipRange",
     "IP-range resource data is not supported yet"},
    {"name and nameUnits", R"({ "applications": [ { "name": "a", "nameUnits": [65] } ] })", nullptr, "bad.json",
     "/applications/0/nameUnits", "\"name\" and \"nameUnits\" are given both"},
    {"default rule without id", R"({ "defaultRules": [ { "id": 1 }, { "app": 1 } ] })", nullptr, "bad.json",
     "/defaultRules/1", "a default rule needs an \"id\""},

    // Files.
    {"missing file", nullptr, "does_not_exist.json", "settings/does_not_exist.json", "", "cannot open the file"},
    {"missing include", R"({ "config": {}, "include": [ "skeleton.json", "gone.json" ] })", nullptr, "bad.json",
     "/include/1", "cannot open the included file"},
    {"include cycle", nullptr, "include/cycle_a.json", "include/cycle_b.json", "/include", "include cycle"},
    {"error inside an included file", nullptr, "include/includes_bad.json", "include/bad_node.json",
     "/resources/1/colour", "unknown key"},
    // The includer's own element keeps its own place, not its place in the joined array.
    {"error after the included elements", R"({ "include": "include/base.json", "resources": [ { "colour": 1 } ] })",
     nullptr, "bad.json", "/resources/0/colour", "unknown key"},
};

// Joins the shared settings fixture with a table row as the parameter, so each row runs as a
// separate test with its own set-up.
class SettingsJsonBadInput : public SettingsJsonTest, public ::testing::WithParamInterface<BadInput> {};

TEST_P(SettingsJsonBadInput, NamesTheFileAndThePointer) {
  const BadInput& c = GetParam();
  try {
    // The text is tested first because the file is null in rows with inline text. The loaded
    // settings are not looked at: returning at all is the failure.
    auto s = c.text ? veskjson::loadText(c.text, dataPath("bad.json")) : veskjson::load(dataPath(c.file));
    // Reached only when nothing was thrown. An exception of another type passes the handler below
    // and fails the test through the framework.
    ADD_FAILURE() << "loaded";
  } catch (const veskjson::Error& e) {
    const std::string& file = e.file();
    const std::string ending = c.errorFile;
    // The length is compared first: for a name shorter than the ending the unsigned subtraction
    // would wrap, and compare would throw on a start past the end.
    EXPECT_TRUE(file.size() >= ending.size() && file.compare(file.size() - ending.size(), ending.size(), ending) == 0)
        << file;
    // The loader has to go down to the very element at fault: /applications/0/launchChain/2 names
    // the third entry, not the chain.
    EXPECT_EQ(e.pointer(), c.pointer);
    EXPECT_NE(e.message().find(c.message), std::string::npos) << e.message();
    // The full text joins the three parts, so the first row ends in bad.json#/bogus: followed by
    // the message. With an empty pointer the colon comes right after the #.
    EXPECT_EQ(std::string(e.what()), file + "#" + c.pointer + ": " + e.message());
  }
}

// ValuesIn copies the rows, but their strings are literals, so the pointers stay good for the
// whole run.
INSTANTIATE_TEST_SUITE_P(Table, SettingsJsonBadInput, ::testing::ValuesIn(kBadInputs),
                         [](const ::testing::TestParamInfo<BadInput>& info) {
                           // GoogleTest accepts only letters, digits and underscores here and
                           // wants each name once; the label "bare @" becomes bare__.
                           std::string name;
                           // The cast to unsigned char matters for labels with non-ASCII
                           // characters, as isalnum is undefined for negative values.
                           for (const char* p = info.param.label; *p; ++p)
                             name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                           return name;
                         });

// What the format cannot carry is refused by the writer with the place it stands.
using SettingsJsonWriteErrors = SettingsJsonTest;

// The alias gives these cases a suite name of their own while the set-up stays that of
// SettingsJsonTest. Each block has its own settings object, so nothing from the first reaches the
// second.
TEST_F(SettingsJsonWriteErrors, UnknownDataAndBrokenTextsAreRefused) {
  {
    CVeskSettings s;
    // The resource root is its own parent; the child below hangs under it through the same id 1.
    s.resourceRoot.id = s.resourceRoot.parentId = 1;
    cResource child;
    child.id = 5;
    child.parentId = 1;
    vesktest::UnknownDataRecord data;
    ASSERT_EQ(child.data.assign(&data), 0u);
    // The same child goes in twice, and neither can be written. The error has to name index 0, so
    // the writer must stop at the first one it meets.
    ASSERT_EQ(s.resourceRoot.appendChild(child), 0u);
    ASSERT_EQ(s.resourceRoot.appendChild(child), 0u);
    try {
      veskjson::write(s);
      ADD_FAILURE() << "written";
    } catch (const veskjson::Error& e) {
      // Writing starts from a record in memory, so a fixed word stands where the loader would put
      // a path.
      EXPECT_EQ(e.file(), "<record>");
      // The root itself takes no step in the pointer: its first child is element 0 of the
      // top-level array.
      EXPECT_EQ(e.pointer(), "/resources/0");
      // Compared whole, unlike the loader's messages, so the type id must appear in exactly this
      // form.
      EXPECT_EQ(e.message(), "resource data of type 0x7E570D00 cannot be written");
    }
  }
  {
    CVeskSettings s;
    cApplication child;
    child.id = 1000;
    // 0xDC00 is a low surrogate, which UTF-16 allows only right after a high one (0xD800 to
    // 0xDBFF). After a plain letter it has no partner. The last 0 ends the text.
    const char16_t broken[] = {u'a', 0xDC00, 0};
    // The string takes the broken text without an error, so the fault comes to light only in
    // write.
    ASSERT_EQ(child.sInfo.assign(broken), 0u);
    ASSERT_EQ(cApplication::appendChildRecord(s.appRoot, child), 0u);
    try {
      veskjson::write(s);
      ADD_FAILURE() << "written";
    } catch (const veskjson::Error& e) {
      // The pointer uses the JSON key, info, and not the member name sInfo, which the loader
      // refuses as an unknown key.
      EXPECT_EQ(e.pointer(), "/applications/0/info");
      EXPECT_NE(e.message().find("no valid UTF-16"), std::string::npos);
    }
  }
}

}  // namespace
}  // namespace settingsjsontest
