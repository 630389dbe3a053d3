// A policy passed through the settings store comes back as it went in, except for what
// the store itself changes: packet rules last, a repeated (application, resource) pair
// keeps its first rule, a wrong parent id repaired, application items emptied.
#include <nlohmann/json.hpp>

#include "config/store/CSolvikConfig.h"
#include "settings_json_fixture.h"

namespace settingsjsontest {
namespace {

using Json = nlohmann::ordered_json;
using solvik::vesk::CSolvikConfig;

constexpr const char* kPolicy = R"({ "include": "skeleton.json",
  "applications": [ { "under": "@QXAppRestrictedLow", "name": "Games", "ref": "games", "children": [
      { "name": "C:\\Games\\game.exe", "ref": "game", "parentId": "0x80000003",
        "items": [ { "first": 1, "second": 2, "values": [3] } ] },
      { "name": "C:\\Games\\editor.exe", "ref": "editor" } ] } ],
  "resources": [ { "name": "saves", "ref": "saves", "file": { "Path": "C:\\Games\\saves", "Recursive": 1 } } ],
  "rules": [ { "id": 7, "type": 4, "app": 0, "res": "@priv1", "access": "0x3" },
             { "id": 8, "app": "@game", "res": "@saves", "access": "0x3333" },
             { "id": 9, "app": "@game", "res": "@saves", "access": "0x1" },
             { "id": 10, "app": "@editor", "res": "@saves", "access": "0x1111" } ] })";

// The application node of that name anywhere below `nodes`.
Json* findApplication(Json& nodes, const std::string& name) {
  for (auto& node : nodes) {
    if (node.value("name", std::string()) == name) return &node;
    if (node.contains("children"))
      if (Json* hit = findApplication(node["children"], name)) return hit;
  }
  return nullptr;
}

class SettingsThroughTheStore : public SettingsJsonTest {};

TEST_F(SettingsThroughTheStore, DiffersOnlyAsTheStoreSays) {
  auto in = veskjson::loadText(kPolicy, dataPath("policy.json"));
  Json expected = veskjson::toJson(*in);

  CSolvikConfig store;
  store.setConfig(*in);
  CVeskSettings out;
  ASSERT_EQ(store.getConfig(out), 0u);
  Json got = veskjson::toJson(out);

  // What the store changes, applied by hand to the input.
  Json& apps = expected["applications"];
  Json* games = findApplication(apps, "Games");
  Json* game = findApplication(apps, "C:\\Games\\game.exe");
  ASSERT_NE(games, nullptr);
  ASSERT_NE(game, nullptr);
  EXPECT_EQ((*game)["parentId"], "0x80000003") << "the loader keeps a wrong parent id";
  (*game)["parentId"] = (*games)["id"];
  game->erase("items");
  Json rules = Json::array();
  for (auto& rule : expected["rules"])
    if (rule["id"] != "0x7" && rule["id"] != "0x9") rules.push_back(rule);
  for (auto& rule : expected["rules"])
    if (rule["id"] == "0x7") rules.push_back(rule);
  expected["rules"] = rules;

  EXPECT_EQ(got.dump(2), expected.dump(2));
  EXPECT_EQ(veskjson::write(out), veskjson::write(*veskjson::loadText(veskjson::write(out), dataPath("x.json"))))
      << "the store's output is itself a fixed point of the format";
}

}  // namespace
}  // namespace settingsjsontest
