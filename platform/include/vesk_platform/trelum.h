// The network filter libraries as the module calls them: trelum.dll (the filter: start,
// stop, pause and resume, the installed rule lists, tracking options, connections and
// statistics) and trelrule.dll (rule objects and their elements). Declared by us from
// what the module relies on; the stand-in in platform/trelum implements them.
//
// What every call shares:
// - Every call answers a TRELUM::OpResult, 0 for success.
// - Objects are made by a _Create call and belong to the caller, who deletes each one
//   with the matching _Delete. _Create answers null when the object cannot be made.
// - Add and set calls copy what they are given (the caller may delete it right after),
//   with one exception: ApplicationRule_SetApplicationGroup binds the rule to the group
//   itself, so paths added to the group later show in the rule; deleting the group
//   handle ends only the caller's handle.
// - A bad value (an address version other than 4 or 6, a range whose first address lies
//   above its last, a range or subnet of mixed versions, a port range with low above
//   high, an unknown kind or reaction, a direction outside 1 to 3, a setter that does
//   not fit the object's kind, a null argument) answers 2 and changes nothing.
// - The rule lists are installed only between Start and Stop; elsewhere 1.
//
// The structures the library hands out are packed: their fields sit at odd offsets.
// Read a field by value or copy it out (TRELUM::ReadAt); never bind a pointer or a
// reference to one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "vesk_platform/oru_interfaces.h"

namespace IPADDR {

#pragma pack(push, 1)
// The 16 bytes hold the 128-bit number least significant byte first; the zone is up to
// 15 narrow characters and a terminating zero.
struct IPv6 {
  uint8_t Bytes[16];
  char Zone[16];
};

// One address: Version 4 with V4 (the first octet in the most significant byte), or 6
// with V6. Any other version is no address.
struct IP {
  uint32_t Version;
  union {
    uint32_t V4;
    IPv6 V6;
  };
};
#pragma pack(pop)
static_assert(sizeof(IPv6) == 32);
static_assert(offsetof(IPv6, Bytes) == 0);
static_assert(offsetof(IPv6, Zone) == 16);
static_assert(sizeof(IP) == 36);
static_assert(offsetof(IP, Version) == 0);
static_assert(offsetof(IP, V4) == 4);
static_assert(offsetof(IP, V6) == 4);

}  // namespace IPADDR

namespace TRELUM {

using OpResult = uint32_t;
inline constexpr OpResult kOk = 0;
// The call is not possible now (the filter is not started, a list already handed out).
inline constexpr OpResult kFailed = 1;
inline constexpr OpResult kInvalidArgument = 2;
// 3 to 9 are the library's further failures; the module maps 3, 4, 5, 6 and 9 of Start.
inline constexpr OpResult kNoMemory = 10;

// A field of a packed structure copied out by its offset.
template <class T>
T ReadAt(const void* structure, size_t offset) {
  T value;
  std::memcpy(&value, static_cast<const unsigned char*>(structure) + offset, sizeof(T));
  return value;
}

}  // namespace TRELUM

