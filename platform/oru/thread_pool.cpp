#include "platform/oru/control.h"

namespace orusim {

ThreadPool::ThreadPool(bool deterministic, oru::ThreadPoolConfig config)
    : deterministic_(deterministic), config_(config) {
  if (!deterministic_) {
    uint32_t n = config.maxThreads == 0 ? 1 : config.maxThreads > 4 ? 4 : config.maxThreads;
    for (uint32_t i = 0; i < n; ++i) threads_.emplace_back([this] { worker(); });
  }
}

ThreadPool::~ThreadPool() {
  {
    std::lock_guard<std::mutex> g(lock_);
    stopping_ = true;
  }
  changed_.notify_all();
  for (auto& t : threads_) t.join();
  for (auto* task : queue_) task->Release();
}

oru::result_t ThreadPool::QueryInterface(oru::iid_t iid, void** out) {
  if (!out) return 0x80000046;
  if (iid != 0) return oru::eNoInterface;
  AddRef();
  *out = static_cast<oru::IThreadPool*>(this);
  return oru::sOk;
}

oru::result_t ThreadPool::AddTask(oru::IThreadPoolTask* task, uint32_t) {
  if (!task) return 0x80000046;
  {
    std::lock_guard<std::mutex> g(lock_);
    if (failAdd_) {
      oru::result_t r = failAdd_;
      failAdd_ = 0;
      return r;
    }
    if (stopping_) return 0x80000051;
    task->AddRef();  // the pool holds the task until it has run or is cancelled
    queue_.push_back(task);
  }
  changed_.notify_all();
  return oru::sOk;
}

void ThreadPool::worker() {
  std::unique_lock<std::mutex> g(lock_);
  for (;;) {
    changed_.wait(g, [this] { return stopping_ || !queue_.empty(); });
    if (queue_.empty()) return;  // stopping
    oru::IThreadPoolTask* task = queue_.front();
    queue_.pop_front();
    ++running_;
    g.unlock();
    task->Run();
    ++run_;
    task->Release();
    g.lock();
    --running_;
    changed_.notify_all();
  }
}

bool ThreadPool::runOne() {
  oru::IThreadPoolTask* task;
  {
    std::lock_guard<std::mutex> g(lock_);
    if (queue_.empty()) return false;
    task = queue_.front();
    queue_.pop_front();
    ++running_;
  }
  task->Run();
  ++run_;
  task->Release();
  {
    std::lock_guard<std::mutex> g(lock_);
    --running_;
  }
  changed_.notify_all();
  return true;
}

void ThreadPool::runAll() {
  while (runOne()) {
  }
}

size_t ThreadPool::pending() const {
  std::lock_guard<std::mutex> g(lock_);
  return queue_.size();
}

void ThreadPool::failNextAdd(oru::result_t code) {
  std::lock_guard<std::mutex> g(lock_);
  failAdd_ = code;
}

oru::result_t ThreadPool::WaitForAllTasks() {
  if (deterministic_) {
    runAll();
    return oru::sOk;
  }
  std::unique_lock<std::mutex> g(lock_);
  changed_.wait(g, [this] { return queue_.empty() && running_ == 0; });
  return oru::sOk;
}

oru::result_t ThreadPool::CancelAllTasks() {
  std::deque<oru::IThreadPoolTask*> dropped;
  {
    std::lock_guard<std::mutex> g(lock_);
    dropped.swap(queue_);
  }
  for (auto* task : dropped) task->Release();
  changed_.notify_all();
  return oru::sOk;
}

oru::result_t ThreadPoolFactory::QueryInterface(oru::iid_t iid, void** out) {
  if (!out) return 0x80000046;
  if (iid != 0 && iid != oru::IThreadPoolFactory::iid) return oru::eNoInterface;
  AddRef();
  *out = static_cast<oru::IThreadPoolFactory*>(this);
  return oru::sOk;
}

oru::result_t ThreadPoolFactory::CreatePool(const oru::ThreadPoolConfig* config, uint32_t, oru::IThreadPool** out) {
  if (!out || !config) return 0x80000046;
  *out = nullptr;
  std::lock_guard<std::mutex> g(lock_);
  if (failCreate_) {
    oru::result_t r = failCreate_;
    failCreate_ = 0;
    return r;
  }
  pools_.push_back(std::make_unique<ThreadPool>(deterministic_, *config));
  ThreadPool* pool = pools_.back().get();
  pool->AddRef();
  *out = pool;
  return oru::sOk;
}

void ThreadPoolFactory::setDeterministic(bool on) {
  std::lock_guard<std::mutex> g(lock_);
  deterministic_ = on;
}

void ThreadPoolFactory::failNextCreate(oru::result_t code) {
  std::lock_guard<std::mutex> g(lock_);
  failCreate_ = code;
}

std::vector<ThreadPool*> ThreadPoolFactory::pools() const {
  std::lock_guard<std::mutex> g(lock_);
  std::vector<ThreadPool*> out;
  for (auto& p : pools_) out.push_back(p.get());
  return out;
}

void ThreadPoolFactory::reset() {
  std::vector<std::unique_ptr<ThreadPool>> old;
  {
    std::lock_guard<std::mutex> g(lock_);
    old.swap(pools_);
    deterministic_ = false;
    failCreate_ = 0;
  }
  old.clear();  // joins the workers outside the factory's lock
}

}  // namespace orusim
