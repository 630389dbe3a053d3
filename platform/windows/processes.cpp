// Processes, the toolhelp snapshot, tokens and impersonation of the simulated Windows.
// A thread's impersonation is kept per thread id, so a test can look at any thread and
// a reset forgets every thread's token at once.
#include <algorithm>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/windows/handles.h"
#include "platform/windows/injection.h"
#include "platform/windows/process_control.h"
#include "platform/windows/reset_hooks.h"
#include "platform/windows/users.h"

namespace winsim::detail {
namespace {

const char16_t kSystemSid[] = u"S-1-5-18";
HANDLE const kCurrentProcess = reinterpret_cast<HANDLE>(static_cast<intptr_t>(-1));

struct ThreadToken {
  std::u16string sid;
  SECURITY_IMPERSONATION_LEVEL level;
};

struct ProcessState {
  std::mutex lock;
  std::u16string processUser = kSystemSid;
  std::map<std::u16string, std::u16string> users;
  std::vector<ProcessRecord> processes;  // snapshot order
  DWORD consoleSession = 1;
  std::map<DWORD, ThreadToken> threadTokens;  // by thread id
  std::vector<UnloadedProfile> unloaded;
  std::map<std::string, std::vector<DWORD>> accessRequests;
};

ProcessState& state() {
  static ProcessState* s = new ProcessState;
  return *s;
}

class ProcessObject : public HandleObject {
 public:
  ProcessObject(ProcessRecord process, DWORD access) : process_(std::move(process)), access_(access) {}
  const char* kind() const override { return "process"; }
  const ProcessRecord& process() const { return process_; }
  DWORD access() const { return access_; }

 private:
  ProcessRecord process_;  // as it was when opened
  DWORD access_;
};

class TokenObject : public HandleObject {
 public:
  TokenObject(std::u16string sid, TOKEN_TYPE type, SECURITY_IMPERSONATION_LEVEL level, DWORD access)
      : sid_(std::move(sid)), type_(type), level_(level), access_(access) {}
  const char* kind() const override { return "token"; }
  const std::u16string& sid() const { return sid_; }
  TOKEN_TYPE type() const { return type_; }
  SECURITY_IMPERSONATION_LEVEL level() const { return level_; }
  DWORD access() const { return access_; }

 private:
  std::u16string sid_;
  TOKEN_TYPE type_;
  SECURITY_IMPERSONATION_LEVEL level_;
  DWORD access_;
};

class SnapshotObject : public HandleObject {
 public:
  explicit SnapshotObject(std::vector<ProcessRecord> entries) : entries_(std::move(entries)) {}
  const char* kind() const override { return "snapshot"; }
  // Fills the entry at `index` and moves past it; false at the end.
  bool entryAt(size_t index, PROCESSENTRY32W* out) {
    std::lock_guard<std::mutex> g(lock_);
    if (index >= entries_.size()) return false;
    const ProcessRecord& p = entries_[index];
    DWORD size = out->dwSize;
    *out = PROCESSENTRY32W{};
    out->dwSize = size;
    out->cntThreads = 1;
    out->th32ProcessID = p.pid;
    out->th32ParentProcessID = p.parentPid;
    size_t n = std::min<size_t>(p.baseName.size(), MAX_PATH - 1);
    std::copy_n(p.baseName.data(), n, out->szExeFile);
    next_ = index + 1;
    return true;
  }
  size_t next() {
    std::lock_guard<std::mutex> g(lock_);
    return next_;
  }

