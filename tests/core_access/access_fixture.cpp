#include "access_fixture.h"

#include <sstream>

#include "host/settings_json.h"
#include "solvik/common/helpers/spin_rw_lock.h"
#include "support/settings_records.h"

namespace accesstest {
namespace {

std::string hex(uint64_t value) {
  std::ostringstream text;
  text << std::hex << value;
  return text.str();
}

constexpr const char* kPolicyHead = R"({ "include": "skeleton.json",
  "applications": [
    { "under": "@QXAppRestrictedLow", "name": "Games", "id": "0x80001001", "children": [
      { "name": "C:\\Games\\game.exe", "id": 1001 },
      { "name": "C:\\Games\\editor.exe", "id": 1002 } ] },
    { "under": "@QXAppTrusted", "name": "C:\\Windows\\explorer.exe", "id": 1003 } ],
  "resources": [
    { "name": "Files", "id": 2000, "children": [
      { "name": "saves", "id": 2001, "file": { "Path": "C:\\Games\\saves" } },
      { "name": "Docs", "id": 2002, "children": [
        { "name": "letter", "id": 2003, "file": { "Path": "C:\\Docs\\letter.txt" } } ] },
      { "name": "special", "id": 2010, "flags": "0x26", "file": { "Path": "C:\\special" } },
      { "name": "quiet", "id": 2011, "flags": "0x0", "file": { "Path": "C:\\quiet" } },
      { "name": "uncached", "id": 2012, "flags": "0x10020", "file": { "Path": "C:\\uncached" } } ] },
    { "under": "@QXProcessContainers", "name": "Source 9", "id": 2030, "privilege": 9, "children": [
      { "name": "Destination 7", "id": 2031, "privilege": 7, "children": [
        { "name": "Contained privilege", "id": 2032, "privilege": 3 } ] } ] } )";

template <class Entry, class Line>
std::vector<std::string> dumpWith(const solvik::vesk::AccessSet<Entry>& set, Line line) {
  std::vector<std::string> out;
  set.forEach([&](const Entry& e) { out.push_back(line(e)); });
  return out;
}

}  // namespace

std::string policy(std::string_view rules, std::string_view resources) {
  std::string text(kPolicyHead);
  if (!resources.empty()) text += ",\n    " + std::string(resources);
  return text + " ],\n  \"rules\": [ " + std::string(rules) + " ] }";
}

std::vector<std::string> dump(const solvik::vesk::AccessSet<solvik::vesk::AccessEntry>& set) {
  return dumpWith(set, [](const solvik::vesk::AccessEntry& e) {
    return hex(e.resId) + " mask=" + hex(e.mask) + " flags=" + hex(e.flags) + " ruleIndex=" + hex(e.ruleIndex) +
           " resId2=" + hex(e.resId2) + " source=" + hex(e.sourceAppId) + " app=" + hex(e.appId);
  });
}

std::vector<std::string> dump(const solvik::vesk::AccessSet<ProcessAccessEntry>& set) {
  return dumpWith(set, [](const ProcessAccessEntry& e) {
    return hex(e.resId) + " mask=" + hex(e.driverMask) + " flags=" + hex(e.flags) + " ruleIndex=" +
           hex(e.ruleIndex) + " resId2=" + hex(e.resId2) + " process=" + hex(e.uniquePid);
  });
}

void AccessTest::SetUp() {
  VeskTest::SetUp();
  vesktest::registerSettingsRecordTypes();
#if VESK_CHECKED_BUILD
  m_nestingReports = solvik::lockNestingReports();
#endif
}

void AccessTest::TearDown() {
#if VESK_CHECKED_BUILD
  EXPECT_EQ(solvik::lockNestingReports(), m_nestingReports) << "a spin lock was taken twice on one thread";
#endif
  VeskTest::TearDown();
}

std::shared_ptr<CSolvikConfig> AccessTest::load(std::string_view rules, std::string_view resources) {
  auto settings = veskjson::loadText(policy(rules, resources), std::string(VESK_TEST_DATA) + "/settings/policy.json");
  auto store = std::make_shared<CSolvikConfig>();
  store->setConfig(*settings);
  return store;
}

}  // namespace accesstest
