#include "platform/oru/control.h"

namespace orusim {

ThreadPool::ThreadPool(bool deterministic, oru::ThreadPoolConfig config)
    : m_deterministic(deterministic), m_config(config) {
  if (!m_deterministic) {
    uint32_t n = config.maxThreads == 0 ? 1 : config.maxThreads > 4 ? 4 : config.maxThreads;
    for (uint32_t i = 0; i < n; ++i) m_threads.emplace_back([this] { worker(); });
  }
}

ThreadPool::~ThreadPool() {
  {
    std::lock_guard<std::mutex> g(m_lock);
    m_stopping = true;
  }
  m_changed.notify_all();
  for (auto& t : m_threads) t.join();
  for (auto* task : m_queue) task->Release();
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
    std::lock_guard<std::mutex> g(m_lock);
    if (m_failAdd) {
      oru::result_t r = m_failAdd;
      m_failAdd = 0;
      return r;
    }
    if (m_stopping) return 0x80000051;
    task->AddRef();  // the pool holds the task until it has run or is cancelled
    m_queue.push_back(task);
  }
  m_changed.notify_all();
  return oru::sOk;
}

void ThreadPool::worker() {
  std::unique_lock<std::mutex> g(m_lock);
  for (;;) {
    m_changed.wait(g, [this] { return m_stopping || !m_queue.empty(); });
    if (m_queue.empty()) return;  // stopping
    oru::IThreadPoolTask* task = m_queue.front();
    m_queue.pop_front();
    ++m_running;
    g.unlock();
    task->Run();
    ++m_run;
    task->Release();
    g.lock();
    --m_running;
    m_changed.notify_all();
  }
}

bool ThreadPool::runOne() {
  oru::IThreadPoolTask* task;
  {
    std::lock_guard<std::mutex> g(m_lock);
    if (m_queue.empty()) return false;
    task = m_queue.front();
    m_queue.pop_front();
    ++m_running;
  }
  task->Run();
  ++m_run;
  task->Release();
  {
    std::lock_guard<std::mutex> g(m_lock);
    --m_running;
  }
  m_changed.notify_all();
  return true;
}

void ThreadPool::runAll() {
  while (runOne()) {
  }
}

size_t ThreadPool::pending() const {
  std::lock_guard<std::mutex> g(m_lock);
  return m_queue.size();
}

void ThreadPool::failNextAdd(oru::result_t code) {
  std::lock_guard<std::mutex> g(m_lock);
  m_failAdd = code;
}

oru::result_t ThreadPool::WaitForAllTasks() {
  if (m_deterministic) {
    runAll();
    return oru::sOk;
  }
  std::unique_lock<std::mutex> g(m_lock);
  m_changed.wait(g, [this] { return m_queue.empty() && m_running == 0; });
  return oru::sOk;
}

oru::result_t ThreadPool::CancelAllTasks() {
  std::deque<oru::IThreadPoolTask*> dropped;
  {
    std::lock_guard<std::mutex> g(m_lock);
    dropped.swap(m_queue);
  }
  for (auto* task : dropped) task->Release();
  m_changed.notify_all();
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
  std::lock_guard<std::mutex> g(m_lock);
  if (m_failCreate) {
    oru::result_t r = m_failCreate;
    m_failCreate = 0;
    return r;
  }
  m_pools.push_back(std::make_unique<ThreadPool>(m_deterministic, *config));
  ThreadPool* pool = m_pools.back().get();
  pool->AddRef();
  *out = pool;
  return oru::sOk;
}

void ThreadPoolFactory::setDeterministic(bool on) {
  std::lock_guard<std::mutex> g(m_lock);
  m_deterministic = on;
}

void ThreadPoolFactory::failNextCreate(oru::result_t code) {
  std::lock_guard<std::mutex> g(m_lock);
  m_failCreate = code;
}

std::vector<ThreadPool*> ThreadPoolFactory::pools() const {
  std::lock_guard<std::mutex> g(m_lock);
  std::vector<ThreadPool*> out;
  for (auto& p : m_pools) out.push_back(p.get());
  return out;
}

void ThreadPoolFactory::reset() {
  std::vector<std::unique_ptr<ThreadPool>> old;
  {
    std::lock_guard<std::mutex> g(m_lock);
    old.swap(m_pools);
    m_deterministic = false;
    m_failCreate = 0;
  }
  old.clear();  // joins the workers outside the factory's lock
}

}  // namespace orusim
