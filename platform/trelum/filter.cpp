// The filter itself (trelum.dll): start and stop, pause and resume, the installed rule
// lists, tracking options, connection and open-port lists, connection breaks and the
// traffic statistics (TRELSTAT).
#include <cstring>

#include "platform/trelum/state.h"
#include "platform/windows/control.h"
#include "vesk_platform/win32.h"

using namespace trelsim::detail;
using TRELUM::kFailed;
using TRELUM::kInvalidArgument;
using TRELUM::OpResult;

namespace TRELFW {

// A successful Start leaves the filter started but paused, so nothing is filtered until Resume;
// rule lists can be installed in between. A second Start without a Stop answers kFailed, also
// while a Stop is still waiting, because m_started stays true until that wait ends. Null callbacks
// are accepted, a null locator is not.
OpResult Start(oru::IServiceLocator* locator, PacketRuleNotifyCallback onPacketRule, void* packetContext,
               ApplicationRuleNotifyCallback onApplicationRule, void* applicationContext,
               ConnectionNotifyCallback onConnection, void* connectionContext) {
  return runCall("Start", [&](Arguments& a) {
    a.flag(locator != nullptr).flag(onPacketRule != nullptr).flag(onApplicationRule != nullptr);
    a.flag(onConnection != nullptr);
  }, [&](State& s) -> OpResult {
    s.m_lock.assertHeld();
    if (!locator) return kInvalidArgument;
    if (s.m_started) return kFailed;
    s.m_started = true;
    s.m_paused = true;
    // Boot-time filtering ends here, but the persistent rules stay in the installed lists and
    // decide again after Resume unless a new list replaces them.
    s.m_bootActive = false;
    s.m_callbacks = {onPacketRule, packetContext, onApplicationRule, applicationContext, onConnection,
                     connectionContext};
    return 0;
  });
}

// Written out by hand because it has to give up the lock in the middle to let running callbacks
// finish. When it succeeds, no counted callback is running any more and only persistent rules
// remain installed.
OpResult Stop() {
  State& s = state();
  // The calling callback is itself counted in m_inFlight, so waiting for zero here would never
  // end. This return comes before the lock and the log, so such a call leaves no entry in m_calls.
  if (insideCallback()) {
    winsim::reportFault("trelum: Stop called from inside a callback would wait for itself");
    return kFailed;
  }
  Hold hold(s.m_lock);
  Arguments arguments(s);
  OpResult result = 0;
  if (!takeFailure(s, "Stop", &result)) {
    if (!s.m_started || s.m_stopping) {
      result = kFailed;
    } else {
      // Set before the lock is released: from now on enterCallbacks refuses new callbacks, so the
      // count can only fall, and a second Stop answers kFailed instead of waiting too.
      s.m_stopping = true;
      if (s.m_inFlight) {
        // Hook and count are copied while locked because the hook runs unlocked; it may then call
        // functions that take the lock, such as callbacksInFlight.
        std::function<void(uint32_t)> hook = s.m_stopWaitHook;
        const uint32_t inFlight = s.m_inFlight;
        hold.unlock();
        if (hook) hook(inFlight);
        hold.lock();
        // The condition is tested before sleeping, so callbacks that ended while the hook ran
        // cause no wait. leaveCallbacks wakes this when the last one leaves.
        s.m_idle.wait(hold, [&s]() VESK_REQUIRES(s.m_lock) { return s.m_inFlight == 0; });
      }
      // State and callbacks are cleared only after the wait, so started() still answers true while
      // callbacks finish.
      s.m_started = s.m_stopping = s.m_paused = false;
      s.m_callbacks = {};
      keepPersistentRules(s);
    }
  }
  // Logged at the end, so a GetConnectionList made by a callback during the wait stands before
  // this Stop in the log.
  s.m_calls.push_back({"Stop", arguments.str(), result, ""});
  return result;
}

// Pausing an already paused filter succeeds and is counted again. It does not wait for callbacks,
// and connection callbacks go on while paused.
OpResult Pause() {
  return runCall("Pause", [](Arguments&) {}, [](State& s) -> OpResult {
    s.m_lock.assertHeld();
    if (!s.m_started) return kFailed;
    s.m_paused = true;
    ++s.m_pauses;
    return 0;
  });
}

OpResult Resume() {
  return runCall("Resume", [](Arguments&) {}, [](State& s) -> OpResult {
    s.m_lock.assertHeld();
    if (!s.m_started) return kFailed;
    s.m_paused = false;
    ++s.m_resumes;
    return 0;
  });
}

// Works whether or not the filter is started. Each call is kept, and reboot looks at the last one:
// (true, ...) followed by (false, ...) means no filtering from boot.
OpResult StartOnLoad(bool enabled, uint32_t word) {
  return runCall("StartOnLoad", [&](Arguments& a) { a.flag(enabled).hex(word); }, [&](State& s) -> OpResult {
    s.m_lock.assertHeld();
    s.m_startOnLoad.push_back({enabled, word});
    return 0;
  });
}

// Accepted without a started filter, as are the two setters below. The stored value stays unset
// until the first call, so a test can tell "never called" from "set to false".
OpResult SetFtpTracking(bool on) {
  return runCall("SetFtpTracking", [&](Arguments& a) { a.flag(on); }, [&](State& s) -> OpResult {
    s.m_lock.assertHeld();
    s.m_ftp = on;
    return 0;
  });
}

OpResult SetDHCPTracking(bool on) {
  return runCall("SetDHCPTracking", [&](Arguments& a) { a.flag(on); }, [&](State& s) -> OpResult {
    s.m_lock.assertHeld();
    s.m_dhcp = on;
    return 0;
  });
}

OpResult SetWinsTracking(bool on) {
  return runCall("SetWinsTracking", [&](Arguments& a) { a.flag(on); }, [&](State& s) -> OpResult {
    s.m_lock.assertHeld();
    s.m_wins = on;
    return 0;
  });
}

// Replaces the whole installed list with a copy of the handle's rules, so rules added to the
// handle later have no effect until it is installed again. Groups are the exception: they are
// shared, and paths added to them later do count.
OpResult SetApplicationRules(const ApplicationRules* rules) {
  const char* fn = "SetApplicationRules";
  return runCall(fn, [&](Arguments& a) { a.handle(rules); }, [&](State& s) -> OpResult {
    s.m_lock.assertHeld();
    auto* list = find<ApplicationRulesObject>(s, rules, fn);
    if (!list) return kInvalidArgument;
    // Checked after the handle, so a bad handle answers kInvalidArgument even when the filter is
    // not started.
    if (!s.m_started) return kFailed;
    s.m_installedApplicationRules = list->m_value;
    return 0;
  });
}

OpResult SetPacketRules(const PacketRules* rules) {
  const char* fn = "SetPacketRules";
  return runCall(fn, [&](Arguments& a) { a.handle(rules); }, [&](State& s) -> OpResult {
    s.m_lock.assertHeld();
    auto* list = find<PacketRulesObject>(s, rules, fn);
    if (!list) return kInvalidArgument;
    if (!s.m_started) return kFailed;
    s.m_installedPacketRules = list->m_value;
    return 0;
  });
}

namespace {

// A private copy of one of the filter's lists into a new list object.
template <class ListObject, class Entries>
OpResult getList(const char* fn, ListObject** out, Entries State::*entries) {
  State& s = state();
  Hold hold(s.m_lock);
  Arguments arguments(s);
  OpResult result = 0;
  ListObject* list = nullptr;
  if (!takeFailure(s, fn, &result)) {
    if (!out) {
      result = kInvalidArgument;
    } else if (!s.m_started) {
      result = kFailed;
    } else {
      // The new object holds its own copy, so connections or ports that arrive later do not change
      // a list already handed out. The caller ends it with the matching _Delete.
      list = make<ListObject>(s);
      list->m_value = s.*entries;
    }
  }
  // Written on failure too, as null, so the caller never keeps an old pointer from before the
  // call.
  if (out) *out = list;
  s.m_calls.push_back({fn, arguments.str(), result, result ? "" : handleText(s, list)});
  return result;
}

template <class ListObject>
OpResult listSize(const char* fn, trelsim::ListKind kind, const void* handle, uint32_t* size) {
  return runCall(fn, [&](Arguments& a) { a.handle(handle); }, [&](State& s) -> OpResult {
    s.m_lock.assertHeld();
    auto* list = find<ListObject>(s, handle, fn);
    if (!list || !size) return kInvalidArgument;
    // Looked up only once the handle and pointer have proved valid, so a bad call does not use up
    // the injected failure. It is erased when used: the next GetSize works again.
    auto failure = s.m_sizeFailures.find(kind);
    if (failure != s.m_sizeFailures.end()) {
      OpResult r = failure->second;
      s.m_sizeFailures.erase(failure);
      return r;
    }
    *size = static_cast<uint32_t>(list->m_value.size());
    return 0;
  });
}

template <class ListObject, class Item>
OpResult listItem(const char* fn, trelsim::ListKind kind, const void* handle, uint32_t index, Item* item) {
  return runCall(fn, [&](Arguments& a) { a.handle(handle).number(index); }, [&](State& s) -> OpResult {
    s.m_lock.assertHeld();
    auto* list = find<ListObject>(s, handle, fn);
    if (!list || !item || index >= list->m_value.size()) return kInvalidArgument;
    // The key includes the index, so a failure set for item 2 lets items 0 and 1 through and waits
    // for the first valid request for item 2.
    auto failure = s.m_itemFailures.find({kind, index});
    if (failure != s.m_itemFailures.end()) {
      OpResult r = failure->second;
      s.m_itemFailures.erase(failure);
      return r;
    }
    std::memcpy(static_cast<void*>(item), &list->m_value[index], sizeof(Item));
    return 0;
  });
}

}  // namespace

OpResult GetConnectionList(ConnectionList** list) {
  // The public handle is the address of the internal object, so getList can write the object
  // pointer straight into the caller's variable.
  return getList("GetConnectionList", reinterpret_cast<ConnectionListObject**>(list), &State::m_connections);
}
OpResult ConnectionList_GetSize(const ConnectionList* list, uint32_t* size) {
  return listSize<ConnectionListObject>("ConnectionList_GetSize", trelsim::ListKind::kConnections, list, size);
}
OpResult ConnectionList_GetItem(const ConnectionList* list, uint32_t index, Connection* item) {
  return listItem<ConnectionListObject>("ConnectionList_GetItem", trelsim::ListKind::kConnections, list, index, item);
}
OpResult ConnectionList_Delete(ConnectionList* list) {
  return deleteObject<ConnectionListObject>("ConnectionList_Delete", list);
}
OpResult GetOpenPortList(OpenPortList** list) {
  return getList("GetOpenPortList", reinterpret_cast<OpenPortListObject**>(list), &State::m_openPorts);
}
OpResult OpenPortList_GetSize(const OpenPortList* list, uint32_t* size) {
  return listSize<OpenPortListObject>("OpenPortList_GetSize", trelsim::ListKind::kOpenPorts, list, size);
}
OpResult OpenPortList_GetItem(const OpenPortList* list, uint32_t index, OpenPort* item) {
  return listItem<OpenPortListObject>("OpenPortList_GetItem", trelsim::ListKind::kOpenPorts, list, index, item);
}
OpResult OpenPortList_Delete(OpenPortList* list) {
  return deleteObject<OpenPortListObject>("OpenPortList_Delete", list);
}

OpResult BreakConnection(uint8_t protocol, const IPADDR::IP* local, uint16_t localPort, const IPADDR::IP* remote,
                         uint16_t remotePort) {
  return runCall("BreakConnection", [&](Arguments& a) {
    a.number(protocol).ip(local).number(localPort).ip(remote).number(remotePort);
  }, [&](State& s) -> OpResult {
    s.m_lock.assertHeld();
    if (!local || !remote || !validIp(*local) || !validIp(*remote)) return kInvalidArgument;
    if (!s.m_started) return kFailed;
    // Recorded with the configured result even when that is a failure; calls with bad addresses or
    // without a started filter are not recorded. The connection list itself is not changed.
    s.m_breaks.push_back({protocol, *local, localPort, *remote, remotePort, s.m_breakResult});
    return s.m_breakResult;
  });
}

}  // namespace TRELFW

