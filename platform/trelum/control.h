// Control face of the network filter stand-in (trelum.dll and trelrule.dll, see
// vesk_platform/trelum.h): the objects the module made, the rules it installed, the
// calls it made with their arguments, failures to inject, connections to play through
// the filter and notifications to fire. Reset with the simulated Windows
// (winsim::reset()). The system itself never includes this file.
//
// How a played connection is decided (connect):
//   1. Not started, or paused: it passes unfiltered. After reboot() with StartOnLoad
//      (true, ...) the persistent rules apply from boot until Start, without callbacks.
//   2. The packet rules in order: the first enabled rule that matches the protocol,
//      the packet and stream directions, the ports, the local and remote addresses,
//      the ICMP type and code and the TTL decides. Skip goes on to the application
//      rules; a rule whose reaction was never set passes. A matching rule with the log
//      flag and user data calls the packet callback (offline byte: the rule is
//      persistent).
//   3. The application rules in order, each enabled and bound as it says (to the
//      play's pid when IsPID, to a group holding the play's image path, compared without
//      regard to case, when IsApplicationGroup; otherwise to every process): the first
//      active element that matches decides by the rule's reaction. Ask calls the
//      application callback in learning mode and its answer decides (no callback:
//      pass); a logged rule with user data calls it in notify mode.
//   4. Otherwise it passes.
// A passed connection joins the connection list and calls the connection callback.
//
// Matching: an unset value matches everything; 0 as a protocol is any protocol;
// direction 3 is both. Port lists restrict TCP and UDP plays (a play of another
// protocol does not match a rule with a port list); the ICMP type and code restrict
// ICMP and ICMPv6 plays only. An address list is the concatenation of every list the
// rule was given; empty is every address. Hosts and ranges compare by version and
// value (ranges inclusive), subnets by the bits under the mask; IPv6 zones compare as
// text, an empty zone being "0".
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "vesk_platform/trelum.h"

