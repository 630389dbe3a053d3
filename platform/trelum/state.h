// Inner state of the network filter stand-in, shared by its source files. One lock
// guards all of it; callbacks are called with the lock released.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "include/solvik/common/helpers/thread_annotations.h"
#include "platform/trelum/control.h"

namespace trelsim::detail {

class VESK_CAPABILITY("mutex") Mutex {
 public:
  void lock() VESK_ACQUIRE() { m_mutex.lock(); }
  void unlock() VESK_RELEASE() { m_mutex.unlock(); }
  // The bodies that runCall and createObject hand a locked State run with the lock
  // held; the analysis does not follow a lambda into its caller's lock, so they say so.
  void assertHeld() const VESK_ASSERT_CAPABILITY(this) {}

 private:
  std::mutex m_mutex;
};

// Held for a scope; the in-flight wait of Stop releases and retakes it.
class VESK_SCOPED_CAPABILITY Hold {
 public:
  explicit Hold(Mutex& mutex) VESK_ACQUIRE(mutex) : m_mutex(mutex) { m_mutex.lock(); }
  ~Hold() VESK_RELEASE() {
    if (m_held) m_mutex.unlock();
  }
  Hold(const Hold&) = delete;
  Hold& operator=(const Hold&) = delete;
  void lock() VESK_ACQUIRE() {
    m_mutex.lock();
    m_held = true;
  }
  void unlock() VESK_RELEASE() {
    m_held = false;
    m_mutex.unlock();
  }

 private:
  Mutex& m_mutex;
  bool m_held = true;
};

// One object a _Create call handed out. Deleted objects stay (retired) until reset, so
// a stale handle is told apart from a fresh one at the same address.
struct Object {
  explicit Object(Kind kind) : m_kind(kind) {}
  virtual ~Object() = default;
  Kind m_kind;
  uint32_t m_serial = 0;
  bool m_deleted = false;
};

template <Kind K, class Value>
struct ValueObject final : Object {
  static constexpr Kind kKind = K;
  ValueObject() : Object(K) {}
  Value m_value{};
};

// Rules inside the stand-in keep the live group (ApplicationRule::group is the group
// handle's own shared state, viewed as const); the face hands out copies.
struct GroupHolder {
  std::shared_ptr<Group> m_group;
};

using ApplicationRulesObject = ValueObject<Kind::kApplicationRules, std::vector<ApplicationRule>>;
using ApplicationRuleObject = ValueObject<Kind::kApplicationRule, ApplicationRule>;
using ElementObject = ValueObject<Kind::kApplicationRuleElement, Element>;
using GroupObject = ValueObject<Kind::kApplicationRuleGroup, GroupHolder>;
using PacketRulesObject = ValueObject<Kind::kPacketRules, std::vector<PacketRule>>;
using PacketRuleObject = ValueObject<Kind::kPacketRule, PacketRule>;
using AddressesObject = ValueObject<Kind::kRuleAddresses, Addresses>;
using AddressObject = ValueObject<Kind::kRuleAddress, Address>;
using PortsObject = ValueObject<Kind::kRulePorts, Ports>;
using PortObject = ValueObject<Kind::kRulePort, Port>;
using MacAddressesObject = ValueObject<Kind::kRuleMACAddresses, std::vector<MacAddress>>;
using MacAddressObject = ValueObject<Kind::kRuleMACAddress, MacAddress>;
using ConnectionListObject = ValueObject<Kind::kConnectionList, std::vector<TRELFW::Connection>>;
using OpenPortListObject = ValueObject<Kind::kOpenPortList, std::vector<TRELFW::OpenPort>>;

struct Callbacks {
  TRELFW::PacketRuleNotifyCallback m_packet = nullptr;
  void* m_packetContext = nullptr;
  TRELFW::ApplicationRuleNotifyCallback m_application = nullptr;
  void* m_applicationContext = nullptr;
  TRELFW::ConnectionNotifyCallback m_connection = nullptr;
  void* m_connectionContext = nullptr;
};

struct PendingFailure {
  uint32_t m_countdown;
  TRELUM::OpResult m_result;
};

struct State {
  Mutex m_lock;
  std::condition_variable_any m_idle;  // callbacks in flight dropped to 0