namespace TRELFW {

using TRELUM::OpResult;

// Rule objects; only pointers to them exist.
struct ApplicationRules;
struct ApplicationRule;
struct ApplicationRuleElement;
struct ApplicationRuleGroup;
struct PacketRules;
struct PacketRule;
struct RuleAddresses;
struct RuleAddress;
struct RulePorts;
struct RulePort;
struct RuleMACAddresses;
struct RuleMACAddress;
struct ConnectionList;
struct OpenPortList;

// Reactions of application rules (pass, block, ask) and packet rules (pass, block, skip:
// the packet rules leave the connection to the application rules).
enum RuleReaction : uint32_t { ReactionPass = 0, ReactionBlock = 1, ReactionAsk = 2, ReactionSkip = 4 };
// The application-rule callback's answer.
enum RuleCallbackResult : uint32_t { CallbackBlock = 0, CallbackPass = 1 };
enum RuleAddressKind : uint32_t { AddressRange = 0, AddressHost = 1, AddressSubnet = 2 };
enum RulePortKind : uint32_t { PortSingle = 0, PortRange = 1 };
enum RuleMACAddressKind : uint32_t { MACSingle = 0, MACRange = 1, MACMasked = 2 };
// Packet and stream directions: 1 incoming, 2 outgoing, 3 both.
inline constexpr uint32_t kDirectionIncoming = 1;
inline constexpr uint32_t kDirectionOutgoing = 2;
inline constexpr uint32_t kDirectionBoth = 3;

#pragma pack(push, 1)
// One connection the filter let through.
struct ConnectionNotify {
  uint32_t ProcessId;      // 0x00
  uint32_t ThreadId;       // 0x04
  uint8_t Incoming;        // 0x08: non-zero for an incoming connection
  uint8_t Reserved09[7];   // 0x09
  uint8_t IpProtocol;      // 0x10
  IPADDR::IP Local;        // 0x11
  IPADDR::IP Remote;       // 0x35
  uint8_t Reserved59;      // 0x59
  uint16_t LocalPort;      // 0x5a
  uint16_t RemotePort;     // 0x5c
  uint8_t Reserved5E[2];   // 0x5e
};

// A packet rule that carries user data and asks for logging has fired.
struct PacketRuleNotify {
  const char16_t* RuleName;   // 0x00
  uint8_t Blocked;            // 0x04
  uint8_t IncomingPacket;     // 0x05: 0 outgoing
  uint8_t Stream;             // 0x06: the packet belongs to a stream
  uint8_t IncomingStream;     // 0x07: 0 outgoing
  uint16_t Word08;            // 0x08: the library's own
  uint8_t FirstAddress6[6];   // 0x0a: the library's own 6-byte addresses
  uint8_t SecondAddress6[6];  // 0x10
  uint8_t IpProtocol;         // 0x16
  IPADDR::IP Local;           // 0x17
  IPADDR::IP Remote;          // 0x3b
  uint8_t Reserved5F;         // 0x5f
  uint16_t FirstPort;         // 0x60: the remote port
  uint16_t SecondPort;        // 0x62: the local port
  uint8_t Byte64;             // 0x64: the library's own
  uint8_t Byte65;             // 0x65
  uint8_t Reserved66;         // 0x66
  uint8_t Byte67;             // 0x67
  uint8_t Reserved68[8];      // 0x68
  const void* UserData;       // 0x70
  uint32_t UserDataLength;    // 0x74
  uint8_t Offline;            // 0x78: the rule is persistent
  uint8_t Reserved79[3];      // 0x79
};

// An application rule has fired: in learning mode (its reaction is ask) the callback
// decides; in notify mode the rule asked for logging and has already decided.
struct ApplicationRuleNotify {
  const char16_t* RuleName;         // 0x00
  const char16_t* ApplicationPath;  // 0x04: kernel form
  uint32_t Reserved08;              // 0x08
  uint32_t ProcessId;               // 0x0c
  uint32_t Reserved10;              // 0x10
  uint8_t Blocked;                  // 0x14
  uint8_t IncomingPacket;           // 0x15
  uint8_t Stream;                   // 0x16
  uint8_t IncomingStream;           // 0x17
  uint32_t SocketType;              // 0x18
  uint8_t IpProtocol;               // 0x1c
  IPADDR::IP Local;                 // 0x1d
  IPADDR::IP Remote;                // 0x41
  uint8_t Reserved65;               // 0x65
  uint16_t FirstPort;               // 0x66: the remote port
  uint16_t SecondPort;              // 0x68: the local port
  uint8_t Byte6A;                   // 0x6a: the library's own
  uint8_t Byte6B;                   // 0x6b
  uint8_t LearningMode;             // 0x6c: 0 notify mode
  uint8_t Reserved6D[11];           // 0x6d
  const void* UserData;             // 0x78
  uint32_t UserDataLength;          // 0x7c
  uint8_t Offline;                  // 0x80: the rule is persistent
  uint8_t Reserved81[3];            // 0x81
};

// One entry of a connection list.
struct Connection {
  uint8_t IpProtocol;     // 0x00
  IPADDR::IP Local;       // 0x01
  IPADDR::IP Remote;      // 0x25
  uint8_t Reserved49;     // 0x49
  uint16_t LocalPort;     // 0x4a
  uint16_t RemotePort;    // 0x4c
  uint8_t Reserved4E[2];  // 0x4e
  uint32_t ProcessId;     // 0x50
  uint32_t ThreadId;      // 0x54
  uint8_t Incoming;       // 0x58
  uint8_t Reserved59[3];  // 0x59
  uint32_t ActiveTime;    // 0x5c
  uint64_t BytesIn;       // 0x60
  uint64_t BytesOut;      // 0x68
};

// One entry of an open-port list.
struct OpenPort {
  uint8_t IpProtocol;     // 0x00
  IPADDR::IP Local;       // 0x01
  uint8_t Reserved25;     // 0x25
  uint16_t LocalPort;     // 0x26
  uint32_t ProcessId;     // 0x28
  uint32_t Reserved2C;    // 0x2c
  uint32_t ActiveTime;    // 0x30
};
#pragma pack(pop)

static_assert(sizeof(ConnectionNotify) == 0x60);
static_assert(offsetof(ConnectionNotify, ProcessId) == 0x00);
static_assert(offsetof(ConnectionNotify, ThreadId) == 0x04);
static_assert(offsetof(ConnectionNotify, Incoming) == 0x08);
static_assert(offsetof(ConnectionNotify, IpProtocol) == 0x10);
static_assert(offsetof(ConnectionNotify, Local) == 0x11);
static_assert(offsetof(ConnectionNotify, Remote) == 0x35);
static_assert(offsetof(ConnectionNotify, LocalPort) == 0x5a);
static_assert(offsetof(ConnectionNotify, RemotePort) == 0x5c);

static_assert(sizeof(PacketRuleNotify) == 0x7c);
static_assert(offsetof(PacketRuleNotify, RuleName) == 0x00);
static_assert(offsetof(PacketRuleNotify, Blocked) == 0x04);
static_assert(offsetof(PacketRuleNotify, IncomingPacket) == 0x05);
static_assert(offsetof(PacketRuleNotify, Stream) == 0x06);
static_assert(offsetof(PacketRuleNotify, IncomingStream) == 0x07);
static_assert(offsetof(PacketRuleNotify, Word08) == 0x08);
static_assert(offsetof(PacketRuleNotify, FirstAddress6) == 0x0a);
static_assert(offsetof(PacketRuleNotify, SecondAddress6) == 0x10);
static_assert(offsetof(PacketRuleNotify, IpProtocol) == 0x16);
static_assert(offsetof(PacketRuleNotify, Local) == 0x17);
static_assert(offsetof(PacketRuleNotify, Remote) == 0x3b);
static_assert(offsetof(PacketRuleNotify, FirstPort) == 0x60);
static_assert(offsetof(PacketRuleNotify, SecondPort) == 0x62);
static_assert(offsetof(PacketRuleNotify, Byte64) == 0x64);
static_assert(offsetof(PacketRuleNotify, Byte65) == 0x65);
static_assert(offsetof(PacketRuleNotify, Byte67) == 0x67);
static_assert(offsetof(PacketRuleNotify, UserData) == 0x70);
static_assert(offsetof(PacketRuleNotify, UserDataLength) == 0x74);
static_assert(offsetof(PacketRuleNotify, Offline) == 0x78);

static_assert(sizeof(ApplicationRuleNotify) == 0x84);
static_assert(offsetof(ApplicationRuleNotify, RuleName) == 0x00);
static_assert(offsetof(ApplicationRuleNotify, ApplicationPath) == 0x04);
static_assert(offsetof(ApplicationRuleNotify, ProcessId) == 0x0c);
static_assert(offsetof(ApplicationRuleNotify, Blocked) == 0x14);
static_assert(offsetof(ApplicationRuleNotify, IncomingPacket) == 0x15);
static_assert(offsetof(ApplicationRuleNotify, Stream) == 0x16);
static_assert(offsetof(ApplicationRuleNotify, IncomingStream) == 0x17);
static_assert(offsetof(ApplicationRuleNotify, SocketType) == 0x18);
static_assert(offsetof(ApplicationRuleNotify, IpProtocol) == 0x1c);
static_assert(offsetof(ApplicationRuleNotify, Local) == 0x1d);
static_assert(offsetof(ApplicationRuleNotify, Remote) == 0x41);
static_assert(offsetof(ApplicationRuleNotify, FirstPort) == 0x66);
static_assert(offsetof(ApplicationRuleNotify, SecondPort) == 0x68);
static_assert(offsetof(ApplicationRuleNotify, Byte6A) == 0x6a);
static_assert(offsetof(ApplicationRuleNotify, Byte6B) == 0x6b);
static_assert(offsetof(ApplicationRuleNotify, LearningMode) == 0x6c);
static_assert(offsetof(ApplicationRuleNotify, UserData) == 0x78);
static_assert(offsetof(ApplicationRuleNotify, UserDataLength) == 0x7c);
static_assert(offsetof(ApplicationRuleNotify, Offline) == 0x80);

static_assert(sizeof(Connection) == 0x70);
static_assert(offsetof(Connection, IpProtocol) == 0x00);
static_assert(offsetof(Connection, Local) == 0x01);
static_assert(offsetof(Connection, Remote) == 0x25);
static_assert(offsetof(Connection, LocalPort) == 0x4a);
static_assert(offsetof(Connection, RemotePort) == 0x4c);
static_assert(offsetof(Connection, ProcessId) == 0x50);
static_assert(offsetof(Connection, ThreadId) == 0x54);
static_assert(offsetof(Connection, Incoming) == 0x58);
static_assert(offsetof(Connection, ActiveTime) == 0x5c);
static_assert(offsetof(Connection, BytesIn) == 0x60);
static_assert(offsetof(Connection, BytesOut) == 0x68);

static_assert(sizeof(OpenPort) == 0x34);
static_assert(offsetof(OpenPort, IpProtocol) == 0x00);
static_assert(offsetof(OpenPort, Local) == 0x01);
static_assert(offsetof(OpenPort, LocalPort) == 0x26);
static_assert(offsetof(OpenPort, ProcessId) == 0x28);
static_assert(offsetof(OpenPort, ActiveTime) == 0x30);

// The three callbacks, called on the library's threads, several at a time, between
// Start and Stop. The structures are valid only during the call.
using PacketRuleNotifyCallback = void (*)(void* context, const PacketRuleNotify* notify);
using ApplicationRuleNotifyCallback = RuleCallbackResult (*)(void* context, const ApplicationRuleNotify* notify);
using ConnectionNotifyCallback = void (*)(void* context, const ConnectionNotify* notify);

// ---- the filter (trelum.dll) ----

// Starts the filter with the service locator and the three callbacks (each with its
// context). The filter starts paused: connections pass unfiltered until Resume. The
// installed rules left from before (persistent ones) stay. Started already: 1.
OpResult Start(oru::IServiceLocator* locator, PacketRuleNotifyCallback onPacketRule, void* packetContext,
               ApplicationRuleNotifyCallback onApplicationRule, void* applicationContext,
               ConnectionNotifyCallback onConnection, void* connectionContext);
// Waits until no callback runs any more, then stops; rules not marked persistent are
// dropped. Not started: 1.
OpResult Stop();
// While paused every connection passes unfiltered. Not started: 1.
OpResult Pause();
OpResult Resume();
// Whether the persistent rules are to be applied from the next system start on; the
// second word is the library's own.
OpResult StartOnLoad(bool enabled, uint32_t word);
OpResult SetFtpTracking(bool on);
OpResult SetDHCPTracking(bool on);
OpResult SetWinsTracking(bool on);
// Install deep copies of the lists, replacing the installed ones. Not started: 1.
OpResult SetApplicationRules(const ApplicationRules* rules);
OpResult SetPacketRules(const PacketRules* rules);

// ---- application rules (trelrule.dll) ----
// A list is applied in order: the first rule (bound to the connection's process id, to a
// group holding its image path, or to nothing) with an active element that matches
// decides.
ApplicationRules* ApplicationRules_Create();
OpResult ApplicationRules_Delete(ApplicationRules* rules);
OpResult ApplicationRules_AddItemToBack(ApplicationRules* rules, const ApplicationRule* rule);

// A rule starts disabled, bound to nothing, with no reaction (pass), no user data and no
// elements. A setter that was never called is not the same as one called with 0.
ApplicationRule* ApplicationRule_Create();
OpResult ApplicationRule_Delete(ApplicationRule* rule);
OpResult ApplicationRule_SetIsApplicationName(ApplicationRule* rule, bool on);
OpResult ApplicationRule_SetIsCommandLine(ApplicationRule* rule, bool on);
OpResult ApplicationRule_SetIsPID(ApplicationRule* rule, bool on);
OpResult ApplicationRule_SetPID(ApplicationRule* rule, uint32_t pid);
OpResult ApplicationRule_SetCheckHash(ApplicationRule* rule, bool on);
OpResult ApplicationRule_SetIsEnabled(ApplicationRule* rule, bool on);
// Up to 4096 bytes, handed back with every notification of the rule.
OpResult ApplicationRule_SetUserData(ApplicationRule* rule, const void* data, uint32_t length);
// With user data, a logged rule calls the application callback in notify mode.
OpResult ApplicationRule_SetIsLog(ApplicationRule* rule, bool on);
OpResult ApplicationRule_SetName(ApplicationRule* rule, const char16_t* name);
// ReactionPass, ReactionBlock or ReactionAsk.
OpResult ApplicationRule_SetReaction(ApplicationRule* rule, uint32_t reaction);
OpResult ApplicationRule_AddElementToBack(ApplicationRule* rule, const ApplicationRuleElement* element);
// Binds the rule to the group itself (not a copy); see the top of this file.
OpResult ApplicationRule_SetApplicationGroup(ApplicationRule* rule, const ApplicationRuleGroup* group);
OpResult ApplicationRule_SetIsApplicationGroup(ApplicationRule* rule, bool on);
// A persistent rule outlives Stop and the component (see StartOnLoad).
OpResult ApplicationRule_SetIsPersistent(ApplicationRule* rule, bool on);

// An element starts inactive, for any protocol, port, address and direction.
ApplicationRuleElement* ApplicationRuleElement_Create();
OpResult ApplicationRuleElement_Delete(ApplicationRuleElement* element);
OpResult ApplicationRuleElement_SetStreamDirection(ApplicationRuleElement* element, uint32_t direction);
OpResult ApplicationRuleElement_SetPacketDirection(ApplicationRuleElement* element, uint32_t direction);
// 0 any protocol.
OpResult ApplicationRuleElement_SetIPProtocol(ApplicationRuleElement* element, uint8_t protocol);
OpResult ApplicationRuleElement_SetICMPType(ApplicationRuleElement* element, uint8_t type);
OpResult ApplicationRuleElement_SetICMPCode(ApplicationRuleElement* element, uint8_t code);
OpResult ApplicationRuleElement_SetTCPUDPLocalPorts(ApplicationRuleElement* element, const RulePorts* ports);
OpResult ApplicationRuleElement_SetTCPUDPRemotePorts(ApplicationRuleElement* element, const RulePorts* ports);
// A second call extends the addresses of the first: the element matches the addresses
// of all the lists it was given.
OpResult ApplicationRuleElement_SetRemoteAddresses(ApplicationRuleElement* element, const RuleAddresses* addresses);
OpResult ApplicationRuleElement_SetSocketType(ApplicationRuleElement* element, uint32_t socketType);
OpResult ApplicationRuleElement_SetIsActive(ApplicationRuleElement* element, bool on);

// The applications (native image paths, compared without regard to case) of offline
// rules.
ApplicationRuleGroup* ApplicationRuleGroup_Create();
OpResult ApplicationRuleGroup_Delete(ApplicationRuleGroup* group);
OpResult ApplicationRuleGroup_AddApplication(ApplicationRuleGroup* group, const char16_t* path);

// ---- packet rules (trelrule.dll) ----
// A list is applied in order before the application rules: the first enabled rule that
// matches decides; skip hands the connection on to the application rules.
PacketRules* PacketRules_Create();
OpResult PacketRules_Delete(PacketRules* rules);
OpResult PacketRules_AddItemToBack(PacketRules* rules, const PacketRule* rule);

// A rule starts disabled, for any protocol, port, address, direction and TTL, with no
// reaction (pass) and no user data.
PacketRule* PacketRule_Create();
OpResult PacketRule_Delete(PacketRule* rule);
OpResult PacketRule_SetPacketDirection(PacketRule* rule, uint32_t direction);
OpResult PacketRule_SetStreamDirection(PacketRule* rule, uint32_t direction);
OpResult PacketRule_SetIPProtocol(PacketRule* rule, uint8_t protocol);
OpResult PacketRule_SetTCPUDPLocalPorts(PacketRule* rule, const RulePorts* ports);
OpResult PacketRule_SetTCPUDPRemotePorts(PacketRule* rule, const RulePorts* ports);
OpResult PacketRule_SetICMPType(PacketRule* rule, uint8_t type);
OpResult PacketRule_SetICMPCode(PacketRule* rule, uint8_t code);
OpResult PacketRule_SetTTL(PacketRule* rule, uint8_t ttl);
OpResult PacketRule_SetIsEnabled(PacketRule* rule, bool on);
// Repeated calls extend, as for application rule elements.
OpResult PacketRule_SetRemoteAddresses(PacketRule* rule, const RuleAddresses* addresses);
OpResult PacketRule_SetLocalAddresses(PacketRule* rule, const RuleAddresses* addresses);
OpResult PacketRule_SetName(PacketRule* rule, const char16_t* name);
// ReactionPass, ReactionBlock or ReactionSkip.
OpResult PacketRule_SetReaction(PacketRule* rule, uint32_t reaction);
// With user data, a logged rule calls the packet callback.
OpResult PacketRule_SetIsLog(PacketRule* rule, bool on);
OpResult PacketRule_SetUserData(PacketRule* rule, const void* data, uint32_t length);
OpResult PacketRule_SetIsPersistent(PacketRule* rule, bool on);

// ---- addresses, ports and MAC addresses (trelrule.dll) ----
RuleAddresses* RuleAddresses_Create();
OpResult RuleAddresses_Delete(RuleAddresses* addresses);
OpResult RuleAddresses_AddItemToBack(RuleAddresses* addresses, const RuleAddress* address);
// Of a RuleAddressKind; null for another kind.
RuleAddress* RuleAddress_Create(uint32_t kind);
OpResult RuleAddress_Delete(RuleAddress* address);
// Hosts: each call adds one.
OpResult RuleAddress_AddHostIP(RuleAddress* address, const IPADDR::IP* ip);
// Subnets: the addresses whose bits under the mask equal the address's.
OpResult RuleAddress_SetAddressSubnet(RuleAddress* address, const IPADDR::IP* ip, const IPADDR::IP* mask);
// Ranges: first to last, both included.
OpResult RuleAddress_SetAddressRange(RuleAddress* address, const IPADDR::IP* first, const IPADDR::IP* last);

RulePorts* RulePorts_Create();
OpResult RulePorts_Delete(RulePorts* ports);
OpResult RulePorts_AddItemToBack(RulePorts* ports, const RulePort* port);
// Of a RulePortKind; null for another kind.
RulePort* RulePort_Create(uint32_t kind);
OpResult RulePort_Delete(RulePort* port);
OpResult RulePort_SetSinglePort(RulePort* port, uint16_t value);
OpResult RulePort_SetPortRange(RulePort* port, uint16_t low, uint16_t high);

RuleMACAddresses* RuleMACAddresses_Create();
OpResult RuleMACAddresses_Delete(RuleMACAddresses* addresses);
OpResult RuleMACAddresses_AddItemToBack(RuleMACAddresses* addresses, const RuleMACAddress* address);
// Of a RuleMACAddressKind; null for another kind. A MAC address is the six bytes (first
// most significant) in the low 48 bits; the library ignores the top 16.
RuleMACAddress* RuleMACAddress_Create(uint32_t kind);
OpResult RuleMACAddress_Delete(RuleMACAddress* address);
OpResult RuleMACAddress_SetMACAddress(RuleMACAddress* address, uint64_t mac);
OpResult RuleMACAddress_SetMACAddressRange(RuleMACAddress* address, uint64_t first, uint64_t last);
OpResult RuleMACAddress_SetMACAddressMask(RuleMACAddress* address, uint64_t mac, uint64_t mask);

// ---- connections (trelum.dll) ----
// A private copy of the filter's connections (open ports) now; the caller deletes it.
// Not started: 1.
OpResult GetConnectionList(ConnectionList** list);
OpResult ConnectionList_GetSize(const ConnectionList* list, uint32_t* size);
// A copy of the entry at `index` into *item; an index past the end answers 2.
OpResult ConnectionList_GetItem(const ConnectionList* list, uint32_t index, Connection* item);
OpResult ConnectionList_Delete(ConnectionList* list);
OpResult GetOpenPortList(OpenPortList** list);
OpResult OpenPortList_GetSize(const OpenPortList* list, uint32_t* size);
OpResult OpenPortList_GetItem(const OpenPortList* list, uint32_t index, OpenPort* item);
OpResult OpenPortList_Delete(OpenPortList* list);
// Cuts the connection with these ends. Not started: 1.
OpResult BreakConnection(uint8_t protocol, const IPADDR::IP* local, uint16_t localPort, const IPADDR::IP* remote,
                         uint16_t remotePort);

}  // namespace TRELFW

