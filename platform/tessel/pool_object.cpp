// The framework's thread-pool object: properties, finish, tasks with a copy of their
// data, and a close that runs what is queued before the object goes away.
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>

#include "platform/tessel/pool_control.h"
#include "platform/tessel/pool_state.h"
#include "platform/windows/control.h"

namespace tesselsim {
namespace detail {
namespace {

constexpr tessel::result_t kNotFound = 0x8000004C;
constexpr tessel::result_t kInvalidArgument = 0x80000046;
constexpr tessel::result_t kNotInitialized = 0x8000006B;
constexpr tessel::result_t kUnexpected = 0x80000040;

struct Task {
  tessel::PoolTaskCallback callback;
  std::vector<uint8_t> data;
  uint32_t priority;
  uint32_t id;
};

// What the control face reads; outlives the object.
struct PoolRecord {
  std::mutex lock;
  std::condition_variable changed;
  const tessel::IThreadPoolObject* object = nullptr;
  uint32_t iid = 0;
  uint32_t pluginId = 0;
  std::vector<PoolProperty> properties;
  bool finished = false;
  bool closing = false;
  bool closed = false;
  bool deterministic = false;
  uint32_t tasksAdded = 0;
  uint32_t tasksRun = 0;
  uint32_t nextTaskId = 1;
  uint32_t running = 0;
  std::deque<Task> queue;
};

struct Registry {
  std::mutex lock;
  std::vector<std::shared_ptr<PoolRecord>> records;
  std::atomic<uint32_t> live{0};
  bool deterministic = false;
  tessel::result_t failCreate = 0;
  tessel::result_t failFinish = 0;
  tessel::result_t failAddTask = 0;
};

Registry& registry() {
  static Registry* r = new Registry;
  return *r;
}

tessel::result_t takeFailure(tessel::result_t Registry::*which) {
  std::lock_guard<std::mutex> g(registry().lock);
  tessel::result_t code = registry().*which;
  registry().*which = 0;
  return code;
}

void runTask(PoolRecord& record, Task& task) {
  // The two framework words: 0 and the task id; callbacks do not read them.
  task.callback(tessel::kPoolReasonRun, 0, task.id, task.data.empty() ? nullptr : task.data.data());
  std::lock_guard<std::mutex> g(record.lock);
  ++record.tasksRun;
  --record.running;
  record.changed.notify_all();
}

// Takes the next task off the queue; false when there is none.
bool popTask(PoolRecord& record, Task& out) {
  std::lock_guard<std::mutex> g(record.lock);
  if (record.queue.empty()) return false;
  out = std::move(record.queue.front());
  record.queue.pop_front();
  ++record.running;
  return true;
}

class PoolObject final : public tessel::IThreadPoolObject {
 public:
  PoolObject(std::shared_ptr<PoolRecord> record) : m_record(std::move(record)) {
    m_record->object = this;
    ++registry().live;
    if (!m_record->deterministic) m_worker = std::thread([this] { work(); });
  }

  tessel::result_t SetPropertyU32(uint32_t id, uint32_t value) override {
    return keep(PoolProperty::u32(id, value));
  }
  tessel::result_t SetPropertyBuffer(uint32_t id, const void* data, uint32_t length) override {
    if (!data && length) return kInvalidArgument;
    auto* bytes = static_cast<const uint8_t*>(data);
    return keep(PoolProperty::buffer(id, std::vector<uint8_t>(bytes, bytes + length)));
  }
  tessel::result_t SetPropertyBool(uint32_t id, bool value) override { return keep(PoolProperty::boolean(id, value)); }
  tessel::result_t SetPropertyString(uint32_t id, const void* text, int32_t codePage) override {
    if (!text) return kInvalidArgument;
    std::string kept;
    if (codePage == tessel::kCodePageUtf16) {
      for (auto* p = static_cast<const char16_t*>(text); *p; ++p) kept += static_cast<char>(*p < 0x80 ? *p : '?');
    } else {
      kept = static_cast<const char*>(text);
    }
    return keep(PoolProperty::string(id, std::move(kept), codePage));
  }

  tessel::result_t FinishCreation() override {
    if (tessel::result_t code = takeFailure(&Registry::failFinish)) return code;
    std::lock_guard<std::mutex> g(m_record->lock);
    if (m_record->finished) return kUnexpected;
    m_record->finished = true;
    return 0;
  }

  tessel::result_t Close() override {
    {
      std::lock_guard<std::mutex> g(m_record->lock);
      m_record->closing = true;
      m_record->changed.notify_all();
    }
    if (m_worker.joinable()) {
      if (m_worker.get_id() == std::this_thread::get_id()) {
        // Closed from one of its own tasks: the worker drains the queue and ends itself.
        m_worker.detach();
        m_selfClosing = true;
      } else {
        m_worker.join();
      }
    }
    if (!m_selfClosing) drain();
    {
      std::lock_guard<std::mutex> g(m_record->lock);
      m_record->closed = true;
    }
    --registry().live;
    if (!m_selfClosing) delete this;
    return 0;
  }

  tessel::result_t AddTask(uint32_t* taskId, tessel::PoolTaskCallback callback, const void* data, uint32_t length,
                           uint32_t priority) override {
    if (!callback || (!data && length)) return kInvalidArgument;
    if (tessel::result_t code = takeFailure(&Registry::failAddTask)) return code;
    std::lock_guard<std::mutex> g(m_record->lock);
    if (!m_record->finished) return kNotInitialized;
    if (m_record->closing) return kUnexpected;
    auto* bytes = static_cast<const uint8_t*>(data);
    Task task{callback, std::vector<uint8_t>(bytes, bytes + length), priority, m_record->nextTaskId++};
    if (taskId) *taskId = task.id;
    m_record->queue.push_back(std::move(task));
    ++m_record->tasksAdded;
    m_record->changed.notify_all();
    return 0;
  }

