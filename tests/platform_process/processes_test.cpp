// The simulated processes, tokens and impersonation.
#include <thread>

#include "platform/windows/process_control.h"
#include "support/vesk_test.h"

namespace {

using vesktest::VeskTest;

const std::u16string kAlice = u"S-1-5-21-100-1001";
const std::u16string kBob = u"S-1-5-21-100-1002";

class Processes : public VeskTest {
 protected:
  void SetUp() override {
    VeskTest::SetUp();
    winsim::addUser(kAlice, u"alice");
    winsim::addUser(kBob, u"bob");
    winsim::addProcess({100, u"explorer.exe", u"C:\\Windows\\explorer.exe", 1, kAlice});
    winsim::addProcess({200, u"notepad.exe", u"C:\\Windows\\notepad.exe", 2, kBob});
    winsim::addProcess({300, u"secure.exe", u"C:\\secure.exe", 0, u"S-1-5-18", true});
  }

  // The calling thread impersonates the user of `pid`, the way the system does it.
  bool impersonate(DWORD pid) {
    HANDLE process = OpenProcess(0x410, FALSE, pid);
    if (!process) return false;
    HANDLE token = nullptr, duplicate = nullptr;
    bool ok = OpenProcessToken(process, 0x0E, &token) &&
              DuplicateTokenEx(token, 0x0C, nullptr, SecurityImpersonation, TokenImpersonation, &duplicate) &&
              SetThreadToken(nullptr, duplicate);
    if (token) CloseHandle(token);
    if (duplicate) CloseHandle(duplicate);
    CloseHandle(process);
    return ok;
  }
};

std::vector<DWORD> walk() {
  std::vector<DWORD> pids;
  HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  EXPECT_NE(snapshot, INVALID_HANDLE_VALUE);
  PROCESSENTRY32W entry{};
  entry.dwSize = sizeof entry;
  for (BOOL more = Process32FirstW(snapshot, &entry); more; more = Process32NextW(snapshot, &entry))
    pids.push_back(entry.th32ProcessID);
  EXPECT_EQ(GetLastError(), ERROR_NO_MORE_FILES);
  CloseHandle(snapshot);
  return pids;
}

TEST_F(Processes, SnapshotListsInTheOrderTheTestSets) {
  EXPECT_EQ(walk(), (std::vector<DWORD>{100, 200, 300}));
  winsim::setSnapshotOrder({300, 100});
  EXPECT_EQ(walk(), (std::vector<DWORD>{300, 100, 200}));

  HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  PROCESSENTRY32W entry{};
  entry.dwSize = 12;  // a wrong size is refused
  EXPECT_FALSE(Process32FirstW(snapshot, &entry));
  EXPECT_EQ(GetLastError(), ERROR_BAD_LENGTH);
  entry.dwSize = sizeof entry;
  ASSERT_TRUE(Process32FirstW(snapshot, &entry));
  EXPECT_EQ(std::u16string(entry.szExeFile), u"secure.exe");
  CloseHandle(snapshot);

  winsim::failCall("CreateToolhelp32Snapshot", ERROR_NOT_ENOUGH_MEMORY);
  EXPECT_EQ(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), ERROR_NOT_ENOUGH_MEMORY);
}

