// The owner of everything that talks to the interceptor driver. The core holds one by
// value, builds it with itself (which registers the driver client), starts it once,
// asks it to reload a process's rules, to rebuild and push the blocked-module list, to
// list a process's modules and to tell a thread's start address, and destroys it (which
// unregisters the client).
//
// The two queries talk to the driver client library. The other operations stand in for
// the driver side still to come: each does what its callers rely on and writes the call
// to the stand-in journal (stand_in_journal.h) under its name ("CVeskDriverService::start"
// and so on) with the values its comment lists.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

#include "qxif/windows/CVeskDriverContext.h"

struct ProcessAccessEntry;

namespace solvik::vesk {
class CVeskCore;
class CSolvikConfig;
class DrvRuleIdMap;
class PrivilegeOperationTable;
class ProcessAccessResolver;
class ResourceInfoCache;
class UserKeySet;
struct ProcessInfo;
template <class Entry>
class AccessSet;
}  // namespace solvik::vesk

namespace solvik::windows::vesk {

// A process's module list as the driver client library hands it out: a block on the
// process heap (null when the list is empty) and its length in bytes. The receiver
// frees it with countedHeapFree.
struct ProcessModuleBuffer {
  void* data = nullptr;
  uint32_t size = 0;
};

class CVeskDriverService {
 public:
  // Registers the driver client (CVeskDriverContext::clientRegister); its exception
  // leaves the constructor. The core is kept, not called.
  explicit CVeskDriverService(solvik::vesk::CVeskCore* core);
  // Unregisters the client.
  ~CVeskDriverService();
  CVeskDriverService(const CVeskDriverService&) = delete;
  CVeskDriverService& operator=(const CVeskDriverService&) = delete;

  // Acts the first time only, then sets the started flag (atomically). Journal: no values.
  void start();
  // The started flag; the core's stop clears it once it has stopped the driver side.
  bool isStarted() const { return m_started.load() != 0; }
  void clearStarted() { m_started.store(0); }

  // Reloads one process's rules into the driver. `access` may be null. Journal:
  // pid, restriction group (as its 32-bit pattern), flags, then the (resource id,
  // driver mask) pair of each entry of `access` in its order, copied during the call.
  void updateProcessRules(const solvik::vesk::ProcessInfo& process,
                          const solvik::vesk::AccessSet<ProcessAccessEntry>* access,
                          const solvik::vesk::ResourceInfoCache& resourceItems,
                          const solvik::vesk::ResourceInfoCache& excludeItems,
                          const solvik::vesk::PrivilegeOperationTable& privileges, solvik::vesk::UserKeySet& userKeys,
                          const std::shared_ptr<solvik::vesk::DrvRuleIdMap>& ruleIds);
  // Pushes the blocked-module list to the driver; answers the journal's scripted
  // result (0 unless set). Journal: no values.
  int32_t reloadBlockedHashes();
  // Rebuilds the blocked-module list from the settings. Journal: no values.
  void updateBlockedModules(solvik::vesk::ProcessAccessResolver& resolver,
                            std::shared_ptr<solvik::vesk::CSolvikConfig> settings);

  // Fills the pair (which the caller zeroed, and frees on every path) with the
  // process's module list. A negative answer of the library throws oru::SystemException
  // ("Failed to query process modules", process_modules_enum, line 43, the answer).
  void queryProcessModules(uint32_t pid, ProcessModuleBuffer& buffer);
  // The address at which the thread started; 0 when the driver cannot tell. A wrapped
  // Windows error (facility 7) that maps to a success counts as an answer.
  uint64_t getThreadStartAddress(uint32_t threadId);

 private:
  [[maybe_unused]] solvik::vesk::CVeskCore* m_core;  // not owned; the driver side to come reads it
  CVeskDriverContext m_context;
  std::atomic<uint32_t> m_started{0};
};

}  // namespace solvik::windows::vesk
