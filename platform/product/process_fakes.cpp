// Fakes of the product's process and module services (see control_process.h).
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/oru/control.h"
#include "platform/product/control_process.h"
#include "platform/product/fake_support.h"
#include "platform/product/product_state.h"
#include "vesk_platform/product_io.h"
#include "vesk_platform/win32.h"

namespace productsim::process {
namespace {

using detail::foldedPath;
using detail::kInvalidArgument;

constexpr oru::result_t kNotFound = 0x8000004C;
constexpr oru::result_t kAccessDenied = 0x80000045;
constexpr oru::result_t kUnspecified = 0x8000004B;

class FakeModule;
class FakeProcess;

// One lock guards all of it. It is recursive because addProcess() holds it while calling
// findModule() and addModule(), which take it again; a plain mutex would deadlock there.
struct State {
  std::recursive_mutex lock;
  std::map<std::u16string, std::unique_ptr<FakeModule>> modules;  // by folded path
  std::map<uint32_t, std::unique_ptr<FakeProcess>> processes;
  std::vector<std::u16string> pathsAsked;
  // Standing answers by folded module path: provider place 4 and module place 7.
  std::map<std::u16string, oru::result_t> pathLookupCodes;
  std::map<std::u16string, oru::result_t> pathSignatureCodes;
  uint64_t basesDate = 0;
  // Objects a test may still point at are kept, not destroyed, when the state is cleared.
  std::vector<std::unique_ptr<detail::FakeObject>> retired;
};

// Allocated on first use and never deleted, so it can be used from static initialisers and is
// still there while other statics are torn down.
State& state() {
  static State* s = new State;
  return *s;
}

detail::CallLog<Op>& log() {
  static auto* l = new detail::CallLog<Op>;
  return *l;
}

// Counts the call and gives back a nonzero code when this call is to fail; callers return that
// code at once. Methods enter before they check arguments, so a call with a null out pointer is
// counted too.
oru::result_t enter(Op op) { return log().enter(op); }

// The modules, processes, applications, event controls and services here share this one family, so
// outstandingReferences() gives a single total for them.
detail::FakeFamily& family() {
  static auto* f = new detail::FakeFamily{"product fake"};
  return *f;
}

template <class I>
class Fake : public detail::Fake<I> {
 protected:
  Fake() : detail::Fake<I>(family()) {}
};

FakeModule* findModule(std::u16string_view path);

// The standing answer set for a path, 0 when none.
oru::result_t pathCode(const std::map<std::u16string, oru::result_t>& codes, std::u16string_view path) {
  // Codes are stored under the folded path, so the asked path must be folded as well or a
  // different spelling would miss its entry.
  std::lock_guard<std::recursive_mutex> g(state().lock);
  auto it = codes.find(foldedPath(path));
  return it == codes.end() ? 0 : it->second;
}

// Serves one ModuleRecord, fixed at construction. To change what a path answers, addModule() puts
// a new object in its place and leaves this one with its old record.
class FakeModule final : public Fake<product::IModuleInfo> {
 public:
  explicit FakeModule(ModuleRecord record) : record_(std::move(record)) {}
  // The module is also the way to its file: the IO creator comes from the file IO fakes.
  oru::result_t QueryInterface(oru::iid_t iid, void** out) override {
    if (iid == product::kIidIoCreator) return detail::queryIoCreator(record_.path, out);
    return answer(iid, 0, out);
  }
  oru::result_t GetModulePath(product::TextOut* path) override {
    if (oru::result_t code = enter(Op::kModulePath)) return code;
    if (!path) return kInvalidArgument;
    return detail::handBack(path, record_.path);
  }
  oru::result_t GetModuleSignature(product::ModuleSignature* signature) override {
    if (oru::result_t code = enter(Op::kModuleSignature)) return code;
    if (!signature) return kInvalidArgument;
    // A standing failure gives nothing; a standing success code still fills the record.
    const oru::result_t standing = pathCode(state().pathSignatureCodes, record_.path);
    // Only a failure stops here. With a nonzero success code the record is filled as usual and
    // that same code is returned at the end, so a caller can be tested against success codes other
    // than 0.
    if (oru::failed(standing)) return standing;
    signature->flags = record_.flags;
    signature->word1 = record_.word1;
    signature->word2 = record_.word2;
    signature->word3 = record_.word3;
    // Both names are optional: a null TextOut is skipped, since handBack() would turn it into an
    // invalid-argument failure. If handing back a name fails, the flags and words above have
    // already been written.
    if (signature->firstName) {
      if (oru::result_t code = detail::handBack(signature->firstName, record_.firstName)) return code;
    }
    if (signature->signerName) {
      if (oru::result_t code = detail::handBack(signature->signerName, record_.signerName)) return code;
    }
    return standing;
  }

