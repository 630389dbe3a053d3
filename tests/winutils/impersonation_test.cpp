// The token holder and the impersonation routines.
#include <stdexcept>

#include "locks/actor.h"
#include "platform/windows/process_control.h"
#include "platform/windows/wtext.h"
#include "support/vesk_test.h"
#include "utils/windows/helpers/impersonation.h"
#include "utils/windows/helpers/token_holder.h"
#include "utils/windows/helpers/unc_path.h"

namespace {

using namespace solvik::vesk;
using vesktest::VeskTest;

const std::u16string kService = u"S-1-5-18";
const std::u16string kAlice = u"S-1-5-21-7-1001";  // the console user
const std::u16string kBob = u"S-1-5-21-7-1002";    // runs a program named explorer.exe
const std::u16string kCarol = u"S-1-5-21-7-1003";  // logged on in another session

class Impersonation : public VeskTest {
 protected:
  void SetUp() override {
    VeskTest::SetUp();
    winsim::addProcess({4, u"System", u"", 0, kService});
    winsim::addProcess({200, u"notepad.exe", u"C:\\Windows\\notepad.exe", 1, kBob});
    winsim::addProcess({300, u"word.exe", u"C:\\Office\\word.exe", 1, kCarol});
  }
  void TearDown() override {
    EXPECT_FALSE(winsim::threadHasToken()) << "the thread kept a token";
    EXPECT_EQ(winsim::openHandleCount("process"), 0u);
    EXPECT_EQ(winsim::openHandleCount("token"), 0u);
    EXPECT_EQ(winsim::openHandleCount("snapshot"), 0u);
    VeskTest::TearDown();
  }
};

TEST_F(Impersonation, UncPaths) {
  struct Case {
    const char16_t* path;
    bool unc;
  } cases[] = {
      {u"\\\\srv\\share\\a.txt", true}, {u"\\\\?\\UNC\\srv\\share\\a", true}, {u"\\\\", true},
      {u"\\a\\b", false},               {u"C:\\a.txt", false},               {u"", false},
      {u"//srv/share", false},
  };
  for (const auto& c : cases) EXPECT_EQ(IsUncPath(oru::wstring_t(c.path)), c.unc) << winsim::detail::narrow(c.path);
}

TEST_F(Impersonation, ByPidTakesOnTheUserWithThePartsMasks) {
  TokenHolder holder;
  ASSERT_TRUE(ImpersonateProcessByPid(200, holder));
  EXPECT_FALSE(holder.empty());
  EXPECT_EQ(winsim::threadUserSid(), kBob);
  EXPECT_EQ(winsim::accessRequests("OpenProcess"), std::vector<DWORD>{0x410});
  EXPECT_EQ(winsim::accessRequests("OpenProcessToken"), std::vector<DWORD>{0x0E});
  EXPECT_EQ(winsim::accessRequests("DuplicateTokenEx"), std::vector<DWORD>{0x0C});
  // Only the holder's token is left open.
  EXPECT_EQ(winsim::openHandleCount("token"), 1u);
  EXPECT_EQ(winsim::openHandleCount("process"), 0u);

  // A second call gives back the first identity before taking the next.
  ASSERT_TRUE(ImpersonateProcessByPid(300, holder));
  EXPECT_EQ(winsim::threadUserSid(), kCarol);
  EXPECT_EQ(winsim::openHandleCount("token"), 1u);

  RevertImpersonation(holder);
  EXPECT_TRUE(holder.empty());
  EXPECT_EQ(winsim::threadUserSid(), kService);
  RevertImpersonation(holder);  // an empty holder: nothing happens
  EXPECT_EQ(winsim::callCount("SetThreadToken"), 4u);
}

TEST_F(Impersonation, EveryFailingStepLeavesNothingBehind) {
  struct Case {
    const char* function;
    DWORD pid;
  } cases[] = {
      {"OpenProcess", 200}, {"OpenProcessToken", 200}, {"DuplicateTokenEx", 200}, {"SetThreadToken", 200},
      {nullptr, 999},  // no such process
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.function ? c.function : "unknown pid");
    winsim::reset();
    if (c.function) winsim::failCall(c.function, ERROR_ACCESS_DENIED);
    winsim::addProcess({200, u"notepad.exe", u"C:\\Windows\\notepad.exe", 1, kBob});
    TokenHolder holder;
    EXPECT_FALSE(ImpersonateProcessByPid(c.pid, holder));
    EXPECT_TRUE(holder.empty());
    EXPECT_FALSE(winsim::threadHasToken());
    EXPECT_EQ(winsim::openHandleCount("process") + winsim::openHandleCount("token"), 0u);
  }
}

