// Fakes of the product's file IO services (see control_io.h).
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/product/control_io.h"
#include "platform/product/control_process.h"
#include "platform/product/fake_support.h"
#include "platform/product/product_state.h"

namespace productsim::io {
namespace {

using detail::foldedPath;
using detail::kInvalidArgument;

// Declared ahead because State owns objects of both types while their methods use state().
class FakeIoCreator;
class FakeIo;

// An entry may exist without the file existing: reading or setting a status through an IO object
// creates a default entry. CreateIo therefore checks `exists`, not just the presence of an entry.
struct File {
  bool exists = false;
  uint32_t status = 0;
};

struct State {
  std::recursive_mutex lock;
  std::map<std::u16string, File> files;  // by folded path
  // Both object maps use the folded path as key, like `files`, so spellings that differ only in
  // ASCII case share one creator and one IO object.
  std::map<std::u16string, std::unique_ptr<FakeIoCreator>> creators;
  std::map<std::u16string, std::unique_ptr<FakeIo>> ios;
  std::vector<CreateIoCall> createIoCalls;
  std::vector<uint32_t> statusesSet;
  // While set, the next failing GetStatus writes getStatusLeft to the caller's variable before it
  // returns its code.
  bool getStatusLeaves = false;
  uint32_t getStatusLeft = 0;
  // Objects forgotten by a reset stay alive: a test may still point at them.
  std::vector<std::unique_ptr<detail::FakeObject>> retired;
};

State& state() {
  static State* s = new State;
  return *s;
}

detail::CallLog<Op>& log() {
  static auto* l = new detail::CallLog<Op>;
  return *l;
}

oru::result_t enter(Op op) { return log().enter(op); }

// Creators and IO objects count into this one family, so outstandingReferences() covers both
// kinds.
detail::FakeFamily& family() {
  static auto* f = new detail::FakeFamily{"product io fake"};
  return *f;
}

class FakeIo final : public detail::Fake<product::IIo, product::IFileWhitelistStatus> {
 public:
  explicit FakeIo(std::u16string key) : Fake(family()), m_key(std::move(key)) {}
  oru::result_t QueryInterface(oru::iid_t iid, void** out) override {
    // The second interface is handled here because answer() only hands out the first. The cast
    // matters: each base has its own address inside the object, and *out must hold that of the
    // interface asked for. A null `out` falls through to answer(), which rejects it.
    if (out && iid == product::IFileWhitelistStatus::iid) {
      if (oru::result_t code = enter(Op::kQueryFileStatus)) return code;
      return handOut(static_cast<product::IFileWhitelistStatus*>(this), out);
    }
    return answer(iid, 0, out);
  }
  oru::result_t GetStatus(qxif::file_whitelist_status* status) override {
    if (oru::result_t code = enter(Op::kGetStatus)) {
      // After failNextGetStatus(code, 7) the next call stores 7 and returns the code; the one
      // after it reads the real status again. The flag is cleared even when the pointer was null.
      std::lock_guard<std::recursive_mutex> g(state().lock);
      if (state().getStatusLeaves && status) *status = static_cast<qxif::file_whitelist_status>(state().getStatusLeft);
      state().getStatusLeaves = false;
      return code;
    }
    if (!status) return kInvalidArgument;
    // Reads the current entry at each call, so a file removed in the meantime gives status 0.
    std::lock_guard<std::recursive_mutex> g(state().lock);
    *status = static_cast<qxif::file_whitelist_status>(state().files[m_key].status);
    return 0;
  }
  oru::result_t SetStatus(qxif::file_whitelist_status status) override {
    if (oru::result_t code = enter(Op::kSetStatus)) return code;
    std::lock_guard<std::recursive_mutex> g(state().lock);
    state().files[m_key].status = static_cast<uint32_t>(status);
    // One list for the whole set of files, in call order; a call that met an injected failure is
    // not in it.
    state().statusesSet.push_back(static_cast<uint32_t>(status));
    return 0;
  }

 private:
  std::u16string m_key;
};

// There is one IO object per file: two successful CreateIo calls for a path return the same
// object, with two references on it.
FakeIo& ioFor(const std::u16string& key) {
  std::lock_guard<std::recursive_mutex> g(state().lock);
  auto& slot = state().ios[key];
  if (!slot) slot = std::make_unique<FakeIo>(key);
  return *slot;
}

// The IO creator of one path, handed out by that path's module object.
class FakeIoCreator final : public detail::Fake<product::IIoCreator> {
 public:
  explicit FakeIoCreator(std::u16string path) : Fake(family()), m_path(std::move(path)), m_key(foldedPath(m_path)) {}
  oru::result_t QueryInterface(oru::iid_t iid, void** out) override {
    return answer(iid, product::IIoCreator::iid, out);
  }

