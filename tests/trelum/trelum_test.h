// Shared by the filter stand-in's tests: a fixture, callbacks that record what the
// filter hands them, and small builders that make rules through the library's own calls
// (and delete every object they made).
#pragma once

#include <cstring>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/oru/control.h"
#include "platform/trelum/control.h"
#include "support/vesk_test.h"
#include "vesk_platform/trelum.h"

namespace treltest {

// What one callback was handed, copied during the call.
struct Seen {
  // The kind has no default, so each callback must state it. Other members keep their defaults
  // where a callback does not fill them: a packet record has no pid or path, and a connection
  // record no name, flags or user data.
  explicit Seen(trelsim::CallbackKind k) : kind(k) {}
  trelsim::CallbackKind kind;
  std::u16string name;
  std::u16string path;
  uint32_t pid = 0;
  bool blocked = false;
  bool learning = false;
  bool offline = false;
  std::vector<uint8_t> userData;
  uint16_t firstPort = 0;
  uint16_t secondPort = 0;
};

// Shared by the three callbacks and the test. The lock covers seen only; onApplication reads
// answer and during without it, so a test should set both before the plays that use them begin.
struct Recorder {
  std::mutex lock;
  std::vector<Seen> seen;
  TRELFW::RuleCallbackResult answer = TRELFW::CallbackPass;
  // Runs inside the application callback, before it answers (the thread tests' latch).
  std::function<void()> during;

  // Returns a copy made under the lock, so the caller can look through it while further callbacks
  // are being recorded.
  std::vector<Seen> all() {
    std::lock_guard<std::mutex> g(lock);
    return seen;
  }
  void add(Seen s) {
    std::lock_guard<std::mutex> g(lock);
    seen.push_back(std::move(s));
  }
};

// A null name or path becomes an empty string, since building a std::u16string from a null pointer
// is undefined.
inline std::u16string text(const char16_t* p) { return p ? std::u16string(p) : std::u16string(); }

// Null data gives an empty vector whatever the length says, so a rule without user data compares
// equal to an empty vector.
inline std::vector<uint8_t> bytes(const void* data, uint32_t length) {
  auto* b = static_cast<const uint8_t*>(data);
  return data ? std::vector<uint8_t>(b, b + length) : std::vector<uint8_t>();
}

// The context is the Recorder that was passed to Start next to this callback. Strings and user
// data are copied into the record here, so the test can read them after the call has returned.
inline void onPacket(void* context, const TRELFW::PacketRuleNotify* n) {
  const TRELFW::PacketRuleNotify copy = *n;
  Seen s(trelsim::CallbackKind::kPacket);
  s.name = text(copy.RuleName);
  s.blocked = copy.Blocked;
  s.offline = copy.Offline;
  s.userData = bytes(copy.UserData, copy.UserDataLength);
  s.firstPort = copy.FirstPort;
  s.secondPort = copy.SecondPort;
  static_cast<Recorder*>(context)->add(s);
}

// Serves both application kinds: the learning flag in the notification decides which one is
// recorded. The return value settles the verdict of an ask rule.
inline TRELFW::RuleCallbackResult onApplication(void* context, const TRELFW::ApplicationRuleNotify* n) {
  auto* recorder = static_cast<Recorder*>(context);
  const TRELFW::ApplicationRuleNotify copy = *n;
  Seen s(copy.LearningMode ? trelsim::CallbackKind::kApplicationLearning : trelsim::CallbackKind::kApplicationNotify);
  s.name = text(copy.RuleName);
  s.path = text(copy.ApplicationPath);
  s.pid = copy.ProcessId;
  s.blocked = copy.Blocked;
  s.learning = copy.LearningMode;
  s.offline = copy.Offline;
  s.userData = bytes(copy.UserData, copy.UserDataLength);
  s.firstPort = copy.FirstPort;
  s.secondPort = copy.SecondPort;
  // Recorded before during runs, so a test that holds the callback there can already see the
  // entry. The lock is free again by then, and other threads can go on recording.
  recorder->add(s);
  if (recorder->during) recorder->during();
  return recorder->answer;
}

// Stores the remote port as the first port and the local one as the second, the same order in
// which the application notification delivers them.
inline void onConnection(void* context, const TRELFW::ConnectionNotify* n) {
  const TRELFW::ConnectionNotify copy = *n;
  Seen s(trelsim::CallbackKind::kConnection);
  s.pid = copy.ProcessId;
  s.firstPort = copy.RemotePort;
  s.secondPort = copy.LocalPort;
  static_cast<Recorder*>(context)->add(s);
}

class TrelumTest : public vesktest::VeskTest {
 protected:
  // One recorder is the context of all three callbacks, so the records of different kinds end up
  // in a single sequence and their order can be compared.
  TRELUM::OpResult start() {
    return TRELFW::Start(&orusim::locator(), &onPacket, &m_recorder, &onApplication, &m_recorder, &onConnection,
                         &m_recorder);
  }
  // Started and resumed, so that plays are filtered.
  void startFiltering() {
    // ASSERT_EQ returns from the function it stands in, so a failed start skips the resume.
    ASSERT_EQ(start(), 0u);
    ASSERT_EQ(TRELFW::Resume(), 0u);
  }
  void TearDown() override {
    // Must come before the fixture is destroyed, because the filter holds pointers to m_recorder.
    // The check covers tests that have already stopped the filter.
    if (trelsim::started()) TRELFW::Stop();
    VeskTest::TearDown();
  }

