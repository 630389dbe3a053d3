// The differ: two settings records compared field by field, where the JSON form names them.
#include <cstring>

#include "host/settings_json/format.h"
#include "host/settings_json/record_types.h"
#include "host/settings_json/write.h"

namespace veskjson {
namespace {

class Differ {
 public:
  std::vector<std::string> lines;

  void settings(const CVeskSettings& a, const CVeskSettings& b) {
    for (uint32_t i = 0; i < 8; ++i)
      num("/taskSettings/words/" + std::to_string(i), a.m_taskWords[i], b.m_taskWords[i]);
    num("/taskSettings/word", a.m_taskWord, b.m_taskWord);
    const tessel::IRecord* ha = a.m_taskRecord.get();
    const tessel::IRecord* hb = b.m_taskRecord.get();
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
  void num(const std::string& where, uint64_t a, uint64_t b) {
    if (a != b) lines.push_back(where + ": " + hexText(a) + " != " + hexText(b));
  }

  static std::string shown(const tessel::TesselString& s) {
    std::string out;
    if (utf8Of(s, out)) return "\"" + out + "\"";
    out = "units";
    for (uint32_t i = 0; i < s.length(); ++i) out += " " + hexText(s.c_str()[i]);
    return out;
  }

  void str(const std::string& where, const tessel::TesselString& a, const tessel::TesselString& b) {
    if (a.length() != b.length() || std::memcmp(a.c_str(), b.c_str(), a.length() * sizeof(char16_t)) != 0)
      lines.push_back(where + ": " + shown(a) + " != " + shown(b));
  }

  template <class V>
  void words(const std::string& where, const V& a, const V& b) {
    num(where + " (count)", a.size(), b.size());
    for (uint32_t i = 0; i < a.size() && i < b.size(); ++i) num(where + "/" + std::to_string(i), a[i], b[i]);
  }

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

std::vector<std::string> differences(const CVeskSettings& a, const CVeskSettings& b) {
  Differ differ;
  differ.settings(a, b);
  return differ.lines;
}

}  // namespace veskjson
