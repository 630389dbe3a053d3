// Taking on a process's user on the calling thread and giving the identity back, on
// every path without a handle or a reference left behind.
#include <string>

#include "platform/oru/control.h"
#include "platform/product/control_process.h"
#include "platform/windows/process_control.h"
#include "support/vesk_test.h"
#include "utils/windows/helpers/execution_context_impersonation.h"

namespace {

using productsim::process::Op;

constexpr uint32_t kPid = 1234;
const std::u16string kSystem = u"S-1-5-18";
const std::u16string kAlice = u"S-1-5-21-100-200-300-1001";

class ImpersonationTest : public vesktest::VeskTest {
 protected:
  void SetUp() override {
    VeskTest::SetUp();  // the product fakes are fresh and registered
    winsim::addUser(kAlice, u"alice");
    winsim::ProcessRecord process;
    process.pid = kPid;
    process.baseName = u"notepad.exe";
    process.imagePath = u"C:\\Windows\\notepad.exe";
    process.userSid = kAlice;
    winsim::addProcess(process);
    productsim::process::addProcess({kPid, 0x1122334455667788ull, 42, u"C:\\Windows\\notepad.exe"});
    m_process = productsim::process::processObject(kPid);
    ASSERT_NE(m_process, nullptr);
  }
  void TearDown() override {
    EXPECT_EQ(winsim::threadUserSid(), kSystem) << "the thread kept another identity";
    EXPECT_EQ(productsim::process::outstandingReferences(), 0u) << "a product object was not released";
    EXPECT_EQ(winsim::openHandleCount("token"), 0u);
    EXPECT_EQ(winsim::openHandleCount("process"), 0u);
    VeskTest::TearDown();
  }

  static bool empty(const ImpersonationGuard& guard) {
    return !guard.control && !guard.token && !guard.profile;
  }

