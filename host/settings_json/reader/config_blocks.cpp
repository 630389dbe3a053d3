// The settings record's scalar blocks: configuration words, the firewall block, the
// categorizer's paths and the task settings words.
#include "host/settings_json/document/scalars.h"
#include "host/settings_json/reader/readers.h"
#include "host/settings_json/reader/records.h"

namespace veskjson {
namespace {

// Ties a key of the "config" block to the 32-bit field it fills. The member pointer lets one loop
// in readConfig serve all these words.
struct ConfigWord {
  const char* key;
  uint32_t CVeskSettings::*field;
  bool idRef;  // may name an application group by "@ref"
};

// Key and field names differ in places: "passThroughValue" fills analysisWord and "reserved" fills
// reservedWord. The key is what documents contain, so renaming a field must leave it alone.
const ConfigWord kConfigWords[] = {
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

}  // namespace

// Writes each word straight into the record; a key that is absent leaves its field as it was.
// `refs` is needed for the two group ids, which may name a node that is read only later.
void readConfig(const Value& v, CVeskSettings& settings, Refs& refs) {
  for (const Member& member : readObject(v)) {
    const std::string_view key = member.key;
    const Value& value = member.value;
    // Handled apart from the table because this field takes 64 bits and the table's member
    // pointers are for 32-bit fields.
    if (key == "flags") {
      settings.flags = readU64(value);
      continue;
    }
    // These two are single bytes: 255 is the largest value taken, and 256 fails at its place.
    if (key == "ISR1" || key == "ISR2") {
      (key == "ISR1" ? settings.ISR1 : settings.ISR2) = readU8(value);
      continue;
    }
    const ConfigWord* hit = nullptr;
    for (const ConfigWord& word : kConfigWords)
      if (key == word.key) hit = &word;
    // unknownKey does not return, so `hit` is set from here on.
    if (!hit) unknownKey(value, key);
    uint32_t& field = settings.*(hit->field);
    // The named node has no id yet, so the field's address is queued and resolvePending fills it
    // in. For a word without idRef, "@x" goes to readU32 and fails as neither a number nor a hex
    // string.
    if (hit->idRef && Refs::isRef(value))
      refs.resolveLater(Refs::read(value), &field);
    else
      field = readU32(value);
  }
}

void readFirewall(const Value& v, CVeskSettings& settings) {
  using solvik::vesk::FirewallBlockFields;
  // All six are 32-bit words, so a new one needs only a row here.
  static const std::pair<const char*, uint32_t FirewallBlockFields::*> kWords[] = {
      {"state", &FirewallBlockFields::state},
      {"flags", &FirewallBlockFields::flags},
      {"guiSettings", &FirewallBlockFields::guiSettings},
      {"filteringMode", &FirewallBlockFields::filteringMode},
      {"workingMode", &FirewallBlockFields::workingMode},
      {"askMode", &FirewallBlockFields::askMode},
  };
  FirewallBlockFields& block = settings.firewall;
  for (const Member& member : readObject(v)) {
    bool known = false;
    for (auto& [name, field] : kWords) {
      if (member.key != name) continue;
      block.*field = readU32(member.value);
      known = true;
    }
    // Reported at the member's own place, which after a merge may lie in an included file.
    if (!known) unknownKey(member.value, member.key);
  }
}

void readCategorizer(const Value& v, CVeskSettings& settings) {
  auto& block = settings.categorizer;
  for (const Member& member : readObject(v)) {
    // The paths are read as strict UTF-8 and turned into UTF-16 before they are stored.
    if (member.key == "indexPath")
      setText(block.indexPath, readText(member.value), member.value);
    else if (member.key == "cachePath")
      setText(block.cachePath, readText(member.value), member.value);
    else if (member.key == "value")
      block.configValue = readU32(member.value);
    else
      unknownKey(member.value, member.key);
  }
}

void readTaskSettings(const Value& v, CVeskSettings& settings) {
  for (const Member& member : readObject(v)) {
    if (member.key == "word") {
      settings.m_taskWord = readU32(member.value);
    } else if (member.key == "words") {
      std::vector<Value> words = readArray(member.value);
      // Checked before the loop so that no index passes 7 and an array of nine changes none of the
      // words. Arrays join in a merge, so words from an include and from its includer count
      // together.
      if (words.size() > 8) member.value.fail("at most 8 words, found " + std::to_string(words.size()));
      // A shorter array fills the first words only; the rest keep their values.
      for (std::size_t i = 0; i < words.size(); ++i) settings.m_taskWords[i] = readU32(words[i]);
    } else {
      unknownKey(member.value, member.key);
    }
  }
}

}  // namespace veskjson
