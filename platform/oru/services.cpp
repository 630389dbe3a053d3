#include <cstdlib>
#include <cstring>

#include "platform/oru/control.h"
#include "platform/oru/control_scheduler.h"
#include "platform/product/control.h"

namespace orusim {

namespace {
// Answers QueryInterface for 0 and the interface's own id, with one new reference.
template <class T>
oru::result_t queryOwn(T* self, oru::iid_t own, oru::iid_t iid, void** out) {
  if (!out) return 0x80000046;
  if (iid == 0 || (own != 0 && iid == own)) {
    self->AddRef();
    *out = self;
    return oru::sOk;
  }
  return oru::eNoInterface;
}
}  // namespace

// ---- service locator ----

oru::result_t ServiceLocator::QueryInterface(oru::iid_t iid, void** out) { return queryOwn(this, 0, iid, out); }

oru::result_t ServiceLocator::GetInterface(oru::iid_t iid, uint32_t key, void** out) {
  if (!out) return 0x80000046;
  *out = nullptr;
  oru::IObject* service = nullptr;
  {
    std::lock_guard<std::mutex> g(lock_);
    ++requests_[iid];
    requestLog_.emplace_back(iid, key);
    if (failRequestAt_ && --failRequestAt_ == 0) return failRequestCode_;
    auto f = failures_.find(iid);
    if (f != failures_.end()) return f->second;
    auto it = services_.find({iid, key});
    if (it == services_.end()) return oru::eNoInterface;
    service = it->second;
  }
  service->AddRef();
  *out = service;
  return oru::sOk;
}

void ServiceLocator::registerService(oru::iid_t iid, uint32_t key, oru::IObject* service) {
  std::lock_guard<std::mutex> g(lock_);
  services_[{iid, key}] = service;
}

void ServiceLocator::unregisterService(oru::iid_t iid, uint32_t key) {
  std::lock_guard<std::mutex> g(lock_);
  services_.erase({iid, key});
}

void ServiceLocator::failService(oru::iid_t iid, oru::result_t code) {
  std::lock_guard<std::mutex> g(lock_);
  if (code == 0)
    failures_.erase(iid);
  else
    failures_[iid] = code;
}

void ServiceLocator::failRequest(uint32_t nth, oru::result_t code) {
  std::lock_guard<std::mutex> g(lock_);
  failRequestAt_ = nth;
  failRequestCode_ = code;
}

std::vector<std::pair<oru::iid_t, uint32_t>> ServiceLocator::requestLog() const {
  std::lock_guard<std::mutex> g(lock_);
  return requestLog_;
}

uint32_t ServiceLocator::requests(oru::iid_t iid) const {
  std::lock_guard<std::mutex> g(lock_);
  auto it = requests_.find(iid);
  return it == requests_.end() ? 0 : it->second;
}

void ServiceLocator::reset() {
  std::lock_guard<std::mutex> g(lock_);
  services_.clear();
  failures_.clear();
  requests_.clear();
  requestLog_.clear();
  failRequestAt_ = 0;
  failRequestCode_ = 0;
}

// ---- allocator ----

oru::result_t Allocator::QueryInterface(oru::iid_t iid, void** out) { return queryOwn(this, oru::IAllocator::iid, iid, out); }

void* Allocator::Allocate(uint32_t bytes) {
  std::lock_guard<std::mutex> g(lock_);
  ++allocations_;
  if (failAt_ && --failAt_ == 0) return nullptr;
  void* block = std::malloc(bytes ? bytes : 1);
  if (block) live_[block] = bytes;
  return block;
}

void* Allocator::Reallocate(void* block, uint32_t bytes) {
  if (!block) return Allocate(bytes);
  void* fresh = Allocate(bytes);
  if (!fresh) return nullptr;
  uint32_t old;
  {
    std::lock_guard<std::mutex> g(lock_);
    old = live_.count(block) ? live_[block] : 0;
  }
  std::memcpy(fresh, block, old < bytes ? old : bytes);
  Free(block);
  return fresh;
}

void Allocator::Free(void* block) {
  if (!block) return;
  {
    std::lock_guard<std::mutex> g(lock_);
    if (!live_.erase(block)) {
      std::fprintf(stderr, "oru allocator: free of a block it never gave out\n");
      std::abort();
    }
  }
  std::free(block);
}

uint32_t Allocator::liveBlocks() const {
  std::lock_guard<std::mutex> g(lock_);
  return static_cast<uint32_t>(live_.size());
}

uint64_t Allocator::allocations() const {
  std::lock_guard<std::mutex> g(lock_);
  return allocations_;
}

void Allocator::failAllocation(uint32_t nth) {
  std::lock_guard<std::mutex> g(lock_);
  failAt_ = nth;
}

void Allocator::reset() {
  std::lock_guard<std::mutex> g(lock_);
  failAt_ = 0;
  allocations_ = 0;
}

// ---- tracer ----

oru::result_t Tracer::QueryInterface(oru::iid_t iid, void** out) { return queryOwn(this, oru::ITracer::iid, iid, out); }

oru::result_t Tracer::GetRecordBuffer(uint32_t level, char** buffer, uint32_t bytes) {
  if (!buffer) return 0x80000046;
  std::lock_guard<std::mutex> g(lock_);
  ++bufferRequests_;
  // The first requests are enough for any test; long benchmark runs must not grow it.
  const bool logged = requestLog_.size() < 4096;
  if (logged) requestLog_.push_back({level, bytes, false});
  if (level == 1000 && *buffer) {
    // Growth of a held buffer, contents kept. A refused growth leaves the buffer valid.
    auto it = buffers_.find(*buffer);
    if (it == buffers_.end()) return 0x80000046;
    if (refuseGrowth_) {
      refuseGrowth_ = false;
      return 0x80000041;
    }
    char* grown = static_cast<char*>(std::malloc(bytes ? bytes : 1));
    if (!grown) return 0x80000041;
    uint32_t keep = it->second.second < bytes ? it->second.second : bytes;
    std::memcpy(grown, *buffer, keep);
    auto info = it->second;
    info.second = bytes;
    std::free(*buffer);
    buffers_.erase(it);
    buffers_[grown] = info;
    *buffer = grown;
    if (logged) requestLog_.back().granted = true;
    return oru::sOk;
  }
  *buffer = nullptr;
  if (level > maxLevel_ || (disabled_.count(level) && disabled_[level])) return 1;
  if (refuseRecord_) {
    refuseRecord_ = false;
    return 0x80000041;
  }
  char* fresh = static_cast<char*>(std::malloc(bytes ? bytes : 1));
  if (!fresh) return 0x80000041;
  buffers_[fresh] = {level, bytes};
  *buffer = fresh;
  if (logged) requestLog_.back().granted = true;
  return oru::sOk;
}

oru::result_t Tracer::Commit(char* buffer, uint32_t length) {
  std::lock_guard<std::mutex> g(lock_);
  auto it = buffers_.find(buffer);
  if (it == buffers_.end()) return 0x80000046;
  ++commits_;
  uint32_t keep = length < it->second.second ? length : it->second.second;
  records_.push_back({it->second.first, std::string(buffer, keep)});
  std::free(buffer);
  buffers_.erase(it);
  return oru::sOk;
}

void Tracer::setMaxLevel(uint32_t maxLevel) {
  std::lock_guard<std::mutex> g(lock_);
  maxLevel_ = maxLevel;
}
void Tracer::setLevelEnabled(uint32_t level, bool on) {
  std::lock_guard<std::mutex> g(lock_);
  disabled_[level] = !on;
}
void Tracer::refuseNextRecord() {
  std::lock_guard<std::mutex> g(lock_);
  refuseRecord_ = true;
}
void Tracer::refuseNextGrowth() {
  std::lock_guard<std::mutex> g(lock_);
  refuseGrowth_ = true;
}
std::vector<TraceRecord> Tracer::records() const {
  std::lock_guard<std::mutex> g(lock_);
  return records_;
}
void Tracer::clearRecords() {
  std::lock_guard<std::mutex> g(lock_);
  records_.clear();
}
uint32_t Tracer::bufferRequests() const {
  std::lock_guard<std::mutex> g(lock_);
  return bufferRequests_;
}
std::vector<BufferRequest> Tracer::bufferRequestLog() const {
  std::lock_guard<std::mutex> g(lock_);
  return requestLog_;
}
uint32_t Tracer::commits() const {
  std::lock_guard<std::mutex> g(lock_);
  return commits_;
}
uint32_t Tracer::outstandingBuffers() const {
  std::lock_guard<std::mutex> g(lock_);
  return static_cast<uint32_t>(buffers_.size());
}
void Tracer::reset() {
  std::lock_guard<std::mutex> g(lock_);
  maxLevel_ = 0xFFFFFFFF;
  disabled_.clear();
  refuseRecord_ = refuseGrowth_ = false;
  records_.clear();
  requestLog_.clear();
  bufferRequests_ = commits_ = 0;
}

// ---- globals ----

ServiceLocator& locator() {
  static ServiceLocator* l = new ServiceLocator;
  return *l;
}
Allocator& allocator() {
  static Allocator* a = new Allocator;
  return *a;
}
Tracer& tracer() {
  static Tracer* t = new Tracer;
  return *t;
}
ThreadPoolFactory& threadPools() {
  static ThreadPoolFactory* f = new ThreadPoolFactory;
  return *f;
}

void reset() {
  threadPools().reset();
  scheduler().reset();
  locator().reset();
  allocator().reset();
  tracer().reset();
  locator().registerService(oru::IAllocator::iid, 0, &allocator());
  locator().registerService(oru::ITracer::iid, 0, &tracer());
  locator().registerService(oru::IThreadPoolFactory::iid, 0, &threadPools());
  locator().registerService(oru::IScheduler::iid, 0, &scheduler());
  productsim::reset();  // the product's services register themselves again
}

}  // namespace orusim