 private:
  std::mutex lock_;
  std::vector<ProcessRecord> entries_;
  size_t next_ = 0;
};

bool findProcess(DWORD pid, ProcessRecord& out) {
  auto& s = state();
  std::lock_guard<std::mutex> g(s.lock);
  for (auto& p : s.processes)
    if (p.pid == pid) {
      out = p;
      return true;
    }
  return false;
}

// The simulated process itself: as added under its pid, else the host.
ProcessRecord selfRecord() {
  ProcessRecord self;
  if (!findProcess(GetCurrentProcessId(), self)) {
    self.pid = GetCurrentProcessId();
    self.baseName = u"vesk-host.exe";
    self.imagePath = u"C:\\Program Files\\Vesk\\vesk-host.exe";
    self.session = 0;
    self.userSid = processUserSid();
  }
  return self;
}

// The process a handle stands for; the pseudo handle is the simulated process itself.
std::shared_ptr<ProcessObject> processFromHandle(HANDLE handle) {
  if (handle == kCurrentProcess) return std::make_shared<ProcessObject>(selfRecord(), 0x001FFFFFu);
  return lookupAs<ProcessObject>(handle);
}

DWORD copyName(const std::u16string& name, LPWSTR buffer, DWORD size) {
  if (buffer == nullptr || size == 0) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  DWORD n = static_cast<DWORD>(std::min<size_t>(name.size(), size - 1));
  std::copy_n(name.data(), n, buffer);
  buffer[n] = 0;
  if (n < name.size()) SetLastError(ERROR_INSUFFICIENT_BUFFER);
  return n;
}

void setThreadToken(const std::u16string& sid, SECURITY_IMPERSONATION_LEVEL level) {
  auto& s = state();
  std::lock_guard<std::mutex> g(s.lock);
  s.threadTokens[GetCurrentThreadId()] = ThreadToken{sid, level};
}

void recordAccess(const char* function, DWORD access) {
  auto& s = state();
  std::lock_guard<std::mutex> g(s.lock);
  s.accessRequests[function].push_back(access);
}

void clearThreadToken() {
  auto& s = state();
  std::lock_guard<std::mutex> g(s.lock);
  s.threadTokens.erase(GetCurrentThreadId());
}

}  // namespace

std::u16string processUserSid() {
  auto& s = state();
  std::lock_guard<std::mutex> g(s.lock);
  return s.processUser;
}

std::u16string threadEffectiveUserSid() {
  auto& s = state();
  std::lock_guard<std::mutex> g(s.lock);
  auto it = s.threadTokens.find(GetCurrentThreadId());
  return it == s.threadTokens.end() ? s.processUser : it->second.sid;
}

void impersonateOnThread(const std::u16string& sid) { setThreadToken(sid, SecurityImpersonation); }
void revertOnThread() { clearThreadToken(); }

namespace {
void resetProcesses() {
  auto& s = state();
  std::lock_guard<std::mutex> g(s.lock);
  s.processUser = kSystemSid;
  s.users.clear();
  s.processes.clear();
  s.consoleSession = 1;
  s.threadTokens.clear();
  s.unloaded.clear();
  s.accessRequests.clear();
}
ResetHook processesReset(&resetProcesses);
}  // namespace

}  // namespace winsim::detail

namespace winsim {

using detail::state;

void setProcessUser(const std::u16string& sid) {
  std::lock_guard<std::mutex> g(state().lock);
  state().processUser = sid;
}

void addUser(const std::u16string& sid, const std::u16string& name) {
  std::lock_guard<std::mutex> g(state().lock);
  state().users[sid] = name;
}

std::u16string userName(const std::u16string& sid) {
  std::lock_guard<std::mutex> g(state().lock);
  auto it = state().users.find(sid);
  return it == state().users.end() ? std::u16string() : it->second;
}

std::u16string currentProcessImagePath() { return detail::selfRecord().imagePath; }

void addProcess(const ProcessRecord& process) {
  std::lock_guard<std::mutex> g(state().lock);
  auto& list = state().processes;
  list.erase(std::remove_if(list.begin(), list.end(), [&](const ProcessRecord& p) { return p.pid == process.pid; }),
             list.end());
  list.push_back(process);
}

void removeProcess(DWORD pid) {
  std::lock_guard<std::mutex> g(state().lock);
  auto& list = state().processes;
  list.erase(std::remove_if(list.begin(), list.end(), [&](const ProcessRecord& p) { return p.pid == pid; }),
             list.end());
}

void setSnapshotOrder(const std::vector<DWORD>& pids) {
  std::lock_guard<std::mutex> g(state().lock);
  auto& list = state().processes;
  std::vector<ProcessRecord> ordered;
  for (DWORD pid : pids) {
    auto it = std::find_if(list.begin(), list.end(), [&](const ProcessRecord& p) { return p.pid == pid; });
    if (it == list.end()) continue;
    ordered.push_back(*it);
    list.erase(it);
  }
  ordered.insert(ordered.end(), list.begin(), list.end());
  list = std::move(ordered);
}

std::vector<DWORD> snapshotOrder() {
  std::lock_guard<std::mutex> g(state().lock);
  std::vector<DWORD> out;
  for (auto& p : state().processes) out.push_back(p.pid);
  return out;
}

void setActiveConsoleSession(DWORD session) {
  std::lock_guard<std::mutex> g(state().lock);
  state().consoleSession = session;
}

std::u16string threadUserSid() { return detail::threadEffectiveUserSid(); }

bool threadHasToken() { return threadHasToken(GetCurrentThreadId()); }

bool threadHasToken(DWORD threadId) {
  std::lock_guard<std::mutex> g(state().lock);
  return state().threadTokens.count(threadId) != 0;
}

std::u16string threadTokenSid(DWORD threadId) {
  std::lock_guard<std::mutex> g(state().lock);
  auto it = state().threadTokens.find(threadId);
  return it == state().threadTokens.end() ? std::u16string() : it->second.sid;
}

uint32_t impersonatingThreads() {
  std::lock_guard<std::mutex> g(state().lock);
  return static_cast<uint32_t>(state().threadTokens.size());
}

uint32_t openHandleCount(const std::string& kind) { return detail::countHandles(kind.c_str()); }

std::vector<DWORD> accessRequests(const std::string& function) {
  std::lock_guard<std::mutex> g(state().lock);
  auto it = state().accessRequests.find(function);
  return it == state().accessRequests.end() ? std::vector<DWORD>() : it->second;
}

std::vector<UnloadedProfile> unloadedProfiles() {
  std::lock_guard<std::mutex> g(state().lock);
  return state().unloaded;
}

}  // namespace winsim