  product::IProcess* m_process = nullptr;
};

TEST_F(ImpersonationTest, ExecutionContextTakesOnTheUserAndRevertRestoresTheThread) {
  ImpersonationGuard guard;
  ASSERT_EQ(winsim::threadUserSid(), kSystem);
  ASSERT_EQ(ImpersonateExecutionContext(m_process, guard), 0u);
  EXPECT_EQ(winsim::threadUserSid(), kAlice);
  EXPECT_NE(guard.control, nullptr);
  EXPECT_EQ(guard.token, nullptr);
  EXPECT_EQ(productsim::process::outstandingReferences(), 1u) << "the guard holds the control";

  RevertExecutionContextImpesonation(guard);
  EXPECT_EQ(winsim::threadUserSid(), kSystem);
  EXPECT_TRUE(empty(guard));
  EXPECT_EQ(productsim::process::calls(Op::kRevert), 1u);
  EXPECT_TRUE(traceTexts().empty());
}

TEST_F(ImpersonationTest, ExecutionContextFailuresLeaveTheGuardEmpty) {
  struct Case {
    Op op;
    uint32_t code;
  };
  const Case cases[] = {{Op::kQueryEventControl, 0x80000001}, {Op::kImpersonate, 0x80000045}};
  for (const Case& c : cases) {
    ImpersonationGuard guard;
    productsim::process::failNext(c.op, c.code);
    EXPECT_EQ(ImpersonateExecutionContext(m_process, guard), c.code);
    EXPECT_TRUE(empty(guard));
    EXPECT_EQ(winsim::threadUserSid(), kSystem);
    EXPECT_EQ(productsim::process::outstandingReferences(), 0u);
  }
  ImpersonationGuard guard;
  EXPECT_EQ(ImpersonateExecutionContext(nullptr, guard), 0x80000046u);
}

TEST_F(ImpersonationTest, FailedControlRevertIsLoggedAndTheThreadStillRevertsToSelf) {
  ImpersonationGuard guard;
  ASSERT_EQ(ImpersonateExecutionContext(m_process, guard), 0u);
  productsim::process::failNext(Op::kRevert, 0x8000004B);
  RevertExecutionContextImpesonation(guard);
  EXPECT_EQ(traceTexts(350),
            std::vector<std::string>{"vesk\tProcessEventControl failed RevertImpersonation, error = 8000004B"});
  EXPECT_EQ(winsim::threadUserSid(), kSystem);
  EXPECT_TRUE(empty(guard));
}

TEST_F(ImpersonationTest, SecondExecutionContextReleasesThePreviousControl) {
  ImpersonationGuard guard;
  ASSERT_EQ(ImpersonateExecutionContext(m_process, guard), 0u);
  ASSERT_EQ(ImpersonateExecutionContext(m_process, guard), 0u);
  EXPECT_EQ(productsim::process::outstandingReferences(), 1u);
  RevertExecutionContextImpesonation(guard);
}

TEST_F(ImpersonationTest, ProcessUserTokenGoesIntoTheGuardAndIsClosedOnRevert) {
  ImpersonationGuard guard;
  ASSERT_EQ(ImpersonateProcessUser(m_process, guard), 0u);
  EXPECT_EQ(winsim::threadUserSid(), kAlice);
  EXPECT_NE(guard.token, nullptr);
  EXPECT_EQ(winsim::openHandleCount("token"), 1u);
  EXPECT_EQ(winsim::openHandleCount("process"), 0u) << "the process handle is closed at once";
  EXPECT_EQ(productsim::process::outstandingReferences(), 0u);
  EXPECT_EQ(winsim::accessRequests("OpenProcess"), std::vector<DWORD>{0x400});
  EXPECT_EQ(winsim::accessRequests("OpenProcessToken"), std::vector<DWORD>{14}) << "duplicate, impersonate, query";

  // A second impersonation closes the token it replaces.
  ASSERT_EQ(ImpersonateProcessUser(m_process, guard), 0u);
  EXPECT_EQ(winsim::openHandleCount("token"), 1u);

  RevertExecutionContextImpesonation(guard);
  EXPECT_EQ(winsim::threadUserSid(), kSystem);
  EXPECT_TRUE(empty(guard));
  EXPECT_TRUE(traceTexts().empty());
}

TEST_F(ImpersonationTest, ProcessUserFailuresCloseWhatWasOpened) {
  struct Case {
    const char* name;
    const char* failingCall;  // Win32 call made to fail, or null
    Op productOp;             // used when failingCall is null
    uint32_t code;
  };
  const Case cases[] = {
      {"pid", nullptr, Op::kProcessPid, 0x8000004C},
      {"OpenProcess", "OpenProcess", Op::kProcessPid, 0x80000045},
      {"OpenProcessToken", "OpenProcessToken", Op::kProcessPid, 0x80000045},
      {"ImpersonateLoggedOnUser", "ImpersonateLoggedOnUser", Op::kProcessPid, 0x80000045},
  };
  for (const Case& c : cases) {
    ImpersonationGuard guard;
    if (c.failingCall)
      winsim::failCall(c.failingCall, ERROR_ACCESS_DENIED);
    else
      productsim::process::failNext(c.productOp, c.code);
    EXPECT_EQ(ImpersonateProcessUser(m_process, guard), c.code) << c.name;
    EXPECT_TRUE(empty(guard)) << c.name;
    EXPECT_EQ(winsim::threadUserSid(), kSystem) << c.name;
    EXPECT_EQ(winsim::openHandleCount("token"), 0u) << c.name;
    EXPECT_EQ(winsim::openHandleCount("process"), 0u) << c.name;
  }
}

TEST_F(ImpersonationTest, ProcessThatRefusesOpenGivesAccessDenied) {
  winsim::ProcessRecord guarded;
  guarded.pid = 4321;
  guarded.userSid = kAlice;
  guarded.refusesOpen = true;
  winsim::addProcess(guarded);
  HANDLE token = nullptr;
  EXPECT_EQ(OpenProcessTokenByPid(4321, token), 0x80000045u);
  EXPECT_EQ(token, nullptr);
  EXPECT_EQ(OpenProcessTokenByPid(999, token), 0x80000046u) << "an unknown pid is an invalid parameter";
}

TEST_F(ImpersonationTest, FailedRevertToSelfIsLoggedAndTheTokenStillClosed) {
  ImpersonationGuard guard;
  ASSERT_EQ(ImpersonateProcessUser(m_process, guard), 0u);
  winsim::failCall("RevertToSelf", ERROR_ACCESS_DENIED);
  RevertExecutionContextImpesonation(guard);
  EXPECT_EQ(traceTexts(350),
            std::vector<std::string>{"vesk\tRevertExecutionContextImpesonation failed, error = 80000045"});
  EXPECT_TRUE(empty(guard));
  EXPECT_EQ(winsim::openHandleCount("token"), 0u);
  EXPECT_EQ(winsim::threadUserSid(), kAlice) << "the refused revert left the thread as it was";
  RevertToSelf();
}

TEST_F(ImpersonationTest, LoadedProfileIsUnloadedWithTheTokenBeforeItIsClosed) {
  ImpersonationGuard guard;
  ASSERT_EQ(ImpersonateProcessUser(m_process, guard), 0u);
  HANDLE profile = reinterpret_cast<HANDLE>(0x5150);  // as the rule manager would set it
  guard.profile = profile;
  RevertExecutionContextImpesonation(guard);
  auto unloaded = winsim::unloadedProfiles();
  ASSERT_EQ(unloaded.size(), 1u);
  EXPECT_EQ(unloaded[0].userSid, kAlice);
  EXPECT_EQ(unloaded[0].profile, profile);
  EXPECT_TRUE(empty(guard));
}

TEST_F(ImpersonationTest, FailedProfileUnloadIsIgnored) {
  ImpersonationGuard guard;
  ASSERT_EQ(ImpersonateProcessUser(m_process, guard), 0u);
  guard.profile = reinterpret_cast<HANDLE>(0x5150);
  winsim::failCall("UnloadUserProfile", ERROR_ACCESS_DENIED);
  RevertExecutionContextImpesonation(guard);
  EXPECT_TRUE(empty(guard));
  EXPECT_TRUE(winsim::unloadedProfiles().empty());
  EXPECT_TRUE(traceTexts().empty());
}

TEST_F(ImpersonationTest, GuardLeftFilledRevertsWhenItGoes) {
  {
    ImpersonationGuard viaControl;
    ASSERT_EQ(ImpersonateExecutionContext(m_process, viaControl), 0u);
  }
  EXPECT_EQ(winsim::threadUserSid(), kSystem);
  {
    ImpersonationGuard viaToken;
    ASSERT_EQ(ImpersonateProcessUser(m_process, viaToken), 0u);
  }
  EXPECT_EQ(winsim::threadUserSid(), kSystem);
}

}  // namespace
