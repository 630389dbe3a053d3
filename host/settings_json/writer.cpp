// The writer: a settings record in the format's canonical form.
#include <nlohmann/json.hpp>

#include "host/settings_json/format.h"
#include "host/settings_json/record_types.h"
#include "host/settings_json/write.h"

namespace veskjson {
namespace {

using json = nlohmann::ordered_json;

// Turns a record into JSON from the top down. ordered_json keeps keys in the order they are
// inserted, so the order of the statements is the key order of the output, and moving one changes
// the text. Each optional block is built in a local object and attached only if something was put
// into it.
class Writer {
 public:
  json settings(const CVeskSettings& s) {
    json out = json::object();
    // Most settings are compared with a freshly made record instead of fixed numbers, so what is
    // left out follows the defaults of CVeskSettings.
    const CVeskSettings defaults;

    json task = json::object();
    bool anyWord = false;
    // The words go out all together or not at all, because their position in the list matters: 0,
    // 5, 0 is written in full, zeros included, while all zeros write nothing.
    for (uint32_t w : s.m_taskWords) anyWord |= w != 0;
    if (anyWord) {
      json words = json::array();
      for (uint32_t w : s.m_taskWords) words.push_back(w);
      task["words"] = std::move(words);
    }
    if (s.m_taskWord != defaults.m_taskWord) task["word"] = s.m_taskWord;
    if (!task.empty()) out["taskSettings"] = std::move(task);

    json config = json::object();
    // Writes a plain number, and only when it differs from its default. Flags and group ids are
    // handled apart from this because they are written as hex text.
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
    // Unlike defaultGroup, this is hex at every value, 3 and below included.
    if (s.uncategorizedGroupId != defaults.uncategorizedGroupId)
      config["uncategorizedGroupId"] = hexText(s.uncategorizedGroupId);
    word("analyzeTimeout", s.analyzeTimeout, defaults.analyzeTimeout);
    // The key is not the field's name here: "passThroughValue" carries analysisWord, as "reserved"
    // carries reservedWord below and "value" carries the categorizer's configValue. Renaming a
    // field must leave its key alone.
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

    // The test for this block is empty or zero, without a look at the defaults record.
    json categorizer = json::object();
    if (!s.categorizer.indexPath.empty())
      categorizer["indexPath"] = text(s.categorizer.indexPath, "/categorizer/indexPath");
    if (!s.categorizer.cachePath.empty())
      categorizer["cachePath"] = text(s.categorizer.cachePath, "/categorizer/cachePath");
    if (s.categorizer.configValue != 0) categorizer["value"] = s.categorizer.configValue;
    if (!categorizer.empty()) out["categorizer"] = std::move(categorizer);

    // Each root is written even when nothing in it is set, but without its children: those go into
    // the separate "applications" and "resources" lists. The pointers used in errors follow this
    // split, so the first child of the second application is at /applications/1/children/0.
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
  // The pointer names the place in the JSON being built, so an error can be matched to the
  // record's own structure. Throwing ends the whole write; no text is shortened or replaced.
  static std::string text(const tessel::TesselString& value, const std::string& pointer) {
    std::string out;
    if (!utf8Of(value, out)) throw Error(kRecordFile, pointer, "the text is no valid UTF-16 and cannot be written");
    return out;
  }

  // A name falls back to its raw units where other texts fail. For the units 65 and 55296, a lone
  // surrogate, the conversion fails, whatever it put into out is dropped, and "nameUnits" becomes
  // [65, 55296], which readNode turns back into the same name.
  static void name(json& node, const tessel::TesselString& value) {
    std::string out;
    if (utf8Of(value, out)) {
      node["name"] = std::move(out);
      return;
    }
    json units = json::array();
    for (uint32_t i = 0; i < value.length(); ++i) units.push_back(static_cast<uint32_t>(value.c_str()[i]));
    node["nameUnits"] = std::move(units);
  }

  // Id, parent id and name are written even when zero or empty; the other fields only when they
  // are not. withChildren is false just for the root, and nested calls pass true.
  json app(const cApplication& r, const std::string& pointer, bool withChildren) {
    json node = json::object();
    node["id"] = hexText(r.id);
    node["parentId"] = hexText(r.parentId);
    name(node, r.m_sName);
    if (r.flags) node["flags"] = hexText(r.flags);
    if (r.hash) node["hash"] = hexText(r.hash);
    if (!r.sInfo.empty()) node["info"] = text(r.sInfo, pointer + "/info");
    if (!r.groupPath.empty()) node["groupPath"] = text(r.groupPath, pointer + "/groupPath");
    if (!r.launchChain.empty()) {
      json chain = json::array();
      // Ids in the chain are hex text like other ids, while the numbers inside items below stay
      // decimal.
      for (uint32_t id : r.launchChain) chain.push_back(hexText(id));
      node["launchChain"] = std::move(chain);
    }
    if (!r.items.empty()) {
      json items = json::array();
      for (const cAppRecordItem& item : r.items) {
        json entry = json::object();
        if (item.firstValue) entry["first"] = item.firstValue;
        if (item.secondValue) entry["second"] = item.secondValue;
        if (!item.values.empty()) {
          json values = json::array();
          for (uint32_t v : item.values) values.push_back(v);
          entry["values"] = std::move(values);
        }
        // An item with nothing set is still added, as an empty object, so the count and the
        // positions of the items are kept.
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
    // Compared with the constant a resource Node starts from and not with zero as for
    // applications, so the two tests are not interchangeable.
    if (r.flags != kDefaultResourceFlags) node["flags"] = hexText(r.flags);
    if (const tessel::IRecord* data = r.data.get()) {
      // dataAs casts without a check, so the type in each case must be the one whose kIID is its
      // label. A record without data skips the switch and gets no data key.
      switch (data->getIID()) {
        case cPrivilege::kIID:
          // Written even when 0, as are the next two: the key itself tells which kind of data the
          // node holds, and leaving it out would lose the data record.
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
          json entry = json::object();
          if (!file.Path.empty()) entry["Path"] = text(file.Path, pointer + "/file/Path");
          if (file.Recursive) entry["Recursive"] = file.Recursive;
          if (file.Operation) entry["Operation"] = file.Operation;
          // Attached even when empty, for the same reason: "file": {} is read back as a file
          // record with its fields at zero. The registry key and device cases do likewise.
          node["file"] = std::move(entry);
          break;
        }
        case RegKeyInfo::kIID: {
          const auto& key = dataAs<RegKeyInfo>(data);
          json entry = json::object();
          if (!key.KeyPath.empty()) entry["KeyPath"] = text(key.KeyPath, pointer + "/regkey/KeyPath");
          if (!key.KeyValue.empty()) entry["KeyValue"] = text(key.KeyValue, pointer + "/regkey/KeyValue");
          if (key.Recursive) entry["Recursive"] = key.Recursive;
          // This key starts with a small letter, unlike the others of its group. readRegKey
          // expects exactly this spelling and refuses unknown keys.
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
          // Stops the write instead of dropping the data, since a node without it would read back
          // as one that never had any. readResourceKey refuses the same two kinds on the way in.
          throw Error(kRecordFile, pointer, "web-service resource data cannot be written yet");
        case kIpRangeIID:
          throw Error(kRecordFile, pointer, "IP-range resource data cannot be written yet");
        default:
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

  // Serves both rule lists. Id, application and first resource are written for every rule, and the
  // rules keep their order in the list.
  static json rules(const cAppRuleVector& list) {
    json out = json::array();
    for (const cAppRule& r : list) {
      json rule = json::object();
      rule["id"] = hexText(r.id);
      if (r.flags != kDefaultRuleFlags) rule["flags"] = hexText(r.flags);
      // The type is a plain number, while ids, flags and access are hex text.
      if (r.type != kDefaultRuleType) rule["type"] = r.type;
      rule["app"] = hexText(r.appId);
      rule["res"] = hexText(r.resId);
      // Zero is left out because a rule read without "res2" resolves to 0 again.
      if (r.resId2) rule["res2"] = hexText(r.resId2);
      if (r.access) rule["access"] = hexText(r.access);
      out.push_back(std::move(rule));
    }
    return out;
  }
};

}  // namespace

// Writer has no data members, so a temporary for each call is enough and calls share no state.
nlohmann::ordered_json toJson(const CVeskSettings& settings) { return Writer().settings(settings); }

std::string write(const CVeskSettings& settings) { return toJson(settings).dump(2) + "\n"; }

}  // namespace veskjson
