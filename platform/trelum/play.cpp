// Played connections: the decision of the installed rules, the notifications the
// filter builds and the callbacks it calls (with the lock released, counted in flight so
// that Stop can wait for them).
#include <cstring>

#include "platform/trelum/state.h"
#include "vesk_platform/utf16_case.h"

namespace trelsim {

using namespace detail;

namespace {

constexpr uint8_t kTcp = 6;
constexpr uint8_t kUdp = 17;
constexpr uint8_t kIcmp = 1;
constexpr uint8_t kIcmpV6 = 58;

// A depth and not a flag, because a callback may play a connection whose callbacks nest: when the
// inner one ends the depth goes from 2 to 1 and the thread still counts as inside. Being per
// thread, it does not stop another thread from calling Stop.
thread_local uint32_t t_callbackDepth = 0;

// A reply turns the packet against its stream: for an outgoing connection (false) a reply (true)
// gives an incoming packet.
bool packetIncoming(const Play& play) { return play.incoming != play.reply; }

bool directionMatches(const std::optional<uint32_t>& direction, bool incoming) {
  if (!direction || *direction == TRELFW::kDirectionBoth) return true;
  return *direction == (incoming ? TRELFW::kDirectionIncoming : TRELFW::kDirectionOutgoing);
}

// Both an unset protocol and 0 mean any protocol.
bool protocolMatches(const std::optional<uint8_t>& protocol, uint8_t played) {
  return !protocol || *protocol == 0 || *protocol == played;
}

// An unset list matches every play, but a list that was set and is empty matches none.
bool portsMatch(const std::optional<Ports>& ports, const Play& play, uint16_t port) {
  if (!ports) return true;
  if (play.protocol != kTcp && play.protocol != kUdp) return false;
  for (const Port& p : *ports) {
    if (p.kind == TRELFW::PortSingle && p.low && *p.low == port) return true;
    // Both ends belong to the range: 1000 to 2000 takes 1000 and 2000 but not 2001. An entry with
    // a missing end matches nothing.
    if (p.kind == TRELFW::PortRange && p.low && p.high && *p.low <= port && port <= *p.high) return true;
  }
  return false;
}

bool icmpMatches(const std::optional<uint8_t>& type, const std::optional<uint8_t>& code, const Play& play) {
  // For other protocols the type and code are ignored, so a rule that sets an ICMP type but no
  // protocol still matches a TCP play.
  if (play.protocol != kIcmp && play.protocol != kIcmpV6) return true;
  return (!type || *type == play.icmpType) && (!code || *code == play.icmpCode);
}

bool underMask(const IPADDR::IP& ip, const IPADDR::IP& address, const IPADDR::IP& mask) {
  if (ip.Version != address.Version || ip.Version != mask.Version) return false;
  if (ip.Version == 4) return (ip.V4 & mask.V4) == (address.V4 & mask.V4);
  for (int i = 0; i < 16; ++i)
    if ((ip.V6.Bytes[i] & mask.V6.Bytes[i]) != (address.V6.Bytes[i] & mask.V6.Bytes[i])) return false;
  // The masked bits agree by now. Clearing the bytes in copies leaves only the zones to differ, so
  // sameIp settles those by its own rules; the mask's zone plays no part.
  IPADDR::IP a = ip, b = address;
  std::memset(a.V6.Bytes, 0, 16);
  std::memset(b.V6.Bytes, 0, 16);
  return sameIp(a, b);  // the zones
}

bool addressMatches(const Address& rule, const IPADDR::IP& ip) {
  switch (rule.kind) {
    case TRELFW::AddressHost:
      for (const IPADDR::IP& host : rule.hosts)
        if (sameIp(host, ip)) return true;
      return false;
    case TRELFW::AddressSubnet:
      // A subnet or range that lacks one of its two addresses matches nothing.
      return rule.first && rule.second && underMask(ip, *rule.first, *rule.second);
    case TRELFW::AddressRange:
      return rule.first && rule.second && ip.Version == rule.first->Version &&
             compareIp(*rule.first, ip) <= 0 && compareIp(ip, *rule.second) <= 0;
    default:
      return false;
  }
}

bool addressesMatch(const std::vector<Addresses>& sets, const IPADDR::IP& ip) {
  Addresses all = concatenate(sets);
  // The lists of several set calls add up, so an address in any one of them is enough. Only when
  // all are empty is every address taken; an entry without a value keeps the list non-empty and so
  // restricts it.
  if (all.empty()) return true;
  for (const Address& a : all)
    if (addressMatches(a, ip)) return true;
  return false;
}

// All conditions must hold together. The TTL must be equal, not below a limit: a rule with 64 does
// not match a play with 128.
bool packetRuleMatches(const PacketRule& rule, const Play& play) {
  return protocolMatches(rule.protocol, play.protocol) && directionMatches(rule.packetDirection, packetIncoming(play)) &&
         directionMatches(rule.streamDirection, play.incoming) && portsMatch(rule.localPorts, play, play.localPort) &&
         portsMatch(rule.remotePorts, play, play.remotePort) && addressesMatch(rule.localAddressSets, play.local) &&
         addressesMatch(rule.remoteAddressSets, play.remote) && icmpMatches(rule.icmpType, rule.icmpCode, play) &&
         (!rule.ttl || *rule.ttl == play.ttl);
}

// An element whose active value was never set counts as inactive, unlike the other unset values,
// which match everything. Elements have no local address condition, and their socketType is not
// compared here.
bool elementMatches(const Element& element, const Play& play) {
  return element.active.value_or(false) && protocolMatches(element.protocol, play.protocol) &&
         directionMatches(element.packetDirection, packetIncoming(play)) &&
         directionMatches(element.streamDirection, play.incoming) &&
         portsMatch(element.localPorts, play, play.localPort) && portsMatch(element.remotePorts, play, play.remotePort) &&
         addressesMatch(element.remoteAddressSets, play.remote) && icmpMatches(element.icmpType, element.icmpCode, play);
}

bool samePathNoCase(const std::u16string& a, const std::u16string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (!vesk::text::equalNoCase(a[i], b[i])) return false;
  return true;
}

bool boundTo(const ApplicationRule& rule, const Play& play) {
  // An unset pid compares unequal to every pid, so a rule marked IsPID without a pid is bound to
  // no process.
  if (rule.isPid.value_or(false) && rule.pid != play.pid) return false;
  if (rule.isApplicationGroup.value_or(false)) {
    // A group rule without a group, or with an empty one, is bound to nothing. When IsPID is set
    // as well, both conditions must hold.
    if (!rule.group) return false;
    bool member = false;
    for (const std::u16string& path : rule.group->paths) member = member || samePathNoCase(path, play.imagePath);
    if (!member) return false;
  }
  return true;
}

// Data that was set but is empty still counts, so a logged rule with zero bytes of user data gets
// its callback.
bool hasUserData(const std::optional<std::vector<uint8_t>>& data) { return data.has_value(); }

}  // namespace

bool detail::insideCallback() { return t_callbackDepth != 0; }
detail::CallbackScope::CallbackScope() { ++t_callbackDepth; }
detail::CallbackScope::~CallbackScope() { --t_callbackDepth; }

// Builds the notifications from a rule and a play (the face's classes are its friends).
struct NotificationBuilder {
  static std::unique_ptr<ApplicationNotification> application(const ApplicationRule& rule, const Play& play,
                                                              bool learning, bool blocked) {
    // Created on the heap and never copied or moved, because the notification's pointers lead into
    // the object's own strings and bytes. Plain new is used since the private constructor is open
    // to this friend but not to std::make_unique.
    std::unique_ptr<ApplicationNotification> n(new ApplicationNotification);
    fillShared(*n, rule, play, blocked);
    TRELFW::ApplicationRuleNotify& m = n->m_notify;
    // With an empty image path ApplicationPath stays null rather than pointing at an empty string.
    if (!play.imagePath.empty()) {
      n->m_path = play.imagePath;
      m.ApplicationPath = n->m_path.c_str();
    }
    m.ProcessId = play.pid;
    m.SocketType = play.socketType;
    m.LearningMode = learning;
    return n;
  }