namespace trelsim {

void reset();

// ---- objects ----
enum class Kind : uint32_t {
  kApplicationRules,
  kApplicationRule,
  kApplicationRuleElement,
  kApplicationRuleGroup,
  kPacketRules,
  kPacketRule,
  kRuleAddresses,
  kRuleAddress,
  kRulePorts,
  kRulePort,
  kRuleMACAddresses,
  kRuleMACAddress,
  kConnectionList,
  kOpenPortList,
};
inline constexpr uint32_t kKindCount = 14;
const char* kindName(Kind kind);

// Objects made and not yet deleted, of one kind or of all. A handle used after its
// _Delete, of another kind, or never handed out is a stand-in fault (winsim::reportFault).
uint32_t liveObjects(Kind kind);
uint32_t liveObjects();

// ---- what the objects hold (every setter's value is optional: never set is not 0) ----
struct Port {
  uint32_t kind = 0;
  std::optional<uint16_t> low;   // the single port, or the range's low end
  std::optional<uint16_t> high;  // the range's high end
};
struct Address {
  uint32_t kind = 0;
  std::vector<IPADDR::IP> hosts;      // host kind
  std::optional<IPADDR::IP> first;    // subnet: the address; range: the first
  std::optional<IPADDR::IP> second;   // subnet: the mask; range: the last
};
struct MacAddress {
  uint32_t kind = 0;
  std::optional<uint64_t> first;   // the address, or the range's first
  std::optional<uint64_t> second;  // the range's last, or the mask
};
using Ports = std::vector<Port>;
using Addresses = std::vector<Address>;

struct Element {
  std::optional<uint32_t> streamDirection;
  std::optional<uint32_t> packetDirection;
  std::optional<uint8_t> protocol;
  std::optional<uint8_t> icmpType;
  std::optional<uint8_t> icmpCode;
  std::optional<uint32_t> socketType;
  std::optional<bool> active;
  std::optional<Ports> localPorts;
  std::optional<Ports> remotePorts;
  std::vector<Addresses> remoteAddressSets;  // one per set call
  Addresses remoteAddresses() const;         // their concatenation
};

struct Group {
  uint32_t serial = 0;  // the group handle's number (groupName)
  std::vector<std::u16string> paths;
};

struct ApplicationRule {
  std::optional<bool> isApplicationName;
  std::optional<bool> isCommandLine;
  std::optional<bool> isPid;
  std::optional<uint32_t> pid;
  std::optional<bool> checkHash;
  std::optional<bool> enabled;
  std::optional<std::vector<uint8_t>> userData;
  std::optional<bool> log;
  std::optional<std::u16string> name;
  std::optional<uint32_t> reaction;
  std::optional<bool> isApplicationGroup;
  std::optional<bool> persistent;
  std::vector<Element> elements;
  // Shared with the group: paths added to the group later show here. What the face
  // hands out is a copy of the group as it is at that moment.
  std::shared_ptr<const Group> group;
};

struct PacketRule {
  std::optional<uint32_t> packetDirection;
  std::optional<uint32_t> streamDirection;
  std::optional<uint8_t> protocol;
  std::optional<uint8_t> icmpType;
  std::optional<uint8_t> icmpCode;
  std::optional<uint8_t> ttl;
  std::optional<bool> enabled;
  std::optional<std::u16string> name;
  std::optional<uint32_t> reaction;
  std::optional<bool> log;
  std::optional<std::vector<uint8_t>> userData;
  std::optional<bool> persistent;
  std::optional<Ports> localPorts;
  std::optional<Ports> remotePorts;
  std::vector<Addresses> remoteAddressSets;
  std::vector<Addresses> localAddressSets;
  Addresses remoteAddresses() const;
  Addresses localAddresses() const;
};

// What a live handle holds now. A handle that is not live of that kind is a fault and
// gives the empty value.
ApplicationRule applicationRuleOf(const TRELFW::ApplicationRule* rule);
std::vector<ApplicationRule> applicationRulesOf(const TRELFW::ApplicationRules* rules);
Element elementOf(const TRELFW::ApplicationRuleElement* element);
Group groupOf(const TRELFW::ApplicationRuleGroup* group);
PacketRule packetRuleOf(const TRELFW::PacketRule* rule);
std::vector<PacketRule> packetRulesOf(const TRELFW::PacketRules* rules);
Addresses addressesOf(const TRELFW::RuleAddresses* addresses);
Address addressOf(const TRELFW::RuleAddress* address);
Ports portsOf(const TRELFW::RulePorts* ports);
Port portOf(const TRELFW::RulePort* port);
std::vector<MacAddress> macAddressesOf(const TRELFW::RuleMACAddresses* addresses);
MacAddress macAddressOf(const TRELFW::RuleMACAddress* address);

// ---- the filter ----
bool started();
bool paused();
uint32_t pauseCount();
uint32_t resumeCount();
std::optional<bool> ftpTracking();
std::optional<bool> dhcpTracking();
std::optional<bool> winsTracking();
struct StartOnLoadCall {
  bool enabled;
  uint32_t word;
};
std::vector<StartOnLoadCall> startOnLoadCalls();
// The lists installed with SetApplicationRules / SetPacketRules (persistent ones survive
// Stop and reboot).
std::vector<ApplicationRule> installedApplicationRules();
std::vector<PacketRule> installedPacketRules();
// The machine restarts: a started filter is gone without waiting, only persistent rules
// stay, and they apply from boot when the last StartOnLoad asked for it.
void reboot();
// Whether the persistent rules apply now (after reboot, until Start).
bool activeFromBoot();

// ---- the call log ----
struct Call {
  std::string function;
  std::string arguments;  // handles as kind#number ("rule#2"), addresses as text
  TRELUM::OpResult result;
  std::string handle;     // what a _Create or Get*List gave ("" for other calls, "null")
};
std::vector<Call> calls();
// One line per call: "Function(arguments) = result" or "Function(arguments) -> handle".
std::vector<std::string> callLines();
// The names of the calls in order.
std::vector<std::string> callNames();
void clearCalls();
// The name a handle goes by in the log ("appRule#2"; "null"; "unknown" for one never
// handed out).
std::string handleName(const void* handle);

// ---- failures ----
// The `nth` call from now (1 = the next) of `function` answers `result` and does
// nothing else; for a _Create function it answers null.
void failCall(const std::string& function, uint32_t nth, TRELUM::OpResult result = TRELUM::kFailed);
enum class ListKind { kConnections, kOpenPorts };
// The next GetSize of that kind of list answers `result`.
void failListSize(ListKind list, TRELUM::OpResult result);
// The next GetItem of that kind at `index` answers `result`.
void failListItem(ListKind list, uint32_t index, TRELUM::OpResult result);
// The Obtain of the snapshot's item `index` answers `result`.
void failObtain(uint32_t index, TRELUM::OpResult result);
void setBreakConnectionResult(TRELUM::OpResult result);

// ---- addresses for plays and tables ----
IPADDR::IP ip4(const char* dotted);
IPADDR::IP ip6(const char* text, const char* zone = "");
std::string ipText(const IPADDR::IP& ip);

// ---- plays ----
struct Play {
  uint32_t pid = 0;
  uint32_t tid = 0;
  std::u16string imagePath;  // kernel form
  uint8_t protocol = 6;
  bool incoming = false;     // the connection's (stream's) direction
  bool reply = false;        // the packet goes against the stream's direction
  IPADDR::IP local{};
  uint16_t localPort = 0;
  IPADDR::IP remote{};
  uint16_t remotePort = 0;
  uint8_t icmpType = 0;
  uint8_t icmpCode = 0;
  uint8_t ttl = 128;
  uint32_t socketType = 0;
};

enum class Stage { kUnfiltered, kPacketRule, kApplicationRule, kDefault };
enum class CallbackKind { kPacket, kApplicationLearning, kApplicationNotify, kConnection };
struct CallbackCall {
  CallbackKind kind;
  uint32_t result;  // the application callback's answer; 0 for the others
};
struct Verdict {
  bool passed = true;
  Stage stage = Stage::kUnfiltered;
  int32_t ruleIndex = -1;  // in the installed list of the stage
  int32_t element = -1;    // of the application rule
  std::u16string ruleName;
  std::vector<CallbackCall> callbacks;
};
Verdict connect(const Play& play);

// ---- data the filter reports ----
void addConnection(const TRELFW::Connection& connection);
void addOpenPort(const TRELFW::OpenPort& port);
std::vector<TRELFW::Connection> connections();
void clearConnections();
// A connection entry as a passed play adds it.
TRELFW::Connection connectionOf(const Play& play);
void setTrafficLastDay(uint64_t first, uint64_t second);
struct AppStatistic {
  std::u16string path;
  uint64_t firstCounter = 0;
  uint64_t secondCounter = 0;
};
void setAppStatistics(std::vector<AppStatistic> items);
struct BreakConnectionCall {
  uint8_t protocol;
  IPADDR::IP local;
  uint16_t localPort;
  IPADDR::IP remote;
  uint16_t remotePort;
  TRELUM::OpResult result;
};
std::vector<BreakConnectionCall> breakConnectionCalls();

// ---- notifications for tests that fire callbacks themselves ----
// A notification with the storage its pointers point into; built as connect would for
// a play that the installed rule at `index` decides.
class ApplicationNotification {
 public:
  ApplicationNotification(const ApplicationNotification&) = delete;
  ApplicationNotification& operator=(const ApplicationNotification&) = delete;
  const TRELFW::ApplicationRuleNotify& notify() const { return m_notify; }
  TRELFW::ApplicationRuleNotify& notify() { return m_notify; }

