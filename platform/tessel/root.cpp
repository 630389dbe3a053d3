#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <unordered_map>

#include "platform/oru/control.h"
#include "platform/tessel/formatter.h"
#include "platform/tessel/pool_state.h"
#include "platform/tessel/root_state.h"
#include "platform/text/utf.h"
#include "platform/windows/control.h"

namespace tesselsim {
namespace detail {

State& state() {
  static State* s = new State;
  return *s;
}

namespace {

constexpr uint32_t kTag = 0x524F4F54;  // "ROOT"
struct alignas(16) Header {
  uint32_t tag;
  uint32_t size;
  uint32_t pad[2];
};

struct HeapBlocks {
  std::mutex lock;
  std::unordered_map<void*, uint32_t> live;
};
HeapBlocks& blocks() {
  static HeapBlocks* b = new HeapBlocks;
  return *b;
}

bool heapShouldFail() {
  std::lock_guard<std::mutex> g(state().lock);
  ++state().heapAllocations;
  if (state().heapFailAt == 0) return false;
  return --state().heapFailAt == 0;
}

void* rawAllocate(uint32_t bytes) {
  auto* h = static_cast<Header*>(std::malloc(sizeof(Header) + (bytes ? bytes : 1)));
  if (!h) return nullptr;
  h->tag = kTag;
  h->size = bytes;
  try {
    std::lock_guard<std::mutex> g(blocks().lock);
    blocks().live[h + 1] = bytes;
  } catch (...) {
    // The bookkeeping could not grow: the block is given back, the caller sees a failure.
    std::free(h);
    return nullptr;
  }
  return h + 1;
}

}  // namespace

tessel::result_t heapAllocate(void** out, uint32_t bytes) {
  if (!out) return 0x80000046;
  *out = nullptr;
  if (bytes > 0x7FFF0000u || heapShouldFail()) return 0x80000041;
  *out = rawAllocate(bytes);
  return *out ? 0 : 0x80000041;
}

tessel::result_t heapReallocate(void** out, void* old, uint32_t bytes) {
  if (!out) return 0x80000046;
  if (!old) return heapAllocate(out, bytes);
  uint32_t oldSize;
  {
    std::lock_guard<std::mutex> g(blocks().lock);
    auto it = blocks().live.find(old);
    if (it == blocks().live.end()) {
      winsim::reportFault("root heap: reallocation of a block it never gave out");
      return 0x80000046;
    }
    oldSize = it->second;
  }
  if (bytes > 0x7FFF0000u || heapShouldFail()) return 0x80000041;
  void* fresh = rawAllocate(bytes);
  if (!fresh) return 0x80000041;
  std::memcpy(fresh, old, oldSize < bytes ? oldSize : bytes);
  heapFree(old);
  *out = fresh;
  return 0;
}

void heapFree(void* block) {
  if (!block) return;
  {
    std::lock_guard<std::mutex> g(blocks().lock);
    if (!blocks().live.erase(block)) {
      winsim::reportFault("root heap: free of a block it never gave out, or twice");
      return;
    }
  }
  std::free(static_cast<Header*>(block) - 1);
}

namespace {

tessel::result_t traceExport(tessel::IRoot*, uint32_t level, const char* format, va_list args) {
  uint32_t echo;
  {
    std::lock_guard<std::mutex> g(state().lock);
    if (level > state().traceThreshold) return 0;
    auto off = state().traceDisabled.find(level);
    if (off != state().traceDisabled.end() && off->second) return 0;
    ++state().traceFormatted;
    echo = state().traceEcho;
  }
  std::string text = formatWindows(format, args);
  if (level <= echo) std::fprintf(stderr, "[%u] %s\n", level, text.c_str());
  std::lock_guard<std::mutex> g(state().lock);
  state().trace.push_back({level, std::move(text)});
  return 0;
}

tessel::result_t formatPrintExport(tessel::TesselStringLayout* target, const char* format, va_list args) {
  if (!target) return 0x80000046;
  std::string text = formatWindows(format, args);
  // Back to UTF-16: the formatter's surrogate forms stand for themselves, and a byte of a
  // narrow argument that begins no UTF-8 sequence becomes U+FFFD.
  std::u16string wide;
  for (std::string_view rest(text); !rest.empty();) {
    char32_t codePoint = 0;
    size_t length = platformsim::decodeUtf8(rest, codePoint, platformsim::LoneSurrogate::kAsItself);
    platformsim::appendUtf16(wide, length ? codePoint : 0xFFFD);
    rest.remove_prefix(length ? length : 1);
  }
  auto copy = reinterpret_cast<tessel::StringCopyFn>(stringExport(tessel::kFnStringCopy));
  return copy(target, 0, 0xFFFF, wide.c_str(), 0, tessel::kCodePageUtf16);
}

// 10-ns units since 1 January of year 1, from the simulated Windows clock.
uint64_t currentTimeExport() {
  return winsim::systemTime() * 10ull + 5049112320000000000ull;
}

uint32_t processValueExport(uint32_t pid) {
  std::function<uint32_t(uint32_t)> value;
  {
    std::lock_guard<std::mutex> g(state().lock);
    if (state().processValueCalls.size() < 4096) state().processValueCalls.push_back(pid);
    value = state().processValue;
  }
  return value ? value(pid) : 0;
}

void* findExport(uint32_t module, uint32_t function) {
  switch (module) {
    case tessel::kModuleStrings:
      return stringExport(function);
    case tessel::kModuleTrace:
      if (function == tessel::kFnTrace) return reinterpret_cast<void*>(&traceExport);
      if (function == tessel::kFnFormatPrint) return reinterpret_cast<void*>(&formatPrintExport);
      return nullptr;
    case tessel::kModuleTime:
      if (function == tessel::kFnCurrentTime) return reinterpret_cast<void*>(&currentTimeExport);
      if (function == tessel::kFnProcessValue) return reinterpret_cast<void*>(&processValueExport);
      return nullptr;
    default:
      return nullptr;
  }
}

class Root final : public tessel::IRoot {
 public:
  tessel::result_t ResolveExport(void** cell, uint32_t module, uint32_t function, uint32_t) override {
    if (!cell) return 0x80000046;
    {
      std::lock_guard<std::mutex> g(state().lock);
      ++state().resolutions[{module, function}];
      if (state().removedExports.count({module, function})) return 0x80000042;
      auto replaced = state().replacedExports.find({module, function});
      if (replaced != state().replacedExports.end()) {
        *cell = replaced->second;
        return 0;
      }
    }
    void* fn = findExport(module, function);
    if (!fn) return 0x80000042;
    *cell = fn;
    return 0;
  }