 private:
  ModuleRecord record_;
};

// Returns a borrowed pointer, or null for an unknown path. Whoever hands it on through an
// interface must call AddRef() first. The object outlives its map entry, because replaced and
// reset modules move to the retired list.
FakeModule* findModule(std::u16string_view path) {
  std::lock_guard<std::recursive_mutex> g(state().lock);
  auto it = state().modules.find(foldedPath(path));
  return it == state().modules.end() ? nullptr : it->second.get();
}



// Lives inside a FakeProcess and holds the path of its module rather than a pointer to it.
class FakeApplication final : public Fake<product::IApplication> {
 public:
  FakeApplication(uint32_t id, std::u16string modulePath) : id_(id), modulePath_(std::move(modulePath)) {}
  oru::result_t QueryInterface(oru::iid_t iid, void** out) override { return answer(iid, 0, out); }
  // Does not enter the call log, so this call is neither counted nor open to a forced failure.
  oru::result_t GetApplicationId(uint32_t* id) override {
    if (!id) return kInvalidArgument;
    *id = id_;
    return 0;
  }
  oru::result_t GetModuleInfo(product::IModuleInfo** module) override {
    if (oru::result_t code = enter(Op::kApplicationModule)) return code;
    if (!module) return kInvalidArgument;
    *module = nullptr;
    // Looked up on each call, so a module replaced by addModule() after the process was added is
    // the one handed out.
    FakeModule* found = findModule(modulePath_);
    if (!found) return kNotFound;
    found->AddRef();
    *module = found;
    return 0;
  }

 private:
  uint32_t id_;
  std::u16string modulePath_;
};

// Lives inside a FakeProcess and acts on the calling thread, so Impersonate() and
// RevertImpersonation() belong on the same thread.
class FakeEventControl final : public Fake<product::IProcessEventControl> {
 public:
  explicit FakeEventControl(uint32_t pid) : pid_(pid) {}
  oru::result_t QueryInterface(oru::iid_t iid, void** out) override {
    return answer(iid, product::kIidProcessEventControl, out);
  }
  // The process's token on the calling thread, through the simulated Windows' own calls.
  oru::result_t Impersonate() override {
    if (oru::result_t code = enter(Op::kImpersonate)) return code;
    HANDLE process = OpenProcess(0x400, FALSE, pid_);
    if (!process) return kAccessDenied;
    HANDLE token = nullptr;
    // Stays the result unless both the token is opened and the impersonation succeeds; a process
    // that cannot be opened has already returned access denied.
    oru::result_t result = kUnspecified;
    if (OpenProcessToken(process, TOKEN_QUERY | TOKEN_DUPLICATE, &token)) {
      if (ImpersonateLoggedOnUser(token)) result = 0;
      // The thread keeps its impersonation after the token handle is closed, so both handles can
      // be released here whatever the outcome.
      CloseHandle(token);
    }
    CloseHandle(process);
    return result;
  }
  oru::result_t RevertImpersonation() override {
    if (oru::result_t code = enter(Op::kRevert)) return code;
    return RevertToSelf() ? 0 : kUnspecified;
  }