  Recorder m_recorder;
};

// ---- builders: each makes its objects through the library and deletes them ----

struct PortSpec {
  // The order of the bounds is not checked, so the caller has to keep low at or below high.
  uint16_t low;
  uint16_t high;  // == low: a single port
};

// Returns a list that the caller must delete. An empty vector gives an empty list, which is why
// the callers test for that first and then leave the condition unset.
inline TRELFW::RulePorts* makePorts(const std::vector<PortSpec>& specs) {
  TRELFW::RulePorts* list = TRELFW::RulePorts_Create();
  for (const PortSpec& p : specs) {
    // The kind is fixed at creation and the setter below has to fit it: {1500, 1500} makes a
    // single port, {1000, 2000} a range.
    TRELFW::RulePort* port = TRELFW::RulePort_Create(p.low == p.high ? TRELFW::PortSingle : TRELFW::PortRange);
    if (p.low == p.high) {
      TRELFW::RulePort_SetSinglePort(port, p.low);
    } else {
      TRELFW::RulePort_SetPortRange(port, p.low, p.high);
    }
    TRELFW::RulePorts_AddItemToBack(list, port);
    TRELFW::RulePort_Delete(port);
  }
  return list;
}

// Puts all hosts into a single address object instead of one object per host. The returned list
// belongs to the caller.
inline TRELFW::RuleAddresses* makeHosts(const std::vector<IPADDR::IP>& hosts) {
  TRELFW::RuleAddresses* list = TRELFW::RuleAddresses_Create();
  TRELFW::RuleAddress* address = TRELFW::RuleAddress_Create(TRELFW::AddressHost);
  for (const IPADDR::IP& ip : hosts) TRELFW::RuleAddress_AddHostIP(address, &ip);
  TRELFW::RuleAddresses_AddItemToBack(list, address);
  TRELFW::RuleAddress_Delete(address);
  return list;
}

// An empty optional or vector means that the setter is not called and the library's own default
// stays. An element left entirely blank matches every play it is used with in the play tests.
struct ElementSpec {
  std::optional<uint8_t> protocol;
  std::optional<uint32_t> streamDirection;
  std::optional<uint32_t> packetDirection;
  std::vector<PortSpec> remotePorts;
  std::vector<IPADDR::IP> remoteHosts;
  std::optional<uint8_t> icmpType;
  bool active = true;
};

// The caller owns the returned element. Port and address lists are made, handed over and deleted
// within their own blocks.
inline TRELFW::ApplicationRuleElement* makeElement(const ElementSpec& e) {
  TRELFW::ApplicationRuleElement* element = TRELFW::ApplicationRuleElement_Create();
  if (e.protocol) TRELFW::ApplicationRuleElement_SetIPProtocol(element, *e.protocol);
  if (e.streamDirection) TRELFW::ApplicationRuleElement_SetStreamDirection(element, *e.streamDirection);
  if (e.packetDirection) TRELFW::ApplicationRuleElement_SetPacketDirection(element, *e.packetDirection);
  if (!e.remotePorts.empty()) {
    TRELFW::RulePorts* ports = makePorts(e.remotePorts);
    TRELFW::ApplicationRuleElement_SetTCPUDPRemotePorts(element, ports);
    TRELFW::RulePorts_Delete(ports);
  }
  if (!e.remoteHosts.empty()) {
    TRELFW::RuleAddresses* hosts = makeHosts(e.remoteHosts);
    TRELFW::ApplicationRuleElement_SetRemoteAddresses(element, hosts);
    TRELFW::RuleAddresses_Delete(hosts);
  }
  if (e.icmpType) TRELFW::ApplicationRuleElement_SetICMPType(element, *e.icmpType);
  // Set in either case, so the outcome does not depend on the state in which the library creates
  // an element.
  TRELFW::ApplicationRuleElement_SetIsActive(element, e.active);
  return element;
}

// Has no enabled switch, unlike PacketRuleSpec: addAppRule enables each rule it makes. Only an
// element can be turned off.
struct AppRuleSpec {
  std::u16string name;
  std::optional<uint32_t> pid;
  std::vector<std::u16string> groupPaths;  // bound to a group when not empty
  std::optional<uint32_t> reaction;
  bool log = false;
  std::vector<uint8_t> userData;
  bool persistent = false;
  std::vector<ElementSpec> elements;
};

// Makes 32 bytes with the given word in the first four, in the machine's byte order, and zeros
// after it. userData(7) begins 07 00 00 00 on a little-endian machine. Different words let a test
// tell whose data arrived.
inline std::vector<uint8_t> userData(uint32_t word0) {
  std::vector<uint8_t> data(32, 0);
  std::memcpy(data.data(), &word0, 4);
  return data;
}

// Adds the rule to the list; the rule and its group are deleted again.
inline void addAppRule(TRELFW::ApplicationRules* list, const AppRuleSpec& spec) {
  TRELFW::ApplicationRule* rule = TRELFW::ApplicationRule_Create();
  TRELFW::ApplicationRule_SetIsEnabled(rule, true);
  if (!spec.name.empty()) TRELFW::ApplicationRule_SetName(rule, spec.name.c_str());
  // Tests whether an id was given, not its value, so a process id of 0 would also bind the rule.
  if (spec.pid) {
    TRELFW::ApplicationRule_SetIsPID(rule, true);
    TRELFW::ApplicationRule_SetPID(rule, *spec.pid);
  }
  // Declared outside the block because the group must last until the rule is finished; it is
  // deleted last, after the rule that refers to it.
  TRELFW::ApplicationRuleGroup* group = nullptr;
  if (!spec.groupPaths.empty()) {
    group = TRELFW::ApplicationRuleGroup_Create();
    for (const std::u16string& path : spec.groupPaths) TRELFW::ApplicationRuleGroup_AddApplication(group, path.c_str());
    TRELFW::ApplicationRule_SetApplicationGroup(rule, group);
    // The flag is needed besides the group itself, just as SetIsPID accompanies SetPID above.
    TRELFW::ApplicationRule_SetIsApplicationGroup(rule, true);
  }
  if (spec.reaction) TRELFW::ApplicationRule_SetReaction(rule, *spec.reaction);
  if (!spec.userData.empty())
    TRELFW::ApplicationRule_SetUserData(rule, spec.userData.data(), uint32_t(spec.userData.size()));
  if (spec.log) TRELFW::ApplicationRule_SetIsLog(rule, true);
  if (spec.persistent) TRELFW::ApplicationRule_SetIsPersistent(rule, true);
  for (const ElementSpec& e : spec.elements) {
    TRELFW::ApplicationRuleElement* element = makeElement(e);
    TRELFW::ApplicationRule_AddElementToBack(rule, element);
    TRELFW::ApplicationRuleElement_Delete(element);
  }
  // Added only once the rule is complete, so the list receives its name, binding and elements
  // together.
  TRELFW::ApplicationRules_AddItemToBack(list, rule);
  TRELFW::ApplicationRule_Delete(rule);
  if (group) TRELFW::ApplicationRuleGroup_Delete(group);
}

// The same convention as for elements: what is left empty is not set on the rule. A spec with only
// a reaction therefore applies to every play.
struct PacketRuleSpec {
  std::u16string name;
  std::optional<uint8_t> protocol;
  std::optional<uint32_t> packetDirection;
  std::optional<uint32_t> streamDirection;
  std::vector<PortSpec> localPorts;
  std::vector<PortSpec> remotePorts;
  std::vector<IPADDR::IP> remoteHosts;
  std::vector<IPADDR::IP> localHosts;
  std::optional<uint32_t> reaction;
  std::optional<uint8_t> ttl;
  bool enabled = true;
  bool log = false;
  std::vector<uint8_t> userData;
  bool persistent = false;
};

inline void addPacketRule(TRELFW::PacketRules* list, const PacketRuleSpec& spec) {
  TRELFW::PacketRule* rule = TRELFW::PacketRule_Create();
  // Set in either case, so that a spec can also produce a disabled rule that is still in the list.
  TRELFW::PacketRule_SetIsEnabled(rule, spec.enabled);
  if (!spec.name.empty()) TRELFW::PacketRule_SetName(rule, spec.name.c_str());
  if (spec.protocol) TRELFW::PacketRule_SetIPProtocol(rule, *spec.protocol);
  if (spec.packetDirection) TRELFW::PacketRule_SetPacketDirection(rule, *spec.packetDirection);
  if (spec.streamDirection) TRELFW::PacketRule_SetStreamDirection(rule, *spec.streamDirection);
  if (!spec.localPorts.empty()) {
    TRELFW::RulePorts* ports = makePorts(spec.localPorts);
    TRELFW::PacketRule_SetTCPUDPLocalPorts(rule, ports);
    TRELFW::RulePorts_Delete(ports);
  }
  if (!spec.remotePorts.empty()) {
    TRELFW::RulePorts* ports = makePorts(spec.remotePorts);
    TRELFW::PacketRule_SetTCPUDPRemotePorts(rule, ports);
    TRELFW::RulePorts_Delete(ports);
  }
  if (!spec.remoteHosts.empty()) {
    TRELFW::RuleAddresses* hosts = makeHosts(spec.remoteHosts);
    TRELFW::PacketRule_SetRemoteAddresses(rule, hosts);
    TRELFW::RuleAddresses_Delete(hosts);
  }
  if (!spec.localHosts.empty()) {
    TRELFW::RuleAddresses* hosts = makeHosts(spec.localHosts);
    TRELFW::PacketRule_SetLocalAddresses(rule, hosts);
    TRELFW::RuleAddresses_Delete(hosts);
  }
  // Without a reaction the setter is skipped. The play table uses this to check what a rule does
  // by default.
  if (spec.reaction) TRELFW::PacketRule_SetReaction(rule, *spec.reaction);
  if (spec.ttl) TRELFW::PacketRule_SetTTL(rule, *spec.ttl);
  if (!spec.userData.empty())
    TRELFW::PacketRule_SetUserData(rule, spec.userData.data(), uint32_t(spec.userData.size()));
  if (spec.log) TRELFW::PacketRule_SetIsLog(rule, true);
  if (spec.persistent) TRELFW::PacketRule_SetIsPersistent(rule, true);
  TRELFW::PacketRules_AddItemToBack(list, rule);
  TRELFW::PacketRule_Delete(rule);
}

// Installs the two lists (either may be empty) and deletes them.
inline TRELUM::OpResult install(const std::vector<AppRuleSpec>& apps, const std::vector<PacketRuleSpec>& packets) {
  TRELFW::ApplicationRules* appList = TRELFW::ApplicationRules_Create();
  for (const AppRuleSpec& a : apps) addAppRule(appList, a);
  TRELFW::PacketRules* packetList = TRELFW::PacketRules_Create();
  for (const PacketRuleSpec& p : packets) addPacketRule(packetList, p);
  // Both calls are made even if the first one fails, so the packet rules are handed over in any
  // case.
  TRELUM::OpResult a = TRELFW::SetApplicationRules(appList);
  TRELUM::OpResult p = TRELFW::SetPacketRules(packetList);
  // The lists were made here and are deleted on every path, as there is no early return between
  // creating them and this point.
  TRELFW::ApplicationRules_Delete(appList);
  TRELFW::PacketRules_Delete(packetList);
  // 0 means success. If both calls fail, the application result is returned and the packet result
  // is dropped.
  return a ? a : p;
}

}  // namespace treltest
