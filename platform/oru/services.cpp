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
    std::lock_guard<std::mutex> g(m_lock);
    ++m_requests[iid];
    m_requestLog.emplace_back(iid, key);
    if (m_failRequestAt && --m_failRequestAt == 0) return m_failRequestCode;
    auto f = m_failures.find(iid);
    if (f != m_failures.end()) return f->second;
    auto it = m_services.find({iid, key});
    if (it == m_services.end()) return oru::eNoInterface;
    service = it->second;
  }
  service->AddRef();
  *out = service;
  return oru::sOk;
}

void ServiceLocator::registerService(oru::iid_t iid, uint32_t key, oru::IObject* service) {
  std::lock_guard<std::mutex> g(m_lock);
  m_services[{iid, key}] = service;
}

void ServiceLocator::unregisterService(oru::iid_t iid, uint32_t key) {
  std::lock_guard<std::mutex> g(m_lock);
  m_services.erase({iid, key});
}

void ServiceLocator::failService(oru::iid_t iid, oru::result_t code) {
  std::lock_guard<std::mutex> g(m_lock);
  if (code == 0)
    m_failures.erase(iid);
  else
    m_failures[iid] = code;
}

void ServiceLocator::failRequest(uint32_t nth, oru::result_t code) {
  std::lock_guard<std::mutex> g(m_lock);
  m_failRequestAt = nth;
  m_failRequestCode = code;
}

std::vector<std::pair<oru::iid_t, uint32_t>> ServiceLocator::requestLog() const {
  std::lock_guard<std::mutex> g(m_lock);
  return m_requestLog;
}

uint32_t ServiceLocator::requests(oru::iid_t iid) const {
  std::lock_guard<std::mutex> g(m_lock);
  auto it = m_requests.find(iid);
  return it == m_requests.end() ? 0 : it->second;
}

void ServiceLocator::reset() {
  std::lock_guard<std::mutex> g(m_lock);
  m_services.clear();
  m_failures.clear();
  m_requests.clear();
  m_requestLog.clear();
  m_failRequestAt = 0;
  m_failRequestCode = 0;
}

// ---- allocator ----

oru::result_t Allocator::QueryInterface(oru::iid_t iid, void** out) { return queryOwn(this, oru::IAllocator::iid, iid, out); }

void* Allocator::Allocate(uint32_t bytes) {
  std::lock_guard<std::mutex> g(m_lock);
  ++m_allocations;
  if (m_failAt && --m_failAt == 0) return nullptr;
  void* block = std::malloc(bytes ? bytes : 1);
  if (block) m_live[block] = bytes;
  return block;
}

void* Allocator::Reallocate(void* block, uint32_t bytes) {
  if (!block) return Allocate(bytes);
  void* fresh = Allocate(bytes);
  if (!fresh) return nullptr;
  uint32_t old;
  {
    std::lock_guard<std::mutex> g(m_lock);
    old = m_live.count(block) ? m_live[block] : 0;
  }
  std::memcpy(fresh, block, old < bytes ? old : bytes);
  Free(block);
  return fresh;
}

void Allocator::Free(void* block) {
  if (!block) return;
  {
    std::lock_guard<std::mutex> g(m_lock);
    if (!m_live.erase(block)) {
      std::fprintf(stderr, "oru allocator: free of a block it never gave out\n");
      std::abort();
    }
  }
  std::free(block);
}

uint32_t Allocator::liveBlocks() const {
  std::lock_guard<std::mutex> g(m_lock);
  return static_cast<uint32_t>(m_live.size());
}

uint64_t Allocator::allocations() const {
  std::lock_guard<std::mutex> g(m_lock);
  return m_allocations;
}

void Allocator::failAllocation(uint32_t nth) {
  std::lock_guard<std::mutex> g(m_lock);
  m_failAt = nth;
}

void Allocator::reset() {
  std::lock_guard<std::mutex> g(m_lock);
  m_failAt = 0;
  m_allocations = 0;
}

// ---- tracer ----

oru::result_t Tracer::QueryInterface(oru::iid_t iid, void** out) { return queryOwn(this, oru::ITracer::iid, iid, out); }

