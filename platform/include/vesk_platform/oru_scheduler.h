// The component framework's scheduler: runs task objects periodically on a thread of
// its own. Only the two places the module calls are declared; the others are
// placeholders.
#pragma once

#include <cstdint>

#include "vesk_platform/oru_interfaces.h"

namespace oru {

class IScheduler : public IObject {
 public:
  static constexpr iid_t iid = 0xCCD50778;

  virtual result_t Place3() = 0;
  virtual result_t Place4() = 0;
  // place 5: runs the task's Run every `periodMs` milliseconds from now on. The
  // scheduler keeps a reference to the task while it is scheduled.
  virtual result_t ScheduleTask(IThreadPoolTask* task, uint32_t periodMs) = 0;
  virtual result_t Place6() = 0;
  // place 7: takes the task off the schedule. When its Run is in progress on the
  // scheduler's thread, the call returns only after that Run has returned, so no Run
  // of the task is running or starts once it returned.
  virtual result_t RemoveTask(IThreadPoolTask* task) = 0;

 protected:
  ~IScheduler() = default;
};

}  // namespace oru
