// Fakes of the product's file IO services (see control_io.h).
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/product/control_io.h"
#include "platform/product/product_state.h"

namespace productsim::io {
namespace {

constexpr oru::result_t kInvalidArgument = 0x80000046;

std::u16string folded(std::u16string_view text) {
  std::u16string out(text);
  for (auto& c : out)
    if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
  return out;
}

class FakeModule;
class FakeIo;

struct File {
  bool exists = false;
  uint32_t status = 0;
};

struct State {
  std::recursive_mutex lock;
  std::map<std::u16string, File> files;  // by folded path
  std::map<std::u16string, std::unique_ptr<FakeModule>> modules;
  std::map<std::u16string, std::unique_ptr<FakeIo>> ios;
  std::map<Op, oru::result_t> failures;
  std::map<Op, uint32_t> calls;
  std::vector<CreateIoCall> createIoCalls;
  std::vector<std::u16string> pathsAsked;
  std::vector<uint32_t> statusesSet;
  bool getStatusLeaves = false;
  uint32_t getStatusLeft = 0;
  // Objects forgotten by a reset stay alive: a test may still point at them.
  std::vector<std::unique_ptr<FakeModule>> retiredModules;
  std::vector<std::unique_ptr<FakeIo>> retiredIos;
};

State& state() {
  static State* s = new State;
  return *s;
}

oru::result_t enter(Op op) {
  std::lock_guard<std::recursive_mutex> g(state().lock);
  ++state().calls[op];
  auto it = state().failures.find(op);
  if (it == state().failures.end()) return 0;
  oru::result_t code = it->second;
  state().failures.erase(it);
  return code;
}

std::atomic<uint32_t>& totalReferences() {
  static std::atomic<uint32_t> total{0};
  return total;
}

// One reference count behind every face of a fake; counts never free the object.
class Counter {
 public:
  uint32_t addRef() {
    ++totalReferences();
    return ++refs_;
  }
  uint32_t release() {
    if (refs_.load() == 0) {
      std::fprintf(stderr, "product io fake: Release without a reference\n");
      std::abort();
    }
    --totalReferences();
    return --refs_;
  }
  // A reset forgets the references of the old objects along with them.
  void forget() { totalReferences() -= refs_.exchange(0); }

 private:
  std::atomic<uint32_t> refs_{0};
};

class FakeIo final : public product::IIo, public product::IFileWhitelistStatus {
 public:
  explicit FakeIo(std::u16string key) : key_(std::move(key)) {}
  uint32_t AddRef() override { return counter_.addRef(); }
  uint32_t Release() override { return counter_.release(); }
  oru::result_t QueryInterface(oru::iid_t iid, void** out) override {
    if (!out) return kInvalidArgument;
    if (iid == product::IFileWhitelistStatus::iid) {
      if (oru::result_t code = enter(Op::kQueryFileStatus)) return code;
      AddRef();
      *out = static_cast<product::IFileWhitelistStatus*>(this);
      return 0;
    }
    if (iid != 0) return oru::eNoInterface;
    AddRef();
    *out = static_cast<product::IIo*>(this);
    return 0;
  }
  oru::result_t GetStatus(qxif::file_whitelist_status* status) override {
    if (oru::result_t code = enter(Op::kGetStatus)) {
      std::lock_guard<std::recursive_mutex> g(state().lock);
      if (state().getStatusLeaves && status) *status = static_cast<qxif::file_whitelist_status>(state().getStatusLeft);
      state().getStatusLeaves = false;
      return code;
    }
    if (!status) return kInvalidArgument;
    std::lock_guard<std::recursive_mutex> g(state().lock);
    *status = static_cast<qxif::file_whitelist_status>(state().files[key_].status);
    return 0;
  }
  oru::result_t SetStatus(qxif::file_whitelist_status status) override {
    if (oru::result_t code = enter(Op::kSetStatus)) return code;
    std::lock_guard<std::recursive_mutex> g(state().lock);
    state().files[key_].status = static_cast<uint32_t>(status);
    state().statusesSet.push_back(static_cast<uint32_t>(status));
    return 0;
  }
  void forget() { counter_.forget(); }

 private:
  std::u16string key_;
  Counter counter_;
};

FakeIo& ioFor(const std::u16string& key) {
  std::lock_guard<std::recursive_mutex> g(state().lock);
  auto& slot = state().ios[key];
  if (!slot) slot = std::make_unique<FakeIo>(key);
  return *slot;
}

// The module information object is its own IO creator: one count behind both faces.
class FakeModule final : public product::IModuleInfo, public product::IIoCreator {
 public:
  explicit FakeModule(std::u16string path) : path_(std::move(path)), key_(folded(path_)) {}
  uint32_t AddRef() override { return counter_.addRef(); }
  uint32_t Release() override { return counter_.release(); }
  oru::result_t QueryInterface(oru::iid_t iid, void** out) override {
    if (!out) return kInvalidArgument;
    if (iid == product::IIoCreator::iid) {
      if (oru::result_t code = enter(Op::kQueryIoCreator)) return code;
      AddRef();
      *out = static_cast<product::IIoCreator*>(this);
      return 0;
    }
    if (iid != 0) return oru::eNoInterface;
    AddRef();
    *out = static_cast<product::IModuleInfo*>(this);
    return 0;
  }
  oru::result_t GetModulePath(product::TextOut* path) override { return detail::handBack(path, path_); }
  oru::result_t GetModuleSignature(product::ModuleSignature*) override { return oru::eNotImplemented; }

