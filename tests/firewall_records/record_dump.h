// The firewall records as text, field by field, so that two records compare equal
// exactly when every field (nested vectors and strings included) does, and a test
// failure shows where they differ. Building sample records for the copies.
#pragma once

#include <cstdint>
#include <string>

#include "firewall/windows/addresses/ip_formatters.h"
#include "firewall/windows/records/NelvoerSettings.h"
#include "firewall/windows/records/cFwAppConnections.h"
#include "platform/text/utf.h"
#include "support/firewall_records.h"
#include "support/vesk_test.h"

namespace recordtest {

using namespace solvik::windows::firewall;

// Turns the firewall records into text for comparison and builds filled sample records. dump() has
// an overload for each record type, and the vector template calls the overload of its element, so
// dumping a settings record descends through networks, severities, options and adapters down to
// single addresses. fill() takes its addresses from address() and mask(), which report a text that
// does not parse. RecordTest is the fixture that makes the record types known before a test body
// runs.
inline std::string text(const tessel::TesselString& s) {
  std::string out;
  // The view is built from pointer and length, so a zero unit inside the string does not end the
  // text early.
  platformsim::appendUtf8(out, std::u16string_view(s.c_str(), s.length()), platformsim::LoneSurrogate::kAsItself);
  // The quotes keep neighbouring strings apart: "ab" next to "" must not read like "a" next to
  // "b".
  return '"' + out + '"';
}

inline std::string dump(const cIpAddress& a) {
  char buffer[kLogAddressBytes];
  FormatAddressForLog(a, buffer);
  // Version, IPv4 value, scope id and zone are written beside the formatted address, so the
  // comparison does not depend on which of them the formatter uses.
  return "v" + std::to_string(a.m_version) + "/" + std::to_string(a.m_ipv4) + "/" + buffer + "/scope" +
         std::to_string(a.m_ipv6.m_scopeId) + "/" + text(a.m_ipv6.m_zoneName);
}
// The cast selects the cIpAddress overload; passing m itself would call this function again
// without end.
inline std::string dump(const cIpMask& m) { return dump(static_cast<const cIpAddress&>(m)) + "/" + std::to_string(m.m_prefix); }
inline std::string dump(const cFwTriple& t) {
  return std::to_string(t.m_first) + "," + std::to_string(t.m_second) + "," + std::to_string(t.m_third);
}
inline std::string dump(const IpMaskRange& r) {
  // All three addresses are written whatever the kind is, so a difference in one the kind does not
  // need still shows.
  return "range{" + std::to_string(r.m_kind) + " " + dump(r.m_mask) + " " + dump(r.m_first) + " " + dump(r.m_last) + "}";
}

// These must stand before the vector template. Its dump(e) finds by ordinary lookup only what is
// declared above it, and lookup by argument searches the record's own namespace, not recordtest. A
// new element type needs its declaration here or its definition above the template.
std::string dump(const SeverityAddresses& s);
std::string dump(const NelvoerStrings& s);
std::string dump(const NelvoerNetwork& n);
std::string dump(const cFwConnection& c);

template <class T>
std::string dump(const tessel::TesselVector<T>& v) {
  std::string out = "[";
  // The closing ";" after each element makes the number of elements visible; an empty vector gives
  // "[]".
  for (const T& e : v) out += dump(e) + ";";
  return out + "]";
}

inline std::string dump(const SeverityAddresses& s) {
  return "severity{" + std::to_string(s.m_allNets) + " " + std::to_string(s.m_level) + " " + dump(s.m_masks) + " " +
         dump(s.m_ranges) + "}";
}
inline std::string dump(const NelvoerStrings& s) {
  std::string out = "adapter{" + text(s.m_friendlyName) + text(s.m_windowsName) + text(s.m_string20) + text(s.m_string2C);
  for (uint32_t w : s.m_words38) out += " " + std::to_string(w);
  out += " type" + std::to_string(s.m_interfaceType);
  for (uint32_t w : s.m_words50) out += " " + std::to_string(w);
  return out + " index" + std::to_string(s.m_interfaceIndex) + " " + std::to_string(s.m_word70) + "}";
}
inline std::string dump(const NelvoerNetwork& n) {
  std::string out = "network{" + std::to_string(n.m_interfaceIndex) + " " + dump(n.m_addresses);
  // Empty slots write "[]" too, so a vector that lands in the wrong slot of the array changes the
  // text.
  for (const auto& v : n.m_otherMasks) out += dump(v);
  for (const auto& v : n.m_otherAddresses) out += dump(v);
  return out + dump(n.m_ranges) + std::to_string(n.m_word9C) + dump(n.m_addressA0) + std::to_string(n.m_wordD8) + "," +
         std::to_string(n.m_wordDC) + "}";
}
inline std::string dump(const NelvoerOptions& o) {
  return "options{" + std::to_string(static_cast<const tessel::cRecord&>(o).header()) + dump(o.m_dhcpServers) +
         dump(o.m_dnsServers) + dump(o.m_winsServers) + dump(o.m_gateways) + dump(o.m_addresses38) + "}";
}
inline std::string dump(const NelvoerSettings& s) {
  // The header word is part of the text, so records that differ only there compare unequal.
  return "settings{" + std::to_string(s.header()) + dump(s.m_networks) + dump(s.m_severities) + dump(s.m_options) +
         dump(s.m_adapters) + dump(s.m_triples) + " mode" + std::to_string(s.m_mode) + " " + std::to_string(s.m_word80) +
         "}";
}
inline std::string dump(const cFwConnection& c) {
  return "conn{" + std::to_string(c.m_nProto) + " " + std::to_string(c.m_nDirection) + " " +
         std::to_string(c.m_nRemotePort) + " " + std::to_string(c.m_nLocalPort) + " " + dump(c.m_nRemoteIP) + " " +
         dump(c.m_nLocalIP) + " " + std::to_string(c.m_nActiveTime) + " " + std::to_string(c.m_nInBytes) + " " +
         std::to_string(c.m_nOutBytes) + "}";
}
inline std::string dump(const cFwAppConnections& a) {
  return "app{" + std::to_string(a.m_pid) + " " + std::to_string(a.m_uniquePid) + " " + text(a.m_imagePath) + " " +
         dump(a.m_openPorts) + " " + dump(a.m_connections) + "}";
}

inline cIpAddress address(const char16_t* text) {
  cIpAddress a;
  // ASSERT_TRUE needs a function returning void. With EXPECT_TRUE a bad text is reported and the
  // record is returned all the same.
  EXPECT_TRUE(a.parse(text));
  return a;
}
inline cIpMask mask(const char16_t* text) {
  cIpMask m;
  EXPECT_TRUE(m.parse(text));
  return m;
}

// A network settings record with something in every field, `networks` interfaces.
inline void fill(NelvoerSettings& s, uint32_t networks) {
  // fill() appends: on a record that already has content the vectors grow instead of being
  // replaced. With 0 networks the other fields are still filled.
  for (uint32_t i = 0; i < networks; ++i) {
    NelvoerNetwork n;
    // The index differs for each network, so swapped or repeated elements show in the dump.
    n.m_interfaceIndex = 10 + i;
    n.m_addresses.push_back(mask(u"10.0.0.5/24"));
    n.m_addresses.push_back(mask(u"fe80::5%11/64"));
    // Only slot 2 here and slot 4 below are filled; the remaining slots stay empty and are copied
    // as such.
    n.m_otherMasks[2].push_back(mask(u"192.168.0.0/16"));
    n.m_otherAddresses[4].push_back(address(u"8.8.8.8"));
    IpMaskRange r;
    // Kind 0 is given a first and a last address, while the severity's range further down has kind
    // 1 and a mask, so the sample contains both.
    r.m_kind = 0;
    r.m_first = address(u"10.0.0.1");
    r.m_last = address(u"10.0.0.9");
    n.m_ranges.push_back(r);
    n.m_word9C = 7;
    n.m_addressA0 = address(u"::1%3");
    n.m_wordD8 = 8;
    n.m_wordDC = 9;
    s.m_networks.push_back(n);
  }
  SeverityAddresses sev;
  sev.m_allNets = 1;
  sev.m_level = 3;
  sev.m_masks.push_back(mask(u"fd00::/8"));
  IpMaskRange masked;
  masked.m_kind = 1;
  masked.m_mask = mask(u"172.16.0.0/12");
  sev.m_ranges.push_back(masked);
  s.m_severities.push_back(sev);
  s.m_options.m_dhcpServers.push_back(address(u"10.0.0.1"));
  s.m_options.m_dnsServers.push_back(address(u"2001:4860:4860::8888"));
  s.m_options.m_winsServers.push_back(address(u"10.0.0.3"));
  s.m_options.m_gateways.push_back(address(u"10.0.0.254"));
  s.m_options.m_addresses38.push_back(address(u"1.1.1.1"));
  NelvoerStrings adapter;
  adapter.m_friendlyName.assign(u"Ethernet 2");
  adapter.m_windowsName.assign(u"{4D36E972-E325-11CE-BFC1-08002BE10318}");
  adapter.m_string20.assign(u"c");
  adapter.m_string2C.assign(u"d");
  // A single element of the array is set, so a copy that shifts or shortens the array gives
  // another text.
  adapter.m_words38[4] = 5;
  adapter.m_interfaceType = 6;
  adapter.m_words50[6] = 7;
  adapter.m_interfaceIndex = 10;
  adapter.m_word70 = 11;
  s.m_adapters.push_back(adapter);
  cFwTriple triple;
  triple.m_first = 1;
  triple.m_second = 2;
  triple.m_third = 6;
  s.m_triples.push_back(triple);
  s.m_mode = 0x12;
  s.m_word80 = 0x34;
}

class RecordTest : public vesktest::VeskTest {
 protected:
  void SetUp() override {
    VeskTest::SetUp();
    // Registered anew for each test, after the base fixture is set up; reset() and copies through
    // a cRecordPtr rely on these rows.
    vesktest::registerFirewallRecordTypes();
  }
};

}  // namespace recordtest
