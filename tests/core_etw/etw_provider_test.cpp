// The ETW provider against the simulated advapi32: which sessions get the two events,
// what an event carries, and that nothing unresolved is ever called.
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/etw_provider.h"
#include "locks/actor.h"
#include "platform/windows/etw_control.h"
#include "platform/windows/system_control.h"
#include "support/vesk_test.h"

namespace {

using namespace solvik::vesk;

class EtwProviderTest : public vesktest::VeskTest {
 protected:
  // What the process-start handling does around one start: the start event, then the
  // done event, each only when a session asked for its level.
  void writeBothIfEnabled(EtwProvider& provider, uint64_t uniquePid, uint32_t pid) {
    if (provider.isEnabledFor(ProcessStartEvent)) provider.writeEvent(ProcessStartEvent, uniquePid, pid);
    if (provider.isEnabledFor(ProcessStartDoneEvent)) provider.writeEvent(ProcessStartDoneEvent, uniquePid, pid);
  }

  // Enable requests come on a thread of the system's, never the writer's.
  locktest::Actor m_session;
};

std::vector<uint8_t> bytes(const void* value, size_t size) {
  auto* p = static_cast<const uint8_t*>(value);
  return {p, p + size};
}

TEST_F(EtwProviderTest, SessionsGetTheEventsOfTheirLevel) {
  struct Case {
    const char* name;
    std::optional<UCHAR> level;  // none: no session ever enabled the provider
    bool disableAfter;
    size_t events;
  };
  const Case cases[] = {
      {"never enabled", std::nullopt, false, 0},
      {"level 0 means every level", 0, false, 2},
      {"level 3 is below the events' 4", 3, false, 0},
      {"level 4 exactly", 4, false, 2},
      {"level 5 (verbose)", 5, false, 2},
      {"enabled at 5, then disabled", 5, true, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    winsim::reset();
    EtwProvider provider;
    provider.registerProvider();
    if (c.level) {
      EXPECT_EQ(m_session.post([&] { return winsim::etw::enable(kVeskEtwProviderId, *c.level, 0x10, 0x20); }).get(), 1u);
      EXPECT_EQ(provider.enableState().m_level.load(), *c.level);
      EXPECT_EQ(provider.enableState().m_matchAnyKeyword.load(), 0x10u);
      EXPECT_EQ(provider.enableState().m_matchAllKeyword.load(), 0x20u);
    }
    if (c.disableAfter) {
      EXPECT_EQ(m_session.post([] { return winsim::etw::disable(kVeskEtwProviderId); }).get(), 1u);
      EXPECT_EQ(provider.enableState().m_enabled.load(), 0u);
      EXPECT_EQ(provider.enableState().m_level.load(), 0u);
      EXPECT_EQ(provider.enableState().m_matchAnyKeyword.load(), 0u);
      EXPECT_EQ(provider.enableState().m_matchAllKeyword.load(), 0u);
    }
    writeBothIfEnabled(provider, 0x1000, 0x10);
    const auto writes = winsim::etw::writes();
    ASSERT_EQ(writes.size(), c.events);
    if (c.events) {
      EXPECT_EQ(writes[0].descriptor.Id, 1u);
      EXPECT_EQ(writes[1].descriptor.Id, 2u);
    }
    // Never enabled: the one-time resolution is all that reached advapi32.
    if (!c.level) {
      EXPECT_EQ(winsim::etw::writeCalls(), 0u);
      EXPECT_EQ(winsim::os::moduleHandleCalls(), 1u);
      EXPECT_EQ(winsim::os::procAddressCalls("EventWrite"), 1u);
    }
  }
}

TEST_F(EtwProviderTest, OtherControlCodesLeaveTheStateAlone) {
  EtwProvider provider;
  provider.registerProvider();
  m_session.post([] { winsim::etw::enable(kVeskEtwProviderId, 4); }).get();
  m_session.post([] { winsim::etw::sendControl(kVeskEtwProviderId, EVENT_CONTROL_CODE_CAPTURE_STATE, 1, 7, 7); })
      .get();
  EXPECT_EQ(provider.enableState().m_enabled.load(), 1u);
  EXPECT_EQ(provider.enableState().m_level.load(), 4u);
  EXPECT_EQ(provider.enableState().m_matchAnyKeyword.load(), 0u);
  EXPECT_TRUE(provider.isEnabledFor(ProcessStartEvent));
}

TEST_F(EtwProviderTest, AnEventCarriesItsDescriptorAndBothIdsByValue) {
  EtwProvider provider;
  provider.registerProvider();
  const auto registrations = winsim::etw::registrations();
  ASSERT_EQ(registrations.size(), 1u);
  EXPECT_TRUE(registrations[0].provider == kVeskEtwProviderId);
  EXPECT_EQ(provider.handle(), registrations[0].handle);

  const uint64_t uniquePid = 0x1122334455667788ull;
  const uint32_t pid = 0x80000004u;
  provider.writeEvent(ProcessStartEvent, uniquePid, pid);
  provider.writeEvent(ProcessStartDoneEvent, ~uint64_t{0}, 0xFFFFFFFFu);

  const auto writes = winsim::etw::writes();
  ASSERT_EQ(writes.size(), 2u);
  // The handle keeps its high word: it is 64 bits on a 32-bit system as well.
  EXPECT_EQ(writes[0].handle, registrations[0].handle);
  EXPECT_EQ(writes[0].result, 0u);
  const EVENT_DESCRIPTOR& start = writes[0].descriptor;
  EXPECT_EQ(start.Id, 1u);
  EXPECT_EQ(start.Version, 0u);
  EXPECT_EQ(start.Channel, 0u);
  EXPECT_EQ(start.Level, 4u);
  EXPECT_EQ(start.Opcode, 0u);
  EXPECT_EQ(start.Task, 1u);
  EXPECT_EQ(start.Keyword, 0u);
  EXPECT_EQ(writes[0].items,
            (std::vector<std::vector<uint8_t>>{{0x88, 0x77, 0x66, 0x55, 0x44, 0x33, 0x22, 0x11}, {0x04, 0, 0, 0x80}}));
  EXPECT_EQ(writes[1].descriptor.Id, 2u);
  EXPECT_EQ(writes[1].descriptor.Level, 4u);
  EXPECT_EQ(writes[1].descriptor.Task, 1u);
  const uint64_t allOnes = ~uint64_t{0};
  const uint32_t noPid = 0xFFFFFFFFu;
  EXPECT_EQ(writes[1].items, (std::vector<std::vector<uint8_t>>{bytes(&allOnes, 8), bytes(&noPid, 4)}));
}

TEST_F(EtwProviderTest, AMissingModuleOrFunctionLeavesTheProviderSilent) {
  struct Case {
    const char* name;
    bool loaded;
    const char* missing;
    // Lookups made of EventWrite, EventUnregister, EventRegister: the first missing one
    // ends the search.
    uint32_t lookups[3];
    // A write the caller makes anyway reaches EventWrite only when it was found.
    uint32_t writes;
  };
  const Case cases[] = {
      {"advapi32 not loaded", false, nullptr, {0, 0, 0}, 0},
      {"no EventWrite", true, "EventWrite", {1, 0, 0}, 0},
      {"no EventUnregister", true, "EventUnregister", {1, 1, 0}, 1},
      {"no EventRegister", true, "EventRegister", {1, 1, 1}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    winsim::reset();
    winsim::etw::setAdvapi32Loaded(c.loaded);
    if (c.missing) winsim::etw::removeFunction(c.missing);
    {
      EtwProvider provider;
      provider.registerProvider();
      EXPECT_EQ(provider.handle(), 0u);
      EXPECT_EQ(m_session.post([] { return winsim::etw::enable(kVeskEtwProviderId, 5); }).get(), 0u);
      EXPECT_FALSE(provider.isEnabledFor(ProcessStartEvent));
      provider.unregister();
      provider.writeEvent(ProcessStartEvent, 1, 1);
      EXPECT_EQ(winsim::etw::writeCalls(), c.writes);
    }
    EXPECT_EQ(winsim::etw::registerCalls(), 0u);
    EXPECT_EQ(winsim::etw::unregisterCalls(), 0u);
    EXPECT_EQ(winsim::os::moduleHandleCalls(), 1u);
    EXPECT_EQ(winsim::os::procAddressCalls("EventWrite"), c.lookups[0]);
    EXPECT_EQ(winsim::os::procAddressCalls("EventUnregister"), c.lookups[1]);
    EXPECT_EQ(winsim::os::procAddressCalls("EventRegister"), c.lookups[2]);
  }
}

TEST_F(EtwProviderTest, UnregisteringEndsTheSessionsHold) {
  auto provider = std::make_unique<EtwProvider>();
  provider->registerProvider();
  provider->registerProvider();  // once registered, left as it is
  ASSERT_EQ(winsim::etw::registerCalls(), 1u);
  const REGHANDLE handle = provider->handle();
  m_session.post([] { winsim::etw::enable(kVeskEtwProviderId, 5); }).get();
  ASSERT_TRUE(provider->isEnabledFor(ProcessStartEvent));

  provider->unregister();
  EXPECT_EQ(provider->handle(), 0u);
  EXPECT_EQ(winsim::etw::unregisterCalls(), 1u);
  EXPECT_FALSE(winsim::etw::registrations()[0].active);
  EXPECT_EQ(winsim::etw::registrations()[0].handle, handle);
  // No session reaches it any more, and what the last one said is gone with it.
  EXPECT_FALSE(provider->isEnabledFor(ProcessStartEvent));
  EXPECT_EQ(m_session.post([] { return winsim::etw::enable(kVeskEtwProviderId, 5); }).get(), 0u);
  provider->unregister();
  provider.reset();
  EXPECT_EQ(winsim::etw::unregisterCalls(), 1u);

  // A provider that goes while registered takes its registration with it.
  {
    EtwProvider scoped;
    scoped.registerProvider();
  }
  ASSERT_EQ(winsim::etw::registrations().size(), 2u);
  EXPECT_FALSE(winsim::etw::registrations()[1].active);
  EXPECT_EQ(winsim::etw::unregisterCalls(), 2u);
}

TEST_F(EtwProviderTest, AFailedRegistrationKeepsNoHandle) {
  winsim::etw::failNextRegister(ERROR_ACCESS_DENIED);
  EtwProvider provider;
  provider.registerProvider();
  EXPECT_EQ(winsim::etw::registerCalls(), 1u);
  EXPECT_EQ(provider.handle(), 0u);
  provider.unregister();
  EXPECT_EQ(winsim::etw::unregisterCalls(), 0u);
}

}  // namespace