 private:
  friend struct NotificationBuilder;
  ApplicationNotification() = default;
  std::u16string m_name;
  std::u16string m_path;
  std::vector<uint8_t> m_userData;
  TRELFW::ApplicationRuleNotify m_notify{};
};
class PacketNotification {
 public:
  PacketNotification(const PacketNotification&) = delete;
  PacketNotification& operator=(const PacketNotification&) = delete;
  const TRELFW::PacketRuleNotify& notify() const { return m_notify; }
  TRELFW::PacketRuleNotify& notify() { return m_notify; }

 private:
  friend struct NotificationBuilder;
  PacketNotification() = default;
  std::u16string m_name;
  std::vector<uint8_t> m_userData;
  TRELFW::PacketRuleNotify m_notify{};
};
// Null when there is no installed rule at `index`.
std::unique_ptr<ApplicationNotification> applicationNotification(size_t index, const Play& play, bool learning);
std::unique_ptr<PacketNotification> packetNotification(size_t index, const Play& play);
TRELFW::ConnectionNotify connectionNotification(const Play& play);

// Call the callback Start registered, on the calling thread, as the library's threads
// do. Nothing is called (and nullopt / false comes back) when the filter is not
// started, is stopping, or got no such callback.
std::optional<TRELFW::RuleCallbackResult> fireApplicationNotify(const ApplicationNotification& notification);
bool firePacketNotify(const PacketNotification& notification);
bool fireConnectionNotify(const TRELFW::ConnectionNotify& notify);
// Callbacks running now.
uint32_t callbacksInFlight();
// Called on Stop's thread when Stop finds callbacks running, before it waits for them.
void setStopWaitHook(std::function<void(uint32_t inFlight)> hook);

}  // namespace trelsim