oru::result_t Tracer::GetRecordBuffer(uint32_t level, char** buffer, uint32_t bytes) {
  if (!buffer) return 0x80000046;
  std::lock_guard<std::mutex> g(m_lock);
  ++m_bufferRequests;
  // The first requests are enough for any test; long benchmark runs must not grow it.
  const bool logged = m_requestLog.size() < 4096;
  if (logged) m_requestLog.push_back({level, bytes, false});
  if (level == 1000 && *buffer) {
    // Growth of a held buffer, contents kept. A refused growth leaves the buffer valid.
    auto it = m_buffers.find(*buffer);
    if (it == m_buffers.end()) return 0x80000046;
    if (m_refuseGrowth) {
      m_refuseGrowth = false;
      return 0x80000041;
    }
    char* grown = static_cast<char*>(std::malloc(bytes ? bytes : 1));
    if (!grown) return 0x80000041;
    uint32_t keep = it->second.second < bytes ? it->second.second : bytes;
    std::memcpy(grown, *buffer, keep);
    auto info = it->second;
    info.second = bytes;
    std::free(*buffer);
    m_buffers.erase(it);
    m_buffers[grown] = info;
    *buffer = grown;
    if (logged) m_requestLog.back().granted = true;
    return oru::sOk;
  }
  *buffer = nullptr;
  if (level > m_maxLevel || (m_disabled.count(level) && m_disabled[level])) return 1;
  if (m_refuseRecord) {
    m_refuseRecord = false;
    return 0x80000041;
  }
  char* fresh = static_cast<char*>(std::malloc(bytes ? bytes : 1));
  if (!fresh) return 0x80000041;
  m_buffers[fresh] = {level, bytes};
  *buffer = fresh;
  if (logged) m_requestLog.back().granted = true;
  return oru::sOk;
}

oru::result_t Tracer::Commit(char* buffer, uint32_t length) {
  std::lock_guard<std::mutex> g(m_lock);
  auto it = m_buffers.find(buffer);
  if (it == m_buffers.end()) return 0x80000046;
  ++m_commits;
  uint32_t keep = length < it->second.second ? length : it->second.second;
  m_records.push_back({it->second.first, std::string(buffer, keep)});
  std::free(buffer);
  m_buffers.erase(it);
  return oru::sOk;
}

void Tracer::setMaxLevel(uint32_t maxLevel) {
  std::lock_guard<std::mutex> g(m_lock);
  m_maxLevel = maxLevel;
}
void Tracer::setLevelEnabled(uint32_t level, bool on) {
  std::lock_guard<std::mutex> g(m_lock);
  m_disabled[level] = !on;
}
void Tracer::refuseNextRecord() {
  std::lock_guard<std::mutex> g(m_lock);
  m_refuseRecord = true;
}
void Tracer::refuseNextGrowth() {
  std::lock_guard<std::mutex> g(m_lock);
  m_refuseGrowth = true;
}
std::vector<TraceRecord> Tracer::records() const {
  std::lock_guard<std::mutex> g(m_lock);
  return m_records;
}
void Tracer::clearRecords() {
  std::lock_guard<std::mutex> g(m_lock);
  m_records.clear();
}
uint32_t Tracer::bufferRequests() const {
  std::lock_guard<std::mutex> g(m_lock);
  return m_bufferRequests;
}
std::vector<BufferRequest> Tracer::bufferRequestLog() const {
  std::lock_guard<std::mutex> g(m_lock);
  return m_requestLog;
}
uint32_t Tracer::commits() const {
  std::lock_guard<std::mutex> g(m_lock);
  return m_commits;
}
uint32_t Tracer::outstandingBuffers() const {
  std::lock_guard<std::mutex> g(m_lock);
  return static_cast<uint32_t>(m_buffers.size());
}
void Tracer::reset() {
  std::lock_guard<std::mutex> g(m_lock);
  m_maxLevel = 0xFFFFFFFF;
  m_disabled.clear();
  m_refuseRecord = m_refuseGrowth = false;
  m_records.clear();
  m_requestLog.clear();
  m_bufferRequests = m_commits = 0;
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