  static std::unique_ptr<PacketNotification> packet(const PacketRule& rule, const Play& play, bool blocked) {
    std::unique_ptr<PacketNotification> n(new PacketNotification);
    fillShared(*n, rule, play, blocked);
    return n;
  }

 private:
  // The fields both notifications carry under the same names.
  template <class Notification, class Rule>
  static void fillShared(Notification& n, const Rule& rule, const Play& play, bool blocked) {
    auto& m = n.m_notify;
    // The name is copied first and the pointer taken from the copy, so the notification stays
    // valid after the rule list is replaced. A rule without a name leaves RuleName null.
    if (rule.name) {
      n.m_name = *rule.name;
      m.RuleName = n.m_name.c_str();
    }
    m.Blocked = blocked;
    m.IncomingPacket = packetIncoming(play);
    m.Stream = play.protocol == kTcp;
    m.IncomingStream = play.incoming;
    m.IpProtocol = play.protocol;
    m.Local = play.local;
    m.Remote = play.remote;
    // The remote port comes first: a play from local port 5000 to remote port 443 gives FirstPort
    // 443 and SecondPort 5000.
    m.FirstPort = play.remotePort;
    m.SecondPort = play.localPort;
    if (rule.userData) {
      n.m_userData = *rule.userData;
      m.UserData = n.m_userData.data();
      m.UserDataLength = static_cast<uint32_t>(n.m_userData.size());
    }
    m.Offline = rule.persistent.value_or(false);
  }
};

namespace {

// What a play decided under the lock and which callbacks it still has to call.
struct Plan {
  Verdict verdict;
  std::unique_ptr<PacketNotification> packet;
  std::unique_ptr<ApplicationNotification> application;  // learning: its answer decides
  bool learning = false;
};

// Fills the plan under the lock and calls nothing itself; connect runs the callbacks later,
// unlocked. Packet rules come first, and unless one of them settles the play the application rules
// follow.
void decide(State& s, const Play& play, Plan& plan) VESK_REQUIRES(s.m_lock) {
  Verdict& v = plan.verdict;
  bool skipped = false;
  for (size_t i = 0; i < s.m_installedPacketRules.size() && !skipped; ++i) {
    const PacketRule& rule = s.m_installedPacketRules[i];
    // A rule that was never enabled or disabled counts as disabled.
    if (!rule.enabled.value_or(false) || !packetRuleMatches(rule, play)) continue;
    const uint32_t reaction = rule.reaction.value_or(TRELFW::ReactionPass);
    // Built before the skip check, so a logged Skip rule is notified too, with Blocked false. The
    // play can then produce an application notification as well.
    if (rule.log.value_or(false) && hasUserData(rule.userData))
      plan.packet = NotificationBuilder::packet(rule, play, reaction == TRELFW::ReactionBlock);
    if (reaction == TRELFW::ReactionSkip) {
      // Ends the packet loop through its condition; later packet rules are not looked at.
      skipped = true;
      continue;
    }
    v.stage = Stage::kPacketRule;
    v.ruleIndex = int32_t(i);
    v.ruleName = rule.name.value_or(u"");
    // Only Block stops the play here; any other reaction that reaches this line passes.
    v.passed = reaction != TRELFW::ReactionBlock;
    return;
  }
  for (size_t i = 0; i < s.m_installedApplicationRules.size(); ++i) {
    const ApplicationRule& rule = s.m_installedApplicationRules[i];
    if (!rule.enabled.value_or(false) || !boundTo(rule, play)) continue;
    for (size_t j = 0; j < rule.elements.size(); ++j) {
      if (!elementMatches(rule.elements[j], play)) continue;
      const uint32_t reaction = rule.reaction.value_or(TRELFW::ReactionPass);
      v.stage = Stage::kApplicationRule;
      v.ruleIndex = int32_t(i);
      v.element = int32_t(j);
      v.ruleName = rule.name.value_or(u"");
      // Asking needs neither the log flag nor user data. Blocked is false because nothing has been
      // decided yet.
      if (reaction == TRELFW::ReactionAsk) {
        plan.learning = true;
        plan.application = NotificationBuilder::application(rule, play, true, false);
        v.passed = true;  // unless the callback answers block
        return;
      }
      v.passed = reaction != TRELFW::ReactionBlock;
      if (rule.log.value_or(false) && hasUserData(rule.userData))
        plan.application = NotificationBuilder::application(rule, play, false, !v.passed);
      // The first matching element ends the search, so at most one application rule is notified
      // for a play.
      return;
    }
  }
  v.stage = Stage::kDefault;
  v.passed = true;
}

// Counts a callback phase in flight when the filter takes callbacks now; false when it
// does not (not started, stopping).
bool enterCallbacks(State& s, Callbacks& callbacks) VESK_REQUIRES(s.m_lock) {
  // Paused is not checked, so connection callbacks still run while the filter is paused. Each true
  // return must be paired with one leaveCallbacks, or Stop waits forever.
  if (!s.m_started || s.m_stopping) return false;
  // Copied so that the caller can use them after releasing the lock.
  callbacks = s.m_callbacks;
  ++s.m_inFlight;
  return true;
}

void leaveCallbacks(State& s) {
  // Decrement and wake-up happen under the lock Stop waits with, so it cannot miss the change to
  // zero.
  Hold hold(s.m_lock);
  if (--s.m_inFlight == 0) s.m_idle.notify_all();
}

}  // namespace

namespace {

// The connection list's entries and the connection notifications name the same fields.
template <class T>
T connectionFields(const Play& play) {
  T c;
  // Clears padding and any field not assigned below, so entries do not carry leftover memory.
  std::memset(static_cast<void*>(&c), 0, sizeof c);
  c.IpProtocol = play.protocol;
  c.Local = play.local;
  c.Remote = play.remote;
  c.LocalPort = play.localPort;
  c.RemotePort = play.remotePort;
  c.ProcessId = play.pid;
  c.ThreadId = play.tid;
  c.Incoming = play.incoming;
  return c;
}

}  // namespace

TRELFW::Connection connectionOf(const Play& play) { return connectionFields<TRELFW::Connection>(play); }

TRELFW::ConnectionNotify connectionNotification(const Play& play) {
  return connectionFields<TRELFW::ConnectionNotify>(play);
}

// Works in phases: decide under the lock, call the rule callbacks without it, add a passed play to
// the list under it again, then call the connection callback. One in-flight count covers
// everything after the decision, so Stop waits for the whole sequence.
Verdict connect(const Play& play) {
  State& s = state();
  Plan plan;
  Callbacks callbacks;
  bool inFlight = false;
  bool listed = false;
  {
    Hold hold(s.m_lock);
    // A started filter decides unless paused or stopping; otherwise only boot-time rules can. In
    // the paused case the verdict keeps its defaults, passed and kUnfiltered, yet the play is
    // still listed.
    const bool filtering = s.m_started ? !s.m_paused && !s.m_stopping : s.m_bootActive;
    listed = s.m_started || s.m_bootActive;
    if (filtering) decide(s, play, plan);
    inFlight = enterCallbacks(s, callbacks);
  }
  Verdict& v = plan.verdict;
  if (inFlight) {
    // The lock is released by now, so callbacks may call filter functions that take it, and Stop
    // can recognise a call from inside one.
    CallbackScope scope;
    if (plan.packet && callbacks.m_packet) {
      callbacks.m_packet(callbacks.m_packetContext, &plan.packet->notify());
      v.callbacks.push_back({CallbackKind::kPacket, 0});
    }
    if (plan.application && callbacks.m_application) {
      const TRELFW::RuleCallbackResult answer =
          callbacks.m_application(callbacks.m_applicationContext, &plan.application->notify());
      v.callbacks.push_back(
          {plan.learning ? CallbackKind::kApplicationLearning : CallbackKind::kApplicationNotify, uint32_t(answer)});
      // Only a learning answer changes the verdict; in notify mode it is recorded and otherwise
      // ignored. With no callback registered an Ask rule keeps the pass set by decide.
      if (plan.learning) v.passed = answer != TRELFW::CallbackBlock;
    }
  }
  // Comes before the connection callback, so a callback that fetches the connection list finds the
  // new entry in it.
  if (v.passed && listed) {
    Hold hold(s.m_lock);
    s.m_connections.push_back(connectionOf(play));
  }
  if (inFlight) {
    if (v.passed && callbacks.m_connection) {
      CallbackScope scope;
      const TRELFW::ConnectionNotify notify = connectionNotification(play);
      callbacks.m_connection(callbacks.m_connectionContext, &notify);
      v.callbacks.push_back({CallbackKind::kConnection, 0});
    }
    leaveCallbacks(s);
  }
  return v;
}

// Takes the rule by its position and does not check that it is enabled or matches the play. The
// caller chooses learning, whatever the rule's reaction, and a learning notification is never
// marked blocked.
std::unique_ptr<ApplicationNotification> applicationNotification(size_t index, const Play& play, bool learning) {
  State& s = state();
  Hold hold(s.m_lock);
  if (index >= s.m_installedApplicationRules.size()) return nullptr;
  const ApplicationRule& rule = s.m_installedApplicationRules[index];
  const bool blocked = !learning && rule.reaction.value_or(TRELFW::ReactionPass) == TRELFW::ReactionBlock;
  return NotificationBuilder::application(rule, play, learning, blocked);
}

std::unique_ptr<PacketNotification> packetNotification(size_t index, const Play& play) {
  State& s = state();
  Hold hold(s.m_lock);
  if (index >= s.m_installedPacketRules.size()) return nullptr;
  const PacketRule& rule = s.m_installedPacketRules[index];
  return NotificationBuilder::packet(rule, play, rule.reaction.value_or(TRELFW::ReactionPass) == TRELFW::ReactionBlock);
}

namespace {

// Calls one registered callback as the library's threads do: counted in flight, with the
// lock released; false when the filter takes no callback now or has none of that kind.
template <class Invoke>
bool runCallback(bool (*registered)(const Callbacks&), Invoke invoke) {
  State& s = state();
  Callbacks callbacks;
  {
    Hold hold(s.m_lock);
    // The kind is checked first so that a missing callback does not raise the in-flight count,
    // which nothing would lower again. After Stop or reboot the callbacks are empty, so this
    // returns false.
    if (!registered(s.m_callbacks) || !enterCallbacks(s, callbacks)) return false;
  }
  {
    CallbackScope scope;
    invoke(callbacks);
  }
  leaveCallbacks(s);
  return true;
}

}  // namespace

std::optional<TRELFW::RuleCallbackResult> fireApplicationNotify(const ApplicationNotification& notification) {
  // The initial value never reaches the caller: either the callback overwrites it or nullopt is
  // returned.
  TRELFW::RuleCallbackResult answer = TRELFW::CallbackBlock;
  if (!runCallback([](const Callbacks& c) { return c.m_application != nullptr; }, [&](const Callbacks& c) {
        answer = c.m_application(c.m_applicationContext, &notification.notify());
      }))
    return std::nullopt;
  return answer;
}

bool firePacketNotify(const PacketNotification& notification) {
  return runCallback([](const Callbacks& c) { return c.m_packet != nullptr; },
                     [&](const Callbacks& c) { c.m_packet(c.m_packetContext, &notification.notify()); });
}

bool fireConnectionNotify(const TRELFW::ConnectionNotify& notify) {
  return runCallback([](const Callbacks& c) { return c.m_connection != nullptr; },
                     [&](const Callbacks& c) { c.m_connection(c.m_connectionContext, &notify); });
}

uint32_t callbacksInFlight() {
  State& s = state();
  Hold hold(s.m_lock);
  return s.m_inFlight;
}

// Stop copies the hook when it begins to wait, so a change made during that wait counts from the
// next Stop. An empty function removes the hook.
void setStopWaitHook(std::function<void(uint32_t inFlight)> hook) {
  State& s = state();
  Hold hold(s.m_lock);
  s.m_stopWaitHook = std::move(hook);
}

}  // namespace trelsim
