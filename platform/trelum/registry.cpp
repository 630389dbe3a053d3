// The stand-in's objects, call log, injected failures and the face's read-back.
#include <arpa/inet.h>

#include <cstdio>
#include <cstring>

#include "platform/trelum/state.h"
#include "platform/text/utf.h"
#include "platform/windows/control.h"
#include "platform/windows/reset_hooks.h"

namespace trelsim {
namespace detail {

// Builds the one State on first use and never destroys it, so it stays reachable during static
// start-up and exit. Callers take s.m_lock before they touch its fields.
State& state() {
  static State* s = new State;
  return *s;
}

namespace {

// Indexed by the numeric value of Kind, so the order must match the enumerators. A name too few
// would still compile and leave a null pointer at the end.
constexpr const char* kKindNames[kKindCount] = {
    "appRules", "appRule", "element", "group", "packetRules", "packetRule", "addresses",
    "address",  "ports",   "port",    "macs",  "mac",         "connections", "openPorts",
};

}  // namespace

// Gives the name used in the call log and in faults, such as "appRule#3" for the appRule with
// serial 3. A deleted object keeps its name, because its entry stays in m_objects.
std::string handleText(State& s, const void* handle) {
  if (!handle) return "null";
  auto it = s.m_objects.find(handle);
  if (it == s.m_objects.end()) return "unknown";
  return std::string(kKindNames[static_cast<uint32_t>(it->second->m_kind)]) + "#" +
         std::to_string(it->second->m_serial);
}

// Returns the object only if the handle is known, live and of the wanted kind. A null handle gives
// nullptr without a fault; the other three failures are reported first. Deletion is tested before
// kind, so a deleted handle of the wrong kind is reported as deleted.
Object* findObject(State& s, const void* handle, Kind kind, const char* function) {
  if (!handle) return nullptr;
  auto it = s.m_objects.find(handle);
  std::string fault;
  if (it == s.m_objects.end()) {
    fault = "a handle it never handed out";
  } else if (it->second->m_deleted) {
    fault = "the deleted " + handleText(s, handle);
  } else if (it->second->m_kind != kind) {
    fault = handleText(s, handle) + " where it takes a " + kKindNames[static_cast<uint32_t>(kind)];
  } else {
    return it->second.get();
  }
  winsim::reportFault(std::string("trelum: ") + function + " with " + fault);
  return nullptr;
}

TRELUM::OpResult retire(State& s, const void* handle, Kind kind, const char* function) {
  Object* object = findObject(s, handle, kind, function);
  if (!object) return TRELUM::kInvalidArgument;
  // Marks the object instead of erasing it, so that a later use or a second delete is reported as
  // "the deleted ..." and not as an unknown handle.
  object->m_deleted = true;
  return 0;
}

// Counts one call of the function against each failure queued for it by failCall. With a countdown
// of 3, two calls return false and the third reaches 0, sets *result and returns true. When
// nothing is due, *result is left alone.
bool takeFailure(State& s, const std::string& function, TRELUM::OpResult* result) {
  auto it = s.m_failures.find(function);
  if (it == s.m_failures.end()) return false;
  bool due = false;
  for (auto f = it->second.begin(); f != it->second.end();) {
    if (--f->m_countdown == 0) {
      // When several entries fall due on the same call, the one queued first supplies the result
      // and all of them are used up.
      if (!due) *result = f->m_result;
      due = true;
      f = it->second.erase(f);
    } else {
      ++f;
    }
  }
  return due;
}

void Arguments::separate() {
  if (!m_text.empty()) m_text += ", ";
}

// handleText looks in m_objects, so m_lock must be held here; the annotation only switches off the
// compiler's check of that.
Arguments& Arguments::handle(const void* h) VESK_NO_THREAD_SAFETY_ANALYSIS {
  separate();
  m_text += handleText(m_state, h);
  return *this;
}

Arguments& Arguments::number(uint64_t value) {
  separate();
  m_text += std::to_string(value);
  return *this;
}

Arguments& Arguments::hex(uint64_t value) {
  separate();
  // The longest value takes 19 characters: "0x", 16 digits and the terminator.
  char text[24];
  std::snprintf(text, sizeof text, "0x%llx", static_cast<unsigned long long>(value));
  m_text += text;
  return *this;
}

Arguments& Arguments::flag(bool value) {
  separate();
  m_text += value ? "true" : "false";
  return *this;
}

Arguments& Arguments::text(const char16_t* value) {
  separate();
  // A null pointer is logged without quotes, which keeps it apart from a string that reads null.
  if (!value) {
    m_text += "null";
    return *this;
  }
  std::u16string_view view(value);
  m_text += '"';
  platformsim::appendUtf8(m_text, view, platformsim::LoneSurrogate::kAsItself);
  m_text += '"';
  return *this;
}

Arguments& Arguments::ip(const IPADDR::IP* value) {
  separate();
  m_text += value ? ipText(*value) : "null";
  return *this;
}

// Logs the length and not the content. Null data is logged as "null" whatever the length.
Arguments& Arguments::bytes(const void* data, uint32_t length) {
  separate();
  if (!data) {
    m_text += "null";
    return *this;
  }
  m_text += std::to_string(length) + " bytes";
  return *this;
}

bool validIp(const IPADDR::IP& ip) { return ip.Version == 4 || ip.Version == 6; }

namespace {

// An empty zone is zone "0".
std::string zoneOf(const IPADDR::IP& ip) {
  // The zone field can fill all 16 bytes with no terminator, so the 17th byte here ends the
  // string.
  char zone[17] = {};
  std::memcpy(zone, ip.V6.Zone, 16);
  return zone[0] ? std::string(zone) : std::string("0");
}

}  // namespace

// Zones count for version 6, with an empty zone equal to "0". Two addresses of the same other
// version are equal on the version alone.
bool sameIp(const IPADDR::IP& a, const IPADDR::IP& b) {
  if (a.Version != b.Version) return false;
  if (a.Version == 4) return a.V4 == b.V4;
  if (a.Version == 6) return std::memcmp(a.V6.Bytes, b.V6.Bytes, 16) == 0 && zoneOf(a) == zoneOf(b);
  return true;
}

// Both addresses must have the same version: only a's is looked at, and anything but 4 is compared
// as version 6. Zones are ignored, so 0 does not imply sameIp.
int compareIp(const IPADDR::IP& a, const IPADDR::IP& b) {
  if (a.Version == 4) return a.V4 < b.V4 ? -1 : a.V4 > b.V4 ? 1 : 0;
  // Byte 15 is the most significant. For ::1:0 against ::ff the first difference is at index 2, 1
  // against 0, so ::1:0 is greater although its byte 0 is smaller.
  for (int i = 15; i >= 0; --i)
    if (a.V6.Bytes[i] != b.V6.Bytes[i]) return a.V6.Bytes[i] < b.V6.Bytes[i] ? -1 : 1;
  return 0;
}

bool validDirection(uint32_t direction) { return direction >= 1 && direction <= 3; }

Addresses concatenate(const std::vector<Addresses>& sets) {
  Addresses all;
  for (const Addresses& set : sets) all.insert(all.end(), set.begin(), set.end());
  return all;
}

// Copying a rule copies only the pointer to its group. The group is cloned as well, so paths added
// to it later do not show up in the snapshot.
ApplicationRule snapshot(const ApplicationRule& rule) {
  ApplicationRule copy = rule;
  if (copy.group) copy.group = std::make_shared<const Group>(*copy.group);
  return copy;
}

std::vector<ApplicationRule> snapshot(const std::vector<ApplicationRule>& rules) {
  std::vector<ApplicationRule> copies;
  for (const ApplicationRule& rule : rules) copies.push_back(snapshot(rule));
  return copies;
}

// A rule whose persistent field was never set counts as not persistent and is dropped. The caller
// must hold m_lock.
void keepPersistentRules(State& s) {
  std::erase_if(s.m_installedApplicationRules, [](const ApplicationRule& r) { return !r.persistent.value_or(false); });
  std::erase_if(s.m_installedPacketRules, [](const PacketRule& r) { return !r.persistent.value_or(false); });
}

// Needs m_lock held by the caller, as reset() does. Handles from before the reset are no longer
// known, and serials start over, so names in the log repeat from one run to the next. A field
// added to State needs a line here if it must not outlive a reset.
void resetFilter(State& s) {
  s.m_objects.clear();
  for (uint32_t& serial : s.m_serials) serial = 0;
  s.m_calls.clear();
  s.m_failures.clear();
  s.m_sizeFailures.clear();
  s.m_itemFailures.clear();
  s.m_obtainFailures.clear();
  s.m_started = s.m_stopping = s.m_paused = s.m_bootActive = false;
  s.m_pauses = s.m_resumes = 0;
  s.m_ftp.reset();
  s.m_dhcp.reset();
  s.m_wins.reset();
  s.m_startOnLoad.clear();
  s.m_callbacks = {};
  s.m_stopWaitHook = nullptr;
  s.m_installedApplicationRules.clear();
  s.m_installedPacketRules.clear();
  s.m_connections.clear();
  s.m_openPorts.clear();
  s.m_trafficFirst = s.m_trafficSecond = 0;
  s.m_appStatistics.clear();
  s.m_appSnapshot.clear();
  s.m_appCursor = 0;
  s.m_breakResult = 0;
  s.m_breaks.clear();
}

namespace {

// Hands reset to the hook during static initialization, which works in any order because state()
// builds the State on demand.
const winsim::detail::ResetHook g_resetHook(&trelsim::reset);

// The value behind a live handle of type T, copied under the lock; a fault and the empty
// value otherwise.
template <class T>
decltype(T::m_value) valueOf(const void* handle, const char* what) {
  State& s = state();
  Hold hold(s.m_lock);
  T* object = find<T>(s, handle, what);
  return object ? object->m_value : decltype(T::m_value){};
}

}  // namespace
}  // namespace detail

using namespace detail;

void reset() {
  State& s = state();
  Hold hold(s.m_lock);
  resetFilter(s);
}

const char* kindName(Kind kind) {
  // Kept in the same order as Kind, like kKindNames, but worded for people; the log uses the short
  // names.
  static constexpr const char* kNames[kKindCount] = {
      "application rule list", "application rule", "application rule element", "application rule group",
      "packet rule list",      "packet rule",      "address list",              "address",
      "port list",             "port",             "MAC address list",          "MAC address",
      "connection list",       "open-port list",
  };
  return kNames[static_cast<uint32_t>(kind)];
}

// Deleted objects are still in m_objects, so they have to be skipped for the count to show what
// has not been deleted.
uint32_t liveObjects(Kind kind) {
  State& s = state();
  Hold hold(s.m_lock);
  uint32_t n = 0;
  for (auto& [handle, object] : s.m_objects)
    if (!object->m_deleted && object->m_kind == kind) ++n;
  return n;
}

uint32_t liveObjects() {
  State& s = state();
  Hold hold(s.m_lock);
  uint32_t n = 0;
  for (auto& [handle, object] : s.m_objects)
    if (!object->m_deleted) ++n;
  return n;
}

Addresses Element::remoteAddresses() const { return concatenate(remoteAddressSets); }
Addresses PacketRule::remoteAddresses() const { return concatenate(remoteAddressSets); }
Addresses PacketRule::localAddresses() const { return concatenate(localAddressSets); }

ApplicationRule applicationRuleOf(const TRELFW::ApplicationRule* rule) {
  return snapshot(valueOf<ApplicationRuleObject>(rule, "applicationRuleOf"));
}
std::vector<ApplicationRule> applicationRulesOf(const TRELFW::ApplicationRules* rules) {
  return snapshot(valueOf<ApplicationRulesObject>(rules, "applicationRulesOf"));
}
Element elementOf(const TRELFW::ApplicationRuleElement* element) {
  return valueOf<ElementObject>(element, "elementOf");
}
Group groupOf(const TRELFW::ApplicationRuleGroup* group) {
  GroupHolder holder = valueOf<GroupObject>(group, "groupOf");
  return holder.m_group ? *holder.m_group : Group{};
}
PacketRule packetRuleOf(const TRELFW::PacketRule* rule) { return valueOf<PacketRuleObject>(rule, "packetRuleOf"); }
std::vector<PacketRule> packetRulesOf(const TRELFW::PacketRules* rules) {
  return valueOf<PacketRulesObject>(rules, "packetRulesOf");
}
Addresses addressesOf(const TRELFW::RuleAddresses* addresses) {
  return valueOf<AddressesObject>(addresses, "addressesOf");
}
Address addressOf(const TRELFW::RuleAddress* address) { return valueOf<AddressObject>(address, "addressOf"); }
Ports portsOf(const TRELFW::RulePorts* ports) { return valueOf<PortsObject>(ports, "portsOf"); }
Port portOf(const TRELFW::RulePort* port) { return valueOf<PortObject>(port, "portOf"); }
std::vector<MacAddress> macAddressesOf(const TRELFW::RuleMACAddresses* addresses) {
  return valueOf<MacAddressesObject>(addresses, "macAddressesOf");
}
MacAddress macAddressOf(const TRELFW::RuleMACAddress* address) {
  return valueOf<MacAddressObject>(address, "macAddressOf");
}

// Returns a copy taken under the lock, so callLines and callNames can format it without holding
// m_lock.
std::vector<Call> calls() {
  State& s = state();
  Hold hold(s.m_lock);
  return s.m_calls;
}

std::vector<std::string> callLines() {
  std::vector<std::string> lines;
  for (const Call& call : calls()) {
    std::string line = call.function + "(" + call.arguments + ")";
    // A call that produced a handle shows its name, as in "F() -> appRule#1"; the others show
    // their result, as in "F(appRule#1, true) = 0".
    line += call.handle.empty() ? " = " + std::to_string(call.result) : " -> " + call.handle;
    lines.push_back(std::move(line));
  }
  return lines;
}

std::vector<std::string> callNames() {
  std::vector<std::string> names;
  for (const Call& call : calls()) names.push_back(call.function);
  return names;
}

// Clears the log alone; objects, serials and queued failures stay.
void clearCalls() {
  State& s = state();
  Hold hold(s.m_lock);
  s.m_calls.clear();
}

std::string handleName(const void* handle) {
  State& s = state();
  Hold hold(s.m_lock);
  return handleText(s, handle);
}

// Counting starts at this request, not at the last reset, and requests for one function add up. An
// nth of 0 is ignored, since takeFailure decrements before it tests for 0.
void failCall(const std::string& function, uint32_t nth, TRELUM::OpResult result) {
  if (nth == 0) return;
  State& s = state();
  Hold hold(s.m_lock);
  s.m_failures[function].push_back({nth, result});
}

// A second request for the same list replaces the first, unlike failCall, which queues.
// failListItem and failObtain replace in the same way for their keys.
void failListSize(ListKind list, TRELUM::OpResult result) {
  State& s = state();
  Hold hold(s.m_lock);
  s.m_sizeFailures[list] = result;
}

void failListItem(ListKind list, uint32_t index, TRELUM::OpResult result) {
  State& s = state();
  Hold hold(s.m_lock);
  s.m_itemFailures[{list, index}] = result;
}

void failObtain(uint32_t index, TRELUM::OpResult result) {
  State& s = state();
  Hold hold(s.m_lock);
  s.m_obtainFailures[index] = result;
}

// Stays in force until it is set again or resetFilter puts it back to 0.
void setBreakConnectionResult(TRELUM::OpResult result) {
  State& s = state();
  Hold hold(s.m_lock);
  s.m_breakResult = result;
}

IPADDR::IP ip4(const char* dotted) {
  IPADDR::IP ip;
  std::memset(&ip, 0, sizeof ip);
  in_addr a{};
  // Text that does not parse gives the zeroed address, whose version 0 fails validIp.
  if (inet_pton(AF_INET, dotted, &a) != 1) return ip;
  ip.Version = 4;
  ip.V4 = ntohl(a.s_addr);
  return ip;
}

IPADDR::IP ip6(const char* text, const char* zone) {
  IPADDR::IP ip;
  std::memset(&ip, 0, sizeof ip);
  unsigned char network[16];
  if (inet_pton(AF_INET6, text, network) != 1) return ip;
  ip.Version = 6;
  // Bytes holds the address in reverse of network order, so ::1 has its 1 in Bytes[0]. ipText
  // reverses it again before printing.
  for (int i = 0; i < 16; ++i) ip.V6.Bytes[i] = network[15 - i];
  // Copies at most 15 characters; the 16th byte stays zero from the memset, so a longer zone is
  // cut and still terminated.
  std::strncpy(ip.V6.Zone, zone ? zone : "", 15);
  return ip;
}

std::string ipText(const IPADDR::IP& value) {
  const IPADDR::IP ip = value;
  char text[INET6_ADDRSTRLEN + 20] = {};
  if (ip.Version == 4) {
    in_addr a{htonl(ip.V4)};
    inet_ntop(AF_INET, &a, text, sizeof text);
    return text;
  }
  if (ip.Version == 6) {
    unsigned char network[16];
    for (int i = 0; i < 16; ++i) network[i] = ip.V6.Bytes[15 - i];
    inet_ntop(AF_INET6, network, text, sizeof text);
    char zone[17] = {};
    std::memcpy(zone, ip.V6.Zone, 16);
    return zone[0] ? std::string(text) + "%" + zone : std::string(text);
  }
  // Reached for versions other than 4 and 6, so a failed ip4 or ip6 prints as "version 0".
  return "version " + std::to_string(ip.Version);
}

}  // namespace trelsim
