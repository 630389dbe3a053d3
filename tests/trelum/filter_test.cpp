// The filter's states: started paused, pause and resume, lists installed only while
// started, Stop dropping what is not persistent, reboot, tracking and start-on-load, the
// connection and open-port lists, connection breaks and the traffic statistics.
#include <algorithm>

#include "trelum_test.h"
#include "vesk_platform/win32.h"

namespace {

using namespace treltest;
using trelsim::Play;
using trelsim::Stage;

// Walks the simulated filter through its states and checks along the way what trelsim::connect
// answers for a play. A freshly started filter is paused and lets plays through unfiltered; Resume
// makes the installed rules count, and Stop or a reboot leaves the persistent ones. The TRELFW and
// TRELSTAT calls are the side being tested, while trelsim feeds in connections, statistics and
// injected results and reads the state back. The list and statistics tests also follow who owns a
// returned object or buffer.
class TrelumFilter : public TrelumTest {};

// Varies only the remote port, so tests can tell connections apart by it. Protocol 6 is TCP.
Play tcpOut(uint16_t remotePort) {
  Play p;
  p.pid = 10;
  p.protocol = 6;
  p.local = trelsim::ip4("10.0.0.2");
  p.localPort = 50000;
  p.remote = trelsim::ip4("93.184.216.34");
  p.remotePort = remotePort;
  return p;
}

// Sets no protocol, address or port, so the rule blocks the plays used here whatever their port;
// persistent decides whether it outlives Stop.
PacketRuleSpec blockAll(bool persistent) {
  PacketRuleSpec s;
  s.name = u"block all";
  s.reaction = TRELFW::ReactionBlock;
  s.persistent = persistent;
  return s;
}

TEST_F(TrelumFilter, StartsPausedUntilResume) {
  EXPECT_FALSE(trelsim::started());
  EXPECT_EQ(TRELFW::Pause(), TRELUM::kFailed);  // not started
  EXPECT_EQ(TRELFW::Resume(), TRELUM::kFailed);
  EXPECT_EQ(TRELFW::Stop(), TRELUM::kFailed);
  ASSERT_EQ(start(), 0u);
  EXPECT_EQ(start(), TRELUM::kFailed);  // started already
  EXPECT_TRUE(trelsim::started());
  EXPECT_TRUE(trelsim::paused());
  ASSERT_EQ(install({}, {blockAll(false)}), 0u);
  // Rules may be installed while paused, but they do not touch traffic until Resume.
  EXPECT_EQ(trelsim::connect(tcpOut(80)).stage, Stage::kUnfiltered);
  ASSERT_EQ(TRELFW::Resume(), 0u);
  trelsim::Verdict v = trelsim::connect(tcpOut(80));
  EXPECT_EQ(v.stage, Stage::kPacketRule);
  EXPECT_FALSE(v.passed);
  EXPECT_EQ(v.ruleName, u"block all");
  ASSERT_EQ(TRELFW::Pause(), 0u);
  ASSERT_EQ(TRELFW::Pause(), 0u);
  EXPECT_TRUE(trelsim::connect(tcpOut(80)).passed);
  // Refused calls are not counted: Pause was called three times and Resume twice, but the first of
  // each came before Start.
  EXPECT_EQ(trelsim::pauseCount(), 2u);
  EXPECT_EQ(trelsim::resumeCount(), 1u);
  // The filter is still started, which alone would give kFailed, so the missing arguments are
  // judged before the state.
  EXPECT_EQ(TRELFW::Start(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr), TRELUM::kInvalidArgument);
}

TEST_F(TrelumFilter, AnInjectedStartResultLeavesItStopped) {
  trelsim::failCall("Start", 1, 3);
  EXPECT_EQ(start(), 3u);
  EXPECT_FALSE(trelsim::started());
  EXPECT_EQ(trelsim::connect(tcpOut(80)).stage, Stage::kUnfiltered);
  EXPECT_EQ(start(), 0u);
  // Both attempts are logged with their results; the connect between them is a play and adds no
  // line.
  EXPECT_EQ(trelsim::callLines(), (std::vector<std::string>{"Start(true, true, true, true) = 3",
                                                            "Start(true, true, true, true) = 0"}));
}

TEST_F(TrelumFilter, ListsAreInstalledOnlyWhileStartedAndAsCopies) {
  EXPECT_EQ(install({}, {blockAll(false)}), TRELUM::kFailed);
  EXPECT_TRUE(trelsim::installedPacketRules().empty());
  ASSERT_EQ(start(), 0u);
  TRELFW::PacketRules* list = TRELFW::PacketRules_Create();
  addPacketRule(list, blockAll(false));
  ASSERT_EQ(TRELFW::SetPacketRules(list), 0u);
  addPacketRule(list, blockAll(true));  // after the install: not installed
  EXPECT_EQ(trelsim::installedPacketRules().size(), 1u);
  // Gives 2 rules and not 1 + 2 = 3, because the list installed earlier is dropped.
  ASSERT_EQ(TRELFW::SetPacketRules(list), 0u);  // a new install replaces
  EXPECT_EQ(trelsim::installedPacketRules().size(), 2u);
  TRELFW::PacketRules_Delete(list);
  EXPECT_EQ(trelsim::installedPacketRules().size(), 2u);
  EXPECT_EQ(TRELFW::SetPacketRules(nullptr), TRELUM::kInvalidArgument);
}

TEST_F(TrelumFilter, StopDropsWhatIsNotPersistent) {
  ASSERT_EQ(start(), 0u);
  AppRuleSpec kept;
  kept.name = u"kept";
  kept.persistent = true;
  kept.elements = {ElementSpec{}};
  AppRuleSpec gone;
  gone.name = u"gone";
  gone.elements = {ElementSpec{}};
  // The rule to be dropped comes first, so finding kept at index 0 afterwards shows that the list
  // was filtered and not just cut short.
  ASSERT_EQ(install({gone, kept}, {blockAll(false), blockAll(true)}), 0u);
  ASSERT_EQ(TRELFW::Stop(), 0u);
  EXPECT_FALSE(trelsim::started());
  ASSERT_EQ(trelsim::installedApplicationRules().size(), 1u);
  EXPECT_EQ(trelsim::installedApplicationRules()[0].name, u"kept");
  ASSERT_EQ(trelsim::installedPacketRules().size(), 1u);
  EXPECT_TRUE(*trelsim::installedPacketRules()[0].persistent);
  // Stopped: every play passes unfiltered and nothing is listed.
  trelsim::Verdict v = trelsim::connect(tcpOut(80));
  EXPECT_EQ(v.stage, Stage::kUnfiltered);
  EXPECT_TRUE(v.callbacks.empty());
  EXPECT_TRUE(trelsim::connections().empty());
}

TEST_F(TrelumFilter, PersistentRulesApplyFromBootAfterStartOnLoad) {
  for (bool onLoad : {true, false}) {
    // Each round starts from nothing, which also clears the record of StartOnLoad calls from the
    // round before.
    trelsim::reset();
    ASSERT_EQ(start(), 0u);
    ASSERT_EQ(install({}, {blockAll(true), blockAll(false)}), 0u);
    ASSERT_EQ(TRELFW::StartOnLoad(onLoad, 0xFFFFFFFF), 0u);
    ASSERT_EQ(TRELFW::Stop(), 0u);
    trelsim::reboot();
    EXPECT_EQ(trelsim::activeFromBoot(), onLoad);
    trelsim::Verdict v = trelsim::connect(tcpOut(443));
    if (onLoad) {
      EXPECT_EQ(v.stage, Stage::kPacketRule);
      EXPECT_FALSE(v.passed);
      EXPECT_TRUE(v.callbacks.empty());  // nobody to call before Start
    } else {
      EXPECT_EQ(v.stage, Stage::kUnfiltered);
    }
    // The component's Start ends the boot filtering (paused until Resume); the
    // persistent rule is still installed.
    ASSERT_EQ(start(), 0u);
    EXPECT_FALSE(trelsim::activeFromBoot());
    EXPECT_EQ(trelsim::installedPacketRules().size(), 1u);
    EXPECT_EQ(trelsim::connect(tcpOut(443)).stage, Stage::kUnfiltered);
    ASSERT_EQ(TRELFW::Stop(), 0u);
  }
  // One entry is left although the loop ran twice: the reset before the second round removed the
  // first, so this is the call with false.
  ASSERT_EQ(trelsim::startOnLoadCalls().size(), 1u);
  EXPECT_FALSE(trelsim::startOnLoadCalls()[0].enabled);
  EXPECT_EQ(trelsim::startOnLoadCalls()[0].word, 0xFFFFFFFFu);
}

TEST_F(TrelumFilter, ARebootWhileStartedForgetsTheCallbacks) {
  startFiltering();
  ASSERT_EQ(install({}, {blockAll(true)}), 0u);
  TRELFW::StartOnLoad(true, 0);
  // No Stop comes first, so callbacks are still registered when the machine goes down. The
  // persistent rule then blocks the play from boot without the recorder hearing of it.
  trelsim::reboot();
  EXPECT_FALSE(trelsim::started());
  trelsim::Verdict v = trelsim::connect(tcpOut(1));
  EXPECT_FALSE(v.passed);
  EXPECT_TRUE(m_recorder.all().empty());
}

TEST_F(TrelumFilter, TrackingOptionsAreKept) {
  // Unset is kept apart from false. No Start is needed before the three setters.
  EXPECT_FALSE(trelsim::ftpTracking().has_value());
  TRELFW::SetFtpTracking(true);
  TRELFW::SetDHCPTracking(false);
  TRELFW::SetWinsTracking(true);
  EXPECT_EQ(trelsim::ftpTracking(), true);
  EXPECT_EQ(trelsim::dhcpTracking(), false);
  EXPECT_EQ(trelsim::winsTracking(), true);
  EXPECT_EQ(trelsim::callNames(),
            (std::vector<std::string>{"SetFtpTracking", "SetDHCPTracking", "SetWinsTracking"}));
}

TEST_F(TrelumFilter, ConnectionAndOpenPortLists) {
  // A non-null start value makes it visible that the failing call writes null to the output.
  TRELFW::ConnectionList* list = reinterpret_cast<TRELFW::ConnectionList*>(1);
  EXPECT_EQ(TRELFW::GetConnectionList(&list), TRELUM::kFailed);  // not started
  EXPECT_EQ(list, nullptr);
  ASSERT_EQ(start(), 0u);
  trelsim::addConnection(trelsim::connectionOf(tcpOut(80)));
  trelsim::addConnection(trelsim::connectionOf(tcpOut(81)));
  ASSERT_EQ(TRELFW::GetConnectionList(&list), 0u);
  trelsim::addConnection(trelsim::connectionOf(tcpOut(82)));  // the list is a copy of then
  uint32_t size = 0;
  ASSERT_EQ(TRELFW::ConnectionList_GetSize(list, &size), 0u);
  EXPECT_EQ(size, 2u);
  TRELFW::Connection item{};
  ASSERT_EQ(TRELFW::ConnectionList_GetItem(list, 1, &item), 0u);
  // The unary plus passes a value, so the macro binds no reference to the struct's field. Index 1
  // is the second connection added, and index 2 is already past the end.
  EXPECT_EQ(+item.RemotePort, 81);
  EXPECT_EQ(TRELFW::ConnectionList_GetItem(list, 2, &item), TRELUM::kInvalidArgument);
  // Both injected results apply once: the first matching call gets them and the next reads the
  // list normally. The item failure belongs to index 0.
  trelsim::failListSize(trelsim::ListKind::kConnections, 5);
  trelsim::failListItem(trelsim::ListKind::kConnections, 0, 6);
  EXPECT_EQ(TRELFW::ConnectionList_GetSize(list, &size), 5u);
  EXPECT_EQ(TRELFW::ConnectionList_GetSize(list, &size), 0u);  // once
  EXPECT_EQ(TRELFW::ConnectionList_GetItem(list, 0, &item), 6u);
  EXPECT_EQ(TRELFW::ConnectionList_GetItem(list, 0, &item), 0u);
  EXPECT_EQ(trelsim::liveObjects(trelsim::Kind::kConnectionList), 1u);
  ASSERT_EQ(TRELFW::ConnectionList_Delete(list), 0u);

  TRELFW::OpenPort port{};
  port.IpProtocol = 17;
  port.Local = trelsim::ip6("::", "");
  port.LocalPort = 53;
  port.ProcessId = 4;
  trelsim::addOpenPort(port);
  TRELFW::OpenPortList* ports = nullptr;
  ASSERT_EQ(TRELFW::GetOpenPortList(&ports), 0u);
  ASSERT_EQ(TRELFW::OpenPortList_GetSize(ports, &size), 0u);
  EXPECT_EQ(size, 1u);
  TRELFW::OpenPort got{};
  ASSERT_EQ(TRELFW::OpenPortList_GetItem(ports, 0, &got), 0u);
  EXPECT_EQ(+got.LocalPort, 53);
  EXPECT_EQ(+got.ProcessId, 4u);
  trelsim::failListSize(trelsim::ListKind::kOpenPorts, 3);
  EXPECT_EQ(TRELFW::OpenPortList_GetSize(ports, &size), 3u);
  ASSERT_EQ(TRELFW::OpenPortList_Delete(ports), 0u);
  const auto lines = trelsim::callLines();
  // Handles are numbered within their kind, so this is openPorts#1 although a connection list was
  // made earlier. The log also holds those earlier calls, hence the search.
  EXPECT_NE(std::find(lines.begin(), lines.end(), "GetOpenPortList() -> openPorts#1"), lines.end());
  EXPECT_NE(std::find(lines.begin(), lines.end(), "OpenPortList_GetSize(openPorts#1) = 3"), lines.end());
}

TEST_F(TrelumFilter, BreakConnectionIsLoggedWithItsResult) {
  const IPADDR::IP local = trelsim::ip4("10.0.0.2"), remote = trelsim::ip6("fe80::1", "12");
  EXPECT_EQ(TRELFW::BreakConnection(6, &local, 1, &remote, 2), TRELUM::kFailed);
  ASSERT_EQ(start(), 0u);
  EXPECT_EQ(TRELFW::BreakConnection(6, &local, 1, &remote, 2), 0u);
  trelsim::setBreakConnectionResult(3);
  EXPECT_EQ(TRELFW::BreakConnection(17, &local, 5, &local, 6), 3u);
  IPADDR::IP bad = local;
  bad.Version = 0;
  EXPECT_EQ(TRELFW::BreakConnection(6, &bad, 1, &remote, 2), TRELUM::kInvalidArgument);
  const auto breaks = trelsim::breakConnectionCalls();
  // Of four calls two are recorded: those refused for the stopped filter or the bad address leave
  // no entry, while the one with the injected result 3 does.
  ASSERT_EQ(breaks.size(), 2u);
  EXPECT_EQ(breaks[0].protocol, 6);
  EXPECT_EQ(trelsim::ipText(breaks[0].remote), "fe80::1%12");
  EXPECT_EQ(breaks[0].remotePort, 2);
  EXPECT_EQ(breaks[1].result, 3u);
}

TEST_F(TrelumFilter, TrafficStatistics) {
  uint64_t first = 1, second = 1;
  trelsim::setTrafficLastDay(100, 200);
  ASSERT_EQ(TRELSTAT::GetTrafficInfoLastDay(&first, &second), 0u);
  EXPECT_EQ(first, 100u);
  EXPECT_EQ(second, 200u);
  EXPECT_EQ(TRELSTAT::GetTrafficInfoLastDay(nullptr, &second), TRELUM::kInvalidArgument);

  const std::u16string longPath = u"\\Device\\HarddiskVolume1\\Program Files\\Vendor\\application.exe";
  trelsim::setAppStatistics({{u"C:\\a.exe", 1, 2}, {longPath, 3, 4}, {u"C:\\c.exe", 5, 6}});
  // Counts from 0, unlike failCall: 2 is the third item, which answers 9 in the loop.
  trelsim::failObtain(2, 9);
  uint32_t count = 0;
  ASSERT_EQ(TRELSTAT::AppStatistics_GetItemCount(&count), 0u);
  ASSERT_EQ(count, 3u);
  // As the component prepares each item: a path buffer of 42 bytes on the process heap.
  const uint32_t heapBefore = winsim::heapLiveBlocks();
  for (uint32_t i = 0; i < 3; ++i) {
    TRELSTAT::AppStatisticItem item{};
    // 42 bytes hold 21 char16_t units. The 8 characters of the first path fit with their
    // terminator; the 60 of longPath do not, so the call has to replace the buffer.
    auto* buffer = static_cast<char16_t*>(HeapAlloc(GetProcessHeap(), 0, 42));
    item.PathBegin = item.PathEnd = buffer;
    item.PathCapacityEnd = buffer + 21;
    uint32_t obtained = 0;
    const TRELUM::OpResult r = TRELSTAT::AppStatistics_Obtain(&item, sizeof item, &obtained);
    if (i == 2) {
      EXPECT_EQ(r, 9u);
    } else {
      ASSERT_EQ(r, 0u);
      EXPECT_EQ(obtained, 80u);
      EXPECT_EQ(+item.FirstCounter, 1u + 2 * i);
      EXPECT_EQ(+item.SecondCounter, 2u + 2 * i);
      const std::u16string path(item.PathBegin, item.PathEnd);
      EXPECT_EQ(path, i == 0 ? u"C:\\a.exe" : longPath);
      EXPECT_EQ(*item.PathEnd, 0);
      EXPECT_GE(+item.PathCapacityEnd, item.PathEnd + 1);
      if (i == 1) {
        EXPECT_NE(+item.PathBegin, buffer);  // grown where the caller frees it
      }
    }
    // Frees what PathBegin points to now and not buffer, which the call has already released if it
    // grew the path. The live block count below would differ if either block were left over.
    HeapFree(GetProcessHeap(), 0, item.PathBegin);
  }
  EXPECT_EQ(winsim::heapLiveBlocks(), heapBefore);
  TRELSTAT::AppStatisticItem item{};
  uint32_t obtained = 0;
  // The failed third call used up its item, so this fourth one finds nothing.
  EXPECT_EQ(TRELSTAT::AppStatistics_Obtain(&item, sizeof item, &obtained), TRELUM::kFailed);  // none left
  // The size is checked before the supply: with no items left it still answers kInvalidArgument
  // and not kFailed.
  EXPECT_EQ(TRELSTAT::AppStatistics_Obtain(&item, 40, &obtained), TRELUM::kInvalidArgument);
  HeapFree(GetProcessHeap(), 0, item.PathBegin);
}

}  // namespace
