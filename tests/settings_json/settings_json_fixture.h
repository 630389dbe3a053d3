// Shared set-up of the JSON settings tests: the record types registered with the
// stand-in root, paths into the fixtures folder, and record lookups.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "config/settings/CVeskSettings.h"
#include "host/settings_json.h"
#include "support/settings_records.h"
#include "support/vesk_test.h"

namespace settingsjsontest {

using solvik::vesk::cApplication;
using solvik::vesk::cAppRule;
using solvik::vesk::cResource;
using solvik::vesk::CVeskSettings;

class SettingsJsonTest : public vesktest::VeskTest {
 protected:
  void SetUp() override {
    VeskTest::SetUp();
    vesktest::registerSettingsRecordTypes();
  }

  static std::string dataPath(const std::string& name) { return std::string(VESK_TEST_DATA) + "/settings/" + name; }
};

inline std::u16string text(const tessel::TesselString& s) { return std::u16string(s.c_str(), s.length()); }

// The first record in pre-order with that name; null when none has it.
template <class Record, class NameOf>
const Record* findNamed(const Record& record, const std::u16string& name, NameOf nameOf) {
  if (text(nameOf(record)) == name) return &record;
  for (const Record& child : record.children)
    if (const Record* hit = findNamed(child, name, nameOf)) return hit;
  return nullptr;
}

inline const cApplication* appNamed(const CVeskSettings& s, const std::u16string& name) {
  return findNamed(s.appRoot, name, [](const cApplication& r) -> const tessel::TesselString& { return r.m_sName; });
}

inline const cResource* resourceNamed(const CVeskSettings& s, const std::u16string& name) {
  return findNamed(s.resourceRoot, name, [](const cResource& r) -> const tessel::TesselString& { return r.name; });
}

}  // namespace settingsjsontest
