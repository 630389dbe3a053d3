// Address, port and MAC address objects and their lists (trelrule.dll).
#include "platform/trelum/state.h"

namespace TRELFW {

using trelsim::Address;
using trelsim::MacAddress;
using trelsim::Port;
using namespace trelsim::detail;
using TRELUM::kInvalidArgument;

namespace {

// A subnet or range pair: both addresses of one valid version.
bool validPair(const IPADDR::IP* a, const IPADDR::IP* b) {
  // The null tests come first because the rest dereferences. After a true result the callers may
  // read and compare both addresses.
  return a && b && validIp(*a) && validIp(*b) && a->Version == b->Version;
}

}  // namespace

RuleAddresses* RuleAddresses_Create() {
  return reinterpret_cast<RuleAddresses*>(
      createObject<AddressesObject>("RuleAddresses_Create", [](Arguments&) {}, true, [](AddressesObject&) {}));
}

OpResult RuleAddresses_Delete(RuleAddresses* addresses) {
  return deleteObject<AddressesObject>("RuleAddresses_Delete", addresses);
}

// The first template type is the list and the second the item, in the order of the two handles.
OpResult RuleAddresses_AddItemToBack(RuleAddresses* addresses, const RuleAddress* address) {
  return addItem<AddressesObject, AddressObject>("RuleAddresses_AddItemToBack", addresses, address);
}

// `kind` is unsigned, so the upper bound alone is the range check. The setters below compare the
// kind stored here with their own and refuse a mismatch. The returned pointer serves as a handle:
// they look it up through find() and do not dereference it.
RuleAddress* RuleAddress_Create(uint32_t kind) {
  return reinterpret_cast<RuleAddress*>(createObject<AddressObject>(
      "RuleAddress_Create", [&](Arguments& a) { a.number(kind); }, kind <= AddressSubnet,
      [&](AddressObject& o) { o.m_value.kind = kind; }));
}

OpResult RuleAddress_Delete(RuleAddress* address) {
  return deleteObject<AddressObject>("RuleAddress_Delete", address);
}

// Each successful call adds one more host, repeats included, whereas the subnet and range setters
// overwrite the previous pair. A refusal comes before the push, so the object stays unchanged.
OpResult RuleAddress_AddHostIP(RuleAddress* address, const IPADDR::IP* ip) {
  const char* fn = "RuleAddress_AddHostIP";
  return runCall(fn, [&](Arguments& a) { a.handle(address).ip(ip); }, [&](State& s) -> OpResult {
    // The body works on the shared state, so runCall must enter it with the lock held.
    s.m_lock.assertHeld();
    auto* o = find<AddressObject>(s, address, fn);
    if (!o || o->m_value.kind != AddressHost || !ip || !validIp(*ip)) return kInvalidArgument;
    o->m_value.hosts.push_back(*ip);
    return 0;
  });
}

OpResult RuleAddress_SetAddressSubnet(RuleAddress* address, const IPADDR::IP* ip, const IPADDR::IP* mask) {
  const char* fn = "RuleAddress_SetAddressSubnet";
  return runCall(fn, [&](Arguments& a) { a.handle(address).ip(ip).ip(mask); }, [&](State& s) -> OpResult {
    s.m_lock.assertHeld();
    auto* o = find<AddressObject>(s, address, fn);
    if (!o || o->m_value.kind != AddressSubnet || !validPair(ip, mask)) return kInvalidArgument;
    // The address goes in as given, not combined with the mask. A range keeps its two ends in
    // these same fields, so a reader must look at the kind first.
    o->m_value.first = *ip;
    o->m_value.second = *mask;
    return 0;
  });
}

OpResult RuleAddress_SetAddressRange(RuleAddress* address, const IPADDR::IP* first, const IPADDR::IP* last) {
  const char* fn = "RuleAddress_SetAddressRange";
  return runCall(fn, [&](Arguments& a) { a.handle(address).ip(first).ip(last); }, [&](State& s) -> OpResult {
    s.m_lock.assertHeld();
    auto* o = find<AddressObject>(s, address, fn);
    // The order of the tests matters: validPair must pass before compareIp dereferences both
    // pointers. Equal ends are accepted and make a range of one address.
    if (!o || o->m_value.kind != AddressRange || !validPair(first, last) || compareIp(*first, *last) > 0)
      return kInvalidArgument;
    o->m_value.first = *first;
    o->m_value.second = *last;
    return 0;
  });
}

RulePorts* RulePorts_Create() {
  return reinterpret_cast<RulePorts*>(
      createObject<PortsObject>("RulePorts_Create", [](Arguments&) {}, true, [](PortsObject&) {}));
}

OpResult RulePorts_Delete(RulePorts* ports) {
  return deleteObject<PortsObject>("RulePorts_Delete", ports);
}

OpResult RulePorts_AddItemToBack(RulePorts* ports, const RulePort* port) {
  return addItem<PortsObject, PortObject>("RulePorts_AddItemToBack", ports, port);
}

// The setters test the kind set here and do not change it, so a single port cannot be turned into
// a range later through them.
RulePort* RulePort_Create(uint32_t kind) {
  return reinterpret_cast<RulePort*>(createObject<PortObject>(
      "RulePort_Create", [&](Arguments& a) { a.number(kind); }, kind <= PortRange,
      [&](PortObject& o) { o.m_value.kind = kind; }));
}

OpResult RulePort_Delete(RulePort* port) {
  return deleteObject<PortObject>("RulePort_Delete", port);
}

OpResult RulePort_SetSinglePort(RulePort* port, uint16_t value) {
  const char* fn = "RulePort_SetSinglePort";
  return runCall(fn, [&](Arguments& a) { a.handle(port).number(value); }, [&](State& s) -> OpResult {
    s.m_lock.assertHeld();
    auto* o = find<PortObject>(s, port, fn);
    if (!o || o->m_value.kind != PortSingle) return kInvalidArgument;
    // Only `low` is written and `high` keeps its value, so a reader of a single port must not rely
    // on `high`.
    o->m_value.low = value;
    return 0;
  });
}

OpResult RulePort_SetPortRange(RulePort* port, uint16_t low, uint16_t high) {
  const char* fn = "RulePort_SetPortRange";
  return runCall(fn, [&](Arguments& a) { a.handle(port).number(low).number(high); }, [&](State& s) -> OpResult {
    s.m_lock.assertHeld();
    auto* o = find<PortObject>(s, port, fn);
    // Equal ends are accepted: 80 to 80 passes, 81 to 80 is refused.
    if (!o || o->m_value.kind != PortRange || low > high) return kInvalidArgument;
    o->m_value.low = low;
    o->m_value.high = high;
    return 0;
  });
}

RuleMACAddresses* RuleMACAddresses_Create() {
  return reinterpret_cast<RuleMACAddresses*>(
      createObject<MacAddressesObject>("RuleMACAddresses_Create", [](Arguments&) {}, true, [](MacAddressesObject&) {}));
}

OpResult RuleMACAddresses_Delete(RuleMACAddresses* addresses) {
  return deleteObject<MacAddressesObject>("RuleMACAddresses_Delete", addresses);
}

OpResult RuleMACAddresses_AddItemToBack(RuleMACAddresses* addresses, const RuleMACAddress* address) {
  return addItem<MacAddressesObject, MacAddressObject>("RuleMACAddresses_AddItemToBack", addresses, address);
}

// MACMasked is the highest kind accepted, and setMac later demands an exact match with the kind
// stored here.
RuleMACAddress* RuleMACAddress_Create(uint32_t kind) {
  return reinterpret_cast<RuleMACAddress*>(createObject<MacAddressObject>(
      "RuleMACAddress_Create", [&](Arguments& a) { a.number(kind); }, kind <= MACMasked,
      [&](MacAddressObject& o) { o.m_value.kind = kind; }));
}

OpResult RuleMACAddress_Delete(RuleMACAddress* address) {
  return deleteObject<MacAddressObject>("RuleMACAddress_Delete", address);
}

namespace {

// The one setter of a MAC kind; the library reads the low 48 bits only.
OpResult setMac(const char* fn, RuleMACAddress* address, uint32_t kind, uint64_t first, std::optional<uint64_t> second) {
  return runCall(fn, [&](Arguments& a) {
    a.handle(address).hex(first);
    if (second) a.hex(*second);
  }, [&](State& s) -> OpResult {
    s.m_lock.assertHeld();
    auto* o = find<MacAddressObject>(s, address, fn);
    constexpr uint64_t k48 = 0xFFFFFFFFFFFFull;
    if (!o || o->m_value.kind != kind) return kInvalidArgument;
    // Compares the low 48 bits, not the raw values: 0x1000000000005 and 0x9 count as 5 and 9 and
    // pass, though the raw first is larger. `second` is dereferenced for a range alone, so a
    // caller with that kind must supply it.
    if (kind == MACRange && (first & k48) > (*second & k48)) return kInvalidArgument;
    // Both values keep their upper 16 bits, so whoever compares them later must mask as above. For
    // a single MAC `second` becomes empty.
    o->m_value.first = first;
    o->m_value.second = second;
    return 0;
  });
}

}  // namespace

OpResult RuleMACAddress_SetMACAddress(RuleMACAddress* address, uint64_t mac) {
  return setMac("RuleMACAddress_SetMACAddress", address, MACSingle, mac, std::nullopt);
}

OpResult RuleMACAddress_SetMACAddressRange(RuleMACAddress* address, uint64_t first, uint64_t last) {
  return setMac("RuleMACAddress_SetMACAddressRange", address, MACRange, first, last);
}

// The mask travels as `second`, which is the upper end in a range. No order is checked for this
// kind, so a mask smaller than the MAC passes.
OpResult RuleMACAddress_SetMACAddressMask(RuleMACAddress* address, uint64_t mac, uint64_t mask) {
  return setMac("RuleMACAddress_SetMACAddressMask", address, MACMasked, mac, mask);
}

}  // namespace TRELFW
