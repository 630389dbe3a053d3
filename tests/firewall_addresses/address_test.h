// Shared by the address tests: a fixture with the firewall's record types registered,
// and the IPv6 bytes of a text as glibc reads it (least significant byte first, as the
// records keep them).
#pragma once

#include <arpa/inet.h>

#include <array>
#include <cstdint>
#include <string>

#include "support/firewall_records.h"
#include "support/vesk_test.h"

namespace addresstest {

using Bytes16 = std::array<uint8_t, 16>;

class AddressTest : public vesktest::VeskTest {
 protected:
  void SetUp() override {
    VeskTest::SetUp();
    vesktest::registerFirewallRecordTypes();
  }
};

// glibc's reading of an IPv6 text (no zone), reversed into the records' order; all 0xEE
// when glibc refuses it.
inline Bytes16 glibcV6(const char* text) {
  Bytes16 out;
  out.fill(0xEE);
  unsigned char network[16];
  if (inet_pton(AF_INET6, text, network) != 1) return out;
  for (int i = 0; i < 16; ++i) out[i] = network[15 - i];
  return out;
}

// glibc's text of the records' bytes.
inline std::string glibcText(const Bytes16& bytes) {
  unsigned char network[16];
  for (int i = 0; i < 16; ++i) network[i] = bytes[15 - i];
  char text[INET6_ADDRSTRLEN];
  return inet_ntop(AF_INET6, network, text, sizeof text) ? text : "";
}

inline std::u16string wide(const std::string& text) { return std::u16string(text.begin(), text.end()); }

}  // namespace addresstest
