// The driver client library stand-in and the message builder.
#include <cstring>

#include "platform/plexa/control.h"
#include "platform/plexa/message_builder.h"
#include "support/vesk_test.h"

namespace {

using vesktest::VeskTest;

class Plexa : public VeskTest {};

uint32_t wordAt(const void* p) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}

TEST_F(Plexa, BuiltMessageHasTheHeaderAtItsOffsetAndParametersById) {
  PlexaEventHeader header{};
  header.HookId = 3;
  header.Mj = 14;
  header.Flags = 1;
  header.ProcessId = 4242;
  header.ThreadId = 77;
  plexasim::Message m = plexasim::MessageBuilder()
                            .headerOffset(24)
                            .header(header)
                            .u32(0x03, 0x120089)
                            .text(0x0B, u"\\Device\\HarddiskVolume2\\a.txt")
                            .textSized(0x15, u"\\Device\\HarddiskVolume2", 3)
                            .bytes(0x20, {1, 2, 3})
                            .after({9, 9, 9, 9})
                            .build();
  ASSERT_NE(m.data(), nullptr);
  EXPECT_EQ(HeapSize(GetProcessHeap(), 0, m.data()), m.size());  // exactly the message

  PlexaEventHeader* h = Plexa_GEH(m.data());
  ASSERT_EQ(reinterpret_cast<uint8_t*>(h), static_cast<uint8_t*>(m.data()) + 24);
  EXPECT_EQ(h->Mj, 14u);
  EXPECT_EQ(h->ProcessId, 4242u);
  EXPECT_EQ(24 + h->EventSize, m.eventEnd());
  EXPECT_EQ(m.size(), m.eventEnd() + 4);

  PlexaEventParameter* access = Plexa_GEP(m.data(), 0, 0x03, 0);
  ASSERT_NE(access, nullptr);
  EXPECT_EQ(access->Size, 4u);
  EXPECT_EQ(wordAt(PlexaParameterData(access)), 0x120089u);
  PlexaEventParameter* name = Plexa_GEP(m.data(), 7, 0x0B, 0);
  ASSERT_NE(name, nullptr);
  EXPECT_EQ(name->Size, 60u);  // 29 characters and the terminator
  EXPECT_EQ(std::u16string(static_cast<const char16_t*>(PlexaParameterData(name))),
            u"\\Device\\HarddiskVolume2\\a.txt");
  PlexaEventParameter* volume = Plexa_GEP(m.data(), 0, 0x15, 0);
  ASSERT_NE(volume, nullptr);
  EXPECT_EQ(volume->Size, 3u);  // the size word as given; the text is still terminated
  EXPECT_EQ(std::u16string(static_cast<const char16_t*>(PlexaParameterData(volume))),
            u"\\Device\\HarddiskVolume2");
  PlexaEventParameter* raw = Plexa_GEP(m.data(), 0, 0x20, 0);
  ASSERT_NE(raw, nullptr);
  EXPECT_EQ(raw->Size, 3u);
  EXPECT_EQ(Plexa_GEP(m.data(), 0, 0x16, 0), nullptr);

  auto calls = plexasim::parameterCalls();
  ASSERT_EQ(calls.size(), 5u);
  EXPECT_EQ(calls[1].context, 7u);
  EXPECT_EQ(calls[1].id, 0x0Bu);
  EXPECT_FALSE(calls[4].found);
  EXPECT_EQ(plexasim::headerCalls(), 1u);
}

TEST_F(Plexa, ParametersOutsideTheEventAreNotFoundAndBadFramingGivesNothing) {
  // An event size that stops before the parameters hides them.
  plexasim::Message m = plexasim::MessageBuilder().u32(0x03, 1).eventSize(40).build();
  EXPECT_NE(Plexa_GEH(m.data()), nullptr);
  EXPECT_EQ(Plexa_GEP(m.data(), 0, 0x03, 0), nullptr);
  // An event size past the buffer is bounded by the buffer.
  plexasim::Message big = plexasim::MessageBuilder().u32(0x03, 1).eventSize(0x10000).build();
  EXPECT_NE(Plexa_GEP(big.data(), 0, 0x03, 0), nullptr);
  EXPECT_EQ(Plexa_GEP(big.data(), 0, 0x04, 0), nullptr);

  EXPECT_EQ(Plexa_GEH(nullptr), nullptr);
  EXPECT_EQ(Plexa_GEP(nullptr, 0, 3, 0), nullptr);
  uint32_t garbage[16] = {0x1234};
  EXPECT_EQ(Plexa_GEH(garbage), nullptr);
}

uint32_t g_allocations = 0;
void* countingAlloc(uint32_t, uint32_t size, ...) {
  ++g_allocations;
  return HeapAlloc(GetProcessHeap(), 0, size);
}

TEST_F(Plexa, BufferComesFromTheAllocatorGiven) {
  g_allocations = 0;
  plexasim::Message m = plexasim::MessageBuilder().u32(1, 2).build(&countingAlloc);
  EXPECT_EQ(g_allocations, 1u);
  EXPECT_EQ(HeapSize(GetProcessHeap(), 0, m.data()), m.size());
  void* owned = m.release();
  EXPECT_EQ(m.data(), nullptr);
  HeapFree(GetProcessHeap(), 0, owned);

  winsim::failHeapAllocation(1);
  EXPECT_EQ(plexasim::MessageBuilder().build().data(), nullptr);
}

TEST_F(Plexa, VolumeNamesFromTheTableWithInjectedFailures) {
  plexasim::setVolumeName(u"\\Device\\HarddiskVolume2", u"C:");
  int client = 0;
  char16_t buffer[261] = {};
  EXPECT_EQ(Plexa_GVN(&client, u"\\device\\harddiskvolume2", buffer, 261), 0);
  EXPECT_EQ(std::u16string(buffer), u"C:");
  EXPECT_NE(Plexa_GVN(&client, u"\\Device\\HarddiskVolume9", buffer, 261), 0);
  char16_t tiny[2] = {};
  EXPECT_NE(Plexa_GVN(&client, u"\\Device\\HarddiskVolume2", tiny, 2), 0);
  plexasim::failVolumeName(-5, 2, 1);
  EXPECT_EQ(Plexa_GVN(&client, u"\\Device\\HarddiskVolume2", buffer, 261), 0);
  EXPECT_EQ(Plexa_GVN(&client, u"\\Device\\HarddiskVolume2", buffer, 261), -5);
  EXPECT_EQ(Plexa_GVN(&client, u"\\Device\\HarddiskVolume2", buffer, 261), 0);
  auto calls = plexasim::volumeNameCalls();
  ASSERT_EQ(calls.size(), 6u);
  EXPECT_EQ(calls[0].clientContext, &client);
  EXPECT_EQ(calls[0].deviceName, u"\\device\\harddiskvolume2");
  EXPECT_EQ(calls[0].size, 261u);
  EXPECT_EQ(calls[4].result, -5);
}

}  // namespace