TEST_F(Impersonation, HolderRevertsWhenAnExceptionPasses) {
  try {
    TokenHolder holder;
    ASSERT_TRUE(ImpersonateProcessByPid(200, holder));
    EXPECT_EQ(winsim::threadUserSid(), kBob);
    throw std::runtime_error("leaves the scope");
  } catch (const std::runtime_error&) {
  }
  EXPECT_EQ(winsim::threadUserSid(), kService);
}

TEST_F(Impersonation, FailedRevertFallsBackToRevertToSelf) {
  {
    TokenHolder holder;
    ASSERT_TRUE(ImpersonateProcessByPid(200, holder));
    winsim::failCall("SetThreadToken", ERROR_ACCESS_DENIED);
    RevertImpersonation(holder);
    EXPECT_TRUE(holder.empty());
    EXPECT_FALSE(winsim::threadHasToken());
    EXPECT_EQ(winsim::callCount("RevertToSelf"), 1u);
    EXPECT_TRUE(traceTexts().empty());
  }
  {
    TokenHolder holder;
    ASSERT_TRUE(ImpersonateProcessByPid(200, holder));
    winsim::failCall("SetThreadToken", ERROR_ACCESS_DENIED);
    winsim::failCall("RevertToSelf", 1314);
    RevertImpersonation(holder);
    EXPECT_TRUE(holder.empty());  // the handle is closed and cleared all the same
    EXPECT_EQ(traceTexts(300), std::vector<std::string>{"vesk\tRevertImpersonation failed, error = 1314"});
    RevertToSelf();  // the stand-in's thread kept the identity Windows would have left
  }
}

// Processes that the explorer check meets, in snapshot order.
struct ExplorerCase {
  const char* what;
  std::vector<winsim::ProcessRecord> processes;
  DWORD consoleSession;
  bool found;
  std::u16string user;
};

TEST_F(Impersonation, ExplorerUserIsTheConsoleUsersShellOnly) {
  const winsim::ProcessRecord real{100, u"explorer.exe", u"C:\\Windows\\explorer.exe", 1, kAlice};
  const winsim::ProcessRecord elsewhere{110, u"explorer.exe", u"C:\\Users\\bob\\explorer.exe", 1, kBob};
  const winsim::ProcessRecord otherSession{120, u"explorer.exe", u"C:\\Windows\\explorer.exe", 2, kCarol};
  const winsim::ProcessRecord shouting{130, u"EXPLORER.EXE", u"c:\\windows\\EXPLORER.exe", 1, kAlice};
  const winsim::ProcessRecord closed{140, u"explorer.exe", u"C:\\Windows\\explorer.exe", 1, kBob, true};
  const winsim::ProcessRecord idle{0, u"explorer.exe", u"C:\\Windows\\explorer.exe", 1, kBob};
  const winsim::ProcessRecord lookalike{150, u"explorer.exe", u"C:\\Windows\\explorer.exe.exe", 1, kBob};
  ExplorerCase cases[] = {
      {"the real one", {real}, 1, true, kAlice},
      {"impostors listed first", {elsewhere, otherSession, real}, 1, true, kAlice},
      {"impostors only", {elsewhere, otherSession, lookalike}, 1, false, kService},
      {"the console moved", {elsewhere, otherSession, real}, 2, true, kCarol},
      {"case ignored", {shouting}, 1, true, kAlice},
      {"one that refuses opening is passed over", {closed, idle, real}, 1, true, kAlice},
      {"no console session", {real}, 0xFFFFFFFF, false, kService},
      {"nothing running", {}, 1, false, kService},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.what);
    winsim::reset();
    for (auto& p : c.processes) winsim::addProcess(p);
    winsim::setActiveConsoleSession(c.consoleSession);
    TokenHolder holder;
    EXPECT_EQ(ImpersonateExplorerUser(holder), c.found);
    EXPECT_EQ(!holder.empty(), c.found);
    EXPECT_EQ(winsim::threadUserSid(), c.user);
    EXPECT_EQ(winsim::openHandleCount("process") + winsim::openHandleCount("snapshot"), 0u);
    for (DWORD access : winsim::accessRequests("OpenProcess")) EXPECT_EQ(access, 0x410u);
  }
}

