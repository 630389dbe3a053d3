// Control face of the component-framework stand-in: the service locator, the counting
// allocator, the tracer and the thread-pool factory. Tests and the host register
// services, inject failures and read what the system did.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "vesk_platform/oru_interfaces.h"

namespace orusim {

// Reference counting shared by the fakes: counts are readable and never free the
// object (the fakes are owned by the stand-in, not by their users).
template <class I>
class Counted : public I {
 public:
  uint32_t AddRef() override { return ++m_refs; }
  uint32_t Release() override { return --m_refs; }
  uint32_t references() const { return m_refs; }

 protected:
  std::atomic<uint32_t> m_refs{0};
};

class ServiceLocator final : public Counted<oru::IServiceLocator> {
 public:
  oru::result_t QueryInterface(oru::iid_t iid, void** out) override;
  oru::result_t GetInterface(oru::iid_t iid, uint32_t key, void** out) override;

  // The locator takes no reference of its own; the caller keeps `service` alive.
  void registerService(oru::iid_t iid, uint32_t key, oru::IObject* service);
  void unregisterService(oru::iid_t iid, uint32_t key);
  // Requests for `iid` fail with `code` until cleared (code 0 clears).
  void failService(oru::iid_t iid, oru::result_t code);
  // The n-th request from now (1 = the next), whatever it asks for, fails once with
  // `code`; 0 turns it off.
  void failRequest(uint32_t nth, oru::result_t code);
  uint32_t requests(oru::iid_t iid) const;
  // Every request since the last reset, in order: (interface id, key).
  std::vector<std::pair<oru::iid_t, uint32_t>> requestLog() const;
  void reset();

 private:
  mutable std::mutex m_lock;
  std::map<std::pair<oru::iid_t, uint32_t>, oru::IObject*> m_services;
  std::map<oru::iid_t, oru::result_t> m_failures;
  std::map<oru::iid_t, uint32_t> m_requests;
  std::vector<std::pair<oru::iid_t, uint32_t>> m_requestLog;
  uint32_t m_failRequestAt = 0;
  oru::result_t m_failRequestCode = 0;
};

class Allocator final : public Counted<oru::IAllocator> {
 public:
  oru::result_t QueryInterface(oru::iid_t iid, void** out) override;
  void* Allocate(uint32_t bytes) override;
  void* Reallocate(void* block, uint32_t bytes) override;
  void Free(void* block) override;

  uint32_t liveBlocks() const;
  uint64_t allocations() const;
  // The n-th allocation from now (1 = the next) returns null; 0 turns it off.
  void failAllocation(uint32_t nth);
  void reset();

 private:
  mutable std::mutex m_lock;
  std::map<void*, uint32_t> m_live;
  uint64_t m_allocations = 0;
  uint32_t m_failAt = 0;
};

struct TraceRecord {
  uint32_t level;
  std::string bytes;  // exactly what was committed, no terminator added
};

// One call of the tracer's record-buffer operation (level 1000 with a buffer: growth).
struct BufferRequest {
  uint32_t level;
  uint32_t bytes;
  bool granted;
};

class Tracer final : public Counted<oru::ITracer> {
 public:
  oru::result_t QueryInterface(oru::iid_t iid, void** out) override;
  oru::result_t GetRecordBuffer(uint32_t level, char** buffer, uint32_t bytes) override;
  oru::result_t Commit(char* buffer, uint32_t length) override;

  // Levels above `maxLevel` are refused; single levels can be switched off as well.
  void setMaxLevel(uint32_t maxLevel);
  void setLevelEnabled(uint32_t level, bool on);
  void refuseNextRecord();
  void refuseNextGrowth();
  std::vector<TraceRecord> records() const;
  void clearRecords();
  uint32_t bufferRequests() const;
  // The first 4096 requests since the last reset.
  std::vector<BufferRequest> bufferRequestLog() const;
  uint32_t commits() const;
  uint32_t outstandingBuffers() const;
  void reset();

 private:
  mutable std::mutex m_lock;
  uint32_t m_maxLevel = 0xFFFFFFFF;
  std::map<uint32_t, bool> m_disabled;
  bool m_refuseRecord = false;
  bool m_refuseGrowth = false;
  std::map<char*, std::pair<uint32_t, uint32_t>> m_buffers;  // buffer -> (level, size)
  std::vector<TraceRecord> m_records;
  std::vector<BufferRequest> m_requestLog;
  uint32_t m_bufferRequests = 0;
  uint32_t m_commits = 0;
};

// A pool made by the factory. Normal pools run tasks on a real thread; a deterministic
// pool queues them until the test calls runOne/runAll.
class ThreadPool final : public Counted<oru::IThreadPool> {
 public:
  explicit ThreadPool(bool deterministic, oru::ThreadPoolConfig config);
  ~ThreadPool();
  oru::result_t QueryInterface(oru::iid_t iid, void** out) override;
  oru::result_t AddTask(oru::IThreadPoolTask* task, uint32_t flags) override;
  oru::result_t WaitForAllTasks() override;
  oru::result_t CancelAllTasks() override;

  bool runOne();
  void runAll();
  size_t pending() const;
  uint32_t tasksRun() const { return m_run; }
  const oru::ThreadPoolConfig& config() const { return m_config; }
  void failNextAdd(oru::result_t code);

 private:
  void worker();
  mutable std::mutex m_lock;
  std::condition_variable m_changed;
  std::deque<oru::IThreadPoolTask*> m_queue;
  bool m_deterministic;
  bool m_stopping = false;
  uint32_t m_running = 0;
  std::atomic<uint32_t> m_run{0};
  oru::result_t m_failAdd = 0;
  oru::ThreadPoolConfig m_config;
  std::vector<std::thread> m_threads;
};

class ThreadPoolFactory final : public Counted<oru::IThreadPoolFactory> {
 public:
  oru::result_t QueryInterface(oru::iid_t iid, void** out) override;
  oru::result_t CreatePool(const oru::ThreadPoolConfig* config, uint32_t reserved, oru::IThreadPool** out) override;

  void setDeterministic(bool on);
  void failNextCreate(oru::result_t code);
  // Every pool made so far, oldest first (kept alive by the factory).
  std::vector<ThreadPool*> pools() const;
  void reset();

 private:
  mutable std::mutex m_lock;
  bool m_deterministic = false;
  oru::result_t m_failCreate = 0;
  std::vector<std::unique_ptr<ThreadPool>> m_pools;
};

ServiceLocator& locator();
Allocator& allocator();
Tracer& tracer();
ThreadPoolFactory& threadPools();

// Back to the start: the allocator, tracer, pool factory and scheduler
// (control_scheduler.h) registered in the locator, nothing injected, nothing recorded.
void reset();

}  // namespace orusim