  tessel::result_t GetTypeDescriptor(const tessel::TypeDescriptor** out, uint32_t typeId) override {
    if (!out) return 0x80000046;
    std::lock_guard<std::mutex> g(state().lock);
    auto it = state().descriptors.find(typeId);
    *out = it == state().descriptors.end() ? nullptr : it->second;
    return *out ? 0 : 0x8000004C;
  }

  tessel::result_t ReleaseRecord(tessel::IRecord* record) override {
    tessel::result_t result = releaseRecord(record);
    logRecordCall({RecordCall::kRelease, record, nullptr, false, result});
    return result;
  }

  tessel::result_t CopyRecord(tessel::IRecord** held, const tessel::IRecord* source) override {
    bool created = false;
    tessel::result_t result = copyRecord(held, source, created);
    logRecordCall({RecordCall::kCopy, source, held ? *held : nullptr, created, result});
    return result;
  }

  tessel::result_t CreateObject(void** out, uint32_t iid, uint32_t pluginId, uint32_t) override {
    if (!out) return 0x80000046;
    *out = nullptr;
    ObjectFactory factory;
    {
      std::lock_guard<std::mutex> g(state().lock);
      auto it = state().factories.find(iid);
      if (it != state().factories.end()) factory = it->second;
    }
    if (!factory) return 0x80000043;
    return factory(out, iid, pluginId);
  }

