// Application rules, their elements and groups, and packet rules (trelrule.dll).
#include <type_traits>

#include "platform/trelum/state.h"

namespace TRELFW {

using trelsim::Kind;
using namespace trelsim::detail;
using TRELUM::kInvalidArgument;

namespace {

// The limit is inclusive: 4096 bytes are accepted, 4097 are refused.
constexpr uint32_t kMaxUserData = 4096;

// A setter of one optional field of a live object of type T.
template <class T, class Value, class Field>
OpResult setField(const char* fn, const void* handle, Value value, Field field, bool valid = true) {
  // The setters here share this shape: the first function given to runCall writes the arguments
  // for the log, the second does the work on the State and returns the result.
  return runCall(fn, [&](Arguments& a) {
    a.handle(handle);
    // A bool would also convert to a number and be logged as 1 or 0. The uint8_t values go through
    // number() too, so protocol 6 is logged as 6 and not as a character.
    if constexpr (std::is_same_v<Value, bool>) {
      a.flag(value);
    } else {
      a.number(value);
    }
  }, [&](State& s) -> OpResult {
    // States that m_lock is already held, which find needs; the work must not take the lock
    // itself.
    s.m_lock.assertHeld();
    T* o = find<T>(s, handle, fn);
    // The handle is looked up before valid is tested, so a bad handle is noticed even when the
    // value is bad too. On refusal the field keeps its earlier value.
    if (!o || !valid) return kInvalidArgument;
    // The assignment also marks the optional as set, so a field set to false or 0 differs from one
    // that was never set.
    o->m_value.*field = value;
    return 0;
  });
}

template <class T>
OpResult setName(const char* fn, const void* handle, const char16_t* name) {
  return runCall(fn, [&](Arguments& a) { a.handle(handle).text(name); }, [&](State& s) -> OpResult {
    s.m_lock.assertHeld();
    T* o = find<T>(s, handle, fn);
    // Null is refused, but an empty name is accepted and counts as set.
    if (!o || !name) return kInvalidArgument;
    o->m_value.name = std::u16string(name);
    return 0;
  });
}

template <class T>
OpResult setUserData(const char* fn, const void* handle, const void* data, uint32_t length) {
  return runCall(fn, [&](Arguments& a) { a.handle(handle).bytes(data, length); }, [&](State& s) -> OpResult {
    s.m_lock.assertHeld();
    T* o = find<T>(s, handle, fn);
    // Null data is allowed only with length 0, which stores an empty vector.
    if (!o || (!data && length) || length > kMaxUserData) return kInvalidArgument;
    auto* bytes = static_cast<const uint8_t*>(data);
    // The bytes are copied, so the caller's buffer need not outlive the call.
    o->m_value.userData = std::vector<uint8_t>(bytes, bytes + length);
    return 0;
  });
}

// The port list of a live object: a copy of the list's ports.
template <class T, class Field>
OpResult setPortList(const char* fn, const void* handle, const RulePorts* ports, Field field) {
  return runCall(fn, [&](Arguments& a) { a.handle(handle).handle(ports); }, [&](State& s) -> OpResult {
    s.m_lock.assertHeld();
    T* o = find<T>(s, handle, fn);
    // Both handles are looked up before either result is tested, so a call with two bad handles
    // has both of them checked.
    auto* list = find<PortsObject>(s, ports, fn);
    if (!o || !list) return kInvalidArgument;
    // Replaces the ports set before. Ports added to the list afterwards do not reach this object,
    // and the list may be deleted once the call returns.
    o->m_value.*field = list->m_value;
    return 0;
  });
}

// One more address set of a live object: a copy of the list's addresses.
template <class T, class Field>
OpResult addAddressSet(const char* fn, const void* handle, const RuleAddresses* addresses, Field field) {
  return runCall(fn, [&](Arguments& a) { a.handle(handle).handle(addresses); }, [&](State& s) -> OpResult {
    s.m_lock.assertHeld();
    T* o = find<T>(s, handle, fn);
    auto* list = find<AddressesObject>(s, addresses, fn);
    // Sets add up from call to call: after {A, B} and then {C} the object holds two sets, and
    // remoteAddresses() joins them as A, B, C. Nothing is merged, so an address given twice
    // appears twice.
    if (!o || !list) return kInvalidArgument;
    (o->m_value.*field).push_back(list->m_value);
    return 0;
  });
}

// For objects that take no arguments and need no set-up: they start with the default value, with
// the optional fields unset.
template <class T>
T* createPlain(const char* fn) {
  return createObject<T>(fn, [](Arguments&) {}, true, [](T&) {});
}

// Pass and block suit both kinds of rule. The third choice differs: skip is valid only for packet
// rules and ask only for application rules.
bool validReaction(uint32_t reaction, bool packet) {
  return reaction == ReactionPass || reaction == ReactionBlock || reaction == (packet ? ReactionSkip : ReactionAsk);
}

using Element = trelsim::Element;

}  // namespace

// ---- application rules ----

ApplicationRules* ApplicationRules_Create() {
  // The public handle is the object's own address under another type. The cast changes nothing
  // else, so find can look the same pointer up again.
  return reinterpret_cast<ApplicationRules*>(createPlain<ApplicationRulesObject>("ApplicationRules_Create"));
}
OpResult ApplicationRules_Delete(ApplicationRules* rules) {
  return deleteObject<ApplicationRulesObject>("ApplicationRules_Delete", rules);
}
OpResult ApplicationRules_AddItemToBack(ApplicationRules* rules, const ApplicationRule* rule) {
  // The template arguments name the list type first and the item type second, in the order of the
  // two handles.
  return addItem<ApplicationRulesObject, ApplicationRuleObject>("ApplicationRules_AddItemToBack", rules, rule);
}

ApplicationRule* ApplicationRule_Create() {
  return reinterpret_cast<ApplicationRule*>(createPlain<ApplicationRuleObject>("ApplicationRule_Create"));
}
OpResult ApplicationRule_Delete(ApplicationRule* rule) {
  return deleteObject<ApplicationRuleObject>("ApplicationRule_Delete", rule);
}
// The setters for application name, command line, PID and group each store their own flag. Setting
// one does not clear another, and no combination is refused.
OpResult ApplicationRule_SetIsApplicationName(ApplicationRule* rule, bool on) {
  return setField<ApplicationRuleObject>("ApplicationRule_SetIsApplicationName", rule, on,
                                         &trelsim::ApplicationRule::isApplicationName);
}
OpResult ApplicationRule_SetIsCommandLine(ApplicationRule* rule, bool on) {
  return setField<ApplicationRuleObject>("ApplicationRule_SetIsCommandLine", rule, on,
                                         &trelsim::ApplicationRule::isCommandLine);
}
OpResult ApplicationRule_SetIsPID(ApplicationRule* rule, bool on) {
  return setField<ApplicationRuleObject>("ApplicationRule_SetIsPID", rule, on, &trelsim::ApplicationRule::isPid);
}
// Stores the number only; isPid is a separate field and must be set with ApplicationRule_SetIsPID.
OpResult ApplicationRule_SetPID(ApplicationRule* rule, uint32_t pid) {
  return setField<ApplicationRuleObject>("ApplicationRule_SetPID", rule, pid, &trelsim::ApplicationRule::pid);
}
OpResult ApplicationRule_SetCheckHash(ApplicationRule* rule, bool on) {
  return setField<ApplicationRuleObject>("ApplicationRule_SetCheckHash", rule, on, &trelsim::ApplicationRule::checkHash);
}
OpResult ApplicationRule_SetIsEnabled(ApplicationRule* rule, bool on) {
  return setField<ApplicationRuleObject>("ApplicationRule_SetIsEnabled", rule, on, &trelsim::ApplicationRule::enabled);
}
// An application rule and a packet rule share setUserData and so the same limit; a second call
// replaces the earlier bytes.
OpResult ApplicationRule_SetUserData(ApplicationRule* rule, const void* data, uint32_t length) {
  return setUserData<ApplicationRuleObject>("ApplicationRule_SetUserData", rule, data, length);
}
OpResult ApplicationRule_SetIsLog(ApplicationRule* rule, bool on) {
  return setField<ApplicationRuleObject>("ApplicationRule_SetIsLog", rule, on, &trelsim::ApplicationRule::log);
}
OpResult ApplicationRule_SetName(ApplicationRule* rule, const char16_t* name) {
  return setName<ApplicationRuleObject>("ApplicationRule_SetName", rule, name);
}
// The reaction is checked before setField is entered, and the outcome is passed in as valid. A
// refused reaction is therefore still written to the arguments, but the rule keeps its old one.
OpResult ApplicationRule_SetReaction(ApplicationRule* rule, uint32_t reaction) {
  return setField<ApplicationRuleObject>("ApplicationRule_SetReaction", rule, reaction,
                                         &trelsim::ApplicationRule::reaction, validReaction(reaction, false));
}
OpResult ApplicationRule_AddElementToBack(ApplicationRule* rule, const ApplicationRuleElement* element) {
  const char* fn = "ApplicationRule_AddElementToBack";
  return runCall(fn, [&](Arguments& a) { a.handle(rule).handle(element); }, [&](State& s) -> OpResult {
    s.m_lock.assertHeld();
    auto* r = find<ApplicationRuleObject>(s, rule, fn);
    auto* e = find<ElementObject>(s, element, fn);
    if (!r || !e) return kInvalidArgument;
    // Appends a copy, so an element must be filled in before it is added; later setters on it do
    // not change the rule. The order of calls is kept, and adding one element twice gives two
    // entries.
    r->m_value.elements.push_back(e->m_value);
    return 0;
  });
}
OpResult ApplicationRule_SetApplicationGroup(ApplicationRule* rule, const ApplicationRuleGroup* group) {
  const char* fn = "ApplicationRule_SetApplicationGroup";
  return runCall(fn, [&](Arguments& a) { a.handle(rule).handle(group); }, [&](State& s) -> OpResult {
    s.m_lock.assertHeld();
    auto* r = find<ApplicationRuleObject>(s, rule, fn);
    auto* g = find<GroupObject>(s, group, fn);
    if (!r || !g) return kInvalidArgument;
    // Paths added to the group after this call therefore show up in the rule, unlike ports and
    // addresses, which are copied. The rule's pointer also keeps the group's data alive after the
    // group handle is deleted.
    r->m_value.group = g->m_value.m_group;  // shared, not copied
    return 0;
  });
}
// Independent of ApplicationRule_SetApplicationGroup: the flag can be set with no group attached,
// and attaching a group does not set it.
OpResult ApplicationRule_SetIsApplicationGroup(ApplicationRule* rule, bool on) {
  return setField<ApplicationRuleObject>("ApplicationRule_SetIsApplicationGroup", rule, on,
                                         &trelsim::ApplicationRule::isApplicationGroup);
}
// keepPersistentRules reads this field on the installed rules and treats unset like false.
OpResult ApplicationRule_SetIsPersistent(ApplicationRule* rule, bool on) {
  return setField<ApplicationRuleObject>("ApplicationRule_SetIsPersistent", rule, on,
                                         &trelsim::ApplicationRule::persistent);
}

// ---- elements ----

ApplicationRuleElement* ApplicationRuleElement_Create() {
  return reinterpret_cast<ApplicationRuleElement*>(createPlain<ElementObject>("ApplicationRuleElement_Create"));
}
OpResult ApplicationRuleElement_Delete(ApplicationRuleElement* element) {
  return deleteObject<ElementObject>("ApplicationRuleElement_Delete", element);
}
// Accepts 1, 2 and 3; 0 and 4 give kInvalidArgument and leave the field as it was. Stream and
// packet direction are separate fields, and setting one does not touch the other.
OpResult ApplicationRuleElement_SetStreamDirection(ApplicationRuleElement* element, uint32_t direction) {
  return setField<ElementObject>("ApplicationRuleElement_SetStreamDirection", element, direction,
                                 &Element::streamDirection, validDirection(direction));
}
OpResult ApplicationRuleElement_SetPacketDirection(ApplicationRuleElement* element, uint32_t direction) {
  return setField<ElementObject>("ApplicationRuleElement_SetPacketDirection", element, direction,
                                 &Element::packetDirection, validDirection(direction));
}
// Any 8-bit value is stored, with no check against the ports or ICMP fields, so the setters can be
// called in any order.
OpResult ApplicationRuleElement_SetIPProtocol(ApplicationRuleElement* element, uint8_t protocol) {
  return setField<ElementObject>("ApplicationRuleElement_SetIPProtocol", element, protocol, &Element::protocol);
}
// Type 0 is a real ICMP type, echo reply, so it has to be told apart from unset; the optional
// field does that. The same holds for code 0.
OpResult ApplicationRuleElement_SetICMPType(ApplicationRuleElement* element, uint8_t type) {
  return setField<ElementObject>("ApplicationRuleElement_SetICMPType", element, type, &Element::icmpType);
}
OpResult ApplicationRuleElement_SetICMPCode(ApplicationRuleElement* element, uint8_t code) {
  return setField<ElementObject>("ApplicationRuleElement_SetICMPCode", element, code, &Element::icmpCode);
}
// A second call replaces the port list, whereas ApplicationRuleElement_SetRemoteAddresses adds to
// what is there.
OpResult ApplicationRuleElement_SetTCPUDPLocalPorts(ApplicationRuleElement* element, const RulePorts* ports) {
  return setPortList<ElementObject>("ApplicationRuleElement_SetTCPUDPLocalPorts", element, ports, &Element::localPorts);
}
OpResult ApplicationRuleElement_SetTCPUDPRemotePorts(ApplicationRuleElement* element, const RulePorts* ports) {
  return setPortList<ElementObject>("ApplicationRuleElement_SetTCPUDPRemotePorts", element, ports,
                                    &Element::remotePorts);
}
// Adds a set although the name says set; there is no call here that removes one. To start over,
// create a new element.
OpResult ApplicationRuleElement_SetRemoteAddresses(ApplicationRuleElement* element, const RuleAddresses* addresses) {
  return addAddressSet<ElementObject>("ApplicationRuleElement_SetRemoteAddresses", element, addresses,
                                      &Element::remoteAddressSets);
}
// The value is stored without a range check, unlike the directions.
OpResult ApplicationRuleElement_SetSocketType(ApplicationRuleElement* element, uint32_t socketType) {
  return setField<ElementObject>("ApplicationRuleElement_SetSocketType", element, socketType, &Element::socketType);
}
OpResult ApplicationRuleElement_SetIsActive(ApplicationRuleElement* element, bool on) {
  return setField<ElementObject>("ApplicationRuleElement_SetIsActive", element, on, &Element::active);
}

// ---- groups ----

ApplicationRuleGroup* ApplicationRuleGroup_Create() {
  return reinterpret_cast<ApplicationRuleGroup*>(createObject<GroupObject>(
      "ApplicationRuleGroup_Create", [](Arguments&) {}, true, [](GroupObject& o) {
        // Each group object gets its own shared Group at creation, so the other group calls can
        // use the pointer without testing it.
        o.m_value.m_group = std::make_shared<trelsim::Group>();
        // A rule holds only the shared Group and not its handle. The serial kept inside lets a
        // reader match the rule's group to the "group#" name in the log.
        o.m_value.m_group->serial = o.m_serial;
      }));
}
OpResult ApplicationRuleGroup_Delete(ApplicationRuleGroup* group) {
  return deleteObject<GroupObject>("ApplicationRuleGroup_Delete", group);
}
OpResult ApplicationRuleGroup_AddApplication(ApplicationRuleGroup* group, const char16_t* path) {
  const char* fn = "ApplicationRuleGroup_AddApplication";
  return runCall(fn, [&](Arguments& a) { a.handle(group).text(path); }, [&](State& s) -> OpResult {
    s.m_lock.assertHeld();
    auto* g = find<GroupObject>(s, group, fn);
    if (!g || !path) return kInvalidArgument;
    // Writes through the shared pointer, so rules that already hold this group gain the path too.
    // Paths keep their order, duplicates stay, and an empty path is accepted; only null is
    // refused.
    g->m_value.m_group->paths.emplace_back(path);
    return 0;
  });
}

// ---- packet rules ----

PacketRules* PacketRules_Create() {
  return reinterpret_cast<PacketRules*>(createPlain<PacketRulesObject>("PacketRules_Create"));
}
OpResult PacketRules_Delete(PacketRules* rules) { return deleteObject<PacketRulesObject>("PacketRules_Delete", rules); }
OpResult PacketRules_AddItemToBack(PacketRules* rules, const PacketRule* rule) {
  return addItem<PacketRulesObject, PacketRuleObject>("PacketRules_AddItemToBack", rules, rule);
}

PacketRule* PacketRule_Create() {
  return reinterpret_cast<PacketRule*>(createPlain<PacketRuleObject>("PacketRule_Create"));
}
OpResult PacketRule_Delete(PacketRule* rule) { return deleteObject<PacketRuleObject>("PacketRule_Delete", rule); }
// Uses the same 1 to 3 range as the element's directions.
OpResult PacketRule_SetPacketDirection(PacketRule* rule, uint32_t direction) {
  return setField<PacketRuleObject>("PacketRule_SetPacketDirection", rule, direction,
                                    &trelsim::PacketRule::packetDirection, validDirection(direction));
}
OpResult PacketRule_SetStreamDirection(PacketRule* rule, uint32_t direction) {
  return setField<PacketRuleObject>("PacketRule_SetStreamDirection", rule, direction,
                                    &trelsim::PacketRule::streamDirection, validDirection(direction));
}
OpResult PacketRule_SetIPProtocol(PacketRule* rule, uint8_t protocol) {
  return setField<PacketRuleObject>("PacketRule_SetIPProtocol", rule, protocol, &trelsim::PacketRule::protocol);
}
// Local and remote ports are separate fields, and each call replaces only its own list.
OpResult PacketRule_SetTCPUDPLocalPorts(PacketRule* rule, const RulePorts* ports) {
  return setPortList<PacketRuleObject>("PacketRule_SetTCPUDPLocalPorts", rule, ports,
                                       &trelsim::PacketRule::localPorts);
}
OpResult PacketRule_SetTCPUDPRemotePorts(PacketRule* rule, const RulePorts* ports) {
  return setPortList<PacketRuleObject>("PacketRule_SetTCPUDPRemotePorts", rule, ports,
                                       &trelsim::PacketRule::remotePorts);
}
OpResult PacketRule_SetICMPType(PacketRule* rule, uint8_t type) {
  return setField<PacketRuleObject>("PacketRule_SetICMPType", rule, type, &trelsim::PacketRule::icmpType);
}
OpResult PacketRule_SetICMPCode(PacketRule* rule, uint8_t code) {
  return setField<PacketRuleObject>("PacketRule_SetICMPCode", rule, code, &trelsim::PacketRule::icmpCode);
}
// Takes the whole range from 0 to 255; a TTL of 0 is stored as set, not as absent.
OpResult PacketRule_SetTTL(PacketRule* rule, uint8_t ttl) {
  return setField<PacketRuleObject>("PacketRule_SetTTL", rule, ttl, &trelsim::PacketRule::ttl);
}
OpResult PacketRule_SetIsEnabled(PacketRule* rule, bool on) {
  return setField<PacketRuleObject>("PacketRule_SetIsEnabled", rule, on, &trelsim::PacketRule::enabled);
}
// Each call adds one more set to the remote side. Local addresses collect in their own list, so
// calls for the two sides can be mixed freely.
OpResult PacketRule_SetRemoteAddresses(PacketRule* rule, const RuleAddresses* addresses) {
  return addAddressSet<PacketRuleObject>("PacketRule_SetRemoteAddresses", rule, addresses,
                                         &trelsim::PacketRule::remoteAddressSets);
}
OpResult PacketRule_SetLocalAddresses(PacketRule* rule, const RuleAddresses* addresses) {
  return addAddressSet<PacketRuleObject>("PacketRule_SetLocalAddresses", rule, addresses,
                                         &trelsim::PacketRule::localAddressSets);
}
OpResult PacketRule_SetName(PacketRule* rule, const char16_t* name) {
  return setName<PacketRuleObject>("PacketRule_SetName", rule, name);
}
// The true selects the packet variant of validReaction, so ReactionAsk is refused here and
// ReactionSkip accepted.
OpResult PacketRule_SetReaction(PacketRule* rule, uint32_t reaction) {
  return setField<PacketRuleObject>("PacketRule_SetReaction", rule, reaction, &trelsim::PacketRule::reaction,
                                    validReaction(reaction, true));
}
OpResult PacketRule_SetIsLog(PacketRule* rule, bool on) {
  return setField<PacketRuleObject>("PacketRule_SetIsLog", rule, on, &trelsim::PacketRule::log);
}
OpResult PacketRule_SetUserData(PacketRule* rule, const void* data, uint32_t length) {
  return setUserData<PacketRuleObject>("PacketRule_SetUserData", rule, data, length);
}
// A packet rule without this set to true is removed by keepPersistentRules, just like an
// application rule.
OpResult PacketRule_SetIsPersistent(PacketRule* rule, bool on) {
  return setField<PacketRuleObject>("PacketRule_SetIsPersistent", rule, on, &trelsim::PacketRule::persistent);
}

}  // namespace TRELFW
