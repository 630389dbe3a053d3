// The services each running process has named to the service control manager, with
// their image paths, so that a later event of the same process is resolved without
// reading the registry again. Driver-event tasks add and read while the process-exit
// path erases; one spin lock over the whole map, readers sharing.
//
// Service names are compared as exact strings (case-sensitive). Results are copied out
// under the lock; the trace is written after it is released.
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "solvik/common/helpers/spin_rw_lock.h"
#include "solvik/common/helpers/thread_annotations.h"

namespace solvik::vesk {

class ProcessServiceCache {
 public:
  ProcessServiceCache() = default;
  ProcessServiceCache(const ProcessServiceCache&) = delete;
  ProcessServiceCache& operator=(const ProcessServiceCache&) = delete;

  // Records or replaces the path of `name` for `pid`. Throws only when memory runs out,
  // and then the cache is unchanged.
  void addProcessService(uint32_t pid, const std::u16string& name, const std::u16string& path);

  // With an empty `name`: the pid's one service, name and path; false when it named none
  // or several. With a name: that service's path. On false, name and path are untouched.
  bool getProcessService(uint32_t pid, std::u16string& name, std::u16string& path) const;

  // Drops everything recorded for the pid.
  void eraseProcessServices(uint32_t pid);

 private:
  using ServiceMap = std::map<std::u16string, std::u16string>;  // name -> image path

  mutable SpinRwLock m_lock;
  std::map<uint32_t, ServiceMap> m_services VESK_GUARDED_BY(m_lock);
};

}  // namespace solvik::vesk