TEST_F(Processes, AccessMasksOfTheHandleAreEnforced) {
  struct Case {
    DWORD pid;
    DWORD access;
    DWORD openError;       // 0: opens
    bool nameReadable;     // GetModuleBaseNameW needs PROCESS_VM_READ
    bool tokenReadable;    // OpenProcessToken needs PROCESS_QUERY_INFORMATION
  } cases[] = {
      {100, 0x410, 0, true, true},
      {100, 0x010, 0, true, false},
      {100, 0x400, 0, false, true},
      {300, 0x410, ERROR_ACCESS_DENIED, false, false},
      {999, 0x410, ERROR_INVALID_PARAMETER, false, false},
      {0, 0x410, ERROR_INVALID_PARAMETER, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.pid);
    SCOPED_TRACE(c.access);
    HANDLE process = OpenProcess(c.access, FALSE, c.pid);
    if (c.openError) {
      EXPECT_EQ(process, nullptr);
      EXPECT_EQ(GetLastError(), c.openError);
      continue;
    }
    ASSERT_NE(process, nullptr);
    char16_t name[MAX_PATH] = {};
    DWORD n = GetModuleBaseNameW(process, nullptr, name, MAX_PATH);
    EXPECT_EQ(n != 0, c.nameReadable);
    if (c.nameReadable) EXPECT_EQ(std::u16string(name, n), u"explorer.exe");
    else EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    HANDLE token = nullptr;
    EXPECT_EQ(OpenProcessToken(process, TOKEN_QUERY, &token) != 0, c.tokenReadable);
    if (token) CloseHandle(token);
    else EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    CloseHandle(process);
  }
}

TEST_F(Processes, SessionsImagePathsAndNames) {
  DWORD session = 99;
  EXPECT_TRUE(ProcessIdToSessionId(200, &session));
  EXPECT_EQ(session, 2u);
  EXPECT_FALSE(ProcessIdToSessionId(999, &session));
  EXPECT_EQ(WTSGetActiveConsoleSessionId(), 1u);
  winsim::setActiveConsoleSession(2);
  EXPECT_EQ(WTSGetActiveConsoleSessionId(), 2u);

  HANDLE process = OpenProcess(0x410, FALSE, 100);
  char16_t path[8] = {};
  // Too small a buffer cuts the name and says so.
  EXPECT_EQ(GetModuleFileNameExW(process, nullptr, path, 8), 7u);
  EXPECT_EQ(std::u16string(path), u"C:\\Wind");
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
  char16_t full[MAX_PATH] = {};
  EXPECT_EQ(GetModuleFileNameExW(process, nullptr, full, MAX_PATH), 23u);
  EXPECT_EQ(std::u16string(full), u"C:\\Windows\\explorer.exe");
  // The handle keeps what the process was when it was opened.
  winsim::removeProcess(100);
  EXPECT_EQ(GetModuleBaseNameW(process, nullptr, full, MAX_PATH), 12u);
  CloseHandle(process);
  EXPECT_EQ(OpenProcess(0x410, FALSE, 100), nullptr);
}

TEST_F(Processes, ImpersonationTakesOnTheUserAndRevertsToNone) {
  EXPECT_EQ(winsim::threadUserSid(), u"S-1-5-18");
  EXPECT_FALSE(winsim::threadHasToken());
  ASSERT_TRUE(impersonate(100));
  EXPECT_EQ(winsim::threadUserSid(), kAlice);
  EXPECT_TRUE(winsim::threadHasToken());
  EXPECT_EQ(winsim::openHandleCount("token"), 0u);  // the thread keeps its own reference
  EXPECT_TRUE(SetThreadToken(nullptr, nullptr));
  EXPECT_FALSE(winsim::threadHasToken());
  EXPECT_EQ(winsim::threadUserSid(), u"S-1-5-18");

  winsim::setProcessUser(u"S-1-5-20");
  EXPECT_EQ(winsim::threadUserSid(), u"S-1-5-20");
}