  std::map<const void*, std::unique_ptr<Object>> m_objects VESK_GUARDED_BY(m_lock);
  uint32_t m_serials[kKindCount] VESK_GUARDED_BY(m_lock) = {};
  std::vector<Call> m_calls VESK_GUARDED_BY(m_lock);
  std::map<std::string, std::vector<PendingFailure>> m_failures VESK_GUARDED_BY(m_lock);
  std::map<ListKind, TRELUM::OpResult> m_sizeFailures VESK_GUARDED_BY(m_lock);
  std::map<std::pair<ListKind, uint32_t>, TRELUM::OpResult> m_itemFailures VESK_GUARDED_BY(m_lock);
  std::map<uint32_t, TRELUM::OpResult> m_obtainFailures VESK_GUARDED_BY(m_lock);

  bool m_started VESK_GUARDED_BY(m_lock) = false;
  bool m_stopping VESK_GUARDED_BY(m_lock) = false;
  bool m_paused VESK_GUARDED_BY(m_lock) = false;
  bool m_bootActive VESK_GUARDED_BY(m_lock) = false;
  uint32_t m_pauses VESK_GUARDED_BY(m_lock) = 0;
  uint32_t m_resumes VESK_GUARDED_BY(m_lock) = 0;
  std::optional<bool> m_ftp VESK_GUARDED_BY(m_lock);
  std::optional<bool> m_dhcp VESK_GUARDED_BY(m_lock);
  std::optional<bool> m_wins VESK_GUARDED_BY(m_lock);
  std::vector<StartOnLoadCall> m_startOnLoad VESK_GUARDED_BY(m_lock);
  Callbacks m_callbacks VESK_GUARDED_BY(m_lock);
  uint32_t m_inFlight VESK_GUARDED_BY(m_lock) = 0;
  std::function<void(uint32_t)> m_stopWaitHook VESK_GUARDED_BY(m_lock);

  std::vector<ApplicationRule> m_installedApplicationRules VESK_GUARDED_BY(m_lock);
  std::vector<PacketRule> m_installedPacketRules VESK_GUARDED_BY(m_lock);

  std::vector<TRELFW::Connection> m_connections VESK_GUARDED_BY(m_lock);
  std::vector<TRELFW::OpenPort> m_openPorts VESK_GUARDED_BY(m_lock);
  uint64_t m_trafficFirst VESK_GUARDED_BY(m_lock) = 0;
  uint64_t m_trafficSecond VESK_GUARDED_BY(m_lock) = 0;
  std::vector<AppStatistic> m_appStatistics VESK_GUARDED_BY(m_lock);
  std::vector<AppStatistic> m_appSnapshot VESK_GUARDED_BY(m_lock);
  uint32_t m_appCursor VESK_GUARDED_BY(m_lock) = 0;
  TRELUM::OpResult m_breakResult VESK_GUARDED_BY(m_lock) = 0;
  std::vector<BreakConnectionCall> m_breaks VESK_GUARDED_BY(m_lock);
};

State& state();

// ---- the objects (the caller holds the lock) ----
std::string handleText(State& s, const void* handle) VESK_REQUIRES(s.m_lock);
// A live object of the kind behind `handle`; null for a null handle (the call answers
// 2) and for a handle that is not a live object of that kind (a fault, then 2 as well).
Object* findObject(State& s, const void* handle, Kind kind, const char* function) VESK_REQUIRES(s.m_lock);
template <class T>
T* find(State& s, const void* handle, const char* function) VESK_REQUIRES(s.m_lock) {
  return static_cast<T*>(findObject(s, handle, T::kKind, function));
}
// A new registered object of the type.
template <class T>
T* make(State& s) VESK_REQUIRES(s.m_lock) {
  auto object = std::make_unique<T>();
  T* raw = object.get();
  raw->m_serial = ++s.m_serials[static_cast<uint32_t>(T::kKind)];
  s.m_objects[raw] = std::move(object);
  return raw;
}
// Ends an object (it stays known as deleted); a fault when it is not live of that kind.
TRELUM::OpResult retire(State& s, const void* handle, Kind kind, const char* function) VESK_REQUIRES(s.m_lock);

// An injected failure for this call of `function`, if one is due.
bool takeFailure(State& s, const std::string& function, TRELUM::OpResult* result) VESK_REQUIRES(s.m_lock);

// Arguments of the log, built under the lock (handles need their names).
class Arguments {
 public:
  explicit Arguments(State& s) : m_state(s) {}
  // Arguments are built only inside runCall and createObject, with the lock held.
  Arguments& handle(const void* h) VESK_NO_THREAD_SAFETY_ANALYSIS;
  Arguments& number(uint64_t value);
  Arguments& hex(uint64_t value);
  Arguments& flag(bool value);
  Arguments& text(const char16_t* value);
  Arguments& ip(const IPADDR::IP* value);
  Arguments& bytes(const void* data, uint32_t length);
  const std::string& str() const { return m_text; }

