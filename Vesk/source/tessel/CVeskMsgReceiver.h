// The tasks' message receiver: one slot per framework message class. Each kind of task
// derives its own receiver and overrides the classes it handles; the base answers
// "not implemented" for every class.
#pragma once

#include <cstdint>

namespace solvik::vesk {

struct MsgParams {
  uint32_t id;
  void* context;
  void* buffer;
  uint32_t* length;  // the framework passes -1 here when the buffer is a record
};

class CVeskMsgReceiver {
 public:
  static constexpr uint32_t kNotHandled = 0x80000043;

  virtual uint32_t pmcPROFILE(MsgParams*) { return kNotHandled; }                           // slot 0
  virtual uint32_t pmc_VESK_NEED_RELOAD_TO_DRIVER(MsgParams*) { return kNotHandled; }       // slot 1
  virtual uint32_t pmc_PRODUCT(MsgParams*) { return kNotHandled; }                          // slot 2
  virtual uint32_t pmc_VESK_NEW_APP_STARTED(MsgParams*) { return kNotHandled; }             // slot 3
  virtual uint32_t pmc_UPDATE_APP_STATISTIC(MsgParams*) { return kNotHandled; }             // slot 4
  virtual uint32_t pmc_PROCESS_MONITOR(MsgParams*) { return kNotHandled; }                  // slot 5
  virtual uint32_t pmcTM_EVENTS(MsgParams*) { return kNotHandled; }                         // slot 6
  virtual uint32_t pmc_VESK_SCHEDULED_EVENT(MsgParams*) { return kNotHandled; }             // slot 7
  virtual uint32_t pmc_VESK_CHANGE_APP_GROUP(MsgParams*) { return kNotHandled; }            // slot 8
  virtual uint32_t pmc_TASKTRELFW_LUMO_SETTINGS_CHANGED(MsgParams*) { return kNotHandled; } // slot 9
  virtual ~CVeskMsgReceiver() = default;
};

}  // namespace solvik::vesk
