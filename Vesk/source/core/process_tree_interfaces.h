// The faces of the process tree. One object offers all six; each engine object is handed
// the ones it needs. Each is a table of virtual operations in a fixed order (the first
// operation is slot 0), so none has a virtual destructor: nobody deletes the tree through
// them.
//
// Lookups by pid find the live process with that pid (the first in the tree's order, if
// a lost exit left two); lookups by unique id find the process with that id, also after
// it exited, for as long as it stays in the tree. A lookup that finds nothing returns
// false and leaves its out value untouched; nothing here throws for a missing key. An
// allocation failure (a copied record, a list) throws the allocator's out-of-memory
// exception; the caller's operation boundary turns it into a result code.
#pragma once

#include <cstdint>
#include <list>

#include "core/process_info.h"

namespace solvik::vesk {

// Told when the tree removes an exited process for good. Called with no tree lock held,
// so it may call back into the tree.
class IProcessTreeListener {
 public:
  virtual void OnProcessRemoved(uint32_t pid, uint64_t uniquePid) = 0;
  // No process of application `appId` is left in the tree, alive or dead.
  virtual void OnApplicationRemoved(uint32_t appId) = 0;

 protected:
  ~IProcessTreeListener() = default;
};

class IProcessLifecycle {
 public:
  // Records a starting process under its parent (the live process of its parentPid), or
  // first at the top when none runs, and adopts the top-level processes that name it as
  // their parent. A unique id already in the tree only fills an empty container id.
  virtual void AddProcess(const ProcessInfo& info) = 0;
  // Marks the live process of `pid` dead, then removes every exited process that no
  // longer has a live descendant, telling the listener about each.
  virtual void ProcessExited(uint32_t pid) = 0;
  // The unique id of the parent the process was attached to (0: none was known).
  virtual bool GetParentUniquePid(uint32_t pid, uint64_t* out) = 0;

 protected:
  ~IProcessLifecycle() = default;
};

class IUniquePidResolver {
 public:
  virtual bool GetUniquePid(uint32_t pid, uint64_t* out) = 0;

 protected:
  ~IUniquePidResolver() = default;
};

// Per-application state, kept apart from the processes under a lock of its own.
class IAppStateStore {
 public:
  // True when the application has an entry; out = that bit of its flags.
  virtual bool TestAppFlag(uint32_t appId, uint32_t bit, bool* out) = 0;
  // Makes a zero entry first when there is none.
  virtual void SetAppFlag(uint32_t appId, uint32_t bit, bool value) = 0;
  virtual bool GetAppData(uint32_t appId, AppState* out) = 0;
  // Creates or overwrites the entry; a null state changes nothing.
  virtual void SetAppData(uint32_t appId, const AppState* state) = 0;
  virtual void RemoveApp(uint32_t appId) = 0;

 protected:
  ~IAppStateStore() = default;
};

class IProcessInfoStore {
 public:
  // True when a live process has the pid; out = that bit of its record's flags.
  virtual bool TestFlag(uint32_t pid, uint32_t bit, bool* out) = 0;
  virtual void SetFlag(uint32_t pid, uint32_t bit, bool value) = 0;
  virtual bool GetInfo(uint32_t pid, ProcessInfo* out) = 0;
  virtual bool GetInfoByUniquePid(uint64_t uniquePid, ProcessInfo* out) = 0;
  // Overwrites the whole record of the live process of `pid`, its pid and unique id
  // fields included (the tree keeps finding the node by its own unique id).
  virtual void SetInfo(uint32_t pid, const ProcessInfo& info) = 0;
  virtual void AddTrustedRange(uint32_t pid, const AddressRange& range) = 0;
  // False when no trusted range holds the address or the pid is unknown.
  virtual bool IsAddressTrusted(uint32_t pid, uint64_t address) = 0;
  virtual bool GetExtraInfo(uint32_t pid, TrustedModuleInfo* out) = 0;
  virtual void SetExtraInfo(uint32_t pid, const TrustedModuleInfo& info) = 0;

 protected:
  ~IProcessInfoStore() = default;
};

class IProcessLaunchChain {
 public:
  // The pids from the top-level ancestor down to the live process of `pid` itself
  // (ancestors may have exited); empty when no live process has the pid.
  virtual void GetLaunchChainPids(uint32_t pid, std::list<uint32_t>* out) = 0;
  // The same by unique id, also for an exited process still in the tree: {unique id,
  // record} of each step, oldest first.
  virtual void GetLaunchChain(uint64_t uniquePid, std::list<LaunchChainEntry>* out) = 0;
  // Whether a live process belongs to the application (its own appId).
  virtual bool IsAppRunning(uint32_t appId) = 0;
  // The unique ids of the application's live processes, in the tree's order.
  virtual void GetAppPids(uint32_t appId, std::list<uint64_t>* out) = 0;
  // The unique ids of all live processes, in the tree's order.
  virtual void GetAlivePids(std::list<uint64_t>* out) = 0;

 protected:
  ~IProcessLaunchChain() = default;
};

class IProcessTreeListenerLink {
 public:
  // Not owned; set once by the owner before the first process is added.
  virtual void SetListener(IProcessTreeListener* listener) = 0;

 protected:
  ~IProcessTreeListenerLink() = default;
};

}  // namespace solvik::vesk