using namespace winsim::detail;

extern "C" {

HANDLE GetCurrentProcess() { return kCurrentProcess; }

HANDLE OpenProcess(DWORD desiredAccess, BOOL, DWORD processId) {
  recordAccess("OpenProcess", desiredAccess);
  if (callFails("OpenProcess")) return nullptr;
  winsim::ProcessRecord process;
  if (processId == 0 || !findProcess(processId, process)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  if (process.refusesOpen) {
    SetLastError(ERROR_ACCESS_DENIED);
    return nullptr;
  }
  return registerHandle(std::make_shared<ProcessObject>(process, desiredAccess));
}

BOOL ProcessIdToSessionId(DWORD processId, DWORD* sessionId) {
  if (callFails("ProcessIdToSessionId")) return FALSE;
  winsim::ProcessRecord process;
  if (findProcess(processId, process)) {
    *sessionId = process.session;
    return TRUE;
  }
  if (processId == GetCurrentProcessId()) {
    *sessionId = 0;
    return TRUE;
  }
  SetLastError(ERROR_INVALID_PARAMETER);
  return FALSE;
}

DWORD WTSGetActiveConsoleSessionId() {
  // No console session is 0xFFFFFFFF; an injected failure gives that.
  if (callFails("WTSGetActiveConsoleSessionId")) return 0xFFFFFFFFu;
  std::lock_guard<std::mutex> g(state().lock);
  return state().consoleSession;
}

namespace {

// A name of a process's main module (only a null module is known) into the caller's
// buffer; reading it takes PROCESS_VM_READ.
using ProcessName = std::u16string winsim::ProcessRecord::*;
DWORD moduleName(const char* call, HANDLE process, HMODULE module, ProcessName name, LPWSTR out, DWORD size) {
  if (callFails(call)) return 0;
  auto p = processFromHandle(process);
  if (!p || module != nullptr) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  if ((p->access() & PROCESS_VM_READ) == 0) {
    SetLastError(ERROR_ACCESS_DENIED);
    return 0;
  }
  return copyName(p->process().*name, out, size);
}

}  // namespace

DWORD GetModuleBaseNameW(HANDLE process, HMODULE module, LPWSTR baseName, DWORD size) {
  return moduleName("GetModuleBaseNameW", process, module, &winsim::ProcessRecord::baseName, baseName, size);
}

DWORD GetModuleFileNameExW(HANDLE process, HMODULE module, LPWSTR fileName, DWORD size) {
  return moduleName("GetModuleFileNameExW", process, module, &winsim::ProcessRecord::imagePath, fileName, size);
}

HANDLE CreateToolhelp32Snapshot(DWORD flags, DWORD) {
  if (callFails("CreateToolhelp32Snapshot")) return INVALID_HANDLE_VALUE;
  if ((flags & TH32CS_SNAPPROCESS) == 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_HANDLE_VALUE;
  }
  std::vector<winsim::ProcessRecord> entries;
  {
    std::lock_guard<std::mutex> g(state().lock);
    entries = state().processes;
  }
  return registerHandle(std::make_shared<SnapshotObject>(std::move(entries)));
}

namespace {
BOOL snapshotEntry(const char* function, HANDLE snapshot, PROCESSENTRY32W* entry, bool first) {
  if (callFails(function)) return FALSE;
  auto s = lookupAs<SnapshotObject>(snapshot);
  if (!s) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (entry == nullptr || entry->dwSize != sizeof(PROCESSENTRY32W)) {
    SetLastError(ERROR_BAD_LENGTH);
    return FALSE;
  }
  if (!s->entryAt(first ? 0 : s->next(), entry)) {
    SetLastError(ERROR_NO_MORE_FILES);
    return FALSE;
  }
  return TRUE;
}
}  // namespace

BOOL Process32FirstW(HANDLE snapshot, PROCESSENTRY32W* entry) {
  return snapshotEntry("Process32FirstW", snapshot, entry, true);
}

BOOL Process32NextW(HANDLE snapshot, PROCESSENTRY32W* entry) {
  return snapshotEntry("Process32NextW", snapshot, entry, false);
}

BOOL OpenProcessToken(HANDLE process, DWORD desiredAccess, PHANDLE token) {
  recordAccess("OpenProcessToken", desiredAccess);
  if (callFails("OpenProcessToken")) return FALSE;
  auto p = processFromHandle(process);
  if (!p || token == nullptr) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if ((p->access() & PROCESS_QUERY_INFORMATION) == 0) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  *token = registerHandle(
      std::make_shared<TokenObject>(p->process().userSid, TokenPrimary, SecurityAnonymous, desiredAccess));
  return TRUE;
}

BOOL DuplicateTokenEx(HANDLE existingToken, DWORD desiredAccess, SECURITY_ATTRIBUTES*,
                      SECURITY_IMPERSONATION_LEVEL level, TOKEN_TYPE type, PHANDLE newToken) {
  recordAccess("DuplicateTokenEx", desiredAccess);
  if (callFails("DuplicateTokenEx")) return FALSE;
  auto t = lookupAs<TokenObject>(existingToken);
  if (!t || newToken == nullptr) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if ((t->access() & TOKEN_DUPLICATE) == 0) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  if ((type != TokenPrimary && type != TokenImpersonation) || level < SecurityAnonymous ||
      level > SecurityDelegation) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  DWORD access = desiredAccess == 0 ? t->access() : desiredAccess;
  *newToken = registerHandle(std::make_shared<TokenObject>(t->sid(), type, level, access));
  return TRUE;
}

BOOL SetThreadToken(PHANDLE thread, HANDLE token) {
  if (callFails("SetThreadToken")) return FALSE;
  if (thread != nullptr) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (token == nullptr) {
    clearThreadToken();
    return TRUE;
  }
  auto t = lookupAs<TokenObject>(token);
  if (!t) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (t->type() != TokenImpersonation) {
    SetLastError(ERROR_BAD_TOKEN_TYPE);
    return FALSE;
  }
  if ((t->access() & TOKEN_IMPERSONATE) == 0) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  setThreadToken(t->sid(), t->level());
  return TRUE;
}

BOOL ImpersonateLoggedOnUser(HANDLE token) {
  if (callFails("ImpersonateLoggedOnUser")) return FALSE;
  auto t = lookupAs<TokenObject>(token);
  if (!t) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  DWORD needed = TOKEN_QUERY | (t->type() == TokenPrimary ? TOKEN_DUPLICATE : TOKEN_IMPERSONATE);
  if ((t->access() & needed) != needed) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  setThreadToken(t->sid(), t->type() == TokenPrimary ? SecurityImpersonation : t->level());
  return TRUE;
}

BOOL RevertToSelf() {
  if (callFails("RevertToSelf")) return FALSE;
  clearThreadToken();
  return TRUE;
}

BOOL UnloadUserProfile(HANDLE token, HANDLE profile) {
  if (callFails("UnloadUserProfile")) return FALSE;
  auto t = lookupAs<TokenObject>(token);
  if (!t) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (profile == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::lock_guard<std::mutex> g(state().lock);
  state().unloaded.push_back(winsim::UnloadedProfile{t->sid(), profile});
  return TRUE;
}

}  // extern "C"