 private:
  void separate();
  State& m_state;
  std::string m_text;
};

// One logged call that answers a result: the arguments described, an injected failure
// answered in place of the body, the call appended to the log.
template <class Describe, class Body>
TRELUM::OpResult runCall(const char* function, Describe describe, Body body) {
  State& s = state();
  Hold hold(s.m_lock);
  Arguments arguments(s);
  describe(arguments);
  TRELUM::OpResult result;
  if (!takeFailure(s, function, &result)) result = body(s);
  s.m_calls.push_back({function, arguments.str(), result, ""});
  return result;
}

// One logged _Delete of a live object of type T.
template <class T>
TRELUM::OpResult deleteObject(const char* function, const void* handle) {
  return runCall(function, [&](Arguments& a) { a.handle(handle); }, [&](State& s) {
    s.m_lock.assertHeld();
    return retire(s, handle, T::kKind, function);
  });
}

// One logged AddItemToBack: a copy of the item's value appended to the list's.
template <class ListObject, class ItemObject>
TRELUM::OpResult addItem(const char* fn, void* listHandle, const void* itemHandle) {
  return runCall(fn, [&](Arguments& a) { a.handle(listHandle).handle(itemHandle); }, [&](State& s) -> TRELUM::OpResult {
    s.m_lock.assertHeld();
    auto* list = find<ListObject>(s, listHandle, fn);
    auto* item = find<ItemObject>(s, itemHandle, fn);
    if (!list || !item) return TRELUM::kInvalidArgument;
    list->m_value.push_back(item->m_value);
    return 0;
  });
}

// One logged _Create of an object of type T; `init` fills it. Null when a failure is
// injected or `accept` refuses the arguments (logged with 2).
template <class T, class Describe, class Init>
T* createObject(const char* function, Describe describe, bool accept, Init init) {
  State& s = state();
  Hold hold(s.m_lock);
  Arguments arguments(s);
  describe(arguments);
  TRELUM::OpResult result = 0;
  T* object = nullptr;
  if (!takeFailure(s, function, &result)) {
    if (accept) {
      object = make<T>(s);
      init(*object);
    } else {
      result = TRELUM::kInvalidArgument;
    }
  }
  s.m_calls.push_back({function, arguments.str(), result, object ? handleText(s, object) : "null"});
  return object;
}

// ---- matching and values ----
bool validIp(const IPADDR::IP& ip);
bool sameIp(const IPADDR::IP& a, const IPADDR::IP& b);
// -1, 0, 1 for two addresses of one version.
int compareIp(const IPADDR::IP& a, const IPADDR::IP& b);
bool validDirection(uint32_t direction);
Addresses concatenate(const std::vector<Addresses>& sets);
// Rules as the face shows them: their groups copied as they are now.
ApplicationRule snapshot(const ApplicationRule& rule);
std::vector<ApplicationRule> snapshot(const std::vector<ApplicationRule>& rules);

// Whether the calling thread runs one of the registered callbacks now; a scope marks it.
bool insideCallback();
class CallbackScope {
 public:
  CallbackScope();
  ~CallbackScope();
  CallbackScope(const CallbackScope&) = delete;
  CallbackScope& operator=(const CallbackScope&) = delete;
};

// Drops the non-persistent installed rules.
void keepPersistentRules(State& s) VESK_REQUIRES(s.m_lock);
void resetFilter(State& s) VESK_REQUIRES(s.m_lock);

}  // namespace trelsim::detail