  tessel::result_t SendMessage(uint32_t messageClass, uint32_t id, void* context, void* payload,
                               uint32_t length) override {
    std::vector<Receiver> receivers;
    PayloadCopier copier;
    tessel::result_t failure;
    {
      std::lock_guard<std::mutex> g(state().lock);
      failure = state().failSend;
      state().failSend = 0;
      auto it = state().receivers.find(messageClass);
      if (it != state().receivers.end()) receivers = it->second;
      auto c = state().copiers.find(messageClass);
      if (c != state().copiers.end()) copier = c->second;
    }
    SentMessage sent{messageClass, id, context, length, {}, 0};
    if (payload) {
      if (length != 0xFFFFFFFFu) {
        auto* bytes = static_cast<const uint8_t*>(payload);
        sent.payload.assign(bytes, bytes + length);
      } else if (copier) {
        sent.payload = copier(payload);
      }
    }
    tessel::result_t result = failure;
    if (!failure) {
      for (auto& receiver : receivers) {
        result = receiver(messageClass, id, context, payload, length);
        if (result != 0) break;
      }
    }
    sent.result = result;
    std::lock_guard<std::mutex> g(state().lock);
    state().sent.push_back(std::move(sent));
    return result;
  }

  tessel::result_t Allocate(void** out, uint32_t bytes) override { return heapAllocate(out, bytes); }
  tessel::result_t Reallocate(void** out, void* old, uint32_t bytes) override {
    return heapReallocate(out, old, bytes);
  }
  void Free(void* block) override { heapFree(block); }

  void* GetPointerProperty(uint32_t propertyId) override {
    if (propertyId != tessel::kPropertyServiceLocator) return nullptr;
    std::lock_guard<std::mutex> g(state().lock);
    if (state().serviceLocator) return state().serviceLocator;
    return static_cast<oru::IServiceLocator*>(&orusim::locator());
  }

 private:
  static void logRecordCall(const RecordCall& call) {
    std::lock_guard<std::mutex> g(state().lock);
    state().recordCalls.push_back(call);
  }

  // The operations row of a registered record type, or null.
  static const tessel::FieldTypeOps* recordOps(uint32_t typeId, uint32_t* size) {
    std::lock_guard<std::mutex> g(state().lock);
    auto it = state().descriptors.find(typeId);
    if (it == state().descriptors.end() || !it->second->typeOps) return nullptr;
    if (size) *size = it->second->size;
    return *it->second->typeOps;
  }

  static tessel::result_t releaseRecord(tessel::IRecord* record) {
    if (!record) return 0;
    const tessel::FieldTypeOps* ops = recordOps(record->getIID(), nullptr);
    if (!ops) {
      winsim::reportFault("root: release of a record whose type is not registered");
      return 0x8000004C;
    }
    // The row works on the object's start, where the slot table is.
    void* object = record;
    ops->destroy(object);
    heapFree(object);
    return 0;
  }