 private:
  uint32_t pid_;
};

// Owns its application and event control as members, so a pointer to either is good only as long
// as the process object. Retiring processes instead of destroying them keeps such pointers usable
// after a reset.
class FakeProcess final : public Fake<product::IProcess> {
 public:
  // The later initialisers read record_, not the parameter, which has been moved from. This relies
  // on record_ being declared before application_ and control_, since members are built in
  // declaration order.
  explicit FakeProcess(ProcessRecord record)
      : record_(std::move(record)), application_(record_.applicationId, record_.modulePath), control_(record_.pid) {}
  oru::result_t QueryInterface(oru::iid_t iid, void** out) override {
    // The event control is a separate object reached through the process. The query has its own
    // Op, so a test can refuse this interface alone; the out pointer is then nulled.
    if (iid == product::kIidProcessEventControl) {
      if (oru::result_t code = enter(Op::kQueryEventControl)) {
        if (out) *out = nullptr;
        return code;
      }
      return control_.QueryInterface(iid, out);
    }
    return answer(iid, 0, out);
  }
  oru::result_t GetUniqueId(uint64_t* uniqueId) override {
    if (oru::result_t code = enter(Op::kProcessUniqueId)) return code;
    if (!uniqueId) return kInvalidArgument;
    *uniqueId = record_.uniqueId;
    return 0;
  }
  oru::result_t GetPid(uint32_t* pid) override {
    if (oru::result_t code = enter(Op::kProcessPid)) return code;
    if (!pid) return kInvalidArgument;
    *pid = record_.pid;
    return 0;
  }
  oru::result_t GetApplication(product::IApplication** application) override {
    if (oru::result_t code = enter(Op::kProcessApplication)) {
      if (application) *application = nullptr;
      return code;
    }
    if (!application) return kInvalidArgument;
    // The reference is counted on the embedded application, not on the process.
    application_.AddRef();
    *application = &application_;
    return 0;
  }