TEST_F(Processes, TokenRulesRefuseWhatWindowsRefuses) {
  HANDLE process = OpenProcess(0x410, FALSE, 200);
  HANDLE primary = nullptr, duplicate = nullptr;
  ASSERT_TRUE(OpenProcessToken(process, TOKEN_QUERY, &primary));
  // No TOKEN_DUPLICATE on the token: no duplicate.
  EXPECT_FALSE(DuplicateTokenEx(primary, 0x0C, nullptr, SecurityImpersonation, TokenImpersonation, &duplicate));
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  CloseHandle(primary);
  ASSERT_TRUE(OpenProcessToken(process, 0x0E, &primary));
  // A primary token is not a thread token.
  EXPECT_FALSE(SetThreadToken(nullptr, primary));
  EXPECT_EQ(GetLastError(), ERROR_BAD_TOKEN_TYPE);
  // Without TOKEN_IMPERSONATE on the duplicate it cannot be set either.
  ASSERT_TRUE(DuplicateTokenEx(primary, TOKEN_QUERY, nullptr, SecurityImpersonation, TokenImpersonation, &duplicate));
  EXPECT_FALSE(SetThreadToken(nullptr, duplicate));
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  CloseHandle(duplicate);
  // ImpersonateLoggedOnUser takes the primary token with query and duplicate rights.
  EXPECT_TRUE(ImpersonateLoggedOnUser(primary));
  EXPECT_EQ(winsim::threadUserSid(), kBob);
  EXPECT_TRUE(RevertToSelf());
  EXPECT_FALSE(winsim::threadHasToken());
  EXPECT_EQ(winsim::openHandleCount("token"), 1u);
  EXPECT_EQ(winsim::openHandleCount("process"), 1u);
  CloseHandle(primary);
  CloseHandle(process);

  // The pseudo handle is the simulated process itself.
  HANDLE own = nullptr;
  ASSERT_TRUE(OpenProcessToken(GetCurrentProcess(), TOKEN_ALL_ACCESS, &own));
  EXPECT_TRUE(ImpersonateLoggedOnUser(own));
  EXPECT_EQ(winsim::threadTokenSid(GetCurrentThreadId()), u"S-1-5-18");
  RevertToSelf();
  // A profile unload is recorded with the token's user.
  EXPECT_TRUE(UnloadUserProfile(own, reinterpret_cast<HANDLE>(0x5150)));
  ASSERT_EQ(winsim::unloadedProfiles().size(), 1u);
  EXPECT_EQ(winsim::unloadedProfiles()[0].userSid, u"S-1-5-18");
  EXPECT_EQ(winsim::unloadedProfiles()[0].profile, reinterpret_cast<HANDLE>(0x5150));
  CloseHandle(own);
}

TEST_F(Processes, EachThreadHasItsOwnImpersonation) {
  ASSERT_TRUE(impersonate(100));
  std::u16string seenThere, seenAfter;
  DWORD otherThread = 0;
  std::thread other([&] {
    otherThread = GetCurrentThreadId();
    seenThere = winsim::threadUserSid();
    impersonate(200);
    seenAfter = winsim::threadUserSid();
  });
  other.join();
  EXPECT_EQ(seenThere, u"S-1-5-18");
  EXPECT_EQ(seenAfter, kBob);
  EXPECT_EQ(winsim::threadUserSid(), kAlice);
  EXPECT_EQ(winsim::threadTokenSid(otherThread), kBob);
  EXPECT_EQ(winsim::impersonatingThreads(), 2u);
  RevertToSelf();
}

TEST_F(Processes, InjectedFailuresTakeTheChosenCalls) {
  winsim::failCall("OpenProcess", ERROR_ACCESS_DENIED, 2, 2);
  HANDLE first = OpenProcess(0x410, FALSE, 100);
  EXPECT_NE(first, nullptr);
  EXPECT_EQ(OpenProcess(0x410, FALSE, 100), nullptr);
  EXPECT_EQ(OpenProcess(0x410, FALSE, 100), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  HANDLE fourth = OpenProcess(0x410, FALSE, 100);
  EXPECT_NE(fourth, nullptr);
  EXPECT_EQ(winsim::callCount("OpenProcess"), 4u);
  CloseHandle(first);
  CloseHandle(fourth);

  winsim::failCall("RevertToSelf", 1314, 1, winsim::kAlways);
  EXPECT_FALSE(RevertToSelf());
  EXPECT_FALSE(RevertToSelf());
  EXPECT_EQ(GetLastError(), 1314u);
}

}  // namespace
