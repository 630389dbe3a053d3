// The faces of the process access resolver. One object offers all four; each engine
// object is handed the ones it needs (the dead-application list the application cache,
// the driver side the queries). Each is a table of virtual operations in a fixed order
// (the first operation is slot 0), so none has a virtual destructor.
//
// The queries never compute and never throw for a missing key: anything not cached
// gives false with the out value 0.
#pragma once

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "core/access_entry.h"
#include "core/access_set.h"
#include "core/application_access.h"

namespace solvik::vesk {

class CSolvikConfig;
class IProcessLaunchChain;

using ProcessAccessSet = AccessSet<ProcessAccessEntry>;
using ProcessAccessPtr = std::shared_ptr<ProcessAccessSet>;

struct ProcessAccessOptions {
  uint8_t forceRecompute = 0;  // compute the application's access even when it is cached
  uint8_t useLaunchChain = 0;  // make it stricter along the process's launch chain
  uint32_t containerType = 0;  // the process's container id; 0 = none
};

// Filled for the caller of getProcessAccess.
struct ProcessAccessInfo {
  uint8_t appComputed = 0;              // the application's access was computed now and cached
  uint8_t custom = 0;                   // written only when the application's access was computed
  uint32_t trustGroupId = 0;            // likewise
  uint8_t raisedByLaunchChain = 0;      // an ancestor made some field stricter
  uint8_t protectedGroupUnmatched = 0;  // a protected-applications path got no process entry
};

class IAccessSettingsSink {
 public:
  // setSettings, then the application cache emptied, both under the settings lock.
  virtual void setSettingsAndReset(std::shared_ptr<CSolvikConfig> store) = 0;
  // Keeps the store and the full resource path list built from its resource tree.
  virtual void setSettings(std::shared_ptr<CSolvikConfig> store) = 0;

 protected:
  ~IAccessSettingsSink() = default;
};

class IApplicationAccessCache {
 public:
  // The application's access over the current settings and full path list; caches
  // nothing. Null for an unknown application (or before any settings).
  virtual ApplicationAccessPtr computeAccess(uint32_t appId, const AccessComputeOptions& options,
                                             ApplicationAccessInfo& info) = 0;
  // combineAccessSets (first, second, appId).
  virtual ApplicationAccessPtr computeAccessWith(const ApplicationAccessPtr& first,
                                                 const ApplicationAccessPtr& second, uint32_t appId) = 0;
  // Inserts or replaces.
  virtual void storeApplicationAccess(uint32_t appId, ApplicationAccessPtr access) = 0;
  virtual void eraseApplicationAccess(uint32_t appId) = 0;
  virtual void clearApplicationAccess() = 0;

 protected:
  ~IApplicationAccessCache() = default;
};

class IProcessAccessCache {
 public:
  // The process's access: its application's (cached, or computed and cached), made
  // stricter along the launch chain when asked. Null for an unknown application or a
  // process no longer in the tree. The process access itself is not cached: the
  // caller stores it.
  virtual ProcessAccessPtr getProcessAccess(uint32_t appId, uint64_t uniquePid, IProcessLaunchChain* launchChain,
                                            const ProcessAccessOptions& options, ProcessAccessInfo& info) = 0;
  // Inserts or replaces.
  virtual void storeProcessAccess(uint64_t uniquePid, ProcessAccessPtr access) = 0;
  // The cached set, null when absent.
  virtual ProcessAccessPtr findProcessAccess(uint64_t uniquePid) = 0;
  // `out` emptied, then every cached pair (in no particular order).
  virtual void listProcessAccess(std::vector<std::pair<uint64_t, ProcessAccessPtr>>& out) = 0;
  virtual void eraseProcessAccess(uint64_t uniquePid) = 0;

 protected:
  ~IProcessAccessCache() = default;
};

class IProcessAccessQuery {
 public:
  // out = the mask of the application's cached entry for the resource.
  virtual bool getApplicationMask(uint32_t appId, uint32_t resId, uint32_t* out) = 0;
  // The application's cached entry for the resource, as a new reference; out untouched
  // when there is none.
  virtual bool findApplicationEntry(uint32_t appId, uint32_t resId, AccessEntryPtr* out) = 0;
  // out = the driver-form mask of the process's cached entry for the resource: the
  // per-event path.
  virtual bool getProcessMask(uint64_t uniquePid, uint32_t resId, uint32_t* out) = 0;

 protected:
  ~IProcessAccessQuery() = default;
};

}  // namespace solvik::vesk
