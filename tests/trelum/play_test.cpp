// Played connections through the installed rules: the play table over protocols,
// directions, families, port forms, bindings and reactions, then the edges of matching
// (disabled rules, inactive elements, skip, ICMP, TTL, subnets, ranges, zones).
#include <string>

#include "trelum_test.h"

namespace {

using namespace treltest;
using trelsim::CallbackKind;
using trelsim::Play;
using trelsim::Stage;
using trelsim::Verdict;

// These values go straight into the play's protocol field and the rules' IP protocol, so they must
// be the real IP protocol numbers. Further down, 1 is ICMP and 58 is ICMPv6.
constexpr uint8_t kTcp = 6, kUdp = 17;
// The callbacks must report this path with exactly this letter case, even when the rule was bound
// to a differently cased spelling of it.
const std::u16string kImage = u"\\Device\\HarddiskVolume2\\Apps\\Browser.exe";

// Filtering is already started and resumed when a test body begins, and the base fixture's
// TearDown stops it. A test that needs other callbacks has to stop and start the filter again
// itself.
class TrelumPlay : public TrelumTest {
 protected:
  void SetUp() override {
    TrelumTest::SetUp();
    startFiltering();
  }
  // Forgets what earlier plays recorded before connecting, so m_recorder.all() afterwards holds
  // just the callbacks of this one play, and index 0 is its first callback.
  Verdict play(const Play& p) {
    {
      // The guard's scope must end before connect: the callbacks take the same non-recursive mutex
      // in Recorder::add, so holding it across the play would deadlock.
      std::lock_guard<std::mutex> g(m_recorder.lock);
      m_recorder.seen.clear();
    }
    return trelsim::connect(p);
  }
};

// One fixed remote and one fixed local address per family. The table rules name these addresses,
// so a play of the other family misses them on the address alone.
IPADDR::IP remoteOf(bool v6) { return v6 ? trelsim::ip6("2001:db8::10") : trelsim::ip4("198.51.100.10"); }
IPADDR::IP localOf(bool v6) { return v6 ? trelsim::ip6("2001:db8::2") : trelsim::ip4("192.0.2.2"); }

// Builds the play that the tests vary. Process id 100 and local port 40000 are values the
// expectations below repeat, so a change here must be made there too. Reply, TTL and ICMP type
// keep the defaults of Play until a test sets them.
Play playOf(uint8_t protocol, bool incoming, bool v6, uint16_t remotePort) {
  Play p;
  p.pid = 100;
  p.tid = 101;
  p.imagePath = kImage;
  p.protocol = protocol;
  p.incoming = incoming;
  p.local = localOf(v6);
  p.localPort = 40000;
  p.remote = remoteOf(v6);
  p.remotePort = remotePort;
  return p;
}

// How the rule is tied to a process: by its id, by a group of image paths, or not at all, in which
// case it applies to whichever process plays.
enum class Binding { kPid, kGroup, kNone };
// Both ask values install the same rule reaction and differ in what the recorder answers.
// kLogBlock is a plain block with the log flag set.
enum class Reaction { kPass, kBlock, kAskPass, kAskBlock, kLogBlock };

// Keeps the order of the callbacks, so comparing the result with an expected vector checks their
// sequence as well as their number.
std::vector<CallbackKind> kinds(const Verdict& v) {
  std::vector<CallbackKind> k;
  for (auto& c : v.callbacks) k.push_back(c.kind);
  return k;
}

// Installs one rule for each combination, plays a connection that must hit it, then plays
// variations that each leave the rule in one respect. The misses show that the hit came from the
// condition under test and not from a rule that matches too much.
TEST_F(TrelumPlay, ApplicationRuleTable) {
  int cases = 0;
  for (uint8_t protocol : {kTcp, kUdp})
    for (bool incoming : {true, false})
      for (bool v6 : {false, true})
        for (bool range : {false, true})
          for (Binding binding : {Binding::kPid, Binding::kGroup, Binding::kNone})
            for (Reaction reaction :
                 {Reaction::kPass, Reaction::kBlock, Reaction::kAskPass, Reaction::kAskBlock, Reaction::kLogBlock}) {
              // The casts to int matter: a uint8_t would be streamed as a character, so protocol 6
              // would show up as a control character.
              SCOPED_TRACE(testing::Message() << "protocol " << int(protocol) << (incoming ? " in" : " out")
                                              << (v6 ? " v6" : " v4") << (range ? " range" : " single") << " binding "
                                              << int(binding) << " reaction " << int(reaction));
              AppRuleSpec rule;
              rule.name = u"web";
              if (binding == Binding::kPid) rule.pid = 100;
              // The group holds the path in another case: compared without regard to case.
              if (binding == Binding::kGroup) rule.groupPaths = {u"C:\\other.exe", u"\\device\\harddiskvolume2\\apps\\browser.EXE"};
              const bool ask = reaction == Reaction::kAskPass || reaction == Reaction::kAskBlock;
              // Three outcomes from five reactions: both ask values become ReactionAsk, kPass
              // becomes ReactionPass, and kBlock and kLogBlock fall through to ReactionBlock.
              rule.reaction = ask ? TRELFW::ReactionAsk
                              : reaction == Reaction::kPass ? TRELFW::ReactionPass
                                                            : TRELFW::ReactionBlock;
              rule.userData = userData(7);
              rule.log = reaction == Reaction::kLogBlock;
              ElementSpec e;
              e.protocol = protocol;
              // The stream direction carries the tested direction while the packet direction stays
              // open, so the play with the direction flipped can miss on the stream direction
              // only.
              e.streamDirection = incoming ? TRELFW::kDirectionIncoming : TRELFW::kDirectionOutgoing;
              e.packetDirection = TRELFW::kDirectionBoth;
              // Equal bounds make makePorts build a single port, so both port forms go through the
              // library: {1500, 1500} as a single port and {1000, 2000} as a range.
              e.remotePorts = {range ? PortSpec{1000, 2000} : PortSpec{1500, 1500}};
              e.remoteHosts = {remoteOf(v6)};
              // A first element that never matches: the second decides.
              ElementSpec never = e;
              // Only the protocol differs from the matching element. The expected element index 1
              // then shows that a failed element does not end the search within its rule.
              never.protocol = 58;
              rule.elements = {never, e};
              ASSERT_EQ(install({rule}, {}), 0u);
              // Set in each round, since the recorder keeps its answer from one to the next. For
              // kLogBlock the answer is pass and the verdict must still be a block: the answer
              // counts for ask rules only.
              m_recorder.answer = reaction == Reaction::kAskBlock ? TRELFW::CallbackBlock : TRELFW::CallbackPass;

              // 2000 is the upper bound of the range, so the hit also shows that the bound is
              // inclusive. The single form has to be played on 1500 itself.
              const Verdict hit = play(playOf(protocol, incoming, v6, range ? 2000 : 1500));
              EXPECT_EQ(hit.stage, Stage::kApplicationRule);
              EXPECT_EQ(hit.ruleIndex, 0);
              EXPECT_EQ(hit.element, 1);
              EXPECT_EQ(hit.ruleName, u"web");
              // An ask rule passes or blocks by the callback's answer, so kAskPass belongs with
              // the passing reactions.
              const bool passes = reaction == Reaction::kPass || reaction == Reaction::kAskPass;
              EXPECT_EQ(hit.passed, passes);
              std::vector<CallbackKind> expected;
              // Built in the order the callbacks must arrive: the application callback comes
              // before the connection callback, and a blocked play gets no connection callback.
              // For example, kAskPass expects learning then connection, while kAskBlock expects
              // learning alone.
              if (ask) expected.push_back(CallbackKind::kApplicationLearning);
              if (reaction == Reaction::kLogBlock) expected.push_back(CallbackKind::kApplicationNotify);
              if (passes) expected.push_back(CallbackKind::kConnection);
              EXPECT_EQ(kinds(hit), expected);
              // Plain pass and plain block involve no application callback, so a pass leaves one
              // record, the connection, and a block leaves none.
              if (!ask && reaction != Reaction::kLogBlock) {
                EXPECT_TRUE(m_recorder.all().size() == (passes ? 1u : 0u));
              } else {
                // The application callback is recorded first. With kAskPass a connection record
                // follows it, which carries no path or user data to compare.
                const Seen seen = m_recorder.all().at(0);
                EXPECT_EQ(seen.learning, ask);
                // Blocked is false for both ask reactions, even when the answer turns out to be
                // block: the notification is filled in before the callback has answered.
                EXPECT_EQ(seen.blocked, reaction == Reaction::kLogBlock);
                EXPECT_EQ(seen.pid, 100u);
                EXPECT_EQ(seen.path, kImage);
                EXPECT_EQ(seen.userData, userData(7));
                EXPECT_EQ(seen.firstPort, range ? 2000 : 1500);  // the remote port first
                EXPECT_EQ(seen.secondPort, 40000);
                // The rule was not made persistent, and the offline flag follows persistence.
                EXPECT_FALSE(seen.offline);
              }

              // One dimension off at a time: nothing matches, the default passes.
              std::vector<Play> misses = {
                  playOf(protocol == kTcp ? kUdp : kTcp, incoming, v6, 1500),
                  playOf(protocol, !incoming, v6, 1500),
                  playOf(protocol, incoming, v6, range ? 2001 : 1501),
                  playOf(protocol, incoming, v6, 999),
              };
              // Switching the family changes the local and the remote address together. The rule
              // names a remote host only, so that is where this play misses.
              Play otherFamily = playOf(protocol, incoming, !v6, 1500);
              misses.push_back(otherFamily);
              // The two extra misses exist only for a bound rule. With kNone, a play from another
              // process would match and the expectation below would fail.
              if (binding == Binding::kPid) {
                Play other = playOf(protocol, incoming, v6, 1500);
                other.pid = 101;
                misses.push_back(other);
              }
              if (binding == Binding::kGroup) {
                Play other = playOf(protocol, incoming, v6, 1500);
                // The longer name begins with the full path held by the group, so a comparison by
                // prefix would wrongly match it.
                other.imagePath = u"\\Device\\HarddiskVolume2\\Apps\\Browser.exe.bak";
                misses.push_back(other);
              }
              for (const Play& miss : misses) {
                const Verdict v = play(miss);
                EXPECT_EQ(v.stage, Stage::kDefault);
                EXPECT_TRUE(v.passed);
                // Only the connection callback may come. An ask or log callback here would mean
                // that the rule was consulted for a play it does not match.
                EXPECT_EQ(kinds(v), std::vector<CallbackKind>{CallbackKind::kConnection});
              }
              ++cases;
            }
  // 2 protocols x 2 directions x 2 families x 2 port forms x 3 bindings x 5 reactions = 240. The
  // count catches a loop that lost or gained values and would otherwise still pass.
  EXPECT_EQ(cases, 240);
}

// Same scheme for packet rules, with an application rule behind them that blocks whatever they do
// not decide. Which rule decided can therefore be read from the stage and the rule name.
TEST_F(TrelumPlay, PacketRuleTable) {
  // kUnset leaves the reaction optional empty, so the setter is never called. The expectations
  // treat such a rule as one that passes.
  enum class PacketReaction { kPass, kBlock, kSkip, kUnset };
  int cases = 0;
  for (uint8_t protocol : {kTcp, kUdp})
    for (bool incoming : {true, false})
      for (bool v6 : {false, true})
        for (bool range : {false, true})
          for (PacketReaction reaction :
               {PacketReaction::kPass, PacketReaction::kBlock, PacketReaction::kSkip, PacketReaction::kUnset})
            for (bool log : {false, true}) {
              SCOPED_TRACE(testing::Message() << "protocol " << int(protocol) << (incoming ? " in" : " out")
                                              << (v6 ? " v6" : " v4") << (range ? " range" : " single") << " reaction "
                                              << int(reaction) << (log ? " log" : ""));
              PacketRuleSpec rule;
              rule.name = u"packet";
              rule.protocol = protocol;
              // The reverse of the application table: here the packet direction is tested and the
              // stream direction is left open.
              rule.packetDirection = incoming ? TRELFW::kDirectionIncoming : TRELFW::kDirectionOutgoing;
              rule.streamDirection = TRELFW::kDirectionBoth;
              rule.remotePorts = {range ? PortSpec{1000, 2000} : PortSpec{1500, 1500}};
              rule.remoteHosts = {remoteOf(v6)};
              // The local address is named as well, so both address conditions have to hold for a
              // hit.
              rule.localHosts = {localOf(v6)};
              if (reaction == PacketReaction::kPass) rule.reaction = TRELFW::ReactionPass;
              if (reaction == PacketReaction::kBlock) rule.reaction = TRELFW::ReactionBlock;
              if (reaction == PacketReaction::kSkip) rule.reaction = TRELFW::ReactionSkip;
              rule.log = log;
              rule.userData = userData(3);
              rule.persistent = log;  // the offline byte follows persistence
              // An application rule that blocks everything, for what the packet rules leave.
              AppRuleSpec app;
              app.name = u"app";
              app.reaction = TRELFW::ReactionBlock;
              // An element with nothing set matches every play made here, which makes this rule
              // the catch-all behind the packet rule.
              app.elements = {ElementSpec{}};
              ASSERT_EQ(install({app}, {rule}), 0u);

              const Verdict hit = play(playOf(protocol, incoming, v6, 1500));
              std::vector<CallbackKind> expected;
              if (log) expected.push_back(CallbackKind::kPacket);
              // Skip hands the play on to the application rules, where the catch-all blocks it. A
              // logging skip rule has still made its packet callback by then, so with log set the
              // expected list is the packet callback alone.
              if (reaction == PacketReaction::kSkip) {
                EXPECT_EQ(hit.stage, Stage::kApplicationRule);
                EXPECT_FALSE(hit.passed);
                EXPECT_EQ(hit.ruleName, u"app");
              } else {
                EXPECT_EQ(hit.stage, Stage::kPacketRule);
                EXPECT_EQ(hit.ruleName, u"packet");
                // Pass and unset both let the play through. Skip never reaches this branch.
                EXPECT_EQ(hit.passed, reaction != PacketReaction::kBlock);
                if (hit.passed) expected.push_back(CallbackKind::kConnection);
              }
              EXPECT_EQ(kinds(hit), expected);
              if (log) {
                // The packet callback is recorded ahead of the connection callback that follows
                // when the play passes.
                const Seen seen = m_recorder.all().at(0);
                EXPECT_EQ(seen.kind, CallbackKind::kPacket);
                // For skip this is false although the play ends up blocked: the flag tells what
                // the packet rule did, not the final verdict.
                EXPECT_EQ(seen.blocked, reaction == PacketReaction::kBlock);
                // Inside this branch log is true, and the rule was made persistent whenever log
                // is, so the flag must be set.
                EXPECT_TRUE(seen.offline);
                EXPECT_EQ(seen.userData, userData(3));
                EXPECT_EQ(seen.name, u"packet");
              }
              // Off in one dimension: the application rule blocks.
              for (const Play& miss : {playOf(protocol, !incoming, v6, 1500), playOf(protocol, incoming, v6, 2500),
                                       playOf(protocol == kTcp ? kUdp : kTcp, incoming, v6, 1500),
                                       playOf(protocol, incoming, !v6, 1500)}) {
                const Verdict v = play(miss);
                // A stage of kDefault would mean the application rule was bypassed, and
                // kPacketRule that the packet rule matched too much.
                EXPECT_EQ(v.stage, Stage::kApplicationRule);
                EXPECT_FALSE(v.passed);
              }
              ++cases;
            }
  // 2 protocols x 2 directions x 2 families x 2 port forms x 4 reactions x 2 log settings = 128.
  EXPECT_EQ(cases, 128);
}

// Goes through three states in a row: no rules, a blocking rule, and the same rule while paused.
// The final count relies on all three plays: the first and the last pass and are listed, the
// blocked one in between is not.
TEST_F(TrelumPlay, PausedAndDefault) {
  Verdict v = play(playOf(kTcp, false, false, 80));
  EXPECT_EQ(v.stage, Stage::kDefault);
  EXPECT_TRUE(v.passed);
  // With nothing but a reaction set, the rule has no condition to fail and blocks every play.
  PacketRuleSpec block;
  block.reaction = TRELFW::ReactionBlock;
  ASSERT_EQ(install({}, {block}), 0u);
  EXPECT_FALSE(play(playOf(kTcp, false, false, 80)).passed);
  // The blocking rule stays installed across the pause, so the pass that follows comes from
  // pausing and not from a missing rule.
  ASSERT_EQ(TRELFW::Pause(), 0u);
  v = play(playOf(kTcp, false, false, 80));
  EXPECT_EQ(v.stage, Stage::kUnfiltered);
  EXPECT_TRUE(v.passed);
  EXPECT_EQ(kinds(v), std::vector<CallbackKind>{CallbackKind::kConnection});
  // Passed plays join the connection list.
  EXPECT_EQ(trelsim::connections().size(), 2u);
}

// Every rule ahead of the last one would block if it applied. A pass by the last rule therefore
// shows that all the others were passed over.
TEST_F(TrelumPlay, DisabledRulesInactiveElementsAndUnboundRules) {
  // Packet rules are decided before application rules, so if this one counted, the stage would be
  // kPacketRule and the play blocked.
  PacketRuleSpec disabled;
  disabled.enabled = false;
  disabled.reaction = TRELFW::ReactionBlock;
  AppRuleSpec inactive;
  inactive.name = u"inactive";
  inactive.reaction = TRELFW::ReactionBlock;
  ElementSpec off;
  off.active = false;
  inactive.elements = {off};
  // An application rule without elements matches nothing; it does not count as a rule for all
  // traffic.
  AppRuleSpec noElements;
  noElements.reaction = TRELFW::ReactionBlock;
  AppRuleSpec otherPid;
  // playOf plays as process 100, so this binding cannot fit although the element matches
  // everything.
  otherPid.pid = 5;
  otherPid.reaction = TRELFW::ReactionBlock;
  otherPid.elements = {ElementSpec{}};
  AppRuleSpec passAll;
  passAll.name = u"any";
  passAll.elements = {ElementSpec{}};  // no reaction set: pass
  ASSERT_EQ(install({inactive, noElements, otherPid, passAll}, {disabled}), 0u);
  const Verdict v = play(playOf(kTcp, true, false, 22));
  EXPECT_EQ(v.stage, Stage::kApplicationRule);
  // The index is the place in the installed list, with the rules that did not apply counted in: 0
  // inactive, 1 noElements, 2 otherPid, 3 passAll.
  EXPECT_EQ(v.ruleIndex, 3);
  EXPECT_TRUE(v.passed);
}

TEST_F(TrelumPlay, AskWithoutAnApplicationCallbackPasses) {
  // The fixture has already started the filter with its callbacks, so it is stopped first and then
  // started with none.
  ASSERT_EQ(TRELFW::Stop(), 0u);
  ASSERT_EQ(TRELFW::Start(&orusim::locator(), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr), 0u);
  // Needed after each start, as in startFiltering: without it the play would not be filtered and
  // would pass for the wrong reason.
  ASSERT_EQ(TRELFW::Resume(), 0u);
  AppRuleSpec ask;
  ask.reaction = TRELFW::ReactionAsk;
  ask.elements = {ElementSpec{}};
  ASSERT_EQ(install({ask}, {}), 0u);
  const Verdict v = play(playOf(kTcp, true, false, 22));
  EXPECT_TRUE(v.passed);
  // The connection callback is null too, so even this passed play makes no callback.
  EXPECT_TRUE(v.callbacks.empty());
}

// Covers conditions that the two tables leave out: TTL, the reply direction, local ports and the
// ICMP type. Each hit is followed by a play that differs in a single value.
TEST_F(TrelumPlay, IcmpTtlDirectionsAndLocalPorts) {
  PacketRuleSpec icmp;
  icmp.name = u"icmp";
  icmp.protocol = 1;
  // The TTL is compared for equality: a ping with 64 hits the rule, and one with 63 falls through
  // to the default.
  icmp.ttl = 64;
  icmp.reaction = TRELFW::ReactionBlock;
  PacketRuleSpec replies;
  replies.name = u"replies";
  replies.protocol = kTcp;
  // The two directions disagree on purpose. Only a packet that comes in on a stream opened from
  // this side satisfies both conditions.
  replies.packetDirection = TRELFW::kDirectionIncoming;
  replies.streamDirection = TRELFW::kDirectionOutgoing;
  replies.localPorts = {{40000, 40000}};
  replies.reaction = TRELFW::ReactionBlock;
  ASSERT_EQ(install({}, {icmp, replies}), 0u);
  Play ping = playOf(1, false, false, 0);
  ping.ttl = 64;
  EXPECT_EQ(play(ping).ruleName, u"icmp");
  ping.ttl = 63;
  EXPECT_EQ(play(ping).stage, Stage::kDefault);
  // An incoming packet of an outgoing stream: a reply.
  Play reply = playOf(kTcp, false, false, 443);
  // The stream stays outgoing, as playOf made it, and the flag turns the packet's direction to
  // incoming. With the flag cleared below, the same play no longer matches.
  reply.reply = true;
  EXPECT_EQ(play(reply).ruleName, u"replies");
  reply.reply = false;
  EXPECT_EQ(play(reply).stage, Stage::kDefault);
  reply.reply = true;
  // One above the only port in the rule's local list, with everything else still matching.
  reply.localPort = 40001;
  EXPECT_EQ(play(reply).stage, Stage::kDefault);

  AppRuleSpec icmpType;
  icmpType.reaction = TRELFW::ReactionBlock;
  ElementSpec echo;
  echo.protocol = 58;
  // For ICMPv6, type 128 is an echo request and 129 an echo reply, so the second play below is a
  // neighbour of the rule's type in the same protocol.
  echo.icmpType = 128;
  ElementSpec ports;
  // This element has no protocol set, so the port list is the only thing that keeps it from
  // matching. Hence the element index 1 expected below.
  ports.remotePorts = {{80, 80}};  // a port list never matches ICMP
  icmpType.elements = {ports, echo};
  // Both lists are set again here, so the empty packet list goes in along with the new application
  // rule.
  ASSERT_EQ(install({icmpType}, {}), 0u);
  Play echoV6 = playOf(58, false, true, 0);
  echoV6.icmpType = 128;
  Verdict v = play(echoV6);
  EXPECT_EQ(v.element, 1);
  EXPECT_FALSE(v.passed);
  echoV6.icmpType = 129;
  EXPECT_EQ(play(echoV6).stage, Stage::kDefault);
}

TEST_F(TrelumPlay, SubnetsRangesAndZones) {
  // Builds a blocking rule around one remote address by hand, because makeHosts can only make host
  // addresses. It deletes the address passed in, which the caller must not use again, and the
  // caller has to delete the returned rule.
  auto addressRule = [](const char16_t* name, TRELFW::RuleAddress* address) {
    TRELFW::RuleAddresses* list = TRELFW::RuleAddresses_Create();
    TRELFW::RuleAddresses_AddItemToBack(list, address);
    TRELFW::RuleAddress_Delete(address);
    TRELFW::PacketRule* rule = TRELFW::PacketRule_Create();
    TRELFW::PacketRule_SetIsEnabled(rule, true);
    TRELFW::PacketRule_SetName(rule, name);
    TRELFW::PacketRule_SetReaction(rule, TRELFW::ReactionBlock);
    TRELFW::PacketRule_SetRemoteAddresses(rule, list);
    TRELFW::RuleAddresses_Delete(list);
    return rule;
  };
  const IPADDR::IP net = trelsim::ip4("10.0.0.0"), mask = trelsim::ip4("255.0.0.0");
  TRELFW::RuleAddress* subnet = TRELFW::RuleAddress_Create(TRELFW::AddressSubnet);
  TRELFW::RuleAddress_SetAddressSubnet(subnet, &net, &mask);
  // Both ends belong to the range. The cases play each end and its outer neighbour: ::1 and ::ff
  // hit, :: and ::100 miss.
  const IPADDR::IP first = trelsim::ip6("2001:db8::1"), last = trelsim::ip6("2001:db8::ff");
  TRELFW::RuleAddress* range = TRELFW::RuleAddress_Create(TRELFW::AddressRange);
  TRELFW::RuleAddress_SetAddressRange(range, &first, &last);
  // The second argument is the zone. The same address in zone 4, or without a zone, must not
  // match.
  const IPADDR::IP zoned = trelsim::ip6("fe80::1", "3");
  TRELFW::RuleAddress* host = TRELFW::RuleAddress_Create(TRELFW::AddressHost);
  TRELFW::RuleAddress_AddHostIP(host, &zoned);
  TRELFW::PacketRules* list = TRELFW::PacketRules_Create();
  for (TRELFW::PacketRule* rule : {addressRule(u"subnet", subnet), addressRule(u"range", range),
                                   addressRule(u"zone", host)}) {
    TRELFW::PacketRules_AddItemToBack(list, rule);
    // The loop owns the rules that addressRule returned, so each is deleted once it has been
    // added.
    TRELFW::PacketRule_Delete(rule);
  }
  ASSERT_EQ(TRELFW::SetPacketRules(list), 0u);
  TRELFW::PacketRules_Delete(list);
  struct Case {
    IPADDR::IP remote;
    const char16_t* rule;  // null: no rule
  } cases[] = {
      {trelsim::ip4("10.255.255.255"), u"subnet"}, {trelsim::ip4("11.0.0.0"), nullptr},
      {trelsim::ip6("2001:db8::1"), u"range"},     {trelsim::ip6("2001:db8::ff"), u"range"},
      {trelsim::ip6("2001:db8::100"), nullptr},    {trelsim::ip6("2001:db8::"), nullptr},
      {trelsim::ip6("fe80::1", "3"), u"zone"},     {trelsim::ip6("fe80::1", "4"), nullptr},
      {trelsim::ip6("fe80::1"), nullptr},          {trelsim::ip6("::a00:1"), nullptr},  // no IPv4 subnet
  };
  for (auto& c : cases) {
    Play p = playOf(kTcp, false, false, 80);
    // Only the remote address is replaced. The local one stays IPv4 even beside an IPv6 remote,
    // which has no effect because the rules name no local address.
    p.remote = c.remote;
    const Verdict v = play(p);
    if (c.rule) {
      EXPECT_EQ(v.ruleName, c.rule) << trelsim::ipText(c.remote);
    } else {
      EXPECT_EQ(v.stage, Stage::kDefault) << trelsim::ipText(c.remote);
    }
  }
  // An empty zone is zone 0.
  const IPADDR::IP zero = trelsim::ip6("fe80::2", "0");
  TRELFW::RuleAddress* zeroHost = TRELFW::RuleAddress_Create(TRELFW::AddressHost);
  TRELFW::RuleAddress_AddHostIP(zeroHost, &zero);
  TRELFW::PacketRule* rule = addressRule(u"zero", zeroHost);
  // The variable is reused; the list it held before was deleted after being installed.
  list = TRELFW::PacketRules_Create();
  TRELFW::PacketRules_AddItemToBack(list, rule);
  TRELFW::PacketRule_Delete(rule);
  ASSERT_EQ(TRELFW::SetPacketRules(list), 0u);
  TRELFW::PacketRules_Delete(list);
  Play p = playOf(kTcp, false, true, 80);
  // Played without a zone against a rule for zone 0. Together with the zone 3 case above, this
  // shows that a missing zone means zone 0 and not just any zone.
  p.remote = trelsim::ip6("fe80::2");
  EXPECT_EQ(play(p).ruleName, u"zero");
}

// Builds notifications directly from installed rules without playing a connection, checks their
// fields, then fires them at the registered callbacks.
TEST_F(TrelumPlay, NotificationsBuiltFromAnInstalledRule) {
  AppRuleSpec rule;
  rule.name = u"offline";
  rule.reaction = TRELFW::ReactionBlock;
  rule.persistent = true;
  rule.userData = userData(9);
  rule.elements = {ElementSpec{}};
  PacketRuleSpec packet;
  packet.name = u"p";
  packet.reaction = TRELFW::ReactionBlock;
  ASSERT_EQ(install({rule}, {packet}), 0u);
  Play p = playOf(kUdp, true, true, 53);
  auto n = trelsim::applicationNotification(0, p, false);
  ASSERT_NE(n, nullptr);
  // m is a copy of the struct, but its name and path are still pointers, so n is kept alive until
  // the end of the test.
  const TRELFW::ApplicationRuleNotify m = n->notify();
  EXPECT_EQ(text(m.RuleName), u"offline");
  EXPECT_EQ(text(m.ApplicationPath), kImage);
  // The unary plus yields a plain value, with small integers widened to int, so EXPECT_EQ receives
  // a temporary instead of a reference to the field itself.
  EXPECT_EQ(+m.Blocked, 1);
  // Set because the rule is persistent.
  EXPECT_EQ(+m.Offline, 1);
  EXPECT_EQ(+m.LearningMode, 0);
  EXPECT_EQ(+m.IncomingPacket, 1);
  EXPECT_EQ(+m.Stream, 0);  // UDP
  EXPECT_EQ(+m.UserDataLength, 32u);
  // The remote port comes first here as well, although the play is incoming.
  EXPECT_EQ(+m.FirstPort, 53);
  EXPECT_EQ(+m.Remote.Version, 6u);
  // Read through its byte offset, which ties the check to the field's place in the struct. The
  // value is the local port from playOf.
  EXPECT_EQ(TRELUM::ReadAt<uint16_t>(&m, offsetof(TRELFW::ApplicationRuleNotify, SecondPort)), 40000);
  // One application rule is installed, so index 1 is past the end and gives null instead of a
  // notification.
  EXPECT_EQ(trelsim::applicationNotification(1, p, false), nullptr);
  auto pn = trelsim::packetNotification(0, p);
  ASSERT_NE(pn, nullptr);
  EXPECT_EQ(+pn->notify().Blocked, 1);
  // The packet rule has no user data, and the notification reports that as a null pointer.
  EXPECT_EQ(+pn->notify().UserData, nullptr);
  EXPECT_TRUE(trelsim::firePacketNotify(*pn));
  const TRELFW::ConnectionNotify c = trelsim::connectionNotification(p);
  EXPECT_EQ(+c.Incoming, 1);
  EXPECT_EQ(+c.RemotePort, 53);
  EXPECT_TRUE(trelsim::fireConnectionNotify(c));
  EXPECT_EQ(trelsim::fireApplicationNotify(*n), TRELFW::CallbackPass);
  // One record each for packet, connection and application. Nothing has cleared the recorder in
  // this test, so the count also shows that building a notification calls nobody.
  EXPECT_EQ(m_recorder.all().size(), 3u);
}

}  // namespace
