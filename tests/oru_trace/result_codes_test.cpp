// Result code texts, the Windows error map, the wait helper and the maps between the two
// frameworks' codes.
#include <string>

#include "solvik/common/oru/result_codes.h"
#include "support/vesk_test.h"

namespace {

using vesktest::VeskTest;

// Building a string from a null pointer is undefined, so a null result is turned into a text that
// matches no expected entry and fails as an ordinary mismatch.
std::u16string str(const char16_t* s) { return s ? std::u16string(s) : std::u16string(u"<null>"); }

struct CodeTextCase {
  uint32_t code;
  const char16_t* text;
};

// Every listed code, plus the edges: unlisted codes on both sides of the table and the
// contract-violation codes, which have no text of their own.
const CodeTextCase kGeneral[] = {
    {0x00000000, u"No error"},
    {0x00000001, u"False"},
    {0x80000001, u"Interface not supported"},
    {0x80000040, u"Unexpected"},
    {0x80000041, u"Out of memory"},
    {0x80000042, u"Not supported"},
    {0x80000043, u"Not implemented"},
    {0x80000044, u"Buffer too small"},
    {0x80000045, u"Access denied"},
    {0x80000046, u"Invalid argument"},
    {0x8000004A, u"Not matched"},
    {0x8000004B, u"Unspecified error"},
    {0x8000004C, u"Not found"},
    {0x8000004D, u"Found"},
    {0x8000004F, u"Locked"},
    {0x80000050, u"Not locked"},
    {0x80000051, u"Operation cancelled"},
    {0x80000057, u"Method not found"},
    {0x80000058, u"Stack is empty"},
    {0x80000059, u"Media error"},
    {0x8000005A, u"Invalid signature"},
    {0x8000005B, u"Invalid version"},
    {0x8000005C, u"Invalid size"},
    {0x8000005D, u"Invalid type"},
    {0x8000005E, u"Invalid index"},
    {0x80000062, u"Out of space"},
    {0x80000063, u"Not ready"},
    {0x80000064, u"Less than"},
    {0x80000065, u"More than"},
    {0x80000066, u"Prohibited"},
    {0x80000067, u"Already done"},
    {0x80000068, u"Need reboot"},
    {0x80000069, u"Bases corrupted"},
    {0x8000006A, u"Invalid state"},
    {0x8000006B, u"Not initialized"},
    {0x8000006C, u"Insufficient resources"},
    {0x80000071, u"Invalid result"},
    {0x80000072, u"Unknown exception"},
    {0x80000076, u"Meta information not found"},
    {0x80000180, u"Property not found"},
    {0x80000221, u"Operation timeout"},
    {0x80000073, u"Unknown result code"},
    {0x80000074, u"Unknown result code"},
    {0x80000075, u"Unknown result code"},
    {0x00000002, u"Unknown result code"},
    {0x80000000, u"Unknown result code"},
    {0x80000047, u"Unknown result code"},
    {0x8000004E, u"Unknown result code"},
    {0xFFFFFFFF, u"Unknown result code"},
};

// The last four rows are unlisted codes: two in the gap between 0x80010109 and 0x80010110, one
// just past the end and one just before the start. They get a fallback text of their own,
// different from the one of the general table.
const CodeTextCase kPlatform[] = {
    {0x80010100, u"Unspecified platform error"},
    {0x80010101, u"Invalid handle"},
    {0x80010102, u"File not found"},
    {0x80010103, u"Path not found"},
    {0x80010104, u"Sharing violation"},
    {0x80010105, u"Already exists"},
    {0x80010106, u"Wait abandoned"},
    {0x80010107, u"Symbol not found"},
    {0x80010108, u"Sxs is incorrect"},
    {0x80010109, u"Invalid path name"},
    {0x80010110, u"Cannot open an anonymous level security token"},
    {0x80010111, u"Password is invalid"},
    {0x80010112, u"Module not found"},
    {0x8001010A, u"Unknown platform result code"},
    {0x8001010F, u"Unknown platform result code"},
    {0x80010113, u"Unknown platform result code"},
    {0x800100FF, u"Unknown platform result code"},
};

class ResultCodeTexts : public VeskTest {};

TEST_F(ResultCodeTexts, GeneralTable) {
  for (const auto& c : kGeneral) {
    // The direct lookup, the lookup that picks a table by range and the owned string have to agree
    // for every row, fallback rows included.
    EXPECT_EQ(str(oru::GetResultCodeText(c.code)), c.text) << std::hex << c.code;
    EXPECT_EQ(str(oru::GetAnyResultCodeText(c.code)), c.text) << std::hex << c.code;
    oru::wstring_t owned = oru::ResultCodeToText(c.code);
    EXPECT_EQ(std::u16string(owned.c_str()), c.text) << std::hex << c.code;
    EXPECT_EQ(owned.allocator(), nullptr) << "the text string lives on the process heap";
  }
}

TEST_F(ResultCodeTexts, PlatformTable) {
  for (const auto& c : kPlatform) {
    EXPECT_EQ(str(oru::GetPlatformResultCodeText(c.code)), c.text) << std::hex << c.code;
    EXPECT_EQ(str(oru::GetAnyResultCodeText(c.code)), c.text) << std::hex << c.code;
    EXPECT_EQ(std::u16string(oru::ResultCodeToText(c.code).c_str()), c.text) << std::hex << c.code;
  }
}

TEST_F(ResultCodeTexts, PlatformRangeTestIgnoresTheSign) {
  // A positive code in the platform range is looked up in the platform table.
  EXPECT_EQ(str(oru::GetAnyResultCodeText(0x00010005)), u"Unknown platform result code");
  // 0x00010102 is 0x80010102 without its top bit. The range test leaves that bit out and picks the
  // platform table, but the lookup there compares the whole code, so the result is the platform
  // fallback and not "File not found".
  EXPECT_EQ(str(oru::GetAnyResultCodeText(0x00010102)), u"Unknown platform result code");
  EXPECT_EQ(std::u16string(oru::ResultCodeToText(0x00010005).c_str()), u"Unknown platform result code");
  // One bit off the range is general again.
  EXPECT_EQ(str(oru::GetAnyResultCodeText(0x80020102)), u"Unknown result code");
  // The general table is not asked for platform codes, nor the other way round.
  EXPECT_EQ(str(oru::GetResultCodeText(0x80010102)), u"Unknown result code");
  // Asked directly, each table knows only its own codes and answers with its own fallback.
  // Choosing the table is left to GetAnyResultCodeText and ResultCodeToText.
  EXPECT_EQ(str(oru::GetPlatformResultCodeText(0x80000040)), u"Unknown platform result code");
}

TEST_F(ResultCodeTexts, TextAllocationFailureThrowsBadAllocation) {
  // "Unexpected" is longer than the inline buffer, so it needs a heap block.
  winsim::failHeapAllocation(1);
  try {
    // The result is not used. Building the string is what makes the allocation that was set to
    // fail.
    oru::ResultCodeToText(0x80000040);
    FAIL() << "no exception";
  } catch (const std::bad_alloc& e) {
    EXPECT_STREQ(e.what(), "bad allocation");
  }
}

struct ErrorCase {
  uint32_t error;
  uint32_t code;
};

// Several errors share a code, so the map can't be turned round: 32 and 33 both give 0x80010104,
// 80 and 183 give 0x80010105, and 111, 122 and 234 give 0x80000044. An unlisted number gives
// 0x80010100. 0x80070005 is the HRESULT form of error 5, yet it gets 0x80010100 and not
// 0x80000045, so callers have to pass the plain error number.
const ErrorCase kWin32[] = {
    {0, 0},              {1, 0x80000042},     {2, 0x80010102},     {3, 0x80010103},     {5, 0x80000045},
    {6, 0x80010101},     {8, 0x80000041},     {24, 0x8000005C},    {31, 0x8000004B},    {32, 0x80010104},
    {33, 0x80010104},    {50, 0x80000042},    {80, 0x80010105},    {87, 0x80000046},    {111, 0x80000044},
    {112, 0x80000062},   {122, 0x80000044},   {123, 0x80010109},   {126, 0x80010112},   {127, 0x80010107},
    {160, 0x80000046},   {183, 0x80010105},   {234, 0x80000044},   {267, 0x80010103},   {1168, 0x8000004C},
    {1347, 0x80010110},  {1413, 0x8000005E},  {1450, 0x8000006C},  {1460, 0x80000221},  {14001, 0x80010108},
    // unlisted numbers, including neighbours of listed ones and an HRESULT left unmasked
    {4, 0x80010100},     {7, 0x80010100},     {9999, 0x80010100},  {14002, 0x80010100}, {0x80070005, 0x80010100},
};

TEST(ResultFromWin32Error, Table) {
  for (const auto& c : kWin32) EXPECT_EQ(oru::ResultFromWin32Error(c.error), c.code) << "error " << c.error;
}

struct FrameworkCase {
  uint32_t from;
  uint32_t to;
};

// Two pairs fall together in this direction: 1 and 2 both become 0, and 0x8000D002 and 0x800000C5
// both become 0x8000004C. A code without an entry, such as 4 or 0x80000040, passes through
// unchanged.
const FrameworkCase kTesselToOru[] = {
    {1, 0},          {2, 0},          {3, 1},          {0x8000D002, 0x8000004C}, {0x800000C5, 0x8000004C},
    {0x800000D1, 0x80010105},         {0x800000C2, 0x8000006B},                  {0x80000046, 0x80000046},
    {0, 0},          {4, 4},          {0x80000040, 0x80000040},                  {0x8000004C, 0x8000004C},
};

// Here too unlisted codes pass through, so 1 and 3 both end up as 3. 0x8000004C has a single
// target, 0x800000C5.
const FrameworkCase kOruToTessel[] = {
    {1, 3},          {0x80000046, 0x80000046},        {0x8000004C, 0x800000C5}, {0x8000006B, 0x800000C2},
    {0x80010105, 0x800000D1},         {0, 0},         {2, 2},                   {3, 3},
    {0x80000040, 0x80000040},         {0x800000C5, 0x800000C5},
};

TEST(FrameworkCodeMaps, BothDirections) {
  for (const auto& c : kTesselToOru) EXPECT_EQ(TesselErrorToOruResult(c.from), c.to) << std::hex << c.from;
  for (const auto& c : kOruToTessel) EXPECT_EQ(OruResultToTesselError(c.from), c.to) << std::hex << c.from;
  // Not inverse everywhere: 1 of the component goes to 3 and comes back as 1, 2 does not
  // come back at all.
  EXPECT_EQ(TesselErrorToOruResult(OruResultToTesselError(1)), 1u);
  // 2 becomes 0 on the way in, and 0 has no entry on the way back.
  EXPECT_EQ(OruResultToTesselError(TesselErrorToOruResult(2)), 0u);
  // 0x8000D002 becomes 0x8000004C, which goes back as 0x800000C5, the other of the two codes that
  // share it.
  EXPECT_EQ(OruResultToTesselError(TesselErrorToOruResult(0x8000D002)), 0x800000C5u);
}

// Gives each test a fresh event that is not signalled. The base fixture is set up before the event
// is created and torn down after the handle is closed.
class EventTryWait : public VeskTest {
 protected:
  void SetUp() override {
    VeskTest::SetUp();
    // TRUE makes it a manual-reset event, which stays signalled after a successful wait. The last
    // check of the first test below relies on that: an auto-reset event would have been used up by
    // the first wait that returned 0.
    m_event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    ASSERT_NE(m_event, nullptr);
  }
  void TearDown() override {
    CloseHandle(m_event);
    VeskTest::TearDown();
  }
  HANDLE m_event = nullptr;
};

TEST_F(EventTryWait, SignalledNotSignalledAbandonedAndFailed) {
  // The wait has two results that are not errors, 0 for signalled and 1 for not signalled. A
  // caller that treats every nonzero value as a failure would misread the second.
  EXPECT_EQ(oru::Event::TryWait(m_event), 1u) << "not signalled yet";
  SetEvent(m_event);
  EXPECT_EQ(oru::Event::TryWait(m_event), 0u);
  // An injected outcome replaces one wait. The event is still signalled underneath, so the
  // following results come from the injections alone.
  winsim::injectWait(m_event, WAIT_ABANDONED);
  EXPECT_EQ(oru::Event::TryWait(m_event), 0x80010106u);
  // For a failed wait the third argument is the last error, which goes through the same map as
  // above: access denied is 5 and gives 0x80000045, while 9999 is unlisted and gives 0x80010100.
  winsim::injectWait(m_event, WAIT_FAILED, ERROR_ACCESS_DENIED);
  EXPECT_EQ(oru::Event::TryWait(m_event), 0x80000045u);
  winsim::injectWait(m_event, WAIT_FAILED, 9999);
  EXPECT_EQ(oru::Event::TryWait(m_event), 0x80010100u);
  EXPECT_EQ(oru::Event::TryWait(m_event), 0u) << "injections are used up";
}

TEST_F(EventTryWait, FailedWaitNeverReadsAsSignalled) {
  // ERROR_SUCCESS is 0, and ResultFromWin32Error turns 0 into 0, which would read as signalled. A
  // failed wait without an error number therefore has to become 0x80010100.
  winsim::injectWait(m_event, WAIT_FAILED, ERROR_SUCCESS);
  EXPECT_EQ(oru::Event::TryWait(m_event), 0x80010100u);
}

TEST_F(EventTryWait, ClosedHandleGivesInvalidHandle) {
  HANDLE other = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  // The handle is closed before it is used. The expected code is the one that Win32 error 6,
  // invalid handle, maps to.
  CloseHandle(other);
  EXPECT_EQ(oru::Event::TryWait(other), 0x80010101u);
}

}  // namespace
