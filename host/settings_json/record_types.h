// The records the library builds, writes and compares, by their short names, and what
// the writer and the differ read from them the same way.
#pragma once

#include <string>
#include <string_view>

#include "config/records/data/DeviceInfo.h"
#include "config/records/data/RegKeyInfo.h"
#include "config/records/data/Severity.h"
#include "config/records/data/VeskNetZone.h"
#include "config/records/data/cPrivilege.h"
#include "config/records/data/cResourceData.h"
#include "config/settings/CVeskSettings.h"
#include "platform/text/utf.h"

namespace veskjson {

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

// A data record as its type (the caller has checked the type id).
template <class T>
const T& dataAs(const tessel::IRecord* r) {
  return *static_cast<const T*>(static_cast<const tessel::cRecord*>(r));
}

// False for a lone surrogate: JSON text cannot carry it.
inline bool utf8Of(const tessel::TesselString& text, std::string& out) {
  return platformsim::appendUtf8(out, std::u16string_view(text.c_str(), text.length()),
                                 platformsim::LoneSurrogate::kRefuse);
}

}  // namespace veskjson
