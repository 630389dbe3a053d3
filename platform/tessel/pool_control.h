// Control face of the framework's thread-pool objects: what each pool was told, its
// tasks, and failures to inject. tesselsim::reset() forgets the pools made so far
// (objects still open stay usable) and keeps the pool factory installed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "vesk_platform/tessel_pool.h"

namespace tesselsim {

struct PoolProperty {
  enum Kind { kU32, kBuffer, kBool, kString };
  Kind kind;
  uint32_t id;
  uint32_t value = 0;          // kU32, kBool (0 or 1)
  std::vector<uint8_t> bytes;  // kBuffer
  std::string text;            // kString (the bytes up to the terminator)
  int32_t codePage = 0;        // kString

  static PoolProperty u32(uint32_t id, uint32_t value) { return {kU32, id, value, {}, {}, 0}; }
  static PoolProperty buffer(uint32_t id, std::vector<uint8_t> bytes) { return {kBuffer, id, 0, std::move(bytes), {}, 0}; }
  static PoolProperty boolean(uint32_t id, bool value) { return {kBool, id, value ? 1u : 0u, {}, {}, 0}; }
  static PoolProperty string(uint32_t id, std::string text, int32_t codePage) {
    return {kString, id, 0, {}, std::move(text), codePage};
  }
  bool operator==(const PoolProperty&) const = default;
};
std::string describe(const PoolProperty& property);

struct PoolSnapshot {
  const tessel::IThreadPoolObject* object;  // identity only; may be closed (freed)
  uint32_t iid;
  uint32_t pluginId;
  std::vector<PoolProperty> properties;  // in the order they were set
  bool finished;
  bool closed;
  uint32_t tasksAdded;
  uint32_t tasksRun;
  size_t pending;
};

// Every pool created since the last reset, oldest first.
std::vector<PoolSnapshot> pools();
// Pool objects created and not yet closed (across resets).
uint32_t livePools();

// Deterministic pools queue their tasks until runPoolTasks (or Close) runs them on the
// calling thread; otherwise each pool runs its tasks on a thread of its own. Applies to
// pools created afterwards. Default: a thread per pool.
void setPoolsDeterministic(bool on);
// Runs the queued tasks of a deterministic pool now; returns how many ran.
size_t runPoolTasks(const tessel::IThreadPoolObject* pool);

// One-shot failures: the next creation, finish or task addition answers `code`.
void failPoolCreate(tessel::result_t code);
void failPoolFinish(tessel::result_t code);
void failPoolAddTask(tessel::result_t code);

}  // namespace tesselsim
