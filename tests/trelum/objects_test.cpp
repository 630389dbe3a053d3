// The stand-in's objects: handles of a kind, live counts, deep copies and the shared
// group, setters that keep "never set" apart from 0, the library's argument checks, the
// call log and injected failures.
#include "trelum_test.h"

namespace {

using namespace treltest;
using trelsim::Kind;

// Checks the simulated library's objects one layer below the filter: how handles are made, named,
// counted and deleted, and what a setter stores. Values go in through TRELFW calls and come out
// through trelsim's reading functions such as portOf and packetRuleOf, which show what an object
// holds at that moment. Adding an object to a list or setting it on another takes a copy, except
// for the application group, which is shared. The caller therefore deletes what it created,
// whether or not it was handed on.
class TrelumObjects : public TrelumTest {};

TEST_F(TrelumObjects, HandlesAreCountedByKind) {
  TRELFW::ApplicationRules* rules = TRELFW::ApplicationRules_Create();
  TRELFW::ApplicationRule* rule = TRELFW::ApplicationRule_Create();
  TRELFW::RulePort* port = TRELFW::RulePort_Create(TRELFW::PortSingle);
  TRELFW::RulePort* other = TRELFW::RulePort_Create(TRELFW::PortRange);
  ASSERT_TRUE(rules && rule && port && other);
  EXPECT_EQ(trelsim::liveObjects(Kind::kApplicationRules), 1u);
  EXPECT_EQ(trelsim::liveObjects(Kind::kRulePort), 2u);
  EXPECT_EQ(trelsim::liveObjects(), 4u);
  // Names are the kind and a number that counts up within it, so the second port is port#2.
  EXPECT_EQ(trelsim::handleName(other), "port#2");
  EXPECT_EQ(TRELFW::RulePort_Delete(port), 0u);
  EXPECT_EQ(trelsim::liveObjects(Kind::kRulePort), 1u);
  EXPECT_EQ(TRELFW::RulePort_Delete(other), 0u);
  EXPECT_EQ(TRELFW::ApplicationRule_Delete(rule), 0u);
  EXPECT_EQ(TRELFW::ApplicationRules_Delete(rules), 0u);
  EXPECT_EQ(trelsim::liveObjects(), 0u);
  EXPECT_EQ(trelsim::handleName(rules), "appRules#1");  // still known, as deleted
}

TEST_F(TrelumObjects, AStaleOrForeignHandleIsAFault) {
  expectFaults();
  TRELFW::RulePort* port = TRELFW::RulePort_Create(TRELFW::PortSingle);
  ASSERT_EQ(TRELFW::RulePort_Delete(port), 0u);
  EXPECT_EQ(TRELFW::RulePort_Delete(port), TRELUM::kInvalidArgument);  // twice
  EXPECT_EQ(TRELFW::RulePort_SetSinglePort(port, 80), TRELUM::kInvalidArgument);  // after delete
  // This handle stays valid: the delete through the wrong type is refused and must not touch the
  // address, which is deleted properly at the end.
  TRELFW::RuleAddress* address = TRELFW::RuleAddress_Create(TRELFW::AddressHost);
  // A handle of another kind.
  EXPECT_EQ(TRELFW::RulePort_Delete(reinterpret_cast<TRELFW::RulePort*>(address)), TRELUM::kInvalidArgument);
  int local = 0;
  EXPECT_EQ(TRELFW::RulePort_Delete(reinterpret_cast<TRELFW::RulePort*>(&local)), TRELUM::kInvalidArgument);
  // One fault for each of the four bad calls, in call order: second delete, set after delete,
  // wrong kind, unknown pointer.
  ASSERT_EQ(faults().size(), 4u);
  EXPECT_NE(faults()[0].find("deleted port#1"), std::string::npos) << faults()[0];
  EXPECT_NE(faults()[2].find("address#1 where it takes a port"), std::string::npos) << faults()[2];
  EXPECT_NE(faults()[3].find("never handed out"), std::string::npos) << faults()[3];
  // A null handle is a plain bad argument.
  EXPECT_EQ(TRELFW::RulePort_Delete(nullptr), TRELUM::kInvalidArgument);
  EXPECT_EQ(faults().size(), 4u);
  TRELFW::RuleAddress_Delete(address);
}

TEST_F(TrelumObjects, AddAndSetCallsTakeDeepCopies) {
  TRELFW::RulePorts* ports = makePorts({{80, 80}});
  TRELFW::ApplicationRuleElement* element = TRELFW::ApplicationRuleElement_Create();
  // The element takes its copy here, with one port in it; the 443 added to ports later must not
  // show up in the element.
  ASSERT_EQ(TRELFW::ApplicationRuleElement_SetTCPUDPLocalPorts(element, ports), 0u);
  TRELFW::RulePort* more = TRELFW::RulePort_Create(TRELFW::PortSingle);
  TRELFW::RulePort_SetSinglePort(more, 443);
  TRELFW::RulePorts_AddItemToBack(ports, more);
  TRELFW::RulePort_SetSinglePort(more, 8080);  // after the add: the list keeps 443
  EXPECT_EQ(trelsim::portsOf(ports)[1].low, 443);
  // Both sources are deleted before the element is read, so it cannot be leaning on them.
  TRELFW::RulePorts_Delete(ports);
  TRELFW::RulePort_Delete(more);
  const trelsim::Element seen = trelsim::elementOf(element);
  ASSERT_TRUE(seen.localPorts.has_value());
  ASSERT_EQ(seen.localPorts->size(), 1u);  // the element kept its own copy
  EXPECT_EQ((*seen.localPorts)[0].low, 80);

  TRELFW::ApplicationRule* rule = TRELFW::ApplicationRule_Create();
  // The same check one level up, then another: the element is changed after the rule took it, and
  // the rule after the list took it. In both cases the copy still shows the field as unset.
  TRELFW::ApplicationRule_AddElementToBack(rule, element);
  TRELFW::ApplicationRuleElement_SetIPProtocol(element, 17);
  EXPECT_FALSE(trelsim::applicationRuleOf(rule).elements[0].protocol.has_value());
  TRELFW::ApplicationRules* list = TRELFW::ApplicationRules_Create();
  TRELFW::ApplicationRules_AddItemToBack(list, rule);
  TRELFW::ApplicationRule_SetPID(rule, 7);
  EXPECT_FALSE(trelsim::applicationRulesOf(list)[0].pid.has_value());
  TRELFW::ApplicationRuleElement_Delete(element);
  TRELFW::ApplicationRule_Delete(rule);
  TRELFW::ApplicationRules_Delete(list);
}

TEST_F(TrelumObjects, TheGroupIsSharedNotCopied) {
  // SetApplicationRules needs a started filter; a paused one will do.
  ASSERT_EQ(start(), 0u);
  TRELFW::ApplicationRuleGroup* group = TRELFW::ApplicationRuleGroup_Create();
  TRELFW::ApplicationRuleGroup_AddApplication(group, u"\\Device\\HarddiskVolume1\\a.exe");
  TRELFW::ApplicationRule* rule = TRELFW::ApplicationRule_Create();
  ASSERT_EQ(TRELFW::ApplicationRule_SetApplicationGroup(rule, group), 0u);
  TRELFW::ApplicationRules* list = TRELFW::ApplicationRules_Create();
  TRELFW::ApplicationRules_AddItemToBack(list, rule);
  ASSERT_EQ(TRELFW::SetApplicationRules(list), 0u);
  // A path added later shows in the rule, its copy in the list and the installed copy.
  TRELFW::ApplicationRuleGroup_AddApplication(group, u"\\Device\\HarddiskVolume1\\b.exe");
  // The three counts are 2 although the second path was added after the rule, the list and the
  // install had taken the group: copies of a rule refer to the same group.
  EXPECT_EQ(trelsim::applicationRuleOf(rule).group->paths.size(), 2u);
  EXPECT_EQ(trelsim::applicationRulesOf(list)[0].group->paths.size(), 2u);
  ASSERT_EQ(trelsim::installedApplicationRules().size(), 1u);
  EXPECT_EQ(trelsim::installedApplicationRules()[0].group->paths.size(), 2u);
  EXPECT_EQ(trelsim::installedApplicationRules()[0].group->serial, 1u);
  // Deleting the group ends the handle only.
  ASSERT_EQ(TRELFW::ApplicationRuleGroup_Delete(group), 0u);
  EXPECT_EQ(trelsim::liveObjects(Kind::kApplicationRuleGroup), 0u);
  EXPECT_EQ(trelsim::installedApplicationRules()[0].group->paths[1], u"\\Device\\HarddiskVolume1\\b.exe");
  // What the face hands out is a copy taken then.
  auto before = trelsim::installedApplicationRules()[0].group;
  TRELFW::ApplicationRule_Delete(rule);
  TRELFW::ApplicationRules_Delete(list);
  // Still readable after the rule and the list are deleted, since it depends on neither.
  EXPECT_EQ(before->paths.size(), 2u);
}

TEST_F(TrelumObjects, NeverSetIsNotZero) {
  TRELFW::PacketRule* rule = TRELFW::PacketRule_Create();
  trelsim::PacketRule fresh = trelsim::packetRuleOf(rule);
  // The fields are optionals, so each term asks whether a value is present and not whether it is
  // non-zero.
  EXPECT_FALSE(fresh.protocol || fresh.reaction || fresh.enabled || fresh.ttl || fresh.userData || fresh.name ||
               fresh.persistent || fresh.localPorts);
  // From here the values stored are zero, false or empty on purpose; ReactionPass is 0 as well. A
  // setter that treated them as nothing to store would leave the fields absent.
  TRELFW::PacketRule_SetIPProtocol(rule, 0);
  TRELFW::PacketRule_SetReaction(rule, TRELFW::ReactionPass);
  TRELFW::PacketRule_SetIsEnabled(rule, false);
  // Null with length 0 is accepted and stored as empty data; null with length 32 is refused in
  // BadValuesAnswerTwoAndChangeNothing.
  TRELFW::PacketRule_SetUserData(rule, nullptr, 0);
  trelsim::PacketRule set = trelsim::packetRuleOf(rule);
  // Presence is asserted before the values are read, because dereferencing an empty optional is
  // undefined behaviour.
  ASSERT_TRUE(set.protocol && set.reaction && set.enabled && set.userData);
  EXPECT_EQ(*set.protocol, 0);
  EXPECT_EQ(*set.reaction, 0u);
  EXPECT_FALSE(*set.enabled);
  EXPECT_TRUE(set.userData->empty());
  TRELFW::PacketRule_Delete(rule);
}

TEST_F(TrelumObjects, RepeatedAddressSetsExtend) {
  TRELFW::PacketRule* rule = TRELFW::PacketRule_Create();
  TRELFW::RuleAddresses* first = makeHosts({trelsim::ip4("10.0.0.1")});
  // makeHosts puts its addresses into one host object, so this list has one entry with two hosts.
  TRELFW::RuleAddresses* second = makeHosts({trelsim::ip4("10.0.0.2"), trelsim::ip4("10.0.0.3")});
  TRELFW::PacketRule_SetRemoteAddresses(rule, first);
  TRELFW::PacketRule_SetRemoteAddresses(rule, second);
  const trelsim::PacketRule seen = trelsim::packetRuleOf(rule);
  ASSERT_EQ(seen.remoteAddressSets.size(), 2u);
  const trelsim::Addresses all = seen.remoteAddresses();
  ASSERT_EQ(all.size(), 2u);  // one host address object per list
  EXPECT_EQ(all[1].hosts.size(), 2u);
  EXPECT_TRUE(seen.localAddresses().empty());
  TRELFW::RuleAddresses_Delete(first);
  TRELFW::RuleAddresses_Delete(second);
  TRELFW::PacketRule_Delete(rule);
}

TEST_F(TrelumObjects, BadValuesAnswerTwoAndChangeNothing) {
  // v4a is the higher address, so passing (v4a, v4b) as a range is backwards and (v4b, v4a) is in
  // order.
  const IPADDR::IP v4a = trelsim::ip4("10.0.0.9"), v4b = trelsim::ip4("10.0.0.1");
  const IPADDR::IP v6 = trelsim::ip6("fe80::1");
  IPADDR::IP v5 = v4a;
  v5.Version = 5;
  TRELFW::RuleAddress* host = TRELFW::RuleAddress_Create(TRELFW::AddressHost);
  TRELFW::RuleAddress* range = TRELFW::RuleAddress_Create(TRELFW::AddressRange);
  TRELFW::RuleAddress* subnet = TRELFW::RuleAddress_Create(TRELFW::AddressSubnet);
  TRELFW::RulePort* single = TRELFW::RulePort_Create(TRELFW::PortSingle);
  TRELFW::RulePort* ports = TRELFW::RulePort_Create(TRELFW::PortRange);
  TRELFW::RuleMACAddress* macRange = TRELFW::RuleMACAddress_Create(TRELFW::MACRange);
  TRELFW::PacketRule* packet = TRELFW::PacketRule_Create();
  TRELFW::ApplicationRule* app = TRELFW::ApplicationRule_Create();
  TRELFW::ApplicationRuleElement* element = TRELFW::ApplicationRuleElement_Create();
  // The calls run while this array is being filled, in the order listed, and the results are
  // looked at afterwards. Wrong-kind cases otherwise pass good values, as with the ordered range
  // on a host address, so the kind is the reason for the refusal.
  struct Case {
    const char* what;
    TRELUM::OpResult result;
  } cases[] = {
      {"host of version 5", TRELFW::RuleAddress_AddHostIP(host, &v5)},
      {"host null", TRELFW::RuleAddress_AddHostIP(host, nullptr)},
      {"range first above last", TRELFW::RuleAddress_SetAddressRange(range, &v4a, &v4b)},
      {"range of mixed versions", TRELFW::RuleAddress_SetAddressRange(range, &v4b, &v6)},
      {"subnet of mixed versions", TRELFW::RuleAddress_SetAddressSubnet(subnet, &v6, &v4a)},
      {"range on a host address", TRELFW::RuleAddress_SetAddressRange(host, &v4b, &v4a)},
      {"host on a subnet address", TRELFW::RuleAddress_AddHostIP(subnet, &v4a)},
      {"port range low above high", TRELFW::RulePort_SetPortRange(ports, 2000, 1000)},
      {"range on a single port", TRELFW::RulePort_SetPortRange(single, 1, 2)},
      {"single on a port range", TRELFW::RulePort_SetSinglePort(ports, 80)},
      {"MAC range first above last", TRELFW::RuleMACAddress_SetMACAddressRange(macRange, 9, 1)},
      {"MAC single on a range", TRELFW::RuleMACAddress_SetMACAddress(macRange, 1)},
      {"packet direction 0", TRELFW::PacketRule_SetPacketDirection(packet, 0)},
      {"stream direction 4", TRELFW::PacketRule_SetStreamDirection(packet, 4)},
      {"element direction 5", TRELFW::ApplicationRuleElement_SetStreamDirection(element, 5)},
      {"packet reaction ask", TRELFW::PacketRule_SetReaction(packet, TRELFW::ReactionAsk)},
      {"application reaction skip", TRELFW::ApplicationRule_SetReaction(app, TRELFW::ReactionSkip)},
      {"reaction 3", TRELFW::ApplicationRule_SetReaction(app, 3)},
      {"user data null with a length", TRELFW::ApplicationRule_SetUserData(app, nullptr, 32)},
      {"name null", TRELFW::PacketRule_SetName(packet, nullptr)},
      {"path null", TRELFW::ApplicationRuleGroup_AddApplication(nullptr, u"x")},
  };
  for (auto& c : cases) EXPECT_EQ(c.result, TRELUM::kInvalidArgument) << c.what;
  // The refused calls must leave no trace in the objects: these fields are as absent as if nothing
  // had been called.
  EXPECT_TRUE(trelsim::addressOf(host).hosts.empty());
  EXPECT_FALSE(trelsim::addressOf(range).first.has_value());
  EXPECT_FALSE(trelsim::portOf(ports).low.has_value());
  EXPECT_FALSE(trelsim::packetRuleOf(packet).packetDirection.has_value());
  EXPECT_FALSE(trelsim::applicationRuleOf(app).reaction.has_value());
  // The refusals are in the log with their arguments.
  bool logged = false;
  for (const std::string& line : trelsim::callLines())
    logged = logged || line == "RuleAddress_SetAddressRange(address#2, 10.0.0.9, 10.0.0.1) = 2";
  EXPECT_TRUE(logged);
  // Unknown kinds make nothing.
  EXPECT_EQ(TRELFW::RuleAddress_Create(3), nullptr);
  // PortRange is 1 and MACMasked is 2 in the log, so the numbers tried here and below are the next
  // ones up.
  EXPECT_EQ(TRELFW::RulePort_Create(2), nullptr);
  EXPECT_EQ(TRELFW::RuleMACAddress_Create(3), nullptr);
  // A Create call returns no result code, so the reason for the null is read from the call record.
  EXPECT_EQ(trelsim::callLines().back(), "RuleMACAddress_Create(3) -> null");
  EXPECT_EQ(trelsim::calls().back().result, TRELUM::kInvalidArgument);
  // And the good values go in.
  EXPECT_EQ(TRELFW::RuleAddress_SetAddressRange(range, &v4b, &v4a), 0u);
  // A range may begin and end at the same address or port; refusal starts where the first is above
  // the last.
  EXPECT_EQ(TRELFW::RuleAddress_SetAddressRange(range, &v4b, &v4b), 0u);
  EXPECT_EQ(TRELFW::RulePort_SetPortRange(ports, 1000, 1000), 0u);
  for (TRELFW::RuleAddress* a : {host, range, subnet}) TRELFW::RuleAddress_Delete(a);
  TRELFW::RulePort_Delete(single);
  TRELFW::RulePort_Delete(ports);
  TRELFW::RuleMACAddress_Delete(macRange);
  TRELFW::PacketRule_Delete(packet);
  TRELFW::ApplicationRule_Delete(app);
  TRELFW::ApplicationRuleElement_Delete(element);
}

TEST_F(TrelumObjects, TheCallLogKeepsOrderAndArguments) {
  // Two kinds with similar names: RulePorts is logged as ports#1 and RulePort as port#1, each with
  // its own numbering.
  TRELFW::RulePorts* list = TRELFW::RulePorts_Create();
  TRELFW::RulePort* port = TRELFW::RulePort_Create(TRELFW::PortRange);
  TRELFW::RulePort_SetPortRange(port, 1000, 2000);
  TRELFW::RulePorts_AddItemToBack(list, port);
  TRELFW::RulePort_Delete(port);
  TRELFW::PacketRule* rule = TRELFW::PacketRule_Create();
  TRELFW::PacketRule_SetName(rule, u"Web");
  TRELFW::PacketRule_SetTCPUDPRemotePorts(rule, list);
  TRELFW::RuleMACAddress* mac = TRELFW::RuleMACAddress_Create(TRELFW::MACMasked);
  // Numbers print in hex without leading zeros, so 0x0102030405060708 becomes 0x102030405060708.
  TRELFW::RuleMACAddress_SetMACAddressMask(mac, 0x0102030405060708ull, 0xFFFF00000000ull);
  const IPADDR::IP ip = trelsim::ip6("fe80::1", "3");
  TRELFW::RuleAddress* host = TRELFW::RuleAddress_Create(TRELFW::AddressHost);
  TRELFW::RuleAddress_AddHostIP(host, &ip);
  TRELFW::RuleAddress_Delete(host);
  TRELFW::RuleMACAddress_Delete(mac);
  TRELFW::PacketRule_Delete(rule);
  TRELFW::RulePorts_Delete(list);
  // The whole log is compared, so an extra or missing line fails as much as a wrong one. Building
  // an address with trelsim::ip6 adds no line: 16 library calls, 16 lines.
  EXPECT_EQ(trelsim::callLines(), (std::vector<std::string>{
                                      "RulePorts_Create() -> ports#1",
                                      "RulePort_Create(1) -> port#1",
                                      "RulePort_SetPortRange(port#1, 1000, 2000) = 0",
                                      "RulePorts_AddItemToBack(ports#1, port#1) = 0",
                                      "RulePort_Delete(port#1) = 0",
                                      "PacketRule_Create() -> packetRule#1",
                                      "PacketRule_SetName(packetRule#1, \"Web\") = 0",
                                      "PacketRule_SetTCPUDPRemotePorts(packetRule#1, ports#1) = 0",
                                      "RuleMACAddress_Create(2) -> mac#1",
                                      "RuleMACAddress_SetMACAddressMask(mac#1, 0x102030405060708, 0xffff00000000) = 0",
                                      "RuleAddress_Create(1) -> address#1",
                                      "RuleAddress_AddHostIP(address#1, fe80::1%3) = 0",
                                      "RuleAddress_Delete(address#1) = 0",
                                      "RuleMACAddress_Delete(mac#1) = 0",
                                      "PacketRule_Delete(packetRule#1) = 0",
                                      "RulePorts_Delete(ports#1) = 0",
                                  }));
  trelsim::clearCalls();
  EXPECT_TRUE(trelsim::calls().empty());
}

TEST_F(TrelumObjects, InjectedFailuresHitTheNthCall) {
  // Counts calls of this name from 1: the second one answers 7. Without a result, as on the next
  // line, a Create yields null.
  trelsim::failCall("RulePort_SetSinglePort", 2, 7);
  trelsim::failCall("RulePort_Create", 3);
  TRELFW::RulePort* a = TRELFW::RulePort_Create(TRELFW::PortSingle);
  TRELFW::RulePort* b = TRELFW::RulePort_Create(TRELFW::PortSingle);
  EXPECT_EQ(TRELFW::RulePort_Create(TRELFW::PortSingle), nullptr);  // the third create
  TRELFW::RulePort* c = TRELFW::RulePort_Create(TRELFW::PortSingle);  // once only
  EXPECT_NE(c, nullptr);
  // The failed create used up no number, so the fourth call gives port#3.
  EXPECT_EQ(trelsim::handleName(c), "port#3");
  EXPECT_EQ(TRELFW::RulePort_SetSinglePort(a, 1), 0u);
  EXPECT_EQ(TRELFW::RulePort_SetSinglePort(b, 2), 7u);
  EXPECT_FALSE(trelsim::portOf(b).low.has_value());  // the failed call did nothing
  EXPECT_EQ(TRELFW::RulePort_SetSinglePort(b, 2), 0u);
  EXPECT_EQ(trelsim::liveObjects(Kind::kRulePort), 3u);
  // Index 2 is the third call in the log; a failed create is logged too, with null in place of a
  // handle.
  EXPECT_EQ(trelsim::calls()[2].handle, "null");
  TRELFW::RulePort_Delete(a);
  TRELFW::RulePort_Delete(b);
  TRELFW::RulePort_Delete(c);
  trelsim::failCall("RulePorts_Create", 1);
  EXPECT_EQ(TRELFW::RulePorts_Create(), nullptr);
}

}  // namespace