 private:
  ProcessRecord record_;
  FakeApplication application_;
  FakeEventControl control_;
};

class FakeMonitor final : public Fake<product::IProcessMonitor> {
 public:
  oru::result_t QueryInterface(oru::iid_t iid, void** out) override {
    return answer(iid, product::kIidProcessMonitor, out);
  }
  oru::result_t GetProcessByPid(uint32_t pid, product::IProcess** process) override {
    // Cleared before anything can fail, so a forced failure or an unknown pid leaves the caller
    // with null rather than a stale pointer.
    if (process) *process = nullptr;
    if (oru::result_t code = enter(Op::kGetProcessByPid)) return code;
    if (!process) return kInvalidArgument;
    // Held through AddRef(), so the entry cannot be replaced between the lookup and the reference
    // being taken.
    std::lock_guard<std::recursive_mutex> g(state().lock);
    auto it = state().processes.find(pid);
    if (it == state().processes.end()) return kNotFound;
    it->second->AddRef();
    *process = it->second.get();
    return 0;
  }
};

class FakeModuleProvider final : public Fake<product::IModuleInfoProvider> {
 public:
  oru::result_t QueryInterface(oru::iid_t iid, void** out) override {
    return answer(iid, product::kIidModuleInfoProvider, out);
  }
  oru::result_t GetModuleInfoByPath(const char16_t* path, product::IModuleInfo** module) override {
    if (module) *module = nullptr;
    {
      std::lock_guard<std::recursive_mutex> g(state().lock);
      // Recorded before the call can fail, so modulePathsAsked() also shows refused lookups. A
      // null path is kept as the text "(null)".
      state().pathsAsked.push_back(path ? std::u16string(path) : std::u16string(u"(null)"));
    }
    if (oru::result_t code = enter(Op::kModuleInfoByPath)) return code;
    if (!path || !module) return kInvalidArgument;
    // A standing failure hands out nothing; a standing success code hands out the module.
    const oru::result_t standing = pathCode(state().pathLookupCodes, path);
    if (oru::failed(standing)) return standing;
    FakeModule* found = findModule(path);
    if (!found) return kNotFound;
    found->AddRef();
    *module = found;
    return standing;
  }
};

class FakeBases final : public Fake<product::IAvBasesService> {
 public:
  oru::result_t QueryInterface(oru::iid_t iid, void** out) override {
    return answer(iid, product::kIidAvBasesService, out);
  }
  oru::result_t GetBasesInfo(product::AvBasesInfo* info) override {
    if (oru::result_t code = enter(Op::kBasesInfo)) return code;
    if (!info) return kInvalidArgument;
    std::lock_guard<std::recursive_mutex> g(state().lock);
    info->basesDate = state().basesDate;
    // Fixed at one record; only the date can be set, through setBasesDate().
    info->recordCount = 1;
    return 0;
  }
};

FakeMonitor& monitor() {
  static auto* m = new FakeMonitor;
  return *m;
}
FakeModuleProvider& theModuleProvider() {
  static auto* p = new FakeModuleProvider;
  return *p;
}
FakeBases& bases() {
  static auto* b = new FakeBases;
  return *b;
}

// Moves each object to the retired list, then drops the emptied entries. The caller must hold the
// state lock.
template <class Map>
void retire(Map& map) {
  for (auto& entry : map) state().retired.push_back(std::move(entry.second));
  map.clear();
}

}  // namespace

// With every other fake, from productsim::reset().
static detail::ResetHook g_resetHook(&reset);

void reset() {
  {
    // Covers only the state; the block ends before the log and the service locator are called.
    std::lock_guard<std::recursive_mutex> g(state().lock);
    retire(state().modules);
    retire(state().processes);
    state().pathsAsked.clear();
    state().pathLookupCodes.clear();
    state().pathSignatureCodes.clear();
    state().basesDate = 0;
  }
  log().clear();
  // The three service fakes are never recreated, so pointers to them stay good across resets.
  // Registering them again puts them back where a test has registered something else.
  orusim::locator().registerService(product::kIidAvBasesService, 0, &bases());
  orusim::locator().registerService(product::kIidProcessMonitor, 0, &monitor());
  orusim::locator().registerService(product::kIidModuleInfoProvider, 0, &theModuleProvider());
}

void addModule(const ModuleRecord& module) {
  std::lock_guard<std::recursive_mutex> g(state().lock);
  // Paths that fold to the same key share one slot, so adding a second spelling replaces the first
  // module. The old object is retired, as a caller may still hold it.
  auto& slot = state().modules[foldedPath(module.path)];
  if (slot) state().retired.push_back(std::move(slot));
  slot = std::make_unique<FakeModule>(module);
}

// The pointer is borrowed: no reference is added and no call is counted. It is null for an unknown
// path.
product::IModuleInfo* moduleObject(std::u16string_view path) { return findModule(path); }

product::IModuleInfoProvider* moduleProvider() { return &theModuleProvider(); }

// Returns a copy in call order, with repeats and with the spelling the caller used, not the folded
// key.
std::vector<std::u16string> modulePathsAsked() {
  std::lock_guard<std::recursive_mutex> g(state().lock);
  return state().pathsAsked;
}

void addProcess(const ProcessRecord& process) {
  std::lock_guard<std::recursive_mutex> g(state().lock);
  // Makes sure the process's application can find its module. A module already added is left
  // alone; a new one carries only its path, with the other fields at their defaults.
  if (!findModule(process.modulePath)) {
    ModuleRecord module;
    module.path = process.modulePath;
    addModule(module);
  }
  auto& slot = state().processes[process.pid];
  if (slot) state().retired.push_back(std::move(slot));
  slot = std::make_unique<FakeProcess>(process);
}

// Borrowed like moduleObject(): no reference is added, and an unknown pid gives null.
product::IProcess* processObject(uint32_t pid) {
  std::lock_guard<std::recursive_mutex> g(state().lock);
  auto it = state().processes.find(pid);
  return it == state().processes.end() ? nullptr : it->second.get();
}

void setBasesDate(uint64_t date) {
  std::lock_guard<std::recursive_mutex> g(state().lock);
  state().basesDate = date;
}

// Clears the call history between steps of a test; modules, processes, standing path codes and the
// bases date stay.
void clearCalls() {
  {
    std::lock_guard<std::recursive_mutex> g(state().lock);
    state().pathsAsked.clear();
  }
  log().clear();
}

void failNext(Op op, oru::result_t code) { log().failNext(op, code); }

// Any Op other than kModuleSignature sets the lookup code. Code 0 erases the entry, which makes
// pathCode() answer 0 again. Unlike failNext(), the code holds for the path until changed or
// reset.
void setPathCode(Op op, std::u16string_view path, oru::result_t code) {
  std::lock_guard<std::recursive_mutex> g(state().lock);
  auto& codes = op == Op::kModuleSignature ? state().pathSignatureCodes : state().pathLookupCodes;
  if (code)
    codes[foldedPath(path)] = code;
  else
    codes.erase(foldedPath(path));
}

uint32_t calls(Op op) { return log().calls(op); }

uint32_t outstandingReferences() { return family().references.load(); }

}  // namespace productsim::process