  size_t runQueued() {
    size_t ran = 0;
    Task task;
    while (popTask(*m_record, task)) {
      runTask(*m_record, task);
      ++ran;
    }
    return ran;
  }

 private:
  ~PoolObject() = default;

  tessel::result_t keep(PoolProperty property) {
    std::lock_guard<std::mutex> g(m_record->lock);
    if (m_record->finished) return kUnexpected;
    m_record->properties.push_back(std::move(property));
    return 0;
  }

  // Runs everything still queued and waits for tasks other threads are running.
  void drain() {
    runQueued();
    std::unique_lock<std::mutex> g(m_record->lock);
    m_record->changed.wait(g, [&] { return m_record->running == 0; });
  }

  void work() {
    std::shared_ptr<PoolRecord> record = m_record;  // the object may go while we finish
    for (;;) {
      Task task;
      {
        std::unique_lock<std::mutex> g(record->lock);
        record->changed.wait(g, [&] { return !record->queue.empty() || record->closing; });
        if (record->queue.empty()) break;
        task = std::move(record->queue.front());
        record->queue.pop_front();
        ++record->running;
      }
      runTask(*record, task);
    }
    bool selfClosed;
    {
      std::lock_guard<std::mutex> g(record->lock);
      selfClosed = record->closed;
    }
    if (selfClosed && m_selfClosing) delete this;
  }

  std::shared_ptr<PoolRecord> m_record;
  std::thread m_worker;
  std::atomic<bool> m_selfClosing{false};
};

tessel::result_t createPool(void** out, uint32_t iid, uint32_t pluginId) {
  if (tessel::result_t code = takeFailure(&Registry::failCreate)) return code;
  if (pluginId != tessel::kPluginThreadPool) return kNotFound;
  auto record = std::make_shared<PoolRecord>();
  record->iid = iid;
  record->pluginId = pluginId;
  {
    std::lock_guard<std::mutex> g(registry().lock);
    record->deterministic = registry().deterministic;
    registry().records.push_back(record);
  }
  *out = static_cast<tessel::IThreadPoolObject*>(new PoolObject(record));
  return 0;
}

std::shared_ptr<PoolRecord> findRecord(const tessel::IThreadPoolObject* pool) {
  std::lock_guard<std::mutex> g(registry().lock);
  for (auto& record : registry().records) {
    std::lock_guard<std::mutex> r(record->lock);
    if (record->object == pool && !record->closed) return record;
  }
  return nullptr;
}

}  // namespace

void resetPools(std::map<uint32_t, ObjectFactory>& factories) {
  {
    std::lock_guard<std::mutex> g(registry().lock);
    registry().records.clear();
    registry().deterministic = false;
    registry().failCreate = 0;
    registry().failFinish = 0;
    registry().failAddTask = 0;
  }
  factories[tessel::kIidThreadPool] = &createPool;
}

}  // namespace detail

using detail::registry;

std::string describe(const PoolProperty& p) {
  char head[48];
  std::snprintf(head, sizeof head, "0x%08X ", p.id);
  switch (p.kind) {
    case PoolProperty::kU32:
      return head + std::string("u32 ") + std::to_string(p.value);
    case PoolProperty::kBool:
      return head + std::string("bool ") + (p.value ? "true" : "false");
    case PoolProperty::kString:
      return head + std::string("string '") + p.text + "' cp " + std::to_string(p.codePage);
    case PoolProperty::kBuffer: {
      std::string s = head + std::string("buffer");
      for (uint8_t b : p.bytes) s += " " + std::to_string(b);
      return s;
    }
  }
  return head;
}

std::vector<PoolSnapshot> pools() {
  std::vector<PoolSnapshot> out;
  std::lock_guard<std::mutex> g(registry().lock);
  for (auto& record : registry().records) {
    std::lock_guard<std::mutex> r(record->lock);
    out.push_back({record->object, record->iid, record->pluginId, record->properties, record->finished,
                   record->closed, record->tasksAdded, record->tasksRun, record->queue.size()});
  }
  return out;
}

uint32_t livePools() { return registry().live.load(); }

void setPoolsDeterministic(bool on) {
  std::lock_guard<std::mutex> g(registry().lock);
  registry().deterministic = on;
}

size_t runPoolTasks(const tessel::IThreadPoolObject* pool) {
  auto record = detail::findRecord(pool);
  if (!record) {
    winsim::reportFault("tessel pool: runPoolTasks on a pool that is not open");
    return 0;
  }
  {
    std::lock_guard<std::mutex> r(record->lock);
    if (!record->deterministic) {
      winsim::reportFault("tessel pool: runPoolTasks on a pool with its own thread");
      return 0;
    }
  }
  // The object is open: its own queue runner does the work.
  auto* object = static_cast<detail::PoolObject*>(const_cast<tessel::IThreadPoolObject*>(pool));
  return object->runQueued();
}

void failPoolCreate(tessel::result_t code) {
  std::lock_guard<std::mutex> g(registry().lock);
  registry().failCreate = code;
}

void failPoolFinish(tessel::result_t code) {
  std::lock_guard<std::mutex> g(registry().lock);
  registry().failFinish = code;
}

void failPoolAddTask(tessel::result_t code) {
  std::lock_guard<std::mutex> g(registry().lock);
  registry().failAddTask = code;
}

}  // namespace tesselsim