  // Opens only an existing file, as OpenIfExist asks.
  oru::result_t CreateIo(uint32_t accessMode, uint32_t shareMode, uint32_t disposition, uint32_t fileAttributes,
                         product::IIo** io) override {
    // The result is carried to the end instead of being returned early, so failed calls are
    // recorded too, with their code. *io is written only on success.
    oru::result_t result = enter(Op::kCreateIo);
    if (!result && !io) result = kInvalidArgument;
    if (!result) {
      std::lock_guard<std::recursive_mutex> g(state().lock);
      auto it = state().files.find(m_key);
      if (it == state().files.end() || !it->second.exists) result = kFileNotFound;
    }
    if (!result) {
      FakeIo& made = ioFor(m_key);
      // This reference belongs to the caller, who gives it back with Release.
      made.AddRef();
      *io = &made;
    }
    std::lock_guard<std::recursive_mutex> g(state().lock);
    state().createIoCalls.push_back(CreateIoCall{m_path, accessMode, shareMode, disposition, fileAttributes, result});
    return result;
  }

 private:
  // Must stay declared before m_key: members are initialised in this order, and the constructor
  // computes m_key from m_path after moving its argument away.
  std::u16string m_path;
  std::u16string m_key;
};

// Forgets the references of the old objects along with them.
template <class Map>
void retire(Map& map) {
  // The caller holds the state lock. The objects move to `retired` rather than being destroyed,
  // and the emptied entries are then dropped.
  for (auto& entry : map) {
    entry.second->forgetReferences();
    state().retired.push_back(std::move(entry.second));
  }
  map.clear();
}

}  // namespace

static detail::ResetHook g_resetHook(&reset);

// Later queries make new objects. A retired IO object still works by its key, so it sees a file
// that is added again under the same path.
void reset() {
  {
    std::lock_guard<std::recursive_mutex> g(state().lock);
    auto& s = state();
    retire(s.creators);
    retire(s.ios);
    s.files.clear();
    s.createIoCalls.clear();
    s.statusesSet.clear();
    s.getStatusLeaves = false;
    s.getStatusLeft = 0;
  }
  log().clear();
}

// Files, objects and references stay. The GetStatus flag goes along with the pending failures;
// otherwise its value would be written by a later failure set with plain failNext().
void clearCalls() {
  {
    std::lock_guard<std::recursive_mutex> g(state().lock);
    auto& s = state();
    s.createIoCalls.clear();
    s.statusesSet.clear();
    s.getStatusLeaves = false;
  }
  log().clear();
}

void addFile(std::u16string_view path, uint32_t status) {
  // A path's creator is reached through its module object, so the path needs a module. One added
  // earlier keeps its details. This runs before the state lock is taken.
  if (!process::moduleObject(path)) {
    process::ModuleRecord module;
    module.path = std::u16string(path);
    process::addModule(module);
  }
  std::lock_guard<std::recursive_mutex> g(state().lock);
  state().files[foldedPath(path)] = File{true, status};
}

// The module and the objects already made remain; from now on CreateIo answers kFileNotFound for
// the path.
void removeFile(std::u16string_view path) {
  std::lock_guard<std::recursive_mutex> g(state().lock);
  state().files.erase(foldedPath(path));
}

uint32_t fileStatus(std::u16string_view path) {
  std::lock_guard<std::recursive_mutex> g(state().lock);
  // Uses find() so that asking about an unknown path creates no entry. Its 0 can also be the real
  // status of a file.
  auto it = state().files.find(foldedPath(path));
  return it == state().files.end() ? 0 : it->second.status;
}

void failNext(Op op, oru::result_t code) { log().failNext(op, code); }

void failNextGetStatus(oru::result_t code, uint32_t leaves) {
  log().failNext(Op::kGetStatus, code);
  std::lock_guard<std::recursive_mutex> g(state().lock);
  state().getStatusLeaves = true;
  state().getStatusLeft = leaves;
}

uint32_t calls(Op op) { return log().calls(op); }

std::vector<CreateIoCall> createIoCalls() {
  std::lock_guard<std::recursive_mutex> g(state().lock);
  return state().createIoCalls;
}

std::vector<uint32_t> statusesSet() {
  std::lock_guard<std::recursive_mutex> g(state().lock);
  return state().statusesSet;
}

// Objects retired by a reset no longer count, because retire() forgot their references.
uint32_t outstandingReferences() { return family().references.load(); }

}  // namespace productsim::io

namespace productsim::detail {

product::result_t queryIoCreator(std::u16string_view path, void** out) {
  // A null `out` is refused before enter(), so it is not counted and does not use up a pending
  // failure.
  if (!out) return kInvalidArgument;
  if (oru::result_t code = io::enter(io::Op::kQueryIoCreator)) return code;
  std::lock_guard<std::recursive_mutex> g(io::state().lock);
  // The creator keeps the spelling of the first query. After "C:\A.exe", a query for "c:\a.exe"
  // gets the same object, and its CreateIo calls are recorded as "C:\A.exe".
  auto& slot = io::state().creators[foldedPath(path)];
  if (!slot) slot = std::make_unique<io::FakeIoCreator>(std::u16string(path));
  return slot->QueryInterface(product::IIoCreator::iid, out);
}

}  // namespace productsim::detail