namespace TRELSTAT {

OpResult GetTrafficInfoLastDay(uint64_t* first, uint64_t* second) {
  return runCall("GetTrafficInfoLastDay", [](Arguments&) {}, [&](State& s) -> OpResult {
    s.m_lock.assertHeld();
    if (!first || !second) return kInvalidArgument;
    *first = s.m_trafficFirst;
    *second = s.m_trafficSecond;
    return 0;
  });
}

// Begins a walk: it freezes the statistics in a snapshot and rewinds the cursor.
// AppStatistics_Obtain reads that snapshot, so without this call first it finds nothing and
// answers kFailed.
OpResult AppStatistics_GetItemCount(uint32_t* count) {
  return runCall("AppStatistics_GetItemCount", [](Arguments&) {}, [&](State& s) -> OpResult {
    s.m_lock.assertHeld();
    if (!count) return kInvalidArgument;
    s.m_appSnapshot = s.m_appStatistics;
    s.m_appCursor = 0;
    *count = static_cast<uint32_t>(s.m_appSnapshot.size());
    return 0;
  });
}

OpResult AppStatistics_Obtain(AppStatisticItem* item, uint32_t itemSize, uint32_t* obtained) {
  return runCall("AppStatistics_Obtain", [&](Arguments& a) { a.number(itemSize); }, [&](State& s) -> OpResult {
    s.m_lock.assertHeld();
    if (!item || !obtained || itemSize < sizeof(AppStatisticItem)) return kInvalidArgument;
    if (s.m_appCursor >= s.m_appSnapshot.size()) return kFailed;
    // The cursor moves before the failure lookup, so after a failed item the next call goes on
    // with the following one.
    const uint32_t index = s.m_appCursor++;
    auto failure = s.m_obtainFailures.find(index);
    // The entry is not erased, unlike the list failures, so the same index fails again in the next
    // walk.
    if (failure != s.m_obtainFailures.end()) return failure->second;
    const trelsim::AppStatistic& entry = s.m_appSnapshot[index];
    const size_t needed = entry.path.size() + 1;
    char16_t* begin = item->PathBegin;
    char16_t* capacityEnd = item->PathCapacityEnd;
    // A null or empty block counts as no room, which leads to the allocation below.
    const size_t room = begin && capacityEnd > begin ? size_t(capacityEnd - begin) : 0;
    // A path of 10 units needs 11 with its terminator: a block of 11 is reused, one of 10 is
    // replaced.
    if (room < needed) {
      // Grown where the caller's block lives, so the caller frees whatever it then holds.
      auto* grown = static_cast<char16_t*>(HeapAlloc(GetProcessHeap(), 0, needed * sizeof(char16_t)));
      if (!grown) return TRELUM::kNoMemory;
      // Freed only after the new block exists, so on kNoMemory the caller's item is untouched. The
      // old text is not carried over because it is overwritten next. The caller's block must come
      // from the process heap.
      if (begin) HeapFree(GetProcessHeap(), 0, begin);
      begin = grown;
      capacityEnd = grown + needed;
    }
    std::memcpy(begin, entry.path.c_str(), needed * sizeof(char16_t));
    item->PathBegin = begin;
    // Points at the terminator, so PathEnd - PathBegin is the length without it.
    item->PathEnd = begin + entry.path.size();
    item->PathCapacityEnd = capacityEnd;
    item->FirstCounter = entry.firstCounter;
    item->SecondCounter = entry.secondCounter;
    *obtained = sizeof(AppStatisticItem);
    return 0;
  });
}

}  // namespace TRELSTAT