TEST_F(Impersonation, ExplorerWalkStopsAtTheFirstMatchAndSurvivesFailures) {
  winsim::addProcess({100, u"explorer.exe", u"C:\\Windows\\explorer.exe", 1, kAlice});
  winsim::addProcess({101, u"explorer.exe", u"C:\\Windows\\explorer.exe", 1, kBob});
  TokenHolder holder;
  ASSERT_TRUE(ImpersonateExplorerUser(holder));
  EXPECT_EQ(winsim::threadUserSid(), kAlice);
  // The walk opened System, notepad, word and the first explorer, no further.
  EXPECT_EQ(winsim::callCount("OpenProcess"), 4u);
  EXPECT_EQ(winsim::openHandleCount("token"), 1u);

  // Asking again releases the first identity before the walk.
  winsim::failCall("CreateToolhelp32Snapshot", ERROR_NOT_ENOUGH_MEMORY);
  EXPECT_FALSE(ImpersonateExplorerUser(holder));
  EXPECT_TRUE(holder.empty());
  EXPECT_EQ(winsim::threadUserSid(), kService);

  // A failing name or path read passes over that process.
  winsim::failCall("GetModuleBaseNameW", ERROR_ACCESS_DENIED, 4);
  winsim::failCall("GetModuleFileNameExW", ERROR_ACCESS_DENIED, 1);
  EXPECT_FALSE(ImpersonateExplorerUser(holder));
  winsim::failCall("GetModuleBaseNameW", ERROR_ACCESS_DENIED, 4);
  ASSERT_TRUE(ImpersonateExplorerUser(holder));
  EXPECT_EQ(winsim::threadUserSid(), kBob);
  RevertImpersonation(holder);
}

// Two threads impersonate at once, one step after the other: each sees only its own
// user, the test's thread neither, and each revert gives back only its own thread.
TEST_F(Impersonation, TwoThreadsEachSeeOnlyTheirOwnImpersonation) {
  winsim::addProcess({100, u"explorer.exe", u"C:\\Windows\\explorer.exe", 1, kAlice});
  TokenHolder holders[2];
  locktest::Actor threads[2];
  EXPECT_TRUE(threads[0].post([&] { return ImpersonateExplorerUser(holders[0]); }).get());
  EXPECT_TRUE(threads[1].post([&] { return ImpersonateProcessByPid(200, holders[1]); }).get());

  // Both impersonate now.
  EXPECT_EQ(threads[0].post([] { return winsim::threadUserSid(); }).get(), kAlice);
  EXPECT_EQ(threads[1].post([] { return winsim::threadUserSid(); }).get(), kBob);
  EXPECT_EQ(winsim::threadUserSid(), kService);  // the test's own thread is untouched
  EXPECT_EQ(winsim::impersonatingThreads(), 2u);

  threads[0].post([&] { RevertImpersonation(holders[0]); }).get();
  EXPECT_EQ(threads[0].post([] { return winsim::threadUserSid(); }).get(), kService);
  EXPECT_EQ(threads[1].post([] { return winsim::threadUserSid(); }).get(), kBob) << "one revert took both";
  EXPECT_EQ(winsim::impersonatingThreads(), 1u);
  threads[1].post([&] { RevertImpersonation(holders[1]); }).get();
  EXPECT_EQ(threads[1].post([] { return winsim::threadUserSid(); }).get(), kService);
  EXPECT_EQ(winsim::impersonatingThreads(), 0u);
}

}  // namespace
