// The object the rule manager sends with its two process messages: the process
// notification record, then what a receiver reads of the sender's object itself (the
// record's own size and copy cover only its first 40 bytes): the process's access at
// the time of the send and the two flag bytes of a reload. Delivery is synchronous; the
// sender holds a reference on the access for the duration of the send only, so a
// receiver uses it before it returns.
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "core/process_access_interfaces.h"
#include "solvik/common/tessel/process_records.h"

namespace solvik::vesk {

// After rules were generated for one process: pid, application id and access set.
inline constexpr uint32_t kNewAppStartedMessage = 0xA122EBF5;  // pmc_VESK_NEW_APP_STARTED
// The rules of one process (pid), or of every process (pid 0), are to be loaded again.
inline constexpr uint32_t kNeedReloadToDriverMessage = 0xA122EBF6;  // pmc_VESK_NEED_RELOAD_TO_DRIVER

// The part after the record (offset 40 of the sender's object).
struct ProcessNotificationTail {
  const ProcessAccessSet* m_accessSnapshot = nullptr;  // 40: not counted; null when none
  uint8_t m_rulesChanged = 0;                          // 44: every process's rules were resolved again
  uint8_t m_processExited = 0;                         // 45: the process has exited
};
static_assert(std::is_standard_layout_v<ProcessNotificationTail>);
static_assert(offsetof(ProcessNotificationTail, m_accessSnapshot) == 40 - 40);
static_assert(offsetof(ProcessNotificationTail, m_rulesChanged) == 44 - 40);
static_assert(offsetof(ProcessNotificationTail, m_processExited) == 45 - 40);

class ProcessNotificationMessage : public cVeskProcessNotification, public ProcessNotificationTail {};
static_assert(sizeof(cVeskProcessNotification) == 40, "the tail starts at offset 40");
static_assert(sizeof(ProcessNotificationMessage) == 48);

}  // namespace solvik::vesk