namespace trelsim {

namespace {

// One field of the state, read under the lock.
template <class T>
T readState(T State::*field) {
  State& s = state();
  Hold hold(s.m_lock);
  return s.*field;
}

}  // namespace

bool started() { return readState(&State::m_started); }
bool paused() { return readState(&State::m_paused); }
uint32_t pauseCount() { return readState(&State::m_pauses); }
uint32_t resumeCount() { return readState(&State::m_resumes); }
std::optional<bool> ftpTracking() { return readState(&State::m_ftp); }
std::optional<bool> dhcpTracking() { return readState(&State::m_dhcp); }
std::optional<bool> winsTracking() { return readState(&State::m_wins); }
std::vector<StartOnLoadCall> startOnLoadCalls() { return readState(&State::m_startOnLoad); }
std::vector<PacketRule> installedPacketRules() { return readState(&State::m_installedPacketRules); }
bool activeFromBoot() { return readState(&State::m_bootActive); }
std::vector<TRELFW::Connection> connections() { return readState(&State::m_connections); }
std::vector<BreakConnectionCall> breakConnectionCalls() { return readState(&State::m_breaks); }

std::vector<ApplicationRule> installedApplicationRules() {
  State& s = state();
  Hold hold(s.m_lock);
  // A plain copy would still share the groups, and paths added later would show in it; snapshot
  // gives each rule its group as it is now.
  return snapshot(s.m_installedApplicationRules);
}

// Unlike Stop it does not wait. m_inFlight is left alone because callbacks still running lower it
// themselves when they return.
void reboot() {
  State& s = state();
  Hold hold(s.m_lock);
  s.m_started = s.m_stopping = s.m_paused = false;
  s.m_callbacks = {};
  keepPersistentRules(s);
  // The callbacks are already dropped, so boot-time rules decide without asking or notifying
  // anyone.
  s.m_bootActive = !s.m_startOnLoad.empty() && s.m_startOnLoad.back().enabled;
  s.m_connections.clear();
  s.m_openPorts.clear();
}

void addConnection(const TRELFW::Connection& connection) {
  State& s = state();
  Hold hold(s.m_lock);
  s.m_connections.push_back(connection);
}

void addOpenPort(const TRELFW::OpenPort& port) {
  State& s = state();
  Hold hold(s.m_lock);
  s.m_openPorts.push_back(port);
}

// Empties the open ports as well; list objects handed out earlier keep their copies.
void clearConnections() {
  State& s = state();
  Hold hold(s.m_lock);
  s.m_connections.clear();
  s.m_openPorts.clear();
}

void setTrafficLastDay(uint64_t first, uint64_t second) {
  State& s = state();
  Hold hold(s.m_lock);
  s.m_trafficFirst = first;
  s.m_trafficSecond = second;
}

// A walk already begun keeps its snapshot; the new items appear at the next
// AppStatistics_GetItemCount.
void setAppStatistics(std::vector<AppStatistic> items) {
  State& s = state();
  Hold hold(s.m_lock);
  s.m_appStatistics = std::move(items);
}

}  // namespace trelsim