  static tessel::result_t copyRecord(tessel::IRecord** held, const tessel::IRecord* source, bool& created) {
    if (!held || !source) return 0x80000046;
    if (!*held) {
      uint32_t size = 0;
      const tessel::FieldTypeOps* ops = recordOps(source->getIID(), &size);
      if (!ops) return 0x8000004C;
      void* block = nullptr;
      if (tessel::result_t r = heapAllocate(&block, size)) return r;
      ops->construct(block, nullptr);
      *held = static_cast<tessel::IRecord*>(block);
      created = true;
    }
    // The held record's own assign (slot 2): not strict, not a test.
    return (*held)->assign(source, false, false);
  }
};

}  // namespace
}  // namespace detail

using detail::state;

tessel::IRoot* root() {
  static detail::Root* r = new detail::Root;
  return r;
}

void reset() {
  std::lock_guard<std::mutex> g(state().lock);
  auto& s = state();
  s.serviceLocator = nullptr;
  s.removedExports.clear();
  s.replacedExports.clear();
  s.resolutions.clear();
  s.traceThreshold = 0xFFFFFFFF;
  s.traceDisabled.clear();
  s.trace.clear();
  s.traceFormatted = 0;
  s.heapFailAt = 0;
  s.heapAllocations = 0;
  s.descriptors.clear();
  s.recordCalls.clear();
  s.receivers.clear();
  s.copiers.clear();
  s.sent.clear();
  s.failSend = 0;
  s.factories.clear();
  s.processValue = nullptr;
  s.processValueCalls.clear();
  detail::resetPools(s.factories);  // the thread-pool factory stays installed
}

void setServiceLocator(oru::IServiceLocator* locator) {
  std::lock_guard<std::mutex> g(state().lock);
  state().serviceLocator = locator;
}

void removeExport(uint32_t module, uint32_t function) {
  std::lock_guard<std::mutex> g(state().lock);
  state().removedExports.insert({module, function});
}

void replaceExport(uint32_t module, uint32_t function, void* replacement) {
  std::lock_guard<std::mutex> g(state().lock);
  state().replacedExports[{module, function}] = replacement;
}

uint32_t resolveCount(uint32_t module, uint32_t function) {
  std::lock_guard<std::mutex> g(state().lock);
  auto it = state().resolutions.find({module, function});
  return it == state().resolutions.end() ? 0 : it->second;
}

void setTraceThreshold(uint32_t maxLevel) {
  std::lock_guard<std::mutex> g(state().lock);
  state().traceThreshold = maxLevel;
}

void setTraceLevelEnabled(uint32_t level, bool on) {
  std::lock_guard<std::mutex> g(state().lock);
  state().traceDisabled[level] = !on;
}

std::vector<TraceLine> traceLines() {
  std::lock_guard<std::mutex> g(state().lock);
  return state().trace;
}

void clearTrace() {
  std::lock_guard<std::mutex> g(state().lock);
  state().trace.clear();
}

uint32_t traceFormatted() {
  std::lock_guard<std::mutex> g(state().lock);
  return state().traceFormatted;
}

void setTraceEcho(uint32_t maxLevel) {
  std::lock_guard<std::mutex> g(state().lock);
  state().traceEcho = maxLevel;
}

uint32_t heapLiveBlocks() {
  std::lock_guard<std::mutex> g(detail::blocks().lock);
  return static_cast<uint32_t>(detail::blocks().live.size());
}

uint64_t heapAllocations() {
  std::lock_guard<std::mutex> g(state().lock);
  return state().heapAllocations;
}

void failHeapAllocation(uint32_t nth) {
  std::lock_guard<std::mutex> g(state().lock);
  state().heapFailAt = nth;
}

void registerDescriptor(uint32_t typeId, const tessel::TypeDescriptor* descriptor) {
  std::lock_guard<std::mutex> g(state().lock);
  state().descriptors[typeId] = descriptor;
}

void clearDescriptors() {
  std::lock_guard<std::mutex> g(state().lock);
  state().descriptors.clear();
}

std::vector<RecordCall> recordCalls() {
  std::lock_guard<std::mutex> g(state().lock);
  return state().recordCalls;
}

void registerReceiver(uint32_t messageClass, Receiver receiver) {
  std::lock_guard<std::mutex> g(state().lock);
  state().receivers[messageClass].push_back(std::move(receiver));
}

void setPayloadCopier(uint32_t messageClass, PayloadCopier copier) {
  std::lock_guard<std::mutex> g(state().lock);
  state().copiers[messageClass] = std::move(copier);
}

std::vector<SentMessage> sentMessages() {
  std::lock_guard<std::mutex> g(state().lock);
  return state().sent;
}

void failNextSend(tessel::result_t code) {
  std::lock_guard<std::mutex> g(state().lock);
  state().failSend = code;
}

void registerObjectFactory(uint32_t iid, ObjectFactory factory) {
  std::lock_guard<std::mutex> g(state().lock);
  state().factories[iid] = std::move(factory);
}

void setProcessValue(std::function<uint32_t(uint32_t pid)> value) {
  std::lock_guard<std::mutex> g(state().lock);
  state().processValue = std::move(value);
}

std::vector<uint32_t> processValueCalls() {
  std::lock_guard<std::mutex> g(state().lock);
  return state().processValueCalls;
}

}  // namespace tesselsim
