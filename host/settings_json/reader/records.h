// The parsed nodes and rules become records on the framework root's heap. A block the
// heap refuses fails the load at the place of the value it was for; what was built is
// freed by the record's owner.
#pragma once

#include <string>
#include <vector>

#include "config/settings/CVeskSettings.h"
#include "host/settings_json/reader/model.h"
#include "host/settings_json/reader/refs.h"

namespace veskjson {

void setText(tessel::TesselString& target, const std::u16string& text, const Value& at);
void writeApplication(solvik::vesk::cApplication& record, const Node& node, const Refs& refs);
void writeResource(solvik::vesk::cResource& record, const Node& node);
void writeRules(solvik::vesk::cAppRuleVector& target, const std::vector<PendingRule>& rules, const Refs& refs);

}  // namespace veskjson