  // Opens only an existing file, as OpenIfExist asks.
  oru::result_t CreateIo(uint32_t accessMode, uint32_t shareMode, uint32_t disposition, uint32_t fileAttributes,
                         product::IIo** io) override {
    oru::result_t result = enter(Op::kCreateIo);
    if (!result && !io) result = kInvalidArgument;
    if (!result) {
      std::lock_guard<std::recursive_mutex> g(state().lock);
      auto it = state().files.find(key_);
      if (it == state().files.end() || !it->second.exists) result = kFileNotFound;
    }
    if (!result) {
      FakeIo& made = ioFor(key_);
      made.AddRef();
      *io = &made;
    }
    std::lock_guard<std::recursive_mutex> g(state().lock);
    state().createIoCalls.push_back(CreateIoCall{path_, accessMode, shareMode, disposition, fileAttributes, result});
    return result;
  }
  void forget() { counter_.forget(); }

 private:
  std::u16string path_;
  std::u16string key_;
  Counter counter_;
};

FakeModule* findModule(std::u16string_view path) {
  std::lock_guard<std::recursive_mutex> g(state().lock);
  auto it = state().modules.find(folded(path));
  return it == state().modules.end() ? nullptr : it->second.get();
}

class FakeProvider final : public product::IModuleInfoProvider {
 public:
  uint32_t AddRef() override { return counter_.addRef(); }
  uint32_t Release() override { return counter_.release(); }
  oru::result_t QueryInterface(oru::iid_t iid, void** out) override {
    if (!out) return kInvalidArgument;
    if (iid != 0 && iid != product::IModuleInfoProvider::iid) return oru::eNoInterface;
    AddRef();
    *out = static_cast<product::IModuleInfoProvider*>(this);
    return 0;
  }
  oru::result_t GetModuleInfoByPath(const char16_t* path, product::IModuleInfo** module) override {
    if (module) *module = nullptr;
    {
      std::lock_guard<std::recursive_mutex> g(state().lock);
      state().pathsAsked.push_back(path ? std::u16string(path) : std::u16string(u"(null)"));
    }
    if (oru::result_t code = enter(Op::kModuleInfoByPath)) return code;
    if (!path || !module) return kInvalidArgument;
    FakeModule* found = findModule(path);
    if (!found) return kNotFound;
    found->AddRef();
    *module = found;
    return 0;
  }
  void forget() { counter_.forget(); }

 private:
  Counter counter_;
};

FakeProvider& theProvider() {
  static auto* p = new FakeProvider;
  return *p;
}

}  // namespace

static detail::ResetHook g_resetHook(&reset);

void reset() {
  std::lock_guard<std::recursive_mutex> g(state().lock);
  auto& s = state();
  for (auto& entry : s.modules) {
    entry.second->forget();
    s.retiredModules.push_back(std::move(entry.second));
  }
  for (auto& entry : s.ios) {
    entry.second->forget();
    s.retiredIos.push_back(std::move(entry.second));
  }
  theProvider().forget();
  s.modules.clear();
  s.ios.clear();
  s.files.clear();
  s.failures.clear();
  s.calls.clear();
  s.createIoCalls.clear();
  s.pathsAsked.clear();
  s.statusesSet.clear();
  s.getStatusLeaves = false;
  s.getStatusLeft = 0;
}

void clearCalls() {
  std::lock_guard<std::recursive_mutex> g(state().lock);
  auto& s = state();
  s.failures.clear();
  s.calls.clear();
  s.createIoCalls.clear();
  s.pathsAsked.clear();
  s.statusesSet.clear();
  s.getStatusLeaves = false;
}

void addModule(std::u16string_view path) {
  std::lock_guard<std::recursive_mutex> g(state().lock);
  auto& slot = state().modules[folded(path)];
  if (!slot) slot = std::make_unique<FakeModule>(std::u16string(path));
}

void addFile(std::u16string_view path, uint32_t status) {
  std::lock_guard<std::recursive_mutex> g(state().lock);
  addModule(path);
  state().files[folded(path)] = File{true, status};
}

void removeFile(std::u16string_view path) {
  std::lock_guard<std::recursive_mutex> g(state().lock);
  state().files.erase(folded(path));
}

uint32_t fileStatus(std::u16string_view path) {
  std::lock_guard<std::recursive_mutex> g(state().lock);
  auto it = state().files.find(folded(path));
  return it == state().files.end() ? 0 : it->second.status;
}

product::IModuleInfo* moduleObject(std::u16string_view path) { return findModule(path); }

product::IModuleInfoProvider* provider() { return &theProvider(); }

void failNext(Op op, oru::result_t code) {
  std::lock_guard<std::recursive_mutex> g(state().lock);
  state().failures[op] = code;
}

void failNextGetStatus(oru::result_t code, uint32_t leaves) {
  std::lock_guard<std::recursive_mutex> g(state().lock);
  state().failures[Op::kGetStatus] = code;
  state().getStatusLeaves = true;
  state().getStatusLeft = leaves;
}

uint32_t calls(Op op) {
  std::lock_guard<std::recursive_mutex> g(state().lock);
  auto it = state().calls.find(op);
  return it == state().calls.end() ? 0 : it->second;
}

std::vector<CreateIoCall> createIoCalls() {
  std::lock_guard<std::recursive_mutex> g(state().lock);
  return state().createIoCalls;
}

std::vector<std::u16string> modulePathsAsked() {
  std::lock_guard<std::recursive_mutex> g(state().lock);
  return state().pathsAsked;
}

std::vector<uint32_t> statusesSet() {
  std::lock_guard<std::recursive_mutex> g(state().lock);
  return state().statusesSet;
}

uint32_t outstandingReferences() { return totalReferences().load(); }

}  // namespace productsim::io