namespace TRELSTAT {

using TRELUM::OpResult;

#pragma pack(push, 1)
// The traffic of one application. The caller gives the path buffer {begin, end,
// capacity end} on the process heap (HeapAlloc); the library grows it there when the
// path needs more room (the caller frees whatever block it then holds) and leaves the
// path, terminated, from begin to end.
struct AppStatisticItem {
  uint8_t Reserved00[0x18];   // 0x00
  uint64_t FirstCounter;      // 0x18
  uint64_t SecondCounter;     // 0x20
  uint32_t Reserved28;        // 0x28
  char16_t* PathBegin;        // 0x2c
  char16_t* PathEnd;          // 0x30
  char16_t* PathCapacityEnd;  // 0x34
  uint8_t Reserved38[0x18];   // 0x38
};
#pragma pack(pop)
static_assert(sizeof(AppStatisticItem) == 80);
static_assert(offsetof(AppStatisticItem, FirstCounter) == 0x18);
static_assert(offsetof(AppStatisticItem, SecondCounter) == 0x20);
static_assert(offsetof(AppStatisticItem, PathBegin) == 0x2c);
static_assert(offsetof(AppStatisticItem, PathEnd) == 0x30);
static_assert(offsetof(AppStatisticItem, PathCapacityEnd) == 0x34);

// The two traffic totals of the last day.
OpResult GetTrafficInfoLastDay(uint64_t* first, uint64_t* second);
// Takes a snapshot of the per-application statistics and names its length; the
// Obtain calls after it hand out the snapshot's items in order.
OpResult AppStatistics_GetItemCount(uint32_t* count);
// The next item of the snapshot into *item (of `itemSize` bytes, 80); *obtained receives
// the bytes written. No item left: 1.
OpResult AppStatistics_Obtain(AppStatisticItem* item, uint32_t itemSize, uint32_t* obtained);

}  // namespace TRELSTAT
