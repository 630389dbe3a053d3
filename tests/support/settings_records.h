// The record types of the component settings record, registered with the stand-in
// root: the settings record, its two blocks, the task settings levels, and every record
// it holds (resources and their data, applications, rules).
#pragma once

namespace vesktest {

// The root forgets them at every reset: call it in SetUp.
void registerSettingsRecordTypes();

}  // namespace vesktest
